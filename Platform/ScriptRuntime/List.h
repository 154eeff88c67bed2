/*
 * Keeps elements packed at the front of a managed array, with _size counting those in use. Reads
 * and writes by index go through CheckIndex, while Add and Insert first call Grow, which swaps in
 * a larger array when the current one is full. Removal shifts elements down and zeroes the freed
 * slot, so the collector sees no stale references. Searches share Same as their equality test.
 */
#pragma once

// System.Collections.Generic.List<T>: a growable list over a managed array. Each instantiation used
// by name at run time is registered with Script::RegisterList<T>; reference types share List<Object*>.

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
namespace Generic
{
template<class T>
struct List : Object
{
    int32_t _size;
    Array* _items; // the item array, the list's second field
    // Goes up with each change to the contents, set_Item included; growing the array alone leaves
    // it as it is.
    int32_t _version;

    // Allocates nothing: a null _items reads as capacity 0, so the first Grow makes the array.
    void Ctor() {}
    void Ctor(int32_t capacity)
    {
        if (capacity < 0)
            Script::ThrowNew<ArgumentOutOfRangeException>("Non-negative number required.");
        _items = Script::NewArray(Script::ClassOf<T>(), capacity);
    }
    int32_t get_Count() const { return _size; }
    int32_t get_Capacity() const { return _items ? _items->get_Length() : 0; }
    T get_Item(int32_t index) const
    {
        CheckIndex(index);
        return _items->Elements<T>()[index];
    }
    void set_Item(int32_t index, T value)
    {
        CheckIndex(index);
        _items->Elements<T>()[index] = value;
        ++_version;
    }
    void Add(T value)
    {
        Grow(_size + 1);
        _items->Elements<T>()[_size++] = value;
        ++_version;
    }
    void Insert(int32_t index, T value)
    {
        // An index equal to _size is allowed and appends; the memmove below then moves zero bytes.
        if (index < 0 || index > _size)
            Script::ThrowNew<ArgumentOutOfRangeException>("Index must be within the bounds of the List.");
        Grow(_size + 1);
        // Taken after Grow, which may have replaced _items. With _size 4 and index 1, three
        // elements move up one slot.
        T* items = _items->Elements<T>();
        memmove(static_cast<void*>(items + index + 1), static_cast<void*>(items + index), sizeof(T) * size_t(_size - index));
        items[index] = value;
        ++_size;
        ++_version;
    }
    void RemoveAt(int32_t index)
    {
        CheckIndex(index);
        T* items = _items->Elements<T>();
        memmove(static_cast<void*>(items + index), static_cast<void*>(items + index + 1), sizeof(T) * size_t(_size - index - 1));
        --_size;
        memset(static_cast<void*>(items + _size), 0, sizeof(T)); // drop the reference
        ++_version;
    }
    bool Remove(T value)
    {
        int32_t index = IndexOf(value);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }
    void Clear()
    {
        // The array is kept for reuse, so the capacity does not change; only the used slots need
        // zeroing.
        if (_items && _size)
            memset(_items->Data(), 0, sizeof(T) * size_t(_size));
        _size = 0;
        ++_version;
    }
    int32_t IndexOf(T value) const
    {
        for (int32_t i = 0; i < _size; ++i)
            if (Same(_items->Elements<T>()[i], value))
                return i;
        return -1;
    }
    bool Contains(T value) const { return IndexOf(value) >= 0; }
    Array* ToArray() const
    {
        Array* array = Script::NewArray(Script::ClassOf<T>(), _size);
        // An empty list may have no item array at all, so the copy is skipped and a zero-length
        // array is returned.
        if (_size)
            memcpy(array->Data(), _items->Data(), sizeof(T) * size_t(_size));
        return array;
    }

private:
    static bool Same(const T& a, const T& b)
    {
        // Strings compare through their equality operator, other references by identity, and other
        // structs byte by byte.
        if constexpr (std::is_same_v<T, String*>)
            return String::op_Equality(a, b);
        else if constexpr (std::is_pointer_v<T> || std::is_arithmetic_v<T> || std::is_enum_v<T>)
            return a == b;
        else
            return memcmp(&a, &b, sizeof(T)) == 0;
    }
    void CheckIndex(int32_t index) const
    {
        if (index < 0 || index >= _size)
            Script::ThrowNew<ArgumentOutOfRangeException>("Index was out of range.");
    }
    void Grow(int32_t needed)
    {
        int32_t capacity = get_Capacity();
        if (needed <= capacity)
            return;
        // Capacity goes 0, 4, 8, 16; one set to 3 by the constructor grows to 6.
        int32_t grown = capacity == 0 ? 4 : capacity * 2;
        Array* items = Script::NewArray(Script::ClassOf<T>(), grown < needed ? needed : grown);
        if (_size)
            memcpy(items->Data(), _items->Data(), sizeof(T) * size_t(_size));
        // Replaced only after the copy, which still reads the old array.
        _items = items;
    }
};
} // namespace Generic
} // namespace Collections
} // namespace System

namespace Script
{
// The generic definition "System.Collections.Generic.List`1".
Class* GetListDefinition();
} // namespace Script
