/*
 * Joins the script-side animation classes to the engine's native ones. The functions in the
 * unnamed namespace take a managed object, unwrap it to its native record or animator, and read or
 * change that. The ZANTH_NATIVE lines bind them to managed member names, and the two Register
 * functions at the end publish the classes and their native members. Names with a leading :: are
 * the native types; the same names inside ZanthEngine are the managed ones. Parameter, state and
 * tag names cross the border as hashes, so both sides must hash alike.
 */
#include "ScriptApi/AnimationApi.h"

#include <string>

#include "Foundation/Memory/MemoryManager.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "ScriptApi/InternalCallValues.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
typedef ScriptingObjectPtr Ref;

// The record behind the managed event; a destroyed or handed-back event raises.
::AnimationEvent& RecordOf(Ref self)
{
    // The cast is unchecked: it relies on the bindings below handing in AnimationEvent objects and
    // nothing else. The raise has to leave this function, since the return dereferences m_Ptr.
    auto* event = reinterpret_cast<ZanthEngine::AnimationEvent*>(self);
    if (event == nullptr || event->m_Ptr == nullptr)
        RaiseNullReferenceException("Animation Event is out of scope");
    return *event->m_Ptr;
}

std::string StringOf(System::String* value)
{
    // A null managed string becomes an empty one, so setting a text to null and reading it back
    // gives "". Building from c_str() also ends the text at its first zero character.
    return value != nullptr ? std::string(Script::ToUTF8(value).c_str()) : std::string();
}

void AnimationEvent_Create(Ref self)
{
    auto* event = reinterpret_cast<ZanthEngine::AnimationEvent*>(RaiseIfNull(self));
    // Expects an event that has no record yet, as Ctor provides: the old m_Ptr is overwritten
    // without being looked at. The memory label must stay the same as the one in
    // AnimationEvent_Destroy.
    event->m_Ptr = ZANTH_NEW(::AnimationEvent, kMemScriptingNativeRuntime)();
}

void AnimationEvent_Destroy(Ref self)
{
    auto* event = reinterpret_cast<ZanthEngine::AnimationEvent*>(self);
    // Returns quietly where RecordOf would raise, because Finalize may call this after a script
    // has already destroyed the event. The second call then finds m_Ptr null and does nothing.
    if (event == nullptr || event->m_Ptr == nullptr)
        return;
    ZANTH_DELETE(event->m_Ptr, kMemScriptingNativeRuntime);
    // cleared so that a later access raises instead of reading freed memory
    event->m_Ptr = nullptr;
}

System::String* AnimationEvent_get_data(Ref self)
{
    const std::string& data = RecordOf(self).data;
    return Script::NewString(data.c_str(), int32_t(data.size()));
}
void AnimationEvent_set_data(Ref self, System::String* value) { RecordOf(self).data = StringOf(value); }
float AnimationEvent_get_floatParameter(Ref self) { return RecordOf(self).floatParameter; }
void AnimationEvent_set_floatParameter(Ref self, float value) { RecordOf(self).floatParameter = value; }
int32_t AnimationEvent_get_intParameter(Ref self) { return RecordOf(self).intParameter; }
void AnimationEvent_set_intParameter(Ref self, int32_t value) { RecordOf(self).intParameter = value; }

Ref AnimationEvent_get_objectReferenceParameter(Ref self)
{
    // The record keeps a PPtr and not the managed object, so the script object is looked up again
    // on each read.
    return ObjectToScriptingObject(static_cast<Object*>(RecordOf(self).objectReferenceParameter));
}

void AnimationEvent_set_objectReferenceParameter(Ref self, Ref value)
{
    ::AnimationEvent& record = RecordOf(self);
    // Converted after RecordOf has run, so an event that is out of scope raises before the new
    // value is touched.
    Object* object = ScriptingObjectToObject(value);
    record.objectReferenceParameter = PPtr<Object>(object);
}

System::String* AnimationEvent_get_functionName(Ref self) { return Script::NewString(RecordOf(self).functionName.c_str()); }
void AnimationEvent_set_functionName(Ref self, System::String* value) { RecordOf(self).functionName = StringOf(value); }
float AnimationEvent_get_time(Ref self) { return RecordOf(self).time; }
void AnimationEvent_set_time(Ref self, float value) { RecordOf(self).time = value; }
int32_t AnimationEvent_get_messageOptions(Ref self) { return RecordOf(self).messageOptions; }
void AnimationEvent_set_messageOptions(Ref self, int32_t value) { RecordOf(self).messageOptions = value; }

// No managed AnimationState class is registered: a firing state has no script object to give.
Ref AnimationEvent_get_animationState(Ref self)
{
    (void)RecordOf(self);
    // The record is fetched above just for its check: a dead event raises here as it does in the
    // other getters, while a live one gives null.
    return nullptr;
}

Ref AnimationInfo_ClipInstanceToScriptingObject(int32_t instanceID)
{
    // Makes no check for id 0; AnimationInfo::get_clip sorts that case out before calling.
    return InstanceIDToScriptingObject(instanceID);
}

// The native animator of the managed one; raises the null-reference exception when there is none.
::Animator& AnimatorOf(Ref self)
{
    // Looks the object up by class, unlike the plain cast in RecordOf. The animator functions
    // below go through here, so none of them needs a null check of its own.
    auto* animator = static_cast<::Animator*>(ScriptingObjectToObjectOfClass(self, ClassID(Animator)));
    if (animator == nullptr)
        RaiseNullExceptionObject(self);
    return *animator;
}

// Hashes the UTF-8 text, with null hashed like an empty name. The unsigned checksum is kept as a
// signed int for scripts, so it may be negative: 0xFFFFFFFE turns into -2, and the cast back to
// uint32_t in the trigger functions restores the same bits.
int32_t HashOf(System::String* name) { return int32_t(kinovel::Crc32(StringOf(name))); }

// A failed set is a warning in the log and not an exception, so the script runs on after a
// misspelt trigger name. Codes without a case, success among them, pass silently.
void ReportSetResult(int result, System::String* name)
{
    const std::string text = StringOf(name);
    switch (result)
    {
    case ::Animator::kSetDrivenByCurve: ZANTH_LOG_WARNING("Parameter '%s' is controlled by a curve.", text.c_str()); break;
    case ::Animator::kSetNoParameter: ZANTH_LOG_WARNING("Parameter '%s' does not exist.", text.c_str()); break;
    case ::Animator::kSetWrongType: ZANTH_LOG_WARNING("Parameter type '%s' does not match.", text.c_str()); break;
    default: break;
    }
}

Ref Animator_get_runtimeAnimatorController(Ref self)
{
    return ObjectToScriptingObject(static_cast<RuntimeAnimatorController*>(AnimatorOf(self).m_Controller));
}
int32_t Animator_StringToHash(System::String* name) { return HashOf(name); }
void Animator_SetTriggerString(Ref self, System::String* name)
{
    ::Animator& animator = AnimatorOf(self);
    // The animator is resolved first, so a missing one raises before a hash is computed. The
    // animator sees just the hash; the name is passed along for the warning text.
    ReportSetResult(animator.SetTrigger(uint32_t(HashOf(name))), name);
}
void Animator_ResetTriggerString(Ref self, System::String* name)
{
    ::Animator& animator = AnimatorOf(self);
    ReportSetResult(animator.ResetTrigger(uint32_t(HashOf(name))), name);
}
// The position comes by reference and the animator as an explicit first argument, which is why the
// binding of this function is a static one.
void Animator_SetLookAtPosition(Ref self, Vector3f& position) { AnimatorOf(self).SetLookAtPosition(position); }
void Animator_SetLookAtWeight(Ref self, float weight, float body, float head, float eyes, float clamp)
{
    AnimatorOf(self).SetLookAtWeight(weight, body, head, eyes, clamp);
}
// Vectors and rotations are returned through a reference argument, and weights directly as a
// float. The goal is a plain integer here and goes to the animator without a range check, so
// callers have to pass an AvatarIKGoal value.
void Animator_GetIKPosition(Ref self, int32_t goal, Vector3f& out) { out = AnimatorOf(self).GetIKPosition(goal); }
void Animator_SetIKPosition(Ref self, int32_t goal, const Vector3f& value) { AnimatorOf(self).SetIKPosition(goal, value); }
void Animator_GetIKRotation(Ref self, int32_t goal, Quaternionf& out) { out = AnimatorOf(self).GetIKRotation(goal); }
void Animator_SetIKRotation(Ref self, int32_t goal, const Quaternionf& value) { AnimatorOf(self).SetIKRotation(goal, value); }
float Animator_GetIKPositionWeight(Ref self, int32_t goal) { return AnimatorOf(self).GetIKPositionWeight(goal); }
void Animator_SetIKPositionWeight(Ref self, int32_t goal, float value) { AnimatorOf(self).SetIKPositionWeight(goal, value); }
float Animator_GetIKRotationWeight(Ref self, int32_t goal) { return AnimatorOf(self).GetIKRotationWeight(goal); }
void Animator_SetIKRotationWeight(Ref self, int32_t goal, float value) { AnimatorOf(self).SetIKRotationWeight(goal, value); }
} // namespace

namespace ZanthEngine
{
ZANTH_MANAGED_CLASS_NAME(AnimationEvent, "ZanthEngine.AnimationEvent");
// Each binding's argument list leaves out the object itself, which the bound function receives
// first as self. The list has to match the function's remaining parameters in number and order.
ZANTH_NATIVE(AnimationEvent, Create, (), &AnimationEvent_Create);
ZANTH_NATIVE(AnimationEvent, Destroy, (), &AnimationEvent_Destroy);
ZANTH_NATIVE(AnimationEvent, get_data, (), &AnimationEvent_get_data);
ZANTH_NATIVE(AnimationEvent, set_data, (System::String*), &AnimationEvent_set_data);
// Both names lead to the same text: after set_stringParameter("x"), get_data returns "x" too.
ZANTH_NATIVE(AnimationEvent, get_stringParameter, (), &AnimationEvent_get_data);
ZANTH_NATIVE(AnimationEvent, set_stringParameter, (System::String*), &AnimationEvent_set_data);
ZANTH_NATIVE(AnimationEvent, get_floatParameter, (), &AnimationEvent_get_floatParameter);
ZANTH_NATIVE(AnimationEvent, set_floatParameter, (float), &AnimationEvent_set_floatParameter);
ZANTH_NATIVE(AnimationEvent, get_intParameter, (), &AnimationEvent_get_intParameter);
ZANTH_NATIVE(AnimationEvent, set_intParameter, (int32_t), &AnimationEvent_set_intParameter);
ZANTH_NATIVE(AnimationEvent, get_objectReferenceParameter, (), &AnimationEvent_get_objectReferenceParameter);
ZANTH_NATIVE(AnimationEvent, set_objectReferenceParameter, (ZanthEngine::Object*), &AnimationEvent_set_objectReferenceParameter);
ZANTH_NATIVE(AnimationEvent, get_functionName, (), &AnimationEvent_get_functionName);
ZANTH_NATIVE(AnimationEvent, set_functionName, (System::String*), &AnimationEvent_set_functionName);
ZANTH_NATIVE(AnimationEvent, get_time, (), &AnimationEvent_get_time);
ZANTH_NATIVE(AnimationEvent, set_time, (float), &AnimationEvent_set_time);
ZANTH_NATIVE(AnimationEvent, get_messageOptions, (), &AnimationEvent_get_messageOptions);
ZANTH_NATIVE(AnimationEvent, set_messageOptions, (int32_t), &AnimationEvent_set_messageOptions);
ZANTH_NATIVE(AnimationEvent, get_animationState, (), &AnimationEvent_get_animationState);

ZANTH_MANAGED_CLASS_NAME(AnimationInfo, "ZanthEngine.AnimationInfo");
// Static because it needs nothing but the instance id; no AnimationInfo object takes part.
ZANTH_STATIC_NATIVE(AnimationInfo, ClipInstanceToScriptingObject, (int32_t), &AnimationInfo_ClipInstanceToScriptingObject);

ZANTH_MANAGED_CLASS_NAME(Animator, "ZanthEngine.Animator");
ZANTH_NATIVE(Animator, get_runtimeAnimatorController, (), &Animator_get_runtimeAnimatorController);
// Static, so a script can hash a name once, without having an animator, and compare or reuse the
// number later.
ZANTH_STATIC_NATIVE(Animator, StringToHash, (System::String*), &Animator_StringToHash);
ZANTH_NATIVE(Animator, SetTriggerString, (System::String*), &Animator_SetTriggerString);
ZANTH_NATIVE(Animator, ResetTriggerString, (System::String*), &Animator_ResetTriggerString);
// Here the animator is part of the argument list, because a static member has no self to pass. The
// function called is still of the (self, position) form.
ZANTH_STATIC_NATIVE(Animator, INTERNAL_CALL_SetLookAtPosition, (Animator*, Vector3&), &Animator_SetLookAtPosition);
ZANTH_NATIVE(Animator, SetLookAtWeight, (float, float, float, float, float), &Animator_SetLookAtWeight);
ZANTH_NATIVE(Animator, INTERNAL_GetIKPosition, (int32_t, Vector3&), &Animator_GetIKPosition);
ZANTH_NATIVE(Animator, INTERNAL_SetIKPosition, (int32_t, const Vector3&), &Animator_SetIKPosition);
ZANTH_NATIVE(Animator, INTERNAL_GetIKRotation, (int32_t, Quaternion&), &Animator_GetIKRotation);
ZANTH_NATIVE(Animator, INTERNAL_SetIKRotation, (int32_t, const Quaternion&), &Animator_SetIKRotation);
ZANTH_NATIVE(Animator, INTERNAL_GetIKPositionWeight, (int32_t), &Animator_GetIKPositionWeight);
ZANTH_NATIVE(Animator, INTERNAL_SetIKPositionWeight, (int32_t, float), &Animator_SetIKPositionWeight);
ZANTH_NATIVE(Animator, INTERNAL_GetIKRotationWeight, (int32_t), &Animator_GetIKRotationWeight);
ZANTH_NATIVE(Animator, INTERNAL_SetIKRotationWeight, (int32_t, float), &Animator_SetIKRotationWeight);

Vector3 Animator::GetIKPosition(AvatarIKGoal goal)
{
    Vector3 value;
    // The native side writes into the local through the reference, so this wrapper can return the
    // vector by value. GetIKRotation works the same way.
    INTERNAL_GetIKPosition(int32_t(goal), value);
    return value;
}
Quaternion Animator::GetIKRotation(AvatarIKGoal goal)
{
    Quaternion value;
    INTERNAL_GetIKRotation(int32_t(goal), value);
    return value;
}

bool AnimatorStateInfo::IsName(System::String* name) const
{
    const int32_t hash = Animator::StringToHash(name);
    // A state answers to two strings, the one hashed in m_Name and the one hashed in m_Path.
    // Comparing hashes also means that two different strings with the same checksum would both
    // match.
    return hash == m_Name || hash == m_Path;
}
// Compares with m_Tag alone, so a state's name or path does not count as its tag.
bool AnimatorStateInfo::IsTag(System::String* tag) const { return Animator::StringToHash(tag) == m_Tag; }
bool AnimatorTransitionInfo::IsName(System::String* name) const { return Animator::StringToHash(name) == m_Name; }
bool AnimatorTransitionInfo::IsUserName(System::String* name) const
{
    // Tests a different hash than IsName does: a string that matches m_UserName need not match
    // m_Name.
    return Animator::StringToHash(name) == m_UserName;
}

void AnimationEvent::Ctor()
{
    // Marks the record as this object's own, which is what lets Finalize free it. An event with
    // the flag at 0 leaves its record alone, so whoever supplied that record must release it.
    m_OwnsData = 1;
    Create();
}

void AnimationEvent::Finalize()
{
    if (m_OwnsData != 0)
        Destroy();
}

Object* AnimationInfo::get_clip() const
{
    // Id 0 stands for no clip and gives null without a lookup.
    return m_ClipInstanceID == 0 ? nullptr : ClipInstanceToScriptingObject(m_ClipInstanceID);
}

// One table: the animation classes and their members, in registration order.
void RegisterAnimationApi(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<Keyframe>(image, [](ClassBuilder<Keyframe>& c) {
        c.Name("ZanthEngine", "Keyframe");
        c.Field("m_Time", &Keyframe::m_Time, Script::kFieldPrivate);
        c.Field("m_Value", &Keyframe::m_Value, Script::kFieldPrivate);
        c.Field("m_InTangent", &Keyframe::m_InTangent, Script::kFieldPrivate);
        c.Field("m_OutTangent", &Keyframe::m_OutTangent, Script::kFieldPrivate);
        // The casts choose between the two constructor overloads, with two and with four floats.
        // Both are registered as ".ctor", so the signature is what tells them apart.
        ZANTH_METHOD_AS(".ctor", static_cast<void (Keyframe::*)(float, float)>(&Keyframe::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (Keyframe::*)(float, float, float, float)>(&Keyframe::Ctor));
        ZANTH_METHOD(get_time);
        ZANTH_METHOD(set_time);
        ZANTH_METHOD(get_value);
        ZANTH_METHOD(set_value);
        ZANTH_METHOD(get_inTangent);
        ZANTH_METHOD(set_inTangent);
        ZANTH_METHOD(get_outTangent);
        ZANTH_METHOD(set_outTangent);
    });
    Script::RegisterClass<AnimationEvent>(image, [](ClassBuilder<AnimationEvent>& c) {
        c.Name("ZanthEngine", "AnimationEvent").Sealed();
        c.Field("m_Ptr", &AnimationEvent::m_Ptr, Script::kFieldPrivate);
        c.Field("m_OwnsData", &AnimationEvent::m_OwnsData, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &AnimationEvent::Ctor);
        // Adds the members bound with ZANTH_NATIVE above, which is why get_data and its neighbours
        // are not listed here by name.
        ZANTH_NATIVE_METHODS();
        // Ties the managed object's collection to AnimationEvent::Finalize. Without it, a record
        // made by Ctor would stay allocated unless a script called Destroy.
        c.Finalizer<&AnimationEvent::Finalize>();
    });
    Script::RegisterClass<AnimationInfo>(image, [](ClassBuilder<AnimationInfo>& c) {
        c.Name("ZanthEngine", "AnimationInfo");
        c.Field("m_ClipInstanceID", &AnimationInfo::m_ClipInstanceID, Script::kFieldPrivate);
        c.Field("m_Weight", &AnimationInfo::m_Weight, Script::kFieldPrivate);
        ZANTH_METHOD(get_clip);
        ZANTH_METHOD(get_weight);
        ZANTH_NATIVE_METHODS();
    });
    // The name, path and tag are registered as private fields that hold hashes. Scripts test them
    // through IsName and IsTag, or read m_Name and m_Tag as numbers through the hash getters.
    Script::RegisterClass<AnimatorStateInfo>(image, [](ClassBuilder<AnimatorStateInfo>& c) {
        c.Name("ZanthEngine", "AnimatorStateInfo");
        c.Field("m_Name", &AnimatorStateInfo::m_Name, Script::kFieldPrivate);
        c.Field("m_Path", &AnimatorStateInfo::m_Path, Script::kFieldPrivate);
        c.Field("m_NormalizedTime", &AnimatorStateInfo::m_NormalizedTime, Script::kFieldPrivate);
        c.Field("m_Length", &AnimatorStateInfo::m_Length, Script::kFieldPrivate);
        c.Field("m_Tag", &AnimatorStateInfo::m_Tag, Script::kFieldPrivate);
        c.Field("m_Loop", &AnimatorStateInfo::m_Loop, Script::kFieldPrivate);
        ZANTH_METHOD(IsName);
        ZANTH_METHOD(get_nameHash);
        ZANTH_METHOD(get_normalizedTime);
        ZANTH_METHOD(get_length);
        ZANTH_METHOD(get_tagHash);
        ZANTH_METHOD(IsTag);
        ZANTH_METHOD(get_loop);
    });
    Script::RegisterClass<AnimatorTransitionInfo>(image, [](ClassBuilder<AnimatorTransitionInfo>& c) {
        c.Name("ZanthEngine", "AnimatorTransitionInfo");
        c.Field("m_Name", &AnimatorTransitionInfo::m_Name, Script::kFieldPrivate);
        c.Field("m_UserName", &AnimatorTransitionInfo::m_UserName, Script::kFieldPrivate);
        c.Field("m_NormalizedTime", &AnimatorTransitionInfo::m_NormalizedTime, Script::kFieldPrivate);
        ZANTH_METHOD(IsName);
        ZANTH_METHOD(IsUserName);
        ZANTH_METHOD(get_nameHash);
        ZANTH_METHOD(get_userNameHash);
        ZANTH_METHOD(get_normalizedTime);
    });
    Script::RegisterClass<HumanLimit>(image, [](ClassBuilder<HumanLimit>& c) {
        c.Name("ZanthEngine", "HumanLimit");
        c.Field("m_Min", &HumanLimit::m_Min, Script::kFieldPrivate);
        c.Field("m_Max", &HumanLimit::m_Max, Script::kFieldPrivate);
        c.Field("m_Center", &HumanLimit::m_Center, Script::kFieldPrivate);
        c.Field("m_AxisLength", &HumanLimit::m_AxisLength, Script::kFieldPrivate);
        c.Field("m_UseDefaultValues", &HumanLimit::m_UseDefaultValues, Script::kFieldPrivate);
    });
    Script::RegisterClass<HumanBone>(image, [](ClassBuilder<HumanBone>& c) {
        c.Name("ZanthEngine", "HumanBone");
        c.Field("m_BoneName", &HumanBone::m_BoneName, Script::kFieldPrivate);
        c.Field("m_HumanName", &HumanBone::m_HumanName, Script::kFieldPrivate);
        // Registered as public and without accessor methods, so scripts read and write it
        // directly, unlike the two names above it.
        c.Field("limit", &HumanBone::limit, Script::kFieldPublic);
        ZANTH_METHOD(get_boneName);
        ZANTH_METHOD(set_boneName);
        ZANTH_METHOD(get_humanName);
        ZANTH_METHOD(set_humanName);
    });
    // Registered by name alone, with no fields or methods. The IK methods of Animator use it as an
    // argument type.
    Script::RegisterClass<AvatarIKGoal>(image, [](ClassBuilder<AvatarIKGoal>& c) { c.Name("ZanthEngine", "AvatarIKGoal"); });
    Script::RegisterClass<RuntimeAnimatorController>(image, [](ClassBuilder<RuntimeAnimatorController>& c) {
        c.Name("ZanthEngine", "RuntimeAnimatorController").Parent<Object>();
    });
    Script::RegisterClass<Animator>(image, [](ClassBuilder<Animator>& c) {
        c.Name("ZanthEngine", "Animator").Parent<Behaviour>().Sealed();
        // The IK getters named here are the wrappers that take an AvatarIKGoal. The INTERNAL_
        // functions they call are added by the macro at the end of this list.
        ZANTH_METHOD(SetTrigger);
        ZANTH_METHOD(ResetTrigger);
        ZANTH_METHOD(SetLookAtPosition);
        ZANTH_METHOD(GetIKPosition);
        ZANTH_METHOD(SetIKPosition);
        ZANTH_METHOD(GetIKRotation);
        ZANTH_METHOD(SetIKRotation);
        ZANTH_METHOD(GetIKPositionWeight);
        ZANTH_METHOD(SetIKPositionWeight);
        ZANTH_METHOD(GetIKRotationWeight);
        ZANTH_METHOD(SetIKRotationWeight);
        ZANTH_NATIVE_METHODS();
    });
}

// Covers the three classes that have ZANTH_NATIVE bindings, the same three whose tables above use
// ZANTH_NATIVE_METHODS. A further class with native members needs both: the macro in its table and
// a line here.
void RegisterAnimationInternalCalls()
{
    Script::RegisterNativeMembers<AnimationEvent>();
    Script::RegisterNativeMembers<AnimationInfo>();
    Script::RegisterNativeMembers<Animator>();
}
} // namespace ZanthEngine
