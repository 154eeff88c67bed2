#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ZanthEngine::Analytics
{
class GameSessionInfo;

// The upload body of one block: {CommonHeader: the session's header, Events: the first count stored
// lines' JSON, flags removed}; high is how many of them are high priority. Nothing for a count of 0.
std::optional<std::string> WriteUploadBody(const GameSessionInfo& record, const std::vector<std::string>& lines,
                                           size_t count, int64_t& high);
} // namespace ZanthEngine::Analytics
