#pragma once

#include <cstdarg>

#include "Foundation/Strings/EngineString.h"

// Size of the stack buffer the formatters print into; longer output is cut to it.
inline constexpr int kFormatBufferSize = 10240;

// printf-style formatting into a string.
EngineString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Format with an argument list.
EngineString VFormat(const char* format, va_list args);
// Format into a string on the calling thread's temporary stack.
TempString FormatTemp(const char* format, ...) __attribute__((format(printf, 1, 2)));
