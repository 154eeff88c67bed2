/*
 * Connects script enumeration with C++ coroutines. The interface methods find their registered
 * counterpart and dispatch virtually on the object. GeneratorEnumerator implements IEnumerator
 * over a coroutine: get_return_object stores the frame's address in it, and MoveNext resumes that
 * frame and copies out the current value. The enumerator owns the frame and destroys it at the
 * end, on an exception or in its finalizer, clearing m_Frame first.
 */
#include "Platform/ScriptRuntime/Enumerator.h"

#include <gc/gc.h>

#include <cstring>
#include <new>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Metadata.h"

namespace System
{
namespace Collections
{
bool IEnumerator::MoveNext()
{
    // The lookup runs on the first call and its result is kept, so the interface must be
    // registered before then.
    static const Script::Method* method = Script::FindMethod(Script::ClassOf<IEnumerator>(), "MoveNext", 0);
    return Script::CallVirtual<bool>(this, method);
}

Object* IEnumerator::get_Current()
{
    static const Script::Method* method = Script::FindMethod(Script::ClassOf<IEnumerator>(), "get_Current", 0);
    return Script::CallVirtual<Object*>(this, method);
}

void IEnumerator::Reset()
{
    static const Script::Method* method = Script::FindMethod(Script::ClassOf<IEnumerator>(), "Reset", 0);
    Script::CallVirtual<void>(this, method);
}
IEnumerator* IEnumerable::GetEnumerator()
{
    static const Script::Method* method = Script::FindMethod(Script::ClassOf<IEnumerable>(), "GetEnumerator", 0);
    return Script::CallVirtual<IEnumerator*>(this, method);
}
} // namespace Collections

void IDisposable::Dispose()
{
    static const Script::Method* method = Script::FindMethod(Script::ClassOf<IDisposable>(), "Dispose", 0);
    Script::CallVirtual<void>(this, method);
}
} // namespace System

namespace Script
{
namespace
{
typedef std::coroutine_handle<Generator::promise_type> Handle;
}

void* AllocateCoroutineFrame(size_t size)
{
    // Memory from GC_MALLOC is scanned by the collector, so objects referenced from the
    // coroutine's locals stay alive while the frame is reachable.
    void* frame = GC_MALLOC(size);
    if (frame == nullptr)
        throw std::bad_alloc();
    return frame;
}

void FreeCoroutineFrame(void* frame)
{
    GC_FREE(frame);
}

Generator Generator::promise_type::get_return_object()
{
    GeneratorEnumerator* enumerator = New<GeneratorEnumerator>();
    enumerator->m_Frame = Handle::from_promise(*this).address();
    return Generator(enumerator);
}

bool AreGeneratorSteps(const Method* moveNext, const Method* current)
{
    // The class is sealed: a method of it is its own.
    const Class* generator = ClassOf<GeneratorEnumerator>();
    return moveNext != nullptr && current != nullptr && moveNext->klass == generator && current->klass == generator &&
           std::strcmp(moveNext->name, "MoveNext") == 0 && std::strcmp(current->name, "get_Current") == 0;
}

bool GeneratorEnumerator::MoveNext()
{
    // A null frame means that the generator has finished or failed; further calls keep returning
    // false.
    if (m_Frame == nullptr)
        return false;
    Handle handle = Handle::from_address(m_Frame);
    try
    {
        handle.resume();
    }
    catch (...)
    {
        // The fields are cleared before the frame is destroyed, so a later MoveNext or Finalize
        // does not touch it again. The exception then continues to the caller.
        m_Frame = nullptr;
        m_Current = nullptr;
        handle.destroy();
        throw;
    }
    if (handle.done())
    {
        m_Frame = nullptr;
        m_Current = nullptr;
        handle.destroy();
        return false;
    }
    m_Current = handle.promise().current;
    return true;
}

void GeneratorEnumerator::Reset()
{
    ThrowNew<System::NotSupportedException>("Specified method is not supported.");
}

// Destroying a suspended coroutine runs the destructors of its live locals. A finished generator
// has no frame left, so nothing happens.
void GeneratorEnumerator::Finalize()
{
    if (m_Frame == nullptr)
        return;
    Handle handle = Handle::from_address(m_Frame);
    m_Frame = nullptr;
    handle.destroy();
}
} // namespace Script
