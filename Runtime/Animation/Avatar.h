#pragma once

#include <map>
#include <string>

#include "Foundation/Utilities/UserList.h"
#include "Runtime/Kinovel/KinovelAllocator.h"
#include "Runtime/ObjectModel/NamedObject.h"

namespace kinovel
{
struct AvatarConstant;
struct AvatarFrames;
}

// The skeleton an animator drives, its rest poses, the optional human description and the root motion
// bone, as one avatar constant in the avatar's own chained allocator.
class Avatar : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(Avatar, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Avatar(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Avatar() override;

    static void InitializeClass();

    // Tells the animators using the avatar to drop their runtime sets.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    kinovel::AvatarConstant* GetAsset() { return m_Avatar; }
    // The constant's frames for the human steps, shared by the workspaces of the animators using the
    // avatar; they live in the avatar's allocator, so go only with the constant's memory.
    const kinovel::AvatarFrames* GetFrames() const { return m_Frames; }
    bool IsHuman() const;
    // An avatar built in code: the constant (allocated from GetAllocator) replaces any read one. Its frames
    // are built here, from the constant as it stands.
    void SetAsset(kinovel::AvatarConstant* avatar, uint32_t size);
    kinovel::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    UserList& GetUsers() { return m_ObjectUsers; }

    std::map<uint32_t, std::string> m_TOS;

private:
    kinovel::AvatarConstant* EnsureAvatar();
    void BuildFrames();

    kinovel::memory::ChainedAllocator m_Allocator{4096};
    kinovel::AvatarConstant* m_Avatar = nullptr;
    kinovel::AvatarFrames* m_Frames = nullptr;
    uint32_t m_AvatarSize = 0;
    UserList m_ObjectUsers;
};
