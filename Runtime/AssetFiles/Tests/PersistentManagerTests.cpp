/*
 * Checks how the persistent manager turns a path and local id into an instance id, loads the
 * object when a pointer is dereferenced, and keeps ids stable while files close and reopen. Most
 * tests write two small files that refer to each other, destroy the objects they were written
 * from, and then reach them again through ids alone. The awake log shows what was really loaded,
 * and captured console text shows which failure was reported. The manager is global, so the
 * fixture creates and cleans it up around each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Runtime/AssetFiles/Tests/LoadTestObjects.h"
#include "Foundation/Files/File.h"
#include "Foundation/Strings/StringUtility.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"

namespace
{
class PersistentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartLoadTests();
        InitPersistentManager();
        m_A = m_Folder.Path("a.assets");
        m_B = m_Folder.Path("b.assets");
    }
    void TearDown() override
    {
        // The hook is static and may hold a lambda that captures a test's locals by reference, so
        // it must not survive the test. The objects are destroyed while the manager still exists.
        LoadTestAsset::ReadHook() = nullptr;
        DestroyTestObjects();
        CleanupPersistentManager();
    }
    PersistentManager& Manager() { return GetPersistentManager(); }
    // Gives an id without needing the object or even the file to exist; loading is left to Deref.
    InstanceID IDOf(const std::string& path, int32_t localID)
    {
        return Manager().InstanceIDFromPathAndLocalID(path.c_str(), localID);
    }
    // Converting the PPtr to a raw pointer is what triggers the load. The downcast is unchecked,
    // so the id must belong to a test class or resolve to null.
    static LoadTestAsset* Deref(InstanceID id) { return static_cast<LoadTestAsset*>(static_cast<Object*>(PPtr<Object>(id))); }

    // b: local 7 (77). a: local 1 (11) -> b:7, local 2 (22) -> a:1, local 3 (33) -> {5, 7}, which a lacks.
    void WriteTwoFiles()
    {
        LoadTestAsset* inB = MakeTestAsset(CLASS_LoadTestAsset, 77, "in b");
        SerializedFileWriter b;
        b.AddObject(7, *inB);
        ASSERT_TRUE(b.WriteToFile(m_B.c_str()));

        LoadTestAsset* one = MakeTestAsset(CLASS_LoadTestAsset, 11, "one");
        LoadTestAsset* two = MakeTestAsset(CLASS_LoadTestAsset, 22, "two");
        LoadTestAsset* three = MakeTestAsset(CLASS_LoadTestManager, 33, "three");
        // Serves just as a pointer target: mapping its id to file 5 makes the writer store a
        // reference to a file index that a does not list.
        LoadTestAsset* token = MakeTestAsset(CLASS_LoadTestAsset, 0);
        SerializedFileWriter a;
        // File index 0 means the file itself, so the first external reference, b, gets index 1.
        int32_t fileOfB = a.AddExternalReference(m_B.c_str());
        // An object outside this file needs a mapping to be written as a pair, here {1, 7}. The
        // reference from two to one needs none, because one is added to the same file under local
        // id 1.
        a.MapInstanceID(inB->GetInstanceID(), fileOfB, 7);
        a.MapInstanceID(token->GetInstanceID(), 5, 7);
        one->m_Ref = PPtr<Object>(inB);
        two->m_Ref = PPtr<Object>(one);
        three->m_Ref = PPtr<Object>(token);
        a.AddObject(1, *one);
        a.AddObject(2, *two);
        a.AddObject(3, *three);
        ASSERT_TRUE(a.WriteToFile(m_A.c_str()));
        // Only the files hold the objects from here on.
        DestroyTestObjects();
    }

    TemporaryFolder m_Folder;
    std::string m_A;
    std::string m_B;
};

TEST_F(PersistentManagerTest, ExternalReferencesResolveLazily)
{
    WriteTwoFiles();
    InstanceID oneID = IDOf(m_A, 1);
    LoadTestAsset* one = Deref(oneID);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->m_Value, 11);
    EXPECT_TRUE(one->IsPersistent());
    // WriteTwoFiles left the log empty, so a single record proves that loading one did not also
    // awake the object it refers to.
    std::vector<AwakeRecord> awakes = LoadTestAsset::TakeAwakeLog();
    ASSERT_EQ(awakes.size(), 1u);
    EXPECT_EQ(awakes[0].mode, 1);

    // The referenced object has its id but neither it nor its file is loaded until dereferenced.
    InstanceID target = one->m_Ref.GetInstanceID();
    EXPECT_NE(target, 0);
    // This lookup finds objects already in memory and does not load, unlike Deref, so it can be
    // used to check that nothing was loaded yet.
    EXPECT_EQ(Object::IDToPointerNoLock(target), nullptr);
    EXPECT_FALSE(Manager().IsStreamLoaded(m_B.c_str()));
    LoadTestAsset* inB = Deref(target);
    ASSERT_NE(inB, nullptr);
    EXPECT_EQ(inB->m_Value, 77);
    EXPECT_TRUE(Manager().IsStreamLoaded(m_B.c_str()));
    // The id reached through a's external reference and the one asked for by path are the same, so
    // both routes lead to one object.
    EXPECT_EQ(IDOf(m_B, 7), target);

    EXPECT_EQ(Deref(IDOf(m_A, 2))->m_Ref.GetInstanceID(), oneID);
    // A file id the file does not have resolves to nothing.
    EXPECT_EQ(Deref(IDOf(m_A, 3))->m_Ref.GetInstanceID(), 0);
}

TEST_F(PersistentManagerTest, PathsDifferingInCaseNameOneFile)
{
    EngineString mixed("Data/Level.Assets");
    // With true an unknown path is given an index; with false it is just looked up, and an unknown
    // one yields -1 as below. The first spelling is the one kept, so later lookups in other cases
    // still return "Data/Level.Assets".
    int index = Manager().FileIndexFromPath(mixed.c_str(), true);
    EXPECT_EQ(Manager().FileIndexFromPath("data/level.assets", false), index);
    EXPECT_EQ(Manager().FileIndexFromPath("DATA/LEVEL.ASSETS", true), index);
    EXPECT_EQ(Manager().PathFromFileIndex(index), mixed);
    EXPECT_EQ(Manager().FileIndexFromPath("data/other", false), -1);
    EXPECT_EQ(Manager().IdentifierFromFileIndex(index).pathName, mixed);
}

TEST_F(PersistentManagerTest, UnloadAndReopenKeepsInstanceIDs)
{
    WriteTwoFiles();
    InstanceID oneID = IDOf(m_A, 1);
    InstanceID twoID = IDOf(m_A, 2);
    ASSERT_NE(Deref(oneID), nullptr);
    // Closing the file leaves its loaded objects alive, which is why one can still be found by id
    // further down.
    Manager().UnloadStream(m_A.c_str());
    EXPECT_FALSE(Manager().IsStreamLoaded(m_A.c_str()));

    // An object not loaded before: its file reopens and it gets the id it was given.
    LoadTestAsset* two = Deref(twoID);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetInstanceID(), twoID);
    EXPECT_EQ(IDOf(m_A, 1), oneID);

    // An object unloaded from memory comes back under its old id.
    Manager().UnloadStream(m_A.c_str());
    // The object is unregistered and deleted directly, with object creation locked. DestroyObject
    // would not do here: it also makes the manager forget the id, as
    // DestroyedObjectsLeaveTheirFile checks, and the object could not be loaded again.
    LockObjectCreation();
    Object* one = Object::IDToPointerNoLock(oneID);
    Object::UnregisterObject(one);
    Object::DeleteObject(one);
    UnlockObjectCreation();
    LoadTestAsset* again = Deref(oneID);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInstanceID(), oneID);
    EXPECT_EQ(again->m_Value, 11);
    // two was never reloaded and still holds the same id, which now leads to the new object.
    EXPECT_EQ(two->m_Ref.GetInstanceID(), oneID);
}

TEST_F(PersistentManagerTest, UnloadUnusedStreamsKeepsFilesFromMemory)
{
    WriteTwoFiles();
    LoadTestAsset* inC = MakeTestAsset(CLASS_LoadTestAsset, 99);
    SerializedFileWriter c;
    c.AddObject(1, *inC);
    DynamicArray<uint8_t> bytes = WriteToBytes(c);
    DestroyTestObjects();
    // Memory streams are passed as an array of blocks of this size. The file has to fit in one
    // block for the copy below, and the true length is passed separately, so the zero padding is
    // not counted.
    DynamicArray<uint8_t> block(SerializedFile::kMemoryBlockSize, 0, kMemDefault);
    std::memcpy(block.data(), bytes.data(), bytes.size());
    uint8_t* blocks[1] = {block.data()};
    // Nothing is written to disk under this path, so the value 99 can come just from the memory
    // block.
    std::string pathC = m_Folder.Path("c-in-memory");

    ASSERT_TRUE(Manager().LoadStreamFromMemory(pathC.c_str(), blocks, 0, bytes.size()));
    EXPECT_TRUE(Manager().IsMemoryLoadedPath(pathC.c_str()));
    EXPECT_EQ(Deref(IDOf(pathC, 1))->m_Value, 99);
    // Asking for the files opens them. With c that makes three loaded, of which two are unloaded
    // and one stays, the counts expected in the log line.
    ASSERT_NE(Manager().GetSerializedFile(m_A.c_str()), nullptr);
    ASSERT_NE(Manager().GetSerializedFile(m_B.c_str()), nullptr);

    LogCapture log;
    Manager().UnloadUnusedStreams();
    EXPECT_NE(log.Console().find("Unloading 2 Unused Serialized files (Serialized files now loaded: 1 / Dirty serialized files: 0)\n"),
              std::string::npos);
    EXPECT_FALSE(Manager().IsStreamLoaded(m_A.c_str()));
    EXPECT_TRUE(Manager().IsStreamLoaded(pathC.c_str()));
    Manager().UnloadStream(pathC.c_str());
    EXPECT_FALSE(Manager().IsMemoryLoadedPath(pathC.c_str()));

    // Bytes that do not parse are refused.
    block[8] = 0xFF;
    // The path was unloaded above, so the refusal is not due to it being in use.
    EXPECT_FALSE(Manager().LoadStreamFromMemory(pathC.c_str(), blocks, 0, bytes.size()));
}

TEST_F(PersistentManagerTest, MissingFileResolvesToNullUntilItExists)
{
    // The id is handed out before the file exists. The failed load is not remembered, so the same
    // id resolves once WriteTwoFiles has created the file.
    InstanceID id = IDOf(m_A, 1);
    EXPECT_EQ(Deref(id), nullptr);
    EXPECT_FALSE(Manager().IsObjectAvailable(id));
    WriteTwoFiles();
    EXPECT_TRUE(Manager().IsObjectAvailable(id));
    ASSERT_NE(Deref(id), nullptr);
    EXPECT_EQ(Deref(id)->GetInstanceID(), id);
}

TEST_F(PersistentManagerTest, ReloadFromDiskRestoresFieldsAndReportsFailures)
{
    WriteTwoFiles();
    LoadTestAsset* one = Deref(IDOf(m_A, 1));
    // Differs from the stored 11, so the reload has something visible to restore.
    one->m_Value = 1000;
    // Drops the record of the first load, so the one counted below comes from the reload.
    LoadTestAsset::TakeAwakeLog();
    EXPECT_TRUE(Manager().ReloadFromDisk(one));
    EXPECT_EQ(one->m_Value, 11);
    EXPECT_EQ(LoadTestAsset::TakeAwakeLog().size(), 1u);

    LogCapture log;
    LoadTestAsset* made = MakeTestAsset(CLASS_LoadTestAsset, 5);
    EXPECT_FALSE(Manager().ReloadFromDisk(made));
    EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));

    // The stream is closed before the file is deleted, so the reload has to reopen it and fails
    // there. The object keeps the values it had.
    Manager().UnloadStream(m_A.c_str());
    DeleteFileOrDirectory(m_A);
    EXPECT_FALSE(Manager().ReloadFromDisk(one));
    EXPECT_TRUE(log.Contains("Trying to reload asset but can't find object on disk"));
    EXPECT_EQ(one->m_Value, 11);
}

TEST_F(PersistentManagerTest, DestroyedObjectsLeaveTheirFile)
{
    WriteTwoFiles();
    InstanceID id = IDOf(m_A, 2);
    EXPECT_TRUE(Manager().IsObjectAvailable(id));
    // IDOf gives an id for local id 4 as well, but a holds just 1, 2 and 3, so having an id does
    // not mean the object exists.
    EXPECT_FALSE(Manager().IsObjectAvailable(IDOf(m_A, 4)));
    // Destroying drops both sides: the manager's mapping from id to file position and the entry
    // for local id 2 in the open file. Asking for the same path and local id afterwards therefore
    // yields null.
    Object::DestroyObject(Deref(id));
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(Manager().InstanceIDToSerializedObjectIdentifier(id, identifier));
    EXPECT_FALSE(Manager().IsObjectAvailable(id));
    EXPECT_FALSE(Manager().GetSerializedFile(m_A.c_str())->IsAvailable(2));
    EXPECT_EQ(Deref(IDOf(m_A, 2)), nullptr);
}

TEST_F(PersistentManagerTest, BuiltinPathIsRecognisedBeforeRemapping)
{
    LoadTestAsset* asset = MakeTestAsset(CLASS_LoadTestAsset, 3);
    SerializedFileWriter writer;
    writer.SetEngineVersion("9.9.9x9");
    writer.AddObject(1, *asset);
    std::string builtin = m_Folder.Path("builtin");
    ASSERT_TRUE(writer.WriteToFile(builtin.c_str()));
    DestroyTestObjects();

    // The remap is set in lower case and asked for in mixed case, so matching ignores case.
    Manager().SetPathRemap("library/zanth default resources", builtin.c_str());
    EXPECT_EQ(Manager().RemapPath("Library/Zanth Default Resources"), EngineString(builtin.c_str()));
    LoadTestAsset* loaded = Deref(IDOf("Library/Zanth Default Resources", 1));
    ASSERT_NE(loaded, nullptr);
    // The flags follow from the path that was asked for, not from the file it is remapped to,
    // whose own path is an ordinary one in the temporary folder.
    EXPECT_EQ(loaded->GetHideFlags(), 0xF);

    Manager().SetPathRemap("library/zanth default resources", "");
    EXPECT_EQ(Manager().RemapPath("library/zanth default resources"), PathToAbsolutePath("library/zanth default resources"));
    // Case is ignored but the whole name must match: one extra character at the end is enough to
    // fail.
    EXPECT_TRUE(PersistentManager::IsBuiltinResourcePath("LIBRARY/zanth_web_old"));
    EXPECT_FALSE(PersistentManager::IsBuiltinResourcePath("library/zanth_web_old2"));
}

// A pointer written while a file is being read names objects of files it does not reference yet
// through a new external reference.
TEST_F(PersistentManagerTest, MakingAFileAndPathIDAddsAnExternalReference)
{
    WriteTwoFiles();
    InstanceID inB = IDOf(m_B, 7);
    InstanceID two = IDOf(m_A, 2);
    InstanceID elsewhere = IDOf(m_Folder.Path("elsewhere"), 4);
    std::vector<LocalSerializedObjectIdentifier> made;
    bool once = false;
    // The calls are made from the hook because file indices are relative to the file being read,
    // here a. The flag keeps further reads from adding to the list.
    LoadTestAsset::ReadHook() = [&](LoadTestAsset&) {
        if (once)
            return;
        once = true;
        // Already external 1 of a, so the result is {1, 7} and nothing is added.
        made.push_back(Manager().MakeFileAndPathID(inB));
        // Lives in a itself, hence file index 0.
        made.push_back(Manager().MakeFileAndPathID(two));
        // Not referenced by a yet, so it is appended as file 2. The repeated call finds that entry
        // again instead of adding a third.
        made.push_back(Manager().MakeFileAndPathID(elsewhere));
        made.push_back(Manager().MakeFileAndPathID(elsewhere));
        // An id that belongs to no file gives {0, 0}, the null reference.
        made.push_back(Manager().MakeFileAndPathID(-12345));
    };
    ASSERT_NE(Deref(IDOf(m_A, 1)), nullptr);
    ASSERT_EQ(made.size(), 5u);
    EXPECT_EQ(made[0].localSerializedFileIndex, 1);
    EXPECT_EQ(made[0].localIdentifierInFile, 7);
    EXPECT_EQ(made[1].localSerializedFileIndex, 0);
    EXPECT_EQ(made[1].localIdentifierInFile, 2);
    EXPECT_EQ(made[2].localSerializedFileIndex, 2);
    EXPECT_EQ(made[2].localIdentifierInFile, 4);
    EXPECT_EQ(made[3].localSerializedFileIndex, 2);
    EXPECT_EQ(made[4].localSerializedFileIndex, 0);
    EXPECT_EQ(made[4].localIdentifierInFile, 0);
    const FileIdentifierList& externals = Manager().GetSerializedFile(m_A.c_str())->GetExternalRefs();
    // The list leaves out the file itself, so file index 2 is found at position 1.
    ASSERT_EQ(externals.size(), 2u);
    EXPECT_EQ(std::string(externals[1].pathName.c_str()), m_Folder.Path("elsewhere"));
}
} // namespace
