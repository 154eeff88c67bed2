#include "Game/Backend/GSValue.h"

GSValue GSValue::MakeList(GSList items)
{
    return GSValue(GSListRef{std::make_shared<GSList>(std::move(items)), false});
}

GSValue GSValue::MakeDict()
{
    return GSValue(GSDictRef{std::make_shared<GSDict>(), false});
}

bool GSValue::operator==(const GSValue& other) const
{
    if (kind() != other.kind())
        return false;
    switch (kind())
    {
    case Kind::List:
    {
        const auto& a = AsList().list;
        const auto& b = other.AsList().list;
        if (a == b)
            return true;
        if (!a || !b || a->size() != b->size())
            return false;
        for (std::size_t i = 0; i < a->size(); ++i)
            if (!((*a)[i] == (*b)[i]))
                return false;
        return true;
    }
    case Kind::Dict:
    {
        const auto& a = AsDict().dict;
        const auto& b = other.AsDict().dict;
        if (a == b)
            return true;
        if (!a || !b || a->size() != b->size())
            return false;
        auto ib = b->begin();
        for (const auto& e : *a)
        {
            if (e.first != ib->first || !(e.second == ib->second))
                return false;
            ++ib;
        }
        return true;
    }
    case Kind::Bytes:
    {
        const auto& a = AsBytes();
        const auto& b = other.AsBytes();
        return a == b || (a && b && *a == *b);
    }
    default:
        return m_v == other.m_v;
    }
}

GSDict& GSDict::operator=(const GSDict& other)
{
    if (this != &other)
    {
        Clear();
        for (const auto& e : other.m_entries)
            TryAdd(e.first, e.second);
    }
    return *this;
}

std::ptrdiff_t GSDict::IndexOf(std::string_view key) const
{
    if (m_entries.size() > kIndexFrom)
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? -1 : std::ptrdiff_t(it->second);
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].first == key)
            return std::ptrdiff_t(i);
    return -1;
}

const GSValue* GSDict::Find(std::string_view key) const
{
    std::ptrdiff_t i = IndexOf(key);
    return i < 0 ? nullptr : &m_entries[std::size_t(i)].second;
}

GSValue* GSDict::Find(std::string_view key)
{
    std::ptrdiff_t i = IndexOf(key);
    return i < 0 ? nullptr : &m_entries[std::size_t(i)].second;
}

void GSDict::Set(std::string_view key, GSValue value)
{
    if (GSValue* v = Find(key))
        *v = std::move(value);
    else
        TryAdd(key, std::move(value));
}

bool GSDict::TryAdd(std::string_view key, GSValue value)
{
    if (Find(key))
        return false;
    // Growing the vector moves the strings (and short ones move their characters), so the index is
    // rebuilt whenever the storage moves.
    bool moved = m_entries.size() == m_entries.capacity();
    m_entries.emplace_back(std::string(key), std::move(value));
    if (m_entries.size() > kIndexFrom)
    {
        if (moved || m_index.empty())
        {
            m_index.clear();
            for (std::size_t i = 0; i < m_entries.size(); ++i)
                m_index.emplace(m_entries[i].first, i);
        }
        else
            m_index.emplace(m_entries.back().first, m_entries.size() - 1);
    }
    return true;
}

bool GSDict::Remove(std::string_view key)
{
    std::ptrdiff_t i = IndexOf(key);
    if (i < 0)
        return false;
    m_entries.erase(m_entries.begin() + i);
    m_index.clear();
    if (m_entries.size() > kIndexFrom)
        for (std::size_t j = 0; j < m_entries.size(); ++j)
            m_index.emplace(m_entries[j].first, j);
    return true;
}
