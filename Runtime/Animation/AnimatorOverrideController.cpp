/*
 * Stands in for a source controller: the constant, the strings and the clip list come from
 * m_Controller, and the pairs in m_Clips swap clips in that list. Bindings are built from the
 * swapped list when first asked for and kept in m_Bindings. A load or a change in the source or a
 * clip drops them, and the next request builds them anew. A source that is null or this controller
 * itself counts as no source.
 */
#include "Runtime/Animation/AnimatorOverrideController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Only drops the bindings, so several edits in a row cost one rebuild, at the next
// GetAnimationSetBindings. The cast holds because the handler is registered for this class's id.
void HandleSourceOrMotionChanged(Object* receiver, int, MessageData&)
{
    static_cast<AnimatorOverrideController*>(receiver)->ClearBindings();
}
} // namespace

void AnimatorOverrideController::RegisterClass() { RegisterObjectClass<AnimatorOverrideController>(kConcreteClass); }

void AnimatorOverrideController::InitializeClass()
{
    for (const MessageIdentifier* message : {&kOnDidModifyAnimatorController, &kOnDidModifyMotion})
        GameObject::RegisterMessageHandler(kClassID, *message, &HandleSourceOrMotionChanged, 0);
}

AnimatorOverrideController::AnimatorOverrideController(MemoryLabel label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_Allocator(label), m_SourceUser(this)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    // The animators drop their records of the bindings before these go.
    NotifyAnimators(kOnDidModifyAnimatorController);
    kinovel::DestroyControllerClipBindings(m_Bindings, m_Allocator);
    m_Bindings = nullptr;
    m_SourceUser.Clear();
    m_Clips.clear();
}

template<class TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(AnimatorOverrideController)

void AnimatorOverrideController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Leaves the former source first, since the load may have put another one in m_Controller.
    m_SourceUser.Clear();
    RuntimeAnimatorController* source = m_Controller;
    // A controller that is its own source is left out here as in the getters, where forwarding to
    // itself would recurse without end.
    if (source != nullptr && source != this)
        source->GetAnimatorUsers().AddUser(m_SourceUser);
    ClearBindings();
    // ClearBindings tells the animators only if there were bindings to drop. This notice also
    // reaches them when none had been built.
    NotifyAnimators(kOnDidModifyAnimatorController);
}

kinovel::ControllerConstant* AnimatorOverrideController::GetAsset()
{
    RuntimeAnimatorController* source = m_Controller;
    return source != nullptr && source != this ? source->GetAsset() : nullptr;
}

kinovel::ControllerClipBindings* AnimatorOverrideController::GetAnimationSetBindings()
{
    if (m_Bindings == nullptr)
        RebuildBindings();
    return m_Bindings;
}

// Keeps the source list's length and order, so a clip index means the same slot in both. Source
// clips A, B, A with the pair A to C give C, B, C.
std::vector<PPtr<AnimationClip>> AnimatorOverrideController::Substituted(bool liveOnly) const
{
    RuntimeAnimatorController* source = m_Controller;
    if (source == nullptr || source == this)
        return {};
    std::vector<PPtr<AnimationClip>> clips = source->GetAnimationClips();
    for (PPtr<AnimationClip>& clip : clips)
        for (const AnimationClipOverride& pair : m_Clips)
            if (pair.m_OriginalClip.GetInstanceID() == clip.GetInstanceID())
            {
                // The first matching pair decides, even when its override does not resolve. With
                // the pairs A to X (unresolved) and A to Y, the live list keeps A and the other
                // list gets X; Y is not tried.
                if (!liveOnly || static_cast<AnimationClip*>(pair.m_OverrideClip) != nullptr)
                    clip = pair.m_OverrideClip;
                break;
            }
    return clips;
}

void AnimatorOverrideController::GetAnimationClips(std::vector<PPtr<AnimationClip>>& clips) const { clips = Substituted(true); }

std::vector<PPtr<AnimationClip>> AnimatorOverrideController::GetAnimationClips() const { return Substituted(true); }

std::vector<PPtr<AnimationClip>> AnimatorOverrideController::GetOverriddenClips() const { return Substituted(false); }

std::string AnimatorOverrideController::StringFromID(uint32_t id) const
{
    RuntimeAnimatorController* source = m_Controller;
    return source != nullptr && source != this ? source->StringFromID(id) : std::string();
}

void AnimatorOverrideController::UpdateAnimationClipUsers()
{
    // Every clip this controller may play tells it when it changes, the replaced ones too.
    std::vector<PPtr<AnimationClip>> clips = GetOverriddenClips();
    // Adds the overrides of pairs whose original is not in the source's list as well.
    for (const AnimationClipOverride& pair : m_Clips)
        clips.push_back(pair.m_OverrideClip);
    GetClipUsers().Clear();
    for (const PPtr<AnimationClip>& reference : clips)
        if (AnimationClip* clip = reference)
            clip->AddUser(GetClipUsers());
}

void AnimatorOverrideController::RebuildBindings()
{
    ClearBindings();
    kinovel::ControllerConstant* constant = GetAsset();
    if (constant == nullptr)
    {
        // Without a constant the pairs are dropped for good and m_Bindings stays null, so
        // GetAnimationSetBindings returns null.
        m_Clips.clear();
        m_Clips.shrink_to_fit();
        return;
    }
    UpdateAnimationClipUsers();
    m_Bindings = BuildClipBindings(constant, GetAnimationClips(), m_Allocator);
}

void AnimatorOverrideController::ClearBindings()
{
    if (m_Bindings == nullptr)
        return;
    // The animators' runtime sets point at these bindings, so they must hear of it while the
    // bindings still exist.
    NotifyAnimators(kOnDidModifyAnimatorController);
    kinovel::DestroyControllerClipBindings(m_Bindings, m_Allocator);
    m_Bindings = nullptr;
}
