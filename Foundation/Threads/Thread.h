#pragma once

#include <atomic>
#include <cstddef>
#include <pthread.h>
#include <time.h>

class Thread;

// The POSIX side of a Thread: its handle, its priority at creation and its processor index.
class PlatformThread
{
public:
    PlatformThread() = default;
    PlatformThread(const PlatformThread&) = delete;
    PlatformThread& operator=(const PlatformThread&) = delete;

    // Starts the POSIX thread running the Thread's entry; stackSize 0 is the system default, processor
    // -1 is any (the index is recorded and not applied).
    void Create(Thread* thread, size_t stackSize, int processor);
    // Waits for the thread to end and clears the handle; refused (logged) on the thread itself. True when
    // it joined or there was nothing to join.
    bool Join(const Thread* thread);
    // Applies the Thread's priority to the running POSIX thread.
    void UpdatePriority(const Thread* thread) const;
    // True when called on this thread.
    bool IsCurrentThread() const;
    // The scheduling priority for an engine priority (0 low, 1 below normal, 2 normal, 4 high) within the
    // policy's range and the thread's normal priority; any other value gives the minimum.
    static int MapPriority(int priority, int minimum, int maximum, int normal);

private:
    pthread_t m_Thread = 0;      // 0 when no thread runs
    int m_DefaultPriority = 0;   // the scheduling priority at creation
    int m_Processor = -1;
};

// A named engine thread with an entry function, a priority and a quit request. The entry function must
// poll IsQuitSignaled to know when to stop. The destructor neither stops nor joins: owners call
// WaitForExit first.
class Thread
{
public:
    typedef int (*EntryFunction)(void* userData);

    enum Priority
    {
        kLowPriority = 0,
        kBelowNormalPriority = 1,
        kNormalPriority = 2,
        kHighPriority = 4,
    };

    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts entry(userData) on a new thread; stackSize 0 is the system default, processor -1 is any.
    void Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1);
    // Asks a running thread to quit (when signalQuit), then waits for it to end. Returns 0.
    int WaitForExit(bool signalQuit = true);

    // True from Run until the entry function returns.
    bool IsRunning() const { return m_Running.load(); }
    // True once the owner asked the thread to stop.
    bool IsQuitSignaled() const { return m_ShouldQuit.load(); }
    // Asks the thread to stop, without waiting.
    void SignalQuit() { m_ShouldQuit.store(true); }

    // Changes the priority of a running thread; no effect on a thread that is not running.
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }

    // The name used in messages and given to the system's thread when it starts (not copied; null by
    // default).
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    // True when called on this thread.
    bool IsCurrentThread() const { return m_Thread.IsCurrentThread(); }

    // Sleeps for the given seconds, with microsecond resolution.
    static void Sleep(double seconds);
    // The sleep interval of Sleep: whole seconds plus the fraction in microseconds, as nanoseconds.
    static timespec SleepInterval(double seconds);
    // The calling thread's POSIX id.
    static pthread_t GetCurrentThreadID();

private:
    friend class PlatformThread;
    static void* RunThreadWrapper(void* thread);

    PlatformThread m_Thread;
    void* m_UserData = nullptr;
    EntryFunction m_EntryPoint = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_ShouldQuit{false};
    int m_Priority = kNormalPriority;
    const char* m_Name = nullptr;
};
