// Seeking a system to a time: only the last stretch that can hold living particles is simulated, and a
// system whose modules all have a closed form rebuilds its particles from its emissions' ages.

#include <algorithm>
#include <cmath>
#include <vector>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/TimeManager.h"

// Finds the stretch before t that has to be simulated: duration gets its length, m_State->time its
// place in the cycle and emissionAccumulator the fraction carried into it. False tells the caller
// not to simulate, either because a one-shot system has outlived its last particle or because the
// values are too large for the step.
bool ParticleSystem::ComputeSimulationWindow(float t, float& duration)
{
    ParticleSystemRuntimeState& s = *m_State;
    const float L = m_InitialModule.startLifetime.GetRange().max;
    const float D = m_Settings->lengthInSec;
    const TimeManager* timeManager = GetTimeManagerPtr();
    const float step = timeManager != nullptr ? timeManager->GetFixedDeltaTime() : 0.02f;
    if (!m_Settings->looping && t > L + D)
        return false;
    float maxLife = L;
    if (m_SubModule->enabled)
        maxLife = std::max(L, GetMaxSubEmitterLifetime(L));
    // Taking the remainder off too keeps start on the step grid when maxLife is a multiple of
    // step: t = 10.01, step 0.02 and maxLife 3 give m = 0.01, start = 7 and duration = 3.01.
    const float m = std::fmod(t, step);
    duration = maxLife + m;
    float start = t - maxLife - m;
    float sign = 1.0f;
    float skipped = 0.0f;
    if (!m_Settings->prewarm && start < 0.0f)
    {
        duration = std::min(duration, t);
        start = 0.0f;
    }
    else
    {
        if (!m_Settings->prewarm)
            duration = std::min(duration, t);
        sign = start >= 0.0f ? 1.0f : -1.0f;
        skipped = std::fabs(start);
        // One division instead of adding the cycle length until the start is positive: a start far below
        // zero (a huge lifetime) would take as many additions as it has cycles.
        if (start < 0.0f)
        {
            // With D = 5 a start of -7 becomes -2 and then 3, the same point of the cycle.
            start = std::fmod(start, D);
            if (start < 0.0f)
                start += D;
        }
    }
    s.time = std::fmod(start, D);
    const float end = start + skipped;
    // If adding step no longer changes the float, the loop below could not reach end; 0.02 is
    // already lost when added to 524288. The negated comparisons also catch NaN and a step of 0.
    if (!(start + step > start) || !(end + step > end) || !std::isfinite(duration))
    {
        LogMessage("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a "
                   "too large value.",
                   0, "", 0, 1, GetInstanceID());
        return false;
    }
    float acc = 0.0f;
    // The accumulator of a very long skipped stretch comes from its last steps only.
    if ((end - start) / step > kMaxSeekSteps)
        start = end - kMaxSeekSteps * step;
    if (end > start + 0.0001f)
    {
        float interval = 0.0f, accumulator = 0.0f;
        for (;;)
        {
            const float v = start + step;
            if (m_EmissionModule.enabled)
            {
                int count = 0, rateCount = 0;
                m_EmissionModule.Emit(interval, accumulator, count, rateCount, Vector3f(0, 0, 0), std::fmod(start, D),
                                      std::fmod(v, D), step, D);
            }
            if (v + 0.0001f < end)
            {
                start = v;
                continue;
            }
            acc = accumulator;
            break;
        }
    }
    // For a start before zero the fraction is mirrored: 0.3 becomes 0.7001.
    s.emissionAccumulator = (sign > 0.0f ? acc : 1.0f - acc) + 0.0001f;
    return true;
}

float ParticleSystem::GetMaxSubEmitterLifetime(float base) const
{
    std::vector<const ParticleSystem*> visited{this};
    return GetMaxSubEmitterLifetime(base, visited);
}

// Walks the sub-emitters depth first, adding lifetimes along a chain: 2, 3 and 1 in a row give 6.
// Without targets the result is 0, hence the max with L in ComputeSimulationWindow. visited holds
// just the current chain, so a target shared by two branches is measured in both.
float ParticleSystem::GetMaxSubEmitterLifetime(float base, std::vector<const ParticleSystem*>& visited) const
{
    float result = 0.0f;
    ParticleSystem* targets[6];
    const int n = m_SubModule->GetSubEmitters(targets);
    for (int k = 0; k < n; ++k)
    {
        const ParticleSystem* target = targets[k];
        // A chain that comes back to a system already on it (A to B to A) ends there.
        if (target == nullptr || std::find(visited.begin(), visited.end(), target) != visited.end())
            continue;
        const float b = base + target->m_InitialModule.startLifetime.GetRange().max;
        visited.push_back(target);
        const float c = target->GetMaxSubEmitterLifetime(b, visited);
        visited.pop_back();
        result = std::max({result, b, c});
    }
    return result;
}

void ParticleSystem::AddProceduralEmission(float t, float step, int rateCount, int total)
{
    ParticleSystemRuntimeState& s = *m_State;
    int64_t existing = 0;
    for (const ProceduralEmission& record : s.proceduralEmissions)
        existing += record.count;
    const int64_t cap = std::clamp(m_InitialModule.maxNumParticles, 0, kMaxParticlesPerSystem);
    // The sum is 64-bit, so a huge total can't overflow before the cap applies. With a cap of 1000
    // and 990 recorded, a total of 25 stores a record of 10.
    const int64_t capped = std::min(cap, existing + int64_t(std::max(total, 0)));
    if (capped <= existing)
        return;
    s.proceduralEmissions.push_back(ProceduralEmission{t, 0.0f, s.emissionAccumulator, s.emissionInterval * step,
                                                       int32_t(capped - existing), rateCount, 0});
}

void ParticleSystem::BuildProceduralParticles()
{
    ParticleSystemRuntimeState& s = *m_State;
    ParticleBuffer& ps = m_Particles;
    ps.SetParticleCount(0);
    Matrix4x4f emitterMatrix;
    if (m_Settings->moveWithTransform)
        emitterMatrix.SetIdentity();
    else
        emitterMatrix = s.localToWorld;
    const Vector3f g = s.gravity;
    std::vector<ProceduralEmission>& records = s.proceduralEmissions;
    for (size_t r = 0; r < records.size();)
    {
        const ProceduralEmission& record = records[r];
        const size_t first = ps.GetParticleCount();
        m_InitialModule.StartProcedural(*m_Settings, s, ps, record);
        if (m_ShapeModule.enabled)
            m_ShapeModule.Start(*m_Settings, s, ps, emitterMatrix, first, record.t);
        const float tSys = record.t / m_Settings->lengthInSec;
        const size_t count = ps.GetParticleCount();
        for (size_t i = first; i < count; ++i)
        {
            const size_t k = i - first;
            const float speed =
                m_InitialModule.startSpeed.Evaluate(tSys, RandomFromSeed(ps.randomSeed[i], 0x96AA4DE3u));
            // The shape sets the direction but keeps the length velocity had, so the start speed
            // is multiplied in after it.
            ps.velocity[i] *= speed;
            const float rate = int64_t(k) < record.rateCount ? 1.0f : 0.0f;
            // Particles below rateCount were born spread over the step, the others share the
            // record's age. With accumulator 0.5, intervalDt 0.1, age 1 and rateCount 2 the ages
            // are 1.05, 1.15 and then 1.
            const float a = (float(k) + record.accumulator) * record.intervalDt * rate + record.age;
            // The position needs the birth velocity, so it is moved before gravity changes
            // velocity.
            ps.position[i] += ps.velocity[i] * a + g * (0.5f * a * a);
            ps.velocity[i] += g * a;
        }
        if (count == first)
        {
            // Every particle of this emission has died: the last record takes its place.
            records[r] = records.back();
            records.pop_back();
            // r stays, since the record just moved into this place has not been built yet.
            continue;
        }
        ++r;
    }
    if (m_RotationModule->enabled)
        m_RotationModule->UpdateProcedural(*m_Settings, ps);
    if (m_VelocityModule->enabled)
        m_VelocityModule->UpdateProcedural(*m_Settings, s, ps);
    if (m_ForceModule->enabled)
        m_ForceModule->UpdateProcedural(*m_Settings, s, ps);
}
