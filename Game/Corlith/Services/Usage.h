#pragma once

// The game's usage events: one custom analytics event with an empty data dictionary per call. The
// names recorded since start (or the last Clear) are kept for the tests that follow a player's path.

#include <string>
#include <vector>

namespace ZanthEngine::Analytics
{
class IUploadCredential;
}

namespace Corlith
{
// The account the usage analytics go under: the logged-in player, once its details arrived (its user
// id and the key of its session token); none before.
ZanthEngine::Analytics::IUploadCredential& GetUsageAccount();

struct Usage
{
    static void Record(const std::string& eventName);
    static const std::vector<std::string>& Recorded() { return recorded; }
    static void Clear() { recorded.clear(); }

private:
    static inline std::vector<std::string> recorded;
};
} // namespace Corlith
