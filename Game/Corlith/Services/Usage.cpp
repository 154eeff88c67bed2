#include "Game/Corlith/Services/Usage.h"

#include "ScriptApi/Analytics/ZanthAnalytics.h"

namespace Corlith
{
void Usage::Record(const std::string& eventName)
{
    // the result code is not the game's business: a client not started simply drops the event
    ZanthEngine::Analytics::ZanthAnalytics::CustomEvent(eventName, ZanthEngine::Analytics::ValueDictionary());
    recorded.push_back(eventName);
}
} // namespace Corlith
