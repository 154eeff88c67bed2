/*
 * Tests asset bundles from the bytes of a container to the loaded objects. Serialized files are
 * built in memory, packed by MakeContainer and fed to a loader, which publishes them to the global
 * persistent manager under "archive:/" paths; AssetBundle and PPtr then read objects back from
 * there. Objects made for writing are destroyed before the loading starts, so what a test finds
 * later came from the container. The first group covers lookup, preloading, lifetime and partial
 * downloads, the second how names inside a container resolve and that they do not reach local
 * files.
 */
#include <gtest/gtest.h>

#include <future>

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Foundation/Files/File.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Streaming/AssetBundleLoading.h"
#include "Runtime/Streaming/FileStream.h"
#include "Runtime/Streaming/Tests/BundleTestSupport.h"
#include "Runtime/Streaming/Tests/StreamingTestSupport.h"

namespace
{
// The namespace prefix followed by the name the bundle's file has in the containers built here.
const char* const kBundlePath = "archive:/CAB-bundle";

template<class T>
T* Make(int classID)
{
    // The cast is unchecked, so T has to be the class that classID names.
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

BundleTestAsset* MakeAsset(int32_t value, const char* name = "")
{
    BundleTestAsset* asset = Make<BundleTestAsset>(CLASS_BundleTestAsset);
    asset->m_Value = value;
    asset->SetName(name);
    return asset;
}

// Looks among the objects already in memory. Following a PPtr, as ValueReferredBy does, would load
// the object and spoil the question.
bool IsLoaded(const char* path, int32_t localID)
{
    return Object::IDToPointerNoLock(GetPersistentManager().InstanceIDFromPathAndLocalID(path, localID)) != nullptr;
}

class AssetBundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartBundleTests();
        InstallClassIDScriptHooks();
    }
    void TearDown() override
    {
        DestroyBundleTestObjects();
        SetIAssetBundleScripting(nullptr);
    }

    // One serialized file: the bundle (1), "hero" (2) with its preload objects (3, 4), an object
    // outside every range (5), a game object (6) with a component (7) stored under "hero" too, and an
    // asset under a key with upper-case letters.
    static std::vector<uint8_t> WriteBundleFile()
    {
        AssetBundle* bundle = Make<AssetBundle>(ClassID(AssetBundle));
        BundleTestAsset* hero = MakeAsset(1, "Hero");
        BundleTestAsset* first = MakeAsset(11);
        BundleTestAsset* second = MakeAsset(12);
        BundleTestAsset* outside = MakeAsset(13);
        GameObject* gameObject = Make<GameObject>(ClassID(GameObject));
        BundleTestComponent* component = Make<BundleTestComponent>(CLASS_BundleTestComponent);
        component->m_Value = 7;
        gameObject->AddComponentNoAwake(component);

        bundle->SetName("bundle");
        bundle->m_RuntimeCompatibility = 7;
        // Gives table index 0 to local id 3, index 1 to id 4 and index 2 to id 5; the ranges below
        // are in terms of these indices.
        for (Object* preload : {static_cast<Object*>(first), static_cast<Object*>(second), static_cast<Object*>(outside)})
            bundle->m_PreloadTable.push_back(PPtr<Object>(preload));
        // The range of index 0 and size 2 covers ids 3 and 4 and stops short of id 5. The same key
        // is used again on the next line with an empty range, so a lookup by name has to choose by
        // type.
        bundle->m_Container.emplace("hero", AssetInfo{0, 2, PPtr<Object>(hero)});
        bundle->m_Container.emplace("hero", AssetInfo{2, 0, PPtr<Object>(gameObject)});
        bundle->m_Container.emplace("Upper", AssetInfo{0, 0, PPtr<Object>(hero)});
        bundle->m_MainAsset = AssetInfo{0, 2, PPtr<Object>(hero)};
        bundle->m_ScriptCompatibility.push_back(AssetBundleScriptInfo{"Mover", "Corlith", "Assembly-CSharp", 0xC0FFEEu});
        bundle->m_ClassCompatibility.push_back({1, 4u});

        SerializedFileWriter writer;
        // These local ids are what the tests pass to IsLoaded and to the persistent manager, so
        // they must stay in step.
        writer.AddObject(1, *bundle);
        writer.AddObject(2, *hero);
        writer.AddObject(3, *first);
        writer.AddObject(4, *second);
        writer.AddObject(5, *outside);
        writer.AddObject(6, *gameObject);
        writer.AddObject(7, *component);
        std::vector<uint8_t> bytes = WriteSerializedFile(writer);
        // With the originals gone, an object found later must have been read from the bytes.
        DestroyBundleTestObjects();
        return bytes;
    }
};

TEST_F(AssetBundleTest, ABundleLoadedFromMemoryServesAssetsByNameAndType)
{
    const std::vector<uint8_t> file = WriteBundleFile();
    // The stored and the compressed form must give the same results.
    for (bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed ? "compressed" : "stored");
        LoaderScope loader;
        FeedLoader(*loader, MakeContainer({{"CAB-bundle", file}}, compressed), 0, true);
        loader->CompleteSynchronously();
        ASSERT_TRUE(loader->IsDone());
        AssetBundle* bundle = CreateAssetBundleFromLoader(*loader);
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->GetLoader(), loader.Get());
        ASSERT_NE(bundle->GetNameList(), nullptr);
        EXPECT_EQ(bundle->GetNameList()->names.size(), 1u);
        EXPECT_EQ(bundle->m_RuntimeCompatibility, 7u);
        ASSERT_EQ(bundle->m_ScriptCompatibility.size(), 1u);
        EXPECT_EQ(bundle->m_ScriptCompatibility[0].assemblyName, "Assembly-CSharp");
        EXPECT_EQ(bundle->m_ScriptCompatibility[0].hash, 0xC0FFEEu);
        EXPECT_EQ(bundle->m_ClassCompatibility.size(), 1u);
        // A second request for the same loader hands out the bundle that exists instead of making
        // another.
        EXPECT_EQ(CreateAssetBundleFromLoader(*loader), bundle);

        // The preload range of the asset found is loaded with it, and nothing else.
        EXPECT_FALSE(IsLoaded(kBundlePath, 3));
        // The request is lowered before the comparison, so "HeRo" finds the key "hero".
        Object* hero = AssetBundle::Load(*bundle, "HeRo", TypeOf(CLASS_BundleTestAsset));
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(static_cast<BundleTestAsset*>(hero)->m_Value, 1);
        EXPECT_TRUE(IsLoaded(kBundlePath, 3));
        EXPECT_TRUE(IsLoaded(kBundlePath, 4));
        // Id 5 sits at index 2 of the preload table, just past the range of 0 and 2.
        EXPECT_FALSE(IsLoaded(kBundlePath, 5));
        EXPECT_EQ(AssetBundle::LoadScriptObject(*bundle, "hero", TypeOf(CLASS_BundleTestAsset)), reinterpret_cast<ScriptingObjectPtr>(hero));

        // The second asset of the name: a component type finds the game object's component, the game
        // object type the game object itself.
        Object* component = AssetBundle::Load(*bundle, "hero", TypeOf(CLASS_BundleTestComponent));
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->GetClassID(), CLASS_BundleTestComponent);
        EXPECT_EQ(static_cast<BundleTestComponent*>(component)->m_Value, 7);
        Object* gameObject = AssetBundle::Load(*bundle, "hero", TypeOf(ClassID(GameObject)));
        ASSERT_NE(gameObject, nullptr);
        EXPECT_EQ(gameObject->GetClassID(), ClassID(GameObject));

        // Keys are compared with the lowered request: a key stored in upper case is never found.
        EXPECT_EQ(AssetBundle::Load(*bundle, "Upper", TypeOf(CLASS_BundleTestAsset)), nullptr);
        EXPECT_EQ(AssetBundle::Load(*bundle, "villain", TypeOf(CLASS_BundleTestAsset)), nullptr);
        // The name matches twice, but neither the asset nor the game object answers to this type,
        // so the result is null.
        EXPECT_EQ(AssetBundle::Load(*bundle, "hero", TypeOf(ClassID(Transform))), nullptr);
        // The next round loads the same path and first expects id 3 not to be in memory, which
        // needs a clean start.
        DestroyBundleTestObjects();
    }
}

TEST_F(AssetBundleTest, PreloadRangesOutsideThePreloadTableAreRefused)
{
    const std::vector<uint8_t> file = WriteBundleFile();
    LoaderScope loader;
    FeedLoader(*loader, MakeContainer({{"CAB-bundle", file}}, false), 0, true);
    loader->CompleteSynchronously();
    AssetBundle* bundle = CreateAssetBundleFromLoader(*loader);
    ASSERT_NE(bundle, nullptr);
    ASSERT_EQ(bundle->m_PreloadTable.size(), 3u);

    // The table has 3 entries. A negative index or size is refused, as are 2+2 and 0+4, which both
    // end at 4. The INT_MAX cases would overflow a 32-bit sum of index and size, so they catch a
    // check that simply adds the two.
    const AssetInfo refused[] = {{-1, 1, {}}, {0, -1, {}}, {2, 2, {}}, {0, 4, {}}, {INT_MAX, 1, {}}, {1, INT_MAX, {}}};
    for (const AssetInfo& info : refused)
    {
        SCOPED_TRACE(std::to_string(info.preloadIndex) + "+" + std::to_string(info.preloadSize));
        EXPECT_FALSE(bundle->IsPreloadRangeValid(info));
        EXPECT_FALSE(AssetBundle::LoadPreloadRange(*bundle, info));
    }
    // A refused range must load nothing, not even the part of it that lies inside the table: 2+2
    // would otherwise bring in id 5.
    for (int32_t localID : {3, 4, 5})
        EXPECT_FALSE(IsLoaded(kBundlePath, localID));

    // An empty range at the very end of the table is valid and loads nothing.
    EXPECT_TRUE(AssetBundle::LoadPreloadRange(*bundle, AssetInfo{3, 0, {}}));
    // Index 2 with size 1 is the last valid range and loads id 5 alone.
    EXPECT_TRUE(AssetBundle::LoadPreloadRange(*bundle, AssetInfo{2, 1, {}}));
    EXPECT_FALSE(IsLoaded(kBundlePath, 3));
    EXPECT_TRUE(IsLoaded(kBundlePath, 5));
}

TEST_F(AssetBundleTest, ANewBundleAndItsSerializedForm)
{
    AssetBundle* bundle = Make<AssetBundle>(ClassID(AssetBundle));
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
    EXPECT_EQ(bundle->GetHideFlags(), 4);
    EXPECT_TRUE(bundle->HasOwnUnloadRule());
    EXPECT_STREQ(Object::ClassIDToString(ClassID(AssetBundle)), "AssetBundle");
    EXPECT_EQ(Object::GetSuperClassID(ClassID(AssetBundle)), ClassID(NamedObject));

    TypeTree tree;
    TypeTreeGenerateTransfer transfer(tree, 0, bundle, 0);
    bundle->TransferTypeTree(transfer);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    // The list is compared in order, so a renamed, retyped or moved field shows up here as a
    // change of the serialized form.
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name:string", "m_PreloadTable:vector", "m_Container:map",
                                                "m_MainAsset:AssetInfo", "m_ScriptCompatibility:vector",
                                                "m_ClassCompatibility:vector", "m_RuntimeCompatibility:unsigned int"}));
    // m_Container: Array, then its size and data, a pair of the name and the asset.
    const TypeTree& array = std::next(tree.m_Children.begin(), 2)->m_Children.front();
    const TypeTree& pair = array.m_Children.back();
    std::vector<std::string> pairFields;
    for (const TypeTree& child : pair.m_Children)
        pairFields.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    EXPECT_STREQ(pair.m_Type.c_str(), "pair");
    EXPECT_EQ(pairFields, (std::vector<std::string>{"first:string", "second:AssetInfo"}));
}

TEST_F(AssetBundleTest, TheBundleKeepsItsLoaderAndItsFilesUntilItIsDestroyed)
{
    const std::vector<uint8_t> file = WriteBundleFile();
    AssetBundle* bundle = nullptr;
    {
        // The scope ends the test's own hold on the loader while the bundle lives on.
        LoaderScope loader;
        FeedLoader(*loader, MakeContainer({{"CAB-bundle", file}}, true), 0, true);
        loader->CompleteSynchronously();
        bundle = CreateAssetBundleFromLoader(*loader);
        ASSERT_NE(bundle, nullptr);
    }
    // The download's reference is gone; the bundle's keeps the blocks its file is read from.
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded(kBundlePath));
    // Loading now works only if the bundle has kept the file's memory alive.
    Object* hero = AssetBundle::Load(*bundle, "hero", TypeOf(CLASS_BundleTestAsset));
    ASSERT_NE(hero, nullptr);
    Object::DestroyObject(bundle);
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(kBundlePath));
    EXPECT_FALSE(GetPersistentManager().IsMemoryLoadedPath(kBundlePath));
    // Objects already loaded stay; nothing more is read from the freed memory.
    EXPECT_EQ(static_cast<BundleTestAsset*>(hero)->m_Value, 1);
    // Id 5 was not preloaded with "hero", so resolving it would need the file, which went with the
    // bundle.
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(GetPersistentManager().InstanceIDFromPathAndLocalID(kBundlePath, 5))), nullptr);
}

// A bundle is destroyed under the object lock (clean-up and unused-asset passes hold it around many
// deletions); its loader's tear-down takes the loader and persistent-manager locks, which rank first,
// so it runs only once the lock is dropped.
TEST_F(AssetBundleTest, TheLastBundleReleasesItsLoaderAfterTheObjectLockIsDropped)
{
    const std::vector<uint8_t> file = WriteBundleFile();
    AssetBundle* bundle = nullptr;
    {
        LoaderScope loader;
        FeedLoader(*loader, MakeContainer({{"CAB-bundle", file}}, true), 0, true);
        loader->CompleteSynchronously();
        bundle = CreateAssetBundleFromLoader(*loader);
        ASSERT_NE(bundle, nullptr);
    }
    // From here to the unlock this thread plays the part of a clean-up pass that deletes objects
    // under the lock.
    LockObjectCreation();
    // As the clean-up passes delete their objects.
    Object::UnregisterObject(bundle);
    Object::DeleteObject(bundle);
    // Asked from another thread: this one holds the object lock, which ranks after the manager's.
    const bool loadedUnderLock =
        std::async(std::launch::async, [] { return GetPersistentManager().IsStreamLoaded(kBundlePath); }).get();
    // True is the wanted answer: the bundle object is deleted, but its file is still published
    // because the tear-down is put off.
    EXPECT_TRUE(loadedUnderLock) << "torn down under the object lock";
    // The postponed tear-down has run by the time this returns, so the checks below need no
    // waiting.
    UnlockObjectCreation();
    EXPECT_FALSE(IsObjectCreationLockedOnThisThread());
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(kBundlePath));
    EXPECT_FALSE(GetPersistentManager().IsMemoryLoadedPath(kBundlePath));
}

TEST_F(AssetBundleTest, TheBundleLoadsWhileTheRestOfItsContainerStillDownloads)
{
    // The bundle's file is the first level; a second serialized file, padded to several chunks,
    // follows as the second level.
    std::vector<uint8_t> second;
    {
        BundleTestAsset* asset = MakeAsset(21);
        SerializedFileWriter writer;
        writer.AddObject(1, *asset);
        second = WriteSerializedFile(writer);
        DestroyBundleTestObjects();
    }
    // Four chunks of padding make sure that the first two chunks of the container cannot hold the
    // whole second file.
    second.resize(second.size() + 4 * size_t(kWebStreamChunkSize), 0);
    const std::vector<uint8_t> container = MakeContainer({{"CAB-bundle", WriteBundleFile()}, {"CAB-second", second}}, false);

    LoaderScope loader;
    loader->SetPublishFiles(true);
    const size_t firstPart = 2 * size_t(kWebStreamChunkSize);
    // The last argument is false because more data follows; the rest is fed further down with
    // true.
    FeedLoader(*loader, std::vector<uint8_t>(container.begin(), container.begin() + firstPart), 0, false);
    // The data is processed in the background, so the test waits until the stream has reached the
    // end of the first level. The stream is tested for null before it is used, since it may not
    // exist yet.
    ASSERT_TRUE(WaitFor([&] { return loader->GetBytesWritten() > 0 && loader->GetStream() != nullptr &&
                                     loader->GetStream()->GetAvailableSize() >= loader->GetHeader().levels[0].second; }));
    // Files are published by the update and not by the arrival of data, so it is called by hand
    // here.
    WebStreamLoader::UpdateAll();
    EXPECT_EQ(loader->GetLevelsAvailable(), 1);
    // Done means that the bundle can be used; the second level is still missing at this point.
    EXPECT_TRUE(loader->IsDone());
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded(kBundlePath));
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-second"));
    AssetBundle* bundle = CreateAssetBundleFromLoader(*loader);
    ASSERT_NE(bundle, nullptr);
    EXPECT_NE(AssetBundle::Load(*bundle, "hero", TypeOf(CLASS_BundleTestAsset)), nullptr);

    // Continues at exactly the byte where the first part stopped.
    FeedLoader(*loader, std::vector<uint8_t>(container.begin() + firstPart, container.end()), 0, true);
    loader->CompleteSynchronously();
    ASSERT_FALSE(loader->HasError()) << loader->GetError();
    EXPECT_EQ(loader->GetLevelsAvailable(), 2);
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded("archive:/CAB-second"));
    EXPECT_EQ(loader->GetPublishedPaths().size(), 2u);
}

TEST_F(AssetBundleTest, AContainerThatFailsLateTakesBackTheFilesItPublished)
{
    // Plain filler that is not a serialized file; it makes the container long enough to be cut off
    // after its first level.
    std::vector<uint8_t> second(4 * size_t(kWebStreamChunkSize), 7);
    const std::vector<uint8_t> container = MakeContainer({{"CAB-bundle", WriteBundleFile()}, {"padding", second}}, false);
    LoaderScope loader;
    loader->SetPublishFiles(true);
    FeedLoader(*loader, std::vector<uint8_t>(container.begin(), container.begin() + 2 * size_t(kWebStreamChunkSize)), 0, false);
    ASSERT_TRUE(WaitFor([&] { return loader->GetBytesWritten() > kWebStreamChunkSize; }));
    WebStreamLoader::UpdateAll();
    // The bundle's file must be visible before the failure, or the test would not show that it is
    // taken back.
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded(kBundlePath));

    // The download ends early: the body is short and none of the container is served any more.
    loader->Feed(nullptr, 0, true);
    loader->CompleteSynchronously();
    EXPECT_EQ(loader->GetError(), kErrorBadFileLength);
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(kBundlePath));
    // A loader that has failed gives no bundle, although its first level had arrived in full.
    EXPECT_EQ(CreateAssetBundleFromLoader(*loader), nullptr);
}

// ----- the namespace of downloaded files -----

class ArchiveNamespaceTest : public AssetBundleTest
{
};

// The path from the current directory to an absolute path, climbing with "..".
std::string RelativeFromCurrentDirectory(const std::string& absolute)
{
    std::string climb;
    // Relative paths resolve against the engine's current directory, or the process's while unset.
    std::string current = GetCurrentDirectory().c_str();
    if (current.empty())
    {
        char buffer[4096];
        current = getcwd(buffer, sizeof(buffer)) ? buffer : "/";
    }
    // One step up for each slash: from "/home/me" the climb is "../../", so "/tmp/a" becomes
    // "../../tmp/a". A step too many does no harm, because ".." at the root stays at the root.
    for (char c : current)
        if (c == '/')
            climb += "../";
    return climb + absolute.substr(1);
}

std::vector<uint8_t> FileWithOneAsset(int32_t value)
{
    BundleTestAsset* asset = MakeAsset(value);
    SerializedFileWriter writer;
    writer.AddObject(1, *asset);
    std::vector<uint8_t> bytes = WriteSerializedFile(writer);
    DestroyBundleTestObjects();
    return bytes;
}

// A file whose assets 1, 2, ... refer to local id 1 of each of the given external paths in turn.
std::vector<uint8_t> FileReferring(const std::vector<std::string>& externals)
{
    SerializedFileWriter writer;
    std::vector<BundleTestAsset*> made;
    for (size_t i = 0; i < externals.size(); ++i)
    {
        BundleTestAsset* target = MakeAsset(0);
        const int32_t fileID = writer.AddExternalReference(externals[i].c_str());
        writer.MapInstanceID(target->GetInstanceID(), fileID, 1);
        BundleTestAsset* referrer = MakeAsset(int32_t(i));
        referrer->m_Ref = PPtr<Object>(target);
        made.push_back(referrer);
        // Local ids start at 1, so the external path at index 0 is used by asset 1.
        writer.AddObject(int32_t(i + 1), *referrer);
    }
    std::vector<uint8_t> bytes = WriteSerializedFile(writer);
    DestroyBundleTestObjects();
    return bytes;
}

int32_t ValueReferredBy(int32_t localID)
{
    BundleTestAsset* referrer = static_cast<BundleTestAsset*>(
        static_cast<Object*>(PPtr<Object>(GetPersistentManager().InstanceIDFromPathAndLocalID("archive:/refs.assets", localID))));
    // Two different negative results tell the failures apart: -1 when the referring asset itself
    // is missing, -2 when it loaded but its reference leads to nothing. The values stored in the
    // files are not negative.
    if (referrer == nullptr)
        return -1;
    BundleTestAsset* target = static_cast<BundleTestAsset*>(static_cast<Object*>(referrer->m_Ref));
    return target != nullptr ? target->m_Value : -2;
}

TEST_F(ArchiveNamespaceTest, DownloadedFileNamesNeverReachLocalFilesOrShadowTheEngineFiles)
{
    PersistentManager& manager = GetPersistentManager();
    TemporaryFolder folder;
    const std::string secret = folder / "secret.assets";
    const std::string builtin = folder / "builtin.assets";
    // The values identify the source of an answer: 666 is the local file, 555 the built-in
    // resources, and 1 and 2 the container's own files. A 666 would mean that a reference had
    // reached the disk.
    WriteBytesToFile(FileWithOneAsset(666).data(), FileWithOneAsset(666).size(), secret);
    const std::vector<uint8_t> builtinBytes = FileWithOneAsset(555);
    WriteBytesToFile(builtinBytes.data(), builtinBytes.size(), builtin);
    // Makes the built-in name lead to the file on disk, so that the container's file of the same
    // name has something to compete with.
    manager.SetPathRemap("library/zanth default resources", builtin.c_str());

    // The position in this list plus one is the local id passed to ValueReferredBy below.
    const std::vector<std::string> externals = {secret, RelativeFromCurrentDirectory(secret), "mainData",
                                                "library/zanth default resources", "file:///" + secret};
    const std::vector<TestFile> files = {
        {"mainData", FileWithOneAsset(1)},
        {"library/zanth default resources", FileWithOneAsset(2)},
        {"refs.assets", FileReferring(externals)},
    };
    {
        LoaderScope loader;
        loader->SetPublishFiles(true);
        FeedLoader(*loader, MakeContainer(files, true), 0, true);
        loader->CompleteSynchronously();
        ASSERT_FALSE(loader->HasError()) << loader->GetError();
        EXPECT_EQ(loader->GetPublishedPaths().size(), 3u);

        // The container's files live below the prefix, never under the engine's own names.
        EXPECT_TRUE(manager.IsStreamLoaded("archive:/mainData"));
        EXPECT_TRUE(manager.IsStreamLoaded("archive:/library/zanth default resources"));
        EXPECT_FALSE(manager.IsStreamLoaded("mainData"));
        EXPECT_FALSE(manager.IsStreamLoaded("library/zanth default resources"));

        EXPECT_EQ(ValueReferredBy(1), -2); // an absolute local path
        EXPECT_EQ(ValueReferredBy(2), -2); // a path climbing out to the same file
        EXPECT_EQ(ValueReferredBy(3), 1);  // a sibling in the container
        EXPECT_EQ(ValueReferredBy(4), 555); // the real built-in resources
        EXPECT_EQ(ValueReferredBy(5), -2);
        // The local file must not even have been opened, beyond the references coming back empty.
        EXPECT_FALSE(manager.IsStreamLoaded(secret.c_str()));

        // A file of the namespace is never opened from disk, whatever the disk holds.
        EXPECT_EQ(manager.GetSerializedFile("archive:/elsewhere.assets"), nullptr);
    }
    // With the loader gone its files are gone too.
    EXPECT_FALSE(manager.IsStreamLoaded("archive:/mainData"));
    // The manager is shared by the tests, so the stream and the remapping are undone here.
    manager.UnloadStream("library/zanth default resources");
    manager.SetPathRemap("library/zanth default resources", "");
}

TEST_F(ArchiveNamespaceTest, ExternalNamesOfArchiveFilesStayInTheNamespace)
{
    // Plain names gain the prefix, and empty and "." parts drop out. A ".." may cancel an earlier
    // part, as in "a/../b", but one that climbs above the top reduces the whole name to the bare
    // prefix: in "ARCHIVE:/x/../../y" the first ".." removes x and the second has nothing left to
    // remove. Absolute, drive and empty names end there as well. The built-in resources keep their
    // name unchanged, whatever its case.
    const struct
    {
        const char* external;
        const char* path;
    } cases[] = {
        {"CAB-other", "archive:/CAB-other"},
        {"a/./b//c", "archive:/a/b/c"},
        {"a/../b", "archive:/b"},
        {"archive:/x/y", "archive:/x/y"},
        {"ARCHIVE:/x/../../y", "archive:/"},
        {"/etc/passwd", "archive:/"},
        {"../secret", "archive:/"},
        {"a/../../secret", "archive:/"},
        {"C:/Windows/win.ini", "archive:/"},
        {"", "archive:/"},
        {"Library/Zanth Default Resources", "Library/Zanth Default Resources"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PersistentManager::ArchiveExternalPath(c.external), c.path) << c.external;
}
} // namespace
