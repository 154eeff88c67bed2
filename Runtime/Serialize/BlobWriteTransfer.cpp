#include "Runtime/Serialize/BlobWriteTransfer.h"

#include <algorithm>

BlobWriteTransfer::BlobWriteTransfer(DynamicArray<uint8_t>& output, uint32_t flags, int targetPlatform)
    : m_Flags(flags), m_Output(output), m_TargetPlatform(targetPlatform),
      m_64Bit(targetPlatform == 19 || targetPlatform == 22 || targetPlatform == 24 || targetPlatform == 25),
      m_Swap((flags & kSwapEndianess) != 0)
{
}

void BlobWriteTransfer::RoundUpArray(size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    size_t size = (m_Output.size() + alignment - 1) / alignment * alignment;
    m_Output.resize(size, 0);
}

void BlobWriteTransfer::Push(size_t size, const void* source, size_t alignment)
{
    RoundUpArray(alignment);
    size_t start = m_Output.size();
    m_Blocks.push_back(Block{start, 0, source, size});
    m_Output.resize(start + size, 0);
}

void BlobWriteTransfer::Pop()
{
    if (!m_Blocks.empty())
        m_Blocks.pop_back();
}

void BlobWriteTransfer::WriteAtCursor(const void* bytes, size_t size)
{
    if (m_Blocks.empty())
        return;
    Block& block = m_Blocks.back();
    // A block never writes past its end into the next one.
    if (block.cursor + size <= block.size)
        std::memcpy(m_Output.data() + block.start + block.cursor, bytes, size);
    block.cursor += size;
}

void BlobWriteTransfer::StoreOffset(size_t position, int64_t offset)
{
    uint8_t bytes[8];
    size_t width = m_64Bit ? 8 : 4;
    for (size_t i = 0; i < width; ++i)
        bytes[i] = uint8_t(uint64_t(offset) >> (8 * i));
    if (m_Swap)
        std::reverse(bytes, bytes + width);
    if (position + width <= m_Output.size())
        std::memcpy(m_Output.data() + position, bytes, width);
}

void BlobWriteTransfer::WriteOffsetPtr(bool present, BlobOffsetPtrRecord& out, size_t alignment)
{
    if (m_Blocks.empty())
    {
        out = {kAbsent, kAbsent, kAbsent};
        return;
    }
    size_t width = m_64Bit ? 8 : 4;
    RoundUpArray(alignment);
    Block& block = m_Blocks.back();
    size_t pointerPosition = block.start + block.cursor;
    size_t target = m_Output.size();
    if (block.cursor + width <= block.size)
        StoreOffset(pointerPosition, present ? int64_t(target) - int64_t(pointerPosition) : 0);
    if (present)
        out = {pointerPosition, target, m_Output.size()};
    else
        out = {kAbsent, kAbsent, kAbsent};
    block.cursor += width + (m_TargetPlatform == -2 ? 4 : 0);
}

void BlobWriteTransfer::ReduceCopy(const BlobOffsetPtrRecord& record, size_t alignment)
{
    if (!m_ReduceCopy || record.targetPosition == kAbsent || record.targetPosition > m_Output.size())
        return;
    if (alignment == 0)
        alignment = 1;
    size_t length = m_Output.size() - record.targetPosition;
    const uint8_t* data = m_Output.data();
    // Only a run that ends before the target: shrinking the array must not cut into it.
    for (size_t position = 0; position + length <= record.targetPosition; position += alignment)
    {
        if (std::memcmp(data + position, data + record.targetPosition, length) != 0)
            continue;
        StoreOffset(record.pointerPosition, int64_t(position) - int64_t(record.pointerPosition));
        m_Output.resize(record.arraySize);
        return;
    }
}

void BlobWriteTransfer::Align()
{
    if (!m_Blocks.empty())
        m_Blocks.back().cursor = (m_Blocks.back().cursor + 3) & ~size_t(3);
}
