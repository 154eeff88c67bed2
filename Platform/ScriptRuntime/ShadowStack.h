#pragma once

// The shadow stack of managed frames and the plain call of a method without parameters: the little
// that the per-frame call paths need, without the rest of the metadata (Metadata.h).

#include <cstdint>

namespace Script
{
struct Method;

// The body of a method returning void and taking no parameters, called with its object alone (self as
// for an invoker: null for a static method, the boxed value for a value type's method).
typedef void (*PlainInvoker)(void* self);

// A method's plain invoker, null unless it returns void, takes no parameters and has a body. Method
// keeps it as its first member, so it is read here through the incomplete type (Metadata.h checks
// that layout).
inline PlainInvoker GetPlainInvoker(const Method* method)
{
    return *reinterpret_cast<const PlainInvoker*>(method);
}

// The shadow stack: the managed methods being run on this thread, outermost first. Frames past the
// capacity are counted but not kept.
struct ShadowStack
{
    static constexpr int kMaxFrames = 256;
    const Method* frames[kMaxFrames] = {};
    int depth = 0;
};
extern constinit thread_local ShadowStack t_ShadowStack;

// One managed frame of the shadow stack. Leaving it stores the depth it found rather than counting
// down, so back-to-back calls do not chain a read-modify-write of the depth through memory.
struct FrameScope
{
    explicit FrameScope(const Method* method) : m_Depth(t_ShadowStack.depth)
    {
        ShadowStack& stack = t_ShadowStack;
        if (m_Depth < ShadowStack::kMaxFrames)
            stack.frames[m_Depth] = method;
        stack.depth = m_Depth + 1;
    }
    ~FrameScope() { t_ShadowStack.depth = m_Depth; }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    int m_Depth;
};

} // namespace Script
