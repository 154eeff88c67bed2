/*
 * Builds managed exceptions, throws them as C++ exceptions and turns whatever a boundary catches
 * back into a managed object. Throw fills in a missing stack trace, stores the pointer in the
 * calling thread's ring and then throws; ThrowNew formats a message and ends in Throw. A catching
 * boundary calls CurrentExceptionAsManaged inside its handler and then ReleaseThrownException on
 * the same thread, because the ring is thread-local.
 */
#include "Platform/ScriptRuntime/Exception.h"

#include <gc/gc.h>

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <new>

#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/String.h"

namespace Script
{
namespace
{
// The C++ exception object that carries a thrown pointer lives outside the collected heap, so each
// thread keeps its recently thrown exceptions in a small ring of uncollectable (scanned) memory until
// an invocation boundary catches them.
constexpr int kInFlightSlots = 16;
struct InFlightRing
{
    System::Exception** slots = nullptr;
    int next = 0;
    ~InFlightRing()
    {
        // A thread that detached may no longer call the collector: its ring is then left behind.
        if (slots != nullptr && GC_thread_is_registered())
            GC_FREE(slots);
    }
    // The ring is allocated on a thread's first throw. The 17th Add overwrites slot 0, released or
    // not, so an entry survives at most 15 further throws.
    void Add(System::Exception* exception)
    {
        if (slots == nullptr)
        {
            slots = static_cast<System::Exception**>(GC_MALLOC_UNCOLLECTABLE(kInFlightSlots * sizeof(void*)));
            if (slots == nullptr)
                return;
            for (int i = 0; i < kInFlightSlots; ++i)
                slots[i] = nullptr;
        }
        slots[next] = exception;
        next = (next + 1) % kInFlightSlots;
    }
    void Remove(System::Exception* exception)
    {
        if (slots == nullptr)
            return;
        // Scans the whole ring, because an exception rethrown through Throw sits in more than one
        // slot.
        for (int i = 0; i < kInFlightSlots; ++i)
            if (slots[i] == exception)
                slots[i] = nullptr;
    }
};
thread_local InFlightRing t_InFlight;

void AppendToString(const char* text, void* userData)
{
    static_cast<EngineString*>(userData)->append(text);
}
} // namespace

System::Exception* NewException(const Class* exceptionClass, const char* message, System::Exception* inner)
{
    System::Exception* exception = static_cast<System::Exception*>(NewObject(exceptionClass));
    if (message != nullptr)
        exception->m_Message = NewString(message);
    exception->m_InnerException = inner;
    exception->m_HResult = int32_t(0x80131500);
    return exception;
}

void Throw(System::Exception* exception)
{
    if (exception == nullptr)
        exception = NewException<System::NullReferenceException>(nullptr);
    if (exception->m_StackTrace == nullptr)
    {
        EngineString trace;
        AppendStackTraceText(&AppendToString, &trace, 0);
        exception->m_StackTrace = NewString(trace.c_str());
    }
    t_InFlight.Add(exception);
    throw exception;
}

void ThrowNew(const Class* exceptionClass, const char* format, ...)
{
    // Longer messages are cut to 5119 bytes plus the terminator.
    char buffer[5120];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    Throw(NewException(exceptionClass, buffer));
}

void ReleaseThrownException(System::Exception* exception)
{
    t_InFlight.Remove(exception);
}

System::Exception* CurrentExceptionAsManaged()
{
    try
    {
        // Rethrows the exception being handled so that the handlers below can sort it by type;
        // with none being handled, this ends in std::terminate. bad_alloc is caught ahead of
        // std::exception because it derives from it.
        throw;
    }
    catch (System::Exception* exception)
    {
        // A null pointer thrown directly, without Throw, becomes a NullReferenceException here
        // too.
        return exception != nullptr ? exception : NewException<System::NullReferenceException>(nullptr);
    }
    catch (const std::bad_alloc&)
    {
        return NewException<System::OutOfMemoryException>("Out of memory");
    }
    catch (const std::exception& e)
    {
        return NewException<System::Exception>(e.what());
    }
    catch (...)
    {
        return NewException<System::Exception>("An unknown native exception was thrown");
    }
}

} // namespace Script
