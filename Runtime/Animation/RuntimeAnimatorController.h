#pragma once

#include <string>
#include <vector>

#include "Foundation/Utilities/UserList.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"

class AnimationClip;
struct MessageIdentifier;
namespace kinovel
{
struct ControllerConstant;
struct ControllerClipBindings;
namespace memory
{
class Allocator;
}
} // namespace kinovel

// What an animator plays: the controller constant, the clip bindings of its animation set, its clips
// and names for hashes. Keeps its animators and the clips it uses as users.
class RuntimeAnimatorController : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)
public:
    explicit RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~RuntimeAnimatorController() override;

    // The base plays nothing; the concrete controllers give these.
    virtual kinovel::ControllerConstant* GetAsset() { return nullptr; }
    virtual kinovel::ControllerClipBindings* GetAnimationSetBindings() { return nullptr; }
    virtual void GetAnimationClips(std::vector<PPtr<AnimationClip>>& clips) const { clips.clear(); }
    virtual std::string StringFromID(uint32_t) const { return std::string(); }
    // Links every clip that resolves and this controller's clip list to each other.
    virtual void UpdateAnimationClipUsers();
    virtual std::vector<PPtr<AnimationClip>> GetAnimationClips() const { return {}; }
    // The clip list as it is kept, for a look without a copy; null where the list is worked out.
    virtual const std::vector<PPtr<AnimationClip>>* GetKeptAnimationClips() const { return nullptr; }

    // The bindings of the clips (entry i plays clip i) merged for the constant, from the allocator.
    static kinovel::ControllerClipBindings* BuildClipBindings(kinovel::ControllerConstant* constant,
                                                              const std::vector<PPtr<AnimationClip>>& clips,
                                                              kinovel::memory::Allocator& allocator);

    // Sends the message to every animator bound to the controller, last first.
    void NotifyAnimators(const MessageIdentifier& message);
    UserList& GetAnimatorUsers() { return m_AnimatorUsers; }
    UserList& GetClipUsers() { return m_ClipUsers; }

private:
    UserList m_AnimatorUsers;
    UserList m_ClipUsers;
};
