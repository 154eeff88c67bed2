/*
 * Assembles one upload as text: the session record fills a dictionary that is serialized as the
 * header, and the stored event lines follow in an array.
 */
#include "ScriptApi/Analytics/UploadBody.h"

#include <algorithm>

#include "Game/Wire/AnalyticsTexts.h"
#include "ScriptApi/Analytics/Events.h"
#include "ScriptApi/Analytics/Json.h"

namespace ZanthEngine::Analytics
{
std::optional<std::string> WriteUploadBody(const GameSessionInfo& record, const std::vector<std::string>& lines,
                                           size_t count, int64_t& high)
{
    // Zeroed before the early returns, so a caller that gets nothing back reads 0.
    high = 0;
    // Asking for 10 of 3 stored lines takes 3.
    count = std::min(count, lines.size());
    if (count == 0)
        return std::nullopt;
    ValueDictionary header;
    record.SaveSessionInfo(header, false);
    std::optional<std::string> headerJson = Json::Serialize(Value(std::move(header)));
    std::optional<std::string> headerKey = Json::Serialize(Value(Texts::kCommonHeader));
    std::optional<std::string> eventsKey = Json::Serialize(Value(Texts::kEvents));
    if (!headerJson || !headerKey || !eventsKey)
        return std::nullopt;
    // The stored lines are already JSON: they go in as written, without a parse and rewrite.
    std::string body = "{" + *headerKey + ":" + *headerJson + "," + *eventsKey + ":[";
    for (size_t i = 0; i < count; ++i)
    {
        // Reset for each line, so a priority bit from one line can't be counted again for the
        // next.
        int32_t flags = 0;
        if (i > 0)
            body += ',';
        body += AnalyticsEvent::ExtractEventData(lines[i], flags);
        if ((flags & HighPriority) != 0)
            ++high;
    }
    body += "]}";
    return body;
}
} // namespace ZanthEngine::Analytics
