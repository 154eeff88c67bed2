#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/ListNode.h"
#include "Runtime/ObjectModel/PPtr.h"

class GPUSkinningInfo;
class VBO;
struct SkinMeshInfo;

// Draws a mesh whose vertices follow bone transforms and blend-shape weights, through a vertex buffer of
// its own that the skinning step refills each frame it is seen (on the processor in jobs, or on the
// graphics device where it skins).
class SkinnedMeshRenderer : public Renderer
{
    ZANTH_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SkinnedMeshRenderer() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(int mode) override;
    void UpdateTransformInfo() override;
    void UpdateSceneRegistration() override;
    void Render(int subsetIndex, const ChannelBindings& channels) override;

    void BecameVisibleForSkinning();
    void BecameInvisibleForSkinning();
    void OnMeshDeleted();
    void OnMeshModified() { m_SourceDataDirty = true; }

    void SetMesh(Mesh* mesh);
    Mesh* GetMesh() const { return m_CachedMesh; }
    Transform& GetActualRootBone() const;
    float GetBlendShapeWeight(int index) const;
    void SetBlendShapeWeight(int index, float value);
    int GetBlendShapeChannelCount() const { return m_BlendShapeChannelCount; }
    // World matrices of the bones; false when none resolves.
    bool GetBoneWorldMatrices(Matrix4x4f* out, int count) const;
    // root × bone world × bind pose per bone.
    bool CalculateSkinMatrices(const Matrix4x4f& root, Matrix4x4f* out, int count) const;
    bool CalculateBoneBasedBounds(const Matrix4x4f* bones, int count, MinMaxAABB& out) const;
    bool CalculateRootLocalAABB(AABB& out) const;
    // Without bone transforms the mesh's bone name hashes map onto the skeleton of the nearest animator
    // above; a mapping that failed is kept (logged once) until that animator's bindings change.
    bool CreateBoneMapping();
    void ClearCachedAnimator();

    // Fills the task; false when the renderer cannot be skinned now. flags: 2 keep a processor copy,
    // 4 root at the root bone's position only, 8 the device may skin.
    bool PrepareSkin(SkinMeshInfo& task, uint32_t requestedChannels, int flags);
    bool PrepareSkinGPU(SkinMeshInfo& task, uint32_t requestedChannels, int flags);
    void DispatchSkin(SkinMeshInfo& task, bool lastGPUTask, uint32_t fence, int flags);
    bool SkinImmediately(uint32_t requestedChannels);
    bool IsSkinnedOnGPU() const { return m_LastSkinOnGPU; }
    VBO* GetSkinnedVBO() const { return m_SkinnedVBO; }

    // The skinned cloth this renderer feeds (set and cleared by the cloth): while set, the renderer skins
    // on the processor into its own copy, hands it to the cloth and draws what the cloth wrote back.
    // Kept by instance id, so a cloth destroyed without its game object leaves no dangling link.
    void SetSkinnedCloth(Object* cloth) { m_SkinnedClothID = cloth != nullptr ? cloth->GetInstanceID() : 0; }
    Object* GetSkinnedCloth() const { return Object::IDToPointerNoLock(m_SkinnedClothID); }
    // The processor copy of a prepared and dispatched task handed to the cloth through the physics door.
    void PassSkinnedVerticesToCloth(const SkinMeshInfo& task);
    // The processor copy (the cloth's result) into the vertex buffer's skinned stream.
    void UploadSkinnedVertices();

    // The renderers seen by a camera, enabled and active: the skinning step's work.
    static ListNodeOf<SkinnedMeshRenderer>& GetSkinnedRenderers();

    PPtr<Mesh> m_Mesh;
    DynamicArray<PPtr<Transform>> m_Bones{kMemDynamicArray};
    PPtr<Transform> m_RootBone;
    DynamicArray<float> m_BlendShapeWeights{kMemDynamicArray};
    AABB m_AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_DirtyAABB = true;

private:
    void UpdateCachedMesh();
    void UpdateSkinnedListMembership(bool active);
    bool PrepareSkinnedVBO(bool hasBones, bool hasBlendShapes, bool onGPU);
    // The task's skin matrices relative to the root bone (flag 4: its position only); false, the task
    // released, when they cannot be computed.
    bool FillSkinMatrices(SkinMeshInfo& task, int boneCount, int flags);
    // The task's source vertices: the mesh's first stream, which should hold only the skinned channels.
    void ReadSourceStream(SkinMeshInfo& task, const VertexData& data) const;
    int GetBonesPerVertex() const;
    bool UsesAnimatorSkeleton() const;
    bool EnsureBoneMapping();
    static void OnAnimatorEvent(void* userData, Object* animator, int kind);

    Mesh* m_CachedMesh = nullptr;
    MeshUserNode m_MeshUserNode;
    int m_BlendShapeChannelCount = 0;
    bool m_IsVisibleForSkinning = false;
    bool m_SourceDataDirty = false;
    bool m_SkinPending = false;
    bool m_LastSkinOnGPU = false;
    VBO* m_SkinnedVBO = nullptr;
    GPUSkinningInfo* m_GPUSkin = nullptr;
    std::vector<uint8_t> m_SkinnedVertices;
    InstanceID m_SkinnedClothID = 0;
    uint32_t m_SourceChannels = 0;
    ListNodeOf<SkinnedMeshRenderer> m_SkinnedNode;
    Object* m_CachedAnimator = nullptr;
    std::vector<int16_t> m_BoneMapping;
    bool m_BoneMappingTried = false;
};
