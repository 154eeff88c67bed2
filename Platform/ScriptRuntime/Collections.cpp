/*
 * A growable last-in, first-out stack over a managed object array. Slots below _size hold the
 * values, and Pop and Clear null the ones they vacate. Push, Pop and Clear also advance _version,
 * which Peek leaves alone.
 */
#include "Platform/ScriptRuntime/Collections.h"

namespace System::Collections
{
void Stack::Ctor(int32_t initialCapacity)
{
    if (initialCapacity < 0)
        Script::ThrowNew<ArgumentOutOfRangeException>("Non-negative number required.");
    _array = Script::NewArray(Script::ClassOf<Object>(), initialCapacity < 10 ? 10 : initialCapacity);
}

void Stack::Push(Object* value)
{
    // The parameterless Ctor allocates nothing, so a null array counts as capacity 0 and the first
    // push makes 10 slots.
    const int32_t capacity = _array != nullptr ? _array->get_Length() : 0;
    if (_size == capacity)
    {
        // 0x3fffffff is the last capacity whose double, 0x7ffffffe, fits int32_t.
        if (capacity > 0x3fffffff)
            Script::ThrowNew<OutOfMemoryException>("The stack is full.");
        Array* grown = Script::NewArray(Script::ClassOf<Object>(), capacity == 0 ? 10 : capacity * 2);
        if (_size > 0)
            memcpy(grown->Data(), _array->Data(), sizeof(Object*) * size_t(_size));
        _array = grown;
    }
    _array->Elements<Object*>()[_size++] = value;
    ++_version;
}

Object* Stack::Pop()
{
    if (_size == 0)
        Script::ThrowNew<InvalidOperationException>("Stack empty.");
    Object** slot = &_array->Elements<Object*>()[--_size];
    Object* value = *slot;
    *slot = nullptr; // the stack no longer keeps it alive
    ++_version;
    return value;
}

Object* Stack::Peek() const
{
    if (_size == 0)
        Script::ThrowNew<InvalidOperationException>("Stack empty.");
    return _array->Elements<Object*>()[_size - 1];
}

void Stack::Clear()
{
    // An empty stack may have no array yet.
    if (_size > 0)
        memset(_array->Data(), 0, sizeof(Object*) * size_t(_size));
    _size = 0;
    ++_version;
}
} // namespace System::Collections
