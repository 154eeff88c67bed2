#include "Runtime/Animation/Avatar.h"

#include <algorithm>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/Kinovel/AvatarConstant.h"
#include "Runtime/Kinovel/AvatarRuntime.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/UserListMessages.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The stored size pre-sizes the first block only up to this; a larger constant takes further blocks.
constexpr uint32_t kMaxAvatarPresize = 16u << 20;
} // namespace

void Avatar::RegisterClass() { RegisterObjectClass<Avatar>(kConcreteClass); }

void Avatar::InitializeClass()
{
    RegisterNameConversion("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterNameConversion("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

Avatar::Avatar(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_ObjectUsers(this) {}

Avatar::~Avatar()
{
    SendMessageToUsers(m_ObjectUsers, kOnDidModifyAvatar);
    m_ObjectUsers.Clear();
    m_TOS.clear();
    m_Avatar = nullptr;
    m_Frames = nullptr;
    m_Allocator.Reset();
}

kinovel::AvatarConstant* Avatar::EnsureAvatar()
{
    if (m_Avatar == nullptr)
    {
        m_Allocator.AddBlock(std::min(m_AvatarSize, kMaxAvatarPresize));
        m_Avatar = kinovel::memory::New<kinovel::AvatarConstant>(m_Allocator);
    }
    return m_Avatar;
}

void Avatar::SetAsset(kinovel::AvatarConstant* avatar, uint32_t size)
{
    m_Avatar = avatar;
    m_AvatarSize = size;
    BuildFrames();
}

void Avatar::BuildFrames()
{
    // The frames a constant replaced had stay in the allocator with its memory for the animators that still
    // hold them until they drop their runtime sets.
    m_Frames = m_Avatar != nullptr ? kinovel::CreateAvatarFrames(*m_Avatar, m_Allocator) : nullptr;
}

bool Avatar::IsHuman() const { return m_Avatar != nullptr && m_Avatar->IsHuman(); }

template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AvatarSize, "m_AvatarSize");
    if constexpr (TransferFunction::kIsTypeTreeTransfer)
    {
        kinovel::AvatarConstant prototype;
        kinovel::TransferAvatarConstant(transfer, prototype, m_Allocator);
    }
    else if constexpr (TransferFunction::kIsReading || TransferFunction::kIsWriting)
    {
        kinovel::AvatarConstant fallback; // only when the allocator is out of memory
        kinovel::AvatarConstant* avatar = EnsureAvatar();
        kinovel::TransferAvatarConstant(transfer, avatar != nullptr ? *avatar : fallback, m_Allocator);
    }
    transfer.Transfer(m_TOS, "m_TOS");

    if constexpr (TransferFunction::kIsReading)
    {
        // Evaluation follows the constant's indices unchecked on worker threads: a bad one goes now.
        std::string error;
        if (m_Avatar != nullptr)
            kinovel::AvatarCheckConsistency(*m_Avatar, m_Allocator);
        if (m_Avatar != nullptr && !kinovel::ValidateAvatarConstant(*m_Avatar, error))
        {
            ZANTH_LOG_ERROR_FOR(GetInstanceID(), "The avatar '%s' is damaged (%s); it is left empty.", GetName(),
                                error.c_str());
            m_Avatar = nullptr;
            m_Allocator.Reset();
        }
        BuildFrames();
    }
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Avatar)

void Avatar::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SendMessageToUsers(m_ObjectUsers, kOnDidModifyAvatar);
}

void Avatar::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Avatar != nullptr)
        kinovel::AvatarCheckConsistency(*m_Avatar, m_Allocator);
}
