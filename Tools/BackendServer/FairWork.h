#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

// The workers shared fairly between clients: work is queued by the client it is for (its remote
// address), and a free worker takes the oldest work of the client with the least work running, so
// that one client's expensive requests wait behind its own, not in front of everyone else's. Any
// thread.
namespace Zanth
{
class FairWork
{
public:
    using Job = std::function<void()>;

    // Queues a job of that client; the caller then gives one worker a Run().
    void Add(std::string_view client, Job job);
    // On a worker: runs the fairest queued job, if any. False when none was queued.
    bool Run();
    // Jobs queued (not yet running).
    std::size_t Queued() const;

private:
    struct Client
    {
        std::deque<std::pair<std::uint64_t, Job>> queued; // with the order they came in
        std::size_t running = 0;
    };
    mutable std::mutex m_mutex;
    std::map<std::string, Client, std::less<>> m_clients;
    std::uint64_t m_next = 0;
    std::size_t m_queued = 0;
};
} // namespace Zanth
