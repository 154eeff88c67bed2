/*
 * Implements the bundle object: name lookup, preloading of dependent objects, ownership of the
 * loader and name list, and serialization. A lookup lowers the name, walks the container entries
 * with that key and asks the script bridge whether an asset, or a component on it, has the wanted
 * type; on a match the entry's slice of the preload table is dereferenced, which loads those
 * objects. Preload ranges are read unchecked and tested when used. The bundle holds one counted
 * reference on its loader and gives it back through a callback that waits for the object lock to
 * be released.
 */
#include "Runtime/Streaming/AssetBundle.h"

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/StringUtility.h"
#include "Foundation/Utilities/DoorSlot.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Streaming/WebStreamLoader.h"

namespace
{
DoorSlot<IAssetBundleScripting> gBundleScripting;
} // namespace

IAssetBundleScripting& GetIAssetBundleScripting() { return gBundleScripting.Get(); }
void SetIAssetBundleScripting(IAssetBundleScripting* scripting)
{
    gBundleScripting.Set(scripting);
}

// ----- the class -----

void AssetBundle::RegisterClass() { RegisterObjectClass<AssetBundle>(kConcreteClass); }

AssetBundle::AssetBundle(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    SetHideFlags(4);
}

namespace
{
// Has the plain function shape the deferred call needs; it gives back the one reference the bundle
// held.
void ReleaseLoader(void* loader) { static_cast<WebStreamLoader*>(loader)->Release(); }
} // namespace

AssetBundle::~AssetBundle()
{
    // Bundles are destroyed under the object lock, and the loader's tear-down takes its own global lock
    // and then the persistent manager's, which rank before the object lock: it waits for the unlock.
    WebStreamLoader* loader = m_Loader;
    m_Loader = nullptr;
    if (loader != nullptr)
        CallAfterObjectCreationUnlocked(&ReleaseLoader, loader);
    ZANTH_DELETE(m_NameList, kMemFile);
    m_NameList = nullptr;
    m_Container.clear();
}

// Keeps exactly one reference: the new loader is retained at once, while the old one's release is
// deferred for the same lock-order reason as in the destructor. Null just drops the current
// loader.
void AssetBundle::SetLoader(WebStreamLoader* loader)
{
    // Without this test, setting the same loader again would retain and release it for nothing.
    if (loader == m_Loader)
        return;
    if (loader != nullptr)
        loader->Retain();
    if (m_Loader != nullptr)
        CallAfterObjectCreationUnlocked(&ReleaseLoader, m_Loader);
    m_Loader = loader;
}

void AssetBundle::SetNameList(NameList* names)
{
    // The same pointer must not go on to the delete below, or the bundle would keep a freed list.
    if (names == m_NameList)
        return;
    ZANTH_DELETE(m_NameList, kMemFile);
    m_NameList = names;
}

// ----- loading -----

AssetBundle::Range AssetBundle::GetAssetRange(const AssetBundle& bundle, const char* name)
{
    // A null name is looked up as the empty string. Only the argument is lowered, so
    // "Textures/Hero" finds the key "textures/hero"; the keys are compared as they are stored.
    return bundle.m_Container.equal_range(ToLower(name ? name : ""));
}

// The end may equal the table size. With 10 entries, index 8 and size 2 pass (10 <= 10), size 3
// fails, and index 10 with size 0 is a valid empty range.
bool AssetBundle::IsPreloadRangeValid(const AssetInfo& info) const
{
    // The range comes from downloaded data: 64-bit arithmetic, so no sum can wrap.
    return info.preloadIndex >= 0 && info.preloadSize >= 0 &&
           int64_t(info.preloadIndex) + int64_t(info.preloadSize) <= int64_t(m_PreloadTable.size());
}

bool AssetBundle::LoadPreloadRange(const AssetBundle& bundle, const AssetInfo& info)
{
    if (!bundle.IsPreloadRangeValid(info))
        return false;
    for (int32_t i = 0; i < info.preloadSize; ++i)
    {
        // The dereference loads the object; one that cannot be resolved is skipped.
        Object* object = bundle.m_PreloadTable[size_t(info.preloadIndex) + size_t(i)];
        (void)object;
    }
    return true;
}

// Tries the entries of equal name in their container order. If "hero" names a texture and then a
// game object, and the type is a component class, the texture fails both tests and the game
// object's component is returned. With the default bridge there are no wrappers and no components,
// so the result is null.
Object* AssetBundle::Load(AssetBundle& bundle, const char* name, ScriptingObjectPtr type)
{
    const Range range = GetAssetRange(bundle, name);
    for (Container::const_iterator entry = range.first; entry != range.second; ++entry)
    {
        const AssetInfo& info = entry->second;
        Object* object = info.asset;
        // An asset that does not resolve only skips its entry; a later one of the same name can
        // still match.
        if (object == nullptr)
            continue;
        ScriptingObjectPtr wrapper = gBundleScripting.Get().ObjectToScriptingObject(object);
        if (wrapper != nullptr && gBundleScripting.Get().IsInstanceOfType(wrapper, type))
        {
            // Preloading waits until the type matches, so rejected entries do not pull in their
            // dependencies. The asset is returned whatever this call reports.
            LoadPreloadRange(bundle, info);
            return object;
        }
        // The class check is what makes the cast to GameObject below valid.
        if (Object::IsDerivedFrom(object->GetClassIDBits(), ClassID(GameObject)))
        {
            InstanceID component = gBundleScripting.Get().GetComponentOfType(*static_cast<GameObject*>(object), type);
            if (component != 0)
            {
                LoadPreloadRange(bundle, info);
                return PPtr<Object>(component);
            }
        }
    }
    return nullptr;
}

ScriptingObjectPtr AssetBundle::LoadScriptObject(AssetBundle& bundle, const char* name, ScriptingObjectPtr type)
{
    Object* object = Load(bundle, name, type);
    return object != nullptr ? gBundleScripting.Get().ObjectToScriptingObject(object) : nullptr;
}

// ----- transfer -----

template<class TransferFunction>
void AssetBundle::TransferContainer(TransferFunction& transfer)
{
    // In files the container is a map of pairs; the multimap keeps equal names in reading order.
    typedef std::pair<EngineString, AssetInfo> Entry;
    // Describes the stored layout from an empty map; the bundle's own entries are not touched.
    if constexpr (TransferFunction::kIsTypeTreeTransfer)
    {
        std::map<EngineString, AssetInfo> shape;
        transfer.Transfer(shape, "m_Container");
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        DynamicArray<Entry> entries(kMemTempAlloc);
        transfer.Transfer(entries, "m_Container");
        m_Container.clear();
        for (Entry& entry : entries)
            m_Container.emplace(std::move(entry.first), entry.second); // after equal names
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        // Entries are copied out in key order, equal names in the order they were inserted, so
        // reading them back restores the same sequence.
        DynamicArray<Entry> entries(kMemTempAlloc);
        entries.reserve(m_Container.size());
        for (const auto& entry : m_Container)
            entries.push_back(Entry(entry.first, entry.second));
        transfer.Transfer(entries, "m_Container");
    }
    else
    {
        // Names never change: only the assets are remapped, in place.
        for (auto& entry : m_Container)
            transfer.Transfer(entry.second, "data");
    }
}

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    // The constructor sets this to 1; zeroing it before a read keeps that default from passing for
    // a value found in the data.
    if constexpr (TransferFunction::kIsReading)
        m_RuntimeCompatibility = 0;
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // The sequence of fields from here on is the serialized order. The ranges in the container
    // index this table.
    TRANSFER(m_PreloadTable);
    TransferContainer(transfer);
    TRANSFER(m_MainAsset);
    TRANSFER(m_ScriptCompatibility);
    TRANSFER(m_ClassCompatibility);
    TRANSFER(m_RuntimeCompatibility);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(AssetBundle)
