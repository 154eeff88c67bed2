/*
 * Reads an XML property list by recursive descent over a string view. One cursor, m_Pos, moves
 * forward through the text: small helpers advance it, and ReadElement calls itself for the members
 * of a dict or array. The result is all or nothing: a bad tag, number or entity gives nullopt,
 * which is passed up through the levels, so no partly filled table reaches the caller. The cursor
 * is not put back after a failure, so a reader serves a single Read.
 */
#include "ScriptApi/Analytics/PropertyList.h"

#include <charconv>
#include <string>

namespace ZanthEngine::Analytics
{
namespace
{
// Bounds the recursion of ReadElement, and so its stack use. The root element is depth 0, so depth
// 128 is still read and depth 129 fails the whole list.
constexpr int kMaxPlistDepth = 128;

class PlistReader
{
public:
    explicit PlistReader(std::string_view text) : m_Text(text) {}

    std::optional<Value> Read()
    {
        // Whatever precedes the plist tag, such as the XML declaration, is passed over unread.
        if (!SkipTo("<plist"))
            return std::nullopt;
        if (!SkipPast(">"))
            return std::nullopt;
        std::optional<Value> value = ReadElement(0);
        if (!value)
            return std::nullopt;
        SkipMisc();
        // Exactly one root value is accepted: a second one makes this fail. What follows the close
        // tag is not looked at.
        if (!Consume("</plist>"))
            return std::nullopt;
        return value;
    }

private:
    bool SkipTo(std::string_view marker)
    {
        size_t at = m_Text.find(marker, m_Pos);
        if (at == std::string_view::npos)
            return false;
        m_Pos = at;
        return true;
    }

    bool SkipPast(std::string_view marker)
    {
        if (!SkipTo(marker))
            return false;
        m_Pos += marker.size();
        return true;
    }

    // White space and comments between elements.
    void SkipMisc()
    {
        for (;;)
        {
            while (m_Pos < m_Text.size() && std::string_view(" \t\r\n").find(m_Text[m_Pos]) != std::string_view::npos)
                ++m_Pos;
            // m_Pos never exceeds the text size, which substr needs: it throws for a larger start,
            // and at the very end it gives an empty view.
            if (m_Text.substr(m_Pos, 4) != "<!--")
                return;
            if (!SkipPast("-->"))
            {
                // An unclosed comment uses up the text, so the caller's next Consume fails and the
                // read ends.
                m_Pos = m_Text.size();
                return;
            }
        }
    }

    bool Consume(std::string_view text)
    {
        if (m_Text.substr(m_Pos, text.size()) != text)
            return false;
        m_Pos += text.size();
        return true;
    }

    // "<name>" or "<name/>"; gives the name and whether the element is empty.
    bool ReadOpenTag(std::string& name, bool& empty)
    {
        SkipMisc();
        // A close tag where a key or value is due is refused here. The cursor already stands past
        // the "<" by then, but nothing resumes reading after a failure.
        if (!Consume("<") || m_Pos >= m_Text.size() || m_Text[m_Pos] == '/')
            return false;
        size_t close = m_Text.find('>', m_Pos);
        if (close == std::string_view::npos)
            return false;
        std::string_view tag = m_Text.substr(m_Pos, close - m_Pos);
        m_Pos = close + 1;
        empty = !tag.empty() && tag.back() == '/';
        if (empty)
            tag.remove_suffix(1);
        // Attributes are dropped. With no white space in the tag, find_first_of gives npos and
        // substr keeps all of it.
        name = std::string(tag.substr(0, tag.find_first_of(" \t\r\n")));
        return !name.empty();
    }

    // The text up to "</name>", with the five XML entities decoded.
    std::optional<std::string> ReadText(const std::string& name)
    {
        std::string close = "</" + name + ">";
        // A plain search for the close tag: child elements are not recognised, and white space
        // inside the text is kept.
        size_t end = m_Text.find(close, m_Pos);
        if (end == std::string_view::npos)
            return std::nullopt;
        std::string_view raw = m_Text.substr(m_Pos, end - m_Pos);
        m_Pos = end + close.size();
        std::string out;
        for (size_t i = 0; i < raw.size(); ++i)
        {
            if (raw[i] != '&')
            {
                out += raw[i];
                continue;
            }
            static const std::pair<std::string_view, char> kEntities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool known = false;
            for (const auto& [entity, c] : kEntities)
                if (raw.substr(i, entity.size()) == entity)
                {
                    out += c;
                    // The loop's own ++i takes the last step: in "a&lt;b" i goes from 1 to 4, then
                    // to 5, the b. Decoded characters are not scanned again, so "&amp;lt;" yields
                    // "&lt;".
                    i += entity.size() - 1;
                    known = true;
                    break;
                }
            // A bare ampersand or a numeric reference such as "&#38;" is not in the table and
            // fails the whole list.
            if (!known)
                return std::nullopt;
        }
        return out;
    }

    bool AtClose(const std::string& name)
    {
        SkipMisc();
        return Consume("</" + name + ">");
    }

    std::optional<Value> ReadElement(int depth)
    {
        if (depth > kMaxPlistDepth)
            return std::nullopt;
        std::string name;
        bool empty = false;
        if (!ReadOpenTag(name, empty))
            return std::nullopt;
        if (name == "true" || name == "false")
        {
            if (!empty && !AtClose(name))
                return std::nullopt;
            return Value(name == "true");
        }
        if (name == "dict")
        {
            ValueDictionary table;
            if (empty)
                return Value(std::move(table));
            // At the end of the text AtClose keeps returning false, but ReadOpenTag then fails, so
            // the loop still ends.
            while (!AtClose(name))
            {
                std::string keyTag;
                bool keyEmpty = false;
                if (!ReadOpenTag(keyTag, keyEmpty) || keyTag != "key")
                    return std::nullopt;
                std::optional<std::string> key = keyEmpty ? std::string() : ReadText("key");
                if (!key)
                    return std::nullopt;
                std::optional<Value> value = ReadElement(depth + 1);
                if (!value)
                    return std::nullopt;
                table.Set(*key, std::move(*value));
            }
            return Value(std::move(table));
        }
        if (name == "array")
        {
            ValueList list;
            if (empty)
                return Value(std::move(list));
            while (!AtClose(name))
            {
                std::optional<Value> value = ReadElement(depth + 1);
                if (!value)
                    return std::nullopt;
                list.push_back(std::move(*value));
            }
            return Value(std::move(list));
        }
        if (name != "string" && name != "integer" && name != "real" && name != "date" && name != "data")
            return std::nullopt;
        std::optional<std::string> text = empty ? std::string() : ReadText(name);
        if (!text)
            return std::nullopt;
        if (name == "integer")
        {
            int64_t number = 0;
            auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
            // The whole text must be the number: "12" reads, while "12 ", "+12", an empty element
            // and a value beyond 64 bits fail.
            if (error != std::errc() || end != text->data() + text->size())
                return std::nullopt;
            return Value(number);
        }
        if (name == "real")
        {
            double number = 0;
            // from_chars ignores the locale, so the decimal separator is a point whatever the
            // device's language.
            auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
            if (error != std::errc() || end != text->data() + text->size())
                return std::nullopt;
            return Value(number);
        }
        // string, date and data arrive here; data keeps its encoded text, line breaks included.
        return Value(std::move(*text));
    }

    std::string_view m_Text;
    size_t m_Pos = 0;
};
} // namespace

std::optional<Value> ParsePropertyList(std::string_view xml) { return PlistReader(xml).Read(); }
} // namespace ZanthEngine::Analytics
