/*
 * Reports an uncaught exception on standard error and can copy the engine's console lines there.
 * The terminate handler names the exception, prints it with the call stack, then hands over to the
 * handler it displaced, so installing has to save that one. The mirror is a separate console hook,
 * set when standard output is neither seekable nor the same file as standard error.
 */
#include "Classes/CrashHandler.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <string>
#include <typeinfo>
#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/Logging/LogMessage.h"

namespace
{
std::terminate_handler gPreviousHandler = nullptr;

std::string DemangledName(const char* mangled)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence the free below; when it fails, the
    // mangled name is kept.
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain != nullptr ? plain : mangled;
    std::free(plain);
    return name;
}

std::string CallStack()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    std::string text;
    if (char** symbols = backtrace_symbols(frames, count))
    {
        for (int i = 0; i < count; ++i)
            text.append(symbols[i]).append("\n");
        std::free(symbols);
    }
    return text;
}

void UncaughtExceptionHandler()
{
    std::string name = "unknown", reason = "";
    if (std::exception_ptr current = std::current_exception())
    {
        std::type_info* type = abi::__cxa_current_exception_type();
        if (type != nullptr)
            name = DemangledName(type->name());
        try
        {
            // Throwing it again is the way to reach the object; one not derived from
            // std::exception leaves the reason empty.
            std::rethrow_exception(current);
        }
        catch (const std::exception& exception)
        {
            reason = exception.what();
        }
        catch (...)
        {
        }
    }
    std::fprintf(stderr, "Uncaught exception: %s: %s\n%s", name.c_str(), reason.c_str(), CallStack().c_str());
    std::fflush(stderr);
    if (gPreviousHandler != nullptr)
        gPreviousHandler();
    std::abort();
}
} // namespace

void InstallUncaughtExceptionHandler()
{
    std::terminate_handler previous = std::set_terminate(&UncaughtExceptionHandler);
    // A second install would otherwise save this handler as its own predecessor, and it would call
    // itself without end.
    if (previous != &UncaughtExceptionHandler)
        gPreviousHandler = previous;
}

namespace
{
struct StandardErrorMirror : IConsolePrint
{
    bool Print(int, const char* format, va_list args) override
    {
        std::vfprintf(stderr, format, args);
        // The default output goes on.
        return true;
    }
};

bool SameOpenFile(int a, int b)
{
    struct stat first{}, second{};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}
} // namespace

bool InstallConsoleMirror()
{
    if (std::ftell(stdout) >= 0 || SameOpenFile(STDOUT_FILENO, STDERR_FILENO))
        return false;
    static StandardErrorMirror mirror;
    SetIConsolePrint(&mirror);
    return true;
}
