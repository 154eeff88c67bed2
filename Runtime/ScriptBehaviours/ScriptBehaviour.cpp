/*
 * Ties a native behaviour to its managed script object and calls the script's methods as the
 * behaviour awakes, updates and ends. Setting a script acquires the shared cache of its class,
 * points m_Methods at the cache's table and creates or adopts the managed instance. AddToManager
 * then enters the update lists the script has methods for and runs Awake before OnEnable, while
 * Start comes from a delayed call or just before the first update, whichever is earlier. Script
 * code can destroy the behaviour during any call, so the instance is read beforehand and tested
 * afterwards. Serialization sets the script first, because the remaining fields are those of its
 * class.
 */
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"

#include "Platform/ScriptRuntime/Metadata.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/ScriptBehaviours/ScriptFieldSerialization.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ScriptBehaviours/Coroutine.h"
#include "Runtime/ScriptBehaviours/ScriptAssetCache.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviourLists.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvocationInline.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
// A script may destroy its own object from inside any call: every step after a call re-tests the
// instance (a managed object, safe to read) before touching the behaviour again.
inline bool Alive(ScriptingObjectPtr instance)
{
    // The managed object holds a pointer to its native object, and null there means the native
    // side is gone. The caller must read the instance before the call, because asking the
    // behaviour for it afterwards could touch freed memory.
    return instance != nullptr && ScriptingObjectGetCachedPtr(instance) != nullptr;
}

void DelayedCallStart(Object* object, void*)
{
    // The cast is unchecked, as AddToManager registers this function with the behaviour itself as
    // the object. RemoveFromManager cancels by the same function and object.
    static_cast<ScriptBehaviour*>(object)->CallStart();
}

void ScriptWarning(const char* text, const Object* context)
{
    LogMessage(text, 0, __FILE__, __LINE__, kLogModeScriptWarning, context != nullptr ? context->GetInstanceID() : 0);
}

void ScriptError(const char* text, const Object* context)
{
    LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, context != nullptr ? context->GetInstanceID() : 0);
}

// Scripts of kinds 1 and 2 get OnEnable from AwakeFromLoad and OnDisable from WillDestroyComponent
// or CallOnDisableBeforeUnload. Kind 0 gets both from AddToManager and RemoveFromManager.
bool IsScriptObjectKind(int kind)
{
    return kind == 1 || kind == 2;
}
} // namespace

void ScriptBehaviour::RegisterClass() { RegisterObjectClass<ScriptBehaviour>(false); }

void ScriptBehaviour::InitializeClass()
{
    GameObject::RegisterAllMessagesHandler(kClassID, &ScriptBehaviour::HandleMessage, &ScriptBehaviour::CanHandleMessage);
    RegisterNameConversion("GUISkin", "customStyles", "m_CustomStyles");
    RegisterNameConversion("ScriptBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
}

void ScriptBehaviour::CleanupClass() {}

// Each list node is built with this behaviour as its owner, so a pass over a list gets from the
// node to the behaviour, and one behaviour can stand in several lists at once.
ScriptBehaviour::ScriptBehaviour(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this), m_GUINode(this),
      m_RenderObjectNode(this)
{
    m_Coroutines.MakeHead();
}

ScriptBehaviour::~ScriptBehaviour()
{
    LockObjectCreation();
    // Coroutines are stopped while the managed instance is still attached, and m_Methods is
    // cleared before the cache that owns the table is released.
    StopAllCoroutines();
    if (GetCachedScriptingObject() != nullptr)
        SetCachedScriptingObject(nullptr);
    m_Methods = nullptr;
    ReleaseCache();
    UnlockObjectCreation();
    if (m_GUIState != nullptr)
        GetIGUI().DestroyGUIState(m_GUIState);
    m_GUIState = nullptr;
    // Destroying an object does not run MainThreadCleanup first, so the filter goes here too.
    if (m_AudioCustomFilter != nullptr)
        GetIAudio().DestroyScriptFilter(m_AudioCustomFilter);
    m_AudioCustomFilter = nullptr;
    // The nodes are members of this object, so one left in a list would make that list point into
    // freed memory.
    LeaveUpdateLists();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
}

// Also runs for nodes that joined no list, since AddToManager enters only those the script has a
// method for, and can run several times for one behaviour.
void ScriptBehaviour::LeaveUpdateLists()
{
    BaseBehaviourManager::RemoveBehaviour(m_UpdateNode);
    BaseBehaviourManager::RemoveBehaviour(m_FixedUpdateNode);
    BaseBehaviourManager::RemoveBehaviour(m_LateUpdateNode);
}

void ScriptBehaviour::ReleaseCache()
{
    // The member is cleared before the release, so nothing that runs during the release can reach
    // a destroyed cache through this behaviour.
    ScriptAssetCache* cache = m_Cache;
    m_Cache = nullptr;
    ScriptAssetCache::Release(cache);
}

// Everything released here is also set to null, because the destructor goes through the same steps
// again.
void ScriptBehaviour::MainThreadCleanup()
{
    LeaveUpdateLists();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    if (m_AudioCustomFilter != nullptr)
    {
        GetIAudio().DestroyScriptFilter(m_AudioCustomFilter);
        m_AudioCustomFilter = nullptr;
    }
    m_Methods = nullptr;
    ReleaseCache();
}

bool ScriptBehaviour::IsInstanceAlive() const
{
    return Alive(GetInstance());
}

// ----- binding -------------------------------------------------------------------------------------

void ScriptBehaviour::SetScript(const PPtr<ScriptAsset>& script, ScriptingObjectPtr instance)
{
    // Setting the same script again keeps the instance with its field values and at most repeats
    // the warning. A null script on a behaviour that has none ends here too.
    if (script == m_Script)
    {
        CheckScriptMissing();
        return;
    }
    m_Script = script;
    ScriptAsset* asset = m_Script;
    // A script asset read from the same file may not be awake yet: its fields are, so it can find
    // its class now (its own awakening then finds the cache already made).
    if (asset != nullptr && asset->GetCache() == nullptr)
        asset->Rebuild();
    SetScriptClass(asset != nullptr ? asset->GetClass() : nullptr, instance);
}

void ScriptBehaviour::SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    // The lists were joined for the old script's methods and execution order, so the behaviour
    // leaves them before the change and joins again after it. Leaving first also lets the old
    // instance still get its OnDisable.
    if (IsAddedToManager())
    {
        RemoveFromManager();
        RebuildScriptInstance(klass, instance, m_Script);
        AddToManager();
    }
    else
        RebuildScriptInstance(klass, instance, m_Script);
}

// A class that exists but cannot be a script is still returned by GetScriptClass, so it gives no
// warning here. RebuildScriptInstance reports that case by its kind.
ScriptingClassPtr ScriptBehaviour::CheckScriptMissing()
{
    ScriptingClassPtr klass = GetScriptClass();
    if (klass == nullptr && IsPlaying())
        ScriptWarning("The referenced script on this Behaviour is missing!", this);
    return klass;
}

void ScriptBehaviour::RebuildScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, ScriptAsset* script)
{
    // The messages this behaviour takes change with its script: its game object learns them again.
    struct Forget
    {
        ScriptBehaviour* self;
        // Done in a destructor so that it happens on each return below, also when the kind is
        // invalid or no instance could be made.
        ~Forget()
        {
            if (GameObject* gameObject = self->GetGameObjectPtr())
                gameObject->ForgetSilentMessages();
        }
    } forget{this};
    // The order matters: m_Methods points into the table of the cache, so it must be cleared
    // before the cache is released.
    if (GetCachedScriptingObject() != nullptr)
        SetCachedScriptingObject(nullptr);
    m_Methods = nullptr;
    ReleaseCache();

    // With a script asset its own class is used and klass is ignored, and signature errors are
    // reported for that asset. klass counts only for a behaviour without an asset.
    if (script != nullptr)
        m_Cache = ScriptAssetCache::Acquire(script->GetClass(), script->IsEditorScript(), script);
    else
        m_Cache = ScriptAssetCache::Acquire(klass, true, nullptr);
    int kind = m_Cache->GetScriptKind();
    ScriptingClassPtr cacheClass = m_Cache->GetClass();
    if (IsPlaying() && !IsValidScriptKind(kind))
    {
        // This name is shown only without an asset. With one, the asset's full name is used, which
        // is known even when the class was not found.
        const char* name = cacheClass != nullptr ? ScriptingClassGetName(cacheClass)
                           : script != nullptr   ? script->GetScriptClassName()
                                                 : "";
        EngineString fullName = script != nullptr ? script->GetScriptFullClassName() : EngineString(name);
        ScriptWarning(ScriptKindErrorMessage(kind, fullName.c_str()).c_str(), this);
    }
    // The cache is kept although there will be no instance and no method table, so that
    // GetScriptKind can still tell the reason.
    if (!IsValidScriptKind(kind))
        return;
    // Must be set before an instance is connected: other methods take an instance as the sign that
    // m_Methods can be indexed, and the managed constructor may already lead back to them.
    m_Methods = m_Cache->GetMethods();
    if (instance != nullptr)
    {
        // An instance that is passed in was created on the managed side, so it is only linked and
        // no constructor is run here.
        ConnectScriptingWrapperToObject(instance, this);
        return;
    }
    ScriptingObjectPtr made = ScriptingObjectNew(cacheClass);
    if (made == nullptr)
    {
        if (IsPlaying())
            ScriptWarning(Format("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str()).c_str(),
                          this);
        return;
    }
    // Linked before the constructor runs, so that managed constructor code can already reach its
    // native behaviour.
    ConnectScriptingWrapperToObject(made, this);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectInitialize(made, &exception);
    // A constructor that throws is only logged. The instance stays connected and goes on to
    // receive calls.
    if (exception != nullptr)
        LogScriptingException(exception, GetInstanceID(), "");
}

void ScriptBehaviour::CreateInstanceForClass(ScriptingClassPtr klass, ScriptingObjectPtr instance)
{
    if (klass == nullptr)
    {
        CheckScriptMissing();
        return;
    }
    // A script asset known for the class is preferred, because it gives the behaviour a script
    // reference that Transfer can store.
    ScriptClassManager* manager = GetScriptClassManagerPtr();
    if (ScriptAsset* script = manager != nullptr ? manager->FindScriptByClass(klass) : nullptr)
    {
        const char* name = ScriptingClassGetName(klass);
        // A negative kind together with a class means that the class was found but cannot be a
        // script, for example -4 for an abstract one. Without a class the other error below is
        // logged.
        if (script->GetScriptKind() < 0 && script->GetClass() != nullptr)
            ScriptError(Format("Instance of %s couldn't be created. The the script class needs to derive from "
                               "ScriptableObject.",
                               name)
                            .c_str(),
                        this);
        else if (script->GetClass() != nullptr)
        {
            SetScript(PPtr<ScriptAsset>(script), instance);
            return;
        }
        else
            ScriptError(Format("Instance of %s couldn't be created. All script needs to successfully compile first!", name)
                            .c_str(),
                        this);
    }
    // Reached when no asset is known and also after the two errors above. RebuildScriptInstance
    // still decides by the kind whether an instance is made.
    SetScriptClass(klass, instance);
}

void ScriptBehaviour::CopyScriptFrom(ScriptBehaviour& source)
{
    // Copies which script is used, not the field values. A source that was made from a class alone
    // has no asset, so its class is used instead.
    ScriptAsset* script = source.m_Script;
    if (script != nullptr)
        SetScript(PPtr<ScriptAsset>(script));
    else
        CreateInstanceForClass(source.GetScriptClass());
}

void ScriptBehaviour::ResetAndAwake()
{
    // Outside play mode SmartReset calls the script's own Reset method, which thus runs before its
    // Awake.
    Reset();
    SmartReset();
    AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}

int ScriptBehaviour::GetScriptKind() const
{
    // Without a cache the result equals kScriptKindNotInitialized.
    return m_Cache != nullptr ? m_Cache->GetScriptKind() : -1;
}

ScriptingClassPtr ScriptBehaviour::GetScriptClass() const
{
    // The instance's class comes first, and the cache answers when there is no instance. An
    // abstract class is therefore still returned, while a class that was not found gives null.
    ScriptingObjectPtr instance = GetInstance();
    if (instance != nullptr)
        return ScriptingObjectGetClass(instance);
    return m_Cache != nullptr ? m_Cache->GetClass() : nullptr;
}

EngineString ScriptBehaviour::GetScriptClassName() const
{
    // The asset stores the name itself, so it can be given even when the class is missing.
    if (ScriptAsset* script = m_Script)
        return EngineString(script->GetScriptClassName());
    ScriptingClassPtr klass = GetScriptClass();
    return EngineString(klass != nullptr ? ScriptingClassGetName(klass) : "");
}

EngineString ScriptBehaviour::GetScriptFullClassName() const
{
    if (ScriptAsset* script = m_Script)
        return script->GetScriptFullClassName();
    ScriptingClassPtr klass = GetScriptClass();
    if (klass == nullptr)
        return EngineString();
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    if (*nameSpace == 0)
        return EngineString(ScriptingClassGetName(klass));
    return Format("%s.%s", nameSpace, ScriptingClassGetName(klass));
}

// ----- life cycle ----------------------------------------------------------------------------------

void ScriptBehaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Component::AwakeFromLoad(mode);
    // The game object learns which messages the script takes before any script method runs, so
    // messages sent during Awake can already arrive.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->UpdateSupportedMessages();
    ScriptingObjectPtr instance = GetInstance();
    bool active = IsActive();
    // m_Methods is read last, since it is null for a behaviour without a valid script, which has
    // no instance either.
    if (instance != nullptr && (int(mode) & 0x10) != 0 && active && m_Methods[kScriptOnDidApplyAnimationProperties])
    {
        CallMethod(m_Methods[kScriptOnDidApplyAnimationProperties]);
        if (!Alive(instance))
            return;
    }
    // An enabled behaviour on an active game object gets Awake and OnEnable from AddToManager, so
    // the steps below must not run for it.
    if (GetEnabled() && active)
    {
        UpdateManagerMembership(true);
        return;
    }
    int kind = GetScriptKind();
    // This covers what does not join the lists as enabled. A disabled behaviour on an active game
    // object gets Awake but no OnEnable, and a script object of kind 1 or 2 gets both without
    // needing to be active.
    if (instance != nullptr && !m_DidAwake && (active || IsScriptObjectKind(kind)))
    {
        CallAwake();
        if (!Alive(instance))
            return;
        if (IsScriptObjectKind(kind) && m_Methods[kScriptOnEnable])
        {
            CallMethod(m_Methods[kScriptOnEnable]);
            if (!Alive(instance))
                return;
        }
    }
    UpdateManagerMembership(active);
}

void ScriptBehaviour::CallAwake()
{
    // Set before the call, so that an Awake that leads back here, for instance by enabling the
    // behaviour, does not run twice.
    m_DidAwake = 1;
    if (m_Methods != nullptr && m_Methods[kScriptAwake] != nullptr)
    {
        ScriptingObjectPtr instance = GetInstance();
        // An Awake that fails turns the behaviour off, provided it still exists. AddToManager
        // tests GetEnabled after this call and then leaves out OnEnable.
        if (!CallMethod(m_Methods[kScriptAwake]) && Alive(instance))
            SetEnabled(false);
    }
}

void ScriptBehaviour::AddToManager()
{
    ScriptingObjectPtr instance = GetInstance();
    // A behaviour whose script is missing or invalid joins no list and gets no calls.
    if (instance == nullptr)
        return;
    const ScriptingMethodPtr* methods = m_Methods;
    // Once Start has run the call would do nothing: a behaviour turned off and on again needs none.
    if ((methods[kScriptStart] || methods[kScriptMain]) && !m_DidStart &&
        HasManagerInContext(ManagerContext::kDelayedCallManager))
        AddDelayedCall(&DelayedCallStart, PPtr<Object>(this), -10.0f, nullptr, 0.0f, nullptr,
                       kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame);
    // A script made from a class without an asset runs at order 0.
    ScriptAsset* script = m_Script;
    int order = script != nullptr ? script->GetExecutionOrder() : 0;
    // Only the lists for which the script has a method are joined, so a class with just LateUpdate
    // adds nothing to the other per-frame passes.
    if (methods[kScriptUpdate])
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (methods[kScriptFixedUpdate])
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (methods[kScriptLateUpdate])
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (methods[kScriptOnRenderObject])
        m_RenderObjectNode.InsertAtEnd(GetRenderObjectBehaviourList());
    if (methods[kScriptOnGUI])
        m_GUINode.InsertAtEnd(GetGUIBehaviourList());
    // The lists are joined before Awake runs. If Awake turns the behaviour off, RemoveFromManager
    // takes it out of them again, and the test below stops here. Joining afterwards would put a
    // disabled behaviour back into the lists.
    if (!m_DidAwake)
    {
        CallAwake();
        if (!Alive(instance) || !GetEnabled())
            return;
    }
    // Awake may have deactivated the game object, so the active state is tested again before
    // OnEnable.
    if (methods[kScriptOnEnable] && IsActive())
    {
        CallScriptingMethodNoArgs(methods[kScriptOnEnable], instance, GetInstanceID());
        if (!Alive(instance) || !GetEnabled())
            return;
    }
    // RemoveFromManager makes the same two tests, so that adding and removing the filter stay
    // paired.
    if (methods[kScriptOnRenderImage] && FindCamera() != nullptr)
        AddImageFilter();
    // Reached only if the behaviour came out of Awake and OnEnable alive and enabled.
    SetAudioFilterBypass(false);
}

void ScriptBehaviour::RemoveFromManager()
{
    // The nodes leave the lists first, so no update pass finds the behaviour while OnDisable runs.
    // This comes ahead of the instance test because a behaviour without an instance must not stay
    // in a list either.
    LeaveUpdateLists();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    const ScriptingMethodPtr* methods = m_Methods;
    if (methods[kScriptOnRenderImage] && FindCamera() != nullptr)
        RemoveImageFilter();
    // A script that never had its Awake gets no OnDisable. The instance is tested again between
    // the two calls, as the first may destroy the object.
    if (Alive(instance) && m_DidAwake)
    {
        if (methods[kScriptOnDisable])
            CallMethod(methods[kScriptOnDisable]);
        if (Alive(instance) && methods[kScriptOnDisableInternal])
            CallMethod(methods[kScriptOnDisableInternal]);
    }
    // A Start that is still waiting is withdrawn. AddToManager asks for it again at the next
    // enabling, as long as m_DidStart is 0.
    if (Alive(instance) && (methods[kScriptStart] || methods[kScriptMain]) &&
        HasManagerInContext(ManagerContext::kDelayedCallManager))
        GetDelayedCallManager().CancelDelayedCalls(PPtr<Object>(this), &DelayedCallStart);
    // The filter is bypassed and not destroyed, so it is still there when AddToManager turns it on
    // again. MainThreadCleanup and the destructor destroy it.
    if (Alive(instance))
        SetAudioFilterBypass(true);
}

// The three slots, for behaviours not yet started or not in the lists.
void ScriptBehaviour::CallUpdateMethodSlowly(int which)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    // Start must run before the first update even if its delayed call has not come yet. The
    // delayed call then finds m_DidStart set and does nothing.
    if (!m_DidStart)
    {
        CallStart();
        if (!Alive(instance))
            return;
    }
    // In the update lists a behaviour is enabled on an active game object: being added to them is
    // that test without reaching the game object.
    ScriptingMethodPtr method = m_Methods[which];
    if (method != nullptr && (IsAddedToManager() || IsActive()))
        CallScriptingMethodNoArgsInline(method, instance, GetInstanceID());
}

// Inline in the three slots: the per-frame passes call them for every behaviour. The usual case, a
// started behaviour in the lists, goes straight to the inline call; the slow path starts the behaviour
// first or checks that it is active.
inline void ScriptBehaviour::CallUpdateMethod(int which)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance != nullptr && m_DidStart != 0 && IsAddedToManager()) [[likely]]
    {
        // A behaviour can be in one list and have no method for another, so the entry can be null
        // even for a valid script.
        if (ScriptingMethodPtr method = m_Methods[which])
            CallScriptingMethodNoArgsInline(method, instance, GetInstanceID());
        return;
    }
    CallUpdateMethodSlowly(which);
}

void ScriptBehaviour::Update() { CallUpdateMethod(kScriptUpdate); }
void ScriptBehaviour::LateUpdate() { CallUpdateMethod(kScriptLateUpdate); }
void ScriptBehaviour::FixedUpdate() { CallUpdateMethod(kScriptFixedUpdate); }

void ScriptBehaviour::CallStart()
{
    if (m_DidStart)
        return;
    // Set before the calls, so that an update or a delayed call that happens during Start does not
    // start the script again.
    m_DidStart = 1;
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    // Main runs before Start. Both go through CallMethodOrCoroutine because places 10 and 11 may
    // hold a method that returns IEnumerator, which must then be run as a coroutine.
    if (m_Methods[kScriptMain] != nullptr)
    {
        CallMethodOrCoroutine(m_Methods[kScriptMain], nullptr);
        if (!Alive(instance))
            return;
    }
    if (m_Methods[kScriptStart] != nullptr)
        CallMethodOrCoroutine(m_Methods[kScriptStart], nullptr);
}

void ScriptBehaviour::WillDestroyComponent()
{
    // A script can destroy its own object again from within OnDisable or OnDestroy. The flag is
    // set before those calls, so the second entry logs an error and returns instead of recursing.
    if (m_WillDestroy)
    {
        ScriptError("DestroyImmediate should not be called on the same game object when destroying a ScriptBehaviour",
                    this);
        return;
    }
    m_WillDestroy = 1;
    ScriptingObjectPtr instance = GetInstance();
    // Without an Awake there is nothing to undo, so the script gets neither OnDisable nor
    // OnDestroy.
    if (instance == nullptr || !m_DidAwake)
        return;
    const ScriptingMethodPtr* methods = m_Methods;
    // A behaviour of kind 0 gets its OnDisable in RemoveFromManager, so only script objects are
    // told here.
    if (IsScriptObjectKind(GetScriptKind()))
    {
        if (methods[kScriptOnDisable])
            CallMethod(methods[kScriptOnDisable]);
        if (Alive(instance) && methods[kScriptOnDisableInternal])
            CallMethod(methods[kScriptOnDisableInternal]);
    }
    if (Alive(instance) && methods[kScriptOnDestroy])
        CallMethod(methods[kScriptOnDestroy]);
}

// The result is false only if the script destroyed the object during these calls, and the caller
// must not touch the behaviour then.
bool ScriptBehaviour::CallOnDisableBeforeUnload()
{
    ScriptingObjectPtr instance = GetInstance();
    // A script reference that is set but leads to no asset means the asset is gone, and no script
    // method is called in that case.
    if (instance == nullptr || (!m_Script.IsNull() && static_cast<ScriptAsset*>(m_Script) == nullptr))
        return true;
    const ScriptingMethodPtr* methods = m_Methods;
    if (IsScriptObjectKind(GetScriptKind()))
    {
        if (methods[kScriptOnDisable])
            CallMethod(methods[kScriptOnDisable]);
        if (Alive(instance) && methods[kScriptOnDisableInternal])
            CallMethod(methods[kScriptOnDisableInternal]);
    }
    return Alive(instance);
}

void ScriptBehaviour::Deactivate(int mode)
{
    // Coroutines end when the behaviour is deactivated. Disabling alone does not stop them, as
    // RemoveFromManager leaves them alone.
    StopAllCoroutines();
    Behaviour::Deactivate(mode);
}

void ScriptBehaviour::SmartReset()
{
    // Only outside play mode. The result is ignored, since a script need not have a Reset method.
    if (!IsPlaying() && GetInstance() != nullptr)
        CallMethodByName("Reset");
}

const char* ScriptBehaviour::GetName() const
{
    // On a game object the behaviour goes by that object's name, and SetName changes it there.
    // m_Name counts only for one without a game object.
    if (GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void ScriptBehaviour::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

// ----- calls ---------------------------------------------------------------------------------------

ScriptingMethodPtr ScriptBehaviour::FindMethod(const char* name) const
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return nullptr;
    return FindScriptingMethodWithFlags(ScriptingObjectGetClass(instance), name, -1, kScriptingMethodInstanceOnly);
}

// True means that nothing failed, not that a method ran: a missing instance, a missing method and
// a method with parameters all give true. CallAwake relies on this, as it turns the behaviour off
// on false.
bool ScriptBehaviour::CallMethod(ScriptingMethodPtr method)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || method == nullptr)
        return true;
    if (ScriptingMethodGetParameterCount(method) != 0)
        return true;
    return CallScriptingMethodNoArgs(method, instance, GetInstanceID());
}

// Here the result tells whether a method was found, also when the method itself failed. This
// differs from CallMethod.
bool ScriptBehaviour::CallMethodByName(const char* name)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return false;
    ScriptingMethodPtr method =
        FindScriptingMethodWithFlags(ScriptingObjectGetClass(instance), name, -1, kScriptingMethodNoParameters);
    if (method == nullptr)
        return false;
    CallMethod(method);
    return true;
}

namespace
{
bool IsPrimitiveCode(int code)
{
    // Relies on the metadata type codes from boolean to double being consecutive. The code for
    // string comes right after them and is left out.
    return code >= Script::kTypeBoolean && code <= Script::kTypeR8;
}

// Fits a named message's argument to the one parameter: the address of a value of the parameter's
// type, a reference, or null when the managed fallback must convert it.
bool ConvertArgument(ScriptingTypePtr parameter, ScriptingObjectPtr argument, ScriptingArguments& out)
{
    int code = ScriptingTypeGetType(parameter);
    ScriptingClassPtr parameterClass = ScriptingClassFromType(parameter);
    ScriptingClassPtr argumentClass = ScriptingObjectGetClass(argument);
    int argumentCode = ScriptingTypeGetType(ScriptingClassGetType(argumentClass));
    if (IsPrimitiveCode(code))
    {
        // Equal types need no conversion: the value inside the boxed argument is passed as it is.
        if (argumentCode == code)
        {
            out.AddStruct(ScriptingObjectUnbox(argument));
            return true;
        }
        void* value = ScriptingObjectUnbox(argument);
        double number = 0;
        bool numeric = true;
        // Only float, double and int are read as numbers. A byte given to an int parameter returns
        // false here and is left to the managed fallback.
        if (argumentCode == Script::kTypeR4)
            number = *static_cast<float*>(value);
        else if (argumentCode == Script::kTypeR8)
            number = *static_cast<double*>(value);
        else if (argumentCode == Script::kTypeI4)
            number = *static_cast<int32_t*>(value);
        else
            numeric = false;
        if (!numeric)
            return false;
        // The converted value is boxed because its address must stay valid after this function
        // returns, which that of a local would not. A float 2.75 for an int parameter gives number
        // 2.75, then i = 2, as the cast drops the fraction.
        ScriptingObjectPtr boxed = nullptr;
        if (code == Script::kTypeR8 && argumentCode != Script::kTypeR8)
            boxed = ScriptingValueBox(parameterClass, &number);
        else if (code == Script::kTypeR4 && argumentCode != Script::kTypeR4)
        {
            float f = float(number);
            boxed = ScriptingValueBox(parameterClass, &f);
        }
        else if (code == Script::kTypeI4 && (argumentCode == Script::kTypeR4 || argumentCode == Script::kTypeR8))
        {
            int32_t i = int32_t(number);
            boxed = ScriptingValueBox(parameterClass, &i);
        }
        // Still null when the parameter is some other primitive: an int for a long parameter ends
        // here and goes to the fallback.
        if (boxed == nullptr)
            return false;
        out.AddStruct(ScriptingObjectUnbox(boxed));
        return true;
    }
    if (code == Script::kTypeString)
    {
        if (argumentCode != Script::kTypeString)
            return false;
        out.AddObject(argument);
        return true;
    }
    if (code == Script::kTypeObject)
    {
        out.AddObject(argument);
        return true;
    }
    if (code == Script::kTypeValueType)
    {
        // A struct must be of exactly the parameter's class, since its raw bytes are passed.
        if (argumentClass != parameterClass)
            return false;
        out.AddStruct(ScriptingObjectUnbox(argument));
        return true;
    }
    // Any other reference type accepts an object of its own class or of a derived one.
    if (ScriptingClassIsSubclassOf(argumentClass, parameterClass))
    {
        out.AddObject(argument);
        return true;
    }
    return false;
}
} // namespace

ScriptingObjectPtr ScriptBehaviour::InvokeMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                             ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || method == nullptr)
        return nullptr;
    int count = ScriptingMethodGetParameterCount(method);
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.logContext = GetInstanceID();
    // The exception is handed to the caller instead, which logs it, so it is not reported twice.
    invocation.logException = false;
    // A method without parameters is called even when an argument was given, and the argument is
    // dropped.
    if (count == 0)
        return invocation.Invoke(exception);
    if (argument != nullptr && count == 1)
    {
        // The fallback sets no target object of its own: the instance, the method's name and the
        // argument travel as its three arguments. If it is not bound, the result is null without
        // an exception, which the caller sees like a method that returned nothing.
        if (!ConvertArgument(ScriptingMethodGetParameterType(method, 0), argument, invocation.arguments))
        {
            const CommonScriptingClasses& common = GetCommonScriptingClasses();
            if (common.invokeMember == nullptr)
                return nullptr;
            ScriptingInvocation fallback(common.invokeMember);
            fallback.logContext = GetInstanceID();
            fallback.logException = false;
            fallback.arguments.AddObject(instance);
            fallback.arguments.AddString(ScriptingMethodGetName(method));
            fallback.arguments.AddObject(argument);
            return fallback.Invoke(exception);
        }
        return invocation.Invoke(exception);
    }
    // Reached when parameters are required but the argument is null, or when there are two or more
    // of them. A null argument for a method with one parameter reads "with no parameters but the
    // function requires 1".
    EngineString text = Format("Failed to call function %s of class %s\n", ScriptingMethodGetName(method),
                               GetScriptClassName().c_str());
    if (argument != nullptr)
        text += Format("Calling function %s with 1 parameter but the function requires %d.", ScriptingMethodGetName(method),
                       count);
    else
        text += Format("Calling function %s with no parameters but the function requires %d.",
                       ScriptingMethodGetName(method), count);
    ScriptError(text.c_str(), this);
    return nullptr;
}

Coroutine* ScriptBehaviour::CallMethodOrCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    ScriptingExceptionPtr exception = nullptr;
    // Read before the call, because the script may destroy this behaviour during it and the
    // exception log still needs the id.
    int context = GetInstanceID();
    ScriptingObjectPtr result = InvokeMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, context, "");
        return nullptr;
    }
    // A void method, or one that returned null, leaves no coroutine to run.
    if (result == nullptr)
        return nullptr;
    return StartCoroutineFromMethod(method, result);
}

// ----- serialization -------------------------------------------------------------------------------

template<class TransferFunction>
void ScriptBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Read into a local so that SetScript can compare the new reference with the old one. Read
    // straight into m_Script, both would be equal and no instance would be made for the new
    // script.
    PPtr<ScriptAsset> script = m_Script;
    transfer.Transfer(script, "m_Script");
    // Reading creates the instance here, before the script's fields are read into it. Remapping
    // only exchanges the reference, because going through SetScript would drop the instance
    // together with its field values.
    if constexpr (TransferFunction::kIsReading)
        SetScript(script);
    else if constexpr (TransferFunction::kIsRemapping)
        m_Script = script;
    transfer.Transfer(m_Name, "m_Name");
    // The script's own fields follow.
    ScriptingObjectPtr instance = GetInstance();
    // Without an instance the transfer ends after m_Name, so the fields of a missing script are
    // neither read nor written.
    ScriptingClassPtr klass = instance != nullptr ? GetScriptClass() : nullptr;
    if (klass == nullptr)
        return;
    // Each variant gets m_Cache, since the compiled field commands are kept there and shared by
    // all behaviours of the class.
    if constexpr (TransferFunction::kIsReading)
        TransferScriptInstanceRead(transfer, instance, klass, m_Cache);
    else if constexpr (TransferFunction::kIsRemapping)
        TransferScriptInstanceRemapPPtrs(transfer, instance, klass, m_Cache);
    else if constexpr (TransferFunction::kIsTypeTreeTransfer)
        TransferScriptInstanceTypeTree(transfer, instance, klass, m_Cache);
    else
        TransferScriptInstanceWrite(transfer, instance, klass, m_Cache);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(ScriptBehaviour)
