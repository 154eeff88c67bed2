/*
 * Runs a callback on a thread of its own, at each interval and on Trigger. The flags sit in Impl
 * under one mutex, which the loop gives up while the callback runs, so Trigger, Stop and Quit can
 * be called meanwhile. The thread holds its own reference to Impl, so the state outlives a timer
 * destroyed from inside its callback.
 */
#include "Game/Backend/GemStackTimer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct GemStackTimer::Impl
{
    std::function<void()> callback;
    std::chrono::milliseconds interval;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    int triggers = 0;
    bool periodic = true;
    bool quit = false;
    bool running = false;
    std::thread thread;

    void Loop()
    {
        std::unique_lock lock(mutex);
        auto next = std::chrono::steady_clock::now() + interval;
        while (!quit)
        {
            if (triggers == 0)
            {
                if (periodic)
                    wake.wait_until(lock, next, [&] { return quit || triggers > 0 || !periodic; });
                else
                    wake.wait(lock, [&] { return quit || triggers > 0 || periodic; });
            }
            if (quit)
                break;
            bool due = periodic && std::chrono::steady_clock::now() >= next;
            if (triggers == 0 && !due)
                continue;
            // One run can serve both: with 2 triggers waiting and the interval due, this run takes
            // one trigger and the interval, and one more run follows.
            if (triggers > 0)
                --triggers;
            // Counted from now, so missed intervals are not made up: at 1000 ms, a run starting
            // late at 3500 sets the next to 4500.
            if (due)
                next = std::chrono::steady_clock::now() + interval;
            running = true;
            lock.unlock();
            try
            {
                callback();
            }
            catch (...)
            {
                // A failed run ends that run only.
            }
            lock.lock();
            running = false;
            idle.notify_all();
        }
    }
};

GemStackTimer::GemStackTimer(int intervalMs, std::function<void()> callback) : m_impl(std::make_shared<Impl>())
{
    m_impl->callback = std::move(callback);
    m_impl->interval = std::chrono::milliseconds(intervalMs);
    m_impl->thread = std::thread([impl = m_impl] { impl->Loop(); });
}

GemStackTimer::~GemStackTimer()
{
    Quit();
}

void GemStackTimer::Quit()
{
    if (!m_impl->thread.joinable())
        return;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->quit = true;
    }
    m_impl->wake.notify_all();
    if (m_impl->thread.get_id() == std::this_thread::get_id())
        m_impl->thread.detach(); // destroyed from its own run: the loop ends when the run returns
    else
        m_impl->thread.join();
}

void GemStackTimer::Trigger()
{
    {
        std::lock_guard lock(m_impl->mutex);
        ++m_impl->triggers;
    }
    m_impl->wake.notify_all();
}

void GemStackTimer::Stop()
{
    std::unique_lock lock(m_impl->mutex);
    // Ends the interval runs only; triggers still queued or sent later get their run. The wait
    // below is skipped on the timer's own thread, where a run would wait for itself.
    m_impl->periodic = false;
    m_impl->wake.notify_all();
    if (!IsTimerThread())
        m_impl->idle.wait(lock, [&] { return !m_impl->running; });
}

bool GemStackTimer::IsTimerThread() const
{
    return m_impl->thread.get_id() == std::this_thread::get_id();
}
