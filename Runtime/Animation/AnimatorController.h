#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Kinovel/KinovelAllocator.h"

// A controller asset: one controller constant in its own chained allocator, the clips its states play
// and the names behind the constant's hashes.
class AnimatorController : public RuntimeAnimatorController
{
    ZANTH_DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit AnimatorController(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AnimatorController() override;

    static void InitializeClass();

    // Builds the clip bindings of the animation set once, from the constant and the clips.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    kinovel::ControllerConstant* GetAsset() override { return m_Controller; }
    kinovel::ControllerClipBindings* GetAnimationSetBindings() override { return m_AnimationSetBindings; }
    void GetAnimationClips(std::vector<PPtr<AnimationClip>>& clips) const override;
    std::vector<PPtr<AnimationClip>> GetAnimationClips() const override;
    const std::vector<PPtr<AnimationClip>>* GetKeptAnimationClips() const override { return &m_AnimationClips; }
    std::string StringFromID(uint32_t id) const override;

    // A controller built in code: the constant (allocated from GetAllocator) replaces any read one.
    void SetController(kinovel::ControllerConstant* controller, uint32_t size);
    kinovel::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

    std::vector<PPtr<AnimationClip>> m_AnimationClips;
    std::map<uint32_t, std::string> m_TOS;

private:
    kinovel::ControllerConstant* EnsureController();

    kinovel::memory::ChainedAllocator m_Allocator{4096};
    kinovel::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    kinovel::ControllerClipBindings* m_AnimationSetBindings = nullptr;
};
