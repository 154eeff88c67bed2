/*
 * Links engine class ids with script classes, keeps the registry of script assets and shares
 * script caches by key. The base manager builds the class tables and guards the cache map with one
 * mutex. The derived manager, on awakening, finds the assembly images, publishes itself to the
 * scripting access layer and only then has the tables rebuilt, since the class lookups depend on
 * the images. Its constructor enters it in the manager context, where the accessors at the end
 * find it, and its destructor takes it out.
 */
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"

#include <algorithm>
#include <cstring>

#include "Platform/ScriptRuntime/Metadata.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptAssetCache.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

ScriptingManager::ScriptingManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

ScriptingManager::~ScriptingManager()
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    for (auto& entry : m_Caches)
        ScriptAssetCache::DropMapReference(entry.second);
    m_Caches.clear();
}

// Id 0 is Object, the root of the hierarchy, so its base is answered as -1.
int ScriptingManager::GetBaseClassID(int classID) const
{
    return classID == 0 ? -1 : Object::GetSuperClassID(classID);
}

// Works in three passes: find the script class that carries each engine class's name, let engine
// classes without one take that of their nearest base, then build the reverse table from script
// class to id.
void ScriptingManager::RebuildClassIDToScriptingClass()
{
    DynamicArray<int, alignof(int)> ids(kMemTempAlloc);
    Object::FindAllDerivedClasses(ClassID(Object), ids, false);
    // The tables are indexed by id, so they need the largest id plus one: ids 1, 4 and 114 give
    // 115 slots. Ids that no class uses stay null.
    int size = 1;
    for (int id : ids)
        size = std::max(size, id + 1);
    m_ClassIDToClass.clear();
    m_ClassIDToClass.resize(size, nullptr);
    m_ClassToID.clear();

    ScriptingClassPtr root = FindScriptingClassInAssemblies("ZanthEngine.dll", "ZanthEngine", "Object");
    DynamicArray<ScriptingClassPtr> own(kMemTempAlloc);
    own.resize(size, nullptr);
    for (int id : ids)
    {
        const char* name = Object::ClassIDToString(id);
        ScriptingClassPtr klass = FindScriptingClassInAssemblies("ZanthEngine.dll", "ZanthEngine", name);
        if (klass == nullptr)
            klass = FindScriptingClassInAssemblies("ZanthEngine.dll", "ZanthEngine.Audio", name);
        // A class that merely shares the name but does not derive from the script-side Object is
        // refused. If that root class was not found, every match is refused.
        if (klass != nullptr && (root == nullptr || !ScriptingClassIsSubclassOf(klass, root)))
            klass = nullptr;
        own[id] = klass;
        // Only classes found by name enter the reverse list, so a script class leads back to the
        // engine class it belongs to and not to a derived one that borrows it.
        if (klass != nullptr)
            m_ClassToID.push_back({klass, id});
    }
    for (int id : ids)
    {
        int walk = id;
        ScriptingClassPtr found = nullptr;
        // Up the bases until one has a class of its own; Object (0) is the last tried.
        for (int guard = 0; guard < kClassIDLimit && walk >= 0; ++guard)
        {
            // If id 8 has no class of its own, nor has its base 2, but 0 has one, then id 8 gets
            // the class of 0.
            if (walk < size && own[walk] != nullptr)
            {
                found = own[walk];
                break;
            }
            if (walk == 0)
                break;
            walk = Object::GetSuperClassID(walk);
        }
        m_ClassIDToClass[id] = found;
    }
    // Sorting puts equal classes side by side for std::unique, which keeps the first of each run.
    // As the sort is stable, that is the id met first above.
    std::stable_sort(m_ClassToID.begin(), m_ClassToID.end(),
                     [](const ClassAndID& a, const ClassAndID& b) { return a.klass < b.klass; });
    auto last = std::unique(m_ClassToID.begin(), m_ClassToID.end(),
                            [](const ClassAndID& a, const ClassAndID& b) { return a.klass == b.klass; });
    m_ClassToID.resize(size_t(last - m_ClassToID.begin()));
    // The size is a power of two, as the mask below requires, and at least four times the entry
    // count: 100 entries double 16 up to 512. Free slots therefore always remain to end a probe.
    size_t slots = 16;
    while (slots < 4 * m_ClassToID.size())
        slots *= 2;
    m_ClassToIDTable.clear();
    m_ClassToIDTable.resize(slots, ClassAndID{nullptr, -1});
    for (const ClassAndID& entry : m_ClassToID)
    {
        // Linear probing with wrap-around: in a table of 16, a class whose slot 15 is taken tries
        // (15 + 1) & 15, which is slot 0. A lookup must start from the same ClassSlot and step the
        // same way.
        size_t at = ClassSlot(entry.klass, slots);
        while (m_ClassToIDTable[at].klass != nullptr)
            at = (at + 1) & (slots - 1);
        m_ClassToIDTable[at] = entry;
    }
}

ScriptingClassPtr ScriptingManager::GetClassForClassID(int classID) const
{
    return classID >= 0 && size_t(classID) < m_ClassIDToClass.size() ? m_ClassIDToClass[classID] : nullptr;
}

ScriptingObjectPtr ScriptingManager::CreateScriptingObject(ScriptingClassPtr klass) const
{
    return klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
}

// Takes no reference for the caller, who must know that something else keeps the cache alive;
// otherwise FindAndRetainScriptCache is the one to use.
ScriptAssetCache* ScriptingManager::FindScriptCache(uint32_t key)
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    auto it = m_Caches.find(key);
    return it != m_Caches.end() ? it->second : nullptr;
}

// When the key is already present, insert changes nothing and the earlier cache comes back. The
// caller must go on with the returned pointer, not with its argument.
ScriptAssetCache* ScriptingManager::RegisterScriptCache(ScriptAssetCache* cache)
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    auto result = m_Caches.insert(std::make_pair(cache->GetKeyHash(), cache));
    return result.first->second;
}

// Lookup and retain happen under one lock, so a release on another thread cannot fall between
// them.
ScriptAssetCache* ScriptingManager::FindAndRetainScriptCache(uint32_t key)
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    auto it = m_Caches.find(key);
    return it != m_Caches.end() ? ScriptAssetCache::Retain(it->second) : nullptr;
}

ScriptAssetCache* ScriptingManager::RegisterAndRetainScriptCache(ScriptAssetCache* cache)
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    auto result = m_Caches.insert(std::make_pair(cache->GetKeyHash(), cache));
    return ScriptAssetCache::Retain(result.first->second);
}

void ScriptingManager::ReleaseScriptCache(ScriptAssetCache* cache)
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    // The lock is held for the whole call and std::mutex is not recursive, so this callback edits
    // the map without locking and must not call the other cache methods.
    ScriptAssetCache::ReleaseLocked(cache, [this](ScriptAssetCache* c) {
        auto it = m_Caches.find(c->GetKeyHash());
        // The key may be absent or belong to another cache that was registered first; that entry
        // must stay, and false reports that nothing was removed.
        if (it == m_Caches.end() || it->second != c)
            return false;
        m_Caches.erase(it);
        return true;
    });
}

size_t ScriptingManager::GetScriptCacheCount()
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    return m_Caches.size();
}

// ---------------------------------------------------------------------------------------------------

namespace
{
// Every log entry of the main thread gets the managed stack.
class ScriptingLogPreprocess : public ILogPreprocess
{
public:
    void Preprocess(const char* message, EngineString& callbackStackTrace, EngineString& consoleStackTrace,
                    int errorNumber, EngineString& file, int& line, int mode, int instanceID) override
    {
        ScriptingLogPreprocessHook(message, callbackStackTrace, consoleStackTrace, errorNumber, file, line, mode,
                                   instanceID);
    }
};
} // namespace

void ScriptClassManager::RegisterClass() { RegisterObjectClass<ScriptClassManager>(false); }

ScriptClassManager::ScriptClassManager(MemoryLabel label, ObjectCreationMode mode) : ScriptingManager(label, mode)
{
    SetManagerPtrInContext(ManagerContext::kScriptClassManager, this);
}

ScriptClassManager::~ScriptClassManager()
{
    SetILogPreprocess(nullptr);
    // Both entries are cleared only if they still name this manager, so one that has taken over in
    // the meantime stays installed.
    if (&GetIScriptingManagerAccess() == this)
        SetIScriptingManagerAccess(nullptr);
    if (GetManagerPtrFromContext(ManagerContext::kScriptClassManager) == this)
        SetManagerPtrInContext(ManagerContext::kScriptClassManager, nullptr);
}

void ScriptClassManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Starting from empty keeps a second awakening from adding images twice. An empty name still
    // takes a null slot, so that image and name indexes agree: with the names A, empty and C, the
    // image of C stays at 2.
    m_Images.clear();
    for (const EngineString& name : m_AssemblyNames)
        m_Images.push_back(name.empty() ? nullptr : FindScriptingImage(name.c_str()));
    // The access layer searches these images from now on.
    SetIScriptingManagerAccess(this);
    // Must come before the lines below, which copy their methods out of m_Common.
    BindCommonScriptingClasses(m_Common);
    ScriptingStackTraceMethods traces;
    traces.extractStackTrace = m_Common.extractStackTrace;
    traces.extractStringFromExceptionInternal = m_Common.extractStringFromExceptionInternal;
    traces.postprocessStacktrace = m_Common.postprocessStacktrace;
    traces.setProjectFolder = m_Common.setProjectFolder;
    SetScriptingStackTraceMethods(traces);
    RebuildClassIDToScriptingClass();
    // Static because the log system is given its address, which must stay valid after this
    // function returns.
    static ScriptingLogPreprocess preprocess;
    SetILogPreprocess(&preprocess);
}

ScriptingImagePtr ScriptClassManager::GetAssemblyImage(int index) const
{
    return index >= 0 && size_t(index) < m_Images.size() ? m_Images[index] : nullptr;
}

int ScriptClassManager::IndexOfImage(ScriptingImagePtr image) const
{
    for (size_t i = 0; i < m_Images.size(); ++i)
        if (m_Images[i] == image)
            return int(i);
    return -1;
}

// Returns the first registered script that matches. Ids that no longer lead to an asset are erased
// on the way, so even a plain lookup can change m_Scripts and must not run inside another loop
// over it.
template<class Predicate>
ScriptAsset* ScriptClassManager::FindScript(Predicate matches)
{
    for (auto it = m_Scripts.begin(); it != m_Scripts.end();)
    {
        ScriptAsset* script = PPtr<ScriptAsset>(*it);
        if (script == nullptr)
        {
            it = m_Scripts.erase(it);
            continue;
        }
        if (matches(*script))
            return script;
        ++it;
    }
    return nullptr;
}

ScriptAsset* ScriptClassManager::FindScriptByClass(ScriptingClassPtr klass)
{
    return FindScript([klass](ScriptAsset& script) { return script.GetClass() == klass; });
}

// The comparison is exact and case-sensitive, and className must not be null.
ScriptAsset* ScriptClassManager::FindScriptByClassName(const char* className)
{
    return FindScript([className](ScriptAsset& script) { return std::strcmp(script.GetScriptClassName(), className) == 0; });
}

void ScriptClassManager::RegisterScript(ScriptAsset* script)
{
    // The id is stored, not the pointer, so a destroyed asset leaves no dangling pointer, just an
    // id that a later search drops.
    if (script != nullptr)
        m_Scripts.insert(script->GetInstanceID());
}

template<class TransferFunction>
void ScriptClassManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    typedef std::set<PPtr<ScriptAsset>, std::less<PPtr<ScriptAsset>>, StlAllocator<PPtr<ScriptAsset>, kMemTempAlloc>> Pointers;
    Pointers scripts;
    // The ids travel as asset pointers in a temporary set. When reading, the set starts empty and
    // the transfer fills it.
    if constexpr (!TransferFunction::kIsReading)
        for (InstanceID id : m_Scripts)
            scripts.insert(PPtr<ScriptAsset>(id));
    transfer.Transfer(scripts, "m_Scripts");
    // Remapping rewrites the pointers in the temporary set although it is not a read, so the new
    // ids have to be copied back here too or they would be lost.
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemapping)
    {
        m_Scripts.clear();
        for (const PPtr<ScriptAsset>& script : scripts)
            m_Scripts.insert(script.GetInstanceID());
    }
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(ScriptClassManager)

ScriptClassManager* GetScriptClassManagerPtr()
{
    return static_cast<ScriptClassManager*>(GetManagerPtrFromContext(ManagerContext::kScriptClassManager));
}

// Dereferences without a test, so it may be called only while a manager exists. Code that can run
// earlier or later should use GetScriptClassManagerPtr and check for null.
ScriptClassManager& GetScriptClassManager()
{
    return *GetScriptClassManagerPtr();
}

ScriptingManager& GetScriptingManager()
{
    return *GetScriptClassManagerPtr();
}
