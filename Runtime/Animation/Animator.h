#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Utilities/UserList.h"
#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Kinovel/KinovelAllocator.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"

class AnimationClip;
class Avatar;
class Renderer;
class RuntimeAnimatorController;
class Transform;
namespace kinovel
{
struct AvatarConstant;
struct AvatarFrames;
struct ClipMemory;
struct ControllerClipBindings;
struct ControllerConstant;
struct ControllerMemory;
struct ControllerWorkspace;
struct GotoStateInfo;
struct HumanGoal;
struct Skeleton;
struct SkeletonPose;
struct ValueArray;
} // namespace kinovel
namespace animator_detail
{
struct WalkEntry;
}

// Plays a controller on its game object's hierarchy: its runtime set (memories, workspace and the
// transforms its values bind) is built on demand from the controller and the avatar, and the manager
// evaluates it in the animator phases of the frame.
class Animator : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(Animator, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum UpdateMode
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2,
    };
    // Results of the parameter setters.
    enum SetResult
    {
        kSetOK = 0,
        kSetWrongType = 1,
        kSetNoParameter = 2,
        kSetNotInitialized = 3,
        kSetDrivenByCurve = 4,
        kSetInPlayback = 5,
    };
    enum RecorderMode
    {
        kRecorderNormal = 0,
        kRecorderPlayback = 1,
        kRecorderRecording = 2,
    };

    explicit Animator(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Animator() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the runtime set when it is missing; true when the animator can play.
    bool IsInitialized();
    void CreateBindings();
    void ClearBindings();

    int SetBoolOrTrigger(uint32_t id, bool value);
    int SetTrigger(uint32_t id) { return SetBoolOrTrigger(id, true); }
    int ResetTrigger(uint32_t id) { return SetBoolOrTrigger(id, false); }
    int SetFloat(uint32_t id, float value);
    int SetInteger(uint32_t id, int32_t value);
    // The parameter's value, false when there is none of that kind.
    bool GetFloat(uint32_t id, float& value);
    bool GetBool(uint32_t id, bool& value);

    // The recorder: every update after the start stores a snapshot (the last frameCount of them, every one
    // for 0); a negative speed then runs the recording backwards. Played back, the animator stands at the
    // snapshot of the playback time and advances only by what lies between.
    void StartRecording(int32_t frameCount);
    void StopRecording();
    void StartPlayback();
    void StopPlayback();
    void SetPlaybackTime(float time);
    float GetPlaybackTime() const { return m_PlaybackTime; }
    int GetRecorderMode() const { return m_RecorderMode; }
    const AvatarPlayback& GetRecorder() const { return m_Recorder; }

    // The state machine of the layer: current state and whether a transition runs (false without one).
    bool GetLayerState(int layer, uint32_t& currentState, bool& inTransition, float& blendFactor);
    // Where an animated transform goes, null when its path names no transform of the hierarchy.
    Transform* GetBoundTransform(uint32_t pathHash, uint32_t attribute) const;
    // A human avatar's look-at for its next update: the target in world space and the weights (overall,
    // body, head, eyes, clamp, each 0-1). False without a human avatar.
    bool SetLookAt(const Vector3f& position, float weight, float body, float head, float eyes, float clamp);
    // The same in two halves, as scripts set them.
    bool SetLookAtPosition(const Vector3f& position);
    bool SetLookAtWeight(float weight, float body, float head, float eyes, float clamp);
    // A human avatar's limb goals (0 left foot, 1 right foot, 2 left hand, 3 right hand) in world space,
    // weights 0-1, for the IK step that follows "OnAnimatorIK": each IK step spends the weights. The
    // setters answer false without a human avatar or for another goal; the getters then give zero.
    bool SetIKPosition(int32_t goal, const Vector3f& position);
    bool SetIKRotation(int32_t goal, const Quaternionf& rotation);
    bool SetIKPositionWeight(int32_t goal, float weight);
    bool SetIKRotationWeight(int32_t goal, float weight);
    Vector3f GetIKPosition(int32_t goal) const;
    Quaternionf GetIKRotation(int32_t goal) const;
    float GetIKPositionWeight(int32_t goal) const;
    float GetIKRotationWeight(int32_t goal) const;

    // The avatar's constant while the runtime set exists, else null.
    const kinovel::AvatarConstant* GetAvatarConstant() const;
    // The skeleton's global pose of the last write, when the skeleton has no transforms of its own.
    const kinovel::SkeletonPose* GetSkeletonPose() const;
    Avatar* GetAvatar() const;
    // Follows the game object's transform into the root placement (bits: 1 position, 2 rotation, 8 scale).
    void OnTransformChanged(int mask);

    // Culling: with culling mode 1 the animator is visible while one of its hierarchy's renderers is.
    void InitializeVisibility();
    void ClearRenderers();
    // Becoming visible while playing evaluates the animator at once, alone.
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    // The root motion of the last update, in world space.
    Vector3f GetDeltaPosition() const { return m_DeltaPosition; }

    // One step of every animator of the list: state machines and evaluation (phase A), writing the values
    // into the bound transforms (phase B).
    static void UpdateAnimators(std::vector<Animator*>& animators, float deltaTime, float unscaledDeltaTime, bool phaseA,
                                bool phaseB);
    static std::vector<Animator*>& GetFrameList();
    static std::vector<Animator*>& GetFixedList();

    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = 0;
    int32_t m_UpdateMode = kUpdateNormal;
    bool m_ApplyRootMotion = true;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;
    float m_Speed = 1;
    bool m_FireEvents = true;

private:
    struct RuntimeSet;
    struct EvaluationBatch;
    struct WriteBatch;
    struct WalkBatch;
    struct UpdateLists;
    // The stages of UpdateAnimators: the evaluation, the events and root motion (phase A); the walk that
    // sorts the animators for the write, the human steps, the writes (phase B).
    static void EvaluateListed(UpdateLists& lists, float deltaTime, float unscaledDeltaTime, uint8_t& common, bool& made);
    static void FireEventsAndMoveRoots(UpdateLists& lists, uint8_t common, bool made);
    static void SortForWrite(UpdateLists& lists);
    static void WalkOnMain(UpdateLists& lists, size_t from);
    static void StepHumans(UpdateLists& lists);
    static void WriteAndRecord(UpdateLists& lists, float deltaTime);
    static void EvaluateRange(void* batch, int begin, int end);
    // Steps this animator, the batch's i-th, and reports it in the batch.
    void EvaluateOne(const EvaluationBatch& batch, int i);
    static void WriteRange(void* batch, int begin, int end);
    // What the walk before the write needs of animators [begin, end), read on a job.
    static void ReadForWriteRange(void* batch, int begin, int end);
    animator_detail::WalkEntry ReadForWrite() const;
    // The human steps of animators [begin, end) of an Animator* array, taken together.
    static void RetargetRange(void* animators, int begin, int end);
    static void IKRange(void* animators, int begin, int end);
    static int WriteJob(void* animator);
    // The human animators' IK passes of the layers that ask for one, each after "OnAnimatorIK".
    static void RunIKLayers(std::vector<Animator*>& humans, std::vector<Animator*>& visible);
    kinovel::HumanGoal* IKGoal(int32_t goal) const;
    void EvaluateStep(float deltaTime);
    // sendAlone: the write's job tells this hierarchy of its changes (see WriteRange).
    void WriteStep(bool sendAlone);
    // The write's two forms: the skeleton pose of an animator without transforms of its own, and the bound
    // transforms' values.
    static void PoseSkeleton(RuntimeSet& runtime);
    static void WriteBoundTransforms(RuntimeSet& runtime, bool sendAlone);
    void FinishWrite(bool noticesSent);
    static void MarkOwnHierarchies(const std::vector<Animator*>& visible, const std::vector<Animator*>& writers,
                                   std::vector<Transform*>& noticeRoots);
    void WriteAnimatedValues();
    void PrepareDeltaTime(float deltaTime);
    AvatarMemoryView MemoryView();
    bool InPlayback() const;
    // quietController: the instance id of a controller known this frame to have no clip with events, or 0.
    // True when events were fired (their handlers may have changed anything).
    bool FireEvents(int32_t& quietController);
    bool RootMotionIdle() const;
    void ApplyRootMotion();
    static void OnRendererEvent(void* userData, Object* renderer, int kind);
    void UpdateManagerState();
    // The stages of CreateBindings after the runtime set is made.
    void BindTransformValues(const kinovel::ControllerClipBindings* bindings, const kinovel::AvatarConstant* avatarConstant,
                             const kinovel::Skeleton* skeleton, bool flat,
                             const std::vector<std::pair<uint32_t, Transform*>>& paths);
    static void ListTransformWrites(RuntimeSet& runtime, const kinovel::ControllerClipBindings& bindings);
    bool CreateRuntimeSet(const kinovel::ControllerConstant& constant, kinovel::ControllerClipBindings& bindings,
                          const kinovel::AvatarConstant* avatarConstant, const kinovel::AvatarConstant* moving,
                          const kinovel::AvatarFrames* frames, const kinovel::Skeleton* flatSkeleton, Transform& root,
                          std::vector<std::pair<uint32_t, Transform*>>& paths);

    int32_t m_ListIndex = -1;
    RuntimeSet* m_Set = nullptr;
    UserListNode m_ControllerUser;
    UserListNode m_AvatarUser; // the runtime set reads the avatar's constant and frames
    std::vector<Renderer*> m_Renderers;
    // The controller's clips as last looked up for events, kept so a frame without events allocates nothing.
    std::vector<PPtr<AnimationClip>> m_EventClipLookup;
    bool m_Visible = false;
    Vector3f m_DeltaPosition{0, 0, 0};
    int32_t m_RecorderMode = kRecorderNormal;
    float m_PlaybackDelta = 0;
    float m_PlaybackTime = 0;
    AvatarPlayback m_Recorder{kMemAnimation};
};
