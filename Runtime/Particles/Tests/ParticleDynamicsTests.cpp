/*
 * Drives particle systems through updates and checks what comes out: sub-emission, seeking,
 * culling, wind, collisions, collision messages and mesh shapes. Tests create systems through the
 * fixture, write module fields directly, and then either run frames with RunParticleFrame or call
 * single phases such as PrepareUpdate and FinishUpdate themselves. Physics is replaced by
 * TestRaycast and TestGravity, which are installed through global setters and must be removed
 * before the local objects behind them go away. The number given to MakeSystem acts as the seed,
 * so two systems built alike draw alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Tests/ParticlesTestEnvironment.h"

namespace
{
using ParticleDynamics = ParticlesTest;

// The tolerance is absolute and applies to each component on its own; a tolerance of 0 asks for
// equality.
void ExpectNear(const Vector3f& a, const Vector3f& b, const std::string& what, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A burst of n at time 0 and nothing else.
void BurstOnly(ParticleSystem& system, uint16_t n, float rate = 0.0f)
{
    // With the default rate of 0 the burst is the only source of particles, which lets tests
    // expect exact counts.
    system.m_EmissionModule.rate.scalar = rate;
    system.m_EmissionModule.m_BurstCount = 1;
    system.m_EmissionModule.time[0] = 0.0f;
    system.m_EmissionModule.cnt[0] = n;
}

void Lifetime(ParticleSystem& system, float seconds)
{
    // The scalar is written first, so whatever BuildOptimized derives from it uses the new value.
    system.m_InitialModule.startLifetime.scalar = seconds;
    system.m_InitialModule.startLifetime.BuildOptimized();
}

// The world of the ray-cast door installed by a test: horizontal floors (normal up) and boxes.
class TestRaycast : public IRaycast
{
public:
    // Collider and body have separate IDs so that a test can tell which of the two a collision
    // reports.
    struct Floor
    {
        float y;
        int32_t collider, body;
    };
    // Floors are tried in list order and the first one crossed wins, even if another lies nearer
    // to the start.
    std::vector<Floor> floors;
    // Counts batches, while rays counts the segments in them. A test can thus tell how often the
    // door was used from how much was asked of it.
    int calls = 0;
    int rays = 0;
    bool lastStaticOnly = false;
    // Every segment hits a floor through its start, whatever its direction.
    bool hitAtStart = false;

    // Results are packed: only segments that hit get an entry, and its segment field says which
    // one it belongs to. A result's index is therefore not a segment index. A segment yields at
    // most one result, so room for count entries is enough.
    int BatchRaycast(const RaycastSegment3D* segments, int count, BatchRaycastResult3D* results, int32_t layerMask,
                     bool staticOnly) override
    {
        ++calls;
        rays += count;
        lastStaticOnly = staticOnly;
        int written = 0;
        // An empty layer mask ends the loop at once and reports no hits, although the counters
        // above have already moved.
        for (int s = 0; s < count && layerMask != 0; ++s)
        {
            // This mode ignores the floors and reports an upward plane through the segment's own
            // start, which lets a test place a hit on a path that runs along the plane.
            if (hitAtStart)
            {
                BatchRaycastResult3D& r = results[written++];
                r.segment = s;
                std::memcpy(r.hit.point, segments[s].start, sizeof(r.hit.point));
                r.hit.normal[1] = 1;
                r.hit.colliderInstanceID = r.hit.bodyInstanceID = 9;
                continue;
            }
            const float* a = segments[s].start;
            const float* b = segments[s].end;
            for (const Floor& floor : floors)
            {
                // A floor is hit only from above: the start must be on or over it and the end on
                // or under it. A level segment lying in the floor would pass that test, so it is
                // excluded separately; the division below would otherwise be by zero.
                if (!(a[1] >= floor.y && b[1] <= floor.y) || a[1] == b[1])
                    continue;
                // The fraction of the segment at which the floor is reached. From y = 0.05 to y =
                // -0.05 with the floor at 0, t is 0.05 / 0.1 = 0.5.
                const float t = (a[1] - floor.y) / (a[1] - b[1]);
                BatchRaycastResult3D& r = results[written++];
                r.segment = s;
                r.hit.point[0] = a[0] + (b[0] - a[0]) * t;
                r.hit.point[1] = floor.y;
                r.hit.point[2] = a[2] + (b[2] - a[2]) * t;
                r.hit.normal[0] = 0;
                r.hit.normal[1] = 1;
                r.hit.normal[2] = 0;
                r.hit.colliderInstanceID = floor.collider;
                r.hit.bodyInstanceID = floor.body;
                // Stops at the first floor, which keeps the results to one per segment.
                break;
            }
        }
        return written;
    }
};

// Gravity for the systems, as the 3D physics would give it.
class TestGravity : public IPhysics
{
public:
    void GetGravity(float gravity[3]) override
    {
        gravity[0] = 0.0f;
        gravity[1] = -9.81f;
        gravity[2] = 0.0f;
    }
};

// Keeps a ray-cast door installed for a scope. The destructor sets null rather than the previous
// door, so an inner scope does not bring an outer one back when it ends. Declare it after the door
// it points to: locals are destroyed in reverse order, so the pointer is cleared first.
struct ScopedRaycast
{
    explicit ScopedRaycast(IRaycast* door) { SetIRaycast(door); }
    ~ScopedRaycast() { SetIRaycast(nullptr); }
};

// Makes n particles at the start of a 5 s life that differ only in position and seed. The buffer
// belongs to no system, so a test can hand it straight to a module.
ParticleBuffer Falling(size_t n, const Vector3f& position, const Vector3f& velocity)
{
    ParticleBuffer ps;
    ps.SetParticleCount(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Steps of 0.01 along x keep the particles distinct but close: a hundred of them span
        // 0.99.
        ps.position[i] = position + Vector3f(float(i) * 0.01f, 0, 0);
        ps.velocity[i] = velocity;
        ps.animatedVelocity[i] = Vector3f(0, 0, 0);
        ps.lifetime[i] = ps.startLifetime[i] = 5.0f;
        ps.size[i] = 1.0f;
        ps.randomSeed[i] = uint32_t(i);
        ps.rotation[i] = 0.0f;
        ps.color[i] = ColorRGBA32(255, 255, 255, 255);
    }
    return ps;
}
} // namespace

TEST_F(ParticleDynamics, DeathSubEmittersEmitTheirBurstPerDyingParticleAtItsWorldPosition)
{
    ParticleSystem& target = MakeSystem("sparks", 7);
    target.GetSettings().playOnAwake = false;
    // The sparks are kept in world space, so their positions can be compared directly with the
    // rocket's world position.
    target.GetSettings().moveWithTransform = false;
    target.m_ShapeModule.enabled = false;
    BurstOnly(target, 5, 10.0f);
    Lifetime(target, 10.0f);
    target.m_InitialModule.startSpeed.scalar = 0.0f;
    // The target has a rate of 10 and a burst of its own. Stopping its emission means that
    // whatever appears in it was sent by the source.
    target.GetState().stopEmitting = true;
    target.Clear(false);
    ParticleSystem& source = MakeSystem("rocket", 8, Vector3f(3, 4, 5));
    source.m_ShapeModule.enabled = false;
    BurstOnly(source, 4);
    // With frames of 0.1 s the particles are still alive at 0.2 s and run out before 0.3 s, so all
    // four die in the third frame.
    Lifetime(source, 0.25f);
    // With no start speed and no shape the particles stay at the emitter, so the place of death is
    // known exactly.
    source.m_InitialModule.startSpeed.scalar = 0.0f;
    source.GetSettings().looping = false;
    source.m_SubModule->enabled = true;
    source.m_SubModule->subEmitterDeath = &target;
    source.Play();
    ASSERT_FALSE(target.IsPlaying());

    RunParticleFrame(0.1f);
    EXPECT_EQ(source.GetParticleCount(), 4u);
    EXPECT_EQ(target.GetParticleCount(), 0u);
    RunParticleFrame(0.1f);
    RunParticleFrame(0.1f);
    // All four died in the third frame: five each, at the source's world position (the source is local).
    EXPECT_EQ(source.GetParticleCount(), 0u);
    // Four deaths times a burst of five.
    ASSERT_EQ(target.GetParticleCount(), 20u);
    EXPECT_TRUE(target.IsPlaying()) << "a target starts with its first particles";
    EXPECT_TRUE(target.IsInUpdateList());
    for (size_t i = 0; i < 20; ++i)
        ExpectNear(target.GetParticles().position[i], Vector3f(3, 4, 5), "sparks at the rocket");
    // It never emits on its own and leaves the list in the frame its last particle dies.
    for (int frame = 0; frame < 110 && target.GetParticleCount() > 0; ++frame)
        RunParticleFrame(0.1f);
    // A 10 s lifetime is about 100 frames of 0.1 s. The limit of 110 leaves slack for rounding and
    // still ends the loop if the particles never die.
    EXPECT_EQ(target.GetParticleCount(), 0u);
    RunParticleFrame(0.1f);
    EXPECT_FALSE(target.IsPlaying());
    EXPECT_FALSE(target.IsInUpdateList());
}

TEST_F(ParticleDynamics, TheSubEmissionQueueHoldsAtMost1024Entries)
{
    ParticleSystem& target = MakeSystem("target", 1);
    target.GetSettings().playOnAwake = false;
    BurstOnly(target, 1);
    // The particle limits of both systems are raised well above 1024, so the queue's limit is the
    // one that shows.
    target.m_InitialModule.maxNumParticles = 100000;
    ParticleSystem& source = MakeSystem("source", 2);
    source.m_SubModule->enabled = true;
    source.m_SubModule->subEmitterDeath = &target;
    source.m_InitialModule.maxNumParticles = 5000;
    ParticleBuffer& ps = source.GetParticles();
    // The source starts empty; the deaths come from a separate buffer of 1100 particles.
    ps.SetParticleCount(0);
    // With this flag set, sub-emissions are queued until FinishUpdate instead of being carried out
    // at once.
    source.GetState().deferSubEmission = true;
    source.PrepareUpdate(0.1f, false);
    ParticleSystemRuntimeState& s = source.GetState();
    // Written after PrepareUpdate, which sizes the queue itself and would overwrite the value.
    s.subEmitterQueueCapacity = 1024;
    ParticleBuffer dying = Falling(1100, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    size_t count = dying.GetParticleCount();
    // The count is passed by reference and drops as particles are removed, so killing index 0
    // repeatedly goes through the whole buffer. Of the 1100 deaths, 76 find the queue full.
    while (count > 0)
        source.KillWithDeathSubEmitters(dying, 0, count);
    EXPECT_EQ(s.subEmitterQueue.size(), 1024u) << "the 1025th sub-emission is dropped";
    ParticleSystem::FinishUpdate(source);
    // FinishUpdate plays the queue back and empties it. The target has a burst of one and no rate,
    // so each entry yields one particle.
    EXPECT_EQ(target.GetParticleCount(), 1024u);
    EXPECT_TRUE(s.subEmitterQueue.empty());
}

TEST_F(ParticleDynamics, SubEmitterLifetimeChainsStopAtACycle)
{
    ParticleSystem& a = MakeSystem("a", 1);
    ParticleSystem& b = MakeSystem("b", 2);
    Lifetime(a, 2.0f);
    Lifetime(b, 3.0f);
    // The cycle uses two kinds of link, a to b on death and b to a on birth, so the walk has to
    // follow both and still notice that it has returned.
    a.m_SubModule->enabled = b.m_SubModule->enabled = true;
    a.m_SubModule->subEmitterDeath = &b;
    b.m_SubModule->subEmitterBirth = &a;
    EXPECT_FLOAT_EQ(a.GetMaxSubEmitterLifetime(2.0f), 5.0f) << "a (2), then b (3), then back at a: stop";
}

TEST_F(ParticleDynamics, SimulateRunsOnlyTheWindowThatCanHoldLivingParticles)
{
    ParticleSystem& looping = MakeSystem("looping", 3);
    Lifetime(looping, 5.0f);
    float duration = 0.0f;
    ASSERT_TRUE(looping.ComputeSimulationWindow(100.0f, duration));
    // Particles born more than 5 s before the requested time are dead by then, so a 5 s window
    // replaces the full 100 s. The remainder of 100 over 0.02 is added to it.
    EXPECT_NEAR(duration, 5.0f + std::fmod(100.0f, 0.02f), 1e-5f);
    looping.Simulate(100.0f, true);
    EXPECT_GT(looping.GetParticleCount(), 0u);
    // Simulate moves the system to a time but does not leave it playing.
    EXPECT_FALSE(looping.IsPlaying());

    ParticleSystem& once = MakeSystem("once", 4);
    Lifetime(once, 5.0f);
    // Without looping, emission ends with the system's length, so 100 s later even the last
    // particle has outlived its 5 s.
    once.GetSettings().looping = false;
    EXPECT_FALSE(once.ComputeSimulationWindow(100.0f, duration)) << "nothing alive after length and lifetime";
    once.Simulate(100.0f, true);
    EXPECT_EQ(once.GetParticleCount(), 0u);

    ParticleSystem& huge = MakeSystem("huge", 5);
    // Near 1e9 neighbouring floats are 64 apart, so adding a small step leaves a time that large
    // unchanged. The prewarm is given up with a logged message and no particles.
    huge.m_InitialModule.startLifetime.scalar = 1e9f;
    huge.GetSettings().prewarm = true;
    LogCapture logs;
    huge.Simulate(0.0f, true);
    EXPECT_EQ(huge.GetParticleCount(), 0u);
    ASSERT_FALSE(logs.Entries().empty());
    EXPECT_NE(logs.Entries().back().message.find("Precision issue while prewarming particle system"), std::string::npos);
}

TEST_F(ParticleDynamics, ProceduralSeekingAgreesWithSteppedSimulation)
{
    TestGravity gravity;
    SetIPhysics(&gravity);
    // Both systems come from this one recipe with the same name-independent seed, so any
    // difference between them is due to how they are simulated. Gravity, velocity and force are
    // all active, so each contributes to the comparison.
    const auto build = [&](const char* name) -> ParticleSystem& {
        ParticleSystem& system = MakeSystem(name, 11);
        Lifetime(system, 2.0f);
        system.m_InitialModule.gravityModifier = 0.5f;
        system.m_EmissionModule.rate.scalar = 5.0f;
        system.m_VelocityModule->enabled = true;
        system.m_VelocityModule->x.scalar = 1.0f;
        system.m_ForceModule->enabled = true;
        system.m_ForceModule->y.scalar = -2.0f;
        system.m_ForceModule->y.BuildOptimized();
        return system;
    };
    ParticleSystem& procedural = build("procedural");
    ASSERT_TRUE(procedural.IsProceduralNow());
    procedural.Simulate(1.5f, true);
    ParticleSystem& stepped = build("stepped");
    // Blocks the procedural path, so the second system has to reach 1.5 s step by step.
    stepped.GetState().proceduralBlocked = true;
    ASSERT_FALSE(stepped.IsProceduralNow());
    stepped.Simulate(1.5f, true);
    ASSERT_EQ(procedural.GetParticleCount(), stepped.GetParticleCount());
    // At 5 a second for 1.5 s about seven particles have been born, and none has reached its 2 s
    // lifetime. The check keeps the loop below from passing on an empty buffer.
    ASSERT_GT(procedural.GetParticleCount(), 3u);
    // Same seeds, same draws: match each procedural particle with its stepped twin by seed.
    for (size_t i = 0; i < procedural.GetParticleCount(); ++i)
    {
        const ParticleBuffer& p = procedural.GetParticles();
        const ParticleBuffer& q = stepped.GetParticles();
        size_t j = 0;
        // The search goes by seed because the two paths need not store their particles in the same
        // order.
        while (j < q.GetParticleCount() && q.randomSeed[j] != p.randomSeed[i])
            ++j;
        ASSERT_LT(j, q.GetParticleCount());
        // The tolerance is wide because stepping accumulates an integration error that the
        // procedural result does not share.
        ExpectNear(p.position[i], q.position[j], "position", 0.02f);
        // The sum of both velocities is compared, so the test does not depend on how a path
        // divides the motion between them.
        ExpectNear(p.velocity[i] + p.animatedVelocity[i], q.velocity[j] + q.animatedVelocity[j], "velocity", 0.02f);
        EXPECT_NEAR(p.lifetime[i], q.lifetime[j], 0.001f);
    }
    // The gravity object is a local, so the global pointer to it must be cleared before the test
    // returns.
    SetIPhysics(nullptr);
}

TEST_F(ParticleDynamics, GravityOfALocalSystemFollowsEveryTurnOfItsEmitter)
{
    TestGravity gravity;
    SetIPhysics(&gravity);
    ParticleSystem& system = MakeSystem("turning", 31);
    system.m_InitialModule.gravityModifier = 0.5f;
    Transform& transform = system.GetGameObject().GetTransform();
    const ParticleSystemRuntimeState& s = system.GetState();
    // Still, turned about two axes, still again, and back: each update's gravity is the world's taken
    // into the emitter's space as it stands then.
    const Vector3f angles[] = {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 1.5707964f),
                               Vector3f(1.5707964f, 0, 0), Vector3f(1.5707964f, 0, 0), Vector3f(0, 0, 0)};
    Vector3f first;
    for (size_t k = 0; k < std::size(angles); ++k)
    {
        // The angles are in radians; 1.5707964 is a quarter turn.
        transform.SetLocalRotation(EulerToQuaternion(angles[k]));
        system.PrepareUpdate(0.1f, false);
        // The matrix is read after PrepareUpdate, so the expected value uses the emitter's present
        // stance. It is stored by columns: m[0], m[4] and m[8] form the first row. The translation
        // in m[12] to m[14] is left out because gravity is a direction.
        const Matrix4x4f& m = s.worldToLocal;
        // World gravity times the modifier: -9.81 * 0.5 = -4.905 along y.
        const Vector3f world(0, -9.81f * 0.5f, 0);
        const Vector3f expected(m[0] * world.x + m[4] * world.y + m[8] * world.z,
                                m[1] * world.x + m[5] * world.y + m[9] * world.z,
                                m[2] * world.x + m[6] * world.y + m[10] * world.z);
        ExpectNear(s.gravity, expected, "turn " + std::to_string(k));
        if (k == 0)
            first = s.gravity;
    }
    // The last angles equal the first. Comparing bits rather than values would expose gravity that
    // was turned a little further from its previous value each time, since that would gather
    // rounding errors.
    EXPECT_EQ(std::memcmp(&first, &s.gravity, sizeof(Vector3f)), 0) << "the same stance gives the same bits";
    SetIPhysics(nullptr);
}

TEST_F(ParticleDynamics, BirthSubEmittersEmitWhileTheirParentLives)
{
    ParticleSystem& trail = MakeSystem("trail", 21);
    trail.GetSettings().moveWithTransform = false;
    trail.m_EmissionModule.rate.scalar = 10.0f;
    // At 100 s no trail particle dies during the test, so the final count equals the number
    // emitted.
    Lifetime(trail, 100.0f);
    ParticleSystem& parent = MakeSystem("parent", 22);
    BurstOnly(parent, 2);
    Lifetime(parent, 1.0f);
    // Without looping the burst cannot come round again and add further parents.
    parent.GetSettings().looping = false;
    parent.m_SubModule->enabled = true;
    parent.m_SubModule->subEmitterBirth1 = &trail;
    ParticleSystem* births[2];
    // The set slots are packed to the front of the array, which has room for both birth slots; the
    // return value says how many entries are filled.
    ASSERT_EQ(parent.m_SubModule->GetBirthSubEmitters(births), 1);
    EXPECT_EQ(births[0], &trail) << "only the second slot set: it comes first";
    parent.Play();
    // Fifteen frames cover 1.5 s, half a second more than the parents live, so their emission has
    // ended by the time the trail is counted.
    for (int frame = 0; frame < 15; ++frame)
        RunParticleFrame(0.1f);
    // Two parents, a second each at 10 a second: twenty, less the fractions of the first and last steps.
    EXPECT_EQ(parent.GetParticleCount(), 0u);
    EXPECT_GE(trail.GetParticleCount(), 17u);
    EXPECT_LE(trail.GetParticleCount(), 21u);
}

TEST_F(ParticleDynamics, ASystemCulledWhileInvisibleCatchesUpWhenSeen)
{
    ParticleSystem& system = MakeSystem("culled", 12);
    Lifetime(system, 1.0f);
    system.m_EmissionModule.rate.scalar = 20.0f;
    RunParticleFrame(0.1f);
    Renderer::UpdatePendingRenderers();
    ASSERT_TRUE(system.IsProceduralNow());
    // What follows depends on this: a system that can be computed for a given time can drop its
    // particles while unseen and rebuild them later.
    system.RendererBecameInvisible();
    // The particles go at once and the system leaves the update list, so the ten frames below pass
    // without simulating it.
    EXPECT_EQ(system.GetParticleCount(), 0u);
    EXPECT_FALSE(system.IsInUpdateList());
    for (int frame = 0; frame < 10; ++frame)
        RunParticleFrame(0.1f);
    // The missed second is made up inside this call; no further frame is run before the particles
    // are counted.
    system.RendererBecameVisible();
    // A second of emission at 20 a second with a lifetime of 1 s: about 20 alive again.
    EXPECT_GE(system.GetParticleCount(), 18u);
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_TRUE(system.IsInUpdateList());
}

TEST_F(ParticleDynamics, WindZonesPushParticles)
{
    // The zone is centred at x = 10 with a radius of 10, so the particle placed at x = 5 below is
    // halfway between the centre and the rim.
    GameObject& zoneObject = MakeObject("wind", Vector3f(10, 0, 0));
    auto* zone = static_cast<WindZone*>(AddComponent(zoneObject, ClassID(WindZone), nullptr, nullptr));
    zone->m_Mode = WindZone::kSpherical;
    zone->m_Radius = 10.0f;
    zone->m_WindMain = 1.0f;
    zone->m_WindPulseMagnitude = 0.0f;
    ASSERT_EQ(WindManager::GetInstance().GetZones().size(), 1u);
    ParticleSystem& system = MakeSystem("leaves", 13);
    system.GetSettings().moveWithTransform = false;
    ExternalForcesModule& wind = *system.m_ExternalForcesModule;
    wind.enabled = true;
    ParticleSystemRuntimeState& s = system.GetState();
    // Collects the zones with their present strength into the runtime state. It has to come before
    // Update, and FreeWindZones releases the list afterwards.
    wind.PrepareWindZones(system.GetSettings(), s);
    ASSERT_EQ(s.windZones.size(), 1u);
    // With the pulse magnitude at 0, the main wind of 1 is the whole strength.
    EXPECT_FLOAT_EQ(s.windZones[0].strength, 1.0f) << "no pulse";
    ParticleBuffer ps = Falling(1, Vector3f(5, 0, 0), Vector3f(0, 0, 0));
    // The bounds are set by hand around the particle, as this loose buffer has not been through a
    // system update that could supply them.
    s.boundsMin = Vector3f(4, -1, -1);
    s.boundsMax = Vector3f(6, 1, 1);
    wind.Update(system.GetSettings(), s, ps, 0, 1, 0.1f);
    // The centre lies toward +x of the particle, so the push is positive: 0.75 * 0.1 = 0.075.
    ExpectNear(ps.velocity[0], Vector3f(0.75f * 0.1f, 0, 0), "toward the centre, 0.75 dt at half the radius", 1e-6f);
    ExternalForcesModule::FreeWindZones(s);

    // The manager's sum for the terrain: a default directional zone along +z gives 1.4995 at time 0.
    zone->m_Mode = WindZone::kDirectional;
    zone->m_WindPulseMagnitude = 0.5f;
    const Vector4f force = WindManager::GetInstance().ComputeWindForce(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    EXPECT_NEAR(force.z, 1.4995f, 1e-5f);
    // The w component carries the strength, which equals z here because the whole force points
    // along that axis.
    EXPECT_NEAR(force.w, 1.4995f, 1e-5f);
    EXPECT_NEAR(force.x, 0.0f, 1e-6f);
    zone->m_Mode = WindZone::kSpherical;
    zone->m_Radius = 20.0f;
    // The zone reaches from x = 10 to x = 30, and the box around x = 40 lies beyond that.
    EXPECT_EQ(WindManager::GetInstance().ComputeWindForce(AABB(Vector3f(40, 0, 0), Vector3f(1, 1, 1))).x, 0.0f);
    DestroyObjectImmediate(zone);
    // Destroying the component also takes it off the manager's list.
    EXPECT_TRUE(WindManager::GetInstance().GetZones().empty());

    // The noise is symmetric in the sign of x, is zero at whole-number coordinates, and is not
    // zero between them.
    EXPECT_EQ(PerlinNoise(-2.5f, 1.25f), PerlinNoise(2.5f, 1.25f));
    EXPECT_EQ(PerlinNoise(3.0f, 7.0f), 0.0f);
    EXPECT_NE(PerlinNoise(0.5f, 0.25f), 0.0f);
}

TEST_F(ParticleDynamics, WorldCollisionsThroughTheRaycastDoor)
{
    TestRaycast world;
    world.floors.push_back({0.0f, 77, 78});
    ScopedRaycast installed(&world);
    // The host supplies settings and state only. The collision modules and particle buffers are
    // locals, so their Update can be called directly with chosen values.
    ParticleSystem& host = MakeSystem("host", 14, Vector3f(0, 0, 0), false);
    host.GetSettings().moveWithTransform = false;
    CollisionModule collision;
    collision.enabled = true;
    collision.type = 1;
    collision.bounce = 1.0f;
    ParticleSystemSettings& settings = host.GetSettings();
    ParticleSystemRuntimeState& s = host.GetState();

    // Exact: every particle cast along its own step; the crossing one bounces off the floor.
    s.raycastBudget = 100;
    // The positions are those after the move: at velocity -1 and a step of 0.1, each particle came
    // from y = 0.05 and has crossed the floor at 0 halfway.
    ParticleBuffer ps = Falling(100, Vector3f(0, -0.05f, 0), Vector3f(0, -1, 0));
    collision.Update(host, settings, s, ps, 0, 0.1f);
    EXPECT_EQ(world.rays, 100);
    EXPECT_FALSE(world.lastStaticOnly);
    EXPECT_EQ(s.raycastBudget, 0u);
    ASSERT_EQ(ps.GetParticleCount(), 100u);
    // The remaining half of the step is travelled upward, to 0.05, plus a small offset that keeps
    // the particle off the plane.
    EXPECT_NEAR(ps.position[0].y, 0.05f + 0.00001f, 1e-4f);
    ExpectNear(ps.velocity[0], Vector3f(0, 1, 0), "reflected");

    // Budgeted: a window of 30 from index 90 is cast (static colliders only), the rest asks the cache.
    CollisionModule cached;
    cached.enabled = true;
    cached.type = 1;
    cached.quality = 1;
    world.rays = 0;
    s.raycastBudget = 30;
    s.nextRaycastIndex = 90;
    ParticleBuffer pc = Falling(100, Vector3f(0, -0.05f, 0), Vector3f(0, -1.5f, 0));
    cached.Update(host, settings, s, pc, 0, 0.1f);
    // The window covers indices 90 to 119, but there are only 100 particles, so ten rays are cast.
    EXPECT_EQ(world.rays, 10);
    EXPECT_TRUE(world.lastStaticOnly);
    // The index moves on by the whole window, 90 + 30, and so may pass the particle count, while
    // the budget is charged for the ten rays really cast: 30 - 10 = 20.
    EXPECT_EQ(s.nextRaycastIndex, 120u);
    EXPECT_EQ(s.raycastBudget, 20u);
    // The planes hit by those ten rays are stored for particles that get no ray.
    EXPECT_GE(cached.cache.GetCount(), 1u);
    // The cached floor serves particles 0..89 in the same cell the next frame.
    s.raycastBudget = 0;
    // These start where particles 0 to 89 started before, with the same velocity. With no budget
    // left, a bounce can come only from a stored plane.
    ParticleBuffer pn = Falling(90, Vector3f(0, -0.05f, 0), Vector3f(0, -1.5f, 0));
    cached.Update(host, settings, s, pn, 0, 0.1f);
    EXPECT_EQ(world.rays, 10) << "no new rays without a budget";
    size_t bounced = 0;
    for (size_t i = 0; i < pn.GetParticleCount(); ++i)
        bounced += pn.velocity[i].y > 0.0f ? 1 : 0;
    // An exact count is not expected: a particle benefits only if its cell received a plane from
    // the ten rays, which were cast at x from 0.9 to 0.99.
    EXPECT_GT(bounced, 0u) << "planes from the cache";

    // A hit whose plane lies along the movement gives no crossing: skipped, not divided by zero.
    TestRaycast wall;
    wall.hitAtStart = true;
    // Replaces the door installed above, so the next update asks the wall instead of the floor.
    ScopedRaycast side(&wall);
    ParticleBuffer along = Falling(1, Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    collision.Update(host, settings, s, along, 0, 0.1f);
    // The budget is still 0 here, yet the ray is cast: this module collides at the exact quality,
    // which does not wait for a budget.
    EXPECT_EQ(wall.rays, 1);
    // The tolerance is 0 because a skipped hit must leave the particle exactly as it was.
    ExpectNear(along.position[0], Vector3f(0, 0, 0), "untouched", 0.0f);
    ExpectNear(along.velocity[0], Vector3f(1, 0, 0), "untouched", 0.0f);

    // Cache keys: cells four times taller than wide, direction classes apart.
    EXPECT_EQ(ParticleCollisionCache::Key(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, -1, 0), 0.5f),
              ParticleCollisionCache::Key(Vector3f(0.4f, 1.9f, 0.4f), Vector3f(0, -1, 0), 0.5f));
    // The same point gives another key when the direction is reversed, so a plane found on the way
    // down is not offered to a particle going up.
    EXPECT_NE(ParticleCollisionCache::Key(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, -1, 0), 0.5f),
              ParticleCollisionCache::Key(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, 1, 0), 0.5f));
    // With a cell width of 0.5, x = 0.1 and x = 0.4 share a cell but x = 0.6 is in the next. The
    // height is 4 * 0.5 = 2, which is why y = 1.9 still matched y = 0.1 above.
    EXPECT_NE(ParticleCollisionCache::Key(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, -1, 0), 0.5f),
              ParticleCollisionCache::Key(Vector3f(0.6f, 0.1f, 0.1f), Vector3f(0, -1, 0), 0.5f));
}

TEST_F(ParticleDynamics, TheFramesRaycastBudgetIsSharedAndQualityTwoCollidesEveryFifthFrame)
{
    TestRaycast world;
    // The floor is far below the systems, so rays are cast and counted without bounces disturbing
    // the particles.
    world.floors.push_back({-100.0f, 1, 1});
    ScopedRaycast installed(&world);
    auto* quality = static_cast<QualitySettings*>(
        Object::Produce(ClassID(QualitySettings), 0, kMemBaseObject, kCreateObjectDefault));
    // The object is produced with ID 0 and needs a real one before it can be recorded in the
    // fixture's list.
    Object::AllocateAndAssignInstanceID(quality);
    made.push_back(quality->GetInstanceID());
    ASSERT_FALSE(quality->m_QualitySettings.empty());
    // Every level is written, so the test does not depend on which one is current.
    for (QualitySetting& level : quality->m_QualitySettings)
        level.particleRaycastBudget = 1000;
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    ParticleSystem& every = MakeSystem("every", 15);
    every.m_EmissionModule.rate.scalar = 50.0f;
    every.m_CollisionModule->enabled = true;
    every.m_CollisionModule->type = 1;
    every.m_CollisionModule->quality = 2;
    // A few frames come first because a system without particles would cast nothing.
    for (int frame = 0; frame < 3; ++frame)
        RunParticleFrame(0.1f);
    ASSERT_GT(every.GetParticleCount(), 0u);
    int castingFrames = 0;
    for (int frame = 0; frame < 10; ++frame)
    {
        const int before = world.calls;
        RunParticleFrame(0.1f);
        // Counts frames in which the door was used at all, not the number of rays. Ten frames in a
        // row contain two fifth frames, wherever the cycle stands at the start.
        castingFrames += world.calls > before ? 1 : 0;
    }
    EXPECT_EQ(castingFrames, 2) << "every fifth frame";

    // Two budgeted systems share the level's budget: at most 30 rays a frame between them.
    for (QualitySetting& level : quality->m_QualitySettings)
        level.particleRaycastBudget = 30;
    every.m_CollisionModule->quality = 1;
    ParticleSystem& other = MakeSystem("other", 16);
    other.m_EmissionModule.rate.scalar = 50.0f;
    other.m_CollisionModule->enabled = true;
    other.m_CollisionModule->type = 1;
    other.m_CollisionModule->quality = 1;
    for (int frame = 0; frame < 10; ++frame)
        RunParticleFrame(0.1f);
    // At 50 a second for 1 s each system holds about fifty particles. Either could use up 30 rays
    // alone, so a total of exactly 30 shows that the budget is shared rather than given to each.
    ASSERT_GT(other.GetParticleCount(), 30u);
    const int before = world.rays;
    RunParticleFrame(0.1f);
    EXPECT_EQ(world.rays - before, 30);
    // Clears the context's pointer so that it does not outlast the test's settings object.
    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
}

TEST_F(ParticleDynamics, CollisionMessagesReachEachBodyOncePerFrameWhateverTheHandlersDo)
{
    TestRaycast world;
    // The floor's collider belongs to a body on another game object: the body is the one messaged.
    GameObject& floor = MakeObject("floor");
    GameObject& body = MakeObject("body");
    world.floors.push_back({0.0f, floor.GetInstanceID(), body.GetInstanceID()});
    ScopedRaycast installed(&world);
    auto* floorRecorder = static_cast<CollisionRecorder*>(AddComponent(floor, CLASS_CollisionRecorder, nullptr, nullptr));
    auto* bodyRecorder = static_cast<CollisionRecorder*>(AddComponent(body, CLASS_CollisionRecorder, nullptr, nullptr));
    ASSERT_NE(bodyRecorder, nullptr);
    // Builds a system 0.2 above the floor that shoots eight particles straight down at speed 3. In
    // one frame of 0.1 s they travel 0.3 and so cross the floor. The x positions only keep the
    // systems apart.
    const auto hail = [&](const char* name, float x) -> ParticleSystem& {
        ParticleSystem& system = MakeSystem(name, 16, Vector3f(x, 0.2f, 0));
        system.GetSettings().moveWithTransform = false;
        system.m_ShapeModule.enabled = false;
        system.m_InitialModule.startSpeed.scalar = 3.0f;
        BurstOnly(system, 8);
        // Straight down.
        system.GetGameObject().GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(1.5707964f, 0, 0)));
        system.m_CollisionModule->enabled = true;
        system.m_CollisionModule->type = 1;
        system.m_CollisionModule->collisionMessages = true;
        system.Play();
        return system;
    };
    ParticleSystem& a = hail("a", -2.0f);
    ParticleSystem& b = hail("b", 0.0f);
    ParticleSystem& c = hail("c", 2.0f);
    // The IDs are taken before the frame runs, because b will have been destroyed afterwards and
    // its reference must no longer be used.
    const InstanceID aObject = a.GetGameObject().GetInstanceID(), cObject = c.GetGameObject().GetInstanceID();
    const InstanceID bSystem = b.GetInstanceID();
    // Each system's own game object hears of the floor; a's handler destroys b and deactivates c's object
    // in the middle of the delivery.
    auto& aRecorder = *static_cast<CollisionRecorder*>(AddComponent(a.GetGameObject(), CLASS_CollisionRecorder, nullptr, nullptr));
    auto& cRecorder = *static_cast<CollisionRecorder*>(AddComponent(c.GetGameObject(), CLASS_CollisionRecorder, nullptr, nullptr));
    // Looks the system up by ID each time, so a further call after b is gone finds nothing and
    // does nothing.
    aRecorder.react = [&]() {
        if (Object* system = Object::IDToPointerNoLock(bSystem))
            DestroyObjectImmediate(system);
    };
    // This one frame covers emission, the hits and the delivery of the messages.
    RunParticleFrame(0.1f);

    // The events of a frame, by body, in world space.
    const DynamicArray<ParticleCollisionEvent>& events = a.GetParticles().GetLastCollisionEvents();
    ASSERT_EQ(events.size(), 8u);
    for (const ParticleCollisionEvent& event : events)
    {
        EXPECT_EQ(event.bodyInstanceID, body.GetInstanceID());
        EXPECT_EQ(event.colliderInstanceID, floor.GetInstanceID());
        EXPECT_NEAR(event.intersection.y, 0.0f, 1e-4f);
        EXPECT_LT(event.velocity.y, 0.0f) << "the velocity before the bounce";
    }
    // Eight hits each, one pair per system and body: a first (it destroyed b before b's turn), then c.
    EXPECT_EQ(Object::IDToPointerNoLock(bSystem), nullptr);
    // There were eight hits but one entry: messages are merged per body, and the sender named to
    // the system's own object is the body, not the floor.
    EXPECT_EQ(aRecorder.senders, std::vector<InstanceID>{body.GetInstanceID()});
    EXPECT_EQ(cRecorder.senders, std::vector<InstanceID>{body.GetInstanceID()});
    // The body in turn hears from the game object of each system, in the order in which the
    // systems deliver.
    EXPECT_EQ(bodyRecorder->senders, (std::vector<InstanceID>{aObject, cObject}));
    // The floor owns the collider but is not the body, so it gets no message.
    EXPECT_TRUE(floorRecorder->senders.empty());
}

TEST_F(ParticleDynamics, EveryPointOfAOneTriangleMeshShapeLiesInTheTriangle)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(mesh);
    made.push_back(mesh->GetInstanceID());
    const Vector3f corners[3] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0)};
    // A right triangle with two sides of length 2, so its area is 2 * 2 / 2 = 2.
    mesh->SetVertices(corners, 3);
    const uint16_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    ParticleSystem& system = MakeSystem("surface", 17);
    system.m_ShapeModule.type = kShapeMesh;
    system.m_ShapeModule.m_Mesh = mesh;
    for (int placement = 0; placement < 3; ++placement)
    {
        system.m_ShapeModule.placementMode = placement;
        // The module fields were written by hand; awaking the system makes it build the mesh cache
        // from them.
        system.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        ASSERT_TRUE(system.m_ShapeModule.HasMeshCache());
        EXPECT_FLOAT_EQ(system.m_ShapeModule.totalArea, 2.0f);
        ParticleBuffer& ps = system.GetParticles();
        ps.SetParticleCount(50);
        Matrix4x4f identity;
        identity.SetIdentity();
        // The order matters: the initial module sets the start colour, which the shape module then
        // multiplies by the mesh colour. The particle count is set beforehand because both fill
        // existing slots from index 0.
        system.m_InitialModule.Start(system.GetSettings(), system.GetState(), ps, identity, 0, 0.0f);
        system.m_ShapeModule.Start(system.GetSettings(), system.GetState(), ps, identity, 0, 0.0f);
        for (size_t i = 0; i < 50; ++i)
        {
            const Vector3f& p = ps.position[i];
            EXPECT_NEAR(p.z, 0.0f, 1e-6f);
            EXPECT_GE(p.x, -1e-6f);
            EXPECT_GE(p.y, -1e-6f);
            // The long side of the triangle is the line x + y = 2, so together with the two lower
            // limits this bounds the whole triangle.
            EXPECT_LE(p.x + p.y, 2.0f + 1e-5f) << placement;
            if (placement == 1) // on the edges i0-i2 or i1-i2 only: x = 0 or x + y = 2
            {
                EXPECT_TRUE(std::fabs(p.x) < 1e-5f || std::fabs(p.x + p.y - 2.0f) < 1e-5f) << p.x << "," << p.y;
            }
            // No colours in the mesh: white modulation keeps the start colour.
            EXPECT_EQ(ps.color[i].GetUInt32(), 0xFFFFFFFFu);
        }
        ps.SetParticleCount(0);
    }
    // Editing the mesh rebuilds the cache (the batch's jobs finish first); deleting it makes the shape inert.
    RunParticleFrame(0.1f);
    const Vector3f bigger[3] = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 4, 0)};
    mesh->SetVertices(bigger, 3);
    // Nothing was called on the system after SetVertices, so the mesh itself must have told the
    // shape to rebuild. The new area is 4 * 4 / 2 = 8.
    EXPECT_FLOAT_EQ(system.m_ShapeModule.totalArea, 8.0f);
    DestroyObjectImmediate(mesh);
    EXPECT_FALSE(system.m_ShapeModule.HasMeshCache());
}

TEST_F(ParticleDynamics, WindZonesRoundTripAndTheQueueIsSizedFromTheEstimate)
{
    GameObject& zoneObject = MakeObject("wind");
    auto* zone = static_cast<WindZone*>(AddComponent(zoneObject, ClassID(WindZone), nullptr, nullptr));
    // These two are defaults, read before the test changes anything.
    EXPECT_EQ(zone->m_Radius, 20.0f);
    EXPECT_EQ(zone->m_WindPulseFrequency, 0.01f);
    zone->m_Mode = 1;
    zone->m_WindTurbulence = 0.25f;
    GameObject& copyObject = MakeObject("copy");
    auto* copy = static_cast<WindZone*>(AddComponent(copyObject, ClassID(WindZone), nullptr, nullptr));
    ReadObjectBytes(*copy, WriteObjectBytes(*zone));
    // Attaches the copy to its own game object again, whatever link the bytes brought with them.
    copy->SetGameObjectInternal(&copyObject);
    EXPECT_EQ(copy->m_Mode, 1);
    EXPECT_EQ(copy->m_WindTurbulence, 0.25f);

    // Three records and a large estimate: the queue stops at 1024 entries.
    ParticleSystem* targets[3] = {&MakeSystem("t0", 1), &MakeSystem("t1", 2), &MakeSystem("t2", 3)};
    ParticleSystem& source = MakeSystem("source", 4);
    source.m_SubModule->enabled = true;
    source.m_SubModule->subEmitterBirth = targets[0];
    source.m_SubModule->subEmitterCollision = targets[1];
    source.m_SubModule->subEmitterDeath = targets[2];
    // At 5000 a second a step of 0.1 s gives 500 births. With three targets that allows 1500
    // entries, more than the limit of 1024.
    source.m_EmissionModule.rate.scalar = 5000.0f;
    // Has to be set before PrepareUpdate, which sizes the queue.
    source.GetState().deferSubEmission = true;
    source.PrepareUpdate(0.1f, false);
    EXPECT_GE(source.EstimateEmissionCount(0.1f, false), 500);
    EXPECT_EQ(source.GetState().subEmitterQueueCapacity, 1024u);
    for (ParticleSystem* target : targets)
        EXPECT_TRUE(target->GetState().isSubEmitterTarget);
    ParticleSystem::FinishUpdate(source);
    // The capacity lasts for one update; FinishUpdate resets it, so it is worked out again for the
    // next.
    EXPECT_EQ(source.GetState().subEmitterQueueCapacity, 0u);
}
