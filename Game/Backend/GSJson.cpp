#include "Game/Backend/GSJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Foundation/Strings/UnicodeConversion.h"

namespace
{
constexpr std::string_view kWhiteSpace = " \t\n\r";
constexpr std::string_view kWordBreak = " \t\n\r,]}";

enum class TOKEN { NONE = 0, CURLY_OPEN, CURLY_CLOSE, SQUARED_OPEN, SQUARED_CLOSE, COLON, COMMA, STRING, NUMBER, TRUE, FALSE, NULL_ };

std::uint32_t DecodeUtf8(std::string_view s, std::size_t& i);

// The text as the writer would write it: each byte that starts no valid UTF-8 sequence becomes U+FFFD.
std::string ValidUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();)
    {
        if ((unsigned char)s[i] < 0x80)
            out += s[i++];
        else
            AppendUTF8(out, DecodeUtf8(s, i));
    }
    return out;
}


class Parser
{
public:
    Parser(std::string_view text, GSJson::Numbers numbers) : m_text(text), m_numbers(numbers) {}

    GSValue ParseValue() { return ParseByToken(NextToken()); }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char PeekChar() const
    {
        if (AtEnd())
            throw GSJsonError("JSON text ended unexpectedly");
        return m_text[m_pos];
    }
    char NextChar()
    {
        char c = PeekChar();
        ++m_pos;
        return c;
    }

    void EatWhitespace()
    {
        while (kWhiteSpace.find(PeekChar()) != std::string_view::npos)
        {
            ++m_pos;
            if (AtEnd())
                break;
        }
    }

    std::string_view NextWord()
    {
        std::size_t start = m_pos;
        while (kWordBreak.find(PeekChar()) == std::string_view::npos)
        {
            ++m_pos;
            if (AtEnd())
                break;
        }
        return m_text.substr(start, m_pos - start);
    }

    TOKEN NextToken()
    {
        EatWhitespace();
        if (AtEnd())
            return TOKEN::NONE;
        char c = PeekChar();
        switch (c)
        {
        case '{': return TOKEN::CURLY_OPEN;
        case '[': return TOKEN::SQUARED_OPEN;
        case '"': return TOKEN::STRING;
        case ':': return TOKEN::COLON;
        case '}': ++m_pos; return TOKEN::CURLY_CLOSE;
        case ']': ++m_pos; return TOKEN::SQUARED_CLOSE;
        case ',': ++m_pos; return TOKEN::COMMA;
        default: break;
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return TOKEN::NUMBER;
        std::string_view word = NextWord();
        if (word == "true")
            return TOKEN::TRUE;
        if (word == "false")
            return TOKEN::FALSE;
        if (word == "null")
            return TOKEN::NULL_;
        return TOKEN::NONE;
    }

    GSValue ParseByToken(TOKEN token)
    {
        switch (token)
        {
        case TOKEN::CURLY_OPEN: return ParseObject();
        case TOKEN::SQUARED_OPEN: return ParseArray();
        case TOKEN::STRING: return GSValue(ParseString());
        case TOKEN::NUMBER: return ParseNumber();
        case TOKEN::TRUE: return GSValue(true);
        case TOKEN::FALSE: return GSValue(false);
        default: return GSValue();
        }
    }

    struct DepthGuard
    {
        explicit DepthGuard(int& depth) : m_depth(depth)
        {
            if (++m_depth > GSJson::kMaxDepth)
                throw GSJsonError("JSON text nested too deeply");
        }
        ~DepthGuard() { --m_depth; }
        int& m_depth;
    };

    GSValue ParseObject()
    {
        DepthGuard guard(m_depth);
        auto dict = std::make_shared<GSDict>();
        ++m_pos; // the opening brace
        for (;;)
        {
            TOKEN token = NextToken();
            if (token == TOKEN::COMMA)
                continue;
            if (token == TOKEN::CURLY_CLOSE)
                return GSValue(GSDictRef{dict, false});
            if (token == TOKEN::NONE)
                return GSValue();
            std::string key = ParseString();
            if (NextToken() != TOKEN::COLON)
                return GSValue();
            ++m_pos; // the colon
            dict->Set(key, ParseByToken(NextToken()));
        }
    }

    GSValue ParseArray()
    {
        DepthGuard guard(m_depth);
        auto list = std::make_shared<GSList>();
        ++m_pos; // the opening bracket
        for (;;)
        {
            TOKEN token = NextToken();
            if (token == TOKEN::COMMA)
                continue;
            if (token == TOKEN::SQUARED_CLOSE)
                return GSValue(GSListRef{list, false});
            if (token == TOKEN::NONE)
                return GSValue();
            if (token == TOKEN::COLON)
            {
                // A stray colon starts no value and is not taken by the tokenizer: take it here, or
                // the loop would meet it forever.
                ++m_pos;
                list->push_back(GSValue());
                continue;
            }
            list->push_back(ParseByToken(token));
        }
    }

    static int HexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    std::string ParseString()
    {
        std::string out;
        bool raw = false; // a byte of the text itself beyond ASCII: it may not be UTF-8
        // A high surrogate waiting for its low half; written as U+FFFD when none follows.
        std::uint32_t high = 0;
        auto flushHigh = [&] {
            if (high)
            {
                AppendUTF8(out, 0xFFFD);
                high = 0;
            }
        };
        ++m_pos; // the opening quotation mark (or whatever stands in its place)
        while (!AtEnd())
        {
            char c = NextChar();
            if (c == '"')
                break;
            if (c != '\\')
            {
                flushHigh();
                raw |= (unsigned char)c >= 0x80;
                out += c;
                continue;
            }
            if (AtEnd())
                break;
            char e = NextChar();
            if (e == 'u')
            {
                std::uint32_t unit = 0;
                for (int i = 0; i < 4; ++i)
                {
                    int d = HexDigit(NextChar());
                    if (d < 0)
                        throw GSJsonError("JSON \\u escape is not hexadecimal");
                    unit = unit * 16 + std::uint32_t(d);
                }
                if (unit >= 0xD800 && unit < 0xDC00)
                {
                    flushHigh();
                    high = unit;
                }
                else if (unit >= 0xDC00 && unit < 0xE000)
                {
                    if (high)
                        AppendUTF8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                    else
                        AppendUTF8(out, 0xFFFD);
                    high = 0;
                }
                else
                {
                    flushHigh();
                    AppendUTF8(out, unit);
                }
                continue;
            }
            flushHigh();
            switch (e)
            {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            default: break; // an unknown escape is dropped with its backslash
            }
        }
        flushHigh();
        // Texts hold what they will be written as: two keys whose bad bytes both write as U+FFFD are
        // one key already here, not two that would collide in the written object.
        return raw ? ValidUtf8(out) : out;
    }

    GSValue ParseNumber()
    {
        const std::string_view word = NextWord();
        if (m_numbers == GSJson::Numbers::KeepIntegers)
        {
            // A plain integer word that fits stays exact; anything else reads as a double.
            std::int64_t whole = 0;
            const auto [end, err] = std::from_chars(word.data(), word.data() + word.size(), whole);
            // "-0" is how the writer writes a negative zero: it stays a double, or it would write back as "0".
            const bool negativeZero = whole == 0 && !word.empty() && word.front() == '-';
            if (err == std::errc() && end == word.data() + word.size() && !word.empty() && word.front() != '+' &&
                !negativeZero)
                return GSValue(whole);
        }
        std::optional<double> v = GSJson::ParseNumberWord(word);
        return GSValue(v ? *v : 0.0);
    }

    std::string_view m_text;
    GSJson::Numbers m_numbers;
    std::size_t m_pos = 0;
    int m_depth = 0;
};

// UTF-8 decoding for the writer; a malformed sequence gives U+FFFD for its first byte.
std::uint32_t DecodeUtf8(std::string_view s, std::size_t& i)
{
    unsigned char c = (unsigned char)s[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + std::size_t(len) > s.size())
    {
        ++i;
        return 0xFFFD;
    }
    std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k)
    {
        unsigned char cc = (unsigned char)s[i + std::size_t(k)];
        if ((cc >> 6) != 2)
        {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    static const std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
    {
        ++i;
        return 0xFFFD;
    }
    i += std::size_t(len);
    return cp;
}

class Serializer
{
public:
    std::string builder;

    void SerializeValue(const GSValue& value)
    {
        using K = GSValue::Kind;
        switch (value.kind())
        {
        case K::Null: builder += "null"; break;
        case K::String: SerializeString(value.AsString()); break;
        case K::Bool: builder += value.AsBool() ? "true" : "false"; break;
        case K::List:
            if (value.AsList().list)
                SerializeArray(*value.AsList().list);
            else
                builder += "null";
            break;
        case K::Dict:
            if (value.AsDict().dict)
                SerializeObject(*value.AsDict().dict);
            else
                builder += "null";
            break;
        case K::Bytes:
        {
            builder += '[';
            bool first = true;
            if (value.AsBytes())
                for (std::uint8_t b : *value.AsBytes())
                {
                    if (!first)
                        builder += ',';
                    first = false;
                    builder += std::to_string(b);
                }
            builder += ']';
            break;
        }
        case K::Double: builder += GSJson::FormatDouble(value.AsDouble()); break;
        case K::Float: builder += GSJson::FormatFloat(value.AsFloat()); break;
        case K::Int32: builder += std::to_string(value.AsInt32()); break;
        case K::Int64: builder += std::to_string(value.AsInt64()); break;
        case K::UInt64: builder += std::to_string(value.AsUInt64()); break;
        }
    }

    void SerializeObject(const GSDict& dict)
    {
        builder += '{';
        bool first = true;
        for (const auto& [key, v] : dict)
        {
            if (!first)
                builder += ',';
            first = false;
            SerializeString(key);
            builder += ':';
            SerializeValue(v);
        }
        builder += '}';
    }

    void SerializeArray(const GSList& list)
    {
        builder += '[';
        bool first = true;
        for (const GSValue& v : list)
        {
            if (!first)
                builder += ',';
            first = false;
            SerializeValue(v);
        }
        builder += ']';
    }

    void SerializeUnit(std::uint32_t unit)
    {
        char buf[16]; // units are at most 0xFFFF; the room quiets the compiler's worst case
        std::snprintf(buf, sizeof buf, "\\u%04x", unit);
        builder += buf;
    }

    void SerializeString(std::string_view s)
    {
        builder += '"';
        for (std::size_t i = 0; i < s.size();)
        {
            char c = s[i];
            if ((unsigned char)c < 0x80)
            {
                ++i;
                switch (c)
                {
                case '"': builder += "\\\""; continue;
                case '\\': builder += "\\\\"; continue;
                case '\b': builder += "\\b"; continue;
                case '\f': builder += "\\f"; continue;
                case '\n': builder += "\\n"; continue;
                case '\r': builder += "\\r"; continue;
                case '\t': builder += "\\t"; continue;
                default: break;
                }
                if (c >= 32 && c <= 126)
                    builder += c;
                else
                    SerializeUnit((unsigned char)c);
                continue;
            }
            std::uint32_t cp = DecodeUtf8(s, i);
            if (cp >= 0x10000)
            {
                cp -= 0x10000;
                SerializeUnit(0xD800 + (cp >> 10));
                SerializeUnit(0xDC00 + (cp & 0x3FF));
            }
            else
                SerializeUnit(cp);
        }
        builder += '"';
    }
};

// The shortest general form with at most `digits` significant digits: plain notation unless the
// decimal exponent is below -4 or at least `digits`, then mantissa, E, sign and two or more digits.
std::string FormatGeneral(double value, int digits)
{
    if (!std::isfinite(value))
        return "null"; // JSON has no text for these
    if (value == 0)
        return std::signbit(value) ? "-0" : "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
    // buf: [-]d.ddddde[+-]xx
    std::string s(buf);
    std::size_t ePos = s.find('e');
    int exponent = std::atoi(s.c_str() + ePos + 1);
    bool negative = s[0] == '-';
    std::string mantissa;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (s[i] != '.')
            mantissa += s[i];
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();
    std::string out = negative ? "-" : "";
    if (exponent < -4 || exponent >= digits)
    {
        out += mantissa[0];
        if (mantissa.size() > 1)
        {
            out += '.';
            out.append(mantissa, 1, std::string::npos);
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        int a = exponent < 0 ? -exponent : exponent;
        if (a < 10)
            out += '0';
        out += std::to_string(a);
    }
    else if (exponent < 0)
    {
        out += "0.";
        out.append(std::size_t(-exponent - 1), '0');
        out += mantissa;
    }
    else
    {
        std::size_t intDigits = std::size_t(exponent) + 1;
        if (mantissa.size() <= intDigits)
        {
            out += mantissa;
            out.append(intDigits - mantissa.size(), '0');
        }
        else
        {
            out.append(mantissa, 0, intDigits);
            out += '.';
            out.append(mantissa, intDigits, std::string::npos);
        }
    }
    return out;
}
} // namespace

namespace GSJson
{
GSValue From(std::string_view json, Numbers numbers)
{
    Parser parser(json, numbers);
    return parser.ParseValue();
}

std::string To(const GSValue& value)
{
    Serializer s;
    s.SerializeValue(value);
    return std::move(s.builder);
}

std::string FormatDouble(double value)
{
    return FormatGeneral(value, 15);
}

std::string FormatFloat(float value)
{
    return FormatGeneral(double(value), 7);
}

std::optional<double> ParseNumberWord(std::string_view w)
{
    // Permissive like the reader always was: surrounding white space, a leading or trailing sign,
    // parentheses for a negative value, group separators and the invariant currency sign.
    auto trim = [](std::string_view& s) {
        while (!s.empty() && std::strchr(" \t\n\r\v\f", s.front()) && s.front())
            s.remove_prefix(1);
        while (!s.empty() && std::strchr(" \t\n\r\v\f", s.back()) && s.back())
            s.remove_suffix(1);
    };
    trim(w);
    bool negative = false;
    if (w.size() >= 2 && w.front() == '(' && w.back() == ')')
    {
        negative = true;
        w = w.substr(1, w.size() - 2);
        trim(w);
    }
    constexpr std::string_view kCurrency = "\xC2\xA4"; // the invariant currency sign
    if (w.substr(0, kCurrency.size()) == kCurrency)
        w.remove_prefix(kCurrency.size());
    else if (w.size() >= kCurrency.size() && w.substr(w.size() - kCurrency.size()) == kCurrency)
        w.remove_suffix(kCurrency.size());
    trim(w);
    bool signSeen = false;
    if (!w.empty() && (w.front() == '-' || w.front() == '+'))
    {
        signSeen = true;
        if (w.front() == '-')
            negative = !negative;
        w.remove_prefix(1);
    }
    else if (!w.empty() && (w.back() == '-' || w.back() == '+'))
    {
        signSeen = true;
        if (w.back() == '-')
            negative = !negative;
        w.remove_suffix(1);
    }
    (void)signSeen;
    std::string digits;
    digits.reserve(w.size());
    bool seenDigit = false, seenPoint = false;
    for (std::size_t i = 0; i < w.size(); ++i)
    {
        char c = w[i];
        if (c >= '0' && c <= '9')
        {
            seenDigit = true;
            digits += c;
        }
        else if (c == ',' && !seenPoint && seenDigit)
            continue; // group separator
        else if (c == '.' && !seenPoint)
        {
            seenPoint = true;
            digits += c;
        }
        else if ((c == 'e' || c == 'E') && seenDigit)
        {
            digits.append(w.substr(i));
            break;
        }
        else
            return std::nullopt;
    }
    if (!seenDigit)
        return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return negative ? -v : v;
}
} // namespace GSJson
