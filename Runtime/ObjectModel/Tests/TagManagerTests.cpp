/*
 * Feeds hand-built stored data to a TagManager, checks the lookups of tags, layers and sorting
 * layers, and compares the bytes the manager writes back. StoredTagManager builds the input,
 * ReadFromBytes hands it to the manager and WriteToBytes collects its output. Lookups such as
 * TagToString take no manager argument, so the fixture creates the tables and puts a new manager
 * into the context before each test, then destroys it afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/AssetFiles/TransferUtility.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Tests/TestObjects.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

namespace
{
std::vector<uint8_t> WriteToBytes(Object& object)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    size_t size = WriteObjectToCache(object, sink, 0);
    std::vector<uint8_t> bytes(size);
    // The sink holds its data in blocks of fixed size; reading through the cacher joins them into
    // one contiguous array.
    MemoryCacherReadBlocks(sink.GetBlocks(), size, BlockMemoryCacheWriter::kBlockSize).Read(bytes.data(), 0, size);
    return bytes;
}

void ReadFromBytes(Object& object, std::vector<uint8_t>& bytes)
{
    uint8_t* blocks[1] = {bytes.data()};
    // The whole vector is passed as a single block. The block size is larger than the data, so
    // that even the end position falls into block 0: with 100 bytes the block size is 116, and
    // offset 100 doesn't ask for a second block, which the array doesn't have.
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), bytes.size() + 16);
    ReadObjectFromCache(object, cacher, 0, bytes.size(), 0);
}

// The bytes of a stored TagManager, written field by field the way the data builder would.
struct StoredTagManager
{
    std::vector<EngineString> tags;
    EngineString layers[32];
    std::vector<SortingLayerEntry> sorting;

    std::vector<uint8_t> Bytes()
    {
        BlockMemoryCacheWriter sink(kMemTempAlloc);
        BinaryWriteTransfer transfer;
        transfer.SetCacheWriter(sink);
        // Only order and values matter in this stream, not the names given here. The manager calls
        // its layers "Builtin Layer 0" and so on, and its output is still expected to match these
        // bytes.
        transfer.Transfer(tags, "tags");
        // All 32 slots are written, empty ones too and with no count in front, so a string's place
        // in the stream gives its layer number.
        for (EngineString& layer : layers)
            transfer.Transfer(layer, "layer");
        transfer.Transfer(sorting, "m_SortingLayers");
        size_t size = transfer.GetCachedWriter().GetPosition();
        transfer.CompleteWriting();
        std::vector<uint8_t> bytes(size);
        MemoryCacherReadBlocks(sink.GetBlocks(), size, BlockMemoryCacheWriter::kBlockSize).Read(bytes.data(), 0, size);
        return bytes;
    }
};

SortingLayerEntry Layer(const char* name, uint32_t userID, uint32_t uniqueID)
{
    SortingLayerEntry entry;
    entry.name = name;
    entry.userID = userID;
    entry.uniqueID = uniqueID;
    return entry;
}

class TagManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateTagManagerTables();
        manager = static_cast<TagManager*>(Object::Produce(ClassID(TagManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTagManager, manager);
    }
    void TearDown() override
    {
        // Destroying the manager must also clear its place in the context; otherwise the next user
        // of the context would find a dangling pointer.
        Object::DestroyObject(manager);
        EXPECT_EQ(GetTagManagerPtr(), nullptr);
    }
    TagManager* manager = nullptr;
};
} // namespace

TEST_F(TagManagerTest, RoundTripKeepsUserTagsLayersAndSortingLayers)
{
    StoredTagManager stored;
    // User tags are numbered from 20000 in list order, so "Wall" becomes 20000 and the empty entry
    // 20001.
    stored.tags = {"Wall", ""};
    stored.layers[3] = "Sneaky"; // built-in slot: ignored
    stored.layers[8] = "Maze";
    stored.layers[9] = "Maze";   // duplicate name: the lower layer keeps it
    stored.layers[31] = "Top";
    stored.sorting = {Layer("Back", 5, 500), Layer("Default", 0, 0), Layer("Front", 7, 700)};
    std::vector<uint8_t> bytes = stored.Bytes();

    LogCapture capture;
    ReadFromBytes(*manager, bytes);
    EXPECT_EQ(capture.CountContaining("Default GameObject BitMask: Maze already registered"), 1u);

    EXPECT_EQ(TagToString(20000), "Wall");
    EXPECT_EQ(StringToTag("Wall"), 20000u);
    EXPECT_EQ(TagToString(20001), "");
    EXPECT_EQ(TagToString(5), "MainCamera");
    EXPECT_EQ(StringToTag("Player"), 6u);
    EXPECT_EQ(NameToLayer("Sneaky"), -1);
    EXPECT_EQ(LayerToName(3), "");
    EXPECT_EQ(NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(NameToLayer("Maze"), 8);
    // Only the lookup by name prefers the lower layer. Layer 9 keeps its text in the other
    // direction, and so it is written back below.
    EXPECT_EQ(LayerToName(9), "Maze");
    EXPECT_EQ(LayerToName(31), "Top");
    // Sorting values count from the position of "Default". It sits at index 1 here, so "Back" at
    // index 0 gets 0 - 1 = -1 and "Front" at index 2 gets 1.
    EXPECT_EQ(manager->m_DefaultSortingLayer, 1);
    EXPECT_EQ(GetSortingLayerValueFromUniqueID(500), -1);
    EXPECT_EQ(GetSortingLayerValueFromUniqueID(700), 1);
    EXPECT_EQ(GetSortingLayerValueFromUniqueID(0), 0);
    // An unknown unique id falls back to 0, the value of "Default".
    EXPECT_EQ(GetSortingLayerValueFromUniqueID(12345), 0);
    EXPECT_EQ(GetSortingLayerUserIDFromValue(-1), 5u);
    // Value 2 would be index 2 + 1 = 3, past the last of the three entries, and gives 0 like the
    // unknown user id 8 below.
    EXPECT_EQ(GetSortingLayerUserIDFromValue(2), 0u);
    EXPECT_EQ(GetSortingLayerUniqueIDFromUserID(7), 700u);
    EXPECT_EQ(GetSortingLayerUniqueIDFromUserID(8), 0u);

    // Written back: the same list (no second empty name), the names, the sorting layers.
    std::vector<uint8_t> written = WriteToBytes(*manager);
    // The output differs from the input only in the built-in slots: the ignored "Sneaky" comes out
    // empty, and slots 0, 1, 2, 4 and 5 carry the built-in names.
    stored.layers[3] = "";
    stored.layers[0] = "Default";
    stored.layers[1] = "TransparentFX";
    stored.layers[2] = "Ignore Raycast";
    stored.layers[4] = "Water";
    stored.layers[5] = "UI";
    EXPECT_EQ(written, stored.Bytes());

    // Reading the same data twice gives the same tables.
    ReadFromBytes(*manager, written);
    EXPECT_EQ(TagToString(20000), "Wall");
    // Still three and not six, so a second read replaces the entries and doesn't append to them.
    EXPECT_EQ(manager->m_SortingLayers.size(), 3u);
}

TEST_F(TagManagerTest, DefaultSortingLayerIsAddedAndEmptyTagListWritesOneEmptyName)
{
    StoredTagManager stored;
    stored.sorting = {Layer("Only", 3, 30)};
    std::vector<uint8_t> bytes = stored.Bytes();
    ReadFromBytes(*manager, bytes);
    ASSERT_EQ(manager->m_SortingLayers.size(), 2u);
    // The missing "Default" goes in at the front, which moves "Only" to index 1 and gives it the
    // value 1 - 0 = 1.
    EXPECT_EQ(manager->m_SortingLayers[0].name, "Default");
    EXPECT_EQ(manager->m_DefaultSortingLayer, 0);
    EXPECT_EQ(GetSortingLayerValueFromUniqueID(30), 1);

    std::vector<uint8_t> written = WriteToBytes(*manager);
    // The stream starts with the tag count and the length of the first tag, four bytes each with
    // the low byte first, so bytes 0 and 4 are enough to read these small numbers.
    ASSERT_GE(written.size(), 8u);
    EXPECT_EQ(written[0], 1); // one tag...
    EXPECT_EQ(written[4], 0); // ...of length 0
}

TEST_F(TagManagerTest, OutOfRangeLayerLogsAndDuplicatesKeepTheFirst)
{
    // The built-in names must be in the tables first, as the registrations below are meant to
    // collide with them.
    RegisterDefaultTagsAndLayers();
    LogCapture capture;
    EXPECT_EQ(LayerToName(32), "");
    EXPECT_EQ(LayerToName(-1), "");
    EXPECT_EQ(capture.CountContaining("Layer index out of bounds"), 2u);
    // Here the number is new but the name belongs to tag 0, so the name keeps leading to 0.
    RegisterTag(20005, "Untagged");
    EXPECT_TRUE(capture.Contains("Default GameObject Tag: Untagged already registered"));
    EXPECT_EQ(StringToTag("Untagged"), 0u);
    // The opposite case: the name is new but layer 0 is taken, so the layer keeps its first name.
    RegisterLayer(0, "Other");
    EXPECT_TRUE(capture.Contains("Default GameObject BitMask for name: Other already registered"));
    EXPECT_EQ(LayerToName(0), "Default");
}

TEST_F(TagManagerTest, TypeTreeNamesEveryField)
{
    TypeTree tree;
    GenerateTypeTree(*manager, tree, 0);
    EXPECT_EQ(tree.m_Type, "TagManager");
    // One tag list, 32 separate layer strings and one list of sorting layers make 34.
    ASSERT_EQ(tree.m_Children.size(), 34u);
    auto it = tree.m_Children.begin();
    EXPECT_EQ(it->m_Name, "tags");
    EXPECT_EQ(it->m_MetaFlag & 0x800u, 0x800u);
    ++it;
    EXPECT_EQ(it->m_Name, "Builtin Layer 0");
    EXPECT_EQ(it->m_MetaFlag & 0x10u, 0x10u);
    // The iterator stands on layer 0, the second child, so eight steps lead to layer 8.
    std::advance(it, 8);
    EXPECT_EQ(it->m_Name, "User Layer 8");
    const TypeTree* entry = FindTypeTreeByPath(tree, "m_SortingLayers.Array.data");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_Type, "SortingLayerEntry");
    const TypeTree* userID = FindTypeTreeByPath(tree, "m_SortingLayers.Array.data.userID");
    ASSERT_NE(userID, nullptr);
    EXPECT_EQ(userID->m_Type, "unsigned int");
}
