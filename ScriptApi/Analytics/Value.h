/*
 * Models JSON data as a tree: a value is empty, a scalar, a string, a list or a dictionary, and
 * the last two hold further values. Callers build it through the implicit constructors and read it
 * through the As accessors, which give null when the value is of another kind. Dictionaries are
 * plain vectors searched from the front, which keeps the order but makes each lookup linear in the
 * member count.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ZanthEngine::Analytics
{
class Value;

using ValueList = std::vector<Value>;

// String-keyed dictionary that keeps its keys in insertion order: stored files and upload bodies
// list members in the order the client added them.
class ValueDictionary
{
public:
    using Member = std::pair<std::string, Value>;

    // Replaces an existing member in place, so a later duplicate keeps the first position.
    void Set(std::string_view key, Value value);
    const Value* Find(std::string_view key) const;
    // The pointer goes into the member vector: adding or removing members can leave it dangling,
    // so use it before the next change.
    Value* Find(std::string_view key);
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    bool Remove(std::string_view key);
    // Defined after Value: the members' type must be complete where the vector's code is made.
    void Clear();
    void Reserve(size_t count);

    size_t Size() const;
    bool Empty() const;
    std::vector<Member>::const_iterator begin() const;
    std::vector<Member>::const_iterator end() const;

    bool operator==(const ValueDictionary& other) const;

private:
    std::vector<Member> m_Members;
};

// A JSON value as the analytics client holds it: integers stay 64-bit integers, apart from doubles.
class Value
{
public:
    // Must list the kinds in the order of the variant's alternatives, because GetKind casts the
    // variant's index: an int64_t is alternative 2, which is Integer.
    enum class Kind { Empty, Boolean, Integer, Double, String, List, Dictionary };

    Value() = default;
    // Takes a literal nullptr away from the const char* constructor, which would build a string
    // from a null pointer.
    Value(std::nullptr_t) {}
    Value(bool value) : m_Data(value) {}
    // Without this overload a plain int would be ambiguous between bool, int64_t and double.
    Value(int value) : m_Data(int64_t(value)) {}
    Value(int64_t value) : m_Data(value) {}
    Value(double value) : m_Data(value) {}
    // Without this overload a string literal would turn into a bool, as pointers convert to bool
    // ahead of std::string. The pointer must not be null.
    Value(const char* value) : m_Data(std::string(value)) {}
    Value(std::string value) : m_Data(std::move(value)) {}
    Value(std::string_view value) : m_Data(std::string(value)) {}
    Value(ValueList value) : m_Data(std::move(value)) {}
    Value(ValueDictionary value) : m_Data(std::move(value)) {}

    Kind GetKind() const { return Kind(m_Data.index()); }
    bool IsEmpty() const { return GetKind() == Kind::Empty; }

    const bool* AsBoolean() const { return std::get_if<bool>(&m_Data); }
    const int64_t* AsInteger() const { return std::get_if<int64_t>(&m_Data); }
    const double* AsDouble() const { return std::get_if<double>(&m_Data); }
    const std::string* AsString() const { return std::get_if<std::string>(&m_Data); }
    const ValueList* AsList() const { return std::get_if<ValueList>(&m_Data); }
    ValueList* AsList() { return std::get_if<ValueList>(&m_Data); }
    const ValueDictionary* AsDictionary() const { return std::get_if<ValueDictionary>(&m_Data); }
    ValueDictionary* AsDictionary() { return std::get_if<ValueDictionary>(&m_Data); }

    // The kind counts as well as the content: integer 1 and double 1.0 are not equal.
    bool operator==(const Value& other) const { return m_Data == other.m_Data; }

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, ValueList, ValueDictionary> m_Data;
};

inline void ValueDictionary::Clear() { m_Members.clear(); }
inline void ValueDictionary::Reserve(size_t count) { m_Members.reserve(count); }
inline size_t ValueDictionary::Size() const { return m_Members.size(); }
inline bool ValueDictionary::Empty() const { return m_Members.empty(); }
inline std::vector<ValueDictionary::Member>::const_iterator ValueDictionary::begin() const { return m_Members.begin(); }
inline std::vector<ValueDictionary::Member>::const_iterator ValueDictionary::end() const { return m_Members.end(); }

inline void ValueDictionary::Set(std::string_view key, Value value)
{
    if (Value* existing = Find(key))
        *existing = std::move(value);
    else
        m_Members.emplace_back(std::string(key), std::move(value));
}

inline const Value* ValueDictionary::Find(std::string_view key) const
{
    for (const Member& member : m_Members)
        if (member.first == key)
            return &member.second;
    return nullptr;
}

inline Value* ValueDictionary::Find(std::string_view key)
{
    // Reuses the const search; dropping const is legal here because this object itself is not
    // const.
    return const_cast<Value*>(static_cast<const ValueDictionary*>(this)->Find(key));
}

inline bool ValueDictionary::Remove(std::string_view key)
{
    for (auto it = m_Members.begin(); it != m_Members.end(); ++it)
        if (it->first == key)
        {
            // The erase ends the loop at once, as it invalidates the iterator; later members move
            // up and keep their order.
            m_Members.erase(it);
            return true;
        }
    return false;
}

// Compares member by member in order, so {a:1, b:2} differs from {b:2, a:1}.
inline bool ValueDictionary::operator==(const ValueDictionary& other) const { return m_Members == other.m_Members; }
} // namespace ZanthEngine::Analytics
