/*
 * Sends a named event to the analytics client and also keeps the name in a list, and supplies the
 * account those uploads go under, read from the player record and the backend session.
 */
#include "Game/Corlith/Services/Usage.h"

#include "Game/Backend/GS.h"
#include "Game/Wire/BackendProtocol.h"
#include "Game/Backend/IGSPlatform.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Wire/AnalyticsWire.h"
#include "ScriptApi/Analytics/UploadCredential.h"
#include "ScriptApi/Analytics/ZanthAnalytics.h"

namespace BP = Corlith::BackendProtocol;

namespace Corlith
{
namespace
{
class PlayerAccount : public ZanthEngine::Analytics::IUploadCredential
{
public:
    std::optional<ZanthEngine::Analytics::UploadAccount> Account() override
    {
        if (PlayerRecord::userId.empty() || !GS::Authenticated())
            return std::nullopt;
        // A missing platform gives an empty token, so it ends in the same "no account" answer
        // below as an unset token does.
        const std::shared_ptr<IGSPlatform> platform = GS::GSPlatform();
        const std::string token = platform ? platform->get_AuthToken() : std::string();
        if (token.empty() || token == BP::kUnsetToken)
            return std::nullopt;
        return ZanthEngine::Analytics::UploadAccount{PlayerRecord::userId, ZanthEngine::Analytics::UploadKey(token)};
    }
};
} // namespace

ZanthEngine::Analytics::IUploadCredential& GetUsageAccount()
{
    static PlayerAccount account;
    return account;
}

// The name is kept whether or not the client took the event.
void Usage::Record(const std::string& eventName)
{
    // the result code is not the game's business: a client not started simply drops the event
    ZanthEngine::Analytics::ZanthAnalytics::CustomEvent(eventName, ZanthEngine::Analytics::ValueDictionary());
    recorded.push_back(eventName);
}
} // namespace Corlith
