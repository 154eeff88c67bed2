#include "Tools/BackendServer/FairWork.h"

namespace Zanth
{
void FairWork::Add(std::string_view client, Job job)
{
    std::lock_guard lock(m_mutex);
    auto it = m_clients.find(client);
    if (it == m_clients.end())
        it = m_clients.emplace(std::string(client), Client{}).first;
    it->second.queued.emplace_back(m_next++, std::move(job));
    ++m_queued;
}

bool FairWork::Run()
{
    Job job;
    std::map<std::string, Client, std::less<>>::iterator chosen;
    {
        std::lock_guard lock(m_mutex);
        chosen = m_clients.end();
        for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
        {
            if (it->second.queued.empty())
                continue;
            if (chosen == m_clients.end() || it->second.running < chosen->second.running ||
                (it->second.running == chosen->second.running &&
                 it->second.queued.front().first < chosen->second.queued.front().first))
                chosen = it;
        }
        if (chosen == m_clients.end())
            return false;
        job = std::move(chosen->second.queued.front().second);
        chosen->second.queued.pop_front();
        ++chosen->second.running;
        --m_queued;
    }
    job();
    std::lock_guard lock(m_mutex);
    // A client with nothing queued or running is forgotten.
    if (--chosen->second.running == 0 && chosen->second.queued.empty())
        m_clients.erase(chosen);
    return true;
}

std::size_t FairWork::Queued() const
{
    std::lock_guard lock(m_mutex);
    return m_queued;
}
} // namespace Zanth
