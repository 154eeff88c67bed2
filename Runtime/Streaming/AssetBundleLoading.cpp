/*
 * Turns a finished loader into its asset bundle. It publishes the loader's files, searches the
 * first serialized one for a bundle object, and loads that object through its instance id. A
 * bundle without a loader is then tied to this one and given the published paths; a repeated call
 * with the same loader returns the bundle unchanged.
 */
#include "Runtime/Streaming/AssetBundleLoading.h"

#include "Runtime/AssetFiles/PersistentManager.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Streaming/WebStreamLoader.h"

namespace
{
// The local id of the first AssetBundle object of a published file, 0 when it has none.
int32_t FindBundleLocalID(PersistentManager& manager, const char* path)
{
    SerializedFile* file = manager.GetSerializedFile(path);
    if (file == nullptr)
        return 0;
    // Destroyed entries remain in the object list and are passed over.
    for (const ObjectInfo& info : file->GetObjects())
        if (info.classID == ClassID(AssetBundle) && !info.isDestroyed)
            return info.localIdentifierInFile;
    return 0;
}
} // namespace

AssetBundle* CreateAssetBundleFromLoader(WebStreamLoader& loader)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    // Publishing is tested last, so a loader that is unfinished or failed publishes nothing.
    if (manager == nullptr || !loader.IsDone() || loader.HasError() || !loader.PublishFiles())
        return nullptr;
    const DynamicArray<EngineString> published = loader.GetPublishedPaths();
    if (published.empty())
        return nullptr;

    // The bundle is stored in the container's first serialized file.
    InstanceID bundleID = 0;
    {
        // The lock spans both the search and the id lookup.
        manager->Lock();
        for (const EngineString& path : published)
        {
            // Published files that are not serialized files are skipped.
            if (manager->GetSerializedFile(path.c_str()) == nullptr)
                continue;
            if (int32_t localID = FindBundleLocalID(*manager, path.c_str()))
                bundleID = manager->InstanceIDFromPathAndLocalID(path.c_str(), localID);
            // Stops at the first serialized file even when it has no bundle; a bundle in a second
            // one is not looked for.
            break;
        }
        // Unlocked before the dereference below, which may load the object.
        manager->Unlock();
    }
    AssetBundle* bundle = PPtr<AssetBundle>(bundleID);
    if (bundle == nullptr)
        return nullptr;
    if (bundle->GetLoader() != nullptr && bundle->GetLoader() != &loader)
        return nullptr;
    if (bundle->GetLoader() == nullptr)
    {
        bundle->SetLoader(&loader);
        // The bundle takes ownership of this record and frees it.
        AssetBundle::NameList* names = ZANTH_NEW(AssetBundle::NameList, kMemFile)();
        names->names = published;
        bundle->SetNameList(names);
    }
    return bundle;
}
