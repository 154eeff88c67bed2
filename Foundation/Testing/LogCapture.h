/*
 * Swaps the engine's log callback, and by default its console printer, for recorders during an
 * object's lifetime and puts the earlier ones back at the end. The callbacks carry no object
 * pointer, so they find the live capture through one static pointer, and a mutex guards the
 * recorded text between logging threads and the test. One capture lives at a time, since that
 * pointer holds a single object and is cleared at the end.
 */
#pragma once

// Test helper: collects every log entry (from any thread) while alive and keeps the console quiet, so a
// test can expect an error message instead of failing on it.

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/Logging/LogMessage.h"

class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        LogType type;
    };

    explicit LogCapture(bool quietConsole = true)
    {
        m_PreviousCallback = GetLogCallback(&m_PreviousThreaded);
        m_PreviousConsole = &GetIConsolePrint();
        // Set before the callback goes in, so an entry logged right after the swap already has a
        // capture to land in.
        Current() = this;
        SetLogCallback(&LogCapture::OnLog, true);
        if (quietConsole)
            SetIConsolePrint(&m_Recorder);
    }
    ~LogCapture()
    {
        // The earlier sinks return before the pointer is cleared, so later entries go to them.
        SetLogCallback(m_PreviousCallback, m_PreviousThreaded);
        SetIConsolePrint(m_PreviousConsole);
        Current() = nullptr;
    }

    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }
    std::string Console() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Console;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries.size();
    }
    // Number of entries whose message contains the text.
    size_t CountContaining(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t n = 0;
        // The comparison adds 1 or 0, so a message holding the text twice still counts once.
        for (const Entry& e : m_Entries)
            n += e.message.find(text) != std::string::npos;
        return n;
    }
    bool Contains(const std::string& text) const { return CountContaining(text) > 0; }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.clear();
        m_Console.clear();
    }

private:
    static LogCapture*& Current()
    {
        static LogCapture* current = nullptr;
        return current;
    }
    static void OnLog(const char* message, const char*, LogType type)
    {
        if (LogCapture* self = Current())
        {
            std::lock_guard<std::mutex> lock(self->m_Mutex);
            self->m_Entries.push_back({message, type});
        }
    }
    // Records the console and keeps the standard output quiet.
    struct ConsoleRecorder : IConsolePrint
    {
        bool Print(int, const char* format, va_list args) override
        {
            if (LogCapture* self = Current())
            {
                char buffer[16384];
                // Cuts a single print off at 16383 characters plus the terminator; log entries are
                // stored separately and keep their full message.
                vsnprintf(buffer, sizeof(buffer), format, args);
                std::lock_guard<std::mutex> lock(self->m_Mutex);
                self->m_Console += buffer;
            }
            return false;
        }
    };

    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
    std::string m_Console;
    LogCallback m_PreviousCallback = nullptr;
    bool m_PreviousThreaded = false;
    IConsolePrint* m_PreviousConsole = nullptr;
    ConsoleRecorder m_Recorder;
};
