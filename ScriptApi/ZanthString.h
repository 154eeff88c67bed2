#pragma once

// ZanthEngine.ZanthString: the composite formatting behind every value type's ToString, in the
// invariant culture ("{0}", "{1,8:F2}", "{{" and "}}"), and the number formats it uses.

#include <initializer_list>

#include "Foundation/Strings/EngineString.h"

namespace System
{
struct Object;
struct String;
struct Array;
} // namespace System

namespace ZanthEngine
{
struct ZanthString
{
    // Throws System.FormatException for a malformed format or an index past the arguments.
    static System::String* Format(System::String* format, System::Array* args);
};

// A float or double in a standard numeric format: "" or "G[n]" (general, 7 or 15 significant digits by
// default), "F[n]", "N[n]", "E[n]", "P[n]", "R"; a custom pattern of "0", "#" and "." gives fixed decimals.
EngineString FormatFloatingPoint(double value, const char* format, bool singlePrecision);
// An integer in "" / "G", "D[n]", "X[n]" / "x[n]", "N[n]", "F[n]".
EngineString FormatInteger(long long value, const char* format);
// The text of one formatting argument: numbers as above, strings as they are, null as empty, other
// objects through their ToString.
EngineString FormatArgument(System::Object* argument, const char* format);

// Boxes nothing itself: formats already boxed arguments with a format given in UTF-8.
System::String* FormatObjects(const char* format, std::initializer_list<System::Object*> args);
} // namespace ZanthEngine
