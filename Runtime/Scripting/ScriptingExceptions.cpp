/*
 * Formats a printf-style message and throws it as a managed exception. The Raise functions differ
 * in how they find the class; those with a format hand their va_list to RaiseFormatted, which ends
 * in Script::Throw, so nothing placed after a call to one of them runs.
 */
#include "Runtime/Scripting/ScriptingExceptions.h"

#include <cstdarg>
#include <cstdio>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"

namespace
{
[[noreturn]] void RaiseFormatted(const Script::Class* klass, const char* format, va_list args)
{
    char message[kScriptingExceptionMessageSize];
    vsnprintf(message, sizeof(message), format, args);
    // A lookup by name can come back with no class; the message still reaches the script then, as
    // a plain System.Exception.
    if (klass == nullptr)
        klass = Script::ClassOf<System::Exception>();
    Script::Throw(Script::NewException(klass, message));
}
} // namespace

void RaiseScriptingException(const char* nameSpace, const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(Script::FindClass(Script::GetCorlibImage(), nameSpace, name), format, args);
}

void RaiseNullReferenceException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(Script::ClassOf<System::NullReferenceException>(), format, args);
}

void RaiseArgumentException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(Script::ClassOf<System::ArgumentException>(), format, args);
}

void RaiseSecurityException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(Script::ClassOf<System::Security::SecurityException>(), format, args);
}

void RaiseZanthException(const char* format, ...)
{
    const IScriptingManagerAccess& manager = GetIScriptingManagerAccess();
    // Index 0 is asked for just when the manager has an image; otherwise the lookup below gets a
    // null image.
    Script::Image* image = manager.GetAssemblyImageCount() > 0 ? manager.GetAssemblyImage(0) : nullptr;
    va_list args;
    va_start(args, format);
    RaiseFormatted(Script::FindClass(image, "ZanthEngine", "ZanthException"), format, args);
}

void RaiseNullExceptionObject(ScriptingObjectPtr)
{
    Script::Throw(Script::NewException<System::NullReferenceException>(""));
}
