// Sub-emitters: the sub module's targets, the per-frame records of their emission, the queue the worker
// update fills and the main thread delivers, and the collision events' messages.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
// Packs the targets that exist to the front, so an index counts existing targets and not slots:
// with the first slot empty, the second one's target has index 0. Records and queue entries use
// these indices, so the order of refs has to stay the same.
int Collect(ParticleSystem* out[], std::initializer_list<const PPtr<ParticleSystem>*> refs)
{
    int n = 0;
    for (const PPtr<ParticleSystem>* ref : refs)
        if (ParticleSystem* system = *ref)
            out[n++] = system;
    return n;
}

float FixedStep()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

// A longer dt is cut into equal parts of at most 0.03: 0.1 gives four steps of 0.025. The fixed
// step ignores dt and can be longer than it.
float SubStepLength(bool fixedTimeStep, float dt)
{
    if (fixedTimeStep)
        return FixedStep();
    return dt <= 0.03f ? dt : dt / std::ceil(dt / 0.03f);
}

Vector3f RotateBy(const Matrix4x4f& m, const Vector3f& v) { return m.MultiplyVector3(v); }
} // namespace

// ----- the sub module --------------------------------------------------------------------------------

int SubModule::GetSubEmitters(ParticleSystem* out[6]) const
{
    // Entries past the returned count stay null.
    std::fill(out, out + 6, nullptr);
    return Collect(out, {&subEmitterBirth, &subEmitterBirth1, &subEmitterCollision, &subEmitterCollision1,
                         &subEmitterDeath, &subEmitterDeath1});
}

int SubModule::GetBirthSubEmitters(ParticleSystem* out[2]) const
{
    std::fill(out, out + 2, nullptr);
    return Collect(out, {&subEmitterBirth, &subEmitterBirth1});
}

int SubModule::GetCollisionSubEmitters(ParticleSystem* out[2]) const
{
    std::fill(out, out + 2, nullptr);
    return Collect(out, {&subEmitterCollision, &subEmitterCollision1});
}

int SubModule::GetDeathSubEmitters(ParticleSystem* out[2]) const
{
    std::fill(out, out + 2, nullptr);
    return Collect(out, {&subEmitterDeath, &subEmitterDeath1});
}

int SubModule::GetSubEmitterCount(int kind) const
{
    ParticleSystem* systems[2];
    switch (kind)
    {
    case kSubEmitterBirth: return GetBirthSubEmitters(systems);
    case kSubEmitterCollision: return GetCollisionSubEmitters(systems);
    case kSubEmitterDeath: return GetDeathSubEmitters(systems);
    default: return 0;
    }
}

// Lets each particle in [from, to) emit into the birth targets, using its own age as the target's
// clock. The accumulator is stored per record and particle, so fractions of a particle carry over
// to the next step. Records beyond the buffer's accumulator arrays emit nothing.
void SubModule::UpdateBirth(ParticleSystem& system, ParticleSystemRuntimeState& state, ParticleBuffer& ps,
                            size_t from, size_t to, float dt) const
{
    const int accumulators = ps.GetNumEmitAccumulators();
    for (size_t k = 0; k < state.birthSubEmitters.size() && int(k) < accumulators; ++k)
    {
        const SubEmitterRecord& record = state.birthSubEmitters[k];
        for (size_t j = from; j < to && j < ps.GetParticleCount(); ++j)
        {
            // lifetime counts down, and taking off dt gives the age at the start of the step.
            // Start lifetime 5, lifetime 4.5 and dt 0.1 give 0.4; with a start delay of 0.3 the
            // target's clock reads 0.1.
            float a = ps.startLifetime[j] - ps.lifetime[j] - dt;
            if (a <= 0.0f)
                a = 0.0f;
            const float x = a - record.startOffset;
            if (!(x >= 0.0f && x < record.windowLength))
                continue;
            float interval = 0.0f;
            float accumulator = ps.emitAccumulator[k][j];
            system.EmitSubEmission(interval, accumulator, record, kSubEmitterBirth, int(k), ps, j, x, dt,
                                   record.windowLength);
            ps.emitAccumulator[k][j] = accumulator;
        }
    }
}

// ----- records and the queue -------------------------------------------------------------------------

size_t ParticleSystem::BuildSubEmitterRecords()
{
    ParticleSystemRuntimeState& s = *m_State;
    s.birthSubEmitters.clear();
    s.collisionSubEmitters.clear();
    s.deathSubEmitters.clear();
    if (!m_SubModule->enabled)
        return 0;
    ParticleSystem* targets[2];
    // The calls below fill targets while their arguments are evaluated, before this body reads it,
    // so one array serves all three kinds.
    const auto fill = [&](std::vector<SubEmitterRecord>& records, int n, bool birth) {
        records.resize(size_t(n));
        for (int k = 0; k < n; ++k)
        {
            ParticleSystem& target = *targets[k];
            SubEmitterRecord& record = records[size_t(k)];
            record.emission = target.m_EmissionModule;
            record.target = &target;
            if (birth)
            {
                record.startOffset = target.m_Settings->startDelay;
                // A looping target has no end of its own: it emits for as long as the parent
                // particle lives.
                record.windowLength =
                    target.m_Settings->looping ? std::numeric_limits<float>::max() : target.m_Settings->lengthInSec;
            }
            // A target never emits on its own and is never procedural.
            target.m_State->stopEmitting = true;
            target.m_State->proceduralBlocked = true;
            target.m_State->isSubEmitterTarget = true;
        }
    };
    fill(s.birthSubEmitters, m_SubModule->GetBirthSubEmitters(targets), true);
    fill(s.collisionSubEmitters, m_SubModule->GetCollisionSubEmitters(targets), false);
    fill(s.deathSubEmitters, m_SubModule->GetDeathSubEmitters(targets), false);
    return s.birthSubEmitters.size() + s.collisionSubEmitters.size() + s.deathSubEmitters.size();
}

// Estimates the sub-emission entries of a frame by replaying its steps on local accumulators, as
// if no particle died and each one emitted once a step. Ten particles and two steps that add 3
// each give 13 + 16, plus 5 and the final 16: 50.
int ParticleSystem::EstimateEmissionCount(float dt, bool fixedTimeStep) const
{
    const float step = SubStepLength(fixedTimeStep, dt);
    const int64_t particles = int64_t(GetParticleCount());
    if (step > dt)
        return int(std::min<int64_t>(particles + 5, 1 << 30));
    // Keeps the loop below from running endlessly on a step of 0; the negated test catches NaN as
    // well.
    if (!(step >= 0.00001f))
        return int(std::min<int64_t>(particles + 5, 1 << 30));
    const ParticleSystemRuntimeState& s = *m_State;
    const float length = m_Settings->lengthInSec;
    float interval = 0.0f, accumulator = 0.0f;
    int64_t n = particles, sum = 0;
    float remaining = dt;
    float t0 = s.time;
    // The estimate only sizes a queue of at most 1024 entries: stop counting well past that.
    while (remaining >= step && sum < (1 << 20))
    {
        float t1 = s.time + (dt - remaining) + step;
        t1 = m_Settings->looping ? std::fmod(t1, length) : std::min(t1, length);
        int count = 0, rateCount = 0;
        if (m_EmissionModule.enabled)
            m_EmissionModule.Emit(interval, accumulator, count, rateCount, s.emitterVelocity, t0, t1, step, length);
        n += count;
        sum += n;
        t0 = t1;
        remaining -= step;
    }
    return int(std::min<int64_t>(sum + 5 + n, 1 << 30));
}

// Works out what parent particle i emits between t0 and t0 + dt and passes it on in world space.
// While deferSubEmission is set the result goes into this system's queue for FlushSubEmitterQueue;
// otherwise it goes straight into the target's staging buffer. The caller owns interval and
// accumulator, and has to store the accumulator if the fraction is to last.
void ParticleSystem::EmitSubEmission(float& interval, float& accumulator, const SubEmitterRecord& record, int type,
                                     int index, const ParticleBuffer& ps, size_t i, float t0, float dt, float length)
{
    ParticleSystemRuntimeState& s = *m_State;
    Vector3f position = ps.position[i];
    Vector3f velocity = ps.velocity[i] + ps.animatedVelocity[i];
    if (m_Settings->moveWithTransform)
    {
        position = s.localToWorld.MultiplyPoint3(position);
        velocity = RotateBy(s.localToWorld, velocity);
    }
    int count = 0, rateCount = 0;
    record.emission.Emit(interval, accumulator, count, rateCount, velocity, t0, std::min(length, t0 + dt), dt, length);
    // By now the accumulator has moved on, so a step without a particle still counts towards the
    // next one.
    if (count == 0)
        return;
    const SubEmissionEntry entry{interval, accumulator, position, velocity, type, index, count, rateCount, dt, t0, 0.0f};
    if (s.deferSubEmission)
    {
        // A full queue drops the rest of the frame's sub-emissions.
        if (s.subEmitterQueue.size() < s.subEmitterQueueCapacity)
            s.subEmitterQueue.push_back(entry);
        return;
    }
    if (record.target != nullptr && record.target != this)
        record.target->DeliverSubEmission(entry, true);
}

// Emission has to come before the kill, as it reads the particle's position and velocity from the
// buffer. It covers the first 0.0001 s of a cycle of 1 with fresh accumulators, so nothing carries
// over between deaths. count is the caller's own particle count and has to fall along with the
// buffer's.
void ParticleSystem::KillWithDeathSubEmitters(ParticleBuffer& ps, size_t i, size_t& count)
{
    const std::vector<SubEmitterRecord>& records = m_State->deathSubEmitters;
    for (size_t k = 0; k < records.size(); ++k)
    {
        float interval = 0.0f, accumulator = 0.0f;
        EmitSubEmission(interval, accumulator, records[k], kSubEmitterDeath, int(k), ps, i, 0.0f, 0.0001f, 1.0f);
    }
    ps.KillParticle(i);
    --count;
}

// Runs on the target: appends the entry's particles to one of its buffers, with an emitter matrix
// at the parent's position that faces along its velocity. The entry is in world space, so a system
// that moves with its transform first converts matrix and velocity to local space.
void ParticleSystem::DeliverSubEmission(const SubEmissionEntry& entry, bool toStaging)
{
    if (entry.count <= 0)
        return;
    ParticleSystemRuntimeState& s = *m_State;
    const Vector3f velocity = entry.velocity;
    const float speed = Magnitude(velocity);
    const Vector3f direction = speed > 0.00001f ? velocity / speed : Vector3f(0, 0, 0);
    const float d = Dot(direction, Vector3f(0, 0, 1));
    // Keeps up off the direction of flight for motion along Z: d = 1 gives (0, -1, 2), d = -1
    // gives (0, 1, 0). Sideways motion, d = 0, uses Z itself.
    const Vector3f up = Vector3f(0, 0, 1) * (1.0f + d) - Vector3f(0, 1, 0) * d;
    Matrix3x3f rotation;
    Matrix4x4f emitter;
    if (LookRotationToMatrix(direction, up, rotation))
        emitter = Matrix4x4f(rotation);
    else
        emitter.SetIdentity();
    emitter[12] = entry.position.x;
    emitter[13] = entry.position.y;
    emitter[14] = entry.position.z;
    Vector3f emitterVelocity = velocity;
    if (m_Settings->moveWithTransform)
    {
        Matrix4x4f local = s.worldToLocal;
        local *= emitter;
        emitter = local;
        emitterVelocity = RotateBy(s.worldToLocal, emitterVelocity);
    }
    float t = entry.t;
    if (m_Settings->looping)
        t = std::fmod(t, m_Settings->lengthInSec);
    // Deliveries run on the main thread: the gravity can be asked here.
    s.gravity = m_InitialModule.GetGravity(*m_Settings, s);
    ParticleBuffer& ps = toStaging ? m_StagingParticles : m_Particles;
    const size_t first = ps.GetParticleCount();
    const size_t cap = size_t(std::clamp(m_InitialModule.maxNumParticles, 0, kMaxParticlesPerSystem));
    // The cap limits new particles but removes none: with a cap of 100, 95 particles and 10 more
    // make 100, while 120 stay 120 and nothing is started.
    const size_t count = std::max(first, std::min(first + size_t(entry.count), cap));
    if (count == first)
        return;
    // The slots have to exist before StartParticles fills them from first on.
    ps.SetParticleCount(count);
    StartParticles(ps, emitter, emitterVelocity, entry.interval, entry.accumulator, first, t, entry.dt,
                   entry.rateCount, 0);
    if (first == 0)
        StartAsSubEmitterTarget();
    const float step = FixedStep();
    // Catches up in whole fixed steps and drops the rest: age 0.05 with step 0.02 runs two
    // updates. Starting at first leaves the older particles alone. The test on step prevents an
    // endless loop.
    if (step > 0.0001f)
        for (float age = entry.age; age >= step; age -= step)
            UpdateParticles(ps, first, step);
}

void ParticleSystem::FlushSubEmitterQueue()
{
    ParticleSystem* lists[3][2];
    // The rows have to follow the numbering of the entry types, since entry.type picks the row.
    // The lists are read anew here and may be shorter than when an entry was queued, so each index
    // is checked before use.
    const int counts[3] = {m_SubModule->GetBirthSubEmitters(lists[0]), m_SubModule->GetCollisionSubEmitters(lists[1]),
                           m_SubModule->GetDeathSubEmitters(lists[2])};
    // Delivering runs the target's modules; take the queue so nothing it does can touch it.
    std::vector<SubEmissionEntry> queue;
    queue.swap(m_State->subEmitterQueue);
    for (const SubEmissionEntry& entry : queue)
    {
        if (entry.type < 0 || entry.type > 2 || entry.index < 0 || entry.index >= counts[entry.type])
            continue;
        ParticleSystem* target = lists[entry.type][entry.index];
        if (target != nullptr && target != this)
            target->DeliverSubEmission(entry, false);
    }
}

void ParticleSystem::FreeSubEmitterRecords()
{
    ParticleSystemRuntimeState& s = *m_State;
    s.birthSubEmitters.clear();
    s.collisionSubEmitters.clear();
    s.deathSubEmitters.clear();
    s.subEmitterQueue.clear();
    s.subEmitterQueue.shrink_to_fit();
    // With a capacity of 0, a deferred EmitSubEmission drops its entry.
    if (s.subEmitterQueueCapacity != 0)
        s.subEmitterQueueCapacity = 0;
}

// Playing without emitting: the system goes on the update list for the particles delivered to it,
// but makes none by itself.
void ParticleSystem::StartAsSubEmitterTarget()
{
    m_State->playing = true;
    m_State->stopEmitting = true;
    AddToUpdateList();
}

// ----- collision messages ----------------------------------------------------------------------------

void ParticleSystem::SendCollisionMessages()
{
    // A handler may destroy this system: keep what is needed before sending anything.
    const DynamicArray<ParticleCollisionEvent>& events = m_Particles.GetLastCollisionEvents();
    std::vector<InstanceID> bodies;
    int32_t last = 0;
    bool first = true;
    for (const ParticleCollisionEvent& event : events)
    {
        // Drops repeats that follow each other, so bodies 7, 7, 9, 7 give three messages, two of
        // them to 7. The first flag is needed because an ID could equal the initial 0.
        if (!first && event.bodyInstanceID == last)
            continue;
        first = false;
        last = event.bodyInstanceID;
        bodies.push_back(event.bodyInstanceID);
    }
    const InstanceID self = GetGameObjectPtr() != nullptr ? GetGameObject().GetInstanceID() : 0;
    // From here on the loop works on IDs and locals, not on members. Both objects are looked up by
    // ID each time round, since an earlier message may have destroyed them.
    for (InstanceID body : bodies)
    {
        Object* object = Object::IDToPointerNoLock(body);
        GameObject* other = nullptr;
        // The ID may name a game object or one of its components; the message goes to the game
        // object in both cases.
        if (GameObject* asObject = ObjectCast<GameObject>(object))
            other = asObject;
        else if (Component* component = ObjectCast<Component>(object))
            other = component->GetGameObjectPtr();
        GameObject* mine = ObjectCast<GameObject>(Object::IDToPointerNoLock(self));
        if (other == nullptr || mine == nullptr)
            continue;
        const InstanceID otherID = other->GetInstanceID();
        MessageData toMine;
        toMine.SetObject(other, ClassID(GameObject));
        mine->SendMessageAny(kOnParticleCollision, toMine);
        // The first handler may have destroyed either object.
        mine = ObjectCast<GameObject>(Object::IDToPointerNoLock(self));
        other = ObjectCast<GameObject>(Object::IDToPointerNoLock(otherID));
        if (other == nullptr || mine == nullptr)
            continue;
        MessageData toOther;
        toOther.SetObject(mine, ClassID(GameObject));
        other->SendMessageAny(kOnParticleCollision, toOther);
    }
}
