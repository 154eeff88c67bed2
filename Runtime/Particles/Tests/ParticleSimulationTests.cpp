#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Foundation/Threads/JobScheduler.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Tests/ParticlesTestEnvironment.h"

namespace
{
using ParticleSimulation = ParticlesTest;

uint32_t Bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// Rate 10 per second and a burst of 30 at time 0, on a cone.
void MakeBurstAndRate(ParticleSystem& system)
{
    system.m_EmissionModule.rate.scalar = 10.0f;
    system.m_EmissionModule.m_BurstCount = 1;
    system.m_EmissionModule.time[0] = 0.0f;
    system.m_EmissionModule.cnt[0] = 30;
    system.m_EmissionModule.CheckConsistency();
}
} // namespace

TEST_F(ParticleSimulation, RateAndBurstCountsPerFrame)
{
    ParticleSystem& system = MakeSystem("counts", 1234);
    MakeBurstAndRate(system);
    ASSERT_TRUE(system.IsPlaying());
    // About one rate particle each 0.1 s (every fourth sub-step): the accumulator follows the float cycle
    // time, whose steps run a hair short, so the sixth frame's particle slips into the seventh. The 30
    // burst particles die in frame 11, after their one-second lifetime.
    const size_t expected[] = {31, 32, 33, 34, 35, 35, 36, 37, 38, 39, 10, 10, 10};
    for (size_t frame = 0; frame < std::size(expected); ++frame)
    {
        system.PrepareUpdate(0.1f, false);
        system.Update(system.GetParticles(), 0.1f, false, false, 0);
        EXPECT_EQ(system.GetParticleCount(), expected[frame]) << "frame " << frame + 1;
    }
}

TEST_F(ParticleSimulation, FramesAreSplitIntoEqualSubStepsAndTheRemainderCarries)
{
    struct Case
    {
        float dt;
        float time;    // cycle time after one frame
        float pending; // at most this much left over
    };
    const Case cases[] = {{0.1f, 0.1f, 1e-6f}, {0.02f, 0.02f, 1e-7f}, {0.07f, 0.07f, 1e-6f}};
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeSystem("steps", 5);
        system.Update(system.GetParticles(), c.dt, false, false, 0);
        EXPECT_NEAR(system.GetState().time, c.time, 1e-6f) << c.dt;
        EXPECT_GE(system.GetState().pendingTime, 0.0f);
        EXPECT_LE(system.GetState().pendingTime, c.pending) << c.dt;
    }
    // A frame shorter than the minimum step changes nothing, not even the bounds.
    ParticleSystem& still = MakeSystem("still", 5);
    still.GetState().boundsMax = Vector3f(7, 7, 7);
    still.Update(still.GetParticles(), 0.000005f, false, false, 0);
    EXPECT_EQ(still.GetParticleCount(), 0u);
    EXPECT_EQ(still.GetState().boundsMax.x, 7.0f);
}

TEST_F(ParticleSimulation, StartDelayHoldsEmissionUntilTheFourthFrame)
{
    ParticleSystem& system = MakeSystem("delay", 3);
    MakeBurstAndRate(system);
    system.GetSettings().startDelay = 1.0f;
    system.GetState().restartOnPlay = true;
    system.Play(false);
    // Frame 4 has 0.2 s after the delay: six steps of 0.03 s (1.8 rate particles) and 0.02 s carried.
    const size_t expected[] = {0, 0, 0, 30 + 1};
    for (size_t frame = 0; frame < std::size(expected); ++frame)
    {
        system.Update(system.GetParticles(), 0.3f, false, false, 0);
        EXPECT_EQ(system.GetParticleCount(), expected[frame]) << "frame " << frame + 1;
    }
}

TEST_F(ParticleSimulation, SeededFirstParticlesAreGolden)
{
    ParticleSystem& system = MakeSystem("golden", 1234);
    MakeBurstAndRate(system);
    system.Update(system.GetParticles(), 0.1f, false, false, 0);
    ParticleBuffer& ps = system.GetParticles();
    ASSERT_EQ(ps.GetParticleCount(), 31u);
    // The first particle's seed is the second draw of the initial module's generator seeded with 1234.
    Rand reference(1234);
    reference.Get();
    EXPECT_EQ(ps.randomSeed[0], reference.Get());
    struct Golden
    {
        size_t index;
        uint32_t seed;
        uint32_t position[3];
        uint32_t velocity[3];
    };
    // Bit patterns: the draw sequence and the float operation order are part of the effect's look.
    const Golden golden[] = {
        {0, 0xD063D600u, {0x3EA9837Au, 0x3EB5881Du, 0x3D960D68u}, {0x3E155665u, 0x3E1FECD4u, 0x3F7A1658u}},
        {1, 0x4C3702CBu, {0xBF0E94E2u, 0x3F0BCF9Au, 0x3D90E162u}, {0xBE72D6E7u, 0x3E6E1EE2u, 0x3F7177A3u}},
        {30, 0xD4192875u, {0xBEA59A20u, 0xBF5601D7u, 0x00000000u}, {0xBE0E7F14u, 0xBEB825D6u, 0x3F6C3298u}},
    };
    for (const Golden& g : golden)
    {
        EXPECT_EQ(ps.randomSeed[g.index], g.seed) << g.index;
        const Vector3f& p = ps.position[g.index];
        const Vector3f& v = ps.velocity[g.index];
        EXPECT_EQ((std::vector<uint32_t>{Bits(p.x), Bits(p.y), Bits(p.z)}),
                  (std::vector<uint32_t>(g.position, g.position + 3))) << g.index;
        EXPECT_EQ((std::vector<uint32_t>{Bits(v.x), Bits(v.y), Bits(v.z)}),
                  (std::vector<uint32_t>(g.velocity, g.velocity + 3))) << g.index;
        // The cone's directions are unit length times the start speed of 1.
        EXPECT_NEAR(Magnitude(v), 1.0f, 1e-6f);
    }
}

TEST_F(ParticleSimulation, ShapesPlaceParticlesInsideTheirVolumeAndHeadOutOfIt)
{
    struct Case
    {
        const char* name;
        int type;
        float angle;
        Vector3f scale;
        // Tests one particle: where it started (drift of one short frame allowed) and its velocity.
        bool (*fits)(const Vector3f& p, const Vector3f& v);
        float reach; // some particle lies at least this far from the centre
    };
    constexpr float e = 0.01f;
    const Case cases[] = {
        {"sphere", kShapeSphere, 25, {1, 1, 1},
         [](const Vector3f& p, const Vector3f& v) { return Magnitude(p) <= 2 + e && Dot(Normalize(p), v) > 0.99f; },
         1.8f},
        {"sphere shell", kShapeSphereShell, 25, {1, 1, 1},
         [](const Vector3f& p, const Vector3f& v) {
             return std::fabs(Magnitude(p) - 2) <= e && Dot(Normalize(p), v) > 0.99f;
         },
         1.99f},
        {"hemisphere", kShapeHemisphere, 25, {1, 1, 1},
         [](const Vector3f& p, const Vector3f&) { return Magnitude(p) <= 2 + e && p.z >= -e; }, 1.8f},
        {"hemisphere shell", kShapeHemisphereShell, 25, {1, 1, 1},
         [](const Vector3f& p, const Vector3f&) { return std::fabs(Magnitude(p) - 2) <= e && p.z >= -e; }, 1.99f},
        {"straight cone", kShapeCone, 0, {1, 1, 1},
         [](const Vector3f& p, const Vector3f& v) {
             return std::fabs(p.z) <= e && Magnitude(Vector3f(p.x, p.y, 0)) <= 2 + e && Dot(v, Vector3f(0, 0, 1)) > 0.9999f;
         },
         1.8f},
        {"flat cone", kShapeCone, 90, {1, 1, 1},
         [](const Vector3f& p, const Vector3f& v) {
             return std::fabs(p.z) <= e && std::fabs(v.z) <= 1e-4f && std::fabs(Magnitude(v) - 1) <= 1e-4f;
         },
         1.8f},
        {"cone shell", kShapeConeShell, 25, {1, 1, 1},
         [](const Vector3f& p, const Vector3f& v) {
             return std::fabs(Magnitude(Vector3f(p.x, p.y, 0)) - 2) <= e && v.z > 0.9f;
         },
         1.99f},
        {"straight cone volume", kShapeConeVolume, 0, {1, 1, 1},
         [](const Vector3f& p, const Vector3f& v) {
             return p.z >= -e && p.z <= 3 + e && Magnitude(Vector3f(p.x, p.y, 0)) <= 2 + e &&
                    Dot(v, Vector3f(0, 0, 1)) > 0.9999f;
         },
         2.5f},
        {"box", kShapeBox, 25, {1, 1, 1},
         [](const Vector3f& p, const Vector3f& v) {
             return std::fabs(p.x) <= 0.5f + e && std::fabs(p.y) <= 1 + e && std::fabs(p.z) <= 1.5f + e &&
                    Dot(v, Vector3f(0, 0, 1)) > 0.9999f;
         },
         1.2f},
        // The emitter's scale stretches where particles start, not how fast they go.
        {"scaled box", kShapeBox, 25, {2, 2, 2},
         [](const Vector3f& p, const Vector3f& v) {
             return std::fabs(p.x) <= 1 + e && std::fabs(p.y) <= 2 + e && std::fabs(p.z) <= 3 + e &&
                    std::fabs(Magnitude(v) - 1) <= 1e-4f;
         },
         2.5f},
    };
    for (const Case& c : cases)
    {
        ParticleSystem& system = MakeSystem(c.name, 99);
        system.GetGameObject().GetTransform().SetLocalScale(c.scale);
        ShapeModule& shape = system.m_ShapeModule;
        shape.type = c.type;
        shape.radius = 2.0f;
        shape.angle = c.angle;
        shape.length = 3.0f;
        shape.boxX = 1.0f;
        shape.boxY = 2.0f;
        shape.boxZ = 3.0f;
        system.m_EmissionModule.rate.scalar = 0.0f;
        system.m_EmissionModule.m_BurstCount = 1;
        system.m_EmissionModule.time[0] = 0.0f;
        system.m_EmissionModule.cnt[0] = 300;
        system.PrepareUpdate(0.001f, false);
        system.Update(system.GetParticles(), 0.001f, false, false, 0);
        const ParticleBuffer& ps = system.GetParticles();
        ASSERT_EQ(ps.GetParticleCount(), 300u) << c.name;
        float farthest = 0.0f;
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        {
            ASSERT_TRUE(c.fits(ps.position[i], ps.velocity[i]))
                << c.name << " particle " << i << " at " << ps.position[i].x << "," << ps.position[i].y << ","
                << ps.position[i].z << " moving " << ps.velocity[i].x << "," << ps.velocity[i].y << ","
                << ps.velocity[i].z;
            farthest = std::max(farthest, Magnitude(ps.position[i]));
        }
        EXPECT_GE(farthest, c.reach) << c.name;
    }
}

namespace
{
// Particles of the given velocities at half their lives, each its own seed.
ParticleBuffer Moving(const std::vector<Vector3f>& velocities, const std::vector<Vector3f>& animated = {})
{
    ParticleBuffer ps;
    ps.SetParticleCount(velocities.size());
    for (size_t i = 0; i < velocities.size(); ++i)
    {
        ps.velocity[i] = velocities[i];
        ps.animatedVelocity[i] = i < animated.size() ? animated[i] : Vector3f(0, 0, 0);
        ps.startLifetime[i] = 2.0f;
        ps.lifetime[i] = 1.0f;
        ps.randomSeed[i] = uint32_t(1000 + i);
    }
    return ps;
}

void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], b[k], 1e-5f) << what << " axis " << k;
}
} // namespace

TEST_F(ParticleSimulation, TheSpeedLimitRemovesTheDampedExcess)
{
    struct Case
    {
        const char* name;
        bool separateAxis;
        float dampen;
        Vector3f velocity, animated, expected;
    };
    const Case cases[] = {
        {"magnitude", false, 1.0f, {3, 4, 0}, {0, 0, 0}, {1.2f, 1.6f, 0}},
        {"magnitude, half dampened", false, 0.5f, {3, 4, 0}, {0, 0, 0}, {2.1f, 2.8f, 0}},
        // At rest the total velocity becomes zero: velocity is minus the animated part.
        {"at rest", false, 1.0f, {-1, 0, 0}, {1, 0, 0}, {-1, 0, 0}},
        {"animated part kept", false, 1.0f, {0, 4, 0}, {3, 0, 0}, {-1.8f, 1.6f, 0}},
        {"per axis", true, 1.0f, {-3, 0.5f, 2}, {0, 0, 0}, {-1, 0.5f, 1}},
    };
    for (const Case& c : cases)
    {
        ClampVelocityModule clamp;
        clamp.separateAxis = c.separateAxis;
        clamp.dampen = c.dampen;
        clamp.magnitude.scalar = 2.0f;
        clamp.x.scalar = clamp.y.scalar = clamp.z.scalar = 1.0f;
        ParticleSystemSettings settings;
        ParticleSystemRuntimeState state;
        ParticleBuffer ps = Moving({c.velocity}, {c.animated});
        clamp.Update(settings, state, ps, 0, 1);
        ExpectNear(ps.velocity[0], c.expected, c.name);
    }
    // The stored dampen is a fraction; a negative limit scalar reads as zero.
    ClampVelocityModule read;
    const struct
    {
        float stored, read;
    } dampens[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}};
    for (const auto& d : dampens)
    {
        read.dampen = d.stored;
        read.magnitude.scalar = -4.0f;
        read.CheckConsistency();
        EXPECT_EQ(read.dampen, d.read);
        EXPECT_EQ(read.magnitude.scalar, 0.0f);
    }
}

TEST_F(ParticleSimulation, VelocityOverLifetimeIsResetAndAddedEveryStep)
{
    ParticleSystem& system = MakeSystem("velocity", 8);
    system.m_EmissionModule.rate.scalar = 50.0f;
    VelocityModule& velocity = *system.m_VelocityModule;
    velocity.enabled = true;
    velocity.x.scalar = 1.0f;
    velocity.y.scalar = 2.0f;
    velocity.z.scalar = 3.0f;
    for (int frame = 0; frame < 3; ++frame)
    {
        system.PrepareUpdate(0.1f, false);
        system.Update(system.GetParticles(), 0.1f, false, false, 0);
    }
    const ParticleBuffer& ps = system.GetParticles();
    ASSERT_GT(ps.GetParticleCount(), 5u);
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        EXPECT_EQ(ps.animatedVelocity[i], Vector3f(1, 2, 3)) << i;
}

TEST_F(ParticleSimulation, WorldSpaceForcesTurnIntoTheEmittersSpace)
{
    // The emitter turned a quarter about y: world +x is its local +z.
    ParticleSystemSettings settings;
    settings.moveWithTransform = true;
    ParticleSystemRuntimeState state;
    QuaternionToMatrix(EulerToQuaternion(Vector3f(0, 1.5707964f, 0)), state.localToWorld);
    ForceModule force;
    force.inWorldSpace = true;
    force.x.scalar = 1.0f;
    force.y.scalar = force.z.scalar = 0.0f;
    ParticleBuffer ps = Moving({Vector3f(0, 0, 0)});
    force.Update(settings, state, ps, 0, 1, 0.5f);
    ExpectNear(ps.velocity[0], Vector3f(0, 0, 0.5f), "world force");

    // Fresh factors each step come from the module's own generator, the same for every new module.
    ForceModule a, b;
    for (ForceModule* f : {&a, &b})
    {
        f->randomizePerFrame = true;
        f->x.minMaxState = kMMCTwoConstants;
        f->x.scalar = 1.0f;
    }
    ParticleBuffer pa = Moving({Vector3f(0, 0, 0), Vector3f(0, 0, 0)}), pb = pa;
    a.Update(settings, ParticleSystemRuntimeState(), pa, 0, 2, 1.0f);
    b.Update(settings, ParticleSystemRuntimeState(), pb, 0, 2, 1.0f);
    EXPECT_EQ(pa.velocity[0], pb.velocity[0]);
    EXPECT_EQ(pa.velocity[1], pb.velocity[1]);
    EXPECT_NE(pa.velocity[0].x, pa.velocity[1].x) << "each particle draws its own factors";
}

TEST_F(ParticleSimulation, PlaneCollisionsMoveReflectDampenAndKill)
{
    GameObject& floor = MakeObject("floor");
    ParticleSystem& host = MakeSystem("host", 3, Vector3f(0, 0, 0), false);
    struct Case
    {
        const char* name;
        float bounce, dampen, minKillSpeed;
        Vector3f position, velocity;
        Vector3f expectedPosition, expectedVelocity;
        bool survives;
    };
    const Case cases[] = {
        {"bounce", 1, 0, 0, {0, -0.1f, 0}, {0, -1, 0}, {0, 0.12f, 0}, {0, 1, 0}, true},
        {"no bounce slides", 0, 0, 0, {0, -0.1f, 0}, {1, -1, 0}, {0, 0.01f, 0}, {1, 0, 0}, true},
        {"parallel inside the radius", 1, 0, 0, {0, 0.005f, 0}, {1, 0, 0}, {0, 0.005f, 0}, {1, 0, 0}, true},
        {"fully dampened dies", 1, 1, 0.1f, {0, -0.1f, 0}, {0, -1, 0}, {}, {}, false},
    };
    for (const Case& c : cases)
    {
        CollisionModule collision;
        collision.enabled = true;
        collision.bounce = c.bounce;
        collision.dampen = c.dampen;
        collision.minKillSpeed = c.minKillSpeed;
        collision.planes[0] = &floor.GetTransform();
        ParticleSystemSettings settings;
        ParticleSystemRuntimeState state;
        collision.PreparePlanes(settings, state);
        ASSERT_EQ(state.collisionPlanes.size(), 1u);
        ParticleBuffer ps = Moving({c.velocity});
        ps.position[0] = c.position;
        collision.Update(host, settings, state, ps, 0, 0.1f);
        ASSERT_EQ(ps.GetParticleCount(), c.survives ? 1u : 0u) << c.name;
        if (!c.survives)
            continue;
        ExpectNear(ps.position[0], c.expectedPosition, c.name);
        ExpectNear(ps.velocity[0], c.expectedVelocity, c.name);
    }

    // Half the start lifetime lost each collision: the second one kills a particle half way through its life.
    CollisionModule lossy;
    lossy.energyLossOnCollision = 0.5f;
    lossy.planes[0] = &floor.GetTransform();
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    lossy.PreparePlanes(settings, state);
    ParticleBuffer ps = Moving({Vector3f(0, -1, 0)});
    ps.position[0] = Vector3f(0, -0.1f, 0);
    lossy.Update(host, settings, state, ps, 0, 0.1f);
    ASSERT_EQ(ps.GetParticleCount(), 1u);
    EXPECT_EQ(ps.lifetime[0], 0.0f);
    ps.position[0] = Vector3f(0, -0.1f, 0);
    ps.velocity[0] = Vector3f(0, -1, 0);
    lossy.Update(host, settings, state, ps, 0, 0.1f);
    EXPECT_EQ(ps.GetParticleCount(), 0u);

    // Empty slots give no planes.
    CollisionModule none;
    none.PreparePlanes(settings, state);
    EXPECT_TRUE(state.collisionPlanes.empty());
}

TEST_F(ParticleSimulation, TheFramesBatchKeepsFallingParticlesAboveTheirPlane)
{
    GameObject& floor = MakeObject("floor", Vector3f(0, -1, 0));
    ParticleSystem& system = MakeSystem("falling", 21);
    // The cone points down at the floor.
    system.GetGameObject().GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(1.5707964f, 0, 0)));
    system.m_InitialModule.startSpeed.scalar = 5.0f;
    system.m_EmissionModule.rate.scalar = 100.0f;
    system.m_CollisionModule->enabled = true;
    system.m_CollisionModule->planes[0] = &floor.GetTransform();
    for (int frame = 0; frame < 10; ++frame)
        RunParticleFrame(0.05f);
    const ParticleBuffer& ps = system.GetParticles();
    ASSERT_GT(ps.GetParticleCount(), 20u);
    int bounced = 0;
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        // Particles are in the emitter's space: its y is world -z, its z world -y.
        const float worldY = -ps.position[i].z;
        EXPECT_GE(worldY, -1.0f - 0.25f) << i;
        bounced += ps.velocity[i].z < 0.0f ? 1 : 0;
    }
    EXPECT_GT(bounced, 0) << "some particles came back up";
}

namespace
{
void SetCurve(MinMaxCurve& curve, int16_t state, float from, float to)
{
    curve.minMaxState = state;
    curve.scalar = 1.5f;
    curve.maxCurve = ParticleAnimationCurve();
    curve.maxCurve.AddKey(KeyframeTpl<float>(0.0f, from, 0.3f, -0.2f));
    curve.maxCurve.AddKey(KeyframeTpl<float>(0.6f, to, 0.0f, 0.0f));
    curve.maxCurve.AddKey(KeyframeTpl<float>(1.0f, from * 0.5f, 0.1f, 0.1f));
    curve.minCurve = ParticleAnimationCurve();
    curve.minCurve.AddKey(KeyframeTpl<float>(0.0f, -to, 0.0f, 0.0f));
    curve.minCurve.AddKey(KeyframeTpl<float>(1.0f, from, 0.0f, 0.0f));
    curve.isOptimizedCurve = curve.BuildOptimized();
}

// Gravity for the cases that ask for it (scaled by each system's modifier), set for a test's length.
class ScopedGravity : public IPhysics
{
public:
    ScopedGravity() { SetIPhysics(this); }
    ~ScopedGravity() override { SetIPhysics(nullptr); }
    void GetGravity(float gravity[3]) override
    {
        gravity[0] = 0.0f;
        gravity[1] = -9.81f;
        gravity[2] = 0.0f;
    }
};

// Every value a step leaves for what comes after it; the spin speed is the step's own and shows in the
// angle.
std::vector<uint32_t> Everything(ParticleSystem& system)
{
    const ParticleBuffer& ps = system.GetParticles();
    std::vector<uint32_t> out;
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        for (const Vector3f* v : {&ps.position[i], &ps.velocity[i], &ps.animatedVelocity[i]})
            for (float c : {v->x, v->y, v->z})
                out.push_back(Bits(c));
        out.push_back(Bits(ps.lifetime[i]));
        out.push_back(Bits(ps.rotation[i]));
        out.push_back(ps.randomSeed[i]);
    }
    return out;
}
} // namespace

// A step's modules, ageing and moves taken in one pass end every particle bit for bit where the modules'
// own passes do. The twin keeps an external-forces module without wind, which changes no particle but
// takes the passes one by one.
TEST_F(ParticleSimulation, OnePassEndsEveryParticleWhereTheModulesOwnPassesDo)
{
    struct Case
    {
        const char* name;
        int16_t spin, velocity, force, limit;
        bool worldSpace, perFrame, gravity;
        // From this frame on velocity, force and the limit are off: the speeds and animated velocities
        // the pass then keeps must be the ones the modules' passes leave.
        int modulesOffFrom;
        bool rotationOff = false;
    };
    const Case cases[] = {
        {"constants", kMMCScalar, kMMCScalar, kMMCScalar, kMMCScalar, false, false, false, 30},
        {"curves", kMMCCurve, kMMCCurve, kMMCCurve, kMMCCurve, false, false, true, 30},
        {"random curves", kMMCTwoCurves, kMMCTwoCurves, kMMCTwoCurves, kMMCTwoCurves, true, false, true, 30},
        {"two constants", kMMCTwoConstants, kMMCTwoConstants, kMMCTwoConstants, kMMCTwoConstants, true, true, false, 30},
        {"fresh forces", kMMCCurve, kMMCScalar, kMMCTwoCurves, kMMCCurve, false, true, true, 30},
        {"modules off midway", kMMCCurve, kMMCCurve, kMMCCurve, kMMCCurve, false, false, false, 15},
        {"modules off midway, gravity on", kMMCCurve, kMMCTwoCurves, kMMCCurve, kMMCCurve, true, false, true, 15},
        {"rotation alone", kMMCCurve, kMMCScalar, kMMCScalar, kMMCScalar, false, false, false, 0},
        {"no rotation, modules off midway", kMMCCurve, kMMCCurve, kMMCCurve, kMMCCurve, false, false, false, 15, true},
    };
    const ScopedGravity gravity;
    for (const Case& c : cases)
    {
        ParticleSystem* twins[2];
        for (int k = 0; k < 2; ++k)
        {
            ParticleSystem& system = MakeSystem("twin", 41, Vector3f(1, 2, 3));
            system.GetGameObject().GetTransform().SetLocalEulerAngles(Vector3f(10, 30, 0));
            system.m_EmissionModule.rate.scalar = 200.0f;
            // Short lives: particles die every step.
            system.m_InitialModule.startLifetime.scalar = 0.4f;
            system.m_InitialModule.startLifetime.BuildOptimized();
            system.m_InitialModule.gravityModifier = c.gravity ? 0.7f : 0.0f;
            system.m_RotationModule->enabled = !c.rotationOff;
            SetCurve(system.m_RotationModule->curve, c.spin, 1.0f, 3.0f);
            VelocityModule& velocity = *system.m_VelocityModule;
            velocity.enabled = true;
            velocity.inWorldSpace = c.worldSpace;
            SetCurve(velocity.x, c.velocity, 0.5f, 1.0f);
            SetCurve(velocity.y, c.velocity, -0.5f, 0.25f);
            SetCurve(velocity.z, c.velocity, 0.1f, 0.2f);
            ForceModule& force = *system.m_ForceModule;
            force.enabled = true;
            force.inWorldSpace = !c.worldSpace;
            force.randomizePerFrame = c.perFrame;
            SetCurve(force.x, c.force, 0.2f, -1.0f);
            SetCurve(force.y, c.force, -2.0f, 1.0f);
            SetCurve(force.z, c.force, 0.0f, 0.5f);
            ClampVelocityModule& clamp = *system.m_ClampVelocityModule;
            clamp.enabled = true;
            SetCurve(clamp.magnitude, c.limit, 0.8f, 1.2f);
            clamp.dampen = 0.3f;
            system.m_ExternalForcesModule->enabled = k == 1;
            twins[k] = &system;
        }
        size_t most = 0;
        // Compared every frame: what a step stores and the next one does not read (say an animated
        // velocity left over) is gone once its particle dies.
        for (int frame = 0; frame < 30; ++frame)
        {
            for (ParticleSystem* system : twins)
            {
                if (frame == c.modulesOffFrom)
                {
                    system->m_VelocityModule->enabled = false;
                    system->m_ForceModule->enabled = false;
                    system->m_ClampVelocityModule->enabled = false;
                }
                system->PrepareUpdate(0.05f, false);
                system->Update(system->GetParticles(), 0.05f, false, false, 0);
                most = std::max(most, system->GetParticleCount());
            }
            ASSERT_EQ(Everything(*twins[0]), Everything(*twins[1])) << c.name << ", frame " << frame;
        }
        ASSERT_GT(most, 50u) << c.name;
    }
}

