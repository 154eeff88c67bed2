#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ListNode.h"
#include "Runtime/ObjectModel/PPtr.h"

class AnimationClip;
class AnimationState;
class Renderer;
class Transform;

// One animated property of a legacy animation, resolved to its target.
struct BoundCurve
{
    enum Kind
    {
        kNone = 0,
        kPosition = 1,
        kRotation = 2,
        kScale = 3,
        kFloatField = 5,
        kBoolField = 6,
        kBlendShape = 7,
        kActive = 8,
        kMaterialReference = 9,
        kSpriteReference = 10,
        kMaterialFloat = 11,
        kMaterialColor = 12,
        kMaterialScaleOffset = 13,
    };

    int32_t targetInstanceID = 0;
    void* targetPointer = nullptr; // the field written; for material kinds the material index
    int32_t kind = kNone;          // bits 0-3 the kind, above them kind-specific data
    uint32_t stateMask = 0;
    Object* targetObject = nullptr;

    int GetKind() const { return kind & 0xF; }
    // Writes a float-valued kind; true when written.
    bool WriteFloat(float value) const;
};

// The legacy animation component: plays, cross-fades, layers and queues the states of its clips and
// writes their blend into the transforms and properties of its hierarchy.
class Animation : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(Animation, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum { kMaxActiveStates = 32 };
    enum PlayMode { kStopSameLayer = 0, kStopAll = 4 };
    enum QueueMode { kCompleteOthers = 0, kPlayNow = 2 };
    enum CullingType { kAlwaysAnimate = 0, kBasedOnRenderers = 1 };

    explicit Animation(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Animation() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ----- states and playing -----
    void BuildAnimationStates();
    AnimationState* FindStateWithClip(AnimationClip* clip);
    AnimationState* FindState(const char* name);
    bool PlayDefault(int mode);
    // Mode 1 queues behind the others; any other is a cross-fade of length 0.
    void Play(AnimationState* state, int mode);
    void CrossFade(AnimationState* target, float fadeLength, int playMode, bool clearQueued);
    AnimationState* QueueCrossFade(AnimationState* state, float fadeLength, int queueMode, int playMode);
    AnimationState* CloneAnimationState(AnimationState* state);
    void Stop();
    bool IsPlaying();
    static AnimationClip* CheckClipIsLegacy(AnimationClip* clip, const Animation& owner);

    // ----- culling -----
    void SetVisible(bool visible);
    void RecomputeVisibility();
    void RecomputeContainedRenderers();
    void ClearContainedRenderers();
    static void OnRendererEvent(void* userData, Object* renderer, int kind);

    // ----- update -----
    void UpdateAnimation(double time);
    void ProcessQueue(bool& needsSample);
    void ComputeRemainingTime(int layer, float& all, float& layerOnly);
    void SyncLayerTime(int layer);
    void SampleAnimation();

    // ----- binding -----
    void RebuildBoundCurves();
    void ReleaseBoundCurves();

    const std::vector<AnimationState*>& GetStates() const { return m_AnimationStates; }
    const std::vector<BoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<Transform*>& GetAnimatedRoots() const { return m_AnimatedRoots; }
    int GetTransformChangeMask() const { return m_TransformChangeMask; }
    int GetQueuedCount() const { return int(m_Queued.size()); }
    ListNodeOf<Animation>& GetManagerNode() { return m_ManagerNode; }

    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = kAlwaysAnimate;
    std::vector<int> m_SyncedLayers;

private:
    struct QueuedPlay
    {
        int32_t playMode;
        int32_t reserved;
        float fadeLength;
        AnimationState* state;
    };

    void DestroyStates();
    void ValidateBoundCurves();
    void SortAnimationStates();
    bool CollectActiveStates();
    void BlendActiveStates();
    void BlendAllStates();
    void BlendAdditiveStates();
    void NotifyAnimatedTransforms();
    void ReportNotAttached(AnimationState* state);

    bool m_Visible = false;
    std::vector<Transform*> m_AnimatedRoots;
    int32_t m_TransformChangeMask = 0;
    std::vector<Renderer*> m_ContainedRenderers;
    std::vector<BoundCurve> m_BoundCurves;
    std::vector<AnimationState*> m_AnimationStates;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int32_t m_ActiveStateCount = 0;
    int32_t m_DirtyFlags = 0;
    ListNodeOf<Animation> m_ManagerNode;
    std::vector<QueuedPlay> m_Queued;
};

// Advances the legacy animations of the list of the current step: the fixed-step list inside a fixed
// step, the frame list otherwise.
void UpdateLegacyAnimations();
