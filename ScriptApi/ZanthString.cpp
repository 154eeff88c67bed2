/*
 * Fills the placeholders of a script format string and turns numbers into text.
 * ZanthString::Format scans the string once, cuts out each item and hands the argument with its
 * format to FormatArgument, which picks a formatter by the argument's exact class or calls the
 * object's own ToString. The number formatters try ParseStandardFormat first; whatever is not a
 * letter with at most two digits is tried as a custom pattern, and a FormatException follows if
 * that fails too. Fixed does the decimal rounding for both kinds of format. The helpers keep no
 * state between calls.
 */
#include "ScriptApi/ZanthString.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Platform/ScriptRuntime/String.h"

namespace ZanthEngine
{
namespace
{
// Splits "F2" into its letter and precision (-1 when absent); false for anything else.
bool ParseStandardFormat(const char* format, char& letter, int& precision)
{
    // No format counts as plain G, so the callers need no case of their own for null or empty.
    if (format == nullptr || format[0] == '\0')
    {
        letter = 'G';
        precision = -1;
        return true;
    }
    // A pattern such as "0.00" is turned away here, which sends the caller on to FormatCustom.
    if (!std::isalpha(static_cast<unsigned char>(format[0])))
        return false;
    letter = format[0];
    precision = -1;
    const char* digits = format + 1;
    if (*digits == '\0')
        return true;
    int value = 0;
    for (const char* p = digits; *p != '\0'; ++p)
    {
        // "F12" gives 12, while "F100" and "F2x" are refused. The limit of two digits keeps the
        // precision at 99 or less and value far from overflowing.
        if (!std::isdigit(static_cast<unsigned char>(*p)) || p - digits >= 2)
            return false;
        value = value * 10 + (*p - '0');
    }
    precision = value;
    return true;
}

EngineString Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
EngineString Printf(const char* format, ...)
{
    // The longest text Fixed asks for has 429 characters: 309 integer digits for the largest
    // double, the point, and 99 + 20 decimals. Raising either decimal limit means checking this
    // size again.
    char buffer[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, not the length it wrote, so the
    // result is capped at 511. A negative return, its error result, becomes empty text.
    return EngineString(buffer, n < 0 ? 0 : size_t(std::min(n, int(sizeof(buffer) - 1))));
}

// Inserts "," between groups of three digits of the integer part.
EngineString GroupThousands(const EngineString& text)
{
    // The sign is copied ahead of the loop so that it never takes part in the grouping.
    size_t start = text[0] == '-' ? 1 : 0;
    size_t end = text.find('.');
    if (end == EngineString::npos)
        end = text.size();
    EngineString out = text.substr(0, start);
    for (size_t i = start; i < end; ++i)
    {
        out += text[i];
        // left counts the integer digits still to come, and a comma follows wherever a multiple of
        // three remains. In "-1234567.5" it is 6 after the 1 and 3 after the 4, which gives
        // "-1,234,567.5".
        size_t left = end - i - 1;
        if (left > 0 && left % 3 == 0)
            out += ',';
    }
    out += text.substr(end);
    return out;
}

// C prints two exponent digits at least; the standard exponent format has three.
EngineString WidenExponent(EngineString text)
{
    size_t e = text.find_first_of("eE");
    if (e == EngineString::npos || e + 2 >= text.size())
        return text;
    // e + 2 steps over the letter and the sign, so the zeros go in ahead of the exponent's digits:
    // "1.5E+05" becomes "1.5E+005". An exponent that already has three digits is left alone.
    size_t digits = e + 2;
    while (text.size() - digits < 3)
        text.insert(digits, 1, '0');
    return text;
}

// The shortest text that reads back as the same value.
EngineString RoundTrip(double value, bool singlePrecision)
{
    // The precision grows by one digit until the text parses back to an equal value. Seventeen
    // significant digits are enough for any finite double, so the search ends within the loop for
    // those.
    for (int digits = 1; digits <= 17; ++digits)
    {
        EngineString text = Printf("%.*G", digits, value);
        double back = std::strtod(text.c_str(), nullptr);
        // A float arrives here widened to double and must be compared as a float again: 0.1f
        // matches at "0.1", while compared as a double it would need many more digits.
        if (singlePrecision ? float(back) == float(value) : back == value)
            return text;
    }
    return Printf("%.17G", value);
}

// Fixed decimals rounded half away from zero on the value's exact decimal expansion (C rounds exact
// ties to even).
EngineString Fixed(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 99);
    // Twenty digits more than wanted are printed, so that the rounding digit is not one C has
    // already rounded into the last place. They also guarantee that the text has a point to find.
    // The sign is left out here and put back at the end.
    EngineString exact = Printf("%.*f", decimals + 20, std::fabs(value));
    size_t dot = exact.find('.');
    EngineString digits = exact.substr(0, dot) + exact.substr(dot + 1, size_t(decimals));
    // The first dropped digit decides. 2.5 without decimals is "2" followed by a 5 and becomes
    // "3", where "%.0f" would print "2".
    bool roundUp = exact[dot + 1 + size_t(decimals)] >= '5';
    // The carry runs from the last digit to the left, turning each 9 into 0, and stops at the
    // first other digit. digits holds no point, so nothing needs skipping.
    for (size_t i = digits.size(); roundUp && i-- > 0;)
    {
        if (digits[i] == '9')
            digits[i] = '0';
        else
        {
            ++digits[i];
            roundUp = false;
        }
    }
    // A carry that is still left has passed every digit: 9.5 without decimals goes from "9" to "0"
    // and then to "10". The integer part is measured after this, because the new digit belongs to
    // it.
    if (roundUp)
        digits.insert(digits.begin(), '1');
    size_t integerDigits = digits.size() - size_t(decimals);
    EngineString out = digits.substr(0, integerDigits);
    if (decimals > 0)
        out += "." + digits.substr(integerDigits);
    // A value that rounds to zero loses its sign: -0.001 with two decimals is "0.00".
    bool zero = out.find_first_not_of("0.") == EngineString::npos;
    return value < 0 && !zero ? "-" + out : out;
}

// "0.00", "#.##", "0": fixed decimals, with optional ("#") trailing decimals dropped when zero.
bool FormatCustom(double value, const char* format, EngineString& out)
{
    const char* dot = std::strchr(format, '.');
    int required = 0, optional = 0;
    for (const char* p = format; *p != '\0'; ++p)
        if (*p != '0' && *p != '#' && *p != '.' && *p != ',')
            return false;
    // Only the places after the point set the number of decimals: "0.0#" has one required and one
    // optional place, so two are computed.
    if (dot != nullptr)
        for (const char* p = dot + 1; *p != '\0'; ++p)
            (*p == '0' ? required : optional) += (*p == '0' || *p == '#') ? 1 : 0;
    out = Fixed(value, required + optional);
    if (optional > 0)
    {
        size_t keep = out.size();
        // At most the optional places are dropped, so required zeros survive: under "0.0#" the
        // value 3 goes from "3.00" to "3.0". Under "#.##" the value 2 loses both zeros and then
        // the bare point.
        for (int i = 0; i < optional && out[keep - 1] == '0'; ++i)
            --keep;
        if (out[keep - 1] == '.')
            --keep;
        out.resize(keep);
    }
    // A comma turns on grouping wherever it stands in the pattern.
    if (std::strchr(format, ',') != nullptr)
        out = GroupThousands(out);
    return true;
}
} // namespace

EngineString FormatFloatingPoint(double value, const char* format, bool singlePrecision)
{
    // NaN and the infinities are answered before the format is read, because Fixed works on
    // decimal digits, which they do not have. A malformed format therefore raises nothing for
    // them.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char letter;
    int precision;
    if (!ParseStandardFormat(format, letter, precision))
    {
        EngineString custom;
        if (FormatCustom(value, format, custom))
            return custom;
        Script::ThrowNew<System::FormatException>("Format specifier was invalid.");
    }
    // The letter's case matters only for how an exponent is written: "E2" prints "E+" and "e2"
    // prints "e+".
    const bool upper = std::isupper(static_cast<unsigned char>(letter)) != 0;
    switch (std::toupper(static_cast<unsigned char>(letter)))
    {
        case 'G':
        {
            // "G0" takes the default number of digits, just like "G".
            int digits = precision > 0 ? precision : (singlePrecision ? 7 : 15);
            return Printf(upper ? "%.*G" : "%.*g", digits, value);
        }
        case 'R':
            return RoundTrip(value, singlePrecision);
        case 'F':
            return Fixed(value, precision < 0 ? 2 : precision);
        case 'N':
            return GroupThousands(Fixed(value, precision < 0 ? 2 : precision));
        case 'E':
            return WidenExponent(Printf(upper ? "%.*E" : "%.*e", precision < 0 ? 6 : precision, value));
        case 'P':
            // The value is scaled before it is rounded, so the precision applies to the
            // percentage: 0.256 with "P1" gives "25.6 %".
            return GroupThousands(Fixed(value * 100, precision < 0 ? 2 : precision)) + " %";
        default:
            Script::ThrowNew<System::FormatException>("Format specifier was invalid.");
    }
}

EngineString FormatInteger(long long value, const char* format)
{
    char letter;
    int precision;
    if (!ParseStandardFormat(format, letter, precision))
    {
        EngineString custom;
        if (FormatCustom(double(value), format, custom))
            return custom;
        Script::ThrowNew<System::FormatException>("Format specifier was invalid.");
    }
    switch (std::toupper(static_cast<unsigned char>(letter)))
    {
        case 'G':
            return Printf("%lld", value);
        case 'D':
            // printf's width counts the minus sign, so a negative value gets one place more: -5
            // with "D3" needs width 4 to come out as "-005".
            return Printf("%0*lld", precision < 0 ? 1 : precision + (value < 0 ? 1 : 0), value);
        case 'X':
            return Printf(letter == 'X' ? "%0*llX" : "%0*llx", precision < 0 ? 1 : precision,
                          static_cast<unsigned long long>(value));
        case 'N':
            return GroupThousands(Fixed(double(value), precision < 0 ? 2 : precision));
        case 'F':
            return Fixed(double(value), precision < 0 ? 2 : precision);
        default:
            // The remaining letters are settled by FormatFloatingPoint, which parses the same
            // format again and raises the exception for those it does not know.
            return FormatFloatingPoint(double(value), format, false);
    }
}

EngineString FormatArgument(System::Object* argument, const char* format)
{
    if (argument == nullptr)
        return EngineString();
    const Script::Class* klass = argument->GetClass();
    void* data = Script::Unbox(argument);
    // data is read only once a class test has matched, since the cast has to fit what the box
    // holds. The tests compare for the exact class, so a value type not listed here goes on to its
    // own ToString.
    if (klass == Script::ClassOf<float>())
        return FormatFloatingPoint(*static_cast<float*>(data), format, true);
    if (klass == Script::ClassOf<double>())
        return FormatFloatingPoint(*static_cast<double*>(data), format, false);
    if (klass == Script::ClassOf<int32_t>())
        return FormatInteger(*static_cast<int32_t*>(data), format);
    if (klass == Script::ClassOf<uint32_t>())
        return FormatInteger(*static_cast<uint32_t*>(data), format);
    if (klass == Script::ClassOf<int64_t>())
        return FormatInteger(*static_cast<int64_t*>(data), format);
    if (klass == Script::ClassOf<uint8_t>())
        return FormatInteger(*static_cast<uint8_t*>(data), format);
    if (klass == Script::ClassOf<int16_t>())
        return FormatInteger(*static_cast<int16_t*>(data), format);
    if (klass == Script::ClassOf<uint16_t>())
        return FormatInteger(*static_cast<uint16_t*>(data), format);
    if (klass == Script::ClassOf<bool>())
        return *static_cast<bool*>(data) ? "True" : "False";
    if (klass == Script::ClassOf<System::String>())
        return Script::ToUTF8(reinterpret_cast<System::String*>(argument));

    // Anything else formats itself: ToString(format) where it has one and a format is given.
    const Script::Method* method = nullptr;
    System::String* managedFormat = nullptr;
    if (format != nullptr && format[0] != '\0')
    {
        Script::Class* stringClass = Script::ClassOf<System::String>();
        method = Script::FindMethodWithParameters(klass, "ToString", &stringClass, 1);
        // managedFormat is set only when the one-parameter ToString was found. The call below
        // passes arguments by that pointer alone, so method and argument list stay in step.
        if (method != nullptr)
            managedFormat = Script::NewString(format);
    }
    if (method == nullptr)
        method = Script::FindMethod(klass, "ToString", 0);
    // With no ToString to call, the text is the type's name, with the dot left out for a class
    // without a namespace.
    if (method == nullptr)
        return EngineString(klass->nameSpace) + (klass->nameSpace[0] != '\0' ? "." : "") + klass->name;
    System::String* text = nullptr;
    void* args[1] = {managedFormat};
    Script::InvokeRaw(method, argument, managedFormat != nullptr ? args : nullptr, &text);
    return Script::ToUTF8(text);
}

System::String* ZanthString::Format(System::String* format, System::Array* args)
{
    if (format == nullptr)
        Script::ThrowNew<System::ArgumentNullException>("Value cannot be null.\nParameter name: format");
    const EngineString text = Script::ToUTF8(format);
    // Without an array the count is 0, so every index is refused before args would be read.
    const int32_t count = args != nullptr ? args->get_Length() : 0;
    // The code after each call of invalid goes on to use the value just refused, so this has to
    // throw and never return.
    auto invalid = []() { Script::ThrowNew<System::FormatException>("Input string was not in a correct format."); };

    EngineString out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c == '}')
        {
            if (i + 1 < text.size() && text[i + 1] == '}')
            {
                out += '}';
                ++i;
                continue;
            }
            invalid();
        }
        if (c != '{')
        {
            out += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{')
        {
            out += '{';
            ++i;
            continue;
        }
        // {index[,alignment][:format]}
        size_t close = text.find('}', i);
        if (close == EngineString::npos)
            invalid();
        // The first closing brace ends the item, even inside its format. "{1,8:F2}" yields
        // "1,8:F2".
        EngineString item = text.substr(i + 1, close - i - 1);
        EngineString itemFormat;
        // The format is cut off before a comma is looked for, so that the comma in "{0:#,0}" is
        // not taken for an alignment. "1,8:F2" leaves "1,8" and the format "F2".
        size_t colon = item.find(':');
        if (colon != EngineString::npos)
        {
            itemFormat = item.substr(colon + 1);
            item.resize(colon);
        }
        int alignment = 0;
        size_t comma = item.find(',');
        if (comma != EngineString::npos)
        {
            char* end = nullptr;
            long value = std::strtol(item.c_str() + comma + 1, &end, 10);
            // end still at the start means that no number was read. The range check comes before
            // the cast to int and limits the padding; a number too large for long is saturated by
            // strtol and fails it too.
            if (end == item.c_str() + comma + 1 || value < -1000000 || value > 1000000)
                invalid();
            alignment = int(value);
            item.resize(comma);
        }
        // Nine characters at most keep atoi within int, and allowing only digits and spaces rules
        // out a minus sign, so the index cannot be negative.
        if (item.empty() || item.size() > 9 || item.find_first_not_of("0123456789 ") != EngineString::npos)
            invalid();
        int index = std::atoi(item.c_str());
        if (index >= count)
            invalid();
        EngineString value = FormatArgument(args->Elements<System::Object*>()[index], itemFormat.c_str());
        // The sign of the alignment picks the side: "3.14" gets four spaces in front for 8 and
        // four behind for -8. A value already wide enough is never cut.
        size_t width = size_t(alignment < 0 ? -alignment : alignment);
        if (value.size() < width)
        {
            EngineString pad(width - value.size(), ' ');
            value = alignment < 0 ? value + pad : pad + value;
        }
        out += value;
        // The loop's own increment then steps past the closing brace.
        i = close;
    }
    return Script::NewString(out.c_str(), int32_t(out.size()));
}

System::String* FormatObjects(const char* format, std::initializer_list<System::Object*> args)
{
    System::Array* array = Script::NewArray(Script::ClassOf<System::Object>(), int32_t(args.size()));
    int32_t i = 0;
    // The arguments keep their order, so the first one answers {0}.
    for (System::Object* argument : args)
        array->Elements<System::Object*>()[i++] = argument;
    return ZanthString::Format(Script::NewString(format), array);
}
} // namespace ZanthEngine
