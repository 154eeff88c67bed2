#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Foundation/Threads/JobScheduler.h"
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
