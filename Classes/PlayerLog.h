#pragma once
// The player's log: every console line goes to the log file in the user folder, and the terminal gets
// what a user needs of them (the player's own lines, and of warnings and errors their own text, without
// stack trace or source place). After the first missing or damaged data file, the lines that follow
// from it stay in the file.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "Foundation/Logging/LogMessage.h"

class PlayerLog : public IConsolePrint
{
public:
    PlayerLog() = default;
    PlayerLog(const PlayerLog&) = delete;
    PlayerLog& operator=(const PlayerLog&) = delete;
    ~PlayerLog() override;

    // Opens (and empties) the log file, making its folder; false with the reason when it cannot be had,
    // the terminal then being all there is.
    bool Open(const std::string& path, std::string& error);
    // Everything to the terminal as well, each line as the engine wrote it.
    void ShowEverything(bool everything) { m_Everything = everything; }
    // Mirrors the terminal's lines to the standard error too (the standard output is no file).
    void MirrorToStandardError(bool mirror) { m_Mirror = mirror; }

    bool Print(int channel, const char* format, va_list args) override;
    // Of a log entry the terminal shows its message only: its stack trace and source place stay in the file.
    bool PrintEntry(int channel, const char* message, const char* format, va_list args) override;

    // Where the terminal's lines go (the standard output unless a test looks at them).
    void SetTerminal(FILE* terminal) { m_Terminal = terminal; }

private:
    // The terminal's part of one console text (of an entry, its message) when it does not show
    // everything: its lines without blank ones; empty when the terminal does not show it.
    std::string TerminalText(int channel, const std::string& text, bool forUser);
    bool Write(int channel, const char* message, const char* format, va_list args);

    std::mutex m_Mutex;
    FILE* m_Terminal = stdout;
    FILE* m_File = nullptr;
    std::string m_Path;
    bool m_WriteFailed = false;
    bool m_Everything = false;
    bool m_Mirror = false;
    bool m_FaultShown = false;
};

// The player's log file in a user folder.
std::string PlayerLogPath(const std::string& userFolder);

// A console line meant for the user: the terminal shows it whatever else it leaves out.
void PrintForUser(const char* format, ...) __attribute__((format(printf, 1, 2)));
