#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"

class GameObject;
class WebStreamLoader;

// One asset a bundle offers: the asset and the range of the bundle's preload table loaded with it.
struct AssetInfo
{
    int32_t preloadIndex = 0; // first entry of the preload table
    int32_t preloadSize = 0;  // number of entries
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

// A script class a bundle uses, stored with the bundle.
struct AssetBundleScriptInfo
{
    EngineString className;
    EngineString nameSpace;
    EngineString assemblyName;
    uint32_t hash = 0;

    static const char* GetTypeString() { return "AssetBundleScriptInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(className, "className");
        transfer.Transfer(nameSpace, "nameSpace");
        transfer.Transfer(assemblyName, "assemblyName");
        transfer.Transfer(hash, "hash");
    }
};

// What bundles ask of the script bridge (the script behaviours module installs it); the default stands
// for "no script objects". Script types are the script side's type objects, opaque here.
class IAssetBundleScripting
{
public:
    virtual ~IAssetBundleScripting() = default;
    // The object's script wrapper, created when needed; null when there is none.
    virtual ScriptingObjectPtr ObjectToScriptingObject(Object* object)
    {
        (void)object;
        return nullptr;
    }
    // True when the wrapper's class is the type or derives from it.
    virtual bool IsInstanceOfType(ScriptingObjectPtr wrapper, ScriptingObjectPtr type)
    {
        (void)wrapper, (void)type;
        return false;
    }
    // The instance id of the game object's component of the type; 0 when it has none.
    virtual InstanceID GetComponentOfType(GameObject& gameObject, ScriptingObjectPtr type)
    {
        (void)gameObject, (void)type;
        return 0;
    }
};
// The installed bridge or the default; Set with null puts the default back.
IAssetBundleScripting& GetIAssetBundleScripting();
void SetIAssetBundleScripting(IAssetBundleScripting* scripting);

// The table of contents of a downloaded container, stored in its first serialized file: the assets it
// offers by (lower-case) name, and per asset the objects loaded with it. It keeps the container's
// loader, and so the memory its files are read from, alive while it exists.
class AssetBundle : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(AssetBundle, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    typedef std::multimap<EngineString, AssetInfo, std::less<EngineString>,
                          StlAllocator<std::pair<const EngineString, AssetInfo>, kMemFile>>
        Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;
    // The bundle's own record of names (the persistent-manager paths of its container's files).
    struct NameList
    {
        DynamicArray<EngineString> names{kMemFile};
    };

    // Empty, m_RuntimeCompatibility 1, hide flags 4.
    explicit AssetBundle(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    // Releases the loader and frees the name list.
    ~AssetBundle() override;

    // Bundles follow their own unloading rule.
    bool HasOwnUnloadRule() const override { return true; }

    // The first asset named name (any case) that is of the script type, or the component of that type
    // of the first such game object, with its preload range loaded; null when none.
    static Object* Load(AssetBundle& bundle, const char* name, ScriptingObjectPtr type);
    // Load's result as the script sees it: the object's script wrapper.
    static ScriptingObjectPtr LoadScriptObject(AssetBundle& bundle, const char* name, ScriptingObjectPtr type);
    // The entries whose key equals the name lowered to ASCII lower case.
    static Range GetAssetRange(const AssetBundle& bundle, const char* name);
    // Loads the preload table entries of the asset in order, skipping those that resolve to nothing.
    // False, and nothing loaded, when the range does not lie within the table.
    static bool LoadPreloadRange(const AssetBundle& bundle, const AssetInfo& info);
    // True when the range lies within the preload table.
    bool IsPreloadRangeValid(const AssetInfo& info) const;

    // Takes a reference of the container's loader (released at destruction).
    void SetLoader(WebStreamLoader* loader);
    WebStreamLoader* GetLoader() const { return m_Loader; }
    // Takes over the name-list record (label "File"; freed at destruction).
    void SetNameList(NameList* names);
    const NameList* GetNameList() const { return m_NameList; }

    uint32_t m_RuntimeCompatibility = 1;
    DynamicArray<AssetBundleScriptInfo> m_ScriptCompatibility{kMemFile};
    DynamicArray<std::pair<int32_t, uint32_t>> m_ClassCompatibility{kMemFile};
    AssetInfo m_MainAsset;
    DynamicArray<PPtr<Object>> m_PreloadTable{kMemFile};
    Container m_Container;

private:
    template<class TransferFunction>
    void TransferContainer(TransferFunction& transfer);

    WebStreamLoader* m_Loader = nullptr;
    NameList* m_NameList = nullptr;
};
