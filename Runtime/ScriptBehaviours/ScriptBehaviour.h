#pragma once

#include <cstdint>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ListNode.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/UpdateListNode.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class ScriptAssetCache;
class Coroutine;
struct MessageData;
typedef ListNodeOf<Coroutine> CoroutineListNode;

// The component that carries a script: it binds a script asset to an instance of the script's managed
// class (the instance is its managed wrapper) and turns the life cycle and the frame's lists into calls
// of the script's methods through its class's method table. Scriptable objects are script behaviours
// without a game object. Main thread only.
class ScriptBehaviour : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(ScriptBehaviour, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit ScriptBehaviour(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    // Under the object-creation lock: drops the instance and the cache, stops the coroutines, leaves
    // the lists.
    ~ScriptBehaviour() override;
    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SmartReset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptBehaviour() const override { return true; }
    uint32_t CalculateSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(int mode) override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // One immediate-mode GUI pass; whether the current event was used.
    virtual bool DoGUI(int layoutType, int skinMode);

    // ----- binding a script -----
    void SetScript(const PPtr<ScriptAsset>& script, ScriptingObjectPtr instance = nullptr);
    PPtr<ScriptAsset> GetScript() const { return m_Script; }
    void SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance = nullptr);
    void RebuildScriptInstance(ScriptingClassPtr klass, ScriptingObjectPtr instance, ScriptAsset* script);
    // The bound class; without one, while playing, the missing-script warning.
    ScriptingClassPtr CheckScriptMissing();
    void CreateInstanceForClass(ScriptingClassPtr klass, ScriptingObjectPtr instance = nullptr);
    void CopyScriptFrom(ScriptBehaviour& source);
    // For objects made from a script type: Reset, SmartReset, AwakeFromLoad(4).
    void ResetAndAwake();
    int GetScriptKind() const;
    ScriptingClassPtr GetScriptClass() const;
    EngineString GetScriptClassName() const;
    EngineString GetScriptFullClassName() const;
    ScriptAssetCache* GetCache() const { return m_Cache; }
    const ScriptingMethodPtr* GetMethods() const { return m_Methods; }

    // The script instance (null without one) and whether it still holds this object.
    ScriptingObjectPtr GetInstance() const { return GetCachedScriptingObject(); }
    bool IsInstanceAlive() const;

    // ----- calling the script -----
    ScriptingMethodPtr FindMethod(const char* name) const;
    // A call without arguments; true when no exception escaped (methods with parameters are not called).
    bool CallMethod(ScriptingMethodPtr method);
    bool CallMethodByName(const char* name);
    // Calls with zero or one argument, converting the argument to the parameter's type; the result.
    ScriptingObjectPtr InvokeMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                ScriptingExceptionPtr* exception);
    // The same, starting a coroutine from an enumerator result; the coroutine record or null.
    Coroutine* CallMethodOrCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument);
    void CallStart();
    void CallAwake();
    // Answers true when the instance survived (the unused-asset collection unloads it next).
    bool CallOnDisableBeforeUnload();

    // ----- coroutines -----
    ScriptingObjectPtr StartCoroutineManaged(ScriptingObjectPtr enumerator);
    Coroutine* StartCoroutineFromMethod(ScriptingMethodPtr method, ScriptingObjectPtr returned);
    void StopCoroutineViaEnumerator(ScriptingObjectPtr enumerator);
    void StopCoroutine(Coroutine* coroutine);
    void StopAllCoroutines();
    void CleanupCoroutine(Coroutine* coroutine);
    CoroutineListNode& GetCoroutines() { return m_Coroutines; }

    // ----- other callbacks -----
    static void HandleMessage(Object* receiver, int messageIndex, MessageData& data);
    static bool CanHandleMessage(Object* receiver, int messageIndex, MessageData& data);
    void CallOnRenderObject();
    void AddImageFilter();
    void RemoveImageFilter();
    void CallOnRenderImage(Object* source, Object* destination);
    void* GetOrCreateAudioCustomFilter();
    void* GetAudioCustomFilterDSP() const { return m_AudioCustomFilter; }
    void SetAudioFilterBypass(bool bypass);
    // Raises ZanthException for a bad repeat rate.
    void InvokeRepeating(const char* methodName, float delay, float repeatRate);

    bool DidAwake() const { return m_DidAwake != 0; }
    bool DidStart() const { return m_DidStart != 0; }
    bool IsBeingDestroyed() const { return m_WillDestroy != 0; }
    bool GetUseGUILayout() const { return m_UseGUILayout != 0; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use ? 1 : 0; }
    bool IsInGUIList() const { return m_GUINode.IsInList(); }
    // The behaviour's control-id list of the GUI module, made on first request.
    void* GetGUIIDList();
    bool IsInRenderObjectList() const { return m_RenderObjectNode.IsInList(); }

private:
    void CallUpdateMethod(int which); // a ScriptMethodIndex
    void CallUpdateMethodSlowly(int which);
    void LeaveUpdateLists();
    void ReleaseCache();
    Component* FindCamera() const;

    // What the per-frame calls read sits first, next to the object's own header and wrapper.
    const ScriptingMethodPtr* m_Methods = nullptr;
    uint8_t m_DidAwake = 0;
    uint8_t m_DidStart = 0;
    uint8_t m_UseGUILayout = 1;
    uint8_t m_WillDestroy = 0;
    PPtr<ScriptAsset> m_Script;
    UpdateListNode m_UpdateNode;
    UpdateListNode m_FixedUpdateNode;
    UpdateListNode m_LateUpdateNode;
    ScriptAssetCache* m_Cache = nullptr;
    EngineString m_Name;
    CoroutineListNode m_Coroutines;
    ListNode m_GUINode;
    ListNode m_RenderObjectNode;
    void* m_GUIState = nullptr;
    void* m_AudioCustomFilter = nullptr;
};

// Cancels every repeated call by name of the behaviour.
void CancelInvokeOfBehaviour(ScriptBehaviour& behaviour);

// Calls the method of that name, with value as its one argument, on every script of the game object
// that has one, in component order, only while the game object is active. True when a receiver was
// found; a receiver that destroys the game object ends the walk.
class GameObject;
bool SendScriptingMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);

// The script side's answers about a script class's component attributes, asked when components are
// added. The array of types that the class's requirement attributes name (null entries and
// duplicates possible), or null; the nearest ancestor (itself included) that allows one instance per
// game object, or null. A failing call is logged and answers null.
ScriptingArrayPtr GetRequiredComponentsForClass(ScriptingClassPtr klass);
ScriptingClassPtr GetDisallowMultipleParentClass(ScriptingClassPtr klass);
