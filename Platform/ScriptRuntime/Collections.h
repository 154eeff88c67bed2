#pragma once

// System.Collections.Stack (a stack of objects) and System.Collections.Generic.Dictionary<K, V> (a
// hash map with chained buckets). Everything they hold lives in managed arrays registered as fields,
// so the collector and the reachability walk see the stored references. Each dictionary
// instantiation used by name is registered with Script::RegisterDictionary<K, V>.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/String.h"

namespace System
{
namespace Collections
{
struct Stack : Object
{
    Array* _array; // object[], the bottom first
    int32_t _size;
    int32_t _version;

    void Ctor() {}
    void Ctor(int32_t initialCapacity);
    int32_t get_Count() const { return _size; }
    void Push(Object* value);
    // InvalidOperationException "Stack empty." on an empty stack.
    Object* Pop();
    Object* Peek() const;
    void Clear();
};

namespace Generic
{
struct KeyNotFoundException : SystemException {};

template<class K, class V>
struct Dictionary : Object
{
    // Entry indices are stored plus one, so a zeroed array means "no entry".
    Array* _buckets; // int[]: the first entry of each bucket
    Array* _next;    // int[]: the next entry of the same bucket, or of the free list
    Array* _hashes;  // int[]: each entry's hash, -1 for a free entry
    Array* _keys;    // K[]
    Array* _values;  // V[]
    int32_t _count;  // entries ever used, freed ones included
    int32_t _freeList;
    int32_t _freeCount;
    int32_t _version;

    void Ctor() {}
    void Ctor(int32_t capacity)
    {
        if (capacity < 0)
            Script::ThrowNew<ArgumentOutOfRangeException>("Non-negative number required.");
        if (capacity > 0)
            Allocate(capacity);
    }
    int32_t get_Count() const { return _count - _freeCount; }
    bool ContainsKey(K key) const { return FindEntry(key) >= 0; }
    bool TryGetValue(K key, V* value) const
    {
        const int32_t entry = FindEntry(key);
        *value = entry >= 0 ? _values->Elements<V>()[entry] : V{};
        return entry >= 0;
    }
    V get_Item(K key) const
    {
        const int32_t entry = FindEntry(key);
        if (entry < 0)
            Script::ThrowNew<KeyNotFoundException>("The given key was not present in the dictionary.");
        return _values->Elements<V>()[entry];
    }
    void set_Item(K key, V value) { Insert(key, value, false); }
    void Add(K key, V value) { Insert(key, value, true); }
    bool Remove(K key)
    {
        CheckKey(key);
        if (_buckets == nullptr)
            return false;
        const int32_t hash = Hash(key);
        int32_t* buckets = _buckets->Elements<int32_t>();
        int32_t* next = _next->Elements<int32_t>();
        int32_t* slot = &buckets[hash % _buckets->get_Length()];
        for (int32_t i = *slot - 1; i >= 0; slot = &next[i], i = *slot - 1)
        {
            if (_hashes->Elements<int32_t>()[i] != hash || !Same(_keys->Elements<K>()[i], key))
                continue;
            *slot = next[i];
            _hashes->Elements<int32_t>()[i] = -1;
            Zero(&_keys->Elements<K>()[i]); // drop the references
            Zero(&_values->Elements<V>()[i]);
            next[i] = _freeList;
            _freeList = i + 1;
            ++_freeCount;
            ++_version;
            return true;
        }
        return false;
    }
    void Clear()
    {
        if (_count > 0)
        {
            const size_t n = size_t(_buckets->get_Length());
            memset(_buckets->Data(), 0, sizeof(int32_t) * n);
            memset(_next->Data(), 0, sizeof(int32_t) * n);
            memset(_keys->Data(), 0, sizeof(K) * n);
            memset(_values->Data(), 0, sizeof(V) * n);
            _count = 0;
            _freeList = 0;
            _freeCount = 0;
        }
        ++_version;
    }

private:
    static int32_t Hash(const K& key)
    {
        uint32_t hash;
        if constexpr (std::is_same_v<K, String*>)
            hash = uint32_t(key->GetHashCode());
        else if constexpr (std::is_pointer_v<K>)
        {
            // The heap does not move. Objects sit at strides of many bytes and the buckets are a power of
            // two: the address is mixed so its high bits reach the low ones the bucket index uses.
            uint64_t x = uint64_t(reinterpret_cast<uintptr_t>(key));
            x ^= x >> 33;
            x *= 0xff51afd7ed558ccdull;
            x ^= x >> 33;
            hash = uint32_t(x);
        }
        else
            hash = uint32_t(key);
        return int32_t(hash & 0x7fffffffu);
    }
    static bool Same(const K& a, const K& b)
    {
        if constexpr (std::is_same_v<K, String*>)
            return String::op_Equality(a, b);
        else
            return a == b;
    }
    template<class T>
    static void Zero(T* value)
    {
        memset(static_cast<void*>(value), 0, sizeof(T));
    }
    static void CheckKey(const K& key)
    {
        if constexpr (std::is_pointer_v<K>)
            if (key == nullptr)
                Script::ThrowNew<ArgumentNullException>("Value cannot be null.\nParameter name: key");
        (void)key;
    }
    int32_t FindEntry(K key) const
    {
        CheckKey(key);
        if (_buckets == nullptr)
            return -1;
        const int32_t hash = Hash(key);
        const int32_t* next = _next->Elements<int32_t>();
        for (int32_t i = _buckets->Elements<int32_t>()[hash % _buckets->get_Length()] - 1; i >= 0; i = next[i] - 1)
            if (_hashes->Elements<int32_t>()[i] == hash && Same(_keys->Elements<K>()[i], key))
                return i;
        return -1;
    }
    void Allocate(int32_t capacity)
    {
        _buckets = Script::NewArray(Script::ClassOf<int32_t>(), capacity);
        _next = Script::NewArray(Script::ClassOf<int32_t>(), capacity);
        _hashes = Script::NewArray(Script::ClassOf<int32_t>(), capacity);
        _keys = Script::NewArray(Script::ClassOf<K>(), capacity);
        _values = Script::NewArray(Script::ClassOf<V>(), capacity);
    }
    void Grow()
    {
        const int32_t old = _buckets != nullptr ? _buckets->get_Length() : 0;
        if (old > 0x3fffffff)
            Script::ThrowNew<OutOfMemoryException>("The dictionary is full.");
        Array* hashes = _hashes;
        Array* keys = _keys;
        Array* values = _values;
        Allocate(old == 0 ? 4 : old * 2);
        // No entry is free while the dictionary grows: every used one is rehashed in place.
        const int32_t n = _buckets->get_Length();
        for (int32_t i = 0; i < _count; ++i)
        {
            const int32_t hash = hashes->Elements<int32_t>()[i];
            _hashes->Elements<int32_t>()[i] = hash;
            _keys->Elements<K>()[i] = keys->Elements<K>()[i];
            _values->Elements<V>()[i] = values->Elements<V>()[i];
            _next->Elements<int32_t>()[i] = _buckets->Elements<int32_t>()[hash % n];
            _buckets->Elements<int32_t>()[hash % n] = i + 1;
        }
    }
    void Insert(K key, V value, bool add)
    {
        const int32_t found = FindEntry(key);
        if (found >= 0)
        {
            if (add)
                Script::ThrowNew<ArgumentException>("An item with the same key has already been added.");
            _values->Elements<V>()[found] = value;
            ++_version;
            return;
        }
        int32_t entry;
        if (_freeCount > 0)
        {
            entry = _freeList - 1;
            _freeList = _next->Elements<int32_t>()[entry];
            --_freeCount;
        }
        else
        {
            if (_buckets == nullptr || _count == _buckets->get_Length())
                Grow();
            entry = _count++;
        }
        const int32_t hash = Hash(key);
        int32_t* bucket = &_buckets->Elements<int32_t>()[hash % _buckets->get_Length()];
        _hashes->Elements<int32_t>()[entry] = hash;
        _keys->Elements<K>()[entry] = key;
        _values->Elements<V>()[entry] = value;
        _next->Elements<int32_t>()[entry] = *bucket;
        *bucket = entry + 1;
        ++_version;
    }
};
} // namespace Generic
} // namespace Collections
} // namespace System

namespace Script
{
// The generic definition "System.Collections.Generic.Dictionary`2".
Class* GetDictionaryDefinition();
} // namespace Script
