/*
 * Sends each console text to the log file whole and to the terminal filtered. Print and PrintEntry
 * both end in Write, which formats the text, asks TerminalText what a user should see, and writes
 * both outputs under one mutex. PrintForUser marks its lines through a thread-local flag that
 * Write reads, which works because the flag is set around the print call on the same thread.
 */
#include "Classes/PlayerLog.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Runtime/AssetFiles/DataFileFault.h"

namespace
{
thread_local bool t_ForUser = false;

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}
} // namespace

std::string PlayerLogPath(const std::string& userFolder) { return userFolder + "/Library/Logs/corlith.log"; }

void PrintForUser(const char* format, ...)
{
    // Restoring the old value, not false, keeps an outer call's mark when calls nest.
    const bool before = t_ForUser;
    t_ForUser = true;
    va_list args;
    va_start(args, format);
    PrintConsoleV(kConsolePrint, format, args);
    va_end(args);
    t_ForUser = before;
}

PlayerLog::~PlayerLog()
{
    if (m_File != nullptr)
        std::fclose(m_File);
}

bool PlayerLog::Open(const std::string& path, std::string& error)
{
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), made);
    // When the folder could not be made, fopen is skipped, so errno is read only after fopen
    // itself failed.
    FILE* file = made ? nullptr : std::fopen(path.c_str(), "we");
    if (file == nullptr)
    {
        error = made ? made.message() : std::strerror(errno);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_File = file;
    m_Path = path;
    return true;
}

std::string PlayerLog::TerminalText(int channel, const std::string& text, bool forUser)
{
    const bool problem = channel == kConsoleError || channel == kConsoleAssert || channel == kConsoleWarning;
    if (!forUser && !problem)
        return {};
    // What a missing or damaged data file sets off (levels that cannot load, objects that cannot be
    // read) would only bury the one line that says what to do.
    if (problem && !forUser && HasDataFileFault())
    {
        // After a data file fault one problem line still passes, the first that starts with "The
        // data file "; m_FaultShown then holds back the rest.
        if (m_FaultShown || !StartsWith(text, "The data file "))
            return {};
        m_FaultShown = true;
    }
    std::string shown;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Trailing blanks go first, so a line of spaces counts as empty: "a  \n \nb" becomes
        // "a\nb\n".
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty())
            shown += line + '\n';
    }
    return shown;
}

bool PlayerLog::Print(int channel, const char* format, va_list args) { return Write(channel, nullptr, format, args); }

bool PlayerLog::PrintEntry(int channel, const char* message, const char* format, va_list args)
{
    return Write(channel, message != nullptr ? message : "", format, args);
}

bool PlayerLog::Write(int channel, const char* message, const char* format, va_list args)
{
    char buffer[10240];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    const std::string text = buffer;
    // Also guards m_FaultShown, which TerminalText changes without taking a lock itself.
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::string terminal =
        m_Everything ? text : TerminalText(channel, message != nullptr ? std::string(message) : text, t_ForUser);
    if (m_File != nullptr && !m_WriteFailed)
    {
        // Flushed on every write, so lines already logged are not lost in the buffer if the
        // process dies.
        if (std::fputs(text.c_str(), m_File) < 0 || std::fflush(m_File) != 0)
        {
            // Said once on the terminal; the run goes on without its log.
            m_WriteFailed = true;
            std::fprintf(stderr, "The log file %s could not be written: %s\n", m_Path.c_str(), std::strerror(errno));
        }
    }
    if (!terminal.empty())
    {
        std::fputs(terminal.c_str(), m_Terminal);
        std::fflush(m_Terminal);
        if (m_Mirror)
            std::fputs(terminal.c_str(), stderr);
    }
    return false;
}
