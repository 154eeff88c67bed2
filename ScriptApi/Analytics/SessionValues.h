#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScriptApi/Analytics/Value.h"

namespace ZanthEngine::Analytics
{
class FileStore;

// A value of the wrong kind asked of the session values.
class SessionValuesKindError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Small persisted key-value store: the session values file, or a nested object of the configuration.
class SessionValues
{
public:
    SessionValues(FileStore* store, std::string fileName);
    explicit SessionValues(ValueDictionary values) : m_Values(std::move(values)) {}

    void PutItem(const std::string& name, Value value, bool saveImmediately);
    void PutItems(const ValueDictionary& values, bool saveImmediately);
    const Value* GetItem(const std::string& name) const { return m_Values.Find(name); }
    Value GetItem(const std::string& name, Value fallback) const;

    // False when the key is missing (the variable keeps its value); throws SessionValuesKindError for a
    // value of another kind. Texts, lists and dictionaries may be null.
    bool GetItemValue(const std::string& name, bool& value) const;
    bool GetItemValue(const std::string& name, int64_t& value) const;
    bool GetItemValue(const std::string& name, std::optional<std::string>& value) const;
    bool GetItemValue(const std::string& name, std::optional<ValueList>& value) const;
    bool GetItemValue(const std::string& name, std::optional<SessionValues>& value) const;

    static std::optional<std::vector<std::string>> ConvertToStringArray(const std::optional<ValueList>& list);
    static std::optional<std::vector<int64_t>> ConvertToLongArray(const std::optional<ValueList>& list);

    void Restore();
    // Writes the file unless it already holds this text.
    void Save();

    const ValueDictionary& Values() const { return m_Values; }

private:
    FileStore* m_Store = nullptr;
    std::string m_FileName;
    ValueDictionary m_Values;
    // The file's text as last read or written: a save back to the text read at start must still be
    // written once anything was saved in between.
    std::optional<std::string> m_FileText;
};
} // namespace ZanthEngine::Analytics
