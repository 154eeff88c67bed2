#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The server's JSON: a strict RFC 8259 reader with a depth limit and a compact writer. Objects keep
// their members in the order they were read or added, since the handshake reply is checked by it.
namespace Zanth::BackendJson
{
class Value
{
public:
    // Written: JSON text another reader already accepted, written out as it stands.
    enum class Kind : std::uint8_t { Null, Boolean, Number, String, Array, Object, Written };
    using Member = std::pair<std::string, Value>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : m_kind(Kind::Boolean), m_bool(value) {}
    Value(double value) : m_kind(Kind::Number), m_number(value) {}
    Value(int value) : Value(static_cast<double>(value)) {}
    Value(std::int64_t value) : Value(static_cast<double>(value)) {}
    Value(std::string value) : m_kind(Kind::String), m_string(std::move(value)) {}
    Value(std::string_view value) : Value(std::string(value)) {}
    Value(const char* value) : Value(std::string(value)) {}

    static Value MakeArray() { Value v; v.m_kind = Kind::Array; return v; }
    static Value MakeObject() { Value v; v.m_kind = Kind::Object; return v; }
    // One JSON value's text, which the caller has read with Parse's rules, written as it stands.
    static Value MakeWritten(std::string text) { Value v; v.m_kind = Kind::Written; v.m_string = std::move(text); return v; }
    // The text of a written value.
    const std::string& WrittenText() const { return m_string; }

    Kind GetKind() const { return m_kind; }
    bool IsNull() const { return m_kind == Kind::Null; }
    bool IsString() const { return m_kind == Kind::String; }
    bool IsNumber() const { return m_kind == Kind::Number; }
    bool IsObject() const { return m_kind == Kind::Object; }
    bool IsArray() const { return m_kind == Kind::Array; }

    bool AsBool() const { return m_bool; }
    double AsNumber() const { return m_number; }
    const std::string& AsString() const { return m_string; }

    // Array elements and object members (empty for the other kinds).
    const std::vector<Value>& Elements() const { return m_elements; }
    const std::vector<Member>& Members() const { return m_members; }
    void Append(Value value);
    void AppendMember(std::string key, Value value) { m_members.emplace_back(std::move(key), std::move(value)); }
    // The members moved out, leaving an empty object.
    std::vector<Member> TakeMembers() { return std::exchange(m_members, {}); }
    // Replaces the value of an existing key in place, else appends the member.
    Value& Set(std::string_view key, Value value);

    // Member lookup; null when absent or when this is not an object.
    const Value* Find(std::string_view key) const;
    // The string under key, or empty when absent or not a string.
    std::string GetString(std::string_view key) const;
    std::optional<double> GetNumber(std::string_view key) const;
    // The number under key as a whole number clamped to [min, max] before converting; fallback when
    // absent or not a number.
    std::int64_t GetInteger(std::string_view key, std::int64_t fallback, std::int64_t min, std::int64_t max) const;

private:
    Kind m_kind = Kind::Null;
    bool m_bool = false;
    double m_number = 0.0;
    std::string m_string;
    std::vector<Value> m_elements;
    std::vector<Member> m_members;
};

// A number of outside data as a whole number within [min, max]: truncated, clamped before it is
// converted (a double beyond the range has no integer), NaN as 0 clamped.
std::int64_t ClampedInteger(double number, std::int64_t min, std::int64_t max);

// Nesting beyond this many arrays and objects is refused.
inline constexpr int MaxDepth = 64;

// Reads exactly one JSON value (surrounding white space allowed); an object with a repeated key is
// refused. Absent on any error; the reason
// goes to error when given.
std::optional<Value> Parse(std::string_view text, std::string* error = nullptr);

// Parse, except that the value of the outer object's member named keptAsText, when it is an object or
// an array, is checked by the same rules and kept as its text (a Written value) instead of being built.
std::optional<Value> ParseKeepingText(std::string_view text, std::string_view keptAsText, std::string* error = nullptr);

// What a checked walk through one JSON value meets, in the text's order. level: how many arrays and
// objects hold the value (0 for the outer value).
class Walker
{
public:
    virtual ~Walker() = default;
    // The key of an object member whose value comes next, at that value's level.
    virtual void Key(int level, const std::string& key) = 0;
    // An array or object begins; its whole text follows in Close.
    virtual void Open(int level, bool array) = 0;
    virtual void Close(int level, std::string_view text) = 0;
    // Any other value: its text as it stands and, for a string, its decoded characters (else null).
    virtual void Scalar(int level, std::string_view text, const std::string* string) = 0;
};
// Walks text by Parse's rules without building values; false (with the reason) where Parse would
// refuse it, the walker having seen what came before.
bool Walk(std::string_view text, Walker& walker, std::string* error = nullptr);

// The members of the one object text holds, each value as the text it stands in (views into text),
// when Parse would accept text as an object; absent otherwise. Reads without building the values.
using TextMember = std::pair<std::string, std::string_view>;
std::optional<std::vector<TextMember>> ObjectMembers(std::string_view text, std::string* error = nullptr);

// The string values of the top-level members named in keys (empty when absent or not a string), from
// a look at the outer object only: the rest of text is skipped, not checked. False when text does
// not begin as an object or its outer members cannot be told apart. For routing a frame before a
// worker reads it with Parse.
bool PeekStrings(std::string_view text, const std::vector<std::pair<std::string_view, std::string*>>& keys);

// Compact text: no white space, non-ASCII kept as UTF-8, integral numbers below 2^53 as digits,
// other finite numbers with 17 significant digits, non-finite numbers as null.
std::string Write(const Value& value);
} // namespace Zanth::BackendJson
