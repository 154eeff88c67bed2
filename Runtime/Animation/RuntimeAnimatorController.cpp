/*
 * Keeps a controller linked to the animators that play it and the clips it uses, and gathers clip
 * data for the merged bindings. Both links are user lists owned by the controller: one carries
 * messages to animators, the other is rebuilt from the virtual GetAnimationClips.
 * BuildClipBindings is static and works only on its arguments.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/UserListMessages.h"

void RuntimeAnimatorController::RegisterClass() { RegisterObjectClass<RuntimeAnimatorController>(kAbstractClass); }

RuntimeAnimatorController::RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_AnimatorUsers(this), m_ClipUsers(this)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    // The message travels through m_AnimatorUsers, so it must go out before that list is cleared.
    // The derived controller is already destroyed here: a virtual call such as GetAsset made by a
    // receiver reaches the base version and gives null.
    NotifyAnimators(kOnDidModifyAnimatorController);
    m_ClipUsers.Clear();
    m_AnimatorUsers.Clear();
}

void RuntimeAnimatorController::NotifyAnimators(const MessageIdentifier& message) { SendMessageToUsers(m_AnimatorUsers, message); }

void RuntimeAnimatorController::UpdateAnimationClipUsers()
{
    const std::vector<PPtr<AnimationClip>> clips = GetAnimationClips();
    // Old links go first, so calling this again doesn't leave clips linked that are no longer in
    // the list.
    m_ClipUsers.Clear();
    m_ClipUsers.Reserve(clips.size());
    for (const PPtr<AnimationClip>& reference : clips)
        if (AnimationClip* clip = reference)
            clip->AddUser(m_ClipUsers);
}

kinovel::ControllerClipBindings* RuntimeAnimatorController::BuildClipBindings(kinovel::ControllerConstant* constant,
                                                                              const std::vector<PPtr<AnimationClip>>& clips,
                                                                              kinovel::memory::Allocator& allocator)
{
    std::vector<kinovel::ClipBindingSource> sources(clips.size());
    std::vector<std::vector<kinovel::CurveBinding>> curves(clips.size());
    std::vector<std::vector<int32_t>> references(clips.size());
    for (size_t i = 0; i < clips.size(); ++i)
    {
        AnimationClip* clip = clips[i];
        // A skipped clip keeps its default entry in sources, so entry i still belongs to clip i.
        if (clip == nullptr || clip->GetMuscleClip() == nullptr)
            continue;
        for (const kinovel::GenericBinding& binding : clip->m_ClipBindingConstant.genericBindings)
            curves[i].push_back({binding.path, binding.attribute, binding.script.GetInstanceID(), binding.classID,
                                 binding.customType, binding.isPPtrCurve});
        for (const PPtr<Object>& reference : clip->m_ClipBindingConstant.pptrCurveMapping)
            references[i].push_back(reference.GetInstanceID());
        // Takes raw pointers into the vectors, so it must follow the last push_back for this clip,
        // which could move the data. The vectors outlive the call below.
        sources[i] = {clip->GetMuscleClip(), curves[i].data(), uint32_t(curves[i].size()), references[i].data(),
                      uint32_t(references[i].size())};
    }
    return kinovel::BuildControllerClipBindings(constant, sources.data(), uint32_t(sources.size()), allocator);
}
