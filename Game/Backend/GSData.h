#pragma once

#include "Game/Backend/GSValue.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Views over the backend's string-keyed dictionaries. Several views may share one dictionary; a
// view reads the dictionary on every call and caches nothing. Getters give their absent result
// (nullopt, an empty string pointer, a null view) for a missing key, a null value or a value of
// another kind, and also for a number outside the asked range: data from the server never throws.

using GSDateTime = std::chrono::system_clock::time_point;

class GSData
{
public:
    // A view over a new empty dictionary.
    GSData();
    // A second view over the same dictionary.
    GSData(const GSData& wrapper) = default;
    GSData& operator=(const GSData&) = default;
    // Moving leaves a null view behind.
    GSData(GSData&&) noexcept = default;
    GSData& operator=(GSData&&) noexcept = default;
    // A view over a converted copy of `data`: nested plain dictionaries become views (ToGSType).
    static GSData FromDictionary(const GSDict& data);
    // A view over exactly this dictionary (not copied); a null pointer gives a null view.
    explicit GSData(std::shared_ptr<GSDict> dict) : m_data(std::move(dict)) {}
    virtual ~GSData() = default;

    // A null view stands for a missing object; every getter of it gives the absent result.
    bool IsNull() const { return !m_data; }
    explicit operator bool() const { return m_data != nullptr; }

    // The wrapped dictionary itself, shared (null for a null view).
    const std::shared_ptr<GSDict>& BaseData() const { return m_data; }
    // The dictionary as a value holding this view.
    GSValue AsValue() const { return GSValue(GSDictRef{m_data, true}); }
    // The wrapped dictionary written as compact JSON.
    std::string JSON() const;
    bool ContainsKey(std::string_view key) const;

    // A value that is a dictionary becomes a view over a converted copy; anything else as it is.
    static GSValue ToGSType(const GSValue& value);
    // A view over a list item that is a dictionary, shared: the item and the dictionaries nested in
    // it become data views in place (as the reader's own objects are), so nested objects read as
    // views. A null view for any other item.
    static GSData ViewOfListItem(GSValue& item);

    const std::string* GetString(std::string_view name) const;
    // The nested view, shared; a null view when absent.
    GSData GetObject(std::string_view name) const;
    std::shared_ptr<GSList> GetObjectList(std::string_view name) const;
    std::optional<bool> GetBoolean(std::string_view name) const;
    // Rounded to the nearest integer, halves away from zero.
    std::optional<std::int32_t> GetInt(std::string_view name) const;
    std::optional<std::int64_t> GetLong(std::string_view name) const;
    std::optional<std::int64_t> GetNumber(std::string_view name) const { return GetLong(name); }
    std::optional<double> GetDouble(std::string_view name) const;
    // The double rounded to the nearest float, widened back.
    std::optional<double> GetFloat(std::string_view name) const;
    // The text parsed exactly in the protocol's date form (universal time).
    std::optional<GSDateTime> GetDate(std::string_view name) const;
    std::optional<std::vector<std::string>> GetStringList(std::string_view name) const;
    std::optional<std::vector<double>> GetDoubleList(std::string_view name) const;
    std::optional<std::vector<float>> GetFloatList(std::string_view name) const;
    std::optional<std::vector<std::int32_t>> GetIntList(std::string_view name) const;
    std::optional<std::vector<std::int64_t>> GetLongList(std::string_view name) const;

    // The value under the key, or null.
    const GSValue* Get(std::string_view name) const;

    // Date text in the protocol's form, and back.
    static std::string FormatDate(GSDateTime date);
    static std::optional<GSDateTime> ParseDate(std::string_view text);

protected:
    std::shared_ptr<GSDict> m_data;
};

class GSRequestData : public GSData
{
public:
    GSRequestData() = default;
    GSRequestData(const GSData& wrapper) : GSData(wrapper) {}
    static GSRequestData FromDictionary(const GSDict& data) { return GSRequestData(GSData::FromDictionary(data)); }

    // Replaces the value of an existing key, else adds the key; the value is stored unchanged.
    void Add(std::string_view paramName, GSValue value);

    GSRequestData& AddString(std::string_view paramName, std::string value);
    GSRequestData& AddNumber(std::string_view paramName, std::int32_t value);
    GSRequestData& AddNumber(std::string_view paramName, std::int64_t value);
    GSRequestData& AddNumber(std::string_view paramName, float value);
    GSRequestData& AddNumber(std::string_view paramName, double value);
    GSRequestData& AddNumberList(std::string_view paramName, const std::vector<std::int32_t>& child);
    GSRequestData& AddNumberList(std::string_view paramName, const std::vector<std::int64_t>& child);
    GSRequestData& AddNumberList(std::string_view paramName, const std::vector<float>& child);
    GSRequestData& AddNumberList(std::string_view paramName, const std::vector<double>& child);
    GSRequestData& AddStringList(std::string_view paramName, const std::vector<std::string>& child);
    GSRequestData& AddObjectList(std::string_view paramName, const std::vector<GSData>& child);
    GSRequestData& AddBoolean(std::string_view paramName, bool value);
    // Stores the child's live dictionary (neither the view nor a copy).
    GSRequestData& AddObject(std::string_view paramName, const GSData& child);
    // The date as text in universal time.
    GSRequestData& AddDate(std::string_view paramName, GSDateTime date);
};

class GSObject : public GSRequestData
{
public:
    GSObject() = default;
    explicit GSObject(std::string_view type);
    // A converted copy of the wrapper's dictionary (not shared).
    static GSObject CopyOf(const GSData& wrapper);
    static GSObject FromDictionary(const GSDict& data);
    // A null object (stands for "no response").
    static GSObject Null() { return GSObject(std::shared_ptr<GSDict>()); }

    static constexpr const char* kTypeKey = "type";
    // The text under the type key, or null.
    const std::string* Type() const { return GetString(kTypeKey); }

    // An object for JSON text holding an object; a null object for any other value. Reader errors
    // (GSJsonError) pass to the caller.
    static GSObject FromJson(std::string_view json);

private:
    explicit GSObject(std::shared_ptr<GSDict> dict) { m_data = std::move(dict); }
};
