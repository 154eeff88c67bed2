#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

// Password guesses are slowed, never locked out: failed logins are counted by remote address and by
// user name and address together, and past a few failures each further attempt of that key waits its
// turn, a little longer for every failure. A name that others guess at stays open to its owner, who
// logs in from an address that has not failed. Any thread.
namespace Zanth
{
class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;

    // Failures a key may have in a window before its attempts wait, the wait each further failure
    // adds, and the longest wait.
    static constexpr int FreeFailuresPerAddress = 20;
    static constexpr int FreeFailuresPerNameAndAddress = 5;
    static constexpr std::chrono::milliseconds StepPerFailure{250};
    static constexpr std::chrono::milliseconds LongestWait{5000};
    static constexpr std::int64_t WindowSeconds = 600;

    // How long an attempt arriving now must wait before it is checked; its turn is taken. now is the
    // server's clock in seconds (the windows), at the steady clock for the turns.
    std::chrono::milliseconds Wait(std::string_view address, std::string_view userName, std::int64_t now,
                                   Clock::time_point at = Clock::now());
    void Failed(std::string_view address, std::string_view userName, std::int64_t now);
    // A right password clears the name's failures from that address (not the address's own).
    void Succeeded(std::string_view address, std::string_view userName);

private:
    struct Entry
    {
        std::int64_t windowStart = 0;
        int failures = 0;
        Clock::time_point next{};
    };
    static std::string PairKey(std::string_view address, std::string_view userName);
    // Under m_mutex: the key's entry with its window brought to now.
    Entry& Current(std::map<std::string, Entry, std::less<>>& table, const std::string& key, std::int64_t now);
    void Prune(std::int64_t now);

    std::mutex m_mutex;
    std::map<std::string, Entry, std::less<>> m_byAddress;
    std::map<std::string, Entry, std::less<>> m_byNameAndAddress;
};
} // namespace Zanth
