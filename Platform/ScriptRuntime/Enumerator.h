#pragma once

// System.Collections.IEnumerator, System.IDisposable, and coroutines: a C++20 coroutine returning
// Script::Generator is an IEnumerator. Its frame is allocated on the collected heap, so managed
// references in its locals stay alive while it is suspended. It starts at the first MoveNext, stops at
// each co_yield (the yielded value becomes Current: a managed reference, nullptr, or a boxed value)
// and ends at co_return or at its end. An exception from its body leaves MoveNext and ends it.
//
//     Script::Generator Countdown(int n) { while (n > 0) co_yield Script::Box(n--); }

#include <coroutine>
#include <cstddef>
#include <type_traits>

#include "Platform/ScriptRuntime/Object.h"

namespace System
{
namespace Collections
{
// Interface; calls dispatch to the object's implementation.
struct IEnumerator : Object
{
    bool MoveNext();
    Object* get_Current();
    void Reset();
};
// Interface; GetEnumerator dispatches to the object's implementation.
struct IEnumerable : Object
{
    IEnumerator* GetEnumerator();
};
} // namespace Collections

struct IDisposable : Object
{
    void Dispose();
};
} // namespace System

namespace Script
{
struct Method;

void* AllocateCoroutineFrame(size_t size);
void FreeCoroutineFrame(void* frame);

// The enumerator of one coroutine; the runtime class "System.Runtime.CompilerServices.GeneratorEnumerator".
struct GeneratorEnumerator : System::Object
{
    void* m_Frame; // the coroutine frame, null once it has ended
    System::Object* m_Current;

    bool MoveNext();
    System::Object* get_Current() const { return m_Current; }
    void Reset(); // throws NotSupportedException
    void Finalize();
};
// Whether the methods are GeneratorEnumerator's MoveNext and get_Current: a caller holding them may
// call MoveNext itself and read m_Current for get_Current, which does nothing more.
bool AreGeneratorSteps(const Method* moveNext, const Method* current);

class Generator
{
public:
    struct promise_type
    {
        System::Object* current = nullptr;

        static void* operator new(size_t size) { return AllocateCoroutineFrame(size); }
        static void operator delete(void* frame) { FreeCoroutineFrame(frame); }

        Generator get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(System::Object* value) noexcept
        {
            current = value;
            return {};
        }
        std::suspend_always yield_value(std::nullptr_t) noexcept
        {
            current = nullptr;
            return {};
        }
        template<class T>
            requires(!std::is_pointer_v<T>)
        std::suspend_always yield_value(const T& value)
        {
            current = Box(value);
            return {};
        }
        template<class T>
            requires std::is_base_of_v<System::Object, T>
        std::suspend_always yield_value(T* value) noexcept
        {
            current = value;
            return {};
        }
        void return_void() noexcept {}
        void unhandled_exception() { throw; }
    };

    explicit Generator(GeneratorEnumerator* enumerator) : m_Enumerator(enumerator) {}
    GeneratorEnumerator* Get() const { return m_Enumerator; }
    operator System::Collections::IEnumerator*() const
    {
        return reinterpret_cast<System::Collections::IEnumerator*>(m_Enumerator);
    }

private:
    GeneratorEnumerator* m_Enumerator;
};
} // namespace Script
