#include "ScriptApi/AnimationApi.h"

#include <string>

#include "Foundation/Memory/MemoryManager.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
typedef ScriptingObjectPtr Ref;

// The record behind the managed event; a destroyed or handed-back event raises.
::AnimationEvent& RecordOf(Ref self)
{
    auto* event = reinterpret_cast<ZanthEngine::AnimationEvent*>(self);
    if (event == nullptr || event->m_Ptr == nullptr)
        RaiseNullReferenceException("Animation Event is out of scope");
    return *event->m_Ptr;
}

std::string StringOf(System::String* value)
{
    return value != nullptr ? std::string(Script::ToUTF8(value).c_str()) : std::string();
}

void AnimationEvent_Create(Ref self)
{
    auto* event = reinterpret_cast<ZanthEngine::AnimationEvent*>(RaiseIfNull(self));
    event->m_Ptr = ZANTH_NEW(::AnimationEvent, kMemScriptingNativeRuntime)();
}

void AnimationEvent_Destroy(Ref self)
{
    auto* event = reinterpret_cast<ZanthEngine::AnimationEvent*>(self);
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
    return ObjectToScriptingObject(static_cast<Object*>(RecordOf(self).objectReferenceParameter));
}

void AnimationEvent_set_objectReferenceParameter(Ref self, Ref value)
{
    ::AnimationEvent& record = RecordOf(self);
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
    return nullptr;
}

Ref AnimationInfo_ClipInstanceToScriptingObject(int32_t instanceID)
{
    return InstanceIDToScriptingObject(instanceID);
}
} // namespace

namespace ZanthEngine
{
ZANTH_MANAGED_CLASS_NAME(AnimationEvent, "ZanthEngine.AnimationEvent");
ZANTH_NATIVE(AnimationEvent, Create, (), &AnimationEvent_Create);
ZANTH_NATIVE(AnimationEvent, Destroy, (), &AnimationEvent_Destroy);
ZANTH_NATIVE(AnimationEvent, get_data, (), &AnimationEvent_get_data);
ZANTH_NATIVE(AnimationEvent, set_data, (System::String*), &AnimationEvent_set_data);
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
ZANTH_STATIC_NATIVE(AnimationInfo, ClipInstanceToScriptingObject, (int32_t), &AnimationInfo_ClipInstanceToScriptingObject);

void AnimationEvent::Ctor()
{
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
    return m_ClipInstanceID == 0 ? nullptr : ClipInstanceToScriptingObject(m_ClipInstanceID);
}

void RegisterAnimationApi(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<Keyframe>(image, [](ClassBuilder<Keyframe>& c) {
        c.Name("ZanthEngine", "Keyframe");
        c.Field("m_Time", &Keyframe::m_Time, Script::kFieldPrivate);
        c.Field("m_Value", &Keyframe::m_Value, Script::kFieldPrivate);
        c.Field("m_InTangent", &Keyframe::m_InTangent, Script::kFieldPrivate);
        c.Field("m_OutTangent", &Keyframe::m_OutTangent, Script::kFieldPrivate);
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
        ZANTH_NATIVE_METHODS();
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
}

void RegisterAnimationInternalCalls()
{
    Script::RegisterNativeMembers<AnimationEvent>();
    Script::RegisterNativeMembers<AnimationInfo>();
}
} // namespace ZanthEngine
