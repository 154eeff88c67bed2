// Built into every benchmark binary. In the tests' run an error the engine logs fails the run (the
// test matches "ERROR OCCURRED", as for a benchmark's own error): a benchmark that logs errors times an
// error path, not the work it names.

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Testing/BenchmarkRun.h"

// Weak: the binaries of the kits below the foundation link no logger, and then nothing logs.
void AddLogListener(LogListener listener) __attribute__((weak));

namespace
{
std::atomic<int> gErrorLines{0};
std::mutex gFirstLock;
// The first few distinct errors, named at the exit.
std::set<std::string>* gFirst = new std::set<std::string>();

void CountErrorLine(LogType type, const char* format, va_list args)
{
    if (type != kLogTypeError && type != kLogTypeAssert && type != kLogTypeException)
        return;
    gErrorLines.fetch_add(1, std::memory_order_relaxed);
    char text[240];
    std::vsnprintf(text, sizeof(text), format, args);
    std::string line(text);
    line = line.substr(0, line.find('\n'));
    std::lock_guard<std::mutex> lock(gFirstLock);
    if (gFirst->size() < 8)
        gFirst->insert(line);
}

void ReportErrorLines()
{
    const int lines = gErrorLines.load();
    if (lines == 0)
        return;
    std::printf("ERROR OCCURRED: the benchmarks logged %d error line%s, among them:\n", lines, lines == 1 ? "" : "s");
    std::lock_guard<std::mutex> lock(gFirstLock);
    for (const std::string& line : *gFirst)
        std::printf("  %s\n", line.c_str());
    std::fflush(stdout);
}

[[maybe_unused]] const bool gCounting = [] {
    if (!IsBenchmarkSmokeRun() || &AddLogListener == nullptr)
        return false;
    AddLogListener(CountErrorLine);
    std::atexit(ReportErrorLines);
    return true;
}();
} // namespace
