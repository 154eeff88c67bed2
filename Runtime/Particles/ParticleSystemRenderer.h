#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Meshes/Mesh.h"

class ParticleSystem;

enum ParticleRenderMode
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontal = 2,
    kParticleRenderVertical = 3,
    kParticleRenderMesh = 4,
};

enum ParticleSortMode
{
    kParticleSortNone = 0,
    kParticleSortByDistance = 1,
    kParticleSortYoungestFirst = 2,
    kParticleSortOldestFirst = 3,
};

// Draws the particles of the ParticleSystem on its game object, and of the descendants whose systems
// have no renderer of their own: camera-facing, stretched, horizontal and vertical quads built on the
// processor in camera space, or copies of up to four meshes.
class ParticleSystemRenderer : public Renderer
{
    ZANTH_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum { kMaxMeshes = 4 };
    // Particles of one chunk of quads (four vertices each).
    enum { kMaxParticlesPerChunk = 5333 };

    explicit ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ParticleSystemRenderer() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;
    void UpdateSceneRegistration() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    float GetSortingFudge() const override { return m_SortingFudge; }
    void Render(int subsetIndex, const ChannelBindings& channels) override;
    void RenderBatch(const BatchInstanceData* instances, size_t count, const ChannelBindings& channels) override;

    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    // Stores the particles' box (local space, no scale) and queues the scene update.
    void SetLocalAABB(const AABB& box);
    // Resolves the four mesh references into the packed cache of usable meshes.
    void UpdateCachedMeshes();
    // The mesh is gone: its cache entries empty (the later ones are not moved up).
    void OnDidDeleteMesh(Mesh* mesh);
    Mesh* GetCachedMesh(int index) const { return m_CachedMeshes[index]; }
    const DynamicArray<uint16_t>& GetMeshIndices(int index) const { return m_MeshIndices[index]; }

    // The draw of one system tree; with vertex memory only the quads are written there (batched).
    static void RenderParticles(ParticleSystem& system, ParticleSystemRenderer& renderer, const ChannelBindings& channels,
                                uint8_t* vertexMemory, size_t total);

    int32_t m_RenderMode = kParticleRenderBillboard;
    int32_t m_SortMode = kParticleSortNone;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    PPtr<Mesh> m_Mesh[kMaxMeshes];

private:
    Mesh* m_CachedMeshes[kMaxMeshes] = {nullptr, nullptr, nullptr, nullptr};
    MeshUserNode m_MeshUserNodes[kMaxMeshes];
    DynamicArray<uint16_t> m_MeshIndices[kMaxMeshes];
    AABB m_LocalAABB;
};

// The particles' box of a system tree in the local space (no scale) of the renderer that draws it. The
// root's own box in its space is taken from rootBox where given, else from its state.
void CalculateRenderedBounds(ParticleSystem& system, MinMaxAABB& box, bool isRoot, const AABB* rootBox = nullptr);
// A system's own particle box in its simulation space, from its state.
AABB GetSystemBox(const ParticleSystem& system);
// Gives the system and its renderer-less descendants a rotation axis per particle (mesh particles).
void EnableAxisOfRotationRecursive(ParticleSystem& system, bool isRoot);
// Particles drawn by the system tree.
size_t CountRenderedParticles(ParticleSystem& system, bool isRoot);
