#include "Classes/ShellRunLoop.h"

#include <cerrno>
#include <ctime>
#include <poll.h>

uint64_t MonotonicShellClock::Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

void MonotonicShellClock::WaitUntil(uint64_t deadline, int fd)
{
    const uint64_t now = Now();
    if (deadline <= now)
        return;
    // Rounded up: waking a little early would only spin another pass.
    const uint64_t milliseconds = (deadline - now + 999999) / 1000000;
    pollfd watched{fd, POLLIN, 0};
    poll(fd >= 0 ? &watched : nullptr, fd >= 0 ? 1 : 0, int(milliseconds));
}

void ShellRunLoop::Defer(std::function<void()> call)
{
    m_Deferred.push_back(std::move(call));
}

int ShellRunLoop::AddTimer(uint64_t periodNanoseconds, std::function<void()> fire)
{
    Timer timer;
    timer.period = periodNanoseconds > 0 ? periodNanoseconds : 1;
    timer.due = m_Clock.Now() + timer.period;
    timer.fire = std::move(fire);
    m_Timers.push_back(std::move(timer));
    return int(m_Timers.size()) - 1;
}

void ShellRunLoop::SetTimerPeriod(int timer, uint64_t periodNanoseconds)
{
    Timer& t = m_Timers[size_t(timer)];
    t.period = periodNanoseconds > 0 ? periodNanoseconds : 1;
    t.due = m_Clock.Now() + t.period;
}

void ShellRunLoop::SetTimerPaused(int timer, bool paused)
{
    Timer& t = m_Timers[size_t(timer)];
    if (t.paused && !paused && t.due <= m_Clock.Now())
        t.due = m_Clock.Now() + t.period;
    t.paused = paused;
}

void ShellRunLoop::SetTimerDue(int timer, uint64_t due)
{
    m_Timers[size_t(timer)].due = due;
}

void ShellRunLoop::SetEventSource(std::function<void()> poll, int fd)
{
    m_Poll = std::move(poll);
    m_Fd = fd;
}

bool ShellRunLoop::RunOnce()
{
    if (m_Stopped)
        return false;
    // Calls deferred during this pass wait for the next one.
    std::vector<std::function<void()>> deferred;
    deferred.swap(m_Deferred);
    for (std::function<void()>& call : deferred)
    {
        if (m_Stopped)
            return false;
        call();
    }
    const uint64_t now = m_Clock.Now();
    for (size_t i = 0; i < m_Timers.size() && !m_Stopped; ++i)
    {
        Timer& timer = m_Timers[i];
        if (timer.paused || timer.due > now)
            continue;
        // Due a whole period after its last due time, or after now when it fell behind.
        timer.due += timer.period;
        if (timer.due <= now)
            timer.due = now + timer.period;
        // The timer record may move when the call adds a timer.
        std::function<void()> fire = timer.fire;
        fire();
    }
    if (m_Poll && !m_Stopped)
        m_Poll();
    if (m_Stopped)
        return false;
    if (!m_Deferred.empty())
        return true;
    uint64_t next = UINT64_MAX;
    for (const Timer& timer : m_Timers)
        if (!timer.paused && timer.due < next)
            next = timer.due;
    if (next != UINT64_MAX)
    {
        if (m_Idle && next >= m_Clock.Now() + kIdleNanoseconds)
        {
            m_Idle();
            if (m_Stopped)
                return false;
        }
        m_Clock.WaitUntil(next, m_Fd);
    }
    else if (m_Fd >= 0)
        m_Clock.WaitUntil(m_Clock.Now() + 100000000ull, m_Fd);
    else
    {
        // Nothing can ever happen again: a loop without timers, calls or events is finished.
        m_Stopped = true;
        return false;
    }
    return true;
}

void ShellRunLoop::Run()
{
    while (RunOnce())
    {
    }
}

DisplayLink::DisplayLink(ShellRunLoop& loop, int frameInterval, std::function<void()> frame)
    : m_Loop(loop), m_Frame(std::move(frame)), m_Interval(frameInterval < 1 ? 1 : frameInterval)
{
    m_Origin = m_Loop.Clock().Now();
    m_Timer = m_Loop.AddTimer(kRefreshNanoseconds * uint64_t(m_Interval), [this] { Tick(); });
}

void DisplayLink::SetFrameInterval(int frameInterval)
{
    m_Interval = frameInterval < 1 ? 1 : frameInterval;
    m_Loop.SetTimerPeriod(m_Timer, kRefreshNanoseconds * uint64_t(m_Interval));
}

void DisplayLink::Tick()
{
    ++m_Ticks;
    // the timer's next due time, as its firing set it
    const uint64_t next = m_Loop.TimerDue(m_Timer);
    m_Loop.SetTimerPaused(m_Timer, true);
    m_Loop.Defer([this, next] {
        m_Frame();
        m_Loop.SetTimerPaused(m_Timer, false);
        const uint64_t now = m_Loop.Clock().Now();
        // Late: the next refresh, then the interval from there.
        if (now >= next)
            m_Loop.SetTimerDue(m_Timer, m_Origin + ((now - m_Origin) / kRefreshNanoseconds + 1) * kRefreshNanoseconds);
    });
}
