/*
 * Works out, once per managed class, what the engine needs to call a script, and shares the result
 * by reference count. Acquire hashes the class's key, asks the script class manager for a cache
 * under that hash and otherwise runs Build. Build sorts the class into a kind, then maps its
 * instance methods by name, then fills the index table from that map, so those three steps must
 * keep their order. Methods with a signature the engine cannot call are logged and left out of the
 * table. The manager's map holds a reference of its own, which is why Release goes through the
 * manager when there is one.
 */
#include "Runtime/ScriptBehaviours/ScriptAssetCache.h"

#include "Runtime/ScriptBehaviours/ScriptFieldSerialization.h"

#include <atomic>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/Format.h"
#include "Foundation/Strings/Hash.h"
#include "Foundation/Utilities/DoorSlot.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
// Rises in the constructor and falls in the destructor, so a cache that loses the race in Acquire
// is counted for a moment too.
std::atomic<int> s_LiveCaches{0};
DoorSlot<IRPCMethodObserver> s_RPCObserver;

// Entry i is the managed name for ScriptMethodIndex i, so both lists must keep the same order.
// "Start" stands at 4 and 10 and "Main" at 5 and 11: the first place takes only a plain method,
// the second a plain method or a coroutine. A void Start() therefore fills both 4 and 10, and a
// Start that returns IEnumerator fills only 10.
const char* const kFixedNames[kScriptMessageBase] = {
    "Update", "LateUpdate", "FixedUpdate", "Awake", "Start", "Main", "OnRenderObject",
    "OnEnable", "OnDisable", "OnDisableINTERNAL", "Start", "Main", "OnRenderImage", "OnDrawGizmos",
    "OnGUI", "OnValidate", "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead",
    "OnDidApplyAnimationProperties",
};

// Signature errors of script classes: reported for the script asset, identified by the manager.
void LogScriptClassError(const EngineString& text, const Object* context)
{
    // Both ids fall back to 0, so an error can be logged without a script asset and without a
    // manager.
    ScriptClassManager* manager = GetScriptClassManagerPtr();
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeScriptCompileError | kLogModeLog,
               context != nullptr ? context->GetInstanceID() : 0, manager != nullptr ? manager->GetInstanceID() : 0);
}

ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int index)
{
    return ScriptingClassFromType(ScriptingMethodGetParameterType(method, index));
}

// The core class as bound with the common classes, or looked up when none are bound.
ScriptingClassPtr CoreClass(ScriptingClassPtr bound, const char* nameSpace, const char* name)
{
    return bound != nullptr ? bound : ScriptingClassFromName(GetCorlibImage(), nameSpace, name);
}

// Only the exact return type IEnumerator counts. A method that returns a class implementing it is
// treated as a plain method.
bool ReturnsEnumerator(ScriptingMethodPtr method)
{
    ScriptingClassPtr iEnumerator =
        CoreClass(GetCommonScriptingClasses().iEnumerator, "System.Collections", "IEnumerator");
    ScriptingTypePtr type = ScriptingMethodGetReturnType(method);
    return type != nullptr && iEnumerator != nullptr && ScriptingClassFromType(type) == iEnumerator;
}

// A parameter declared as plain object can hold whatever the engine passes, so both signature
// checks accept this class.
ScriptingClassPtr SystemObjectClass()
{
    return CoreClass(GetCommonScriptingClasses().systemObject, "System", "Object");
}

// The fixed methods with parameters: the parameter count and classes they must have.
bool CheckMessageMethodParameters(ScriptingMethodPtr method, const char* className, ScriptingClassPtr const* expected,
                                  int count, const Object* context)
{
    const char* methodName = ScriptingMethodGetName(method);
    // The count comes first because the loop below asks for the type of each parameter up to
    // count.
    if (ScriptingMethodGetParameterCount(method) != count)
    {
        EngineString prefix = Format("Script error (%s): %s.\n", className, methodName);
        LogScriptClassError(Format("%sThe function must have exactly %i parameters.\n%s", prefix.c_str(), count,
                                   "The function will be ignored."),
                            context);
        return false;
    }
    ScriptingClassPtr object = SystemObjectClass();
    bool passes = true;
    for (int i = 0; i < count; ++i)
    {
        ScriptingClassPtr parameter = ParameterClass(method, i);
        if (parameter == object)
            continue;
        // The test goes from the class the engine passes to the declared one, so a base class is
        // accepted and a more derived class is not. An expected class that is not bound fails,
        // unless the parameter is declared as object.
        if (expected[i] == nullptr || !ScriptingClassIsSubclassOf(expected[i], parameter))
            passes = false;
    }
    if (passes)
        return true;
    EngineString text = Format("Script error(%s): %s.\n", className, methodName);
    text += "The function parameters have to be of type: ";
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            text += " and ";
        text += expected[i] != nullptr ? ScriptingClassGetName(expected[i]) : "";
    }
    text += ".\nThe function will be ignored.";
    LogScriptClassError(text, context);
    return false;
}

// The checks of fixed methods 12, 16, 17 and 19.
bool CheckParameterRule(int index, ScriptingMethodPtr method, const char* className, const Object* context)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    switch (index)
    {
    case kScriptOnRenderImage:
    {
        ScriptingClassPtr expected[2] = {common.renderTexture, common.renderTexture};
        return CheckMessageMethodParameters(method, className, expected, 2, context);
    }
    case kScriptOnSerializeNetworkView:
    {
        ScriptingClassPtr expected[2] = {common.bitStream, common.networkMessageInfo};
        // Two forms are allowed, with or without the message info. Any count other than 2 is
        // checked as 1, so a method with 3 parameters is told that it must have exactly 1.
        int count = ScriptingMethodGetParameterCount(method) == 2 ? 2 : 1;
        return CheckMessageMethodParameters(method, className, expected, count, context);
    }
    case kScriptOnNetworkInstantiate:
    {
        ScriptingClassPtr expected[1] = {common.networkMessageInfo};
        return CheckMessageMethodParameters(method, className, expected, 1, context);
    }
    default:
    {
        // From FillMethodTable only index 19, OnAudioFilterRead, gets here: it takes a float array
        // and an int.
        ScriptingClassPtr expected[2] = {common.floatArray, CoreClass(common.systemInt32, "System", "Int32")};
        return CheckMessageMethodParameters(method, className, expected, 2, context);
    }
    }
}

// A message method may take no parameter, or one of the class the message passes (or a base of it).
bool CheckMessage(const MessageIdentifier& message, ScriptingMethodPtr method, const Object* context)
{
    EngineString prefix = Format("Script error: %s\n", message.messageName);
    const char* suffix = "The message will be ignored.";
    int count = ScriptingMethodGetParameterCount(method);
    if (count > 1)
    {
        LogScriptClassError(prefix + "The message must have 0 or 1 parameters.\n" + suffix, context);
        return false;
    }
    // A method without parameters fits any message, including one that passes a value.
    if (count == 0)
        return true;
    // One number tells what the message carries: 0 for nothing, an engine class id below
    // kClassIDLimit, or one of the kMessageParam codes compared below.
    int c = message.parameterClassID;
    if (c == 0)
    {
        LogScriptClassError(prefix + "The message may not have any parameters.\n" + suffix, context);
        return false;
    }
    ScriptingClassPtr p = ParameterClass(method, 0);
    if (message.scriptParameterName != nullptr &&
        p == FindScriptingClassInAssemblies("ZanthEngine.dll", "ZanthEngine", message.scriptParameterName))
        return true;
    if (p == SystemObjectClass())
        return true;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const char* expected = message.scriptParameterName != nullptr ? message.scriptParameterName : "";
    if (c == kMessageParamCollision2D)
    {
        // The null test matters when the common class is not bound: two null pointers would
        // otherwise compare as a match.
        if (p != nullptr && p == common.collision2D)
            return true;
        expected = "Collision2D";
    }
    else if (c == kMessageParamCollision)
    {
        if (p != nullptr && p == common.collision)
            return true;
        expected = "Collision";
    }
    else if (c >= 0 && c < kClassIDLimit)
    {
        // The declared class is turned into an engine class id d, and the class the message passes
        // must be d or derive from it. A negative d is refused.
        int d = GetClassIDForScriptingClass(p);
        if (d >= 0 && Object::IsDerivedFrom(c, d))
            return true;
        expected = Object::ClassIDToString(c);
    }
    else if (c == kMessageParamScriptObject)
        return true;
    // Plain values need the exact class: a float message is refused by a method that takes an int
    // or a double, as nothing is converted here.
    if ((c == kMessageParamInt && p == CoreClass(common.systemInt32, "System", "Int32")) ||
        (c == kMessageParamBool && p == CoreClass(common.systemBoolean, "System", "Boolean")) ||
        (c == kMessageParamFloat && p == CoreClass(common.systemSingle, "System", "Single")))
        return true;
    LogScriptClassError(prefix + "This message parameter has to be of type: " + expected + "\n" + suffix, context);
    return false;
}
} // namespace

// Class Enemy in namespace Actors of assembly Game gives "Game:Actors:Enemy". With an empty
// namespace both colons stay, as in "Game::Enemy". Null gives one fixed text, so all scripts whose
// class was not found share one cache.
EngineString MakeScriptKey(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return EngineString("ClassNotFound");
    return Format("%s:%s:%s", ScriptingClassGetAssemblyName(klass), ScriptingClassGetNamespace(klass),
                  ScriptingClassGetName(klass));
}

// Only the text of the key enters the hash, so two class pointers with the same assembly,
// namespace and name lead to the same cache.
uint32_t ScriptCacheKeyHash(ScriptingClassPtr klass)
{
    EngineString key = MakeScriptKey(klass);
    return MurmurHash2A(key.data(), int(key.size()), 0xd00dd00du);
}

// The valid kinds 0 to 2 give an empty text, so a caller that shows the result must test the kind
// first.
EngineString ScriptKindErrorMessage(int code, const char* className)
{
    if (className == nullptr || *className == 0)
        className = "Unknown";
    switch (code)
    {
    case kScriptKindNotInitialized:
        return Format("The class named '%s' is not yet initialized!", className);
    case kScriptKindNotDerived:
        return Format("The class named '%s' is not derived from ScriptBehaviour or ScriptableObject!", className);
    case kScriptKindMissing:
        return Format("The class named '%s' does not exist!", className);
    case kScriptKindAbstract:
        return Format("The class named '%s' is abstract. The script class can't be abstract!", className);
    case kScriptKindInterface:
        return Format("The class named '%s' is an interface. The script can't be an interface!", className);
    case kScriptKindGeneric:
        return Format("The class named '%s' is generic. Generic ScriptBehaviours are not supported!", className);
    case kScriptKindClassNotFound:
        return EngineString("The referenced script on this Behaviour is missing!");
    default:
        return EngineString();
    }
}

IRPCMethodObserver& GetIRPCMethodObserver() { return s_RPCObserver.Get(); }
void SetIRPCMethodObserver(IRPCMethodObserver* observer) { s_RPCObserver.Set(observer); }

// The count starts at 1, and that reference belongs to the caller of Acquire.
ScriptAssetCache::ScriptAssetCache(ScriptingClassPtr klass, uint32_t keyHash) : m_Class(klass), m_KeyHash(keyHash)
{
    s_LiveCaches.fetch_add(1);
}

ScriptAssetCache::~ScriptAssetCache()
{
    // The field commands installed by the first transfer belong to the cache and end with it.
    DestroyTransferCommandCache(m_TransferCommands.load());
    s_LiveCaches.fetch_sub(1);
}

int ScriptAssetCache::GetLiveCount()
{
    return s_LiveCaches.load();
}

void ScriptAssetCache::Destroy(ScriptAssetCache* cache)
{
    // The memory label must be the one Build allocates with.
    ZANTH_DELETE(cache, kMemScriptManager);
}

void ScriptAssetCache::DropMapReference(ScriptAssetCache* cache)
{
    // fetch_sub returns the value before the subtraction, so 1 here means that the last reference
    // has just gone.
    if (cache->m_RefCount.fetch_sub(1) == 1)
        Destroy(cache);
}

ScriptAssetCache* ScriptAssetCache::Acquire(ScriptingClassPtr klass, bool isEditorScript, const Object* context)
{
    (void)isEditorScript;
    uint32_t hash = ScriptCacheKeyHash(klass);
    ScriptClassManager* manager = GetScriptClassManagerPtr();
    // Without a manager there is no map to share through: each call builds a cache of its own, and
    // Release then counts it down without the manager.
    if (manager == nullptr)
        return Build(klass, hash, context);
    // The manager finds the cache and takes the caller's reference in one call. With a separate
    // Retain afterwards, another thread could drop the last reference in between.
    if (ScriptAssetCache* found = manager->FindAndRetainScriptCache(hash))
        return found;
    // Built outside the lock (it reads metadata and logs); entering it decides the race.
    ScriptAssetCache* made = Build(klass, hash, context);
    ScriptAssetCache* winner = manager->RegisterAndRetainScriptCache(made);
    // The losing cache was never entered in the map, so nobody else holds it and it is destroyed
    // without looking at its count.
    if (winner != made)
        Destroy(made);
    return winner;
}

ScriptAssetCache* ScriptAssetCache::Retain(ScriptAssetCache* cache)
{
    // An atomic add is enough without a lock, because the caller's own reference keeps the count
    // above 0 meanwhile.
    if (cache != nullptr)
        cache->m_RefCount.fetch_add(1);
    return cache;
}

void ScriptAssetCache::Release(ScriptAssetCache* cache)
{
    if (cache == nullptr)
        return;
    // The map's own reference has to be weighed under the manager's lock. With one outside holder
    // the count is 2: the release leaves 1, the manager takes the cache out of its map, drops that
    // one too and the cache is destroyed.
    if (ScriptClassManager* manager = GetScriptClassManagerPtr())
        manager->ReleaseScriptCache(cache);
    else if (cache->m_RefCount.fetch_sub(1) == 1)
        Destroy(cache);
}

ScriptingMethodPtr ScriptAssetCache::FindMethodByName(const char* name) const
{
    // The map compares names by their text, so any pointer to an equal string finds the entry.
    auto it = m_MethodMap.find(name);
    return it != m_MethodMap.end() ? it->second : nullptr;
}

ScriptAssetCache* ScriptAssetCache::Build(ScriptingClassPtr klass, uint32_t keyHash, const Object* context)
{
    ScriptAssetCache* cache = ZANTH_NEW(ScriptAssetCache, kMemScriptManager)(klass, keyHash);
    cache->Classify();
    // For an invalid kind the map and the table stay empty, so GetMethods of such a cache must not
    // be indexed.
    if (IsValidScriptKind(cache->m_ScriptKind))
    {
        cache->FillMethodMap();
        cache->FillMethodTable(context);
    }
    return cache;
}

// The first test that hits decides the kind. An abstract class derived from the behaviour class is
// therefore reported as abstract (-4) and never becomes kind 0.
void ScriptAssetCache::Classify()
{
    if (m_Class == nullptr)
    {
        m_ScriptKind = kScriptKindClassNotFound;
        return;
    }
    if (ScriptingClassIsAbstract(m_Class))
    {
        m_ScriptKind = kScriptKindAbstract;
        return;
    }
    if (ScriptingClassIsGeneric(m_Class))
    {
        m_ScriptKind = kScriptKindGeneric;
        return;
    }
    // If neither base class is bound yet, both tests fail and the class ends as not derived.
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (common.scriptBehaviour != nullptr && ScriptingClassIsSubclassOf(m_Class, common.scriptBehaviour))
        m_ScriptKind = kScriptKindBehaviour;
    else if (common.scriptableObject != nullptr && ScriptingClassIsSubclassOf(m_Class, common.scriptableObject))
        m_ScriptKind = kScriptKindScriptableObject;
    else
        m_ScriptKind = kScriptKindNotDerived;
}

void ScriptAssetCache::FillMethodMap()
{
    // The keys are the runtime's own name pointers and are not copied, so the map is valid only as
    // long as the class's metadata. Overloads share a name, so just the first one listed is kept.
    m_MethodMap.clear();
    DynamicArray<ScriptingMethodPtr> methods(kMemTempAlloc);
    ScriptingClassGetMethodsWithFlags(m_Class, methods, kScriptingMethodInstanceOnly);
    // The class's own methods come first, so the first of a name is the most derived.
    for (ScriptingMethodPtr method : methods)
        m_MethodMap.insert(std::make_pair(ScriptingMethodGetName(method), method));
}

void ScriptAssetCache::FillMethodTable(const Object* context)
{
    // The table gets its size here, so a message registered after the cache was built has no place
    // in it. With 100 messages it has 121 entries, and message 5 sits at 26.
    int messageCount = GetMessageHandler().GetMessageCount();
    m_Methods.clear();
    m_Methods.resize(size_t(kScriptMessageBase + messageCount), nullptr);
    const char* className = ScriptingClassGetName(m_Class);
    for (int index = 0; index < kScriptMessageBase; ++index)
    {
        ScriptingMethodPtr method = FindMethodByName(kFixedNames[index]);
        if (method == nullptr)
            continue;
        // These four must have parameters, so they get their own check and skip the test below
        // that refuses parameters.
        if (index == kScriptOnRenderImage || index == kScriptOnSerializeNetworkView ||
            index == kScriptOnNetworkInstantiate || index == kScriptOnAudioFilterRead)
        {
            if (CheckParameterRule(index, method, className, context))
                m_Methods[index] = method;
            continue;
        }
        if (ScriptingMethodGetParameterCount(method) > 0)
        {
            LogScriptClassError(Format("Script error (%s): %s() can not take parameters.", className, kFixedNames[index]),
                                context);
            continue;
        }
        // A coroutine is accepted only at places 10 and 11. At 4 and 5 it is left out without an
        // error, because the same method is found again at 10 or 11. For the other fixed names
        // that reach this test it is an error.
        if (ReturnsEnumerator(method))
        {
            if (index == kScriptStart || index == kScriptMain)
                m_Methods[index] = method;
            else if (index != kScriptStartNoCoroutine && index != kScriptMainNoCoroutine)
                LogScriptClassError(
                    Format("Script error (%s): %s() can not be a coroutine.", className, kFixedNames[index]), context);
            continue;
        }
        m_Methods[index] = method;
    }
    for (int m = 0; m < messageCount; ++m)
    {
        MessageIdentifier message = GetMessageHandler().MessageIDToMessageIdentifier(m);
        // Skipping the others keeps a script method that merely shares such a message's name from
        // being checked and reported.
        if ((message.options & MessageIdentifier::kSendToScripts) == 0)
            continue;
        ScriptingMethodPtr method = FindMethodByName(message.messageName);
        if (method != nullptr && CheckMessage(message, method, context))
            m_Methods[kScriptMessageBase + m] = method;
    }
    // Remote calls are taken from the map, not the table, so they need no fixed name or message.
    // The observer can hear a name more than once, since each cache that is built reports its own
    // methods.
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (common.rpc != nullptr)
        for (const auto& entry : m_MethodMap)
            if (ScriptingMethodHasAttribute(entry.second, common.rpc))
                s_RPCObserver.Get().OnRPCMethod(entry.first);
}
