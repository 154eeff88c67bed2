#pragma once

#include <memory>
#include <string>

namespace ZanthEngine::Analytics
{
enum class LogLevel
{
    None = 0,
    Error = 1,
    Warning = 2,
    Info = 3,
};

class ILogger
{
public:
    virtual ~ILogger() = default;
    virtual void Log(LogLevel level, const std::string& message) = 0;
};

// Writes to the engine's log at the matching level.
class ZanthLogger : public ILogger
{
public:
    void Log(LogLevel level, const std::string& message) override;
};

// The client's log switch: off until the game turns it on. Callers test Enabled() before they build a
// message, so a quiet client builds none.
class Logger
{
public:
    static bool EnableLogging;
    static void SetLogLevel(LogLevel level) { s_LogLevel = level; }
    static LogLevel GetLogLevel() { return s_LogLevel; }
    static void SetInstance(std::unique_ptr<ILogger> logger) { s_Logger = std::move(logger); }
    static bool HasInstance() { return s_Logger != nullptr; }

    // Whether a message of that level would be written.
    static bool Enabled(LogLevel level)
    {
        return s_Logger != nullptr && EnableLogging && s_LogLevel >= level && level != LogLevel::None;
    }
    static void Info(const std::string& message) { Write(LogLevel::Info, message); }
    static void Warning(const std::string& message) { Write(LogLevel::Warning, message); }
    static void Error(const std::string& message) { Write(LogLevel::Error, message); }

private:
    static void Write(LogLevel level, const std::string& message)
    {
        if (Enabled(level))
            s_Logger->Log(level, message);
    }

    static LogLevel s_LogLevel;
    static std::unique_ptr<ILogger> s_Logger;
};

#define ZANTH_ANALYTICS_INFO(expression)                                                                              \
    do                                                                                                                 \
    {                                                                                                                  \
        if (::ZanthEngine::Analytics::Logger::Enabled(::ZanthEngine::Analytics::LogLevel::Info))                      \
            ::ZanthEngine::Analytics::Logger::Info(expression);                                                        \
    } while (false)
} // namespace ZanthEngine::Analytics
