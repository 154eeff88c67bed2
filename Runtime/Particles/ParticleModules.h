#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Particles/ParticleCurves.h"
#include "Runtime/Particles/ParticleRandom.h"

class Mesh;
class MeshUserNode;
class ParticleBuffer;
struct ProceduralEmission;
class ParticleSystem;
class Transform;
struct ParticleSystemSettings;
struct ParticleSystemRuntimeState;

// The base of the sixteen modules of a particle system: its on/off switch. Modules have no virtual
// operations besides the destructor; the simulation step calls them directly in a fixed order.
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool on) : enabled(on) {}
    virtual ~ParticleSystemModule() = default;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }

    bool enabled;
};

// Particles per second of cycle time (or per unit of emitter travel), plus up to four bursts.
class EmissionModule : public ParticleSystemModule
{
public:
    enum { kMaxBursts = 4 };
    EmissionModule();

    static const char* GetTypeString() { return "EmissionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Rate not negative, burst times not negative, the burst count at most the table's four entries.
    void CheckConsistency();
    // The particles of one step: count gets rate plus burst particles, rateCount the rate ones only;
    // interval and accumulator are the system's running emission values.
    void Emit(float& interval, float& accumulator, int& count, int& rateCount, const Vector3f& emitterVelocity, float t0,
              float t1, float dt, float length) const;

    int32_t m_Type = 0;
    MinMaxCurve rate;
    float time[kMaxBursts] = {0, 0, 0, 0};
    uint16_t cnt[kMaxBursts] = {30, 30, 30, 30};
    uint8_t m_BurstCount = 0;

private:
    float RateAt(float t) const;
};

// Start values of new particles, gravity, and the system's own generator.
class InitialModule : public ParticleSystemModule
{
public:
    InitialModule();

    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CheckConsistency();
    void ResetSeed(const ParticleSystemSettings& settings);
    Vector3f GetGravity(const ParticleSystemSettings& settings, ParticleSystemRuntimeState& state) const;
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state, ParticleBuffer& ps,
                size_t from, size_t to, float dt) const;
    void Start(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state, ParticleBuffer& ps,
               const Matrix4x4f& emitterMatrix, size_t from, float t);
    // Appends the particles of one procedural emission that are still alive at its age.
    void StartProcedural(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                         ParticleBuffer& ps, const ProceduralEmission& record);

    // Read by the main thread's preparation every frame: kept apart from the random state below, which
    // every birth writes on whatever thread updates the system.
    float gravityModifier = 0.0f;
    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    float inheritVelocity = 0.0f;
    int32_t maxNumParticles = 1000;
    Rand random;

private:
    // One new particle's two draws and the values they give.
    struct StartValues
    {
        uint32_t color;
        float size, life, angle;
        uint32_t seed;
    };
    StartValues DrawStartValues(float tSys, uint32_t T);
    static void WriteStart(ParticleBuffer& ps, size_t i, const StartValues& v, const Vector3f& origin,
                           const Vector3f& direction, float remaining);
};

enum ParticleShapeType
{
    kShapeSphere = 0,
    kShapeSphereShell = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereShell = 3,
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeShell = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeShell = 9,
};

// One vertex and one triangle of the mesh shape's cache.
struct ParticleMeshVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
};
struct ParticleMeshTriangle
{
    float area;
    uint16_t indices[3];
};

// Where new particles start and where they first head.
class ShapeModule : public ParticleSystemModule
{
public:
    ShapeModule();
    ~ShapeModule() override;
    ShapeModule(const ShapeModule&) = delete;
    ShapeModule& operator=(const ShapeModule&) = delete;

    static const char* GetTypeString() { return "ShapeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CheckConsistency();
    void AwakeFromLoad(ParticleSystem* system, const ParticleSystemSettings& settings);
    void ResetSeed(const ParticleSystemSettings& settings);
    void Start(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state, ParticleBuffer& ps,
               const Matrix4x4f& emitterMatrix, size_t from, float t);
    // Grows the box by the start positions and first moves of particles (scale S, lifetime times speed
    // ranges near and far).
    void GetShapeBounds(Vector3f& boxMin, Vector3f& boxMax, const Vector3f& scale, float nearDistance,
                        float farDistance) const;
    // The mesh shape's cache: rebuilt from the resolved mesh, or inert once the mesh is gone.
    void BuildMeshCache();
    void ClearMesh() { cachedMesh = nullptr; }
    bool HasMeshCache() const { return cachedMesh != nullptr && !meshVertices.empty() && !meshTriangles.empty(); }

    int32_t type = kShapeCone;
    float radius = 1.0f;
    float angle = 25.0f;
    float length = 5.0f;
    float boxX = 1.0f, boxY = 1.0f, boxZ = 1.0f;
    int32_t placementMode = 0;
    PPtr<Mesh> m_Mesh;
    Mesh* cachedMesh = nullptr;
    std::vector<ParticleMeshVertex> meshVertices;
    std::vector<ParticleMeshTriangle> meshTriangles;
    float totalArea = 0.0f;
    std::unique_ptr<MeshUserNode> meshUser;
    ParticleSystem* owner = nullptr;
    bool randomDirection = false;
    Rand random;

private:
    void PlaceParticle(const Matrix4x4f& m, const Vector3f& scale, ParticleBuffer& ps, size_t i, Vector3f p,
                       Vector3f direction, bool randomize);
};

// The point of a mesh shape: a triangle by area, then a point inside it or on one of its two sampled edges.
void SampleMesh(Vector3f& position, Vector3f& normal, ColorRGBA32& color, const ParticleMeshVertex* vertices,
                const ParticleMeshTriangle* triangles, size_t triangleCount, float totalArea, Rand& random,
                bool onEdge);
ColorRGBA32 ColorRGBAfToColorRGBA32(const ColorRGBAf& color);

// The colour by normalized age, multiplied into the render copy of the colours.
class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ColorModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Update(const ParticleBuffer& ps, ColorRGBA32* colors, size_t from, size_t to) const;

    MinMaxGradient gradient;
};

// The colour by speed mapped through range.
class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CheckConsistency();
    void Update(const ParticleBuffer& ps, ColorRGBA32* colors, size_t from, size_t to) const;

    MinMaxGradient gradient;
    Vector2f range{0, 1};
};

// A size factor by normalized age, multiplied into the render copy of the sizes.
class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SizeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Update(const ParticleBuffer& ps, float* sizes, size_t from, size_t to) const;

    MinMaxCurve curve;
};

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    SizeBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CheckConsistency();
    void Update(const ParticleBuffer& ps, float* sizes, size_t from, size_t to) const;

    MinMaxCurve curve;
    Vector2f range{0, 1};
};

// Spin (radians per second) by normalized age, added to the rotational speed every step.
class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "RotationModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state, ParticleBuffer& ps,
                size_t from, size_t to) const;
    // Adds the integral of the spin over each particle's age so far.
    void UpdateProcedural(const ParticleSystemSettings& settings, ParticleBuffer& ps) const;

    MinMaxCurve curve;
};

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CheckConsistency();
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state, ParticleBuffer& ps,
                size_t from, size_t to) const;

    MinMaxCurve curve;
    Vector2f range{0, 1};
};

// Texture sheet animation: each particle's position along the sheet as a fraction in [0, 1).
class UVModule : public ParticleSystemModule
{
public:
    UVModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "UVModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CheckConsistency();
    void Update(const ParticleBuffer& ps, float* frames, size_t from, size_t to) const;
    void GetNumTiles(int& x, int& y) const
    {
        x = tilesX;
        y = tilesY;
    }

    MinMaxCurve frameOverTime;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = 0;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    bool randomRow = true;
};

// The stored settings of the motion modules; the simulation reads them only once they move particles.
class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "VelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Adds the velocity over lifetime to animatedVelocity.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state, ParticleBuffer& ps,
                size_t from, size_t to) const;
    // The closed form over every particle's age: the displacement so far and this moment's velocity.
    void UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                          ParticleBuffer& ps) const;
    // The box of the displacement over a life of maxLifetime.
    void CalculateProceduralBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& emitterMatrix,
                                   float maxLifetime) const;

    MinMaxCurve x, y, z;
    bool inWorldSpace = false;
};

class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ForceModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Accelerates velocity by the force over lifetime times dt.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state, ParticleBuffer& ps,
                size_t from, size_t to, float dt);
    void UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                          ParticleBuffer& ps) const;
    void CalculateProceduralBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& emitterMatrix,
                                   float maxLifetime) const;

    MinMaxCurve x, y, z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;
    Rand random;
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Main thread, before the batch: this frame's wind zones.
    void PrepareWindZones(const ParticleSystemSettings& settings, ParticleSystemRuntimeState& state) const;
    static void FreeWindZones(ParticleSystemRuntimeState& state);
    // Pushes velocity by the wind zones.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state, ParticleBuffer& ps,
                size_t from, size_t to, float dt) const;

    float multiplier = 1.0f;
};

class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ClampVelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CheckConsistency();
    // Removes the damped excess over the speed limit from velocity.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state, ParticleBuffer& ps,
                size_t from, size_t to) const;

    MinMaxCurve x, y, z, magnitude;
    bool inWorldSpace = false;
    bool separateAxis = false;
    float dampen = 1.0f;
};

// What a particle touched this step: a plane (n, d), whether it came from the particle's own movement, and
// the collider hit (0 for planes).
struct ParticleCollisionInfo
{
    Vector3f normal;
    float distance;
    bool exactRay;
    int32_t colliderInstanceID;
    int32_t bodyInstanceID;
};

// Planes found by budgeted world ray casts, by cell and direction of travel.
class ParticleCollisionCache
{
public:
    struct Entry
    {
        float plane[4];
        int32_t colliderInstanceID;
        int32_t bodyInstanceID;
    };
    ParticleCollisionCache();
    ~ParticleCollisionCache();
    ParticleCollisionCache(const ParticleCollisionCache&) = delete;
    ParticleCollisionCache& operator=(const ParticleCollisionCache&) = delete;

    // The key of a world point and direction for cells of the given size (four times taller than wide).
    static uint64_t Key(const Vector3f& p, const Vector3f& v, float voxelSize);
    void Insert(uint64_t key, const Entry& entry);
    bool Lookup(uint64_t key, Entry& entry) const;
    size_t GetCount() const;

private:
    struct Table;
    std::unique_ptr<Table> m_Table;
};

class CollisionModule : public ParticleSystemModule
{
public:
    enum { kMaxPlanes = 6 };
    CollisionModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "CollisionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CheckConsistency();
    // Main thread, before the batch: the planes of the live slots in simulation space.
    void PreparePlanes(const ParticleSystemSettings& settings, ParticleSystemRuntimeState& state) const;
    static void FreePlanes(ParticleSystemRuntimeState& state);
    // Collides particles [from, count) with the planes or the world; the system fires its collision and
    // death sub-emitters.
    void Update(ParticleSystem& system, const ParticleSystemSettings& settings, ParticleSystemRuntimeState& state,
                ParticleBuffer& ps, size_t from, float dt);
    struct WorldCounts
    {
        size_t rayCount = 0;
        size_t cacheCount = 0;
        size_t start = 0;
    };
    // Ray casts (or cache lookups) into infos for [from, count).
    void DetectWorldCollisions(WorldCounts& counts, const ParticleSystemSettings& settings,
                               const ParticleSystemRuntimeState& state, const ParticleBuffer& ps,
                               ParticleCollisionInfo* infos, size_t from, float dt);

    ParticleCollisionCache cache;

    int32_t type = 0;
    float dampen = 0.0f;
    float bounce = 1.0f;
    float energyLossOnCollision = 0.0f;
    float minKillSpeed = 0.0f;
    float particleRadius = 0.01f;
    BitField collidesWith{0xFFFFFFFFu};
    int32_t quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;
    PPtr<Transform> planes[kMaxPlanes];

private:
    // Moves particle i back to c on the surface (normal n), reflects and damps its velocity V, fires the
    // collision sub-emitters, records the event and kills the particle when it is spent; true when killed.
    bool Respond(ParticleSystem& system, const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                 ParticleBuffer& ps, size_t i, size_t& count, const Vector3f& c, const Vector3f& n, const Vector3f& V,
                 int32_t colliderID, int32_t bodyID) const;
};

class SubModule : public ParticleSystemModule
{
public:
    SubModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SubModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The resolved targets: all six (birth, birth1, collision, collision1, death, death1, nulls packed out),
    // and those of one kind; each returns the count.
    int GetSubEmitters(ParticleSystem* out[6]) const;
    int GetBirthSubEmitters(ParticleSystem* out[2]) const;
    int GetCollisionSubEmitters(ParticleSystem* out[2]) const;
    int GetDeathSubEmitters(ParticleSystem* out[2]) const;
    int GetSubEmitterCount(int kind) const;
    // Birth emission for particles [from, to) inside each birth record's window of their life.
    void UpdateBirth(ParticleSystem& system, ParticleSystemRuntimeState& state, ParticleBuffer& ps, size_t from,
                     size_t to, float dt) const;

    PPtr<ParticleSystem> subEmitterBirth, subEmitterBirth1, subEmitterCollision, subEmitterCollision1, subEmitterDeath,
        subEmitterDeath1;
};

// The value of a size, rotation or sheet curve at t with the particle's random f: constant, then the
// two polynomials (blended in the random modes), else the curves (blended in the two-curve mode only).
float EvaluateModuleCurve(const MinMaxCurve& curve, float t, float f);

// The modules a frame's step runs on every particle, in their order.
struct ParticleStepModules
{
    const InitialModule& initial;
    const RotationModule& rotation;
    const VelocityModule& velocity;
    ForceModule& force;
    const ClampVelocityModule& clamp;
};
// The modules' per-particle work of a step (the initial module, rotation, velocity, force and the speed
// limit), each particle's ageing and the move of those that live on, in one pass over [from, count): the
// same arithmetic in the same order as the modules' own passes and the lifetimes'. Particles whose life
// ran out are left unmoved, for the caller to remove; firstExpired is the first of them (the count when
// none). False, having done nothing, where a module in use has a form only its own pass handles (a speed
// limit per axis).
bool UpdateParticlesInOnePass(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                              const ParticleStepModules& modules, ParticleBuffer& ps, size_t from, float dt,
                              size_t& firstExpired);
