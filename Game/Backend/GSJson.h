#pragma once

#include "Game/Backend/GSValue.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The backend's JSON codec. The reader is lenient: it reads one value and returns what it could
// build, never validating the text; the writer makes compact text with no white space. Bytes of a text
// that are not UTF-8 read as U+FFFD, as the writer writes them.
// Numbers are read and written in the invariant culture.

// The codec's one error: a character was asked for past the end of the text, a \u escape was not
// hexadecimal, or the nesting went deeper than GSJson::kMaxDepth.
class GSJsonError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace GSJson
{
// Deepest nesting of lists and objects the reader follows; deeper text raises GSJsonError.
inline constexpr int kMaxDepth = 512;

// How the reader boxes numbers: all as doubles (the backend's data), or integers written without a
// fraction or exponent that fit 64 bits as 64-bit integers (the game's content, whose large ids and
// counts must stay exact).
enum class Numbers { Doubles, KeepIntegers };

// Text to value. Throws GSJsonError (see above). Whatever follows the first value is not read.
GSValue From(std::string_view json, Numbers numbers = Numbers::Doubles);
// Value to compact text.
std::string To(const GSValue& value);

// The writer's number texts: at most 15 (double) or 7 (float) significant digits, exponent form
// (1E+20, 1E-05) outside the plain range; null for NaN and the infinities.
std::string FormatDouble(double value);
std::string FormatFloat(float value);
// The permissive number parse of the reader (invariant culture); nullopt when the word is no number.
std::optional<double> ParseNumberWord(std::string_view word);
} // namespace GSJson
