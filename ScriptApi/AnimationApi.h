#pragma once

// ZanthEngine.AnimationEvent, Keyframe, AnimationInfo, the animator's state records and its trigger
// members: the script face of animation events, clip weights and the animator. An event made by a script owns its native record; one the engine hands to a handler only
// borrows the clip's record, and its m_Ptr is cleared when the handler returns.

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/Object.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Vectors.h"

namespace Script
{
struct Image;
}
struct AnimationEvent;

namespace ZanthEngine
{
struct Keyframe
{
    float m_Time, m_Value, m_InTangent, m_OutTangent;

    void Ctor(float time, float value) { Ctor(time, value, 0, 0); }
    void Ctor(float time, float value, float inTangent, float outTangent)
    {
        m_Time = time;
        m_Value = value;
        m_InTangent = inTangent;
        m_OutTangent = outTangent;
    }
    float get_time() const { return m_Time; }
    void set_time(float v) { m_Time = v; }
    float get_value() const { return m_Value; }
    void set_value(float v) { m_Value = v; }
    float get_inTangent() const { return m_InTangent; }
    void set_inTangent(float v) { m_InTangent = v; }
    float get_outTangent() const { return m_OutTangent; }
    void set_outTangent(float v) { m_OutTangent = v; }
};
static_assert(sizeof(Keyframe) == 16, "a managed key is copied as the native float key");

struct AnimationEvent : System::Object
{
    ::AnimationEvent* m_Ptr;
    int32_t m_OwnsData;

    void Ctor();
    void Finalize();
    void Create();
    void Destroy();
    System::String* get_data();
    void set_data(System::String* value);
    System::String* get_stringParameter();
    void set_stringParameter(System::String* value);
    float get_floatParameter();
    void set_floatParameter(float value);
    int32_t get_intParameter();
    void set_intParameter(int32_t value);
    ZanthEngine::Object* get_objectReferenceParameter();
    void set_objectReferenceParameter(ZanthEngine::Object* value);
    System::String* get_functionName();
    void set_functionName(System::String* value);
    float get_time();
    void set_time(float value);
    int32_t get_messageOptions();
    void set_messageOptions(int32_t value);
    System::Object* get_animationState();
};

struct AnimationInfo
{
    int32_t m_ClipInstanceID;
    float m_Weight;

    Object* get_clip() const;
    float get_weight() const { return m_Weight; }
    static Object* ClipInstanceToScriptingObject(int32_t instanceID);
};

// What a layer's state machine is in: hashes of the state's name, path and tag.
struct AnimatorStateInfo
{
    int32_t m_Name;
    int32_t m_Path;
    float m_NormalizedTime;
    float m_Length;
    int32_t m_Tag;
    int32_t m_Loop;

    bool IsName(System::String* name) const;
    int32_t get_nameHash() const { return m_Path; }
    float get_normalizedTime() const { return m_NormalizedTime; }
    float get_length() const { return m_Length; }
    int32_t get_tagHash() const { return m_Tag; }
    bool IsTag(System::String* tag) const;
    bool get_loop() const { return m_Loop != 0; }
};

struct AnimatorTransitionInfo
{
    int32_t m_Name;
    int32_t m_UserName;
    float m_NormalizedTime;

    bool IsName(System::String* name) const;
    bool IsUserName(System::String* name) const;
    int32_t get_nameHash() const { return m_Name; }
    int32_t get_userNameHash() const { return m_UserName; }
    float get_normalizedTime() const { return m_NormalizedTime; }
};

// A human bone's muscle limits as a humanoid description stores them.
struct HumanLimit
{
    Vector3 m_Min;
    Vector3 m_Max;
    Vector3 m_Center;
    float m_AxisLength;
    int32_t m_UseDefaultValues;
};

// Which bone of a model plays which bone of the human body.
struct HumanBone
{
    System::String* m_BoneName;
    System::String* m_HumanName;
    HumanLimit limit;

    System::String* get_boneName() const { return m_BoneName; }
    void set_boneName(System::String* value) { m_BoneName = value; }
    System::String* get_humanName() const { return m_HumanName; }
    void set_humanName(System::String* value) { m_HumanName = value; }
};

struct RuntimeAnimatorController : Object
{
};

enum class AvatarIKGoal : int32_t
{
    LeftFoot = 0,
    RightFoot = 1,
    LeftHand = 2,
    RightHand = 3,
};

struct Animator : Behaviour
{
    // A parameter the controller lacks, or one of another kind, is logged with its name and left alone.
    void SetTrigger(System::String* name) { SetTriggerString(name); }
    void ResetTrigger(System::String* name) { ResetTriggerString(name); }
    RuntimeAnimatorController* get_runtimeAnimatorController();
    // The CRC-32 of the name's UTF-8 bytes; 0 for a null or empty name.
    static int32_t StringToHash(System::String* name);

    void SetTriggerString(System::String* name);
    void ResetTriggerString(System::String* name);

    // A human avatar's look-at goal for the animator's next update (set it every frame: each update
    // spends it); weights 0-1, the clamp limiting how far the look turns. Ignored without a human avatar.
    void SetLookAtPosition(Vector3 position) { INTERNAL_CALL_SetLookAtPosition(this, position); }
    void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight);
    static void INTERNAL_CALL_SetLookAtPosition(Animator* self, Vector3& position);

    // A human avatar's limb goals in world space, set while "OnAnimatorIK" runs; each IK pass spends the
    // weights (0-1). Ignored without a human avatar, where the getters give zero.
    Vector3 GetIKPosition(AvatarIKGoal goal);
    void SetIKPosition(AvatarIKGoal goal, Vector3 goalPosition) { INTERNAL_SetIKPosition(int32_t(goal), goalPosition); }
    Quaternion GetIKRotation(AvatarIKGoal goal);
    void SetIKRotation(AvatarIKGoal goal, Quaternion goalRotation) { INTERNAL_SetIKRotation(int32_t(goal), goalRotation); }
    float GetIKPositionWeight(AvatarIKGoal goal) { return INTERNAL_GetIKPositionWeight(int32_t(goal)); }
    void SetIKPositionWeight(AvatarIKGoal goal, float value) { INTERNAL_SetIKPositionWeight(int32_t(goal), value); }
    float GetIKRotationWeight(AvatarIKGoal goal) { return INTERNAL_GetIKRotationWeight(int32_t(goal)); }
    void SetIKRotationWeight(AvatarIKGoal goal, float value) { INTERNAL_SetIKRotationWeight(int32_t(goal), value); }

    void INTERNAL_GetIKPosition(int32_t goal, Vector3& value);
    void INTERNAL_SetIKPosition(int32_t goal, const Vector3& value);
    void INTERNAL_GetIKRotation(int32_t goal, Quaternion& value);
    void INTERNAL_SetIKRotation(int32_t goal, const Quaternion& value);
    float INTERNAL_GetIKPositionWeight(int32_t goal);
    void INTERNAL_SetIKPositionWeight(int32_t goal, float value);
    float INTERNAL_GetIKRotationWeight(int32_t goal);
    void INTERNAL_SetIKRotationWeight(int32_t goal, float value);
};

void RegisterAnimationApi(Script::Image* image);
void RegisterAnimationInternalCalls();
} // namespace ZanthEngine
