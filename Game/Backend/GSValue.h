#pragma once

#include <cstdint>
#include <unordered_map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The dynamically typed value of the backend's JSON data. The reader makes only null, bool, double,
// string, list and dictionary; code may also store the integral kinds, float, bytes and typed lists.
// Strings are UTF-8. Lists and dictionaries are shared by reference, like the objects they stand for.

class GSValue;
class GSDict;
using GSList = std::vector<GSValue>;
using GSBytes = std::vector<std::uint8_t>;

// A list; `typed` marks a list stored by a typed adder (not the reader's list kind), which the list
// getters do not accept.
struct GSListRef
{
    std::shared_ptr<GSList> list;
    bool typed = false;
    bool operator==(const GSListRef&) const = default;
};

// A dictionary; `view` marks a data view (what the reader's objects and converted copies hold),
// against a plain dictionary (what AddObject stores), which GetObject does not accept.
struct GSDictRef
{
    std::shared_ptr<GSDict> dict;
    bool view = false;
    bool operator==(const GSDictRef&) const = default;
};

class GSValue
{
public:
    enum class Kind { Null, Bool, Double, String, List, Dict, Int32, Int64, UInt64, Float, Bytes };

    GSValue() = default;
    GSValue(std::nullptr_t) {}
    GSValue(bool v) : m_v(v) {}
    GSValue(double v) : m_v(v) {}
    GSValue(float v) : m_v(v) {}
    GSValue(int v) : m_v(std::int32_t(v)) {}
    GSValue(long v) : m_v(std::int64_t(v)) {}
    GSValue(long long v) : m_v(std::int64_t(v)) {}
    GSValue(unsigned v) : m_v(std::int64_t(v)) {}
    GSValue(unsigned long v) : m_v(std::uint64_t(v)) {}
    GSValue(unsigned long long v) : m_v(std::uint64_t(v)) {}
    GSValue(const char* v) : m_v(std::string(v)) {}
    GSValue(std::string v) : m_v(std::move(v)) {}
    GSValue(std::string_view v) : m_v(std::string(v)) {}
    GSValue(GSListRef v) : m_v(std::move(v)) {}
    GSValue(GSDictRef v) : m_v(std::move(v)) {}
    GSValue(std::shared_ptr<GSBytes> v) : m_v(std::move(v)) {}

    // A new list of the reader's kind.
    static GSValue MakeList(GSList items = {});
    // A new plain dictionary.
    static GSValue MakeDict();

    Kind kind() const { return Kind(m_v.index()); }
    bool IsNull() const { return kind() == Kind::Null; }
    bool IsBool() const { return kind() == Kind::Bool; }
    bool IsDouble() const { return kind() == Kind::Double; }
    bool IsString() const { return kind() == Kind::String; }
    bool IsList() const { return kind() == Kind::List; }
    bool IsDict() const { return kind() == Kind::Dict; }

    bool AsBool() const { return std::get<bool>(m_v); }
    double AsDouble() const { return std::get<double>(m_v); }
    const std::string& AsString() const { return std::get<std::string>(m_v); }
    const GSListRef& AsList() const { return std::get<GSListRef>(m_v); }
    const GSDictRef& AsDict() const { return std::get<GSDictRef>(m_v); }
    std::int32_t AsInt32() const { return std::get<std::int32_t>(m_v); }
    std::int64_t AsInt64() const { return std::get<std::int64_t>(m_v); }
    std::uint64_t AsUInt64() const { return std::get<std::uint64_t>(m_v); }
    float AsFloat() const { return std::get<float>(m_v); }
    const std::shared_ptr<GSBytes>& AsBytes() const { return std::get<std::shared_ptr<GSBytes>>(m_v); }

    // Deep structural equality (lists and dictionaries compared by content, numbers by kind and value).
    bool operator==(const GSValue& other) const;

private:
    std::variant<std::monostate, bool, double, std::string, GSListRef, GSDictRef, std::int32_t, std::int64_t,
                 std::uint64_t, float, std::shared_ptr<GSBytes>>
        m_v;
};

// String-keyed dictionary that keeps its keys in the order of first insertion; setting an existing
// key replaces its value in place.
class GSDict
{
public:
    using Entry = std::pair<std::string, GSValue>;

    GSDict() = default;
    GSDict(const GSDict& other) { *this = other; }
    GSDict& operator=(const GSDict& other);
    GSDict(GSDict&&) = default;
    GSDict& operator=(GSDict&&) = default;

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // The value under the key, or null when absent.
    const GSValue* Find(std::string_view key) const;
    GSValue* Find(std::string_view key);
    // Sets the key; a new key goes last, an existing one keeps its place.
    void Set(std::string_view key, GSValue value);
    // Adds a new key; false (and no change) when the key is present.
    bool TryAdd(std::string_view key, GSValue value);
    bool Remove(std::string_view key);
    void Clear()
    {
        m_entries.clear();
        m_index.clear();
    }

    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    // Past this size lookups go through a hash index, so a large object reads in linear time.
    static constexpr std::size_t kIndexFrom = 16;
    std::ptrdiff_t IndexOf(std::string_view key) const;

    std::vector<Entry> m_entries;
    std::unordered_map<std::string_view, std::size_t> m_index;
};
