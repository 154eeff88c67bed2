#pragma once

// System.Diagnostics.StackTrace: the managed frames of the calling thread at its creation, innermost
// first, read from the invokers' shadow stack. Frames carry no file information in this runtime.

#include <cstdint>

#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Object.h"

namespace System
{
struct Array;

namespace Diagnostics
{
struct StackTrace : Object
{
    Array* m_Frames; // IntPtr[] of the frames' methods

    // The current frames without the skip innermost ones.
    void Ctor(int32_t skipFrames, bool needFileInfo);
    int32_t get_FrameCount() const;
    // The method of frame index (null outside the trace).
    const Script::Method* GetFrameMethod(int32_t index) const;
    // The file of a frame: always null here.
    String* GetFrameFileName(int32_t index) const;
    int32_t GetFrameLineNumber(int32_t index) const;
};
} // namespace Diagnostics
} // namespace System
