#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/ObjectModel/ListNode.h"

class Animation;
class AnimationClip;
class Transform;
struct BoundCurveSource;

// One clip playing on a legacy animation component: its local time wrapped into the clip's range, a
// weight that can fade towards a target, the stop at the end of a non-looping clip and the events the
// time passes.
class AnimationState
{
public:
    enum Flags : uint16_t
    {
        kFading = 0x1,
        kEnabled = 0x2,
        kStopWhenFaded = 0x4,
        kIsQueuedClone = 0x8,
        kOwnsCurves = 0x10,
        kAutoFadeOutStarted = 0x20,
        kShouldDestroy = 0x40,
        kHasEvents = 0x80,
        kIsClone = 0x100,
        kEventLookup = 0x200,
        kEventNoLookup = 0x400,
    };

    // The curve a state samples for one bound property; null where its clip has none.
    typedef const void* CurvePointer;

    AnimationState() : m_ClipNode(this) {}
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone);
    void SetWrapMode(int mode);
    void SetTime(float time);
    void SetEnabled(bool enabled);
    void Stop();
    void SetWeightTarget(float target, float length, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    void SetAutoFadeOutLength(float length) { m_AutoFadeOutLength = length; }
    // Advances, wraps, fires events and fades; true when the state stopped at the end of a fade.
    bool UpdateAnimationState(double globalTime, Animation& animation);

    void AllocateCurves(int count);
    void ReleaseCurves();
    void CopyCurvesFrom(const AnimationState& other);
    bool ShouldAnimateTransform(Transform* transform) const;
    // Adds a transform this state may animate (with its descendants when recursive); none means all.
    void AddMixingTransform(Transform& transform, bool recursive);

    // The clip-changed hook: refreshes the clip's states, or drops the clip from them when it goes.
    static void OnClipChanged(AnimationClip* clip, ListNodeOf<AnimationState>& states);

    bool IsEnabled() const { return (m_Flags & kEnabled) != 0; }
    bool ShouldDestroy() const { return (m_Flags & kShouldDestroy) != 0; }
    void SetFlag(uint16_t flag, bool on) { m_Flags = uint16_t(on ? (m_Flags | flag) : (m_Flags & ~flag)); }
    uint16_t GetFlags() const { return m_Flags; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetWrappedTime() const { return m_WrappedTime; }
    double GetTime() const { return m_Time; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; }
    float GetSpeed() const { return m_Speed; }
    float GetPlaybackSpeed() const { return m_PlaybackSpeed; }
    void SetPlaybackSpeed(float speed) { m_PlaybackSpeed = speed; }
    int GetWrapMode() const { return m_WrapMode; }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    float GetStopTime() const { return m_StopTime; }
    std::pair<float, float> GetRange() const { return m_Range; }
    AnimationClip* GetClip() const { return m_Clip; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    int TakeDirtyFlags()
    {
        const int flags = m_DirtyFlags;
        m_DirtyFlags = 0;
        return flags;
    }
    CurvePointer* GetCurves() const { return m_Curves; }
    void SetCurve(int index, CurvePointer curve) { m_Curves[index] = curve; }

    // The stop frame's extra sample at the time where the state stopped.
    float m_SavedWrappedTime = 0;
    float m_SavedWeight = 0;
    void SwapSavedTime() { std::swap(m_WrappedTime, m_SavedWrappedTime); }

    // The managed wrapper's handle, made on demand by the script bindings (0 for none).
    uintptr_t m_ScriptHandle = 0;

private:
    bool UpdateFading(float dt, bool finish);
    bool UpdateFadeOutAndFading(float dt);
    // Fires the events up to `to` in the direction; false when a handler set the time (interrupted).
    bool FireEvents(float to, bool forward, Animation& animation);

    CurvePointer* m_Curves = nullptr;
    float m_Weight = 0;
    float m_WrappedTime = 0;
    double m_Time = 0;
    double m_LastGlobalTime = 0;
    int m_Layer = 0;
    float m_Speed = 1;
    float m_PlaybackSpeed = 1;
    float m_StopTime = 0;
    float m_AutoFadeOutLength = 0;
    float m_TargetWeight = 0;
    uint16_t m_Flags = 0;
    int m_EventIndex = -1;
    int m_DirtyFlags = 0;
    int m_WrapMode = 0;
    int m_BlendMode = 0;
    float m_FadeSpeed = 0;
    std::pair<float, float> m_Range{0.0f, 0.0f};
    AnimationClip* m_Clip = nullptr;
    ListNodeOf<AnimationState> m_ClipNode;
    std::string m_Name;
    std::string m_ParentName;
    std::vector<std::pair<int, bool>> m_MixingTransforms; // {transform instance id, recursive}
};

// t mapped into [start, end] by the wrap mode; a zero-length range wraps as Once.
float WrapTime(float t, std::pair<float, float> range, int mode);
