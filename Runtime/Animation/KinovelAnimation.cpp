/*
 * Answers skinning's questions about an animator: its current pose, matrices for chosen bones,
 * final skin matrices and the mapping from bone name hashes to skeleton nodes. Requests come in
 * with a plain object, and one that is not an animator gets null or false. Bone matrices come from
 * the evaluated pose when there is one; otherwise a temporary rest pose is built and placed at the
 * animator's transform. The node indices produced by the mapping are the ones the matrix calls
 * take.
 */
#include "Runtime/Animation/KinovelAnimation.h"

#include <vector>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VectorKernels.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
Animator* AsAnimator(Object& object) { return object.IsDerivedFrom<Animator>() ? static_cast<Animator*>(&object) : nullptr; }

// The rotation is normalized first because SetTRS expects a unit quaternion: (0, 0, 0, 2) becomes
// (0, 0, 0, 1). The fourth lanes of translation and scale are not used.
Matrix4x4f NodeMatrix(const kinovel::xform& x)
{
    const kinovel::float4 q = kinovel::QuatNormalize(x.q);
    Matrix4x4f m;
    m.SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(q.x, q.y, q.z, q.w), Vector3f(x.s.x, x.s.y, x.s.z));
    return m;
}

// An index beyond the pose gives an identity matrix in place of a read past the end. With 24
// nodes, index 23 is the last one looked up; 24 or 65535 gives identity.
void PoseMatrices(const kinovel::SkeletonPose& pose, const uint16_t* bones, Matrix4x4f* out, int count)
{
    for (int k = 0; k < count; ++k)
    {
        if (bones[k] < pose.m_X.count)
            out[k] = NodeMatrix(pose.m_X[bones[k]]);
        else
            out[k].SetIdentity();
    }
}

// Prefers the constant the animator already holds and falls back to its avatar's asset. The result
// may be null, which callers have to check.
const kinovel::AvatarConstant* AvatarConstantOf(Animator& animator)
{
    if (const kinovel::AvatarConstant* constant = animator.GetAvatarConstant())
        return constant;
    Avatar* avatar = animator.GetAvatar();
    return avatar != nullptr ? avatar->GetAsset() : nullptr;
}
} // namespace

const kinovel::SkeletonPose* KinovelAnimation::GetSkeletonPose(Object& object)
{
    Animator* animator = AsAnimator(object);
    return animator != nullptr ? animator->GetSkeletonPose() : nullptr;
}

bool KinovelAnimation::GetBoneMatrices(Object& object, const uint16_t* bones, Matrix4x4f* out, int count)
{
    Animator* animator = AsAnimator(object);
    if (animator == nullptr)
        return false;
    if (const kinovel::SkeletonPose* pose = animator->GetSkeletonPose())
    {
        PoseMatrices(*pose, bones, out, count);
        return true;
    }
    // Not evaluated yet: the rest pose where the animator stands.
    const kinovel::AvatarConstant* avatar = AvatarConstantOf(*animator);
    GameObject* gameObject = animator->GetGameObjectPtr();
    // The node count matters as well as the skeleton: node 0 is written below, so an empty
    // skeleton must be turned away here.
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull() || avatar->m_AvatarSkeleton->NodeCount() == 0 || gameObject == nullptr)
        return false;
    kinovel::memory::KinovelAllocator allocator(kMemTempAlloc);
    kinovel::SkeletonPose* pose = kinovel::CreateSkeletonPose(*avatar->m_AvatarSkeleton, allocator);
    if (pose == nullptr)
        return false;
    // Without a default pose the nodes keep the values the pose was created with.
    if (!avatar->m_DefaultPose.IsNull())
        kinovel::SkeletonPoseCopy(*avatar->m_DefaultPose, *pose);
    const Transform& transform = gameObject->GetTransform();
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    const Vector3f scale = transform.GetWorldScaleLossy();
    // The root node takes the animator's world transform before the global pass, so every node
    // below it comes out in world space too. Setting it after the pass would move the root alone.
    pose->m_X[0] = {{position.x, position.y, position.z, 0}, {rotation.x, rotation.y, rotation.z, rotation.w}, {scale.x, scale.y, scale.z, 1}};
    // Runs in place, with the same pose as input and output, so the local values are gone
    // afterwards.
    kinovel::SkeletonPoseComputeGlobal(*avatar->m_AvatarSkeleton, *pose, *pose);
    PoseMatrices(*pose, bones, out, count);
    // The pose must go back to the allocator it came from; no return lies between its creation and
    // this line.
    kinovel::DestroySkeletonPose(pose, allocator);
    return true;
}

// Uses only what the request carries and never touches an animator. With no pose or no bones the
// output is left as it was. The count check also keeps a negative value from becoming a huge size
// in the vector below.
void KinovelAnimation::ComputeSkinMatrices(const SkinMatricesRequest& request)
{
    if (request.pose == nullptr || request.boneCount <= 0)
        return;
    std::vector<Matrix4x4f> bones(size_t(request.boneCount));
    PoseMatrices(*request.pose, request.boneIndices, bones.data(), request.boneCount);
    MultiplyMatrixArrayWithBase4x4SSE2(request.base, bones.data(), request.bindPoses, request.out, size_t(request.boneCount));
}

// Serves only animators without a transform hierarchy. It stops at the first hash it cannot place,
// leaving -1 there and later entries unwritten, so the output is usable only when the result is
// true.
bool KinovelAnimation::GetBoneMapping(Object& object, const uint32_t* hashes, int count, int16_t* out)
{
    Animator* animator = AsAnimator(object);
    if (animator == nullptr || animator->m_HasTransformHierarchy)
        return false;
    const kinovel::AvatarConstant* avatar = AvatarConstantOf(*animator);
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull())
        return false;
    for (int i = 0; i < count; ++i)
    {
        const int32_t node = kinovel::FindIndexInBlobArray(*avatar->m_AvatarSkeleton, hashes[i]);
        out[i] = int16_t(node);
        // Nodes are stored in 16 signed bits, so 32767 is the highest that fits; 40000 would wrap
        // to -25536. Such an index is treated like a missing bone.
        if (node < 0 || node > 32767)
        {
            Avatar* asset = animator->GetAvatar();
            ZANTH_LOG_ERROR_FOR(asset != nullptr ? asset->GetInstanceID() : animator->GetInstanceID(),
                                "The input bones do not match the skeleton of the Avatar(%s).\n"
                                "Please check if the Avatar is generated in optimized mode, or if the Avatar is valid "
                                "for the attached SkinnedMeshRenderer.",
                                asset != nullptr ? asset->GetName() : "");
            out[i] = -1;
            return false;
        }
    }
    return true;
}
