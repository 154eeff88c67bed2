/*
 * Add files jobs under their client with a rising number, and Run loops on a worker over what
 * Fairest picks. The mutex is released while a job runs, so several workers can be in Run
 * together. Each finished job lowers its client's running count before the next pick.
 */
#include "Tools/BackendServer/FairWork.h"

#include <algorithm>

namespace Zanth
{
FairWork::FairWork(std::size_t perClient) : m_perClient(std::max<std::size_t>(1, perClient)) {}

void FairWork::Add(std::string_view client, Job job)
{
    std::lock_guard lock(m_mutex);
    auto it = m_clients.find(client);
    if (it == m_clients.end())
        it = m_clients.emplace(std::string(client), Client{}).first;
    it->second.queued.emplace_back(m_next++, std::move(job));
    ++m_queued;
}

FairWork::Clients::iterator FairWork::Fairest()
{
    Clients::iterator chosen = m_clients.end();
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
    {
        if (it->second.queued.empty() || it->second.running >= m_perClient)
            continue;
        // A client running 0 with job 9 beats one running 1 with job 3.
        if (chosen == m_clients.end() || it->second.running < chosen->second.running ||
            (it->second.running == chosen->second.running &&
             it->second.queued.front().first < chosen->second.queued.front().first))
            chosen = it;
    }
    return chosen;
}

bool FairWork::Run()
{
    bool ran = false;
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        const Clients::iterator chosen = Fairest();
        if (chosen == m_clients.end())
            return ran;
        Job job = std::move(chosen->second.queued.front().second);
        chosen->second.queued.pop_front();
        ++chosen->second.running;
        --m_queued;
        // The raised running count keeps other workers from erasing this entry, so chosen stays
        // valid while unlocked.
        lock.unlock();
        job();
        // Captures die before the mutex is retaken, so their destructors may call Add.
        job = nullptr;
        lock.lock();
        ran = true;
        // A client with nothing queued or running is forgotten.
        if (--chosen->second.running == 0 && chosen->second.queued.empty())
            m_clients.erase(chosen);
    }
}

std::size_t FairWork::Queued() const
{
    std::lock_guard lock(m_mutex);
    return m_queued;
}
} // namespace Zanth
