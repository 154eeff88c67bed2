#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/PPtr.h"

class ChannelBindings;
struct BatchInstanceData;

// Draws the mesh of its game object's mesh filter, one submesh per material. Keeps a pre-scaled copy of
// the mesh while its transform scales non-uniformly, and draws runs of renderers as one static or
// dynamic batch.
class MeshRenderer : public Renderer
{
    ZANTH_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
public:
    explicit MeshRenderer(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MeshRenderer() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int mode) override;
    void UpdateLocalAABB() override;
    void SetSubsetIndex(int index, int value) override;
    void Render(int subsetIndex, const ChannelBindings& channels) override;
    void RenderBatch(const BatchInstanceData* instances, size_t count, const ChannelBindings& channels) override
    {
        RenderMultiple(instances, count, channels);
    }
    int GetStaticBatchIndex() const override;
    uint32_t GetMeshIDSmall() const override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_SharedMesh; }
    // The mesh to draw: the scaled copy under non-uniform scale, else the shared mesh; null without one.
    Mesh* GetMeshForRendering();
    // The batch draw of two or more consecutive mesh renderers with one pass.
    static void RenderMultiple(const BatchInstanceData* instances, size_t count, const ChannelBindings& channels);
    // Small meshes without stream compression: at most 300 vertices and 900 vertex-channel products.
    static bool CanDynamicBatch(const Mesh& mesh, uint32_t channelMask, uint32_t vertexCount);

    // For tests: the scaled copy, or null.
    Mesh* GetScaledMesh() const { return m_ScaledMesh ? m_ScaledMesh->mesh : nullptr; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }

    void OnTransformChangedMask(int changeMask);
    void OnMeshBoundsChanged();
    void OnMeshDeleted();
    void OnMeshModified();

private:
    struct ScaledMesh
    {
        Matrix4x4f scale;
        Mesh* mesh;
    };

    void UpdateCachedMesh();
    void DestroyScaledMesh();

    MeshUserNode m_MeshUserNode;
    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_SharedMesh;
    ScaledMesh* m_ScaledMesh = nullptr;
    bool m_ScaledMeshDirty = true;
    bool m_MeshChanged = false;
};
