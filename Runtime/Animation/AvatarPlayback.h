#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Kinovel/KinovelAllocator.h"
#include "Runtime/Kinovel/KinovelMath.h"

namespace kinovel
{
struct ControllerMemory;
}

// What an animator keeps between updates: its controller's memory and where its avatar stands.
struct AvatarMemoryView
{
    kinovel::ControllerMemory* controller = nullptr;
    kinovel::xform* avatarX = nullptr;
    bool* firstEval = nullptr;
    bool* poseReady = nullptr;
};

// One block holding the memory's state; null (size 0) when the allocation fails.
void* CopyAvatarMemory(const AvatarMemoryView& memory, kinovel::memory::Allocator& allocator, size_t& size);
// Writes a block back over a memory of the same shape; false when it does not fit.
bool RestoreAvatarMemory(const void* block, size_t size, const AvatarMemoryView& memory);

// An animator's recorder: snapshots of its memory with their accumulated times, appended or in a ring.
class AvatarPlayback
{
public:
    struct Frame
    {
        void* memory = nullptr;
        size_t size = 0;
        float time = 0;
    };

    explicit AvatarPlayback(MemoryLabel label) : m_Allocator(label) {}
    virtual ~AvatarPlayback();

    // -1 refuses recording; 0 (or less) appends without end; a positive count is a ring of that many.
    void SetFrameCapacity(int32_t capacity);
    int32_t GetFrameCapacity() const { return m_Capacity; }
    // A frame at the cursor's time plus the delta.
    void Record(float deltaTime, const AvatarMemoryView& memory);
    // The last frame in ring order whose time is not past the time (the first when it precedes all);
    // becomes the cursor. Null when empty.
    const Frame* FrameAt(float time, float& frameTime);
    float CursorTime() const;
    void Clear();

    const std::vector<Frame>& GetFrames() const { return m_Frames; }
    int32_t GetStartIndex() const { return m_StartIndex; }
    int32_t GetLastIndex() const { return m_LastIndex; }
    int32_t GetCursor() const { return m_Cursor; }

private:
    std::vector<Frame> m_Frames;
    int32_t m_Capacity = -1;
    int32_t m_StartIndex = -1;
    int32_t m_LastIndex = -1;
    int32_t m_Cursor = -1;
    kinovel::memory::KinovelAllocator m_Allocator;
};
