#pragma once

// Exceptions raised from native code into the calling script. None returns: each unwinds into the
// managed caller of the internal call. Messages are printf-formatted into a 5120-byte buffer, so a
// longer message is cut to 5119 characters.

#include "Runtime/Scripting/ScriptingTypes.h"

constexpr int kScriptingExceptionMessageSize = 5120;

// The core-library class of that namespace and name (System.Exception when there is none).
[[noreturn]] void RaiseScriptingException(const char* nameSpace, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// ZanthEngine.ZanthException of the script manager's first image.
[[noreturn]] void RaiseZanthException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// System.NullReferenceException with an empty message; the argument is not used.
[[noreturn]] void RaiseNullExceptionObject(ScriptingObjectPtr object);
// Raises System.NullReferenceException "(null)" for a null pointer, else returns it.
template<class T>
inline T* RaiseIfNull(T* pointer)
{
    if (pointer == nullptr)
        RaiseNullReferenceException("(null)");
    return pointer;
}
