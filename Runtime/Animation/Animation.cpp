/*
 * Plays, cross-fades and queues the states of a legacy animation component, and keeps the
 * component on an update list while it is enabled, active, has states and is not culled.
 * BuildAnimationStates turns the clips into states on first use; Play, CrossFade and
 * QueueCrossFade then change their weights and flags. Events from the renderers in the hierarchy
 * lead to SetVisible, which links or unlinks the component. UpdateLegacyAnimations walks the list
 * of the current step, frame or fixed, and calls UpdateAnimation on its components.
 */
#include "Runtime/Animation/Animation.h"

#include <algorithm>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
constexpr TransferMetaFlags kReferenceFlags = 0x800;

// The legacy animation manager's two lists: components updated each frame and inside each fixed step.
struct LegacyAnimationLists
{
    // The lists link nodes that live inside the components. A component has one such node, so it
    // is on at most one of the two lists.
    ListNodeOf<Animation> frame;
    ListNodeOf<Animation> fixed;
    LegacyAnimationLists()
    {
        frame.MakeHead();
        fixed.MakeHead();
    }
};
LegacyAnimationLists gLists;

double CurrentTime() { return GetTimeManager().GetCurTime(); }
} // namespace

void Animation::RegisterClass() { RegisterObjectClass<Animation>(kConcreteClass); }

void Animation::InitializeClass()
{
    RegisterNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterNameConversion("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void Animation::CleanupClass()
{
    // Only unlinks: the nodes are members of their components, so nothing is deleted here.
    for (ListNodeOf<Animation>* head : {&gLists.frame, &gLists.fixed})
        while (!head->IsEmptyHead())
            head->next->RemoveFromList();
}

// The node carries a pointer back to its component, which UpdateLegacyAnimations reads as
// node->data.
Animation::Animation(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_ManagerNode(this) {}

Animation::~Animation()
{
    // The renderers hold this component as the user data of their events, so it must unregister
    // before it goes; a later event would otherwise reach a destroyed object.
    ClearContainedRenderers();
    DestroyStates();
    ReleaseBoundCurves();
    m_ManagerNode.RemoveFromList();
}

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Animation, "m_Animation", kReferenceFlags);
    transfer.Transfer(m_Animations, "m_Animations", kReferenceFlags);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kReferenceFlags);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    // The component handles only culling types 0 and 1. A stored 2 or 3 would make AddToManager
    // wait for m_Visible, while the tests for kBasedOnRenderers would collect no renderers to set
    // it.
    if constexpr (TransferFunction::kIsReading)
        if (m_CullingType == 2 || m_CullingType == 3)
            m_CullingType = kBasedOnRenderers;
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Animation)

void Animation::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ClearContainedRenderers();
    // Without states there is nothing to cull yet; BuildAnimationStates collects the renderers
    // once it has made some.
    if (m_CullingType == kBasedOnRenderers && !m_AnimationStates.empty())
        RecomputeContainedRenderers();
    // Starts the default clip only when the load mode has bit 1, 4 or 8, so a mode of 2 alone does
    // not. The global IsPlaying is meant here; the member of that name reports whether a state is
    // enabled.
    if (m_PlayAutomatically && (mode & (1 | 4 | 8)) != 0)
        if (GameObject* gameObject = GetGameObjectPtr(); gameObject != nullptr && gameObject->IsActive() && ::IsPlaying())
            PlayDefault(kStopAll);
}

// Mode 1 leaves playback untouched. Otherwise the states are stopped but kept, so a later play
// need not build them again.
void Animation::Deactivate(int mode)
{
    if (mode == 1)
        return;
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    m_Queued.clear();
    if (!m_BoundCurves.empty())
        ReleaseBoundCurves();
}

// Unlinks first and links again only if all conditions hold, so it can be called after any change
// to bring the list up to date. It also moves the component to the right list when
// m_AnimatePhysics has changed.
void Animation::AddToManager()
{
    m_ManagerNode.RemoveFromList();
    GameObject* gameObject = GetGameObjectPtr();
    if (!GetEnabled() || !(m_CullingType == kAlwaysAnimate || m_Visible) || gameObject == nullptr ||
        !gameObject->IsActive() || m_AnimationStates.empty())
        return;
    m_ManagerNode.InsertAtEnd(m_AnimatePhysics ? gLists.fixed : gLists.frame);
}

void Animation::RemoveFromManager() { m_ManagerNode.RemoveFromList(); }

// m_AnimationStates owns the states, queued clones included. The queue and the active states hold
// plain pointers to them, so both are emptied along with it.
void Animation::DestroyStates()
{
    for (AnimationState* state : m_AnimationStates)
        delete state;
    m_AnimationStates.clear();
    m_Queued.clear();
    m_ActiveStateCount = 0;
}

// A null clip passes through silently; a clip that is not legacy is logged as a warning and
// becomes null, so callers need only test for null.
AnimationClip* Animation::CheckClipIsLegacy(AnimationClip* clip, const Animation& owner)
{
    if (clip == nullptr || clip->m_AnimationType == AnimationClip::kLegacy)
        return clip;
    LogMessage(Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                      clip->GetName(), owner.GetName())
                   .c_str(),
               0, "", 0, kLogModeScriptWarning, clip->GetInstanceID());
    return nullptr;
}

void Animation::BuildAnimationStates()
{
    // Does nothing once states exist, so callers can use it freely before a lookup. If every clip
    // was null or refused, the list is still empty and the next call tries again.
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    DestroyStates();
    m_AnimationStates.reserve(m_Animations.size());
    const double time = CurrentTime();
    for (PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = CheckClipIsLegacy(reference, *this);
        if (clip == nullptr)
            continue;
        auto* state = new AnimationState();
        m_AnimationStates.push_back(state);
        // The clip's own wrap mode wins unless it is 0: a clip with 0 on a component with 2 plays
        // with 2.
        state->Init(clip->GetName(), clip, time, clip->m_WrapMode != 0 ? clip->m_WrapMode : m_WrapMode, false);
    }
    // Comes before AddToManager, which reads the visibility worked out here.
    if (m_CullingType == kBasedOnRenderers)
        RecomputeContainedRenderers();
    m_DirtyFlags |= 1;
    AddToManager();
}

AnimationState* Animation::FindStateWithClip(AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

AnimationState* Animation::FindState(const char* name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

// Returns false without a message when no default clip is set, and logs when the clip has no state
// in the list.
bool Animation::PlayDefault(int mode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    if (AnimationState* state = FindStateWithClip(clip))
    {
        Play(state, mode);
        return true;
    }
    LogMessage("Default clip could not be found in attached animations list.", 0, "", 0, kLogModeLog, GetInstanceID());
    return false;
}

// Mode 1 plays a clone of the state once it leaves the queue, not the state itself. The other
// modes start at once and discard queued plays on the layers they affect.
void Animation::Play(AnimationState* state, int mode)
{
    if (mode == 1)
        QueueCrossFade(state, 0, kCompleteOthers, kStopSameLayer);
    else
        CrossFade(state, 0, mode, true);
}

void Animation::ReportNotAttached(AnimationState* state)
{
    LogMessage(Format("The animation state %s could not be played because it is not attached to the animation "
                      "component!\nYou have to provide an animation state that is attached to the same animation "
                      "component.",
                      state != nullptr ? state->GetName().c_str() : "")
                   .c_str(),
               0, "", 0, kLogModeError, GetInstanceID());
}

// Raises the target and lowers the other states it covers: with bit 4 in playMode those of all
// layers, otherwise only those on the target's layer. A target that is null or not attached is
// reported after the loop, when the others have already been faded or stopped.
void Animation::CrossFade(AnimationState* target, float fadeLength, int playMode, bool clearQueued)
{
    BuildAnimationStates();
    const bool allLayers = (playMode & 4) != 0;
    const int layer = target != nullptr ? target->GetLayer() : 0;
    bool found = false;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!allLayers && state->GetLayer() != layer)
            continue;
        if (state == target)
        {
            found = true;
            state->SetEnabled(true);
            // A fade of 0.001 or less counts as none: a length of 0.3 ramps the weight to 1, while
            // 0 sets it at once.
            if (fadeLength > 0.001f)
                state->SetWeightTarget(1, fadeLength, false);
            else
                state->SetWeightImmediate(1, false);
            state->SetAutoFadeOutLength(fadeLength);
        }
        else if (fadeLength > 0.001f)
            state->SetWeightTarget(0, fadeLength, true);
        else
        {
            state->Stop();
            state->SetWeight(0);
        }
    }
    if (clearQueued)
        for (size_t i = 0; i < m_Queued.size();)
        {
            // After an erase the next entry slides into index i, so i advances only when an entry
            // is kept. The clone is flagged for destruction and not deleted, because
            // m_AnimationStates still points to it.
            AnimationState* queued = m_Queued[i].state;
            if (allLayers || queued->GetLayer() == layer)
            {
                m_Queued.erase(m_Queued.begin() + ptrdiff_t(i));
                queued->Stop();
                queued->SetFlag(AnimationState::kIsQueuedClone | AnimationState::kShouldDestroy, true);
            }
            else
                ++i;
        }
    if (!found)
        ReportNotAttached(target);
}

AnimationState* Animation::CloneAnimationState(AnimationState* source)
{
    BuildAnimationStates();
    // Only a state of this component can be cloned; the null returned for others makes
    // QueueCrossFade report them.
    if (std::find(m_AnimationStates.begin(), m_AnimationStates.end(), source) == m_AnimationStates.end())
        return nullptr;
    auto* clone = new AnimationState();
    clone->Init(source->GetName() + " - Queued Clone", source->GetClip(), CurrentTime(), source->GetWrapMode(), true);
    clone->SetParentName(source->GetName());
    clone->SetLayer(source->GetLayer());
    clone->CopyCurvesFrom(*source);
    clone->TakeDirtyFlags();
    // The component owns the clone from here on, and DestroyStates will delete it.
    m_AnimationStates.push_back(clone);
    m_DirtyFlags |= 2;
    return clone;
}

// Works on a clone so that a state can wait in the queue while it is itself still playing. With
// kCompleteOthers the clone is queued; any other queue mode fades it in at once. The returned
// clone still belongs to the component.
AnimationState* Animation::QueueCrossFade(AnimationState* state, float fadeLength, int queueMode, int playMode)
{
    AnimationState* clone = state != nullptr ? CloneAnimationState(state) : nullptr;
    if (clone == nullptr)
    {
        ReportNotAttached(state);
        return nullptr;
    }
    clone->SetFlag(AnimationState::kIsQueuedClone, true);
    if (queueMode != kCompleteOthers)
        CrossFade(clone, fadeLength, playMode, true);
    else
        m_Queued.push_back({playMode, 0, fadeLength, clone});
    return clone;
}

void Animation::Stop()
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    // Entries left here could start a clone after everything was stopped.
    m_Queued.clear();
}

// Looks at enabled states, not weights, and does not build any, so it is false before the first
// play.
bool Animation::IsPlaying()
{
    for (AnimationState* state : m_AnimationStates)
        if (state->IsEnabled())
            return true;
    return false;
}

void Animation::RecomputeContainedRenderers()
{
    // Unregisters the old set first, so that a renderer found again is not registered twice.
    ClearContainedRenderers();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetTransformComponent() == nullptr)
        return;
    // A stack replaces recursion. Children are pushed last to first: for A, B, C the stack ends
    // with A, which is popped next.
    std::vector<Transform*> pending{gameObject->GetTransformComponent()};
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        if (auto* renderer = static_cast<Renderer*>(transform->GetGameObject().FindComponentDerivedFrom(ClassID(Renderer))))
        {
            m_ContainedRenderers.push_back(renderer);
            renderer->AddEvent(&Animation::OnRendererEvent, this);
        }
        // depth first, children in their stored order
        for (int i = transform->GetChildCount() - 1; i >= 0; --i)
            if (Transform* child = transform->GetChildPtr(i))
                pending.push_back(child);
    }
    RecomputeVisibility();
}

void Animation::ClearContainedRenderers()
{
    for (Renderer* renderer : m_ContainedRenderers)
        renderer->RemoveEvent(&Animation::OnRendererEvent, this);
    m_ContainedRenderers.clear();
}

// One renderer becoming visible is enough to show the component, so no scan is needed. For kind 1
// or a destroyed renderer the others decide, so they are all asked again.
void Animation::OnRendererEvent(void* userData, Object* object, int kind)
{
    auto* animation = static_cast<Animation*>(userData);
    if (kind == kObjectBecameVisible)
        animation->SetVisible(true);
    else if (kind == 1)
        animation->RecomputeVisibility();
    else if (kind == kObjectWillDestroy)
    {
        auto& renderers = animation->m_ContainedRenderers;
        for (size_t i = 0; i < renderers.size(); ++i)
            if (renderers[i] == object)
            {
                // Order does not matter, so the last entry fills the gap: destroying A in A, B, C
                // leaves C, B. The renderer must be gone from the list before RecomputeVisibility
                // calls the ones that remain.
                renderers[i] = renderers.back();
                renderers.pop_back();
                break;
            }
        animation->RecomputeVisibility();
    }
}

void Animation::RecomputeVisibility()
{
    // With no renderers the result is false, so a component culled by renderers is not updated.
    bool visible = false;
    for (Renderer* renderer : m_ContainedRenderers)
        visible = visible || renderer->IsVisibleInScene();
    SetVisible(visible);
}

void Animation::SetVisible(bool visible)
{
    // Stored even when not playing, so that a later AddToManager sees it.
    m_Visible = visible;
    if (!::IsPlaying())
        return;
    // Read before AddToManager, which unlinks and relinks the node. A component that has just come
    // back is updated at once, so it does not show its old pose until the next pass.
    const bool wasLinked = m_ManagerNode.IsInList();
    AddToManager();
    if (m_ManagerNode.IsInList() && !wasLinked)
        UpdateAnimation(CurrentTime());
}

void UpdateLegacyAnimations()
{
    TimeManager* timeManager = GetTimeManagerPtr();
    if (timeManager == nullptr)
        return;
    const double time = timeManager->GetCurTime();
    ListNodeOf<Animation>& list = timeManager->IsUsingFixedTimeStep() ? gLists.fixed : gLists.frame;
    // Moving the nodes to a local list bounds the pass: a component that links itself during it
    // goes to the real list and waits for the next one.
    ListNodeOf<Animation> pending;
    pending.MakeHead();
    pending.SpliceAtEnd(list);
    while (!pending.IsEmptyHead())
    {
        ListNodeOf<Animation>* node = pending.next;
        // Put back before its update, so UpdateAnimation may unlink the component and have that
        // last. For A, B the real list becomes A, then A, B, so the order is kept.
        node->InsertAtEnd(list);
        node->data->UpdateAnimation(time);
    }
}
