/*
 * Text is printed into a stack buffer first and then copied, by its length, into the string type
 * the caller asked for. Format goes through VFormat, while FormatTemp prints for itself because
 * its result type differs.
 */
#include "Foundation/Strings/Format.h"

#include <cstdio>

namespace
{
// Prints into buffer (kFormatBufferSize bytes); returns the length kept.
size_t PrintToBuffer(char* buffer, const char* format, va_list args)
{
    if (format == nullptr)
    {
        buffer[0] = '\0';
        return 0;
    }
    int n = vsnprintf(buffer, kFormatBufferSize, format, args);
    if (n < 0)
    {
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the full text would have had: 12000 characters are reported as
    // 12000, but 10239 were kept, followed by the terminator.
    return n < kFormatBufferSize ? size_t(n) : size_t(kFormatBufferSize - 1);
}
}

EngineString VFormat(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    size_t length = PrintToBuffer(buffer, format, args);
    return EngineString(buffer, length);
}

EngineString Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    EngineString result = VFormat(format, args);
    va_end(args);
    return result;
}

TempString FormatTemp(const char* format, ...)
{
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    size_t length = PrintToBuffer(buffer, format, args);
    va_end(args);
    return TempString(buffer, length);
}
