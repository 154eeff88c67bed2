#pragma once

#include <functional>
#include <memory>

// Periodic timer that drives the session's queues: runs its callback every `interval` ms and at once
// on Trigger. Runs never overlap (they happen on the timer's own thread, one after the other).
class GemStackTimer
{
public:
    GemStackTimer(int intervalMs, std::function<void()> callback);
    // Quit().
    ~GemStackTimer();
    GemStackTimer(const GemStackTimer&) = delete;
    GemStackTimer& operator=(const GemStackTimer&) = delete;

    // One extra run at once (after a run under way); works after Stop too.
    void Trigger();
    // Stops the periodic runs; a run under way finishes first (unless called from inside it).
    void Stop();
    // Ends the timer's thread: a run under way finishes first and no run follows, triggered or not
    // (called from inside a run it only ends the loop after that run).
    void Quit();
    // Whether the calling thread is the timer's.
    bool IsTimerThread() const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};
