/*
 * Keeps named values in memory and mirrors them as JSON text in a file store. Construction
 * restores the table; later puts change memory first and reach the file only when the caller asks
 * or calls Save. Without a store, the object works in memory alone. Restore and Save share
 * m_FileText, the text last known to be in the file, which lets Save skip a needless write. The
 * typed getters copy values out and tell a missing key apart from a null value.
 */
#include "ScriptApi/Analytics/SessionValues.h"

#include "ScriptApi/Analytics/EventStore.h"
#include "ScriptApi/Analytics/Json.h"

namespace ZanthEngine::Analytics
{
SessionValues::SessionValues(FileStore* store, std::string fileName) : m_Store(store), m_FileName(std::move(fileName))
{
    Restore();
}

void SessionValues::PutItem(const std::string& name, Value value, bool saveImmediately)
{
    m_Values.Set(name, std::move(value));
    if (saveImmediately)
        Save();
}

void SessionValues::PutItems(const ValueDictionary& values, bool saveImmediately)
{
    // An empty batch returns before the save, so it does not flush earlier unsaved puts even when
    // saveImmediately is true.
    if (values.Empty())
        return;
    for (const auto& [key, value] : values)
        m_Values.Set(key, value);
    // One save follows the whole batch, so five keys cost at most one write.
    if (saveImmediately)
        Save();
}

Value SessionValues::GetItem(const std::string& name, Value fallback) const
{
    const Value* value = m_Values.Find(name);
    // The fallback covers a missing key only; a key stored with an empty value returns that empty
    // value.
    return value != nullptr ? *value : std::move(fallback);
}

bool SessionValues::GetItemValue(const std::string& name, bool& value) const
{
    const Value* item = m_Values.Find(name);
    if (item == nullptr)
        return false;
    // An empty value is refused here too, because a plain bool has no way to express null.
    if (item->AsBoolean() == nullptr)
        throw SessionValuesKindError(name + " is not a boolean");
    value = *item->AsBoolean();
    return true;
}

bool SessionValues::GetItemValue(const std::string& name, int64_t& value) const
{
    const Value* item = m_Values.Find(name);
    if (item == nullptr)
        return false;
    // Nothing is converted: a stored text "5" throws instead of giving 5.
    if (item->AsInteger() == nullptr)
        throw SessionValuesKindError(name + " is not an integer");
    value = *item->AsInteger();
    return true;
}

bool SessionValues::GetItemValue(const std::string& name, std::optional<std::string>& value) const
{
    const Value* item = m_Values.Find(name);
    if (item == nullptr)
        return false;
    // A stored null is accepted and gives true with nullopt, whereas a missing key gives false and
    // leaves the variable untouched.
    if (!item->IsEmpty() && item->AsString() == nullptr)
        throw SessionValuesKindError(name + " is not a text");
    value = item->AsString() != nullptr ? std::optional<std::string>(*item->AsString()) : std::nullopt;
    return true;
}

bool SessionValues::GetItemValue(const std::string& name, std::optional<ValueList>& value) const
{
    const Value* item = m_Values.Find(name);
    if (item == nullptr)
        return false;
    if (!item->IsEmpty() && item->AsList() == nullptr)
        throw SessionValuesKindError(name + " is not a list");
    value = item->AsList() != nullptr ? std::optional<ValueList>(*item->AsList()) : std::nullopt;
    return true;
}

bool SessionValues::GetItemValue(const std::string& name, std::optional<SessionValues>& value) const
{
    const Value* item = m_Values.Find(name);
    if (item == nullptr)
        return false;
    if (!item->IsEmpty() && item->AsDictionary() == nullptr)
        throw SessionValuesKindError(name + " is not an object");
    // The nested object is a copy without a store, so changes to it do not reach this table and
    // its Save does nothing.
    if (item->AsDictionary() != nullptr)
        value.emplace(*item->AsDictionary());
    else
        value.reset();
    return true;
}

std::optional<std::vector<std::string>> SessionValues::ConvertToStringArray(const std::optional<ValueList>& list)
{
    // Absent and empty lists both give nullopt, so a returned vector has at least one element.
    if (!list || list->empty())
        return std::nullopt;
    std::vector<std::string> out;
    for (const Value& item : *list)
    {
        // All or nothing: a list of "a" and 1 gives nullopt, not a vector holding just "a".
        if (item.AsString() == nullptr)
            return std::nullopt;
        out.push_back(*item.AsString());
    }
    return out;
}

std::optional<std::vector<int64_t>> SessionValues::ConvertToLongArray(const std::optional<ValueList>& list)
{
    if (!list || list->empty())
        return std::nullopt;
    std::vector<int64_t> out;
    for (const Value& item : *list)
    {
        if (item.AsInteger() == nullptr)
            return std::nullopt;
        out.push_back(*item.AsInteger());
    }
    return out;
}

void SessionValues::Restore()
{
    if (m_Store == nullptr)
        return;
    // The text is remembered before it is parsed. If parsing fails, the next Save compares against
    // the damaged text, finds a difference and replaces it.
    m_FileText = m_Store->GetStringItem(m_FileName);
    if (!m_FileText)
        return;
    try
    {
        Value value = Json::Deserialize(*m_FileText);
        if (const ValueDictionary* table = value.AsDictionary())
            m_Values = *table;
    }
    catch (const JsonError&)
    {
        m_Values.Clear();
    }
}

void SessionValues::Save()
{
    if (m_Store == nullptr)
        return;
    std::optional<std::string> text = Json::Serialize(Value(m_Values));
    // With no file read yet, m_FileText is nullopt and differs from any text, so the first save
    // writes.
    if (!text || text == m_FileText)
        return;
    m_Store->PutItem(m_FileName, *text);
    // Moved only after the store has been given the text, since the move empties it.
    m_FileText = std::move(text);
}
} // namespace ZanthEngine::Analytics
