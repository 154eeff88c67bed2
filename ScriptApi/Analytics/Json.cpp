/*
 * Reads JSON text into Value trees and writes them back as compact ASCII text. The reader is a
 * recursive descent over one string view: a token picks the routine, and broken structure gives an
 * empty value where a malformed unicode escape throws JsonError. The writer walks the tree into
 * one growing buffer and gives up with WriteError, which the public functions turn into an empty
 * result. The two halves depend on each other: the reader tells doubles from integers by the
 * decimal point, so the writer always puts one in a double.
 */
#include "ScriptApi/Analytics/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "Foundation/Strings/UnicodeConversion.h"

namespace ZanthEngine::Analytics
{
namespace
{
// NONE stands for the end of the input and also for a word or character the reader does not know.
enum class TOKEN { NONE, CURLY_OPEN, CURLY_CLOSE, SQUARED_OPEN, SQUARED_CLOSE, COLON, COMMA, STRING, NUMBER, TRUE, FALSE, NULL_ };

// Nesting deeper than this reads as an empty value rather than exhausting the stack.
constexpr int kMaxDepth = 256;

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
// strchr also finds the terminator of its list, so a zero byte in the input counts as a break
// character. It ends a word, and NextToken then has to step over it.
bool IsWordBreak(char c) { return IsWhiteSpace(c) || std::strchr("{}[],:\"", c) != nullptr; }

// Works on a view, so the text must outlive the parser. The position is shared by all routines:
// each one starts where the previous one stopped, and none may return to its loop without either
// moving on or ending.
class Parser
{
public:
    explicit Parser(std::string_view json) : m_Json(json) {}

    // Reads the first value and ignores whatever follows it: "1 2" gives 1.
    Value Parse() { return ParseByToken(NextToken(), 0); }

private:
    // The comparison is >= because the position can pass the end by one: in {true the word is
    // taken for a key, and ParseRawString still steps over a quote after the last character.
    bool AtEnd() const { return m_Pos >= m_Json.size(); }
    // Has no bounds check of its own; call it only after AtEnd has returned false.
    char Peek() const { return m_Json[m_Pos]; }

    void EatWhitespace()
    {
        while (!AtEnd() && IsWhiteSpace(Peek()))
            ++m_Pos;
    }

    // Gives an empty view, without moving, when the current character is itself a break.
    std::string_view NextWord()
    {
        size_t start = m_Pos;
        while (!AtEnd() && !IsWordBreak(Peek()))
            ++m_Pos;
        return m_Json.substr(start, m_Pos - start);
    }

    // Closing brackets, commas and words are consumed here. Opening brackets, quotes, colons and
    // numbers are only looked at, and the routine that handles them must step past them. Changing
    // which side consumes a character would make the reader skip input or loop.
    TOKEN NextToken()
    {
        EatWhitespace();
        if (AtEnd())
            return TOKEN::NONE;
        switch (Peek())
        {
        case '{': return TOKEN::CURLY_OPEN;
        case '[': return TOKEN::SQUARED_OPEN;
        case '"': return TOKEN::STRING;
        case ':': return TOKEN::COLON;
        case '}': ++m_Pos; return TOKEN::CURLY_CLOSE;
        case ']': ++m_Pos; return TOKEN::SQUARED_CLOSE;
        case ',': ++m_Pos; return TOKEN::COMMA;
        default: break;
        }
        // A leading plus or point does not start a number; such text falls through to the words
        // and gives NONE.
        if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9'))
            return TOKEN::NUMBER;
        std::string_view word = NextWord();
        if (word == "false")
            return TOKEN::FALSE;
        if (word == "true")
            return TOKEN::TRUE;
        if (word == "null")
            return TOKEN::NULL_;
        // A lone break character ("\"" is handled above) must still move on, or the loops would spin.
        if (word.empty() && !AtEnd())
            ++m_Pos;
        return TOKEN::NONE;
    }

    Value ParseByToken(TOKEN token, int depth)
    {
        switch (token)
        {
        case TOKEN::STRING: return ParseString();
        case TOKEN::NUMBER: return ParseNumber();
        case TOKEN::CURLY_OPEN: return ParseObject(depth + 1);
        case TOKEN::SQUARED_OPEN: return ParseArray(depth + 1);
        case TOKEN::TRUE: return Value(true);
        case TOKEN::FALSE: return Value(false);
        // Any token that starts no value reads as empty, so {"a":,"b":1} gives a an empty value
        // and still reads b.
        default: return Value();
        }
    }

    // Too deep: give up on the rest of the input, so every enclosing level fails too.
    Value StopReading()
    {
        m_Pos = m_Json.size();
        return Value();
    }

    Value ParseObject(int depth)
    {
        // The outermost container has depth 1, so 256 levels are read and the 257th stops the
        // reading.
        if (depth > kMaxDepth)
            return StopReading();
        ++m_Pos;
        ValueDictionary table;
        for (;;)
        {
            TOKEN token = NextToken();
            // Input that ends before the closing brace, or an unknown word in place of a key,
            // discards the members read so far.
            if (token == TOKEN::NONE)
                return Value();
            // Commas are skipped wherever a key may stand, so repeated and trailing ones do no
            // harm: {"a":1,} has one member.
            if (token == TOKEN::COMMA)
                continue;
            if (token == TOKEN::CURLY_CLOSE)
                return Value(std::move(table));
            // The token is not checked to be a string; the missing colon after a bad key is what
            // normally ends the object.
            std::string name = ParseRawString();
            if (NextToken() != TOKEN::COLON)
                return Value();
            ++m_Pos;
            table.Set(name, ParseByToken(NextToken(), depth));
        }
    }

    Value ParseArray(int depth)
    {
        if (depth > kMaxDepth)
            return StopReading();
        ++m_Pos;
        ValueList array;
        for (;;)
        {
            TOKEN token = NextToken();
            if (token == TOKEN::NONE)
                return Value();
            if (token == TOKEN::COMMA)
                continue;
            if (token == TOKEN::SQUARED_CLOSE)
                return Value(std::move(array));
            // A stray colon is not consumed by the value reader; step over it so the loop moves on.
            if (token == TOKEN::COLON)
                ++m_Pos;
            // A token that starts no value still adds an empty item. For [1:2] the items are 1, an
            // empty value for the colon, and 2.
            array.push_back(ParseByToken(token, depth));
        }
    }

    // Expects the position just after the u and leaves it behind the fourth digit; 0041 gives
    // 0x41, the letter A. The position must not be past the end, or the subtraction below would
    // wrap.
    uint32_t ReadHex4()
    {
        if (m_Json.size() - m_Pos < 4)
            throw JsonError("JSON: backslash-u escape cut short");
        uint32_t code = 0;
        for (int i = 0; i < 4; ++i)
        {
            char c = m_Json[m_Pos++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= uint32_t(c - 'A' + 10);
            else
                throw JsonError("JSON: backslash-u escape is not hexadecimal");
        }
        return code;
    }

    Value ParseString() { return Value(ParseRawString()); }

    // Expects the position on the opening quote. A string with no closing quote gives the
    // characters read up to the end of the input, and raw control characters are kept as they are.
    std::string ParseRawString()
    {
        std::string out;
        ++m_Pos;
        while (!AtEnd())
        {
            char c = m_Json[m_Pos++];
            if (c == '"')
                break;
            if (c != '\\')
            {
                out += c;
                continue;
            }
            if (AtEnd())
                break;
            char escaped = m_Json[m_Pos++];
            switch (escaped)
            {
            case '"':
            case '\\':
            case '/': out += escaped; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u':
            {
                uint32_t code = ReadHex4();
                // A high surrogate followed by an escaped low one is one character.
                if (code >= 0xD800 && code < 0xDC00 && m_Json.size() - m_Pos >= 6 && m_Json[m_Pos] == '\\' &&
                    m_Json[m_Pos + 1] == 'u')
                {
                    // Remembers the start of the second escape. If it turns out not to be a low
                    // surrogate, the position goes back, and the loop reads it again as a
                    // character of its own.
                    size_t mark = m_Pos;
                    m_Pos += 2;
                    uint32_t low = ReadHex4();
                    if (low >= 0xDC00 && low < 0xE000)
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    else
                        m_Pos = mark;
                }
                AppendUTF8(out, code);
                break;
            }
            default: break; // unknown escapes are dropped
            }
        }
        return out;
    }

    // The point alone decides the kind: 1.5e300 is a double, while 1e5 is tried as an integer,
    // stops at the e and gives 0. Text that does not convert as a whole, or is out of range such
    // as 9223372036854775808, also gives 0 of its kind. Leading zeros are accepted, so 00012 is
    // 12.
    Value ParseNumber()
    {
        std::string_view word = NextWord();
        const char* first = word.data();
        const char* last = word.data() + word.size();
        if (word.find('.') == std::string_view::npos)
        {
            int64_t number = 0;
            auto [end, error] = std::from_chars(first, last, number);
            return Value(error == std::errc() && end == last ? number : int64_t(0));
        }
        double number = 0;
        auto [end, error] = std::from_chars(first, last, number);
        return Value(error == std::errc() && end == last ? number : 0.0);
    }

    std::string_view m_Json;
    size_t m_Pos = 0;
};

// Carries no detail, as it only unwinds the nested writing calls; both Json::Serialize functions
// catch it, so callers never see it.
struct WriteError
{
};

// Decodes one UTF-8 sequence (three-byte surrogates included, as the reader writes lone ones).
uint32_t NextCode(std::string_view text, size_t& i)
{
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // Number of continuation bytes the lead byte announces. A stray continuation byte or a lead
    // from 0xF8 up gives -1 and is refused, as is a sequence cut off by the end of the text.
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= text.size())
        throw WriteError{};
    uint32_t code = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    for (int k = 1; k <= extra; ++k)
    {
        unsigned char next = static_cast<unsigned char>(text[i + size_t(k)]);
        if ((next & 0xC0) != 0x80)
            throw WriteError{};
        // Each further byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
        code = (code << 6) | (next & 0x3F);
    }
    // Smallest code allowed for each length. Longer encodings of a smaller code are refused: C0 80
    // decodes to 0, below 0x80.
    static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[extra] || code > 0x10FFFF)
        throw WriteError{};
    // Moves to the next sequence; i is untouched when the decoding throws.
    i += size_t(extra) + 1;
    return code;
}

// One object writes one text. Finish moves the buffer out and leaves m_Used as it was, so a second
// Serialize on the same object would start from a wrong position.
class Serializer
{
public:
    std::string Serialize(const Value& value)
    {
        SerializeValue(value);
        return Finish();
    }
    std::string Serialize(const ValueDictionary& table)
    {
        SerializeObject(table);
        return Finish();
    }

private:
    void SerializeValue(const Value& value)
    {
        switch (value.GetKind())
        {
        case Value::Kind::Empty: Append("null"); break;
        case Value::Kind::String: SerializeString(*value.AsString()); break;
        case Value::Kind::Boolean: Append(*value.AsBoolean() ? "true" : "false"); break;
        case Value::Kind::List: SerializeArray(*value.AsList()); break;
        case Value::Kind::Dictionary: SerializeObject(*value.AsDictionary()); break;
        case Value::Kind::Integer:
        {
            // The longest int64_t, the minimum with its sign, takes 20 characters, so the
            // conversion cannot run out of room.
            char digits[24];
            auto [end, error] = std::to_chars(digits, digits + sizeof digits, *value.AsInteger());
            Append(digits, size_t(end - digits));
            break;
        }
        case Value::Kind::Double: SerializeDouble(*value.AsDouble()); break;
        }
    }

    void SerializeArray(const ValueList& list)
    {
        Put('[');
        bool first = true;
        for (const Value& item : list)
        {
            if (!first)
                Put(',');
            first = false;
            SerializeValue(item);
        }
        Put(']');
    }

    void SerializeObject(const ValueDictionary& table)
    {
        Put('{');
        bool first = true;
        for (const auto& [key, item] : table)
        {
            if (!first)
                Put(',');
            first = false;
            // Keys go through the same escaping as values, so a key that is not valid UTF-8 also
            // fails the whole text.
            SerializeString(key);
            Put(':');
            SerializeValue(item);
        }
        Put('}');
    }

    void AppendUnit(uint32_t unit)
    {
        static const char kHex[] = "0123456789abcdef";
        Append("\\u");
        for (int shift = 12; shift >= 0; shift -= 4)
            Put(kHex[(unit >> shift) & 0xF]);
    }

    // The output is pure ASCII: whatever lies outside 32 to 126 is decoded and written as an
    // escape, so the stored line contains no raw line breaks.
    void SerializeString(std::string_view text)
    {
        Put('"');
        for (size_t i = 0; i < text.size();)
        {
            // Printable ASCII other than the two escaped characters goes in as a run.
            size_t run = i;
            // Bytes of multi-byte sequences fail this range test whether char is signed or not, so
            // they always reach NextCode.
            while (run < text.size() && text[run] >= 32 && text[run] <= 126 && text[run] != '"' && text[run] != '\\')
                ++run;
            if (run > i)
            {
                Append(text.data() + i, run - i);
                i = run;
                continue;
            }
            uint32_t code = NextCode(text, i);
            switch (code)
            {
            case '"': Append("\\\""); break;
            case '\\': Append("\\\\"); break;
            case '\b': Append("\\b"); break;
            case '\f': Append("\\f"); break;
            case '\n': Append("\\n"); break;
            case '\r': Append("\\r"); break;
            case '\t': Append("\\t"); break;
            default:
                if (code >= 32 && code <= 126)
                    Put(char(code));
                else if (code >= 0x10000)
                {
                    // Splits the code into a surrogate pair, the reverse of the reader: 0x1F600
                    // less 0x10000 is 0xF600, whose upper bits 0x3D give d83d and lower ten bits
                    // 0x200 give de00.
                    AppendUnit(0xD800 + ((code - 0x10000) >> 10));
                    AppendUnit(0xDC00 + ((code - 0x10000) & 0x3FF));
                }
                else
                    AppendUnit(code);
            }
        }
        Put('"');
    }

    // Shortest round-trip text, always with a point so it reads back as a double.
    void SerializeDouble(double number)
    {
        // JSON has no notation for NaN or infinity, so such a number fails the whole text.
        if (!std::isfinite(number))
            throw WriteError{};
        char buffer[64];
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
        std::string text(buffer, end);
        // 5 is written as 5.0, and 1e+300 becomes 1.0e+300 because the point must stand before the
        // exponent. Without it ParseNumber would take the text for an integer.
        if (text.find('.') == std::string::npos)
        {
            size_t exponent = text.find('e');
            if (exponent == std::string::npos)
                text += ".0";
            else
                text.insert(exponent, ".0");
        }
        Append(text.data(), text.size());
    }

    // The text grows in a buffer that is trimmed once at the end: the writer runs for every event.
    [[gnu::noinline]] void Grow(size_t n) { m_Text.resize(std::max(m_Text.size() * 2, m_Used + n + 256)); }
    void Put(char c)
    {
        // The size of m_Text is the room available, while m_Used is how much of it is written.
        if (m_Used == m_Text.size())
            Grow(1);
        m_Text.data()[m_Used++] = c;
    }
    void Append(const char* text, size_t n)
    {
        // Grow at least doubles the buffer and always covers n with 256 bytes to spare, so a
        // single call is enough before the copy.
        if (m_Used + n > m_Text.size())
            Grow(n);
        std::memcpy(m_Text.data() + m_Used, text, n);
        m_Used += n;
    }
    template<size_t N>
    void Append(const char (&text)[N])
    {
        Append(text, N - 1);
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }
    std::string Finish()
    {
        // Cuts off the unused room. The explicit move is needed because returning a member would
        // otherwise copy it.
        m_Text.resize(m_Used);
        return std::move(m_Text);
    }

    std::string m_Text;
    // Stays at or below m_Text.size(); bytes from here on are filler and not part of the text.
    size_t m_Used = 0;
};
} // namespace

// No text gives an empty value, the same result as unreadable structure, so a caller cannot tell
// them apart. JsonError passes through and has to be caught by the caller.
Value Json::Deserialize(const std::optional<std::string_view>& text)
{
    if (!text)
        return Value();
    return Parser(*text).Parse();
}

// Takes the dictionary directly, so an event's parameters can be written without first being
// wrapped in a Value.
std::optional<std::string> Json::Serialize(const ValueDictionary& table)
{
    try
    {
        return Serializer().Serialize(table);
    }
    catch (const WriteError&)
    {
        return std::nullopt;
    }
}

std::optional<std::string> Json::Serialize(const Value& value)
{
    try
    {
        return Serializer().Serialize(value);
    }
    catch (const WriteError&)
    {
        // Text written before the failure is dropped, so a caller gets a complete document or
        // nothing.
        return std::nullopt;
    }
}
} // namespace ZanthEngine::Analytics
