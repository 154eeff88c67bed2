#pragma once

// System.Exception and the core exceptions. A managed exception is thrown as a C++ exception whose
// value is the pointer to the exception object (catch System::Exception*, or a derived pointer);
// Script::Throw keeps the object visible to the collector while it is in flight and records the
// managed stack at the throw.

#include <cstdint>

#include "Platform/ScriptRuntime/Object.h"

namespace System
{
struct Exception : Object
{
    String* m_Message;
    Exception* m_InnerException;
    String* m_StackTrace; // the runtime's trace text, taken at the first throw
    int32_t m_HResult;

    String* get_Message() const { return m_Message; }
    Exception* get_InnerException() const { return m_InnerException; }
    String* get_StackTrace() const { return m_StackTrace; }
    int32_t get_HResult() const { return m_HResult; }
    void Ctor() {}
    void Ctor(String* message) { m_Message = message; }
    void Ctor(String* message, Exception* inner)
    {
        m_Message = message;
        m_InnerException = inner;
    }
};

struct SystemException : Exception {};
struct NullReferenceException : SystemException {};
struct ArgumentException : SystemException {};
struct ArgumentNullException : ArgumentException {};
struct ArgumentOutOfRangeException : ArgumentException {};
struct InvalidOperationException : SystemException {};
struct InvalidCastException : SystemException {};
struct NotSupportedException : SystemException {};
struct IndexOutOfRangeException : SystemException {};
struct OutOfMemoryException : SystemException {};
struct OverflowException : SystemException {};
struct FormatException : SystemException {};
struct MissingMemberException : SystemException {};
struct MissingMethodException : MissingMemberException {};
struct TypeLoadException : SystemException {};

namespace Reflection
{
struct TargetInvocationException : Exception {};
struct TargetParameterCountException : Exception {};
} // namespace Reflection

namespace Security
{
struct SecurityException : SystemException {};
} // namespace Security
} // namespace System

namespace Script
{
// A new exception of the class with the UTF-8 message (null: no message).
System::Exception* NewException(const Class* exceptionClass, const char* message,
                                System::Exception* inner = nullptr);
template<class T>
inline T* NewException(const char* message, System::Exception* inner = nullptr)
{
    return static_cast<T*>(NewException(ClassOf<T>(), message, inner));
}

// Throws the exception into the calling managed code. A null exception throws NullReferenceException.
[[noreturn]] void Throw(System::Exception* exception);
// Shorthand: throws a new exception of T with a printf-formatted message.
[[noreturn]] void ThrowNew(const Class* exceptionClass, const char* format, ...) __attribute__((format(printf, 2, 3)));
template<class T>
[[noreturn]] inline void ThrowNew(const char* message)
{
    Throw(NewException<T>(message));
}
// Throws NullReferenceException when the object is null.
inline void ThrowIfNull(const void* object)
{
    if (object == nullptr)
        ThrowNew<System::NullReferenceException>(nullptr);
}
// Forgets an exception caught by an invocation boundary (it need not stay pinned).
void ReleaseThrownException(System::Exception* exception);
// Turns whatever C++ exception is being handled into a managed exception (inside a catch block).
System::Exception* CurrentExceptionAsManaged();

} // namespace Script
