/*
 * Deforms a mesh by bones and blend shapes into a vertex buffer of its own and draws that buffer.
 * Visible, enabled and active renderers sit in one shared list; the frame pass collects them,
 * prepares a task for each and dispatches the tasks to the device, for the GPU or the processor.
 * Render then draws the result, and skins on the spot when it is out of date. Bone matrices come
 * from the listed bone transforms or, when none are listed, from an animator's skeleton through a
 * cached mapping. Renderers that feed a cloth take a separate pass into processor memory, followed
 * by an upload.
 */
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/VectorKernels.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Renderers/Skinning.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The channels that skinning deforms. Stream 0 of a skinned mesh is expected to hold nothing else,
// and the GPU path masks its channels with this.
constexpr uint32_t kSkinnedChannels = (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) | (1u << kVertexChannelTangent);

// The head is a function-local static, so it exists before its first user whatever order static
// objects are built in. A null previous pointer marks a head that is not linked yet.
ListNodeOf<SkinnedMeshRenderer>& SkinnedList()
{
    static ListNodeOf<SkinnedMeshRenderer> head;
    if (head.previous == nullptr)
        head.MakeHead();
    return head;
}

void HandleBecameVisible(Object* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->BecameVisibleForSkinning();
}
void HandleBecameInvisible(Object* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->BecameInvisibleForSkinning();
}
void HandleMeshDeleted(Object* receiver, int, MessageData&) { static_cast<SkinnedMeshRenderer*>(receiver)->OnMeshDeleted(); }
void HandleMeshModified(Object* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->OnMeshModified();
}

// Falls back to four influences when there are no quality settings.
int QualityBlendWeights()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().blendWeights : 4;
}
} // namespace

ListNodeOf<SkinnedMeshRenderer>& SkinnedMeshRenderer::GetSkinnedRenderers() { return SkinnedList(); }

void SkinnedMeshRenderer::RegisterClass() { RegisterObjectClass<SkinnedMeshRenderer>(kConcreteClass); }

void SkinnedMeshRenderer::InitializeClass()
{
    // Lets data that calls the field m_LodMesh load into m_Mesh, the name Transfer uses.
    RegisterNameConversion("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterNameConversion("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    // The visibility messages drive membership of the skinned list; the deletion message clears
    // the raw mesh pointer so that it is not used after the mesh is gone.
    GameObject::RegisterMessageHandler(kClassID, kOnBecameVisible, &HandleBecameVisible, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnBecameInvisible, &HandleBecameInvisible, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &HandleMeshDeleted, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMesh, &HandleMeshModified, 0);
}

// The list nodes carry this renderer as their data, which is how a walk over a list gets from a
// node back to its owner.
SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_MeshUserNode(this), m_SkinnedNode(this)
{
    m_BlendShapeWeights.set_label(label);
}

// Unhooks first whatever holds a raw pointer to this renderer: the animator's event, the skinned
// list and the mesh's user list. The vertex buffer and the GPU skinning info belong to this
// renderer and are freed through the device.
SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    ClearCachedAnimator();
    m_SkinnedNode.RemoveFromList();
    m_MeshUserNode.RemoveFromList();
    if (m_SkinnedVBO != nullptr)
        GetGfxDevice().DeleteVBO(m_SkinnedVBO);
    if (m_GPUSkin != nullptr)
        GetGfxDevice().DeleteGPUSkinningInfo(m_GPUSkin);
}

// The calls define the serialized layout, so their order and the alignment steps must stay in step
// with saved data.
template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", 0x800);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", 0x800);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
    transfer.Align();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(SkinnedMeshRenderer)

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void SkinnedMeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Created once and kept until the destructor. Without a graphics device it stays null, and
    // PrepareSkin then chooses the processor path.
    if (m_GPUSkin == nullptr && HasGfxDevice())
        m_GPUSkin = GetGfxDevice().CreateGPUSkinningInfo();
    Super::AwakeFromLoad(mode);
    // Must come before the resize at the end, because it sets the blend shape channel count.
    UpdateCachedMesh();
    GameObject* gameObject = GetGameObjectPtr();
    UpdateSkinnedListMembership(gameObject != nullptr && gameObject->IsActive());
    SetTransformInfoDirty();
    // Fits the loaded weights to the mesh: surplus ones are cut and missing ones start at zero.
    // Two saved weights on a mesh with five channels become five, the last three being 0.
    m_BlendShapeWeights.resize(size_t(m_BlendShapeChannelCount), 0.0f);
}

// Leaving the list keeps the frame pass away from this renderer. The bone mapping is dropped too
// and is built again on the next use.
void SkinnedMeshRenderer::Deactivate(int mode)
{
    Super::Deactivate(mode);
    m_SkinnedNode.RemoveFromList();
    ClearCachedAnimator();
}

// Weights carry over by index: those that still fit the new mesh's channel count keep their
// values. The dirty box makes the next UpdateTransformInfo compute new bounds.
void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
    m_BlendShapeWeights.resize(size_t(m_BlendShapeChannelCount), 0.0f);
    m_DirtyAABB = true;
    SetTransformInfoDirty();
}

// Resolves m_Mesh into the raw pointer the rest of the class works with. On a change the bone
// mapping goes, as it was built from the old mesh's bone name hashes, the vertex data is marked
// for a refill, and the user node moves to the new mesh so that its messages arrive here. The
// channel count is refreshed even when the mesh is the same.
void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    if (mesh != m_CachedMesh)
    {
        m_SourceDataDirty = true;
        m_CachedMesh = mesh;
        m_TransformDirty = true;
        ClearCachedAnimator();
        TransformChanged();
        m_MeshUserNode.RemoveFromList();
        if (mesh != nullptr)
            m_MeshUserNode.InsertInList(*mesh);
    }
    m_BlendShapeChannelCount = mesh != nullptr ? int(mesh->GetBlendShapeData().channels.size()) : 0;
}

// Drawing, skinning and bounds test the cached pointer for null, so clearing it makes them do
// nothing. With a zero channel count, reading a weight gives 0 and setting one logs an error.
void SkinnedMeshRenderer::OnMeshDeleted()
{
    ClearCachedAnimator();
    m_CachedMesh = nullptr;
    m_BlendShapeChannelCount = 0;
}

// A renderer belongs in the list while it is visible, enabled and active at once; when one of
// these fails, it is taken out. The active state is passed in because it belongs to the game
// object. A renderer already listed keeps its place.
void SkinnedMeshRenderer::UpdateSkinnedListMembership(bool active)
{
    if (m_IsVisibleForSkinning && GetEnabled() && active)
    {
        if (!m_SkinnedNode.IsInList())
        {
            // at the list's front
            ListNodeOf<SkinnedMeshRenderer>& head = SkinnedList();
            m_SkinnedNode.InsertAtEnd(*head.next);
        }
    }
    else
        m_SkinnedNode.RemoveFromList();
}

void SkinnedMeshRenderer::BecameVisibleForSkinning()
{
    m_IsVisibleForSkinning = true;
    // Bounds that follow the bones or a root bone can be out of date after a time offscreen.
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        m_TransformDirty = true;
    GameObject* gameObject = GetGameObjectPtr();
    UpdateSkinnedListMembership(gameObject != nullptr && gameObject->IsActive());
    // The bones may have moved while the renderer was off the list, so the next draw must not
    // reuse the old vertices.
    m_SkinPending = true;
}

void SkinnedMeshRenderer::BecameInvisibleForSkinning()
{
    m_IsVisibleForSkinning = false;
    UpdateSkinnedListMembership(false);
}

void SkinnedMeshRenderer::UpdateSceneRegistration()
{
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActive();
    // Tests the instance ID and does not resolve the pointer, so a root bone that is assigned but
    // cannot be resolved still counts here.
    if (GetEnabled() && active && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        // bone-driven bounds move although the renderer's own transform does not
        QueueSceneUpdate(true);
        SetTransformInfoDirty();
    }
    UpdateSkinnedListMembership(active);
    Super::UpdateSceneRegistration();
}

// Gives the frame for skinned vertices and bounds: the root bone if it resolves, else the
// renderer's own transform. Skinning and UpdateTransformInfo must both use it, or the drawn mesh
// and its matrix would disagree.
Transform& SkinnedMeshRenderer::GetActualRootBone() const
{
    if (Transform* root = m_RootBone)
        return *root;
    return GetTransformForRendering();
}

// The index must lie within both the stored weights and the mesh's channels, as the two counts can
// differ until the next resize. Outside either, the weight reads as 0.
float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    if (index >= 0 && size_t(index) < m_BlendShapeWeights.size() && index < m_BlendShapeChannelCount)
        return m_BlendShapeWeights[size_t(index)];
    return 0;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float value)
{
    if (index >= 0 && index < m_BlendShapeChannelCount)
    {
        // The mesh may have gained channels since the last resize, so the array grows before the
        // write.
        if (m_BlendShapeWeights.size() < size_t(m_BlendShapeChannelCount))
            m_BlendShapeWeights.resize(size_t(m_BlendShapeChannelCount), 0.0f);
        m_BlendShapeWeights[size_t(index)] = value;
        return;
    }
    LogMessage(Format("Array index (%d) is out of bounds (size=%d)", index, int(m_BlendShapeWeights.size())).c_str(), 0,
               "", 0, kLogModeError, GetInstanceID());
}

// True when no bone transforms are listed although the mesh has bind poses: the pose then has to
// come from an animator.
bool SkinnedMeshRenderer::UsesAnimatorSkeleton() const
{
    return m_Bones.empty() && m_CachedMesh != nullptr && !m_CachedMesh->GetBindPose().empty();
}

// Goes back to the untried state, so the next EnsureBoneMapping searches again. The event is
// removed while the pointer is still known, since the animator holds this renderer as raw user
// data.
void SkinnedMeshRenderer::ClearCachedAnimator()
{
    if (m_CachedAnimator != nullptr)
        m_CachedAnimator->RemoveEvent(&OnAnimatorEvent, this);
    m_CachedAnimator = nullptr;
    m_BoneMapping.clear();
    m_BoneMappingTried = false;
}

void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, Object* animator, int kind)
{
    auto* self = static_cast<SkinnedMeshRenderer*>(userData);
    // The comparison ignores events from an animator that is no longer the cached one.
    if (kind == 3 && animator == self->m_CachedAnimator)
        self->ClearCachedAnimator();
}

// Has the animation module translate the mesh's bone name hashes into skeleton entries of an
// animator found on or above the game object. A size mismatch or a found animator counts as a try,
// so the work is not repeated. Without a mesh, game object or animator the try flag stays false
// and the next call searches again.
bool SkinnedMeshRenderer::CreateBoneMapping()
{
    ClearCachedAnimator();
    Mesh* mesh = m_CachedMesh;
    GameObject* gameObject = GetGameObjectPtr();
    if (mesh == nullptr || gameObject == nullptr)
        return false;
    // One index serves both arrays: entry i of the mapping is used with bind pose i, so there must
    // be one hash for each bind pose.
    if (mesh->GetBindPose().size() != mesh->GetBoneNameHashes().size())
    {
        LogMessage("Bones do not match bindpose.", 0, "", 0, kLogModeError, mesh->GetInstanceID());
        m_BoneMappingTried = true;
        return false;
    }
    Component* animator = FindComponentInParents(*gameObject, 95);
    if (animator == nullptr)
        return false;
    m_CachedAnimator = animator;
    animator->AddEvent(&OnAnimatorEvent, this);
    m_BoneMappingTried = true;
    m_BoneMapping.resize(mesh->GetBoneNameHashes().size());
    // An empty mapping together with the try flag records a failed lookup, which EnsureBoneMapping
    // then reports without asking again.
    if (!GetIAnimation().GetBoneMapping(*animator, mesh->GetBoneNameHashes().data(), int(m_BoneMapping.size()), m_BoneMapping.data()))
        m_BoneMapping.clear();
    return !m_BoneMapping.empty();
}

// After the first try the answer comes from the cache, until ClearCachedAnimator resets it.
bool SkinnedMeshRenderer::EnsureBoneMapping()
{
    if (!m_BoneMappingTried)
        return CreateBoneMapping();
    return m_CachedAnimator != nullptr && !m_BoneMapping.empty();
}

// Writes the bones' world matrices in bind pose order, from the animator's skeleton or from the
// listed transforms. On false the contents of the output must not be used.
bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out, int count) const
{
    if (UsesAnimatorSkeleton())
    {
        // The mapping is a cache of the animator's skeleton, refilled on demand.
        auto& self = const_cast<SkinnedMeshRenderer&>(*this);
        if (count <= 0 || !self.EnsureBoneMapping() || size_t(count) > m_BoneMapping.size())
            return false;
        return GetIAnimation().GetBoneMatrices(*m_CachedAnimator, reinterpret_cast<const uint16_t*>(m_BoneMapping.data()), out, count);
    }
    // Extra bones are fine, missing entries are not: with 20 bones a count of 20 passes, as 19 is
    // below 20, and a count of 21 fails.
    if (count <= 0 || size_t(count - 1) >= m_Bones.size())
        return false;
    // A bone that does not resolve gets the identity matrix. One resolved bone is enough for
    // success; with none there is no pose to skin by.
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        if (Transform* bone = m_Bones[size_t(i)])
        {
            out[i] = bone->GetLocalToWorldMatrix();
            any = true;
        }
        else
            out[i].SetIdentity();
    }
    return any;
}

// Each result is root times bone times bind pose: the bind pose takes a mesh vertex into the
// bone's space, the bone takes it to the world, and root takes it into the frame the caller chose.
bool SkinnedMeshRenderer::CalculateSkinMatrices(const Matrix4x4f& root, Matrix4x4f* out, int count) const
{
    if (m_CachedMesh == nullptr || size_t(count) > m_CachedMesh->GetBindPose().size())
        return false;
    std::vector<Matrix4x4f> world(static_cast<size_t>(count));
    if (!GetBoneWorldMatrices(world.data(), count))
        return false;
    MultiplyMatrixArrayWithBase4x4SSE2(&root, world.data(), m_CachedMesh->GetBindPose().data(), out, size_t(count));
    return true;
}

// Joins the mesh's per-bone boxes after moving each by its matrix, so the result lies in whatever
// space the matrices lead to: the world for world matrices, the root bone's space for matrices
// relative to it.
bool SkinnedMeshRenderer::CalculateBoneBasedBounds(const Matrix4x4f* bones, int count, MinMaxAABB& out) const
{
    if (m_CachedMesh == nullptr)
        return false;
    const std::vector<MinMaxAABB>& boneBounds = m_CachedMesh->GetCachedBonesBounds();
    // Each bone index used by a vertex needs a matrix, and each matrix needs a box; otherwise the
    // union could miss vertices or read past an array.
    if (m_CachedMesh->GetMaxBoneIndex() >= count || boneBounds.size() < size_t(count))
        return false;
    out = MinMaxAABB();
    // Empty boxes are skipped, so a bone without one does not stretch the result.
    for (int i = 0; i < count; ++i)
        if (!boneBounds[size_t(i)].IsEmpty())
            out = MinMaxAABB::Union(out, MinMaxAABB(TransformAABB(boneBounds[size_t(i)].ToAABB(), bones[i])));
    return true;
}

bool SkinnedMeshRenderer::CalculateRootLocalAABB(AABB& out) const
{
    if (m_CachedMesh == nullptr)
        return false;
    const int count = int(m_CachedMesh->GetBindPose().size());
    std::vector<Matrix4x4f> bones(static_cast<size_t>(count));
    if (!GetBoneWorldMatrices(bones.data(), count))
        return false;
    // The bones are moved into root space before the boxes are joined. Turning a finished world
    // box instead would box it a second time and make it larger.
    const Matrix4x4f toRoot = GetActualRootBone().GetWorldToLocalMatrix();
    for (Matrix4x4f& bone : bones)
    {
        // The copy is needed because the element is both an input and the output of the product.
        const Matrix4x4f world = bone;
        MultiplyMatrices4x4SSE2(&toRoot, &world, &bone);
    }
    MinMaxAABB box;
    if (!CalculateBoneBasedBounds(bones.data(), count, box) || box.IsEmpty())
        return false;
    out = box.ToAABB();
    return true;
}

// A quality of 0 defers to the quality settings. The result is 1, 2 or 4: a value of 3, for
// example, becomes 4.
int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    const int bones = m_Quality != 0 ? m_Quality : QualityBlendWeights();
    return bones == 1 || bones == 2 ? bones : 4;
}

// Sets the matrix, the scale class and both boxes from the actual root bone. The boxes come from
// the current pose when m_UpdateWhenOffscreen is set and that succeeds, otherwise from the stored
// m_AABB.
void SkinnedMeshRenderer::UpdateTransformInfo()
{
    if (GetGameObjectPtr() == nullptr || GetGameObject().GetTransformComponent() == nullptr)
        return;
    Transform& root = GetActualRootBone();
    Vector3f position;
    Quaternionf rotation;
    const int bits = root.GetPositionRotationAndType(position, rotation);
    // Skinned vertices already contain the scale of their bones, so their matrix holds position
    // and rotation alone. A renderer without a mesh is treated the same way.
    const bool skinned = m_CachedMesh == nullptr || !m_CachedMesh->GetSkin().empty();
    if (skinned || bits == 0)
    {
        m_TransformInfo.worldMatrix.SetTR(position, rotation);
        m_TransformInfo.transformType = uint32_t(bits & Transform::kOddNegativeScaleTransform);
        m_TransformInfo.invScale = 1;
    }
    else
    {
        // A mesh without skin keeps the root's full matrix, and the lengths of its columns tell
        // the kind of scale. Lengths 1, 1, 1 give type 0; 2, 2, 2 give type 1 with an inverse
        // scale of 0.5; 1, 2, 1 give type 2 with an inverse scale of 1. A zero length also ends in
        // type 2, without being divided by.
        m_TransformInfo.worldMatrix = root.GetLocalToWorldMatrix();
        float lengths[3];
        for (int c = 0; c < 3; ++c)
        {
            const float* column = &m_TransformInfo.worldMatrix.m_Data[c * 4];
            lengths[c] = std::sqrt(column[0] * column[0] + column[1] * column[1] + column[2] * column[2]);
        }
        const float smallest = std::min({lengths[0], lengths[1], lengths[2]});
        const float largest = std::max({lengths[0], lengths[1], lengths[2]});
        float uniform = 1;
        if (std::fabs(smallest - 1) <= 0.00001f && std::fabs(largest - 1) <= 0.00001f)
            m_TransformInfo.transformType = 0;
        else if (smallest != 0 && largest / smallest < 1.00001f)
        {
            m_TransformInfo.transformType = 1;
            uniform = smallest;
        }
        else
            m_TransformInfo.transformType = 2;
        m_TransformInfo.invScale = 1 / uniform;
    }
    if (GetBonesPerVertex() != 1)
        m_TransformInfo.transformType |= 2; // blended normals are renormalised by the shader

    // Bounds from the live pose cost a pass over the bones on each call, so they are kept to
    // renderers that ask for them. The world box comes first because the bone matrices are world
    // matrices. If a step fails, the stored box below is used.
    if (m_UpdateWhenOffscreen && m_CachedMesh != nullptr && !m_CachedMesh->GetSkin().empty())
    {
        const int count = int(m_CachedMesh->GetBindPose().size());
        std::vector<Matrix4x4f> bones(size_t(std::max(count, 0)));
        MinMaxAABB box;
        if (count > 0 && GetBoneWorldMatrices(bones.data(), count) && CalculateBoneBasedBounds(bones.data(), count, box) &&
            !box.IsEmpty())
        {
            m_TransformInfo.worldAABB = box.ToAABB();
            m_TransformInfo.localAABB = InverseTransformAABB(m_TransformInfo.worldAABB, position, rotation);
            return;
        }
    }
    // The stored box is computed once and kept until it is marked dirty. A mesh without skin lends
    // its own bounds; a skinned one is measured from its bones in root space, or gets a zero box
    // when that fails.
    if (m_DirtyAABB)
    {
        if (m_CachedMesh != nullptr && m_CachedMesh->GetSkin().empty())
            m_AABB = m_CachedMesh->GetBounds();
        else if (!CalculateRootLocalAABB(m_AABB))
            m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        m_DirtyAABB = false;
    }
    if (bits == 0)
    {
        m_TransformInfo.localAABB = m_AABB;
        m_TransformInfo.worldAABB = TransformAABBByRotation(m_AABB, position, rotation);
    }
    else
    {
        // The stored box is in the root's scaled space, while the local box is relative to
        // position and rotation alone. Multiplying the inverse of those two by the full matrix
        // leaves just the scale: under a root scaled by 2, an extent of 1 becomes a local extent
        // of 2.
        const Matrix4x4f full = root.GetLocalToWorldMatrix();
        m_TransformInfo.worldAABB = TransformAABB(m_AABB, full);
        Matrix4x4f inverse;
        inverse.SetTRInverse(position, rotation);
        Matrix4x4f scaleOnly;
        MultiplyMatrices4x4SSE2(&inverse, &full, &scaleOnly);
        m_TransformInfo.localAABB = TransformAABB(m_AABB, scaleOnly);
    }
}

// Makes sure there is a vertex buffer that suits the chosen path and is filled from the mesh.
// Returns false when there is nothing to deform or the buffer cannot be made or filled.
bool SkinnedMeshRenderer::PrepareSkinnedVBO(bool hasBones, bool hasBlendShapes, bool onGPU)
{
    if (!hasBones && !hasBlendShapes)
        return false;
    GfxDevice& device = GetGfxDevice();
    bool created = false;
    const VBO::StreamMode wanted = onGPU ? VBO::kStreamModeStatic : VBO::kStreamModeDynamic;
    // The GPU path needs a static stream and the processor path a dynamic one, so a switch between
    // them replaces the buffer.
    if (m_SkinnedVBO != nullptr && m_SkinnedVBO->GetVertexStreamMode(0) != wanted)
    {
        device.DeleteVBO(m_SkinnedVBO);
        m_SkinnedVBO = nullptr;
        // The skinning info must not keep the deleted buffer. A null target also differs from the
        // new buffer, which makes PrepareSkinGPU send the source data again.
        if (m_GPUSkin != nullptr)
            m_GPUSkin->SetDestVBO(nullptr);
    }
    if (m_SkinnedVBO == nullptr)
    {
        m_SkinnedVBO = device.CreateVBO();
        if (m_SkinnedVBO == nullptr)
            return false;
        if (onGPU)
            m_SkinnedVBO->MarkAsGPUSkinningTarget();
        else
            m_SkinnedVBO->SetVertexStreamMode(0, VBO::kStreamModeDynamic);
        m_SkinnedVBO->SetIndicesDynamic(false);
        created = true;
    }
    if (created || m_SourceDataDirty || (!onGPU && m_SkinnedVBO->IsVertexBufferLost()))
        return m_CachedMesh->FillVertexBuffer(m_SourceChannels, *m_SkinnedVBO);
    return true;
}

// Gathers what one skinning task needs without dispatching it; on false the task must not be
// dispatched. In flags, 2 sends the output to m_SkinnedVertices, 4 places the vertices about the
// root bone by translation only, and 8 permits the GPU.
bool SkinnedMeshRenderer::PrepareSkin(SkinMeshInfo& task, uint32_t requestedChannels, int flags)
{
    m_SkinPending = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return false;
    // This is the highest active index plus one, not the number of active weights, so that weight
    // i still belongs to channel i. Weights of 0, 50, 0, 20, 0 give 4.
    int activeChannels = 0;
    const size_t weightCount = std::min(m_BlendShapeWeights.size(), size_t(m_BlendShapeChannelCount));
    for (size_t i = 0; i < weightCount; ++i)
        if (m_BlendShapeWeights[i] > 0.0001f)
            activeChannels = int(i) + 1;
    const int boneCount = int(mesh->GetBindPose().size());
    bool hasBones = false, hasBlendShapes = false;
    // Without bones the question is whether the mesh has channels, not whether a weight is active.
    // With all weights at zero the buffer must still be prepared, or nothing would be drawn.
    if (boneCount == 0)
        hasBlendShapes = m_BlendShapeChannelCount != 0;
    else
    {
        // A vertex that names a bone beyond the bind poses would reach past the matrix array.
        if (mesh->GetMaxBoneIndex() >= boneCount)
        {
            LogMessage("Bone influences do not match bones.", 0, "", 0, kLogModeError, GetInstanceID());
            return false;
        }
        if (!mesh->GetSkin().empty())
        {
            hasBones = true;
            // With bones the buffer is prepared anyway, so inactive blend shapes are left out,
            // which also keeps the GPU path open.
            hasBlendShapes = activeChannels > 0;
        }
        else
            hasBlendShapes = m_BlendShapeChannelCount != 0;
    }
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // Besides the setting and the caller's permission, the GPU path needs bones, no active blend
    // shapes and no cloth, whose vertices must be in processor memory. SkinImmediately passes no
    // flags and so skins on the processor.
    const bool onGPU = m_SkinnedClothID == 0 && m_GPUSkin != nullptr && settings != nullptr && settings->gpuSkinning &&
                       (flags & 8) != 0 && hasBones && !hasBlendShapes;
    (void)requestedChannels;
    m_SourceChannels = mesh->GetAvailableChannels();
    if (!PrepareSkinnedVBO(hasBones, hasBlendShapes, onGPU))
        return false;

    task.boneCount = hasBones ? boneCount : 0;
    task.blendShapeCount = hasBlendShapes ? activeChannels : 0;
    task.vertexCount = int(mesh->GetVertexCount());
    task.onGPU = onGPU;
    // Stands after the counts and before the steps that write into the task's matrix and weight
    // arrays.
    task.Allocate();
    if (hasBones && !FillSkinMatrices(task, boneCount, flags))
        return false;
    if (task.blendShapeCount > 0)
    {
        std::copy(m_BlendShapeWeights.begin(), m_BlendShapeWeights.begin() + task.blendShapeCount, task.blendShapeWeights);
        task.blendShapes = &mesh->GetBlendShapeData();
    }
    const VertexData& data = mesh->GetVertexData();
    ReadSourceStream(task, data);
    if (onGPU)
        return true;
    // An offset of -1 marks a channel that the mesh lacks or keeps in another stream.
    task.normalOffset = data.HasChannel(kVertexChannelNormal) && data.GetChannel(kVertexChannelNormal).stream == 0
                            ? data.GetChannel(kVertexChannelNormal).offset
                            : -1;
    task.tangentOffset = data.HasChannel(kVertexChannelTangent) && data.GetChannel(kVertexChannelTangent).stream == 0
                             ? data.GetChannel(kVertexChannelTangent).offset
                             : -1;
    if (flags & 2)
    {
        // The task points into this vector, so it must not be resized again before the cloth has
        // received the vertices.
        m_SkinnedVertices.resize(size_t(task.inStride) * size_t(task.vertexCount));
        task.outVertices = m_SkinnedVertices.data();
    }
    return true;
}

// Fills the task's matrices and picks the influence table for the chosen number of bones per
// vertex. On failure it releases the task itself.
bool SkinnedMeshRenderer::FillSkinMatrices(SkinMeshInfo& task, int boneCount, int flags)
{
    task.bonesPerVertex = GetBonesPerVertex();
    task.compactSkin = m_CachedMesh->GetCachedSkin(task.bonesPerVertex);
    Transform& root = GetActualRootBone();
    Matrix4x4f rootMatrix;
    // For the cloth's pass the vertices keep their world orientation and only the root's position
    // is taken off. Otherwise position and rotation are both undone, the exact inverse of the
    // matrix UpdateTransformInfo sets for a skinned mesh.
    if (flags & 4)
    {
        rootMatrix.SetIdentity();
        const Vector3f p = root.GetPosition();
        rootMatrix.Get(0, 3) = -p.x;
        rootMatrix.Get(1, 3) = -p.y;
        rootMatrix.Get(2, 3) = -p.z;
    }
    else
        rootMatrix.SetTRInverse(root.GetPosition(), root.GetRotation());
    // An animator's written skeleton pose skins straight from its nodes.
    const kinovel::SkeletonPose* pose = nullptr;
    // The order of the tests matters: EnsureBoneMapping has to run before the mapping's size is
    // looked at and the cached animator is used.
    if (task.compactSkin != nullptr && UsesAnimatorSkeleton() && EnsureBoneMapping() && m_BoneMapping.size() >= size_t(boneCount))
        pose = GetIAnimation().GetSkeletonPose(*m_CachedAnimator);
    if (pose != nullptr)
        GetIAnimation().ComputeSkinMatrices({pose, reinterpret_cast<const uint16_t*>(m_BoneMapping.data()), &rootMatrix,
                                             boneCount, m_CachedMesh->GetBindPose().data(), task.skinMatrices});
    else if (task.compactSkin == nullptr || !CalculateSkinMatrices(rootMatrix, task.skinMatrices, boneCount))
    {
        task.Release();
        return false;
    }
    return true;
}

void SkinnedMeshRenderer::ReadSourceStream(SkinMeshInfo& task, const VertexData& data) const
{
    const StreamInfo& stream = data.GetStream(0);
    task.inVertices = data.GetDataPtr() + stream.offset;
    // The output has the same stride as the input, so the deformed vertices keep the source
    // layout.
    task.inStride = task.outStride = stream.stride;
    // Other channels in the stream are reported, but skinning goes on.
    if ((stream.channelMask & ~kSkinnedChannels) != 0)
        LogMessage(Format("Skinned mesh stream should contain only positions, normals and tangents. channelMask was %x",
                          stream.channelMask)
                       .c_str(),
                   0, "", 0, kLogModeError, GetInstanceID());
}

bool SkinnedMeshRenderer::PrepareSkinGPU(SkinMeshInfo& task, uint32_t requestedChannels, int flags)
{
    if (!PrepareSkin(task, requestedChannels, flags))
        return false;
    if (task.onGPU)
    {
        const VertexData& data = m_CachedMesh->GetVertexData();
        // Vertices and influences go to the GPU when the target buffer or the mesh data has
        // changed; bone poses go with each dispatch.
        if (m_GPUSkin->GetDestVBO() != m_SkinnedVBO || m_SourceDataDirty)
        {
            m_GPUSkin->SetVertexCount(uint32_t(task.vertexCount));
            m_GPUSkin->SetChannelMask(data.GetStream(0).channelMask & kSkinnedChannels);
            m_GPUSkin->SetStride(task.inStride);
            m_GPUSkin->SetDestVBO(m_SkinnedVBO);
            m_GPUSkin->SetBonesPerVertex(uint32_t(task.bonesPerVertex));
            GetGfxDevice().UpdateSkinSourceData(m_GPUSkin, task.inVertices,
                                                static_cast<const BoneInfluence*>(task.compactSkin), true);
        }
        task.gpuSkin = m_GPUSkin;
    }
    // Cleared last, because both PrepareSkinnedVBO and the upload above read it. A failed
    // preparation leaves it set, so the next attempt fills the buffer again.
    m_SourceDataDirty = false;
    return true;
}

// Hands a prepared task to the device. It belongs between BeginSkinning and EndSkinning, with the
// fence number taken before the batch.
void SkinnedMeshRenderer::DispatchSkin(SkinMeshInfo& task, bool lastGPUTask, uint32_t fence, int flags)
{
    GfxDevice& device = GetGfxDevice();
    m_LastSkinOnGPU = task.onGPU;
    if (task.onGPU)
    {
        device.UpdateSkinBonePoses(task.gpuSkin, task.boneCount, task.skinMatrices[0].m_Data);
        // The matrices have been handed over by now and the GPU works from its own skinning info,
        // so the arrays can go.
        task.Release();
        device.SkinOnGPU(task.gpuSkin, lastGPUTask);
        return;
    }
    // The task reads the mesh's own vertices and blend shapes, so the mesh is told the fence that
    // the caller inserts after the batch.
    m_CachedMesh->SetRenderThreadFence(fence);
    // With flag 2 there is no target buffer and the vertices stay in processor memory. A task the
    // device does not accept is released here.
    if (!device.SkinMesh(task, (flags & 2) ? nullptr : m_SkinnedVBO))
        task.Release();
}

// A batch of one, for a draw that the frame pass did not prepare.
bool SkinnedMeshRenderer::SkinImmediately(uint32_t requestedChannels)
{
    GfxDevice& device = GetGfxDevice();
    const uint32_t fence = device.GetNextCPUFence();
    device.BeginSkinning(1);
    SkinMeshInfo task;
    const bool prepared = PrepareSkinGPU(task, requestedChannels, 0);
    if (prepared)
        DispatchSkin(task, false, fence, 0);
    // Runs even when nothing was prepared, so that BeginSkinning and the fence number taken above
    // still get their counterparts.
    device.EndSkinning();
    device.InsertCPUFence();
    return prepared;
}

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelBindings& channels)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return;
    if (mesh->GetSkin().empty() && m_BlendShapeChannelCount == 0)
    {
        LogMessage("SkinnedMeshRenderer requires a mesh with skinning or blendshape information.", 0, "", 0,
                   kLogModeError, GetInstanceID());
        return;
    }
    const uint32_t requested = channels.GetSourceMask();
    // The frame pass has usually done the work already. A pending skin, changed mesh data, or a
    // missing or lost buffer means skinning now, and the draw is dropped if that fails.
    const bool current = !m_SkinPending && !m_SourceDataDirty && m_SkinnedVBO != nullptr && !m_SkinnedVBO->IsVertexBufferLost();
    if (!current && !SkinImmediately(requested))
        return;
    if (const MaterialPropertyBlock* block = GetCustomProperties())
        GetGfxDevice().SetMaterialProperties(*block);
    const SubMesh& submesh = GetSubMeshClamped(*mesh, subsetIndex);
    m_SkinnedVBO->DrawVBO(channels, submesh.firstByte, submesh.indexCount, GfxPrimitiveType(submesh.topology),
                          submesh.firstVertex, submesh.vertexCount);
}

// Passes pointers into the interleaved vertices: a normal offset of 12 gives the address 12 bytes
// in, and -1 gives null.
void SkinnedMeshRenderer::PassSkinnedVerticesToCloth(const SkinMeshInfo& task)
{
    Object* cloth = GetSkinnedCloth();
    if (cloth == nullptr || task.outVertices == nullptr)
        return;
    uint8_t* vertices = task.outVertices;
    GetIPhysics().HandOverSkinnedCloth(cloth, vertices, task.normalOffset >= 0 ? vertices + task.normalOffset : nullptr,
                                       task.tangentOffset >= 0 ? vertices + task.tangentOffset : nullptr, task.outStride);
}

// Finishes the cloth path by copying the processor vertices into stream 0 of the buffer. If the
// stream cannot be mapped, the buffer keeps its old contents.
void SkinnedMeshRenderer::UploadSkinnedVertices()
{
    if (m_SkinnedVertices.empty() || m_SkinnedVBO == nullptr)
        return;
    VertexStreamData stream;
    if (!m_SkinnedVBO->MapVertexStream(stream, 0))
        return;
    std::memcpy(stream.buffer, m_SkinnedVertices.data(), m_SkinnedVertices.size());
    m_SkinnedVBO->UnmapVertexStream(0);
}

void UpdateAllSkinnedMeshes() { UpdateAllSkinnedMeshes(1, nullptr); }

// Mode 0 skins the renderers that feed a cloth, and other modes skin the rest. Preparation runs
// for the whole batch before the first dispatch, because the device is told the number of tasks up
// front.
void UpdateAllSkinnedMeshes(int mode, std::vector<SkinnedMeshRenderer*>* outRenderers)
{
    ListNodeOf<SkinnedMeshRenderer>& head = SkinnedMeshRenderer::GetSkinnedRenderers();
    std::vector<SkinnedMeshRenderer*> renderers;
    // The game always plays here: renderers that feed a cloth are skinned only by the cloth's pass.
    for (ListNodeOf<SkinnedMeshRenderer>* node = head.next; node != &head; node = node->next)
        if ((node->data->GetSkinnedCloth() != nullptr) == (mode == 0))
            renderers.push_back(node->data);
    if (renderers.empty())
        return;
    // The cloth's pass skins into the processor copies, placed about the root bone by translation only.
    const int flags = mode == 0 ? 6 : 8;
    std::vector<SkinMeshInfo> tasks(renderers.size());
    std::vector<SkinnedMeshRenderer*> prepared;
    // Index of the last GPU task, which is flagged to the device when dispatched; -1 matches no
    // index when there is none.
    int lastGPU = -1;
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        // Task i must belong to prepared[i], so a renderer that fails leaves its slot to the next
        // one. If the second of three fails, the third takes slot 1.
        SkinMeshInfo& task = tasks[prepared.size()];
        task = SkinMeshInfo();
        if (!renderers[i]->PrepareSkinGPU(task, 0, flags))
            continue;
        if (task.onGPU)
            lastGPU = int(prepared.size());
        prepared.push_back(renderers[i]);
    }
    if (prepared.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    // The number is taken before the dispatches, which store it in the meshes, and the fence
    // itself is inserted after them.
    const uint32_t fence = device.GetNextCPUFence();
    device.BeginSkinning(int(prepared.size()));
    for (size_t i = 0; i < prepared.size(); ++i)
        prepared[i]->DispatchSkin(tasks[i], int(i) == lastGPU, fence, flags);
    device.EndSkinning();
    device.InsertCPUFence();
    if (mode != 0)
        return;
    // Waits until EndSkinning has returned, because the cloth reads the vertices that the tasks
    // write.
    for (size_t i = 0; i < prepared.size(); ++i)
        prepared[i]->PassSkinnedVerticesToCloth(tasks[i]);
    if (outRenderers != nullptr)
        *outRenderers = prepared;
}

// Takes the renderers collected by a mode 0 pass and brings their vertices into the buffers that
// Render draws.
void UploadSkinnedVertices(const std::vector<SkinnedMeshRenderer*>& renderers)
{
    for (SkinnedMeshRenderer* renderer : renderers)
        renderer->UploadSkinnedVertices();
}
