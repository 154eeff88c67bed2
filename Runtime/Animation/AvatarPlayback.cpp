/*
 * Packs an avatar's evaluation state into single memory blocks and keeps a timeline of them,
 * either in a fixed ring or in a growing list. Record copies the live state behind the cursor,
 * FrameAt moves the cursor to the frame for a given time, and RestoreAvatarMemory unpacks a block
 * into the live state. The cursor is shared, so a seek decides where the next recording continues.
 */
#include "Runtime/Animation/AvatarPlayback.h"

#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Kinovel/MemorySnapshot.h"

namespace
{
// After the controller's state: the avatar's place and two flags.
constexpr size_t kAvatarTail = sizeof(kinovel::xform) + 2;
} // namespace

void* CopyAvatarMemory(const AvatarMemoryView& memory, kinovel::memory::Allocator& allocator, size_t& size)
{
    const size_t controller = kinovel::ControllerMemorySnapshotSize(*memory.controller);
    auto* block = static_cast<uint8_t*>(allocator.Allocate(controller + kAvatarTail, 16));
    // A failed allocation reports size 0 with the null block, which RestoreAvatarMemory then
    // refuses.
    size = block != nullptr ? controller + kAvatarTail : 0;
    if (block == nullptr)
        return nullptr;
    kinovel::WriteControllerMemorySnapshot(*memory.controller, block);
    // Copied as bytes because the controller's size need not leave this offset aligned for an
    // xform.
    std::memcpy(block + controller, memory.avatarX, sizeof(kinovel::xform));
    block[controller + sizeof(kinovel::xform)] = *memory.firstEval ? 1 : 0;
    block[controller + sizeof(kinovel::xform) + 1] = *memory.poseReady ? 1 : 0;
    return block;
}

bool RestoreAvatarMemory(const void* block, size_t size, const AvatarMemoryView& memory)
{
    // The size test also keeps the subtraction below from wrapping around.
    if (block == nullptr || size < kAvatarTail)
        return false;
    const size_t controller = size - kAvatarTail;
    const auto* bytes = static_cast<const uint8_t*>(block);
    // The controller goes first: if it is refused, the avatar's place and both flags keep their
    // values.
    if (!kinovel::ReadControllerMemorySnapshot(bytes, controller, *memory.controller))
        return false;
    std::memcpy(memory.avatarX, bytes + controller, sizeof(kinovel::xform));
    *memory.firstEval = bytes[controller + sizeof(kinovel::xform)] != 0;
    *memory.poseReady = bytes[controller + sizeof(kinovel::xform) + 1] != 0;
    return true;
}

AvatarPlayback::~AvatarPlayback() { Clear(); }

void AvatarPlayback::SetFrameCapacity(int32_t capacity)
{
    // Blocks must be freed before assign overwrites the frames that point to them.
    Clear();
    m_Capacity = capacity;
    // A ring writes into slots that are there.
    if (capacity > 0)
        m_Frames.assign(size_t(capacity), Frame());
}

void AvatarPlayback::Record(float deltaTime, const AvatarMemoryView& memory)
{
    if (m_Capacity == -1)
    {
        ZANTH_LOG_WARNING("Could not record Animator. Frame allocation has failed.");
        return;
    }
    Frame frame;
    // Times add up from the cursor's frame: steps of 0.5 and 0.25 are stored as 0.5 and 0.75.
    frame.time = deltaTime + (m_Cursor >= 0 ? m_Frames[size_t(m_Cursor)].time : 0.0f);
    frame.memory = CopyAvatarMemory(memory, m_Allocator, frame.size);
    const bool empty = m_StartIndex < 0;
    int32_t index = m_Cursor + 1;
    // With capacity 3 the fourth frame lands in slot 0, and the start moves on to slot 1, now the
    // oldest.
    if (m_Capacity > 0)
        index %= m_Capacity;
    m_Cursor = index;
    m_LastIndex = index;
    if (empty)
        m_StartIndex = 0;
    else if (index == m_StartIndex)
        m_StartIndex = m_Capacity > 0 ? (m_StartIndex + 1) % m_Capacity : m_StartIndex + 1;
    if (m_Capacity > 0)
    {
        Frame& slot = m_Frames[size_t(index)];
        if (slot.memory != nullptr)
            m_Allocator.Deallocate(slot.memory);
        slot = frame;
        return;
    }
    // Recording after a seek back drops what came after the cursor.
    for (size_t i = size_t(index); i < m_Frames.size(); ++i)
        if (m_Frames[i].memory != nullptr)
            m_Allocator.Deallocate(m_Frames[i].memory);
    m_Frames.resize(size_t(index));
    m_Frames.push_back(frame);
}

// Returns the last frame not later than the time, or the oldest if all are later. With frames at
// 0.5 and 0.75, 0.6 gives 0.5. The pointer goes into m_Frames, so it must not be kept across
// Record or Clear.
const AvatarPlayback::Frame* AvatarPlayback::FrameAt(float time, float& frameTime)
{
    if (m_StartIndex < 0)
        return nullptr;
    const int32_t count = m_Capacity > 0 ? m_Capacity : int32_t(m_Frames.size());
    int32_t found = m_StartIndex;
    for (int32_t k = 0, i = m_StartIndex;; ++k)
    {
        if (m_Frames[size_t(i)].time <= time)
            found = i;
        else
            break;
        if (i == m_LastIndex || k >= count)
            break;
        i = (i + 1) % count;
    }
    m_Cursor = found;
    frameTime = m_Frames[size_t(found)].time;
    return &m_Frames[size_t(found)];
}

float AvatarPlayback::CursorTime() const { return m_Cursor >= 0 ? m_Frames[size_t(m_Cursor)].time : -1.0f; }

// Keeps the capacity and refills a ring with empty slots, so recording can start again at once.
void AvatarPlayback::Clear()
{
    for (Frame& frame : m_Frames)
        if (frame.memory != nullptr)
            m_Allocator.Deallocate(frame.memory);
    m_Frames.clear();
    if (m_Capacity > 0)
        m_Frames.assign(size_t(m_Capacity), Frame());
    m_StartIndex = m_LastIndex = m_Cursor = -1;
}
