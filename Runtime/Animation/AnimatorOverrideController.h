#pragma once

#include <vector>

#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Kinovel/KinovelAllocator.h"

// A replaced clip and the clip that plays instead.
struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
    }
};

// Plays another controller's state machines with some of its clips replaced: the source's constant, its
// clip list with the substitutions, and clip bindings of its own built from that list.
class AnimatorOverrideController : public RuntimeAnimatorController
{
    ZANTH_DECLARE_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit AnimatorOverrideController(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AnimatorOverrideController() override;

    static void InitializeClass();

    // Becomes a user of the source, so that its edits reach this controller, and tells its own animators.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    kinovel::ControllerConstant* GetAsset() override;
    // Built on first use.
    kinovel::ControllerClipBindings* GetAnimationSetBindings() override;
    // The source's list with each replaced clip's live override in its place.
    void GetAnimationClips(std::vector<PPtr<AnimationClip>>& clips) const override;
    std::vector<PPtr<AnimationClip>> GetAnimationClips() const override;
    std::string StringFromID(uint32_t id) const override;
    // The source's list with every replaced clip's override, whether it resolves or not.
    std::vector<PPtr<AnimationClip>> GetOverriddenClips() const;
    void UpdateAnimationClipUsers() override;

    void RebuildBindings();
    // The bindings go; the animators playing them rebind.
    void ClearBindings();

    PPtr<RuntimeAnimatorController> m_Controller;
    std::vector<AnimationClipOverride> m_Clips;

private:
    // The source's clips, each through the first pair that replaces it.
    std::vector<PPtr<AnimationClip>> Substituted(bool liveOnly) const;

    kinovel::ControllerClipBindings* m_Bindings = nullptr;
    kinovel::memory::KinovelAllocator m_Allocator;
    UserListNode m_SourceUser;
};
