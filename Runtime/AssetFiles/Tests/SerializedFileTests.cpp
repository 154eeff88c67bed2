/*
 * Builds serialized files in memory with a writer, changes or damages some of them, opens them
 * from a temporary folder or a memory block, and checks tables, objects, log messages and heap
 * use. A typical test fills a SerializedFileWriter, turns it into bytes, hands them to Open and
 * then fetches objects by local id with Read. Where a LogCapture is present, it tells a quiet
 * result from a reported one. The fixture owns both the source assets, released in TearDown, and
 * the objects that Read brings back, released in its destructor.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <string>

#include "Foundation/Memory/BaseAllocator.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/AssetFiles/SerializedFile.h"
#include "Runtime/AssetFiles/SerializedFileFormat.h"
#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Runtime/AssetFiles/Tests/LoadTestObjects.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/Serialize/TransferFlags.h"

namespace
{
// All sixteen bytes differ, so a guid that is swapped or shifted shows up when guid[0] or guid[3]
// is compared after reading.
const uint32_t kGuid[4] = {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10};

// Overwrites four bytes, highest first, and does not grow the array, so at + 4 must not pass its
// end. It suits the file header, whose numbers are big-endian even when the metadata is
// little-endian: version 10 at offset 8 becomes 0, 0, 0, 10.
void PutBigEndian(DynamicArray<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value >> 24);
    bytes[at + 1] = uint8_t(value >> 16);
    bytes[at + 2] = uint8_t(value >> 8);
    bytes[at + 3] = uint8_t(value);
}

// Copies the value in the host's byte order, so it relies on a little-endian host. There
// 0x7FFFFFFF lands as FF FF FF 7F, the way little-endian metadata stores its counts.
void PutLittleEndian(DynamicArray<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

// Shared setup for the tests: three source assets with known values, a folder for the file image
// and a list of the objects read back. GoogleTest creates a new instance for each test, so these
// members start afresh every time.
class SerializedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartLoadTests();
        m_One = MakeTestAsset(CLASS_LoadTestAsset, 11, "one");
        // m_One alone gets payload bytes here, so reading local id 1 back checks an array as well
        // as a number and a text.
        m_One->m_Payload.assign(std::begin(kPayload), std::end(kPayload));
        m_Two = MakeTestAsset(CLASS_LoadTestAsset, 22, "two");
        m_Five = MakeTestAsset(CLASS_LoadTestManager, 55, "five");
    }
    // GoogleTest runs TearDown before the destructor, so the source assets go first, while the
    // objects gathered in m_Read are still alive.
    void TearDown() override { DestroyTestObjects(); }

    // Three objects (local ids 1, 2, 5) and two external references.
    void AddContent(SerializedFileWriter& writer)
    {
        // The first reference carries a type and a guid, the second leaves them to the writer's
        // defaults. The layout test uses the first to check from which version on they are stored.
        writer.AddExternalReference("other.assets", 3, kGuid);
        writer.AddExternalReference("library/zanth default resources");
        // Added as 5, 1, 2, yet the tests expect the table in ascending id order, with id 1 at
        // index 0 and id 5 at index 2.
        writer.AddObject(5, *m_Five);
        writer.AddObject(1, *m_One);
        writer.AddObject(2, *m_Two);
    }
    // Uses one fixed name, so a test that opens several images replaces the file each time, and
    // expected messages can be built from m_Folder.Path("file.assets").
    std::string Write(const DynamicArray<uint8_t>& bytes)
    {
        std::string path = m_Folder.Path("file.assets");
        WriteBytes(path, bytes);
        return path;
    }
    // Puts the image on disk first, then returns whether InitializeRead accepted it. With options
    // at 0 the engine version check applies; kIsBuiltinResourcesFile lets other versions through.
    bool Open(SerializedFile& file, const DynamicArray<uint8_t>& bytes, uint32_t options = 0)
    {
        return file.InitializeRead(Write(bytes).c_str(), ResourceImageGroup(), SerializedFile::kFileCacheBlockSize, 2,
                                   options);
    }
    // Reads a local id into a fresh object kept out of the id map.
    LoadTestAsset* Read(SerializedFile& file, int32_t localID)
    {
        // Starts as null because a read that yields nothing, such as a destroyed entry or a class
        // that cannot be produced, is expected to leave it null.
        Object* object = nullptr;
        bool changed = true;
        // The instance id is derived from the local id: 1 gives 100002 and 5 gives 100010. Reading
        // a local id twice therefore repeats its instance id while the first object is still
        // alive, which works because these objects stay out of the id map.
        file.ReadObject(localID, 100000 + 2 * localID, kCreateObjectFromNonMainThread, false, &changed, object);
        // Null results are stored too, so the destructor has to test each entry.
        m_Read.push_back(object);
        return static_cast<LoadTestAsset*>(object);
    }
    // Deletes what Read created. By now the SerializedFile, a local of the test body, is gone, so
    // these objects have to outlive the file they came from.
    ~SerializedFileTest() override
    {
        for (Object* object : m_Read)
            if (object)
                Object::DeleteObject(object);
    }

    static constexpr uint8_t kPayload[3] = {7, 8, 9};
    TemporaryFolder m_Folder;
    LoadTestAsset* m_One = nullptr;
    LoadTestAsset* m_Two = nullptr;
    LoadTestAsset* m_Five = nullptr;
    std::vector<Object*> m_Read;
};

struct LayoutCase
{
    // From 2 to 9 in the cases below; the corruption table checks that 1 and 10 are refused.
    uint32_t version;
    bool bigIDs;
};

// Adds GetParam to the shared fixture, so one test body runs once for each LayoutCase listed
// below.
class SerializedFileLayoutTest : public SerializedFileTest, public ::testing::WithParamInterface<LayoutCase>
{
};

// Every layout the reader accepts reads back the same table, references and objects.
TEST_P(SerializedFileLayoutTest, ReadsWhatTheWriterWrote)
{
    const LayoutCase layout = GetParam();
    SerializedFileWriter writer(layout.version);
    writer.SetBigIDs(layout.bigIDs);
    AddContent(writer);
    DynamicArray<uint8_t> bytes = WriteToBytes(writer);
    // Created after the writing, so it counts messages from opening and reading alone.
    LogCapture log;
    // Layouts without an engine version string pass the version check only as built-in files.
    uint32_t options = 0;
    if (layout.version < 7)
    {
        // Without the built-in option these layouts must be refused, with an empty actual version
        // in the message. The log is cleared afterwards so that the count of 0 checked below
        // covers just the second attempt.
        SerializedFile plain;
        EXPECT_FALSE(Open(plain, bytes));
        EXPECT_TRUE(log.Contains("Expected version: 1.0.0f1. Actual version: ."));
        log.Clear();
        options = kIsBuiltinResourcesFile;
    }
    SerializedFile file;
    ASSERT_TRUE(Open(file, bytes, options));
    EXPECT_EQ(log.Count(), 0u);

    ASSERT_EQ(file.GetObjects().size(), 3u);
    EXPECT_EQ(file.GetObjects()[0].localIdentifierInFile, 1);
    EXPECT_EQ(file.GetObjects()[2].localIdentifierInFile, 5);
    EXPECT_EQ(file.GetClassID(5), CLASS_LoadTestManager);
    // The highest id is 5 although there are three objects, because ids may have gaps; an id
    // inside a gap, such as 3, is not available.
    EXPECT_EQ(file.GetHighestID(), 5);
    EXPECT_TRUE(file.IsAvailable(2));
    EXPECT_FALSE(file.IsAvailable(3));
    // The platform is stored from version 8 on, where the writer's 9 comes back; older layouts
    // report -2.
    EXPECT_EQ(file.GetTargetPlatform(), layout.version >= 8 ? 9 : -2);

    ASSERT_EQ(file.GetExternalRefs().size(), 2u);
    const FileIdentifier& first = file.GetExternalRefs()[0];
    EXPECT_EQ(first.pathName, "other.assets");
    // Type and guid are stored from version 5 on. Below that the reader must give zeros, while the
    // path name is expected in all tested versions.
    EXPECT_EQ(first.type, layout.version >= 5 ? 3 : 0);
    EXPECT_EQ(first.guid[3], layout.version >= 5 ? kGuid[3] : 0u);
    EXPECT_EQ(file.GetExternalRefs()[1].pathName, "library/zanth default resources");

    LoadTestAsset* one = Read(file, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->m_Value, 11);
    EXPECT_EQ(one->m_Text, "one");
    EXPECT_EQ(one->m_Payload.size(), 3u);
    EXPECT_EQ(one->GetInstanceID(), 100002);
    EXPECT_EQ(Read(file, 5)->m_Value, 55);
    EXPECT_EQ(Read(file, 2)->m_Text, "two");
    EXPECT_EQ(log.Count(), 0u);
}

// The lambda makes the test names, such as Version9 and Version9BigIDs. GoogleTest needs them to
// be unique, so two cases with the same version must differ in bigIDs.
INSTANTIATE_TEST_SUITE_P(Layouts, SerializedFileLayoutTest,
                         ::testing::Values(LayoutCase{9, false}, LayoutCase{9, true}, LayoutCase{8, false},
                                           LayoutCase{7, true}, LayoutCase{6, false}, LayoutCase{5, false},
                                           LayoutCase{4, false}, LayoutCase{3, false}, LayoutCase{2, false}),
                         [](const ::testing::TestParamInfo<LayoutCase>& testCase) {
                             return "Version" + std::to_string(testCase.param.version) + (testCase.param.bigIDs ? "BigIDs" : "");
                         });

// Metadata in the other byte order is converted while reading, so counts, ids, types and guids
// match the little-endian file. Object data is not: the object is created, but its m_Value is 0
// instead of the 11 that was written.
TEST_F(SerializedFileTest, BigEndianMetadataGivesTheSameTablesAndUnreadObjects)
{
    // The two versions place the metadata differently: right after the 20-byte header in 9, at the
    // end of the file in 8.
    for (uint32_t version : {9u, 8u})
    {
        SerializedFileWriter writer(version);
        writer.SetBigEndianMetadata(true);
        AddContent(writer);
        SerializedFile file;
        ASSERT_TRUE(Open(file, WriteToBytes(writer))) << version;
        EXPECT_TRUE(file.ShouldSwapEndian());
        ASSERT_EQ(file.GetObjects().size(), 3u);
        EXPECT_EQ(file.GetClassID(5), CLASS_LoadTestManager);
        EXPECT_EQ(file.GetTargetPlatform(), 9);
        EXPECT_EQ(file.GetExternalRefs()[0].guid[0], kGuid[0]);
        EXPECT_EQ(file.GetExternalRefs()[0].type, 3);
        LoadTestAsset* one = Read(file, 1);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->m_Value, 0);
    }
}

// One way to spoil a file and the outcome it must have. Each case below uses either configure or
// damage and passes an empty lambda for the other.
struct CorruptCase
{
    const char* name;
    uint32_t version;
    // Suits object ranges, platform, type count and version string, because the writer then lays
    // out the rest of the file around the odd value.
    std::function<void(SerializedFileWriter&)> configure;
    // Suits header fields and counts, which the writer works out by itself. It may also shorten
    // the array, as the 19-byte header case does.
    std::function<void(DynamicArray<uint8_t>&)> damage;
    // True just for the version string that has a line feed and a 1 after foreign text: that
    // ending passes the version check, while the expected version followed by a line feed and a 2
    // is refused.
    bool opens;
    const char* message; // "" for a quiet failure
};

// Bad headers fail quietly; bad metadata fails with the corrupted-file message (and its own where it
// has one); nothing reads or allocates beyond the bytes present.
TEST_F(SerializedFileTest, CorruptAndForeignFilesGiveTheirOutcome)
{
    auto none = [](SerializedFileWriter&) {};
    auto intact = [](DynamicArray<uint8_t>&) {};
    // In a version-9 little-endian file the object count follows the version string, platform, type
    // count and big-id flag; the external count follows the three 20-byte records.
    const size_t objectCountAt = 20 + 8 + 12;
    // The 20-byte header, "1.0.0f1" with its zero byte (8) and three 4-byte fields put the object
    // count at 40. Its own 4 bytes and three records of 20 then put the external count at 104.
    // Another version string, or another number of objects in AddContent, would move these
    // offsets.
    const size_t externalCountAt = objectCountAt + 4 + 3 * 20;
    const char* corrupted = "because it is corrupted.";
    // Header numbers sit at 0 (metadata size), 4 (file size), 8 (version) and 12 (data offset),
    // the endianness byte at 16. In version 9 the metadata size counts from byte 20: 5 leaves
    // "1.0.0" without its zero byte, and 40 + 10 - 20 = 30 ends the metadata at byte 50, six bytes
    // into the first object record. A start and a size of 0x7FFFFFF0 each fit an int32 but their
    // sum does not, so that case exercises the range check where a 32-bit addition would overflow.
    const CorruptCase cases[] = {
        {"truncated header", 9, none, [](DynamicArray<uint8_t>& b) { b.resize(19); }, false, ""},
        {"version 1", 9, none, [](DynamicArray<uint8_t>& b) { PutBigEndian(b, 8, 1); }, false, ""},
        {"version 10", 9, none, [](DynamicArray<uint8_t>& b) { PutBigEndian(b, 8, 10); }, false, ""},
        {"metadata size all ones", 9, none, [](DynamicArray<uint8_t>& b) { PutBigEndian(b, 0, 0xFFFFFFFFu); }, false, ""},
        {"file size past the data", 9, none, [](DynamicArray<uint8_t>& b) { PutBigEndian(b, 4, uint32_t(b.size() + 1)); }, false, ""},
        {"data offset past the file", 9, none, [](DynamicArray<uint8_t>& b) { PutBigEndian(b, 12, uint32_t(b.size() + 1)); }, false, ""},
        {"metadata past the file", 9, none, [](DynamicArray<uint8_t>& b) { PutBigEndian(b, 0, 0x7FFFFFF0u); }, false, ""},
        {"endianness 2", 9, none, [](DynamicArray<uint8_t>& b) { b[16] = 2; }, false, ""},
        {"old layout: metadata size 0", 8, none, [](DynamicArray<uint8_t>& b) { PutBigEndian(b, 0, 0); }, false, ""},
        {"old layout: metadata above file size", 8, none, [](DynamicArray<uint8_t>& b) { PutBigEndian(b, 0, uint32_t(b.size() + 1)); }, false, ""},
        {"old layout: endianness byte 7", 8, none, [](DynamicArray<uint8_t>& b) {
             // In version 8 the metadata ends the file and begins with its endianness byte. Its
             // size comes from the first four header bytes, so in a 500-byte file with 120 bytes
             // of metadata the byte to change is at 380.
             uint32_t metadata = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
             b[b.size() - metadata] = 7;
         }, false, ""},
        {"object past the file", 9, [](SerializedFileWriter& w) { w.OverrideObjectRange(2, 0, 1 << 20); }, intact, false, corrupted},
        {"negative object size", 9, [](SerializedFileWriter& w) { w.OverrideObjectRange(2, 0, -1); }, intact, false, corrupted},
        {"object start near the largest int", 9, [](SerializedFileWriter& w) { w.OverrideObjectRange(2, 0x7FFFFFF0, 0x7FFFFFF0); }, intact, false, corrupted},
        {"negative object start", 8, [](SerializedFileWriter& w) { w.OverrideObjectRange(2, -4, 2); }, intact, false, corrupted},
        {"huge object count", 9, none, [&](DynamicArray<uint8_t>& b) { PutLittleEndian(b, objectCountAt, 0x7FFFFFFF); }, false, corrupted},
        {"negative object count", 9, none, [&](DynamicArray<uint8_t>& b) { PutLittleEndian(b, objectCountAt, 0x80000000u); }, false, corrupted},
        {"huge external count", 9, none, [&](DynamicArray<uint8_t>& b) { PutLittleEndian(b, externalCountAt, 0x7FFFFFFF); }, false, corrupted},
        {"unterminated version string", 9, none, [](DynamicArray<uint8_t>& b) { PutBigEndian(b, 0, 5); }, false, corrupted},
        {"metadata cut inside the table", 9, none, [&](DynamicArray<uint8_t>& b) { PutBigEndian(b, 0, uint32_t(objectCountAt + 10 - 20)); }, false, corrupted},
        {"another build target", 9, [](SerializedFileWriter& w) { w.SetTargetPlatform(5); }, intact, false, "File's Build target is: 5\n"},
        {"type trees", 9, [](SerializedFileWriter& w) { w.SetTypeCount(2); }, intact, false, "Serialized file contains typetrees but the target can't use them. Will ignore typetrees."},
        {"foreign engine version", 9, [](SerializedFileWriter& w) { w.SetEngineVersion("2.0.0f1"); }, intact, false, "Expected version: 1.0.0f1. Actual version: 2.0.0f1."},
        {"other text after a line feed", 9, [](SerializedFileWriter& w) { w.SetEngineVersion("1.0.0f1\n2"); }, intact, false, "Actual version: 1.0.0f1\n2."},
        {"\"1\" after a line feed", 9, [](SerializedFileWriter& w) { w.SetEngineVersion("anything at all\n1"); }, intact, true, ""},
    };
    for (const CorruptCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        SerializedFileWriter writer(test.version);
        AddContent(writer);
        // configure has to run before WriteToBytes and damage after it: the first changes writer
        // settings, the second patches offsets that exist only in the finished image.
        test.configure(writer);
        DynamicArray<uint8_t> bytes = WriteToBytes(writer);
        test.damage(bytes);
        LogCapture log;
        SerializedFile file;
        EXPECT_EQ(Open(file, bytes), test.opens);
        // An empty message means that nothing at all may be logged, which covers the quiet header
        // failures and the one case that opens.
        if (*test.message == 0)
            EXPECT_EQ(log.Count(), 0u);
        else
        {
            // A case with a more specific text needs both messages: its own and the general one
            // that names the file.
            EXPECT_TRUE(log.Contains(test.message));
            EXPECT_TRUE(log.Contains("Failed to read file '" + m_Folder.Path("file.assets") + "' because it is corrupted."));
        }
    }
}

// Pins the whole message, including the path; the table above looks just at the part with the
// versions.
TEST_F(SerializedFileTest, VersionMismatchMessageNamesFileAndBothVersions)
{
    SerializedFileWriter writer;
    writer.SetEngineVersion("0.9.1b2");
    AddContent(writer);
    LogCapture log;
    SerializedFile file;
    EXPECT_FALSE(Open(file, WriteToBytes(writer)));
    EXPECT_TRUE(log.Contains("Invalid serialized file version. File: \"" + m_Folder.Path("file.assets") +
                             "\". Expected version: 1.0.0f1. Actual version: 0.9.1b2."));
}

// The same foreign version string is accepted for two reasons: the first file holds no objects,
// the second is opened as a built-in file. One log capture spans both halves and must stay empty.
TEST_F(SerializedFileTest, VersionCheckIsSkippedForEmptyAndBuiltinFiles)
{
    LogCapture log;
    SerializedFileWriter empty;
    empty.SetEngineVersion("7.7.7f7");
    SerializedFile emptyFile;
    EXPECT_TRUE(Open(emptyFile, WriteToBytes(empty)));

    SerializedFileWriter builtin;
    builtin.SetEngineVersion("7.7.7f7");
    AddContent(builtin);
    SerializedFile builtinFile;
    ASSERT_TRUE(Open(builtinFile, WriteToBytes(builtin), kIsBuiltinResourcesFile));
    LoadTestAsset* one = Read(builtinFile, 1);
    // Objects from a built-in file must come back with the four low hide flag bits set, although
    // nothing here set them on m_One.
    EXPECT_EQ(one->GetHideFlags(), 0xF);
    EXPECT_EQ(one->m_Value, 11);
    EXPECT_EQ(log.Count(), 0u);
}

// A range shorter than the object's fields reads zeros after the corrupted-file message; a longer one
// is reported with both sizes and the object kept.
TEST_F(SerializedFileTest, ObjectReadsOutsideOrShortOfTheirRangeAreReported)
{
    // An untouched file is opened first to learn the stored size of id 1, so the test does not
    // depend on the field list of the asset.
    SerializedFileWriter measure;
    AddContent(measure);
    SerializedFile measured;
    ASSERT_TRUE(Open(measured, WriteToBytes(measure)));
    const int32_t size = measured.GetObjects()[0].byteSize;

    {
        SerializedFileWriter writer;
        AddContent(writer);
        // Start 0 is the beginning of the data, where the writer puts id 1. The six bytes lie
        // inside the file, so opening succeeds and the shortage shows when the object is read.
        writer.OverrideObjectRange(1, 0, 6);
        LogCapture log;
        SerializedFile file;
        ASSERT_TRUE(Open(file, WriteToBytes(writer)));
        LoadTestAsset* one = Read(file, 1);
        ASSERT_NE(one, nullptr);
        EXPECT_TRUE(log.Contains("is corrupted! Remove it and launch zanth again!"));
        EXPECT_EQ(one->m_Value, 0);
        EXPECT_TRUE(one->m_Payload.empty());
    }
    {
        SerializedFileWriter writer;
        AddContent(writer);
        // The 8 extra bytes belong to the objects that follow, so the range still ends inside the
        // file and opening succeeds. With a size of 40, the message would say 40 bytes read and 48
        // expected.
        writer.OverrideObjectRange(1, 0, size + 8);
        LogCapture log;
        SerializedFile file;
        ASSERT_TRUE(Open(file, WriteToBytes(writer)));
        LoadTestAsset* one = Read(file, 1);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->m_Value, 11);
        EXPECT_TRUE(log.Contains("Mismatched serialization in the builtin class 'LoadTestAsset'. (Read " +
                                 std::to_string(size) + " bytes but expected " + std::to_string(size + 8) + " bytes)"));
    }
}

// Objects read one after another from one file share its locked block, yet each keeps to its own bytes:
// a damaged object reads as zeros with its one message, its neighbours read whole before and after it,
// and an object read in the middle of another's read (one it pulls in) leaves that read intact.
TEST_F(SerializedFileTest, ObjectsReadInTurnKeepToTheirOwnBytes)
{
    SerializedFileWriter writer;
    AddContent(writer);
    writer.OverrideObjectRange(1, 0, 6);
    SerializedFile file;
    ASSERT_TRUE(Open(file, WriteToBytes(writer)));
    LogCapture log;
    // Id 2 is read before the damaged id 1 and again after it, so an effect on either side would
    // be noticed.
    EXPECT_EQ(Read(file, 2)->m_Value, 22);
    LoadTestAsset* one = Read(file, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->m_Value, 0);
    EXPECT_EQ(log.CountContaining("is corrupted! Remove it and launch zanth again!"), 1u);
    // A baseline instead of zero: the damaged object has already logged, and the later checks
    // require that nothing is added.
    const size_t messages = log.Count();
    LoadTestAsset* five = Read(file, 5);
    LoadTestAsset* two = Read(file, 2);
    EXPECT_EQ(five->m_Value, 55);
    EXPECT_EQ(five->m_Text, "five");
    EXPECT_EQ(two->m_Value, 22);
    EXPECT_EQ(two->m_Text, "two");
    EXPECT_EQ(log.Count(), messages) << log.Console();

    LoadTestAsset* pulledIn = nullptr;
    // The hook is static, so it applies to each LoadTestAsset read while it is set. It reacts to
    // the value 22 and just once; the nested read of id 5, whose value is 55, does not start
    // another.
    LoadTestAsset::ReadHook() = [&](LoadTestAsset& asset) {
        if (asset.m_Value == 22 && pulledIn == nullptr)
            pulledIn = Read(file, 5);
    };
    LoadTestAsset* outer = Read(file, 2);
    // Has to be cleared before the test returns, because the lambda refers to the locals pulledIn
    // and file.
    LoadTestAsset::ReadHook() = nullptr;
    ASSERT_NE(pulledIn, nullptr);
    EXPECT_EQ(pulledIn->m_Value, 55);
    EXPECT_EQ(pulledIn->m_Text, "five");
    EXPECT_EQ(outer->m_Value, 22);
    EXPECT_EQ(outer->m_Text, "two");
    EXPECT_EQ(log.Count(), messages) << log.Console();
}

// Fields align to 4 bytes from the start of the file's data, not of the object: an object placed 2 bytes
// into the data (legal; only our writer pads objects) reads its fields where they were written.
TEST_F(SerializedFileTest, FieldsAlignFromTheStartOfTheFileData)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    size_t size = 0;
    {
        BinaryWriteTransfer transfer(0);
        transfer.SetCacheWriter(sink);
        // Two filler bytes put the object at position 2, so the padding of its fields is worked
        // out from the start of the data. Content ending at position 9 is padded to 12; counted
        // from the object it would be 7 padded to 8, which is position 10.
        transfer.GetCachedWriter().Write(uint16_t(0xEEEE));
        m_One->SetName("one");
        m_One->m_Text = "odd";
        m_One->TransferWrite(transfer);
        // Includes the two filler bytes, which are taken off again where the range is set.
        size = transfer.GetCachedWriter().GetPosition();
        transfer.CompleteWriting();
    }
    DynamicArray<uint8_t> data(size, 0, kMemTempAlloc);
    // Joins the writer's blocks into one array, so the sink has to be alive up to here.
    MemoryCacherReadBlocks(sink.GetBlocks(), size, BlockMemoryCacheWriter::kBlockSize).Read(data.data(), 0, size);

    for (uint32_t version : {9u, 8u})
    {
        SerializedFileWriter writer(version);
        writer.AddObjectData(1, CLASS_LoadTestAsset, data.data(), data.size());
        // The only object's data starts the data: at 0 from the data offset, or right after the header.
        const int32_t start = version >= 9 ? 0 : int32_t(SerializedFileFormat::kHeaderSize);
        // Skips the filler. In version 9 the object starts at 2, counted from the data offset; in
        // version 8 it starts at 20 + 2 = 22, counted from the start of the file.
        writer.OverrideObjectRange(1, start + 2, int32_t(size - 2));
        LogCapture log;
        SerializedFile file;
        ASSERT_TRUE(Open(file, WriteToBytes(writer)));
        LoadTestAsset* one = Read(file, 1);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(log.Count(), 0u) << "version " << version << ": " << log.Console();
        EXPECT_EQ(one->m_Value, 11);
        EXPECT_EQ(one->m_Text, "odd");
        EXPECT_EQ(std::vector<uint8_t>(one->m_Payload.begin(), one->m_Payload.end()),
                  std::vector<uint8_t>(std::begin(kPayload), std::end(kPayload)));
    }
}

// The stored class number 1012 is read as 1011. No object can be produced for it, so GetAllFileIDs
// leaves the id out and reading it gives null and a message.
TEST_F(SerializedFileTest, UnproducibleClassIsReportedAndLegacyClassIsRenumbered)
{
    SerializedFileWriter writer;
    // An object of zero bytes is accepted on opening; the failure comes later, when the object is
    // to be produced.
    writer.AddObjectData(3, 1012, "", 0);
    writer.AddObject(1, *m_One);
    SerializedFile file;
    ASSERT_TRUE(Open(file, WriteToBytes(writer)));
    EXPECT_EQ(file.GetClassID(3), 1011);
    DynamicArray<int32_t> ids(kMemTempAlloc);
    file.GetAllFileIDs(ids);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], 1);
    LogCapture log;
    EXPECT_EQ(Read(file, 3), nullptr);
    EXPECT_TRUE(log.Contains("Could not produce class with ID 1011"));
}

// Starts with entries 1, 2, 4 and 5, where 4 is stored as destroyed. Marking 2 finds its entry and
// returns true. Marking 3 finds none, returns false and inserts a destroyed entry at index 2. Of
// the five entries, 1 and 5 are left for GetAllFileIDs.
TEST_F(SerializedFileTest, MarkDestroyedMarksOrInsertsInOrder)
{
    SerializedFileWriter writer;
    AddContent(writer);
    writer.AddDestroyedEntry(4, CLASS_LoadTestAsset);
    SerializedFile file;
    ASSERT_TRUE(Open(file, WriteToBytes(writer)));
    EXPECT_TRUE(file.HasDestroyedObjects());
    EXPECT_FALSE(file.IsAvailable(4));
    EXPECT_EQ(Read(file, 4), nullptr);

    EXPECT_TRUE(file.MarkDestroyed(2));
    EXPECT_FALSE(file.IsAvailable(2));
    EXPECT_FALSE(file.MarkDestroyed(3));
    ASSERT_EQ(file.GetObjects().size(), 5u);
    EXPECT_EQ(file.GetObjects()[2].localIdentifierInFile, 3);
    EXPECT_EQ(file.GetObjects()[2].isDestroyed, 1);
    DynamicArray<int32_t> ids(kMemTempAlloc);
    file.GetAllFileIDs(ids);
    EXPECT_EQ(ids.size(), 2u);
}

TEST_F(SerializedFileTest, MemoryBlocksReadLikeAFile)
{
    SerializedFileWriter writer;
    AddContent(writer);
    DynamicArray<uint8_t> bytes = WriteToBytes(writer);
    // A file at base offset 64 inside one memory block.
    DynamicArray<uint8_t> block(SerializedFile::kMemoryBlockSize, 0, kMemDefault);
    // There is a single block, so 64 + bytes.size() must not exceed kMemoryBlockSize.
    std::memcpy(block.data() + 64, bytes.data(), bytes.size());
    uint8_t* blocks[1] = {block.data()};
    SerializedFile file;
    // The third argument is the end of the file counted from the start of the block, not its
    // length: a 500-byte file at base 64 passes 564.
    ASSERT_TRUE(file.InitializeMemoryBlocks("memory", blocks, 64 + bytes.size(), 64, 0));
    EXPECT_TRUE(file.IsMemoryStream());
    EXPECT_EQ(Read(file, 2)->m_Value, 22);
}
TEST_F(SerializedFileTest, ManyObjectsReadAndDestroyedInAnyOrderLeaveTheirHeapAsItWas)
{
    constexpr int kCount = 3000;
    SerializedFileWriter writer;
    std::vector<std::string> names;
    for (int i = 0; i < kCount; ++i)
    {
        // The common names, short names and names of many lengths.
        std::string name = i % 7 == 0 ? "" : i % 7 == 1 ? "TextMesh" : std::string(size_t(i % 61), char('a' + i % 26));
        // By i % 7, a remainder of 0 gives an empty name and 1 gives TextMesh; the others get i %
        // 61 letters. So 9 gives nine times j, and 61 gives an empty name again.
        names.push_back(name);
        LoadTestAsset* asset = MakeTestAsset(CLASS_LoadTestAsset, i, "text");
        asset->SetName(name.c_str());
        asset->m_Payload.resize(size_t(i % 5), uint8_t(i));
        writer.AddObject(i + 1, *asset);
    }
    SerializedFile file;
    ASSERT_TRUE(Open(file, WriteToBytes(writer)));
    BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemBaseObject);
    // One round of reading and destroying. It must destroy all it read, since the next round uses
    // the same instance ids, 500000 to 505998. The lambda has to return void, because a failed
    // ASSERT leaves it with a plain return.
    auto readAndDestroy = [&] {
        std::vector<Object*> read;
        for (int i = 0; i < kCount; ++i)
        {
            Object* object = nullptr;
            // Unlike Read in the fixture, the default mode puts the object into the id map, and it
            // is released with DestroyObject instead of DeleteObject.
            file.ReadObject(i + 1, 500000 + 2 * i, kCreateObjectDefault, false, nullptr, object);
            ASSERT_NE(object, nullptr);
            LoadTestAsset* asset = static_cast<LoadTestAsset*>(object);
            ASSERT_STREQ(asset->GetName(), names[size_t(i)].c_str()) << i;
            ASSERT_EQ(asset->m_Value, i);
            ASSERT_EQ(asset->m_Payload.size(), size_t(i % 5));
            read.push_back(object);
        }
        // Destroyed in a scrambled order, half of them renamed first.
        for (size_t i = 0; i < read.size(); i += 2)
            read[i]->SetName(i % 4 == 0 ? "a renamed object with a longer name" : "x");
        // Gives each index a fixed partner: 1 swaps with 7919 % 3000 = 1919. Swapping keeps each
        // pointer in the list exactly once, so no object is destroyed twice, and the order is the
        // same in each run.
        for (size_t i = 0; i < read.size(); ++i)
            std::swap(read[i], read[(i * 7919) % read.size()]);
        for (Object* object : read)
            Object::DestroyObject(object);
    };
    // The id map lives in the same heap and grows and shrinks with the objects (one block that
    // changes size): after a first round has sized it, every block a round takes goes back.
    readAndDestroy();
    const size_t blocksBefore = heap->GetNumberOfAllocations();
    const size_t bytesBefore = heap->GetAllocatedMemorySize();
    readAndDestroy();
    EXPECT_EQ(heap->GetNumberOfAllocations(), blocksBefore);
    // Bytes may go down but not up, because the one block of the id map can change its size; the
    // number of blocks has to match exactly.
    EXPECT_LE(heap->GetAllocatedMemorySize(), bytesBefore);
}
} // namespace

namespace
{
// The objects of a file share the chunks the file carved them from, yet each is freed on its own and
// outlives the file; the heap is left as it was once the last goes.
TEST_F(SerializedFileTest, ObjectsOutliveTheirFileAndAreFreedOneByOne)
{
    constexpr int kCount = 2000;
    SerializedFileWriter writer;
    for (int i = 0; i < kCount; ++i)
    {
        LoadTestAsset* asset = MakeTestAsset(CLASS_LoadTestAsset, i, "text");
        asset->SetName(i % 3 == 0 ? "a name too long to be kept in place" : "short");
        writer.AddObject(i + 1, *asset);
    }
    const DynamicArray<uint8_t> bytes = WriteToBytes(writer);
    BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemBaseObject);
    // Taken before the file is opened and without a first round: objects read with
    // kCreateObjectFromNonMainThread stay out of the id map, so both numbers must match exactly at
    // the end.
    const size_t blocksBefore = heap->GetNumberOfAllocations();
    const size_t bytesBefore = heap->GetAllocatedMemorySize();
    std::vector<Object*> read;
    {
        SerializedFile file;
        ASSERT_TRUE(Open(file, bytes));
        for (int i = 0; i < kCount; ++i)
        {
            Object* object = nullptr;
            file.ReadObject(i + 1, 700000 + 2 * i, kCreateObjectFromNonMainThread, false, nullptr, object);
            ASSERT_NE(object, nullptr);
            read.push_back(object);
        }
        // A few go while the file is open, one renamed first.
        read[1]->SetName("renamed");
        // Deletes 1, 11, 21 and so on, 200 objects in all, and leaves null in their slots. The
        // renamed object 1 is the first of them, so the name check below does not meet the new
        // name.
        for (int i = 1; i < kCount; i += 10)
        {
            Object::DeleteObject(read[size_t(i)]);
            read[size_t(i)] = nullptr;
        }
    }
    // The SerializedFile is gone here; value, name and instance id must still be intact in the
    // 1800 objects left.
    for (int i = 0; i < kCount; ++i)
    {
        LoadTestAsset* asset = static_cast<LoadTestAsset*>(read[size_t(i)]);
        if (asset == nullptr)
            continue;
        ASSERT_EQ(asset->m_Value, i);
        ASSERT_STREQ(asset->GetName(), i % 3 == 0 ? "a name too long to be kept in place" : "short");
        ASSERT_EQ(asset->GetInstanceID(), 700000 + 2 * i);
    }
    // The nulls are shuffled along with the pointers, which is why the last loop tests for them.
    for (size_t i = 0; i < read.size(); ++i)
        std::swap(read[i], read[(i * 7919) % read.size()]);
    for (Object* object : read)
        if (object != nullptr)
            Object::DeleteObject(object);
    EXPECT_EQ(heap->GetNumberOfAllocations(), blocksBefore);
    EXPECT_EQ(heap->GetAllocatedMemorySize(), bytesBefore);
}
} // namespace
