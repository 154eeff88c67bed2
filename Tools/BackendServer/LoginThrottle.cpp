/*
 * Keeps failure counts in two maps, one by address and one by address and name, and turns them
 * into a delay for the next attempt. Wait reads both counts and moves the turn of a slowed key,
 * Failed raises both, and Succeeded drops the pair's entry alone. The public calls take m_mutex
 * first; the private helpers that touch the maps rely on it being held and must not lock it again.
 */
#include "Tools/BackendServer/LoginThrottle.h"

#include <algorithm>

namespace Zanth
{
namespace
{
// Entries kept before expired windows are swept out.
constexpr std::size_t SweepAbove = 100000;
} // namespace

// The newline keeps the halves apart: "ab" with "c" and "a" with "bc" give different keys.
std::string LoginThrottle::PairKey(std::string_view address, std::string_view userName)
{
    // A long name counts by its start: the key stays small.
    return std::string(address) + '\n' + std::string(userName.substr(0, 256));
}

LoginThrottle::Entry& LoginThrottle::Current(std::map<std::string, Entry, std::less<>>& table, const std::string& key,
                                             std::int64_t now)
{
    Entry& entry = table[key];
    // The second test covers a clock set back, which would otherwise keep old failures beyond
    // their window. next is left alone, so a turn already given outlives the window.
    if (now - entry.windowStart >= WindowSeconds || now < entry.windowStart)
    {
        entry.windowStart = now;
        entry.failures = 0;
    }
    return entry;
}

std::chrono::milliseconds LoginThrottle::Wait(std::string_view address, std::string_view userName, std::int64_t now,
                                              Clock::time_point at)
{
    std::lock_guard lock(m_mutex);
    // Pruning comes before the references are taken, because erasing an entry would leave its
    // reference dangling.
    Prune(now);
    Entry& byAddress = Current(m_byAddress, std::string(address), now);
    Entry& byPair = Current(m_byNameAndAddress, PairKey(address, userName), now);
    // A pair with 7 failures gets (7 - 5) * 250 = 500 ms; from 25 failures on the step stays at
    // 5000 ms.
    auto step = [](int failures, int free) {
        return std::min<std::chrono::milliseconds>(StepPerFailure * std::max(0, failures - free), LongestWait);
    };
    const std::chrono::milliseconds addressStep = step(byAddress.failures, FreeFailuresPerAddress);
    const std::chrono::milliseconds pairStep = step(byPair.failures, FreeFailuresPerNameAndAddress);
    // Each slowed key lets one attempt through per step, however many connections it spreads over.
    Clock::time_point turn = at;
    if (addressStep.count() > 0)
        turn = std::max({turn, at + addressStep, byAddress.next});
    if (pairStep.count() > 0)
        turn = std::max({turn, at + pairStep, byPair.next});
    if (addressStep.count() > 0)
        byAddress.next = turn;
    if (pairStep.count() > 0)
        byPair.next = turn;
    return std::chrono::duration_cast<std::chrono::milliseconds>(turn - at);
}

void LoginThrottle::Failed(std::string_view address, std::string_view userName, std::int64_t now)
{
    std::lock_guard lock(m_mutex);
    Prune(now);
    ++Current(m_byAddress, std::string(address), now).failures;
    ++Current(m_byNameAndAddress, PairKey(address, userName), now).failures;
}

void LoginThrottle::Succeeded(std::string_view address, std::string_view userName)
{
    std::lock_guard lock(m_mutex);
    m_byNameAndAddress.erase(PairKey(address, userName));
}

void LoginThrottle::Prune(std::int64_t now)
{
    // An entry whose turn is still ahead is kept even when its window is over, or its wait would
    // be forgotten.
    for (auto* table : {&m_byAddress, &m_byNameAndAddress})
        if (table->size() > SweepAbove)
            std::erase_if(*table, [now](const auto& item) {
                return now - item.second.windowStart >= WindowSeconds && item.second.next <= Clock::now();
            });
}
} // namespace Zanth
