#pragma once

#include "Game/Backend/GSData.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>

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
// start and builds a new reader over a converted copy of every item that is an object; other items
// are skipped. An absent list enumerates as empty.
template <typename T>
class GSEnumerable
{
public:
    using Creator = T (*)(const GSData&);

    GSEnumerable(std::shared_ptr<GSList> data, Creator creator)
        : m_list(data ? std::move(data) : std::make_shared<GSList>()), m_creator(creator)
    {
    }

    class Enumerator
    {
    public:
        Enumerator(std::shared_ptr<GSList> list, Creator creator) : m_list(std::move(list)), m_creator(creator) {}

        bool MoveNext()
        {
            if (m_state == kNotStarted)
            {
                m_size = m_list->size();
                m_items = m_list->data();
            }
            else if (m_state != kSuspended)
                return false;
            else if (m_list->size() != m_size || m_list->data() != m_items)
                throw GSCollectionChangedError();
            m_state = kFinished;
            while (m_next < m_size)
            {
                const GSValue& item = (*m_list)[m_next++];
                if (!item.IsDict() || !item.AsDict().dict)
                    continue;
                m_current.emplace(m_creator(GSData::FromDictionary(*item.AsDict().dict)));
                m_state = kSuspended;
                return true;
            }
            m_current.reset();
            return false;
        }
        // The reader of the last successful MoveNext.
        const T& Current() const { return *m_current; }
        [[noreturn]] void Reset() { throw GSNotSupportedError(); }
        void Dispose()
        {
            m_state = kFinished;
            m_current.reset();
        }

    private:
        static constexpr int kNotStarted = 0, kSuspended = 1, kFinished = -1;
        std::shared_ptr<GSList> m_list;
        Creator m_creator;
        std::size_t m_next = 0;
        std::size_t m_size = 0;
        const GSValue* m_items = nullptr;
        std::optional<T> m_current;
        int m_state = kNotStarted;
    };

    Enumerator GetEnumerator() const { return Enumerator(m_list, m_creator); }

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
        explicit iterator(Enumerator e) : m_enumerator(std::move(e))
        {
            if (!m_enumerator->MoveNext())
                m_enumerator.reset();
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
        std::optional<Enumerator> m_enumerator;
    };

    iterator begin() const { return iterator(GetEnumerator()); }
    iterator end() const { return iterator(); }

    // The raw list (never null).
    const std::shared_ptr<GSList>& RawList() const { return m_list; }

private:
    std::shared_ptr<GSList> m_list;
    Creator m_creator;
};
