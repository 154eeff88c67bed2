// The script behaviour's callbacks beyond its life cycle: built-in messages, the GUI, render and
// image-effect passes, the audio filter and repeated calls by name.

#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/Coroutine.h"
#include "Runtime/ScriptBehaviours/ScriptAssetCache.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviourLists.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
// A managed instance can outlive its native object, so this looks at the native pointer cached in
// the wrapper. Callers keep the instance in a local and test it after running script code, because
// that code may have destroyed the behaviour and members could then no longer be read.
inline bool Alive(ScriptingObjectPtr instance)
{
    return instance != nullptr && ScriptingObjectGetCachedPtr(instance) != nullptr;
}

// Message methods sit in the method table from kScriptMessageBase on, so a message with ID 3 is
// looked up at kScriptMessageBase + 3. A negative ID answers false instead of reading a slot below
// that range. The table itself must not be null; the caller checks it.
bool HasMessage(const ScriptingMethodPtr* methods, const MessageIdentifier& message)
{
    return message.messageID >= 0 && methods[kScriptMessageBase + message.messageID] != nullptr;
}

// User data of one delayed call. It owns a copy of the method name, so the caller's string need
// not outlive InvokeRepeating.
struct RepeatingCall
{
    EngineString name;
};

// Looks the method up by name at every firing rather than holding a method pointer, and does
// nothing while the behaviour has no instance. Its address also serves as the key by which
// CancelInvokeOfBehaviour finds these calls.
void CallRepeating(Object* object, void* userData)
{
    ScriptBehaviour* behaviour = static_cast<ScriptBehaviour*>(object);
    if (behaviour->GetInstance() != nullptr)
        behaviour->CallMethodByName(static_cast<RepeatingCall*>(userData)->name.c_str());
}

// Counterpart of the ZANTH_NEW in InvokeRepeating; the memory label has to be the same in both.
void FreeRepeating(void* userData)
{
    ZANTH_DELETE(static_cast<RepeatingCall*>(userData), kMemScriptManager);
}

// Plain function that the rendering side can hold as a callback. The cast relies on AddImageFilter
// registering it only together with a ScriptBehaviour.
void RenderImage(Component* behaviour, Object* source, Object* destination)
{
    static_cast<ScriptBehaviour*>(behaviour)->CallOnRenderImage(source, destination);
}
} // namespace

bool ScriptBehaviour::CanHandleMessage(Object* receiver, int messageIndex, MessageData&)
{
    ScriptBehaviour* self = static_cast<ScriptBehaviour*>(receiver);
    return self->GetInstance() != nullptr && self->m_Methods != nullptr &&
           self->m_Methods[kScriptMessageBase + messageIndex] != nullptr;
}

// Turns a native message into a call of the script's method: finds the method in the table,
// converts the payload by its type tag, invokes, and starts a coroutine if the method returned
// something. Without an instance or a method for the message it does nothing.
void ScriptBehaviour::HandleMessage(Object* receiver, int messageIndex, MessageData& data)
{
    ScriptBehaviour* self = static_cast<ScriptBehaviour*>(receiver);
    ScriptingObjectPtr instance = self->GetInstance();
    if (instance == nullptr)
        return;
    ScriptingMethodPtr method = self->m_Methods[kScriptMessageBase + messageIndex];
    if (method == nullptr)
        return;
    MessageIdentifier message = GetMessageHandler().MessageIDToMessageIdentifier(messageIndex);
    // Disabled behaviours still receive messages; only those whose options carry
    // kDontSendToDisabled are dropped here.
    if (!self->GetEnabled() && (message.options & MessageIdentifier::kDontSendToDisabled) != 0)
        return;
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.logContext = self->GetInstanceID();
    switch (data.type)
    {
    // Type 0 means the message has no payload, so no argument is added.
    case 0:
        break;
    case kMessageParamInt:
        // The payload travels in a wider integer field; only its low 32 bits count, so 0xFFFFFFFF
        // arrives in the script as -1.
        invocation.arguments.AddInt(int32_t(uint32_t(data.data)));
        break;
    case kMessageParamBool:
        invocation.arguments.AddBoolean(data.data != 0);
        break;
    case kMessageParamFloat:
    {
        // The low 32 bits hold the float's bit pattern, not a number to convert: 0x3F800000
        // becomes 1.0f. memcpy reinterprets the bits without breaking the aliasing rules.
        uint32_t bits = uint32_t(data.data);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        invocation.arguments.AddFloat(value);
        break;
    }
    case kMessageParamScriptObject:
    {
        ScriptingObjectPtr argument = data.scriptObject;
        // The type check needs both an object and a declared parameter. A null argument fits any
        // class, and a method without parameters has nothing to compare with, so both go on to the
        // call.
        if (argument != nullptr && ScriptingMethodGetParameterCount(method) > 0)
        {
            ScriptingClassPtr expected = ScriptingClassFromType(ScriptingMethodGetParameterType(method, 0));
            ScriptingClassPtr given = ScriptingObjectGetClass(argument);
            // An argument of the wrong class must not reach the method, which would treat it as
            // its declared type. The mismatch is logged against this behaviour and the call is
            // dropped.
            if (!ScriptingClassIsSubclassOf(given, expected))
            {
                LogMessage(Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                  ScriptingMethodGetName(method), ScriptingClassGetName(expected),
                                  ScriptingClassGetName(given))
                               .c_str(),
                           0, __FILE__, __LINE__, kLogModeError, self->GetInstanceID());
                return;
            }
        }
        invocation.arguments.AddObject(argument);
        break;
    }
    case kMessageParamCollision:
    {
        invocation.arguments.AddObject(GetICollisionScripting().ConvertCollisionToScripting(data.GetObject()));
        break;
    }
    case kMessageParamCollision2D:
    {
        invocation.arguments.AddObject(GetICollision2DScripting().ConvertCollision2DToScripting(data.GetObject()));
        break;
    }
    default:
        // Every type tag not handled above is taken to carry a native object, which is passed as
        // its managed wrapper.
        invocation.arguments.AddObject(ObjectToScriptingObject(data.GetObject()));
        break;
    }
    // Has to come after the payload was added and before Check, which decides whether the call is
    // made at all. A failed check leaves the result null, so no coroutine starts either.
    AdjustArgumentsToMethod(invocation);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Check() ? invocation.Invoke(&exception) : nullptr;
    // The method may have destroyed its own behaviour, so self is used again only once the
    // instance is known to be still bound.
    if (result != nullptr && exception == nullptr && Alive(instance))
        self->StartCoroutineFromMethod(method, result);
}

// Builds a bit mask from the message methods the script has. Enter and exit share one bit while
// stay has its own, and the three 2D collision messages share one. A script with only
// OnCollisionExit and OnAnimatorIK gives 0x2 | 0x80 = 0x82. Without an instance or a method table
// the mask is 0.
uint32_t ScriptBehaviour::CalculateSupportedMessages()
{
    if (GetInstance() == nullptr || m_Methods == nullptr)
        return 0;
    uint32_t mask = 0;
    if (HasMessage(m_Methods, kOnCollisionStay))
        mask |= 0x1;
    if (HasMessage(m_Methods, kOnCollisionEnter) || HasMessage(m_Methods, kOnCollisionExit))
        mask |= 0x2;
    if (HasMessage(m_Methods, kOnWillRenderObject))
        mask |= 0x10;
    if (HasMessage(m_Methods, kOnAnimatorMove))
        mask |= 0x40;
    if (HasMessage(m_Methods, kOnAnimatorIK))
        mask |= 0x80;
    if (HasMessage(m_Methods, kOnCollisionEnter2D) || HasMessage(m_Methods, kOnCollisionStay2D) ||
        HasMessage(m_Methods, kOnCollisionExit2D))
        mask |= 0x100;
    return mask;
}

void* ScriptBehaviour::GetGUIIDList()
{
    if (m_GUIState == nullptr)
        m_GUIState = GetIGUI().CreateGUIState();
    return m_GUIState;
}

// Runs one GUI pass in a fixed order: start the script if needed, enter the GUI state, call the
// managed begin helper, the script's method, then one of the two managed end helpers, and restore
// the previous state. A script without the GUI method leaves before any of this, so it is not
// started from here.
bool ScriptBehaviour::DoGUI(int layoutType, int skinMode)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || m_Methods[kScriptOnGUI] == nullptr)
        return false;
    // A GUI pass can come before the first update, so the script is started here first. If
    // starting it destroyed the behaviour, the pass ends before any GUI state was entered.
    if (!m_DidStart)
    {
        CallStart();
        if (!Alive(instance))
            return false;
    }
    IGUI& gui = GetIGUI();
    // From here on both ways out must hand previous back through EndGUIState, or this behaviour's
    // state would stay current for whatever is drawn next.
    void* previous = gui.BeginGUIState(GetGUIIDList());
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    int id = GetInstanceID();
    // The managed helpers are optional; when the class lookup found none, the script's method
    // still runs without them.
    if (common.beginGUI != nullptr)
    {
        ScriptingInvocation begin(common.beginGUI);
        begin.logContext = id;
        begin.arguments.AddInt(skinMode);
        begin.arguments.AddInt(id);
        begin.arguments.AddInt(layoutType);
        CallScriptingInvocationChecked(begin);
    }
    ScriptingInvocation onGUI(m_Methods[kScriptOnGUI]);
    onGUI.object = instance;
    onGUI.logContext = id;
    // Automatic logging is turned off because endGUIFromException may take the exception over; it
    // is logged at the end of the function only if that did not happen.
    onGUI.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    onGUI.Invoke(&exception);
    // Evaluated when called, not here: the script may change the current event's type during the
    // pass, so it is read after the state was closed.
    auto eventUsed = [&gui] { return gui.GetCurrentEventType() == 12; };
    if (exception == nullptr)
    {
        if (common.endGUI != nullptr)
        {
            ScriptingInvocation end(common.endGUI);
            end.logContext = id;
            end.arguments.AddInt(layoutType);
            CallScriptingInvocationChecked(end);
        }
        gui.EndGUIState(previous, false);
        return eventUsed();
    }
    // The managed GUI side may take the exception over (it ends the layout it was in).
    ScriptingMethodPtr endFromException = common.endGUIFromException;
    bool handled = false;
    if (endFromException != nullptr)
    {
        ScriptingInvocation end(endFromException);
        end.logContext = id;
        end.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
        handled = CallScriptingInvocationReturningBool(end);
    }
    // Restores the state on the exception path as well; the second argument tells the GUI module
    // which of the two endings this is.
    gui.EndGUIState(previous, true);
    if (handled)
        return eventUsed();
    LogScriptingException(exception, id, "");
    return false;
}

void ScriptBehaviour::CallOnRenderObject()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    // Starting comes before the lookup of the method, so a script without a render method is
    // started here too.
    if (!m_DidStart)
    {
        CallStart();
        if (!Alive(instance))
            return;
    }
    // IsActive is asked after CallStart, because the script's start code may have disabled the
    // behaviour or its game object.
    if (m_Methods[kScriptOnRenderObject] != nullptr && IsActive())
        CallScriptingMethodNoArgs(m_Methods[kScriptOnRenderObject], instance, GetInstanceID());
}

// Exact class match on the same game object; null without a game object or without a camera on it.
Component* ScriptBehaviour::FindCamera() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->FindComponentExactClassID(ClassID(Camera)) : nullptr;
}

// Registers the behaviour with the camera beside it. Without the method or the camera nothing is
// registered. Each flag is true only if its attribute class was found and the method carries that
// attribute.
void ScriptBehaviour::AddImageFilter()
{
    ScriptingMethodPtr method = m_Methods != nullptr ? m_Methods[kScriptOnRenderImage] : nullptr;
    Component* camera = FindCamera();
    if (method == nullptr || camera == nullptr)
        return;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ImageFilter filter{this, &RenderImage,
                             common.imageEffectTransformsToLDR != nullptr &&
                                 ScriptingMethodHasAttribute(method, common.imageEffectTransformsToLDR),
                             common.imageEffectOpaque != nullptr && ScriptingMethodHasAttribute(method, common.imageEffectOpaque)};
    GetIRendering().AddImageFilter(camera, filter);
}

// Names the entry by the same behaviour and callback that AddImageFilter registered; the attribute
// flags are not worked out again. The camera must still be on the game object, otherwise there is
// nothing to remove it from.
void ScriptBehaviour::RemoveImageFilter()
{
    Component* camera = FindCamera();
    if (m_Methods == nullptr || m_Methods[kScriptOnRenderImage] == nullptr || camera == nullptr)
        return;
    GetIRendering().RemoveImageFilter(camera, ImageFilter{this, &RenderImage, false, false});
}

void ScriptBehaviour::CallOnRenderImage(Object* source, Object* destination)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    if (!m_DidStart)
    {
        CallStart();
        if (!Alive(instance))
            return;
    }
    // Read only after the script was started and found alive, since the table is a member of this
    // behaviour.
    if (m_Methods[kScriptOnRenderImage] == nullptr)
        return;
    ScriptingInvocation invocation(m_Methods[kScriptOnRenderImage]);
    invocation.object = instance;
    invocation.logContext = GetInstanceID();
    invocation.arguments.AddObject(ObjectToScriptingObject(source));
    invocation.arguments.AddObject(ObjectToScriptingObject(destination));
    CallScriptingInvocation(invocation);
}

// Creates the filter on first need, and only for an active behaviour whose script has the audio
// method; otherwise the answer is null and a later call tries again. Once made, the same filter is
// returned even while the behaviour is inactive.
void* ScriptBehaviour::GetOrCreateAudioCustomFilter()
{
    if (m_AudioCustomFilter == nullptr && m_Methods != nullptr && m_Methods[kScriptOnAudioFilterRead] != nullptr &&
        IsActive())
        m_AudioCustomFilter = GetIAudio().CreateScriptFilter(this);
    return m_AudioCustomFilter;
}

void ScriptBehaviour::SetAudioFilterBypass(bool bypass)
{
    // Asking for the bypass can itself create the filter. When none can be made, the setting is
    // dropped and not remembered.
    if (void* filter = GetOrCreateAudioCustomFilter())
        GetIAudio().SetScriptFilterBypass(filter, bypass);
}

void ScriptBehaviour::InvokeRepeating(const char* methodName, float delay, float repeatRate)
{
    // Zero is let through as a valid rate; other values must exceed 0.00001, so 0.000001 and -1
    // raise. Written as a negated comparison, the test also catches NaN, which compares false with
    // everything. It runs before the allocation, so a raise leaves no record behind.
    if (!(repeatRate > 0.00001f) && repeatRate != 0.0f)
        RaiseZanthException("Invoke repeat rate has to be larger than 0.00001F)");
    RepeatingCall* call = ZANTH_NEW(RepeatingCall, kMemScriptManager)();
    call->name = methodName != nullptr ? methodName : "";
    // The record goes along with FreeRepeating as its cleanup function, so this function does not
    // free it. The target is passed as a PPtr rather than a raw pointer.
    AddDelayedCall(&CallRepeating, PPtr<Object>(this), delay, call, repeatRate, &FreeRepeating,
                   kRunFixedFrameRate | kRunDynamicFrameRate);
}

void CancelInvokeOfBehaviour(ScriptBehaviour& behaviour)
{
    // Checked first so that the call is harmless in a context that has no delayed call manager,
    // where nothing could be pending.
    if (HasManagerInContext(ManagerContext::kDelayedCallManager))
        GetDelayedCallManager().CancelDelayedCalls(PPtr<Object>(&behaviour), &CallRepeating);
}

bool SendScriptingMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value)
{
    if (!gameObject.IsActive())
        return false;
    // Taken before any script runs, because the game object's memory must not be read after a
    // receiver destroyed it.
    InstanceID id = gameObject.GetInstanceID();
    bool found = false;
    // The count is read anew at each step, since a receiver may add or remove components during
    // the walk.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID(ScriptBehaviour))
            continue;
        ScriptBehaviour* behaviour = static_cast<ScriptBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        ScriptingMethodPtr method = behaviour->FindMethod(methodName);
        if (method == nullptr)
            continue;
        // Fetched before the call so that an exception can still be logged with the right context
        // if the method destroyed its behaviour.
        int context = behaviour->GetInstanceID();
        ScriptingExceptionPtr exception = nullptr;
        behaviour->InvokeMethodWithArgument(method, value, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, context, "");
        // A method that threw still counts as a receiver, and the walk goes on to the next script.
        found = true;
        // Looks the ID up and compares only the address, without touching the object. If the ID no
        // longer leads to this game object, it is gone and the loop must not read its component
        // list again.
        if (Object::IDToPointerNoLock(id) != &gameObject)
            return true;
    }
    return found;
}

namespace
{
// A static helper of the script side with the class's type as its one argument.
ScriptingObjectPtr AskAboutClass(ScriptingMethodPtr method, ScriptingClassPtr klass)
{
    if (method == nullptr || klass == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(ScriptingClassToTypeObject(klass)));
    ScriptingExceptionPtr exception = nullptr;
    return invocation.Invoke(&exception); // a failure is logged and answers null
}
} // namespace

ScriptingArrayPtr GetRequiredComponentsForClass(ScriptingClassPtr klass)
{
    // The cast is unchecked: it relies on the managed helper being declared to return an array.
    return reinterpret_cast<ScriptingArrayPtr>(AskAboutClass(GetCommonScriptingClasses().getRequiredComponents, klass));
}

ScriptingClassPtr GetDisallowMultipleParentClass(ScriptingClassPtr klass)
{
    ScriptingObjectPtr type = AskAboutClass(GetCommonScriptingClasses().getParentTypeDisallowingMultipleInclusion, klass);
    return ScriptingClassFromTypeObject(reinterpret_cast<ScriptingSystemTypeObjectPtr>(type));
}
