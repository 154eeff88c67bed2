#pragma once

// Asserts and log macros for engine code. Every entry records the real file and line of the call and
// the name of the module it was compiled in (ZANTH_MODULE_NAME, set by zanth_module); log callbacks
// can ask GetLoggingModule() while the entry is delivered.
//
//   ZANTH_ASSERT(index < count);
//   ZANTH_ASSERT_MSG(block != nullptr, "block %d of %d", index, count);
//   ZANTH_LOG_ERROR("Could not open '%s'", path);
//   ZANTH_LOG_WARNING_ONCE("Frame %d skipped the update", frame); // per-frame code: logged once per process
//
// Asserts are on in every build but a release one (ZANTH_ASSERTIONS=0 there): a failed assert logs
// "Assertion failed: <condition>" in assert mode (and on the standard error) and aborts, so a test or a
// CI run cannot miss it. The condition is not evaluated when asserts are off.
//
// Engine messages whose printed "Line:" is a fixed message code (LogErrorAt(1391, ...) in LogMessage.h)
// keep that form; these macros are for messages about the code that logs them.

#ifndef ZANTH_MODULE_NAME
#define ZANTH_MODULE_NAME "engine"
#endif
#ifndef ZANTH_ASSERTIONS
#define ZANTH_ASSERTIONS 1
#endif

// Where an entry comes from.
struct LogSite
{
    const char* module;
    const char* file;
    int line;
};

// Logs one entry formatted printf-style at the site, in the given LogMode bits.
void LogAtSite(const LogSite& site, int mode, const char* format, ...) __attribute__((format(printf, 3, 4)));
// As LogAtSite, about the object of the instance id (its context in the log).
void LogAtSiteForObject(const LogSite& site, int mode, int instanceID, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Logs the failed condition (and the optional formatted detail) as an assert, then aborts.
[[noreturn]] void AssertionFailedAtSite(const LogSite& site, const char* condition, const char* format = nullptr, ...)
    __attribute__((format(printf, 3, 4)));
// The module of the entry being delivered on this thread, "" outside an entry of these macros.
const char* GetLoggingModule();

#define ZANTH_LOG_SITE (LogSite{ZANTH_MODULE_NAME, __FILE__, __LINE__})

// Mode bits as in LogMessage.h: 0x1 error, 0x200 warning (the engine's warnings use the script
// warning channel, as LogWarningAt does), 0x4 log.
#define ZANTH_LOG_ERROR(...) LogAtSite(ZANTH_LOG_SITE, 0x1, __VA_ARGS__)
#define ZANTH_LOG_WARNING(...) LogAtSite(ZANTH_LOG_SITE, 0x200, __VA_ARGS__)
#define ZANTH_LOG_INFO(...) LogAtSite(ZANTH_LOG_SITE, 0x4, __VA_ARGS__)
// Debug entries: measurements and traces for the one looking into a run, dropped unless the process
// was started with ZANTH_LOG_DEBUG set (not "0"); logged as plain logs without a stack trace.
bool IsDebugLogging();
#define ZANTH_LOG_DEBUG(...)                                        \
    do                                                              \
    {                                                               \
        if (IsDebugLogging())                                       \
            LogAtSite(ZANTH_LOG_SITE, 0x4 | 0x8000, __VA_ARGS__);   \
    } while (0)
// The same about one object: ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Texture '%s' has no data", name).
#define ZANTH_LOG_ERROR_FOR(instanceID, ...) LogAtSiteForObject(ZANTH_LOG_SITE, 0x1, instanceID, __VA_ARGS__)
#define ZANTH_LOG_WARNING_FOR(instanceID, ...) LogAtSiteForObject(ZANTH_LOG_SITE, 0x200, instanceID, __VA_ARGS__)
#define ZANTH_LOG_INFO_FOR(instanceID, ...) LogAtSiteForObject(ZANTH_LOG_SITE, 0x4, instanceID, __VA_ARGS__)

// Once per call site and process, whichever thread gets there first.
#define ZANTH_LOG_ONCE_(logMacro, ...)                                    \
    do                                                                    \
    {                                                                     \
        static int zanthLoggedOnce_ = 0;                                  \
        if (__atomic_exchange_n(&zanthLoggedOnce_, 1, __ATOMIC_RELAXED) == 0) \
            logMacro(__VA_ARGS__);                                        \
    } while (0)
#define ZANTH_LOG_ERROR_ONCE(...) ZANTH_LOG_ONCE_(ZANTH_LOG_ERROR, __VA_ARGS__)
#define ZANTH_LOG_WARNING_ONCE(...) ZANTH_LOG_ONCE_(ZANTH_LOG_WARNING, __VA_ARGS__)
#define ZANTH_LOG_INFO_ONCE(...) ZANTH_LOG_ONCE_(ZANTH_LOG_INFO, __VA_ARGS__)

#if ZANTH_ASSERTIONS
#define ZANTH_ASSERT(condition) \
    ((condition) ? (void)0 : AssertionFailedAtSite(ZANTH_LOG_SITE, #condition))
#define ZANTH_ASSERT_MSG(condition, ...) \
    ((condition) ? (void)0 : AssertionFailedAtSite(ZANTH_LOG_SITE, #condition, __VA_ARGS__))
#else
#define ZANTH_ASSERT(condition) ((void)sizeof(!(condition)))
#define ZANTH_ASSERT_MSG(condition, ...) ((void)sizeof(!(condition)))
#endif
