#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Kinovel/KinovelAllocator.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/MuscleClip.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/ObjectModel/ListNode.h"

class AnimationState;
class Component;
struct CompressedAnimationCurve;

// A script call on the clip's time line.
struct AnimationEvent
{
    float time = 0;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    AnimationState* stateSender = nullptr; // the legacy state firing it, only while its function runs

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

// Wrap modes of clips, animation components and states.
enum AnimationWrapMode
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampForever = 8,
};

// One piece of keyframed animation: transform, float and object-reference curves by path, events, and
// the compiled muscle clip of animator clips.
class AnimationClip : public Motion
{
    ZANTH_DECLARE_OBJECT_CLASS(AnimationClip, Motion)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum AnimationType
    {
        kLegacy = 1,
        kGeneric = 2,
        kHumanoid = 3,
    };

    explicit AnimationClip(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AnimationClip() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // A type other than legacy, generic or humanoid becomes legacy without muscle data.
    void CheckConsistency() override;
    virtual bool IsAnimatorMotion() const { return m_AnimationType == kGeneric || m_AnimationType == kHumanoid; }

    // (first, last) time of all curves and events, (0, 1) for an empty clip; cached until the next awake.
    std::pair<float, float> GetRange();
    bool HasEvents() const { return !m_Events.empty(); }
    // Fires the events of the window (from, to] on the component's game object; from > to is a loop
    // wrap (events after from, then before to).
    void FireAnimationEvents(float from, float to, Component& component);
    // Null without muscle data.
    kinovel::ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClipSize == 0 ? nullptr : m_MuscleClip; }

    void CompressRotationCurves(std::vector<CompressedAnimationCurve>& out);
    void DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& in);

    // The legacy states playing this clip link themselves here.
    ListNodeOf<AnimationState>& GetStateList() { return m_StateList; }

    std::vector<QuaternionCurve> m_RotationCurves;
    std::vector<Vector3Curve> m_PositionCurves;
    std::vector<Vector3Curve> m_ScaleCurves;
    std::vector<FloatCurve> m_FloatCurves;
    std::vector<PPtrCurve> m_PPtrCurves;
    std::vector<AnimationEvent> m_Events;
    float m_SampleRate = 60;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = kWrapDefault;
    int32_t m_AnimationType = kLegacy;
    uint32_t m_MuscleClipSize = 0;
    kinovel::AnimationClipBindingConstant m_ClipBindingConstant;
    AABB m_Bounds;

    kinovel::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

private:
    kinovel::ClipMuscleConstant* EnsureMuscleClip();
    void ClearMuscleClip();

    kinovel::memory::ChainedAllocator m_Allocator{4096};
    ListNodeOf<AnimationState> m_StateList;
    kinovel::ClipMuscleConstant* m_MuscleClip = nullptr;
    std::pair<float, float> m_Range{0.0f, 0.0f};
};

// Dispatches one event to every script behaviour of the component's game object that has its function:
// 0 when the game object is inactive (nothing called), else 1.
int FireAnimationEvent(AnimationEvent& event, AnimationState* state, Component& component);
