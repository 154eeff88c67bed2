#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Where a written offset pointer and its target lie; all three 0xFFFFF when the pointer is absent.
struct BlobOffsetPtrRecord
{
    size_t pointerPosition;
    size_t targetPosition;
    size_t arraySize;
};

// Writes relocatable data blocks into one growable byte array; a pointer field holds the self-relative
// offset from the field to its target, 4 bytes wide (8 for 64-bit target platforms), little-endian or
// byte-swapped to big-endian under kSwapEndianess.
class BlobWriteTransfer
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = true;
    static constexpr bool kIsRemapping = false;
    static constexpr bool kIsTypeTreeTransfer = false;
    static constexpr size_t kAbsent = 0xFFFFF;

    // Target platforms 19, 22, 24 and 25 store offsets of 8 bytes.
    BlobWriteTransfer(DynamicArray<uint8_t>& output, uint32_t flags, int targetPlatform);

    uint32_t GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsRemapPPtrTransfer() const { return false; }
    bool Is64Bit() const { return m_64Bit; }
    void SetReduceCopy(bool enabled) { m_ReduceCopy = enabled; }

    // Opens a block of size bytes at the array's end rounded up to the alignment (zero-filled).
    void Push(size_t size, const void* source, size_t alignment);
    // Closes the top block.
    void Pop();
    // Writes the offset to the next block (at the array's end rounded up to the alignment), or 0 for an
    // absent pointer, at the top block's cursor.
    void WriteOffsetPtr(bool present, BlobOffsetPtrRecord& out, size_t alignment);
    // With reduce-copy on, points the recorded pointer at an earlier equal run of the bytes written
    // since its target and drops them.
    void ReduceCopy(const BlobOffsetPtrRecord& record, size_t alignment);

    // Basic values go to the top block's cursor; other types transfer their fields.
    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = 0)
    {
        (void)name;
        (void)metaFlags;
        if constexpr (std::is_enum_v<T>)
            Transfer(reinterpret_cast<std::underlying_type_t<T>&>(data), name);
        else if constexpr (kIsBasicSerializeType<T>)
        {
            uint8_t bytes[sizeof(T)];
            std::memcpy(bytes, &data, sizeof(T));
            if (m_Swap)
                for (size_t i = 0; i < sizeof(T) / 2; ++i)
                    std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
            WriteAtCursor(bytes, sizeof(T));
        }
        else
        {
            static_assert(!IsStringType<T>::value && !IsSequenceType<T>::value && !IsPPtrType<T>::value,
                          "blobs hold plain data and offset pointers");
            data.Transfer(*this);
        }
    }
    // Rounds the top block's cursor up to 4.
    void Align();
    void SetVersion(int) {}

private:
    struct Block
    {
        size_t start;
        size_t cursor;
        const void* source;
        size_t size;
    };
    void RoundUpArray(size_t alignment);
    void WriteAtCursor(const void* bytes, size_t size);
    void StoreOffset(size_t position, int64_t offset);

    uint32_t m_Flags;
    DynamicArray<uint8_t>& m_Output;
    int m_TargetPlatform;
    bool m_64Bit;
    bool m_Swap;
    bool m_ReduceCopy = false;
    DynamicArray<Block> m_Blocks{kMemTempAlloc};
};
