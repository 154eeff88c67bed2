#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

namespace
{
// A bare field sequence read and written through the streams, for the untyped-block rules.
struct TypelessProbe
{
    static const char* GetTypeString() { return "TypelessProbe"; }
    uint8_t lead = 0;
    uint8_t data[3] = {};
    bool keep = true;
    uint32_t count = 0;
    uint8_t tail = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lead, "lead");
        transfer.TransferTypeless(&count, "block");
        transfer.TransferTypelessData(count, keep ? data : nullptr);
        transfer.Transfer(tail, "tail");
    }
};

template<class T>
void ReadRaw(T& value, std::vector<uint8_t>& bytes)
{
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), 256);
    BinaryReadTransfer transfer(0);
    transfer.GetCachedReader().InitRead(cacher, 0, bytes.size());
    transfer.Transfer(value, "probe");
    transfer.GetCachedReader().EndReadGetPosition();
}
} // namespace

TEST(TransferStreams, UntypedBlocksAlignAfterTheirBytesButNotWhenEmpty)
{
    // An empty block: the count only, no alignment, so the tail byte follows at 5.
    std::vector<uint8_t> empty = {9, 0, 0, 0, 0, 42, 0, 0};
    TypelessProbe probe;
    ReadRaw(probe, empty);
    EXPECT_EQ(probe.count, 0u);
    EXPECT_EQ(probe.tail, 42);

    // Three bytes skipped into a null destination, then aligned: the tail is at 8.
    std::vector<uint8_t> three = {9, 3, 0, 0, 0, 1, 2, 3, 77};
    TypelessProbe skipping;
    skipping.keep = false;
    ReadRaw(skipping, three);
    EXPECT_EQ(skipping.count, 3u);
    EXPECT_EQ(skipping.data[0], 0);
    EXPECT_EQ(skipping.tail, 77);

    // The writer produces the same layout as the reader expects.
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer writer(0);
    writer.SetCacheWriter(sink);
    TypelessProbe out;
    out.lead = 9;
    out.tail = 42;
    writer.Transfer(out, "probe");
    EXPECT_EQ(writer.GetCachedWriter().GetPosition(), 6u);
    writer.CompleteWriting();
}
