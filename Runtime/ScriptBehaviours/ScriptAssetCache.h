#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>

#include "Foundation/Memory/StlAllocator.h"
#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Object;
struct TransferCommandCache;

// The script kinds of a cache; negative values are the reasons a class cannot be a script.
enum ScriptKind
{
    kScriptKindBehaviour = 0,
    kScriptKindScriptableObject = 1,
    kScriptKindNotInitialized = -1,
    kScriptKindNotDerived = -2,
    kScriptKindMissing = -3,
    kScriptKindAbstract = -4,
    kScriptKindInterface = -5,
    kScriptKindGeneric = -6,
    kScriptKindClassNotFound = -7,
};

// The methods the engine calls on scripts, by their fixed place in a cache's method table; built-in
// message m sits at kScriptMessageBase + m.
enum ScriptMethodIndex
{
    kScriptUpdate = 0,
    kScriptLateUpdate,
    kScriptFixedUpdate,
    kScriptAwake,
    kScriptStartNoCoroutine,
    kScriptMainNoCoroutine,
    kScriptOnRenderObject,
    kScriptOnEnable,
    kScriptOnDisable,
    kScriptOnDisableInternal,
    kScriptStart,
    kScriptMain,
    kScriptOnRenderImage,
    kScriptOnDrawGizmos,
    kScriptOnGUI,
    kScriptOnValidate,
    kScriptOnSerializeNetworkView,
    kScriptOnNetworkInstantiate,
    kScriptOnDestroy,
    kScriptOnAudioFilterRead,
    kScriptOnDidApplyAnimationProperties,
    kScriptMessageBase // 21
};

// What the engine knows about one script class, worked out once and shared by every script asset and
// behaviour of that class: the class, its kind, its instance methods by name, and the method table.
// Its contents never change after creation; the count is atomic so holders may live on any thread.
class ScriptAssetCache
{
public:
    // The cache of the class's key, with one new reference for the caller: the one the script manager
    // holds, or a new one (classified and filled; its signature errors logged once) that is entered in
    // the manager. context is the script asset the errors are reported for (null: none). Find, build and
    // enter are safe from the loading thread and the main thread at once: a cache that lost the race to
    // be entered is destroyed and the winner returned.
    static ScriptAssetCache* Acquire(ScriptingClassPtr klass, bool isEditorScript, const Object* context);
    // One more reference on a cache the caller already holds.
    static ScriptAssetCache* Retain(ScriptAssetCache* cache);
    // Drops one reference; the last one (the manager's own) destroys the cache. Null is ignored.
    static void Release(ScriptAssetCache* cache);

    ScriptingClassPtr GetClass() const { return m_Class; }
    int GetScriptKind() const { return m_ScriptKind; }
    uint32_t GetKeyHash() const { return m_KeyHash; }
    int GetReferenceCount() const { return m_RefCount.load(); }
    // The method table: kScriptMessageBase + message count entries, null where the script has no
    // usable method.
    const ScriptingMethodPtr* GetMethods() const { return m_Methods.data(); }
    int GetMethodCount() const { return int(m_Methods.size()); }
    // The instance method of that name in the class or its bases (the class's own first); null.
    ScriptingMethodPtr FindMethodByName(const char* name) const;

    // The compiled field commands of the class (script field serialization): null until the first
    // transfer installs them, then never changed.
    std::atomic<TransferCommandCache*>& GetTransferCommandCacheSlot() { return m_TransferCommands; }

    // Caches alive in the process (tests).
    static int GetLiveCount();

    // The script manager's side of the count (its map holds one reference of each entry).
    static void DropMapReference(ScriptAssetCache* cache);
    // Under the manager's lock: drops one reference; when only one remains and unlink() takes the cache
    // out of the map, drops that one too; destroys the cache at 0.
    template<class Unlink>
    static void ReleaseLocked(ScriptAssetCache* cache, Unlink unlink)
    {
        int left = cache->m_RefCount.fetch_sub(1) - 1;
        if (left == 1 && unlink(cache))
            left = cache->m_RefCount.fetch_sub(1) - 1;
        if (left == 0)
            Destroy(cache);
    }

private:
    struct NameLess
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    typedef std::map<const char*, ScriptingMethodPtr, NameLess,
                     StlAllocator<std::pair<const char* const, ScriptingMethodPtr>, kMemScriptManager>>
        MethodMap;

    explicit ScriptAssetCache(ScriptingClassPtr klass, uint32_t keyHash);

public:
    // Only through Release.
    ~ScriptAssetCache();

private:
    static ScriptAssetCache* Build(ScriptingClassPtr klass, uint32_t keyHash, const Object* context);
    static void Destroy(ScriptAssetCache* cache);
    void Classify();
    void FillMethodMap();
    void FillMethodTable(const Object* context);

    std::atomic<int32_t> m_RefCount{1};
    ScriptingClassPtr m_Class;
    DynamicArray<ScriptingMethodPtr> m_Methods{kMemDynamicArray};
    MethodMap m_MethodMap;
    int m_ScriptKind = kScriptKindNotInitialized;
    uint32_t m_KeyHash;
    std::atomic<TransferCommandCache*> m_TransferCommands{nullptr};
};

// The text of a script kind's error code for the class (an empty name reads "Unknown"); empty for
// other codes.
EngineString ScriptKindErrorMessage(int code, const char* className);
// 0, 1 and 2 are kinds a script may have.
inline bool IsValidScriptKind(int kind)
{
    return kind >= 0 && kind <= 2;
}
// The key under which caches are shared: "assembly:namespace:class".
EngineString MakeScriptKey(ScriptingClassPtr klass);
// MurmurHash2A of the key (or "ClassNotFound" for null), seed 0xd00dd00d.
uint32_t ScriptCacheKeyHash(ScriptingClassPtr klass);

// Told of every script method marked as a remote call when its class's cache is built: the networking
// layer registers the names with its peer. Without it the names go nowhere.
class IRPCMethodObserver
{
public:
    virtual ~IRPCMethodObserver() = default;
    virtual void OnRPCMethod(const char* methodName) { (void)methodName; }
};
IRPCMethodObserver& GetIRPCMethodObserver();
void SetIRPCMethodObserver(IRPCMethodObserver* observer);
