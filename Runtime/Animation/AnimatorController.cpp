/*
 * Holds a controller asset's constant in one chained allocator and derives from it the clip
 * bindings that evaluation reads. Transfer fills the constant, the names and the clip list and
 * drops a constant that fails validation; AwakeFromLoad, which has to come after it, builds the
 * bindings from what is left. Constant and bindings live in the same allocator, so resetting it
 * ends both and their pointers are cleared along with it.
 */
#include "Runtime/Animation/AnimatorController.h"

#include <algorithm>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/ControllerConstant.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The stored size pre-sizes the first block only up to this; a larger constant takes further blocks.
constexpr uint32_t kMaxControllerPresize = 16u << 20;

void HandleDidModifyMotion(Object* receiver, int, MessageData&)
{
    static_cast<AnimatorController*>(receiver)->NotifyAnimators(kOnDidModifyAnimatorController);
}
} // namespace

void AnimatorController::RegisterClass() { RegisterObjectClass<AnimatorController>(kConcreteClass); }

void AnimatorController::InitializeClass()
{
    RegisterNameConversion("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterNameConversion("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterNameConversion("StateConstant", "m_ID", "m_PathID");
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMotion, &HandleDidModifyMotion, 0);
}

AnimatorController::AnimatorController(MemoryLabel label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}

AnimatorController::~AnimatorController()
{
    // Told while the constant and the bindings still exist: after the Reset below, a pointer taken
    // from either would dangle.
    NotifyAnimators(kOnDidModifyAnimatorController);
    m_TOS.clear();
    m_AnimationSetBindings = nullptr;
    m_Controller = nullptr;
    m_Allocator.Reset();
    m_AnimationClips.clear();
}

kinovel::ControllerConstant* AnimatorController::EnsureController()
{
    if (m_Controller == nullptr)
    {
        // The size has to be known by now: a stored 20 MiB asks for a 16 MiB block, a stored 1 MiB
        // for just that.
        m_Allocator.AddBlock(std::min(m_ControllerSize, kMaxControllerPresize));
        m_Controller = kinovel::memory::New<kinovel::ControllerConstant>(m_Allocator);
    }
    return m_Controller;
}

void AnimatorController::SetController(kinovel::ControllerConstant* controller, uint32_t size)
{
    m_Controller = controller;
    m_ControllerSize = size;
    // Bindings made from the former constant would make AwakeFromLoad return early, so they are
    // dropped and the next awake builds new ones.
    m_AnimationSetBindings = nullptr;
}

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ControllerSize, "m_ControllerSize");
    if constexpr (TransferFunction::kIsTypeTreeTransfer)
    {
        // Only the layout is described here, so a throwaway instance serves and m_Controller is
        // left alone.
        kinovel::ControllerConstant prototype;
        kinovel::TransferControllerConstant(transfer, prototype, m_Allocator);
    }
    else if constexpr (TransferFunction::kIsReading || TransferFunction::kIsWriting)
    {
        kinovel::ControllerConstant fallback; // only when the allocator is out of memory
        kinovel::ControllerConstant* controller = EnsureController();
        // Even without memory for the constant its data is passed through, so that the names and
        // clips after it are read from the right place.
        kinovel::TransferControllerConstant(transfer, controller != nullptr ? *controller : fallback, m_Allocator);
    }
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Align();

    if constexpr (TransferFunction::kIsReading)
    {
        // Evaluation follows the constant's indices unchecked on worker threads: a bad one goes now.
        std::string error;
        if (m_Controller != nullptr && !kinovel::ValidateControllerConstant(*m_Controller, error))
        {
            ZANTH_LOG_ERROR_FOR(GetInstanceID(), "The animator controller '%s' is damaged (%s); it plays nothing.",
                                GetName(), error.c_str());
            // AwakeFromLoad builds nothing for a null constant; the names and clips read above
            // stay.
            m_Controller = nullptr;
            m_AnimationSetBindings = nullptr;
            m_Allocator.Reset();
        }
    }
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(AnimatorController)

void AnimatorController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A second awake keeps the bindings it finds instead of taking more of the allocator.
    if (m_AnimationSetBindings != nullptr || m_Controller == nullptr)
        return;
    UpdateAnimationClipUsers();
    // The clip list is in the flat leaf numbering: entry i plays clip i.
    m_AnimationSetBindings = BuildClipBindings(m_Controller, GetAnimationClips(), m_Allocator);
}

void AnimatorController::GetAnimationClips(std::vector<PPtr<AnimationClip>>& clips) const { clips = m_AnimationClips; }

std::vector<PPtr<AnimationClip>> AnimatorController::GetAnimationClips() const { return m_AnimationClips; }

// An unknown hash gives an empty string.
std::string AnimatorController::StringFromID(uint32_t id) const
{
    const auto found = m_TOS.find(id);
    return found == m_TOS.end() ? std::string() : found->second;
}
