/*
 * Checks the exact bytes BlobWriteTransfer lays out in the array it fills. A block is reserved
 * with Push, filled in order and closed with Pop. WriteOffsetPtr records where the pointer and its
 * target lie, so a target's block is pushed only after the pointer to it is written.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Serialize/BlobWriteTransfer.h"

namespace
{
// Reads in the machine's own byte order, so it suits only blobs written without swapping; at + 4
// must not exceed the size.
int32_t Int32At(const DynamicArray<uint8_t>& bytes, size_t at)
{
    int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
} // namespace

TEST(BlobWriteTransfer, OffsetPointersAreSelfRelative)
{
    DynamicArray<uint8_t> bytes;
    BlobWriteTransfer blob(bytes, 0, 0);
    EXPECT_FALSE(blob.Is64Bit());
    blob.Push(12, nullptr, 4); // {int value, offset to data, offset to nothing}
    int32_t value = 7;
    blob.Transfer(value, "value");
    BlobOffsetPtrRecord present, absent;
    // The open block ends at 12, which alignment 16 rounds up to a target of 16.
    blob.WriteOffsetPtr(true, present, 16);
    blob.WriteOffsetPtr(false, absent, 4);
    blob.Pop();
    EXPECT_EQ(present.pointerPosition, 4u);
    EXPECT_EQ(present.targetPosition, 16u);
    EXPECT_EQ(absent.pointerPosition, size_t(0xFFFFF));
    EXPECT_EQ(Int32At(bytes, 0), 7);
    EXPECT_EQ(Int32At(bytes, 4), 12); // 16 - 4
    EXPECT_EQ(Int32At(bytes, 8), 0);

    // Alignment 16 again, as given to WriteOffsetPtr, puts this block at the recorded 16 and its
    // end at 24.
    blob.Push(8, nullptr, 16);
    float data[2] = {1.5f, 2.5f};
    blob.Transfer(data[0], "x");
    blob.Transfer(data[1], "y");
    blob.Pop();
    EXPECT_EQ(bytes.size(), 24u);
}

TEST(BlobWriteTransfer, SixtyFourBitTargetsAndSwappingChangeTheOffsetForm)
{
    DynamicArray<uint8_t> bytes;
    BlobWriteTransfer blob(bytes, kSwapEndianess, 19);
    EXPECT_TRUE(blob.Is64Bit());
    blob.Push(8, nullptr, 8);
    BlobOffsetPtrRecord record;
    blob.WriteOffsetPtr(true, record, 8);
    blob.Pop();
    ASSERT_EQ(bytes.size(), 8u);
    const uint8_t expected[8] = {0, 0, 0, 0, 0, 0, 0, 8}; // offset 8, big-endian
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 8), 0);
}

TEST(BlobWriteTransfer, ReduceCopyReusesAnEarlierEqualRun)
{
    DynamicArray<uint8_t> bytes;
    BlobWriteTransfer blob(bytes, 0, 0);
    blob.SetReduceCopy(true);
    blob.Push(8, nullptr, 4); // two pointers
    BlobOffsetPtrRecord first, second;
    blob.WriteOffsetPtr(true, first, 4);
    blob.Push(4, nullptr, 4);
    int32_t payload = 0x11223344;
    blob.Transfer(payload, "payload");
    blob.Pop();
    blob.ReduceCopy(first, 4); // nothing earlier to share
    EXPECT_EQ(bytes.size(), 12u);

    blob.WriteOffsetPtr(true, second, 4);
    blob.Push(4, nullptr, 4);
    blob.Transfer(payload, "payload");
    blob.Pop();
    EXPECT_EQ(bytes.size(), 16u);
    // The second payload at 12..15 equals the first at 8..11, so its bytes are dropped and the
    // pointer at 4 is redirected to 8.
    blob.ReduceCopy(second, 4);
    EXPECT_EQ(bytes.size(), 12u);
    EXPECT_EQ(Int32At(bytes, 0), 8);      // 8 - 0
    EXPECT_EQ(Int32At(bytes, 4), 8 - 4);  // the second shares the first payload
}
