#pragma once

// The shell's main run loop and its display link. The loop runs deferred calls (queued for its next
// pass), timers and, between them, waits on the X connection until the next timer is due. It reads one
// clock: the monotonic clock in a window, or a virtual clock that jumps to the next deadline instead of
// waiting (headless runs and tests), so that a run of frames is the same however fast the machine is.

#include <cstdint>
#include <functional>
#include <vector>

class ShellClock
{
public:
    virtual ~ShellClock() = default;
    // Nanoseconds on the clock.
    virtual uint64_t Now() = 0;
    // Returns at the deadline, or earlier when the descriptor (when not negative) becomes readable.
    virtual void WaitUntil(uint64_t deadline, int fd) = 0;
};

class MonotonicShellClock : public ShellClock
{
public:
    uint64_t Now() override;
    void WaitUntil(uint64_t deadline, int fd) override;
};

// Time moves only by waiting: a wait jumps straight to its deadline.
class VirtualShellClock : public ShellClock
{
public:
    uint64_t Now() override { return m_Now; }
    void WaitUntil(uint64_t deadline, int) override
    {
        if (deadline > m_Now)
            m_Now = deadline;
    }

private:
    uint64_t m_Now = 0;
};

class ShellRunLoop
{
public:
    explicit ShellRunLoop(ShellClock& clock) : m_Clock(clock) {}
    ShellClock& Clock() { return m_Clock; }

    // Runs the call on the loop's next pass, after the calls deferred before it.
    void Defer(std::function<void()> call);
    // A timer first due after the period, then every period; a late timer fires once and is due again
    // a period after it fired (missed periods are dropped, never made up). Answers its id.
    int AddTimer(uint64_t periodNanoseconds, std::function<void()> fire);
    void SetTimerPeriod(int timer, uint64_t periodNanoseconds);
    // A paused timer does not fire; resumed, it is due a period after the resume.
    void SetTimerPaused(int timer, bool paused);
    // The timer's next due time; setting it moves only that one firing, its period stays.
    uint64_t TimerDue(int timer) const { return m_Timers[size_t(timer)].due; }
    void SetTimerDue(int timer, uint64_t due);
    // Called on every pass before waiting (the window's events); the descriptor wakes the wait.
    void SetEventSource(std::function<void()> poll, int fd);
    // Work for the time between frames: called before a wait for a timer when at least kIdleNanoseconds
    // are left until it is due (the end of a paced frame), never when the loop is behind.
    static constexpr uint64_t kIdleNanoseconds = 4000000;
    void SetIdleWork(std::function<void()> work) { m_Idle = std::move(work); }

    // Passes until Stop: deferred calls, due timers, events, then the wait for the next timer.
    void Run();
    // One pass; false once stopped.
    bool RunOnce();
    void Stop() { m_Stopped = true; }
    bool IsStopped() const { return m_Stopped; }

private:
    struct Timer
    {
        uint64_t period = 0;
        uint64_t due = 0;
        bool paused = false;
        std::function<void()> fire;
    };
    ShellClock& m_Clock;
    std::vector<std::function<void()>> m_Deferred;
    std::vector<Timer> m_Timers;
    std::function<void()> m_Poll;
    std::function<void()> m_Idle;
    int m_Fd = -1;
    bool m_Stopped = false;
};

// Fires at a whole number of refreshes of a 60 Hz display. A tick pauses the link and defers the frame
// to the run loop; the link resumes once the frame has run, so at most one frame is ever queued and a
// slow frame lowers the rate instead of piling frames up. A frame that ran past the next tick is followed
// at the display's next refresh, as a swap waits for the next vertical blank: it costs the refreshes it
// took, not a whole interval more.
class DisplayLink
{
public:
    static constexpr uint64_t kRefreshNanoseconds = 1000000000ull / 60;

    DisplayLink(ShellRunLoop& loop, int frameInterval, std::function<void()> frame);
    void SetFrameInterval(int frameInterval);
    int GetFrameInterval() const { return m_Interval; }
    // Ticks so far, and ticks that found the link paused by the frame still queued (none by design).
    int GetTicks() const { return m_Ticks; }

private:
    void Tick();
    ShellRunLoop& m_Loop;
    std::function<void()> m_Frame;
    int m_Timer = -1;
    int m_Interval = 1;
    // when the link started: its refreshes come at whole refreshes from there
    uint64_t m_Origin = 0;
    int m_Ticks = 0;
};
