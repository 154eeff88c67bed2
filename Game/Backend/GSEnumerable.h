#pragma once

#include "Game/Backend/GSData.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>

// Thrown by an enumeration whose list changed under it.
class GSCollectionChangedError : public std::runtime_error
{
public:
    GSCollectionChangedError() : std::runtime_error("Collection was modified; enumeration operation may not execute.") {}
};

// Thrown by Reset, which enumerations do not support.
class GSNotSupportedError : public std::logic_error
{
public:
    GSNotSupportedError() : std::logic_error("Specified method is not supported.") {}
};

// A lazy list of readers over a list of an answer: each enumeration walks the raw list from the
// start and builds a new reader (T over the item's GSData) for every item that is an object; other
// items are skipped. Readers are views sharing the item's data (GSData::ViewOfListItem), not copies.
// An absent list enumerates as empty.
template <typename T>
class GSEnumerable
{
public:
    explicit GSEnumerable(std::shared_ptr<GSList> data) : m_list(data ? std::move(data) : std::make_shared<GSList>()) {}

    class Enumerator
    {
    public:
        explicit Enumerator(std::shared_ptr<GSList> list)
            : m_list(std::move(list)), m_size(m_list->size()), m_items(m_list->data())
        {
        }

        bool MoveNext()
        {
            if (m_state == kFinished)
                return false;
            // The list as it was when the enumeration began (changed even before the first step fails).
            if (m_list->size() != m_size || m_list->data() != m_items)
                throw GSCollectionChangedError();
            m_state = kFinished;
            while (m_next < m_size)
            {
                GSValue& item = m_items[m_next++];
                if (!item.IsDict() || !item.AsDict().dict)
                    continue;
                m_current = T(item.AsDict().view ? GSData(item.AsDict().dict) : GSData::ViewOfListItem(item));
                m_state = kSuspended;
                return true;
            }
            m_current = T(GSData(std::shared_ptr<GSDict>()));
            return false;
        }
        // The reader of the last successful MoveNext.
        const T& Current() const { return m_current; }
        [[noreturn]] void Reset() { throw GSNotSupportedError(); }
        void Dispose() { m_state = kFinished; }

    private:
        static constexpr int kNotStarted = 0, kSuspended = 1, kFinished = -1;
        std::shared_ptr<GSList> m_list;
        std::size_t m_next = 0;
        std::size_t m_size;
        GSValue* m_items;
        T m_current{GSData(std::shared_ptr<GSDict>())};
        int m_state = kNotStarted;
    };

    Enumerator GetEnumerator() const { return Enumerator(m_list); }

    // Range-for over one enumeration.
    class iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        iterator() = default;
        explicit iterator(std::shared_ptr<GSList> list) : m_enumerator(std::make_unique<Enumerator>(std::move(list)))
        {
            ++*this;
        }
        const T& operator*() const { return m_enumerator->Current(); }
        const T* operator->() const { return &m_enumerator->Current(); }
        iterator& operator++()
        {
            if (!m_enumerator->MoveNext())
                m_enumerator.reset();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(const iterator& other) const { return !m_enumerator && !other.m_enumerator; }

    private:
        std::unique_ptr<Enumerator> m_enumerator;
    };

    iterator begin() const { return iterator(m_list); }
    iterator end() const { return iterator(); }

    // The raw list (never null).
    const std::shared_ptr<GSList>& RawList() const { return m_list; }

private:
    std::shared_ptr<GSList> m_list;
};
