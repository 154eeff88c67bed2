#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>

#include "Foundation/Memory/StlAllocator.h"
#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"

class ScriptAsset;
class ScriptAssetCache;

// The global manager of scripts: the script assets of the game, the common classes the engine binds by
// name, the managed wrapper class of every native class id, and the shared method caches.
class ScriptingManager : public GlobalGameManager, public IScriptingManagerAccess
{
public:
    explicit ScriptingManager(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ScriptingManager() override;

    // Fills the class-id table and the class-to-id list from every registered native class.
    virtual void RebuildClassIDToScriptingClass();

    // Entry of the class-id table: the class's own managed class or that of its nearest base; null.
    ScriptingClassPtr GetClassForClassID(int classID) const override;
    // The native class id of a managed class that has its own entry; -1 otherwise. Inline: every
    // component query by class asks it first.
    int GetClassIDForScriptingClassExact(ScriptingClassPtr klass) const
    {
        size_t slots = m_ClassToIDTable.size();
        if (klass == nullptr || slots == 0)
            return -1;
        for (size_t at = ClassSlot(klass, slots);; at = (at + 1) & (slots - 1))
        {
            const ClassAndID& entry = m_ClassToIDTable[at];
            if (entry.klass == klass)
                return entry.classID;
            if (entry.klass == nullptr)
                return -1;
        }
    }
    // An object of the class (no constructor); null for a null class.
    ScriptingObjectPtr CreateScriptingObject(ScriptingClassPtr klass) const;

    // The script cache map, under one mutex (the loading thread and the main thread both use it).
    // Find: null when absent, no new reference. Register: the cache already under its key wins and is
    // returned; otherwise this one is entered and returned. Release: drops one reference of the cache;
    // when only the map's reference is left, the entry goes and the cache is destroyed.
    ScriptAssetCache* FindScriptCache(uint32_t key);
    ScriptAssetCache* RegisterScriptCache(ScriptAssetCache* cache);
    void ReleaseScriptCache(ScriptAssetCache* cache);
    // The same under the one lock, each with a new reference for the caller: the cache under the key
    // (null when absent); the cache entered, or the one that was there first.
    ScriptAssetCache* FindAndRetainScriptCache(uint32_t key);
    ScriptAssetCache* RegisterAndRetainScriptCache(ScriptAssetCache* cache);
    size_t GetScriptCacheCount();

    const CommonScriptingClasses& GetCommonClasses() const { return m_Common; }

    int GetBaseClassID(int classID) const override;
    int GetAssemblyImageCount() const override { return 0; }
    ScriptingImagePtr GetAssemblyImage(int) const override { return nullptr; }

    typedef std::set<InstanceID, std::less<InstanceID>, StlAllocator<InstanceID, kMemScriptManager>> ScriptSet;

protected:
    ScriptSet m_Scripts;
    CommonScriptingClasses m_Common{};
    DynamicArray<ScriptingClassPtr> m_ClassIDToClass{kMemScriptManager};
    struct ClassAndID
    {
        ScriptingClassPtr klass;
        int classID;
    };
    DynamicArray<ClassAndID> m_ClassToID{kMemScriptManager};
    // The same entries in an open-addressed table (a power of two, at most a quarter full, so that a
    // game script's class, which has no entry, is told in one or two probes) for the queries.
    DynamicArray<ClassAndID> m_ClassToIDTable{kMemScriptManager};
    static size_t ClassSlot(ScriptingClassPtr klass, size_t slots)
    {
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(klass)) * 0x9E3779B97F4A7C15ull) >> 40) & (slots - 1);
    }
    std::mutex m_CacheMutex;
    std::map<uint32_t, ScriptAssetCache*, std::less<uint32_t>,
             StlAllocator<std::pair<const uint32_t, ScriptAssetCache*>, kMemScriptManager>>
        m_Caches;
};

class ScriptClassManager : public ScriptingManager
{
    ZANTH_DECLARE_OBJECT_CLASS(ScriptClassManager, ScriptingManager)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    // Takes slot 5 of the manager context.
    explicit ScriptClassManager(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    // Gives the log its preprocess callback back and the access layer its default.
    ~ScriptClassManager() override;

    // Opens the assemblies, binds the common table, rebuilds the class-id table, installs the log hook.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    ScriptingImagePtr GetAssemblyImage(int index) const override;
    int GetAssemblyImageCount() const override { return int(m_Images.size()); }
    int IndexOfImage(ScriptingImagePtr image) const;

    // The first script asset of the set whose class is that class / whose class name is the text; ids
    // that no longer resolve are dropped on the way.
    ScriptAsset* FindScriptByClass(ScriptingClassPtr klass);
    ScriptAsset* FindScriptByClassName(const char* className);
    void RegisterScript(ScriptAsset* script);

    // The assembly file names; set them before AwakeFromLoad when made from code.
    DynamicArray<EngineString>& GetAssemblyNames() { return m_AssemblyNames; }
    const ScriptSet& GetScripts() const { return m_Scripts; }

private:
    template<class Predicate> ScriptAsset* FindScript(Predicate matches);

    DynamicArray<EngineString> m_AssemblyNames{kMemScriptManager};
    DynamicArray<ScriptingImagePtr> m_Images{kMemScriptManager};
};

// The manager at slot 5 of the context (the first two assume one is loaded); null when none.
ScriptClassManager& GetScriptClassManager();
ScriptingManager& GetScriptingManager();
ScriptClassManager* GetScriptClassManagerPtr();
