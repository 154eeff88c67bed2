#pragma once

#include <cstdint>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

// The workers shared fairly between clients: work is queued by the client it is for (its remote
// address), and a free worker takes the oldest work of the client with the least work running, so
// that one client's expensive requests wait behind its own, not in front of everyone else's. A client
// never has more than its share running at once, so that a worker is always left for the others. Any
// thread.
namespace Zanth
{
class FairWork
{
public:
    using Job = std::function<void()>;

    // perClient: the most jobs of one client that run at once (at least 1).
    explicit FairWork(std::size_t perClient = SIZE_MAX);

    // The share of one client on workers threads: all but one of them.
    static std::size_t ShareOf(int workers) { return workers > 1 ? std::size_t(workers - 1) : 1; }

    // Queues a job of that client; the caller then gives one worker a Run().
    void Add(std::string_view client, Job job);
    // On a worker: runs the fairest job that may run, then the next such job, until none is left. A job
    // of a client at its share waits for one of that client's running jobs, whose worker then takes it.
    // False when it ran none.
    bool Run();
    // Jobs queued (not yet running).
    std::size_t Queued() const;

private:
    struct Client
    {
        std::deque<std::pair<std::uint64_t, Job>> queued; // with the order they came in
        std::size_t running = 0;
    };
    using Clients = std::map<std::string, Client, std::less<>>;
    // The fairest client with a job that may run, or end; under m_mutex.
    Clients::iterator Fairest();

    const std::size_t m_perClient;
    mutable std::mutex m_mutex;
    Clients m_clients;
    std::uint64_t m_next = 0;
    std::size_t m_queued = 0;
};
} // namespace Zanth
