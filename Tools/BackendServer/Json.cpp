/*
 * Reads, checks and writes JSON for the server. Reader does the strict work in one forward pass:
 * Parse builds a tree of Values, Walk reports to a Walker instead, and ObjectMembers gives the
 * outer members as slices of the text. The building and the checking route share the string and
 * number scanners and the depth limit, so they accept the same texts. The first failure fixes the
 * error and ends the pass. Write turns a tree back into compact text. PeekStrings finds a few
 * outer strings by matching brackets, parsing strictly only the keys and the string values asked
 * for.
 */
#include "Tools/BackendServer/Json.h"
#include "Game/Wire/MazeLimits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "Foundation/Strings/UnicodeConversion.h"

namespace Zanth::BackendJson
{
// On a value that is not an array this does nothing, and the argument is dropped.
void Value::Append(Value value)
{
    if (m_kind == Kind::Array)
        m_elements.push_back(std::move(value));
}

// A known key keeps its position and only its value changes; a new key goes to the end, so the
// order of first insertion is the order written. The returned reference points into m_members: do
// not hold it while further members are added.
Value& Value::Set(std::string_view key, Value value)
{
    for (Member& member : m_members)
    {
        if (member.first == key)
        {
            member.second = std::move(value);
            return member.second;
        }
    }
    m_members.emplace_back(std::string(key), std::move(value));
    return m_members.back().second;
}

// Looks through the members in order. The pointer leads into this value and is not owned by the
// caller; null means that no member has this key.
const Value* Value::Find(std::string_view key) const
{
    for (const Member& member : m_members)
        if (member.first == key)
            return &member.second;
    return nullptr;
}

// A missing member and one of another kind both give an empty string, the same as a member that is
// "". Use Find where the difference matters.
std::string Value::GetString(std::string_view key) const
{
    const Value* value = Find(key);
    return value && value->IsString() ? value->AsString() : std::string();
}

// Brings a double into min..max, dropping the fraction toward zero: -2.7 becomes -2 when min is
// below that. NaN counts as 0 and is then clamped like other numbers, so with min 1 it gives 1.
std::int64_t ClampedInteger(double number, std::int64_t min, std::int64_t max)
{
    if (std::isnan(number))
        number = 0;
    // Both limits are compared as doubles before the cast, because casting a double outside the
    // 64-bit range is undefined. The largest int64 rounds up to 2^63 as a double, and the >= below
    // keeps that value from the cast too.
    if (number <= double(min))
        return min;
    if (number >= double(max))
        return max;
    return std::clamp(std::int64_t(std::trunc(number)), min, max);
}

// The fallback is for a member that is missing or not a number, and is returned as given, without
// clamping. A number out of range gives the nearer limit instead.
std::int64_t Value::GetInteger(std::string_view key, std::int64_t fallback, std::int64_t min, std::int64_t max) const
{
    const std::optional<double> number = GetNumber(key);
    return number ? ClampedInteger(*number, min, max) : fallback;
}

std::optional<double> Value::GetNumber(std::string_view key) const
{
    const Value* value = Find(key);
    if (value && value->IsNumber())
        return value->AsNumber();
    return std::nullopt;
}

namespace
{
// Objects with fewer members are checked for a repeated key by looking through them.
constexpr std::size_t MembersLookedThrough = 16;

// A cursor over one text, good for one pass. The Read and Skip methods start with m_pos on the
// first character of their item and, on success, leave it just past the last one; whitespace
// between items is the caller's to skip. After a failure m_pos is wherever the reading stopped,
// and only error is of use.
class Reader
{
public:
    // skip: check the text by the same rules without building values (each comes back null).
    explicit Reader(std::string_view text, bool skip = false, Walker* walker = nullptr)
        : m_text(text), m_skip(skip || walker), m_walker(walker)
    {
        // A walker switches skipping on as well, so its key vectors are made here. A building
        // reader makes them only if it meets the member to keep as text.
        if (m_skip)
            SizeKeys();
    }

    // The outer object's member of that name is checked and kept as its text.
    void KeepAsText(std::string_view key) { m_keep = key; }

    // When skipping, success is a present but null Value, so callers must test has_value() and not
    // the content.
    std::optional<Value> ReadDocument()
    {
        SkipWhite();
        std::optional<Value> value = ReadValue(0);
        if (!value)
            return std::nullopt;
        SkipWhite();
        if (m_pos != m_text.size())
            return Fail("trailing characters");
        return value;
    }

    // The members of the outer object, each value's text as it stands.
    std::optional<std::vector<TextMember>> ReadMembers()
    {
        SkipWhite();
        if (m_pos >= m_text.size() || m_text[m_pos] != '{')
            return Fail("not an object");
        ++m_pos;
        std::vector<TextMember> members;
        SkipWhite();
        if (m_pos < m_text.size() && m_text[m_pos] == '}')
            ++m_pos;
        else
            for (;;)
            {
                SkipWhite();
                if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                    return Fail("expected a key");
                std::optional<std::string> key = ReadString();
                if (!key)
                    return std::nullopt;
                SkipWhite();
                if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                    return Fail("expected a colon");
                ++m_pos;
                SkipWhite();
                const std::size_t start = m_pos;
                // Depth 1 stands for the outer object, which this method opens itself, so the
                // values meet the same nesting limit as under ReadDocument.
                if (!ReadValue(1))
                    return std::nullopt;
                for (const TextMember& member : members)
                    if (member.first == *key)
                        return Fail("duplicate key");
                // The slice begins after the whitespace and ends where the value does: {"a": [1,
                // 2] } gives "[1, 2]". It is a view of the caller's text and lasts no longer than
                // that text.
                members.emplace_back(std::move(*key), m_text.substr(start, m_pos - start));
                SkipWhite();
                if (m_pos < m_text.size() && m_text[m_pos] == ',')
                {
                    ++m_pos;
                    continue;
                }
                if (m_pos < m_text.size() && m_text[m_pos] == '}')
                {
                    ++m_pos;
                    break;
                }
                return Fail("expected a comma or a closing brace");
            }
        SkipWhite();
        if (m_pos != m_text.size())
            return Fail("trailing characters");
        return members;
    }

    // Empty until something fails; the functions at the end of the file copy it out for their
    // callers.
    std::string error;

private:
    // Records the reason with the byte offset, counted from 0. Only the first one is kept, so
    // outer levels cannot replace the innermost cause as they unwind. Returning nullopt lets
    // methods with different optional results all write "return Fail(...)".
    std::nullopt_t Fail(const char* why)
    {
        if (error.empty())
            error = std::string(why) + " at offset " + std::to_string(m_pos);
        return std::nullopt;
    }

    // The same for methods that answer with a bool.
    bool Failed(const char* why)
    {
        Fail(why);
        return false;
    }

    // Just these four characters are JSON whitespace. std::isspace would take form feed and
    // vertical tab too, and it depends on the locale.
    void SkipWhite()
    {
        while (m_pos < m_text.size())
        {
            const char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++m_pos;
        }
    }

    // Looks only at the word's own length: "truex" passes as true and leaves the x, which the
    // caller then refuses as a trailing character or a missing comma.
    bool Literal(std::string_view word)
    {
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    // The key vectors of every depth, made before an object takes a pointer to one.
    void SizeKeys()
    {
        // Sized once and never again, since SkipObject holds a reference to its entry while deeper
        // objects are read, and a resize would leave it dangling. Objects use the entries 1 to
        // MaxDepth.
        if (m_keys.empty())
            m_keys.resize(std::size_t(MaxDepth) + 2);
    }

    // depth is the number of objects and arrays already open around the value: 0 for the document
    // itself. Opening one more passes depth + 1, which is what gets compared with MaxDepth.
    std::optional<Value> ReadValue(int depth)
    {
        if (m_skip)
        {
            if (!SkipValue(depth))
                return std::nullopt;
            return Value();
        }
        if (m_pos >= m_text.size())
            return Fail("unexpected end");
        switch (m_text[m_pos])
        {
        case '{': return ReadObject(depth + 1);
        case '[': return ReadArray(depth + 1);
        case '"':
        {
            std::optional<std::string> text = ReadString();
            if (!text)
                return std::nullopt;
            return Value(std::move(*text));
        }
        case 't': if (Literal("true")) return Value(true); return Fail("bad literal");
        case 'f': if (Literal("false")) return Value(false); return Fail("bad literal");
        case 'n': if (Literal("null")) return Value(nullptr); return Fail("bad literal");
        default:
        {
            // Whatever starts no other kind is tried as a number, so a stray letter or closing
            // bracket is reported as "bad value".
            double number = 0;
            if (!ScanNumber(&number))
                return std::nullopt;
            return Value(number);
        }
        }
    }

    // Checks a value by the same rules without building it (told to the walker, when there is one).
    bool SkipValue(int depth)
    {
        if (m_pos >= m_text.size())
            return Failed("unexpected end");
        const std::size_t start = m_pos;
        const char first = m_text[m_pos];
        if (first == '{' || first == '[')
        {
            // Open and Close carry the depth around the container, its keys and contents one more.
            // {"a":5} gives Open(0), Key(1, "a"), Scalar(1, "5"), Close(0) with the whole text. If
            // the contents fail, Close is not called.
            if (m_walker)
                m_walker->Open(depth, first == '[');
            if (!(first == '{' ? SkipObject(depth + 1) : SkipArray(depth + 1)))
                return false;
            if (m_walker)
                m_walker->Close(depth, m_text.substr(start, m_pos - start));
            return true;
        }
        const std::string* string = nullptr;
        if (first == '"')
        {
            // The decoded string sits in m_scratch, which the next string value overwrites, so a
            // walker has to copy what it wants to keep. For other scalars the pointer is null and
            // the raw text is all it gets.
            if (!ReadStringInto(m_scratch))
                return false;
            string = &m_scratch;
        }
        else if (first == 't' || first == 'f' || first == 'n')
        {
            if (!Literal(first == 't' ? "true" : first == 'f' ? "false" : "null"))
                return Failed("bad literal");
        }
        else if (!ScanNumber(nullptr))
            return false;
        if (m_walker)
            m_walker->Scalar(depth, m_text.substr(start, m_pos - start), string);
        return true;
    }

    bool SkipObject(int depth)
    {
        // Bounds the recursion, and has to come before depth is used as an index into m_keys.
        if (depth > MaxDepth)
            return Failed("nesting too deep");
        ++m_pos;
        // Repeated keys: a look through the few members most objects have, a set once they are many.
        // The keys of each depth are kept in strings reused from object to object.
        std::vector<std::string>& seen = m_keys[std::size_t(depth)];
        std::optional<std::unordered_set<std::string>> many;
        std::string key;
        std::size_t count = 0;
        SkipWhite();
        if (m_pos < m_text.size() && m_text[m_pos] == '}')
        {
            ++m_pos;
            return true;
        }
        for (;;)
        {
            SkipWhite();
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                return Failed("expected a key");
            // The first 16 keys go to the reused strings of this depth, later ones to the local
            // key. The reference stays good across SkipValue, because nested objects use the
            // vectors of deeper depths.
            std::string& read = count < MembersLookedThrough ? NextKey(seen, count) : key;
            if (!ReadStringInto(read))
                return false;
            SkipWhite();
            if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                return Failed("expected a colon");
            ++m_pos;
            SkipWhite();
            // The walker hears of a key before its value is read and before the test for repeats.
            // With a repeated key it has therefore seen the second value as well, and what it
            // gathered counts only once Walk returns true.
            if (m_walker)
                m_walker->Key(depth, read);
            if (!SkipValue(depth))
                return false;
            // The nested values have used the deeper depths' strings only.
            if (count < MembersLookedThrough)
            {
                // Compared up to count and not to seen.size(): the vector may still hold keys of
                // an earlier, larger object at this depth.
                for (std::size_t i = 0; i < count; ++i)
                    if (seen[i] == read)
                        return Failed("duplicate key");
            }
            else
            {
                // Happens at the 17th member, when count is 16: the set starts with the 16 keys
                // seen so far. From then on insert both tests and stores. It may move key away, as
                // ReadStringInto clears it before the next use.
                if (!many)
                    many.emplace(seen.begin(), seen.begin() + std::ptrdiff_t(count));
                if (!many->insert(std::move(key)).second)
                    return Failed("duplicate key");
            }
            ++count;
            SkipWhite();
            if (m_pos >= m_text.size())
                return Failed("unexpected end");
            // The loop goes back to demanding a key, so {"a":1,} fails with "expected a key".
            if (m_text[m_pos] == ',')
            {
                ++m_pos;
                continue;
            }
            if (m_text[m_pos] == '}')
            {
                ++m_pos;
                return true;
            }
            return Failed("expected a comma or a closing brace");
        }
    }

    bool SkipArray(int depth)
    {
        if (depth > MaxDepth)
            return Failed("nesting too deep");
        ++m_pos;
        SkipWhite();
        if (m_pos < m_text.size() && m_text[m_pos] == ']')
        {
            ++m_pos;
            return true;
        }
        for (;;)
        {
            SkipWhite();
            if (!SkipValue(depth))
                return false;
            SkipWhite();
            if (m_pos >= m_text.size())
                return Failed("unexpected end");
            // After a comma a value must follow: in [1,] the bracket is taken for the start of one
            // and fails as "bad value".
            if (m_text[m_pos] == ',')
            {
                ++m_pos;
                continue;
            }
            if (m_text[m_pos] == ']')
            {
                ++m_pos;
                return true;
            }
            return Failed("expected a comma or a closing bracket");
        }
    }

    std::optional<Value> ReadObject(int depth)
    {
        if (depth > MaxDepth)
            return Fail("nesting too deep");
        // Steps over the brace, which ReadValue has already seen.
        ++m_pos;
        Value object = Value::MakeObject();
        // Repeated keys: a look through the few members most objects have, a set once they are many.
        std::unordered_set<std::string> keys;
        SkipWhite();
        if (m_pos < m_text.size() && m_text[m_pos] == '}')
        {
            ++m_pos;
            return object; // moved, not copied, as a conditional would
        }
        for (;;)
        {
            SkipWhite();
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                return Fail("expected a key");
            std::string key;
            if (!ReadStringInto(key))
                return std::nullopt;
            SkipWhite();
            if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                return Fail("expected a colon");
            ++m_pos;
            SkipWhite();
            std::optional<Value> value;
            // Only a member of the outermost object qualifies, and only when its value is an
            // object or array. A scalar under that name, or the same name deeper down, is built as
            // usual.
            if (depth == 1 && !m_keep.empty() && key == m_keep && m_pos < m_text.size() &&
                (m_text[m_pos] == '{' || m_text[m_pos] == '['))
            {
                // Checked by the same rules, kept as it stands: the caller needs its text, not its values.
                const std::size_t start = m_pos;
                // This reader was made for building, so the key vectors SkipObject indexes may not
                // exist yet.
                SizeKeys();
                if (!SkipValue(depth))
                    return std::nullopt;
                // Copies the text with its inner whitespace; WriteValue later puts it out
                // unchanged.
                value = Value::MakeWritten(std::string(m_text.substr(start, m_pos - start)));
            }
            else
                value = ReadValue(depth);
            if (!value)
                return std::nullopt;
            // The size is that of the members before this one, so the first 16 are compared one by
            // one and the 17th is the first to use the set.
            if (object.Members().size() < MembersLookedThrough)
            {
                if (object.Find(key) != nullptr)
                    return Fail("duplicate key");
                object.AppendMember(std::move(key), std::move(*value));
            }
            else
            {
                // Empty only at the 17th member; the 16 earlier keys go in then, and later rounds
                // skip this.
                if (keys.empty())
                    for (const Value::Member& member : object.Members())
                        keys.insert(member.first);
                // Inserted as a copy, since the member appended below takes the string itself.
                if (!keys.insert(key).second)
                    return Fail("duplicate key");
                object.AppendMember(std::move(key), std::move(*value));
            }
            SkipWhite();
            if (m_pos >= m_text.size())
                return Fail("unexpected end");
            if (m_text[m_pos] == ',')
            {
                ++m_pos;
                continue;
            }
            if (m_text[m_pos] == '}')
            {
                ++m_pos;
                return object;
            }
            return Fail("expected a comma or a closing brace");
        }
    }

    // The string for the next key of an object being skipped, its old contents cleared.
    static std::string& NextKey(std::vector<std::string>& seen, std::size_t count)
    {
        // The vector only grows, so the strings and the room they have gained serve the next
        // object at this depth.
        if (seen.size() <= count)
            seen.resize(count + 1);
        seen[count].clear();
        return seen[count];
    }

    std::optional<Value> ReadArray(int depth)
    {
        // Arrays and objects count toward the same limit: [{"a":[]}] reaches depth 3.
        if (depth > MaxDepth)
            return Fail("nesting too deep");
        ++m_pos;
        Value array = Value::MakeArray();
        SkipWhite();
        if (m_pos < m_text.size() && m_text[m_pos] == ']')
        {
            ++m_pos;
            return array;
        }
        for (;;)
        {
            SkipWhite();
            std::optional<Value> value = ReadValue(depth);
            if (!value)
                return std::nullopt;
            array.Append(std::move(*value));
            SkipWhite();
            if (m_pos >= m_text.size())
                return Fail("unexpected end");
            if (m_text[m_pos] == ',')
            {
                ++m_pos;
                continue;
            }
            if (m_text[m_pos] == ']')
            {
                ++m_pos;
                return array;
            }
            return Fail("expected a comma or a closing bracket");
        }
    }

    // Reads exactly four hex digits, shifting each in from the right: "00e9" goes 0, 0, 0xe, 0xe9.
    // The length test comes first so that the loop cannot run past the text; m_pos never exceeds
    // the size, so the subtraction does not wrap.
    bool Hex4(unsigned& out)
    {
        if (m_text.size() - m_pos < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i)
        {
            const char c = m_text[m_pos++];
            out <<= 4;
            if (c >= '0' && c <= '9') out |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f') out |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') out |= unsigned(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    std::optional<std::string> ReadString()
    {
        std::string out;
        if (!ReadStringInto(out))
            return std::nullopt;
        return out;
    }

    // Reads a string into out (cleared first); false (with the reason) when it is none.
    bool ReadStringInto(std::string& out)
    {
        // The caller has checked that this character is a quotation mark.
        ++m_pos; // opening quotation mark
        out.clear();
        while (m_pos < m_text.size())
        {
            // The plain run up to the next quotation mark, escape or control character goes at once.
            const std::size_t plain = m_pos;
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // UTF-8 text would be taken for control characters.
            while (m_pos < m_text.size() && m_text[m_pos] != '"' && m_text[m_pos] != '\\' &&
                   static_cast<unsigned char>(m_text[m_pos]) >= 0x20)
                ++m_pos;
            out.append(m_text.data() + plain, m_pos - plain);
            if (m_pos >= m_text.size())
                break;
            const char c = m_text[m_pos++];
            if (c == '"')
            {
                // Texts are UTF-8 both ways: a string of other bytes is no text of this protocol.
                if (!Corlith::MazeLimits::IsValidUtf8(out))
                    return Failed("invalid UTF-8 in a string");
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return Failed("control character in a string");
            if (c != '\\')
            {
                out += c;
                continue;
            }
            // A backslash as the last character of the text ends up as "unterminated string".
            if (m_pos >= m_text.size())
                break;
            const char e = m_text[m_pos++];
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
            case 'u':
            {
                unsigned cp = 0;
                if (!Hex4(cp))
                    return Failed("bad unicode escape");
                if (cp >= 0xD800 && cp <= 0xDBFF)
                {
                    // Stays 0 when no second escape follows, which the range test below then
                    // refuses; a lone high surrogate needs no case of its own.
                    unsigned low = 0;
                    if (m_text.substr(m_pos, 2) == "\\u")
                    {
                        m_pos += 2;
                        if (!Hex4(low))
                            return Failed("bad unicode escape");
                    }
                    if (low < 0xDC00 || low > 0xDFFF)
                        return Failed("unpaired surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                else if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return Failed("unpaired surrogate");
                AppendUTF8(out, cp);
                break;
            }
            default: return Failed("bad escape");
            }
        }
        return Failed("unterminated string");
    }

    // Reads a number (into out, when given); false (with the reason) when it is none or out of range.
    bool ScanNumber(double* out)
    {
        const std::size_t start = m_pos;
        // Steps over a run of digits and tells how many there were, so that a missing part shows
        // as 0.
        auto digits = [&] {
            const std::size_t from = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                ++m_pos;
            return m_pos - from;
        };
        if (m_pos < m_text.size() && m_text[m_pos] == '-')
            ++m_pos;
        // A leading zero is the whole integer part. "01" therefore reads as 0 and leaves the 1 for
        // the caller to refuse.
        if (m_pos < m_text.size() && m_text[m_pos] == '0')
            ++m_pos;
        else if (digits() == 0)
            return Failed("bad value");
        if (m_pos < m_text.size() && m_text[m_pos] == '.')
        {
            // Digits are needed on both sides of the point: "1." fails here, ".5" already above.
            ++m_pos;
            if (digits() == 0)
                return Failed("bad number");
        }
        bool exponent = false;
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E'))
        {
            // An exponent can take even a short number out of range, so such numbers are converted
            // even when only checking.
            exponent = true;
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                ++m_pos;
            if (digits() == 0)
                return Failed("bad number");
        }
        // Without an exponent, a number of at most 300 characters lies well inside a double's normal
        // range: only checking, it needs no conversion.
        if (!out && !exponent && m_pos - start <= 300)
            return true;
        // strtod would follow the current locale; from_chars does not.
        double value = 0.0;
        // from_chars gets just the characters scanned above, so forms it knows and JSON does not,
        // such as "inf" and "nan", never reach it.
        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_pos;
        const std::from_chars_result result = std::from_chars(first, last, value);
        // 1e999 is refused here and does not become infinity.
        if (result.ec == std::errc::result_out_of_range)
            return Failed("number out of range");
        if (result.ec != std::errc() || result.ptr != last)
            return Failed("bad number");
        if (out)
            *out = value;
        return true;
    }

    // A view: the text has to outlive the reader.
    std::string_view m_text;
    // The next character to read, from 0 to m_text.size(); at the size, the text is used up.
    std::size_t m_pos = 0;
    bool m_skip = false;
    // Not owned; null when nobody listens.
    Walker* m_walker = nullptr;
    // Empty means that no member is kept as text, so a member whose name is empty cannot be asked
    // for.
    std::string_view m_keep;
    std::string m_scratch;                   // skipping: each string value in turn
    std::vector<std::vector<std::string>> m_keys; // skipping: the keys of the object open at each depth
};

// Appends text in quotation marks. Bytes from 0x80 up are copied as they are and not checked, so
// the output is valid UTF-8 only if the text is.
void WriteString(std::string& out, const std::string& text)
{
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // The plain run up to the next character that needs an escape goes at once.
        const std::size_t plain = i;
        while (i < text.size() && text[i] != '"' && text[i] != '\\' && static_cast<unsigned char>(text[i]) >= 0x20)
            ++i;
        out.append(text, plain, i - plain);
        // The run reached the end of the text, so there is no character left to escape.
        if (i == text.size())
            break;
        const char c = text[i];
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
            {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                out += buffer;
            }
            else
                out += c;
        }
    }
    out += '"';
}

void WriteNumber(std::string& out, double value)
{
    // JSON has no form for infinity or NaN, so a reader gets null back and not a number.
    if (!std::isfinite(value))
    {
        out += "null";
        return;
    }
    char buffer[64];
    std::to_chars_result result;
    // Whole numbers below 2^53 in size go through an integer to be written as plain digits: 1e15
    // gives 1000000000000000, where the shortest double form would be 1e+15. Minus zero becomes 0.
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    else
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Writes without whitespace and with members in stored order, calling itself once for each level
// of nesting.
void WriteValue(std::string& out, const Value& value)
{
    switch (value.GetKind())
    {
    case Value::Kind::Null: out += "null"; break;
    case Value::Kind::Boolean: out += value.AsBool() ? "true" : "false"; break;
    case Value::Kind::Number: WriteNumber(out, value.AsNumber()); break;
    case Value::Kind::String: WriteString(out, value.AsString()); break;
    case Value::Kind::Written: out += value.WrittenText(); break;
    case Value::Kind::Array:
    {
        out += '[';
        bool first = true;
        for (const Value& element : value.Elements())
        {
            if (!first)
                out += ',';
            first = false;
            WriteValue(out, element);
        }
        out += ']';
        break;
    }
    case Value::Kind::Object:
    {
        out += '{';
        bool first = true;
        for (const Value::Member& member : value.Members())
        {
            if (!first)
                out += ',';
            first = false;
            WriteString(out, member.first);
            out += ':';
            WriteValue(out, member.second);
        }
        out += '}';
        break;
    }
    }
}
} // namespace

// The result holds its own strings, so text may go away afterwards. error may be null and is
// written only on failure.
std::optional<Value> Parse(std::string_view text, std::string* error)
{
    Reader reader(text);
    std::optional<Value> value = reader.ReadDocument();
    if (!value && error)
        *error = reader.error;
    return value;
}

std::optional<Value> ParseKeepingText(std::string_view text, std::string_view keptAsText, std::string* error)
{
    Reader reader(text);
    reader.KeepAsText(keptAsText);
    std::optional<Value> value = reader.ReadDocument();
    if (!value && error)
        *error = reader.error;
    return value;
}

bool Walk(std::string_view text, Walker& walker, std::string* error)
{
    // The walker puts the reader in skipping mode, so ReadDocument's result tells no more than
    // success.
    Reader reader(text, true, &walker);
    const bool read = reader.ReadDocument().has_value();
    if (!read && error)
        *error = reader.error;
    return read;
}

// Keys come back decoded, values as raw slices that are fully checked but not converted.
std::optional<std::vector<TextMember>> ObjectMembers(std::string_view text, std::string* error)
{
    Reader reader(text, true);
    std::optional<std::vector<TextMember>> members = reader.ReadMembers();
    if (!members && error)
        *error = reader.error;
    return members;
}

namespace
{
// The end of the value text[at] begins (brackets and strings matched, nothing else checked), or npos.
std::size_t SkipLoosely(std::string_view text, std::size_t at)
{
    int depth = 0;
    while (at < text.size())
    {
        const char c = text[at];
        if (c == '"')
        {
            // A backslash also takes the character after it, so an escaped quotation mark does not
            // end the string. That step can carry at beyond the end, hence the >= below.
            for (++at; at < text.size() && text[at] != '"'; ++at)
                if (text[at] == '\\')
                    ++at;
            if (at >= text.size())
                return std::string_view::npos;
            ++at;
            // Outside brackets the string was the whole value; inside, it is only a part, and the
            // brackets in it have not been counted.
            if (depth == 0)
                return at;
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
        {
            if (depth == 0)
                return at; // the end of the enclosing object
            // The bracket that brings the count back to 0 closes the value: in [1,[2]],5 the depth
            // goes 1, 2, 1, 0 and the result points at the comma before the 5.
            if (--depth == 0)
                return at + 1;
        }
        else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r'))
            return at;
        ++at;
    }
    // A bare scalar may run to the end of the text; an open bracket there means that the value is
    // cut short.
    return depth == 0 ? at : std::string_view::npos;
}
} // namespace

// Fills the strings asked for from the outer object without building the rest. The outputs are
// cleared first and must not be null. False means that the object's outline could not be followed;
// outputs found before that point stay filled. True is no proof of valid JSON, as other values are
// only stepped over and the text after the closing brace is not looked at.
bool PeekStrings(std::string_view text, const std::vector<std::pair<std::string_view, std::string*>>& keys)
{
    for (const auto& [key, out] : keys)
        out->clear();
    std::vector<bool> found(keys.size(), false);
    std::size_t at = text.find_first_not_of(" \t\n\r");
    if (at == std::string_view::npos || text[at] != '{')
        return false;
    ++at;
    for (;;)
    {
        at = text.find_first_not_of(" \t\n\r", at);
        if (at == std::string_view::npos)
            return false;
        if (text[at] == '}')
            return true;
        if (text[at] != '"')
            return false;
        const std::size_t keyEnd = SkipLoosely(text, at);
        if (keyEnd == std::string_view::npos)
            return false;
        // Parsed strictly, so that a key written with escapes is compared in its decoded form.
        std::optional<Value> key = Parse(text.substr(at, keyEnd - at));
        if (!key || !key->IsString())
            return false;
        at = text.find_first_not_of(" \t\n\r", keyEnd);
        if (at == std::string_view::npos || text[at] != ':')
            return false;
        at = text.find_first_not_of(" \t\n\r", at + 1);
        if (at == std::string_view::npos)
            return false;
        const std::size_t valueEnd = SkipLoosely(text, at);
        // An end equal to the start means no value at all, as in {"a":,"b":1}.
        if (valueEnd == std::string_view::npos || valueEnd == at)
            return false;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (!found[i] && keys[i].first == key->AsString())
            {
                // Marked before the kind is looked at: the first member of that name decides. If
                // it is no valid string, the output stays empty, and a later repeat does not fill
                // it.
                found[i] = true;
                if (text[at] == '"')
                    if (std::optional<Value> value = Parse(text.substr(at, valueEnd - at)); value && value->IsString())
                        *keys[i].second = value->AsString();
            }
        at = text.find_first_not_of(" \t\n\r", valueEnd);
        if (at == std::string_view::npos)
            return false;
        if (text[at] == ',')
            ++at;
        else if (text[at] != '}')
            return false;
    }
}

std::string Write(const Value& value)
{
    std::string out;
    WriteValue(out, value);
    return out;
}
} // namespace Zanth::BackendJson
