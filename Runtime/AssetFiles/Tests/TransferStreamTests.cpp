/*
 * Checks how the fields of an object turn into bytes and back, and how its references are visited.
 * Fill gives a TransferTestAsset values of many kinds, WriteToBytes and ReadFromBytes carry
 * objects through memory blocks, and ExpectEqual compares two assets field by field. Some tests
 * inspect or patch bytes at fixed offsets, so they depend on the field order and on the exact
 * values in Fill. Others pass functors over the references or install a global provider that maps
 * instance ids to file and path ids.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/AssetFiles/Tests/TransferTestObjects.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/ObjectModel/PersistentObjectProvider.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

namespace
{
// The caller has to release the result with DestroyObject, as the tests do.
TransferTestAsset* MakeAsset()
{
    return static_cast<TransferTestAsset*>(Object::Produce(CLASS_TransferTestAsset, 0, kMemBaseObject, kCreateObjectDefault));
}

// Changing a length here shifts the offsets that the layout and corruption tests use. Either
// pointer may be null, but strong must be a NamedObject, since it is cast without a check.
void Fill(TransferTestAsset& asset, Object* weak, Object* strong)
{
    asset.SetName("Brick");
    asset.m_Int = -123456;
    asset.m_Bool = true;
    asset.m_Byte = 200;
    asset.m_Short = -300;
    asset.m_Big = 0x0123456789ABCDEFull;
    asset.m_Double = 3.25;
    asset.m_Float = -1.5f;
    asset.m_Text = "maze";
    for (int i = 0; i < 100; ++i)
        asset.m_Numbers.push_back(i * i);
    // The empty word in the middle checks that an element of length 0 does not disturb the one
    // after it.
    asset.m_Words = {"north", "", "south-east"};
    asset.m_Table = {{3, "three"}, {-1, "minus one"}};
    asset.m_Position = Vector3f(1, 2, 3);
    asset.m_Rotation = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    asset.m_Color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1);
    for (int i = 0; i < 16; ++i)
        asset.m_Matrix.m_Data[i] = float(i) * 0.5f;
    asset.m_Gradient.m_NumColorKeys = 3;
    asset.m_Gradient.key[1] = ColorRGBA32(10, 20, 30, 40);
    asset.m_Gradient.ctime[1] = 30000;
    asset.m_Gradient.atime[1] = 65535;
    asset.m_Curve.AddKey(Keyframe(0, 1, 0, 0));
    asset.m_Curve.AddKey(Keyframe(2, 5, 1, -1));
    asset.m_Curve.SetPostInfinity(kCurveWrapPingPong);
    asset.m_Weak = PPtr<Object>(weak);
    asset.m_Strong = PPtr<NamedObject>(strong ? static_cast<NamedObject*>(strong) : nullptr);
    // The null entry keeps its place in the list and its 8 bytes in the stream.
    asset.m_List = {PPtr<Object>(weak), PPtr<Object>(), PPtr<Object>(strong)};
    for (int i = 0; i < 300; ++i) // more than one 256-byte block of the memory writer
        asset.m_Blob.push_back(uint8_t(i * 3));
}

// Uses EXPECT for the fields so that one run lists each difference. The curve's key count is an
// ASSERT because the loop after it indexes both curves.
void ExpectEqual(const TransferTestAsset& a, const TransferTestAsset& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.m_Int, b.m_Int);
    EXPECT_EQ(a.m_Bool, b.m_Bool);
    EXPECT_EQ(a.m_Byte, b.m_Byte);
    EXPECT_EQ(a.m_Short, b.m_Short);
    EXPECT_EQ(a.m_Big, b.m_Big);
    EXPECT_EQ(a.m_Double, b.m_Double);
    EXPECT_EQ(a.m_Float, b.m_Float);
    EXPECT_EQ(a.m_Text, b.m_Text);
    EXPECT_EQ(std::vector<int>(a.m_Numbers.begin(), a.m_Numbers.end()), std::vector<int>(b.m_Numbers.begin(), b.m_Numbers.end()));
    EXPECT_EQ(a.m_Words, b.m_Words);
    EXPECT_EQ(a.m_Table, b.m_Table);
    EXPECT_TRUE(a.m_Position == b.m_Position);
    // Compared as raw memory, so the floats have to match bit for bit.
    EXPECT_EQ(std::memcmp(&a.m_Rotation, &b.m_Rotation, sizeof(Quaternionf)), 0);
    EXPECT_TRUE(a.m_Color == b.m_Color);
    EXPECT_EQ(std::memcmp(a.m_Matrix.m_Data, b.m_Matrix.m_Data, sizeof(a.m_Matrix.m_Data)), 0);
    EXPECT_EQ(a.m_Gradient.m_NumColorKeys, b.m_Gradient.m_NumColorKeys);
    EXPECT_EQ(a.m_Gradient.m_NumAlphaKeys, b.m_Gradient.m_NumAlphaKeys);
    // Covers all kMaxKeys slots and not just the three color keys in use, as the unused ones have
    // to survive too.
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        EXPECT_TRUE(a.m_Gradient.key[i] == b.m_Gradient.key[i]) << i;
        EXPECT_EQ(a.m_Gradient.ctime[i], b.m_Gradient.ctime[i]);
        EXPECT_EQ(a.m_Gradient.atime[i], b.m_Gradient.atime[i]);
    }
    ASSERT_EQ(a.m_Curve.GetKeyCount(), b.m_Curve.GetKeyCount());
    for (int i = 0; i < a.m_Curve.GetKeyCount(); ++i)
        EXPECT_EQ(std::memcmp(&a.m_Curve.GetKey(i), &b.m_Curve.GetKey(i), sizeof(Keyframe)), 0);
    // Time 3.5 lies past the last key at 2, so the post-infinity mode takes part in the
    // comparison.
    EXPECT_EQ(a.m_Curve.Evaluate(3.5f), b.m_Curve.Evaluate(3.5f));
    EXPECT_EQ(a.m_Weak, b.m_Weak);
    EXPECT_EQ(a.m_Strong, b.m_Strong);
    EXPECT_EQ(a.m_List, b.m_List);
    EXPECT_EQ(std::vector<uint8_t>(a.m_Blob.begin(), a.m_Blob.end()), std::vector<uint8_t>(b.m_Blob.begin(), b.m_Blob.end()));
}

// The object's bytes through the memory block writer.
std::vector<uint8_t> WriteToBytes(Object& object, uint32_t flags)
{
    // The reader below works on this writer's blocks, so the writer has to live until the bytes
    // are copied.
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    size_t size = WriteObjectToCache(object, sink, flags);
    EXPECT_EQ(size, sink.GetFileLength());
    std::vector<uint8_t> bytes(size);
    MemoryCacherReadBlocks(sink.GetBlocks(), size, BlockMemoryCacheWriter::kBlockSize).Read(bytes.data(), 0, size);
    return bytes;
}

// Presents the vector as one block. The block size is 16 more than the data, so no position inside
// the data falls into a second block.
size_t ReadFromBytes(Object& object, std::vector<uint8_t>& bytes, uint32_t flags)
{
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), bytes.size() + 16);
    return ReadObjectFromCache(object, cacher, 0, bytes.size(), flags);
}

// Maps every id to id + 1000 and records what it saw.
class ShiftFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags metaFlags) override
    {
        // Recorded before the mapping, so seen holds the ids as the object had them, in the order
        // of the visit.
        seen.push_back({id, metaFlags});
        // Zero stays zero, so a null reference is still null after remapping.
        return id == 0 ? 0 : id + 1000;
    }
    std::vector<std::pair<InstanceID, TransferMetaFlags>> seen;
};
} // namespace

TEST(TransferStreams, WriteReadRoundTripThroughMemoryBlocksAndARealFile)
{
    TransferTestAsset* weak = MakeAsset();
    TransferTestAsset* strong = MakeAsset();
    TransferTestAsset* source = MakeAsset();
    Fill(*source, weak, strong);

    BlockMemoryCacheWriter sink(kMemTempAlloc);
    size_t size = WriteObjectToCache(*source, sink, 0);
    {
        MemoryCacherReadBlocks cacher(sink.GetBlocks(), size, BlockMemoryCacheWriter::kBlockSize);
        TransferTestAsset* copy = MakeAsset();
        EXPECT_EQ(ReadObjectFromCache(*copy, cacher, 0, size, 0), size);
        ExpectEqual(*source, *copy);
        Object::DestroyObject(copy);
    }
    {
        // The same bytes behind a header in a file on disk, read through 7168-byte file blocks.
        TemporaryFolder folder;
        // The 20 filler bytes in front would show up as wrong values if the start offset were
        // ignored.
        std::vector<uint8_t> file(20 + size, 0xEE);
        MemoryCacherReadBlocks(sink.GetBlocks(), size, BlockMemoryCacheWriter::kBlockSize).Read(file.data() + 20, 0, size);
        std::string path = folder.Path("object.assets");
        ASSERT_TRUE(WriteBytesToFile(file.data(), file.size(), path));
        FileCacherRead cacher(path.c_str());
        TransferTestAsset* copy = MakeAsset();
        LogCapture log;
        // The result is the end position in the cache and not the number of bytes read, hence 20 +
        // size. The memory pass above starts at 0 and so gets size.
        EXPECT_EQ(ReadObjectFromCache(*copy, cacher, 20, size, 0), 20 + size);
        EXPECT_EQ(log.Count(), 0u);
        ExpectEqual(*source, *copy);
        Object::DestroyObject(copy);
    }
    for (Object* object : {static_cast<Object*>(source), static_cast<Object*>(weak), static_cast<Object*>(strong)})
        Object::DestroyObject(object);
}

// Follows the stream from its start: the name takes 4 + 5 + 3 = 12 bytes, the int 12 to 15, the
// bool 16, the byte 17, the short 18 and 19, the 64-bit number 20 to 27, the double 28 to 35 and
// the float 36 to 39, which puts m_Text at 40. Fields near the end are found backwards from the
// last byte, so the lengths in between need not be added up.
TEST(TransferStreams, BinaryLayoutFollowsTheFieldOrder)
{
    TransferTestAsset* asset = MakeAsset();
    // The weak pointer refers to the asset itself, so the expected instance id is at hand further
    // down.
    Fill(*asset, asset, nullptr);
    std::vector<uint8_t> bytes = WriteToBytes(*asset, 0);
    // m_Name: the count 5, five bytes, three zero bytes.
    const uint8_t name[12] = {5, 0, 0, 0, 'B', 'r', 'i', 'c', 'k', 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), name, 12), 0);
    int32_t value;
    std::memcpy(&value, bytes.data() + 12, 4);
    EXPECT_EQ(value, -123456);
    EXPECT_EQ(bytes[16], 1);   // bool
    EXPECT_EQ(bytes[17], 200); // UInt8
    uint64_t big;
    std::memcpy(&big, bytes.data() + 20, 8); // after the short and an alignment that adds nothing
    EXPECT_EQ(big, 0x0123456789ABCDEFull);
    // m_Text "maze" at 40: count and four bytes, already aligned; then the count of m_Numbers.
    std::memcpy(&value, bytes.data() + 40, 4);
    EXPECT_EQ(value, 4);
    std::memcpy(&value, bytes.data() + 48, 4);
    EXPECT_EQ(value, 100);
    // The blob is last: its count, 300 bytes, no padding needed.
    std::memcpy(&value, bytes.data() + bytes.size() - 304, 4);
    EXPECT_EQ(value, 300);
    // Without the serialized-file flag a pointer is {instance id, 0}.
    size_t weakAt = bytes.size() - 304 - 4 - 3 * 8 - 8 - 8;
    // Counted back from the end: blob 304, list count 4, three list entries of 8, m_Strong 8 and
    // m_Weak 8, together 348 bytes.
    int32_t pointer[2];
    std::memcpy(pointer, bytes.data() + weakAt, 8);
    EXPECT_EQ(pointer[0], asset->GetInstanceID());
    EXPECT_EQ(pointer[1], 0);
    Object::DestroyObject(asset);
}

namespace
{
// Maps instance ids to {file 0, path id} and back, the way the persistent manager does.
class FileIDProvider : public IPersistentObjectProvider
{
public:
    // Nothing is loaded in these tests, so this and the next three methods do no work; the two
    // mappings after them matter.
    Object* LoadObject(InstanceID) override { return nullptr; }
    Object* ReadObjectThreaded(InstanceID) override { return nullptr; }
    bool IsObjectAvailable(InstanceID) override { return false; }
    void MakeObjectUnpersistent(InstanceID, int) override {}
    // The id held in local belongs to file 0, any other to file 2, and the path id is the negated
    // instance id. With local at 40, the id 40 gives {0, -40} and 42 gives {2, -42}.
    LocalSerializedObjectIdentifier InstanceIDToFileAndPathID(InstanceID id) override { return {id == local ? 0 : 2, -id}; }
    // Ignores the file id, since the negated path id alone gives the instance id back.
    InstanceID FileAndPathIDToInstanceID(int32_t, int32_t pathID) override { return -pathID; }
    InstanceID local = 0;
};
} // namespace

TEST(TransferStreams, SerializedFilesStoreFileAndPathIDs)
{
    // A local object behind a global pointer, so it has to be taken out again before the test
    // returns.
    FileIDProvider provider;
    SetIPersistentObjectProvider(&provider);
    TransferTestAsset* asset = MakeAsset();
    TransferTestAsset* other = MakeAsset();
    // Set before writing, because the provider compares each id with it.
    provider.local = asset->GetInstanceID();
    asset->m_Weak = PPtr<Object>(asset);  // same file: m_FileID 0
    asset->m_Strong = PPtr<NamedObject>(other);
    std::vector<uint8_t> bytes = WriteToBytes(*asset, kReadWriteFromSerializedFile);
    int32_t pointers[4];
    size_t at = bytes.size() - 4 - 4 - 8 - 8; // m_Weak, m_Strong, an empty m_List, an empty blob
    std::memcpy(pointers, bytes.data() + at, 16);
    EXPECT_EQ(pointers[0], 0);
    EXPECT_EQ(pointers[1], -asset->GetInstanceID());
    EXPECT_EQ(pointers[2], 2);
    EXPECT_EQ(pointers[3], -other->GetInstanceID());

    TransferTestAsset* copy = MakeAsset();
    ReadFromBytes(*copy, bytes, kReadWriteFromSerializedFile);
    EXPECT_EQ(copy->m_Weak.GetInstanceID(), asset->GetInstanceID());
    EXPECT_EQ(copy->m_Strong.GetInstanceID(), other->GetInstanceID());
    SetIPersistentObjectProvider(nullptr);

    // Without a persistent manager every reference is the null pointer {0, 0}.
    bytes = WriteToBytes(*asset, kReadWriteFromSerializedFile);
    // The offset still holds, because a null reference takes the same 8 bytes.
    std::memcpy(pointers, bytes.data() + at, 16);
    EXPECT_EQ(pointers[0] | pointers[1] | pointers[2] | pointers[3], 0);
    for (Object* object : {static_cast<Object*>(asset), static_cast<Object*>(other), static_cast<Object*>(copy)})
        Object::DestroyObject(object);
}

TEST(TransferStreams, RemapVisitsEveryPointerWithItsFlagsAndWritesBack)
{
    TransferTestAsset* asset = MakeAsset();
    asset->m_Weak.SetInstanceID(-50);
    asset->m_Strong.SetInstanceID(-52);
    asset->m_List = {PPtr<Object>(-54), PPtr<Object>(0)};
    asset->m_Table = {{1, "untouched"}};

    ShiftFunctor look;
    // With false the functor just looks: the ids it returns are dropped and m_Weak keeps -50.
    RemapObjectPPtrs(*asset, look, false);
    // m_Weak comes without flags, while m_Strong and the list entries carry the strong flag, the
    // null entry included. The table holds no pointers and adds nothing.
    EXPECT_EQ(look.seen, (std::vector<std::pair<InstanceID, TransferMetaFlags>>{
                             {-50, 0}, {-52, kStrongPPtrMask}, {-54, kStrongPPtrMask}, {0, kStrongPPtrMask}}));
    EXPECT_EQ(asset->m_Weak.GetInstanceID(), -50);

    ShiftFunctor write;
    RemapObjectPPtrs(*asset, write, true);
    EXPECT_EQ(asset->m_Weak.GetInstanceID(), 950);
    EXPECT_EQ(asset->m_Strong.GetInstanceID(), 948);
    EXPECT_EQ(asset->m_List[0].GetInstanceID(), 946);
    EXPECT_EQ(asset->m_List[1].GetInstanceID(), 0);
    Object::DestroyObject(asset);
}

// root leads to itself and to child, child to grandChild, and grandChild back to root, so the walk
// ends only if it skips ids it has already met. weakOnly hangs on a weak pointer alone and must
// not be collected.
TEST(TransferStreams, CollectingFollowsStrongReferencesAndStopsAtCycles)
{
    TransferTestAsset* root = MakeAsset();
    TransferTestAsset* child = MakeAsset();
    TransferTestAsset* weakOnly = MakeAsset();
    TransferTestAsset* grandChild = MakeAsset();
    root->m_Strong = PPtr<NamedObject>(root); // itself
    root->m_List = {PPtr<Object>(child)};
    root->m_Weak = PPtr<Object>(weakOnly);
    child->m_Strong = PPtr<NamedObject>(grandChild);
    grandChild->m_List = {PPtr<Object>(root)};

    InstanceIDSet ids;
    CollectPPtrs(*root, ids);
    EXPECT_EQ(ids, (InstanceIDSet{root->GetInstanceID(), child->GetInstanceID(), grandChild->GetInstanceID()}));
    for (Object* object : {root, child, weakOnly, grandChild})
        Object::DestroyObject(object);
}

namespace
{
struct Corruption
{
    const char* what;
    size_t offset;      // of an int32 in the written bytes
    int32_t value;
    const char* message; // expected part of the single report
};
} // namespace

TEST(TransferStreams, HostileCountsAreRefusedBeforeAllocatingAndTheRestReadsAsZeros)
{
    TransferTestAsset* asset = MakeAsset();
    Fill(*asset, nullptr, nullptr);
    // An empty text leaves just its count at 40, which moves the count of m_Numbers from 48 to 44.
    // The offsets in the table below rely on it.
    asset->m_Text = "";
    const std::vector<uint8_t> good = WriteToBytes(*asset, 0);
    // A count of 0x7FFFFFFF four-byte ints would ask for about 8 GB, far more than the bytes
    // present. The negative count expects a different message from the oversized ones.
    const Corruption cases[] = {
        {"vector count", 44, 0x7FFFFFFF, "[Position out of bounds! "},
        {"negative vector count", 44, -5, "is corrupted!"},
        {"string length", 40, 0x40000000, "[Position out of bounds! "},
        {"name length", 0, 0x7FFFFFF0, "[Position out of bounds! "},
    };
    for (const Corruption& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        TransferTestAsset* copy = MakeAsset();
        copy->m_Int = 77;
        LogCapture log;
        ReadFromBytes(*copy, bytes, 0);
        // One message although many fields follow: after the first error the rest reads as zeros
        // without further reports.
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_TRUE(log.Contains(c.message));
        // Fill gave all the fields checked here some content, so empty or zero shows that nothing
        // from the stream got into them.
        EXPECT_TRUE(copy->m_Numbers.empty());
        EXPECT_TRUE(copy->m_Words.empty());
        EXPECT_TRUE(copy->m_Blob.empty());
        EXPECT_EQ(copy->m_Curve.GetKeyCount(), 0);
        EXPECT_EQ(copy->m_Position.x, 0.0f);
        Object::DestroyObject(copy);
    }

    // An object range shorter than its data: the fields past the end read as zeros.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 24);
    // The 24 bytes end in the middle of m_Big, which takes 20 to 27. The name and m_Int lie wholly
    // inside and keep their values; m_Big reads as 0 and not as its first four bytes.
    TransferTestAsset* copy = MakeAsset();
    LogCapture log;
    ReadFromBytes(*copy, truncated, 0);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_STREQ(copy->GetName(), "Brick");
    EXPECT_EQ(copy->m_Int, -123456);
    EXPECT_EQ(copy->m_Big, 0u);
    EXPECT_EQ(copy->m_Double, 0.0);
    Object::DestroyObject(copy);
    Object::DestroyObject(asset);
}
