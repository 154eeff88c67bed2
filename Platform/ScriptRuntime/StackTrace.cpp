/*
 * Copies the method pointers of the running managed frames into a managed array when a trace is
 * constructed, so later queries read that copy and not the live shadow stack. File names and line
 * numbers have fixed answers, null and 0.
 */
#include "Platform/ScriptRuntime/StackTrace.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Invocation.h"

namespace System
{
namespace Diagnostics
{
void StackTrace::Ctor(int32_t skipFrames, bool)
{
    const Script::Method* frames[256];
    int count = Script::CaptureFrames(frames, 256, skipFrames < 0 ? 0 : skipFrames);
    m_Frames = Script::NewArray(Script::ClassOf<void*>(), count);
    for (int i = 0; i < count; ++i)
        m_Frames->Elements<const Script::Method*>()[i] = frames[i];
}

int32_t StackTrace::get_FrameCount() const
{
    // The array is null until the constructor has run, as objects are made zeroed; such a trace
    // counts as empty.
    return m_Frames ? m_Frames->get_Length() : 0;
}

const Script::Method* StackTrace::GetFrameMethod(int32_t index) const
{
    if (index < 0 || index >= get_FrameCount())
        return nullptr;
    return const_cast<Array*>(m_Frames)->Elements<const Script::Method*>()[index];
}

String* StackTrace::GetFrameFileName(int32_t) const
{
    return nullptr;
}

int32_t StackTrace::GetFrameLineNumber(int32_t) const
{
    return 0;
}
} // namespace Diagnostics
} // namespace System
