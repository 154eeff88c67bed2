#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Foundation/Threads/JobScheduler.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Particles/Tests/ParticlesTestEnvironment.h"

namespace
{
class ParticleBatch : public ParticlesTest
{
protected:
    void SetUp() override
    {
        ParticlesTest::SetUp();
        if (GetJobScheduler() == nullptr)
        {
            CreateJobScheduler();
            ownsScheduler = true;
        }
    }
    void TearDown() override
    {
        ParticlesTest::TearDown();
        if (ownsScheduler)
            DestroyJobScheduler();
    }
    // A system of its own seed emitting from a sphere, so every system's particles differ.
    ParticleSystem& Busy(uint32_t seed, const Vector3f& position, float rate = 40.0f)
    {
        ParticleSystem& system = MakeSystem("busy", seed, position);
        system.m_ShapeModule.type = kShapeSphere;
        system.m_EmissionModule.rate.scalar = rate;
        system.m_EmissionModule.CheckConsistency();
        system.m_InitialModule.startSize.scalar = 0.5f;
        system.m_RotationModule->enabled = true;
        system.m_RotationModule->curve.scalar = 2.0f;
        return system;
    }
    bool ownsScheduler = false;
};

// The bits of every particle's position, velocity, lifetime, rotation and seed.
std::vector<uint32_t> Snapshot(ParticleSystem& system)
{
    std::vector<uint32_t> out;
    const auto bits = [&](float v) {
        uint32_t b;
        std::memcpy(&b, &v, 4);
        out.push_back(b);
    };
    ParticleBuffer& ps = system.GetParticles();
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        for (float v : {ps.position[i].x, ps.position[i].y, ps.position[i].z, ps.velocity[i].x, ps.lifetime[i],
                        ps.rotation[i]})
            bits(v);
        out.push_back(ps.randomSeed[i]);
    }
    return out;
}
} // namespace

TEST_F(ParticleBatch, FiftySystemsOnAnyNumberOfWorkersEqualASerialRun)
{
    // The systems run in claims weighed by their particles: with no, one and two workers, and systems of
    // one size or of sizes a hundredfold apart (so claims hold one large system or many small ones), every
    // particle ends bit for bit as the serial twin's.
    for (bool uneven : {false, true})
    for (int workers : {0, 1, 2})
    {
        SCOPED_TRACE(testing::Message() << "workers " << workers << (uneven ? ", uneven" : ""));
        DestroyJobScheduler();
        CreateJobScheduler(workers);
        std::vector<ParticleSystem*> batched, serial;
        for (uint32_t i = 0; i < 50; ++i)
        {
            const float rate = uneven ? (i % 7 == 0 ? 800.0f : i % 3 == 0 ? 80.0f : 8.0f) : 40.0f;
            batched.push_back(&Busy(100 + i, Vector3f(float(i), 0, 0), rate));
            serial.push_back(&Busy(100 + i, Vector3f(float(i), 0, 0), rate));
            // Some simulate in world space, whose rendered box goes through the renderer's inverse.
            batched.back()->GetSettings().moveWithTransform = i % 5 != 0;
            serial.back()->GetSettings().moveWithTransform = i % 5 != 0;
        }
        // The serial twins leave the batch: they are stepped one by one below.
        for (ParticleSystem* system : serial)
            system->Simulate(0.0f, false);
        for (ParticleSystem* system : serial)
            system->GetState().playing = true;
        // Half step each particle, so their boxes move from frame to frame.
        for (size_t i = 0; i < batched.size(); i += 2)
            batched[i]->GetState().proceduralBlocked = serial[i]->GetState().proceduralBlocked = true;
        ASSERT_EQ(ParticleSystem::GetUpdateListCount(), 50u) << workers;
        for (int frame = 0; frame < 20; ++frame)
        {
            RunParticleFrame(0.05f);
            const float dt = time->GetDeltaTime();
            for (ParticleSystem* system : serial)
            {
                system->PrepareUpdate(dt, false);
                system->Update(system->GetParticles(), dt, false, false, 0);
                ParticleSystem::FinishUpdate(*system);
            }
        }
        for (size_t i = 0; i < batched.size(); ++i)
        {
            ASSERT_GT(batched[i]->GetParticleCount(), 0u);
            EXPECT_EQ(Snapshot(*batched[i]), Snapshot(*serial[i])) << "system " << i << ", workers " << workers;
            EXPECT_EQ(RendererOf(*batched[i])->GetLocalAABB().m_Center, RendererOf(*serial[i])->GetLocalAABB().m_Center);
            EXPECT_EQ(RendererOf(*batched[i])->GetLocalAABB().m_Extent, RendererOf(*serial[i])->GetLocalAABB().m_Extent);
        }
        // Out of the next run's batch.
        for (ParticleSystem* system : batched)
            system->GetGameObject().SetActive(false);
        for (ParticleSystem* system : serial)
            system->GetGameObject().SetActive(false);
        ASSERT_EQ(ParticleSystem::GetUpdateListCount(), 0u);
    }
    DestroyJobScheduler();
    CreateJobScheduler();
}

TEST_F(ParticleBatch, AFrameTooShortStartsNothing)
{
    ParticleSystem& system = Busy(9, Vector3f(0, 0, 0));
    RunParticleFrame(0.1f);
    const size_t count = system.GetParticleCount();
    const float cycleTime = system.GetState().time;
    RunParticleFrame(0.00005f);
    EXPECT_EQ(system.GetParticleCount(), count);
    EXPECT_EQ(system.GetState().time, cycleTime);
}

TEST_F(ParticleBatch, ANonLoopingSystemLeavesTheListInTheFrameItsLastParticleDies)
{
    ParticleSystem& system = MakeSystem("once", 4);
    system.GetSettings().looping = false;
    system.GetSettings().lengthInSec = 0.5f;
    system.m_EmissionModule.rate.scalar = 20.0f;
    system.m_EmissionModule.CheckConsistency();
    system.m_InitialModule.startLifetime.scalar = 0.3f;
    system.m_InitialModule.startLifetime.BuildOptimized();
    size_t lastCount = 0;
    int frames = 0;
    while (system.IsInUpdateList() && frames < 40)
    {
        lastCount = system.GetParticleCount();
        RunParticleFrame(0.1f);
        ++frames;
    }
    EXPECT_FALSE(system.IsInUpdateList());
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_GT(lastCount, 0u) << "the frame before it left still had particles";
    EXPECT_LE(frames, 9);
}

TEST_F(ParticleBatch, ASystemLeavingTheListLeavesTheOneTakingItsPlaceListed)
{
    // The first system's last particle dies while the last one, no longer emitting, still has particles:
    // the last takes the first one's place in the list and must stay in it.
    ParticleSystem& once = MakeSystem("once", 4);
    once.GetSettings().looping = false;
    once.GetSettings().lengthInSec = 0.5f;
    once.m_EmissionModule.rate.scalar = 20.0f;
    once.m_EmissionModule.CheckConsistency();
    once.m_InitialModule.startLifetime.scalar = 0.3f;
    once.m_InitialModule.startLifetime.BuildOptimized();
    ParticleSystem& lasting = Busy(5, Vector3f(2, 0, 0));
    lasting.m_InitialModule.startLifetime.scalar = 100.0f;
    lasting.m_InitialModule.startLifetime.BuildOptimized();
    RunParticleFrame(0.1f);
    lasting.GetState().stopEmitting = true;
    ASSERT_GT(lasting.GetParticleCount(), 0u);
    for (int frame = 0; frame < 40 && once.IsInUpdateList(); ++frame)
        RunParticleFrame(0.1f);
    ASSERT_FALSE(once.IsInUpdateList());
    EXPECT_TRUE(lasting.IsInUpdateList());
    EXPECT_TRUE(lasting.IsPlaying());
    const float age = lasting.GetParticles().lifetime[0];
    RunParticleFrame(0.1f);
    EXPECT_LT(lasting.GetParticles().lifetime[0], age) << "its particles still age";
}

TEST_F(ParticleBatch, InactiveSystemsAreDroppedAndDeactivationClears)
{
    ParticleSystem& system = Busy(3, Vector3f(0, 0, 0));
    RunParticleFrame(0.1f);
    ASSERT_GT(system.GetParticleCount(), 0u);
    system.GetGameObject().SetActive(false);
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(system.IsInUpdateList());
    EXPECT_TRUE(system.GetState().restartOnPlay);
    system.GetGameObject().SetActive(true);
    system.Play(true);
    EXPECT_TRUE(system.IsInUpdateList());
    EXPECT_EQ(system.GetState().time, 0.0f);
}

TEST_F(ParticleBatch, TheModulesShutDownEmptiesTheListAndALaterPlayListsAgain)
{
    ParticleSystem& first = Busy(3, Vector3f(0, 0, 0));
    ParticleSystem& second = Busy(4, Vector3f(1, 0, 0));
    RunParticleFrame(0.1f);
    ASSERT_EQ(ParticleSystem::GetUpdateListCount(), 2u);
    kParticlesModule.shutdown();
    EXPECT_EQ(ParticleSystem::GetUpdateListCount(), 0u);
    EXPECT_FALSE(first.IsInUpdateList());
    EXPECT_FALSE(second.IsInUpdateList());
    // A system left behind is deactivated without touching the freed list.
    first.GetGameObject().SetActive(false);
    second.Play(true);
    EXPECT_TRUE(second.IsInUpdateList());
    EXPECT_EQ(ParticleSystem::GetUpdateListCount(), 1u);
    RunParticleFrame(0.1f);
    EXPECT_GT(second.GetParticleCount(), 0u);
}

TEST_F(ParticleBatch, SimulateWithoutRestartLeavesThePausedSystemUnlisted)
{
    ParticleSystem& system = Busy(3, Vector3f(0, 0, 0));
    system.Simulate(0.5f, false);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_FALSE(system.IsInUpdateList());
    EXPECT_NEAR(system.GetState().time, 0.5f, 0.03f);
    EXPECT_GT(system.GetParticleCount(), 0u);
    // Restarting from 100 s only simulates what can still be alive.
    system.Simulate(100.0f, true);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_GT(system.GetParticleCount(), 0u);
    EXPECT_LE(system.GetParticleCount(), 45u);
}
