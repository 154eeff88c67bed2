#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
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
    NotifyAnimators(kOnDidModifyAnimatorController);
    m_ClipUsers.Clear();
    m_AnimatorUsers.Clear();
}

void RuntimeAnimatorController::NotifyAnimators(const MessageIdentifier& message) { SendMessageToUsers(m_AnimatorUsers, message); }

void RuntimeAnimatorController::UpdateAnimationClipUsers()
{
    const std::vector<PPtr<AnimationClip>> clips = GetAnimationClips();
    m_ClipUsers.Clear();
    m_ClipUsers.Reserve(clips.size());
    for (const PPtr<AnimationClip>& reference : clips)
        if (AnimationClip* clip = reference)
            clip->AddUser(m_ClipUsers);
}
