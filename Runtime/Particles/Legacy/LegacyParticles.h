#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Particles/ParticleRandom.h"

// One particle of the older emitter pipeline, copied as a whole record.
struct Particle
{
    Vector3f m_Position;
    Vector3f m_Velocity;
    float m_Size;
    float m_Rotation;
    float m_AngularVelocity;
    float m_Energy;
    float m_StartEnergy;
    ColorRGBA32 m_Color;
};
static_assert(sizeof(Particle) == 48, "the legacy particle is a 48-byte record");

// An emitter's particles; never more than kMaxLegacyParticles.
typedef DynamicArray<Particle> ParticleArray;
inline constexpr size_t kMaxLegacyParticles = 16250;

// What an emitter tells its animator, collider and renderer each frame.
struct EmitterParticleInfo
{
    MinMaxAABB aabb;
    float maxEmitterParticleSize = 0.0f;
    float maxParticleSize = 0.0f;
    float maxEnergy = 0.0f;
    bool useWorldSpace = false;
    bool hadEverEmitted = false;
    bool isEmitting = false;
};

// min * u + max * (1 - u) for a fresh draw u.
inline float RangedRandom(Rand& random, float min, float max)
{
    const float u = random.GetFloat();
    return min * u + max * (1.0f - u);
}

// The legacy units' own generators (emitter 5, ellipsoid 3, mesh 4, animator 2), reseeded after a level
// loads.
Rand& LegacyEmitterRand();
Rand& LegacyEllipsoidRand();
Rand& LegacyMeshRand();
Rand& LegacyAnimatorRand();
void ReseedLegacyParticleGenerators();

// Owns the particles and creates new ones; drives the animator, collider and renderer of its game
// object once a frame, in that order.
class ParticleEmitter : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(ParticleEmitter, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit ParticleEmitter(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ParticleEmitter() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(int mode) override;

    // Every listed emitter's frame (the frame's legacy particle phase).
    static void UpdateAllParticleEmitters();
    static size_t GetListedCount();
    void UpdateParticleSystem(float deltaTime);
    void TimedEmit(float deltaTime);
    void Emit(unsigned count, float invDeltaTime);
    void ClearParticles();
    void ResetEmitterPos();

    const ParticleArray& GetParticles() const { return m_Particles; }
    ParticleArray& GetParticles() { return m_Particles; }
    const EmitterParticleInfo& GetInfo() const { return m_Info; }

    float minSize = 0.1f, maxSize = 0.1f;
    float minEnergy = 3.0f, maxEnergy = 3.0f;
    float minEmission = 50.0f, maxEmission = 50.0f;
    float emitterVelocityScale = 0.05f;
    Vector3f worldVelocity{0, 0, 0};
    Vector3f localVelocity{0, 0, 0};
    Vector3f tangentVelocity{0, 0, 0};
    Vector3f rndVelocity{0, 0, 0};
    bool m_UseWorldSpace = true;
    bool rndRotation = false;
    float rndAngularVelocity = 0.0f;
    float angularVelocity = 0.0f;
    bool m_Enabled = true;
    bool m_Emit = true;
    bool m_OneShot = false;

protected:
    // Fills records first.. of particles (already grown) and grows the info's box by each position.
    virtual void SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                                int firstIndex) = 0;
    void InitParticleEnergy(Rand& random, Particle& particle, float deltaTime) const;
    void CalcOffsets(Vector3f& velocityOffset, Matrix3x3f& rotation, float invDeltaTime);
    void UpdateManagerState(bool active);

    Vector3f m_EmitterPos{0, 0, 0};
    Vector3f m_PrevEmitterPos{0, 0, 0};
    ParticleArray m_Particles;
    EmitterParticleInfo m_Info;
    float m_EmissionFrac = 0.0f;
    bool m_FirstEmit = true;

private:
    bool m_Listed = false;
};

// Spawns inside an ellipsoid shell around the emitter, with an optional swirl.
class EllipsoidParticleEmitter : public ParticleEmitter
{
    ZANTH_DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit EllipsoidParticleEmitter(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);

    Vector3f m_Ellipsoid{1, 1, 1};
    float m_MinEmitterRange = 0.0f;

protected:
    void SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                        int firstIndex) override;
};

// Spawns on the vertices or triangles of a mesh, pushed along its normals.
class MeshParticleEmitter : public ParticleEmitter
{
    ZANTH_DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit MeshParticleEmitter(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    void Reset() override;
    void SetMesh(const PPtr<Mesh>& mesh) { m_Mesh = mesh; }

    bool m_InterpolateTriangles = false;
    bool m_Systematic = false;
    float m_MinNormalVelocity = 0.0f;
    float m_MaxNormalVelocity = 0.0f;
    int32_t m_VertexIndex = 0;
    PPtr<Mesh> m_Mesh;

protected:
    void SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                        int firstIndex) override;

};

// Ages, colours, pushes, turns and grows an emitter's particles; can destroy its game object once they
// are gone.
class ParticleAnimator : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(ParticleAnimator, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit ParticleAnimator(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);

    void UpdateAnimator(ParticleArray& particles, EmitterParticleInfo& info, float deltaTime);
    bool ShouldAutodestruct(const EmitterParticleInfo& info) const;

    Vector3f worldRotationAxis{0, 0, 0};
    Vector3f localRotationAxis{0, 0, 0};
    Vector3f rndForce{0, 0, 0};
    Vector3f force{0, 0, 0};
    float damping = 1.0f;
    float sizeGrow = 0.0f;
    ColorRGBA32 colorAnimation[5];
    int32_t m_Autodestruct = 0;
    bool m_DoesAnimateColor = true;
    bool stopSimulation = false;

private:
    void AnimateParticles(ParticleArray& particles, EmitterParticleInfo& info, float deltaTime);
};

// Bounces an emitter's particles off the physics world through the ray-cast door.
class WorldParticleCollider : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(WorldParticleCollider, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    void Reset() override;

    void UpdateParticleCollider(ParticleArray& particles, EmitterParticleInfo& info, float deltaTime);

    float m_MinKillVelocity = 0.0f;
    float m_BounceFactor = 0.5f;
    float m_CollisionEnergyLoss = 0.0f;
    BitField m_CollidesWith{0xFFFFFFFFu};
    bool m_SendCollisionMessage = false;
};

// Draws an emitter's particles as camera-facing, stretched, sorted or axis-aligned quads.
class ParticleRenderer : public Renderer
{
    ZANTH_DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit ParticleRenderer(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ParticleRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void UpdateTransformInfo() override;
    void UpdateSceneRegistration() override;
    void Render(int subsetIndex, const ChannelBindings& channels) override;

    // The emitter's frame is done: the bounds change.
    void UpdateParticleRenderer() { QueueSceneUpdate(true); }
    void BuildUVFrames();
    int GetUVFrameCount() const { return int(m_UVFrames.size()); }
    // The sheet tile a particle shows: 0 at birth, walking int(tiles x cycles) tiles over its life.
    uint32_t GetFrameIndex(const Particle& particle) const;
    const Vector4f& GetUVFrame(int i) const { return m_UVFrames[size_t(i)]; }

    int32_t m_StretchParticles = 0;
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0.0f;
    float m_MaxParticleSize = 0.25f;
    int32_t m_XTile = 1;
    int32_t m_YTile = 1;
    float m_Cycles = 1.0f;
    float m_CameraVelocityScale = 0.0f;

private:
    DynamicArray<Vector4f> m_UVFrames;
    DynamicArray<float> m_SortKeys;
};
