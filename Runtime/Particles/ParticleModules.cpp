/*
 * Gives new particles their start values, then changes their speed, spin, colour, size and texture
 * frame by age or by speed. Emit turns elapsed time or distance into counts, and
 * InitialModule::Start fills the new slots and draws a seed for each particle. Later modules
 * rebuild their random factors from that seed, so nothing extra is stored; only force redrawn each
 * frame uses a running generator. InitialModule::Update clears the animated velocity and spin that
 * other modules add to, so it has to come before them. UpdateParticlesInOnePass does gravity,
 * rotation, velocity, force and the magnitude limit, then ages and moves particles, in a single
 * loop.
 */
#include "Runtime/Particles/ParticleModules.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "Foundation/Strings/Hash.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/VectorUtility.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleColor.h"
#include "Runtime/Particles/ParticleModuleHelpers.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Textures/TriangleStrips.h"
#include "Runtime/Player/TimeManager.h"

using particles::kPi;
using particles::ModuleSpaceTransform;
using particles::NormalizedAge;
using particles::RandomFactors;
using particles::Rotate;

namespace
{
// Source of seeds for systems whose stored seed is 0. It is shared by the whole process, hence
// atomic.
std::atomic<uint32_t> gParticleSeedCounter{0};

// An empty curve counts as 0, so a two-constant curve without keys evaluates to 0 instead of
// reading a missing key.
float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

// The initial module's order of tests: two constants first, then the scalar, the polynomials, the curves.
float EvaluateInitialCurve(const MinMaxCurve& c, float t, float f)
{
    // Each constant is the first key of its curve times the scalar, and f weighs the maximum. With
    // keys 1 and 3, scalar 2 and f 0.25 this gives 0.75 * 2 + 0.25 * 6 = 3.
    if (c.minMaxState == kMMCTwoConstants)
        return (1.0f - f) * (FirstKeyValue(c.minCurve) * c.scalar) + f * (FirstKeyValue(c.maxCurve) * c.scalar);
    if (c.minMaxState == kMMCScalar)
        return c.scalar;
    // Both polynomials are blended here whatever the state, while EvaluateModuleCurve reads
    // polyMin only for the two-curve and two-constant states.
    if (c.isOptimizedCurve)
        return (1.0f - f) * c.polyMin.Evaluate(t) + f * c.polyMax.Evaluate(t);
    // Keyed curves are multiplied by the scalar on reading; the polynomials above are used as they
    // are.
    float v = c.maxCurve.Evaluate(t) * c.scalar;
    if (c.minMaxState == kMMCTwoCurves)
        v = f * v + (1.0f - f) * (c.minCurve.Evaluate(t) * c.scalar);
    return v;
}

// Maps the particle's full speed, its own velocity plus the animated one, linearly onto 0 to 1 and
// clamps it. With scale 0.1 and offset -0.2 a speed of 7 gives 0.5, and speeds under 2 give 0.
float MappedSpeed(const ParticleBuffer& ps, size_t i, float scale, float offset)
{
    const float s = Magnitude(ps.velocity[i] + ps.animatedVelocity[i]) * scale + offset;
    return s < 0.0f ? 0.0f : std::min(1.0f, s);
}

uint32_t MappedSpeedKey(const ParticleBuffer& ps, size_t i, float scale, float offset)
{
    const float s = Magnitude(ps.velocity[i] + ps.animatedVelocity[i]) * scale + offset;
    if (s < 0.0f)
        return 0;
    return uint32_t(std::min(1.0f, s) * 65535.0f + 0.5f);
}

// A colour module's colour at key T of its gradient's optimised tables; the particle's seed and the
// module's salt pick between the two gradients or colours (drawn only where there are two).
inline uint32_t GradientColorAt(const MinMaxGradient& gradient, const OptimizedGradient& maxTable,
                                const OptimizedGradient& minTable, uint32_t T, uint32_t seed, uint32_t salt)
{
    // The random byte depends only on the seed and the salt, so a particle keeps its place between
    // the two gradients or colours for its whole life.
    switch (gradient.minMaxState)
    {
    case kMMGTwoGradients:
        return Lerp8(EvaluateOptimizedGradient(minTable, T), EvaluateOptimizedGradient(maxTable, T),
                     RandomByteFromSeed(seed, salt));
    case kMMGGradient: return EvaluateOptimizedGradient(maxTable, T);
    case kMMGTwoColors:
        return Lerp8(gradient.minColor.GetUInt32(), gradient.maxColor.GetUInt32(), RandomByteFromSeed(seed, salt));
    default: return gradient.maxColor.GetUInt32();
    }
}
} // namespace

// A stored seed other than 0 is returned unchanged, which makes a system repeat itself. For 0 the
// counter's next value is taken, starting at 1; the atomic add keeps two threads from getting the
// same one.
uint32_t ResolveParticleSeed(uint32_t storedSeed)
{
    return storedSeed != 0 ? storedSeed : gParticleSeedCounter.fetch_add(1) + 1;
}

// Evaluates a curve at t, a normalised age or mapped speed, with f as the weight of the maximum. A
// plain constant is tested first and needs neither. Callers pass an f derived from the particle's
// seed, so the value runs smoothly from step to step.
float EvaluateModuleCurve(const MinMaxCurve& c, float t, float f)
{
    if (c.minMaxState == kMMCScalar)
        return c.scalar;
    if (c.isOptimizedCurve)
    {
        if (c.minMaxState == kMMCTwoCurves || c.minMaxState == kMMCTwoConstants)
            return (1.0f - f) * c.polyMin.Evaluate(t) + f * c.polyMax.Evaluate(t);
        return c.polyMax.Evaluate(t);
    }
    float v = c.maxCurve.Evaluate(t) * c.scalar;
    if (c.minMaxState == kMMCTwoCurves)
        v = f * v + (1.0f - f) * (c.minCurve.Evaluate(t) * c.scalar);
    return v;
}

void ParticleSystemSettings::CheckConsistency()
{
    // The comparison is written so that a NaN fails it and becomes the lower bound; clamp alone
    // would let a NaN through. The length must stay above zero because start and emission times
    // are divided by it.
    lengthInSec = std::clamp(lengthInSec > 0.1f ? lengthInSec : 0.1f, 0.1f, 100000.0f);
    startDelay = startDelay > 0.0f ? startDelay : 0.0f;
    speed = speed > 0.0f ? speed : 0.0f;
}

ParticleSystemRuntimeState::ParticleSystemRuntimeState()
{
    localToWorld.SetIdentity();
    worldToLocal.SetIdentity();
}

// ----- Emission --------------------------------------------------------------------------------------

EmissionModule::EmissionModule() : ParticleSystemModule(true)
{
    rate.scalar = 1.0f;
    // Built after the scalar is set, as the scalar is passed in.
    rate.BuildOptimized(rate.scalar);
}

void EmissionModule::CheckConsistency()
{
    // A negative or NaN rate becomes 0. The polynomials are rebuilt afterwards so that they match
    // the corrected scalar.
    rate.scalar = rate.scalar > 0.0f ? rate.scalar : 0.0f;
    rate.BuildOptimized(rate.scalar);
    // The table has four entries; a larger stored count would read past it.
    m_BurstCount = std::min<uint8_t>(m_BurstCount, kMaxBursts);
    // Emit's windows begin no earlier than 0, so a burst with a negative time would never fire;
    // moved to 0 it fires in the first step.
    for (int i = 0; i < m_BurstCount; ++i)
        time[i] = std::max(time[i], 0.0f);
}

// The rate at normalised system time x. No random factor is involved: two constants use the
// maximum's first key, and two curves use the maximum curve.
float EmissionModule::RateAt(float x) const
{
    if (rate.minMaxState == kMMCScalar)
        return rate.scalar;
    if (rate.minMaxState == kMMCTwoConstants)
        return rate.scalar * FirstKeyValue(rate.maxCurve);
    return rate.isOptimizedCurve ? rate.polyMax.Evaluate(x) : rate.maxCurve.Evaluate(x) * rate.scalar;
}

// Works out how many particles the step from system time t0 to t1 emits. The accumulator carries
// the unused fraction between calls, so the caller has to keep it for the emitter's lifetime. A t1
// below t0 means that the system has looped within the step.
void EmissionModule::Emit(float& interval, float& accumulator, int& count, int& rateCount,
                          const Vector3f& emitterVelocity, float t0, float t1, float dt, float length) const
{
    float n;
    const bool timeMode = m_Type == 0;
    // Times before zero count as zero, so a step from -0.2 to 0.1 emits for 0.1 only. After a loop
    // the two ends are added: with length 5, t0 4.9, t1 0.1 and a constant rate of 10, n is 0.1 *
    // 10 + 0.1 * 10 = 2.
    const float a = std::max(t1, 0.0f), b = std::max(t0, 0.0f);
    if (!timeMode)
        n = Magnitude(emitterVelocity) * dt * std::max(RateAt(t1 / length), 0.0f);
    else if (a < b)
        n = a * std::max(RateAt(a / length), 0.0f) + (length - b) * std::max(RateAt(1.0f), 0.0f);
    else
        n = (a - b) * std::max(RateAt(a / length), 0.0f);
    // The share of the step between two particles, 0.25 when n is 4. The threshold avoids dividing
    // by zero when almost nothing is emitted.
    interval = n >= 0.0001f ? 1.0f / n : 1.0f;
    // Whole particles are emitted now and the rest waits: n 2.6 with 0.7 left over makes 3.3, so 3
    // are emitted and about 0.3 is kept. Without the carry, a rate below one particle per step
    // would never emit.
    const float s = n + accumulator;
    // Far beyond any particle cap; keeps the integer conversion defined for absurd rates.
    const int k = s < 1e9f ? int(s) : 1000000000;
    accumulator = s - float(k);
    // rateCount stays at the particles due to the rate, while count goes on to take in the bursts,
    // so the caller can tell them apart.
    count = rateCount = k;
    // Bursts are tied to system time and do not fire when emission goes by distance.
    if (!timeMode)
        return;
    // The bound is applied here as well, so a count that has not passed through CheckConsistency
    // cannot read beyond the table.
    const int bursts = std::min<int>(m_BurstCount, kMaxBursts);
    for (int i = 0; i < bursts; ++i)
    {
        // Each window includes its start and excludes its end, so a burst exactly at t1 waits for
        // the next step and does not fire twice. A looped step covers the start of the new loop
        // and the end of the old one; the 0.0001 margin lets a burst placed exactly at the
        // system's length fire.
        if (a < b)
        {
            if (time[i] >= 0.0f && time[i] < a)
                count += cnt[i];
            if (time[i] >= b && time[i] < length + 0.0001f)
                count += cnt[i];
        }
        else if (time[i] >= b && time[i] < a)
            count += cnt[i];
    }
}

// ----- Initial ---------------------------------------------------------------------------------------

InitialModule::InitialModule() : ParticleSystemModule(true) {}

void InitialModule::CheckConsistency()
{
    // The lower bound keeps a constant lifetime above zero, because NormalizedAge divides by the
    // start lifetime.
    startLifetime.scalar = startLifetime.scalar < 0.05f ? 0.05f : std::min(startLifetime.scalar, 100000.0f);
    // The polynomials are read without the scalar, so they have to be rebuilt after it changes.
    startLifetime.BuildOptimized();
    startSize.scalar = startSize.scalar > 0.0f ? startSize.scalar : 0.0f;
    startSize.BuildOptimized();
    maxNumParticles = maxNumParticles > 0 ? maxNumParticles : 0;
}

// With a fixed seed each reset restarts the same sequence of particles; with seed 0 each reset
// takes a new number from the shared counter.
void InitialModule::ResetSeed(const ParticleSystemSettings& settings)
{
    random.SetSeed(ResolveParticleSeed(settings.randomSeed));
}

Vector3f InitialModule::GetGravity(const ParticleSystemSettings& settings, ParticleSystemRuntimeState& state) const
{
    float raw[3];
    GetIPhysics().GetGravity(raw);
    Vector3f g(raw[0] * gravityModifier, raw[1] * gravityModifier, raw[2] * gravityModifier);
    // Particles that move with the emitter keep their velocities in its local space, so world
    // gravity has to be brought there.
    if (settings.moveWithTransform)
    {
        // The inverse is most of the cost and depends only on the emitter's matrix, bit for bit.
        if (!state.gravitySpaceValid ||
            std::memcmp(&state.gravitySpaceSource, &state.localToWorld, sizeof(Matrix4x4f)) != 0)
        {
            // Only the 3x3 part matters, since gravity is a direction and ignores the emitter's
            // position. Scale is undone too: under a uniform scale of 2, gravity of -10 becomes -5
            // in local units.
            Matrix3x3f inverse(state.localToWorld);
            inverse.Invert();
            // The inverse and the matrix it came from must be stored together; otherwise a later
            // comparison could match a matrix that this inverse does not belong to.
            state.gravitySpace = inverse;
            state.gravitySpaceSource = state.localToWorld;
            state.gravitySpaceValid = true;
        }
        const Matrix3x3f& m = state.gravitySpace;
        g = Vector3f(m.Get(0, 0) * g.x + m.Get(0, 1) * g.y + m.Get(0, 2) * g.z,
                     m.Get(1, 0) * g.x + m.Get(1, 1) * g.y + m.Get(1, 2) * g.z,
                     m.Get(2, 0) * g.x + m.Get(2, 1) * g.y + m.Get(2, 2) * g.z);
    }
    return g;
}

void InitialModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                           ParticleBuffer& ps, size_t from, size_t to, float dt) const
{
    (void)settings;
    // state.gravity must already be in the simulation's space, as no transform is applied here.
    const Vector3f d = state.gravity * dt;
    // The limit is on the squared length, so steps shorter than 0.0001 are dropped altogether and
    // do not add up over time. At 60 steps a second that means gravity weaker than 0.006.
    if (SqrMagnitude(d) >= 1e-8f)
        for (size_t i = from; i < to; ++i)
            ps.velocity[i] += d;
    // The velocity and rotation modules add to these arrays. Without clearing them at the start of
    // a step, last step's contribution would be counted again.
    std::fill(ps.animatedVelocity.begin() + from, ps.animatedVelocity.begin() + to, Vector3f(0, 0, 0));
    if (ps.GetUsesRotationalSpeed())
        std::fill(ps.rotationalSpeed.begin() + from, ps.rotationalSpeed.begin() + to, 0.0f);
}

void InitialModule::Start(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState&,
                          ParticleBuffer& ps, const Matrix4x4f& m, size_t from, float t)
{
    // Start values are read at the system's position in its own cycle, not at a particle's age, so
    // one time and one key serve the whole batch.
    const float tSys = t / settings.lengthInSec;
    const uint32_t T = TimeToKey(tSys);
    // The matrix is stored by columns: elements 8 to 10 are its z axis and 12 to 14 its
    // translation. Particles start at the origin with the z axis as velocity, its length
    // unchanged.
    const Vector3f direction(m[8], m[9], m[10]);
    const Vector3f origin(m[12], m[13], m[14]);
    const size_t count = ps.GetParticleCount();
    // Takes the slots from the given index to the end of the buffer, which must already have been
    // sized for the new particles. They draw from the generator in index order, so the same seed
    // yields the same particles.
    for (size_t i = from; i < count; ++i)
    {
        const StartValues v = DrawStartValues(tSys, T);
        WriteStart(ps, i, v, origin, direction, v.life);
    }
}

InitialModule::StartValues InitialModule::DrawStartValues(float tSys, uint32_t T)
{
    StartValues v;
    // One draw serves colour, size, life and angle, so these vary together: with two constants, a
    // particle near its maximum size is also near its maximum life. Changing the number or order
    // of draws changes what a fixed seed produces.
    const uint32_t u = random.Get();
    const float f = Rand::ToFloat(u);
    // Bits 15 to 22 of the draw become a blend weight from 0 to 255. For 0x00408000 the shift
    // leaves 0x81, which is 129.
    const uint32_t r8 = (u >> 15) & 0xFFu;
    switch (startColor.minMaxState)
    {
    case kMMGGradient: v.color = EvaluateGradient(startColor.maxGradient, T); break;
    case kMMGTwoColors: v.color = Lerp8(startColor.minColor.GetUInt32(), startColor.maxColor.GetUInt32(), r8); break;
    case kMMGTwoGradients: v.color = EvaluateTwoGradients(startColor, tSys, r8); break;
    default: v.color = startColor.maxColor.GetUInt32(); break;
    }
    v.size = EvaluateInitialCurve(startSize, tSys, f);
    // Written as a negated test so that a NaN becomes 0 along with negative values; the life below
    // is handled the same way.
    if (!(v.size > 0.0f))
        v.size = 0.0f;
    v.life = EvaluateInitialCurve(startLifetime, tSys, f);
    if (!(v.life > 0.0f))
        v.life = 0.0f;
    v.angle = EvaluateInitialCurve(startRotation, tSys, f);
    // The second draw becomes the particle's own seed, from which later modules derive their
    // random factors.
    v.seed = random.Get();
    return v;
}

// The remaining life is passed apart from v.life, so a particle can be written as already partly
// aged: life 4 with 3 remaining has a normalised age of 0.25. Start passes the full life.
void InitialModule::WriteStart(ParticleBuffer& ps, size_t i, const StartValues& v, const Vector3f& origin,
                               const Vector3f& direction, float remaining)
{
    ps.position[i] = origin;
    ps.velocity[i] = direction;
    ps.animatedVelocity[i] = Vector3f(0, 0, 0);
    ps.lifetime[i] = remaining;
    ps.startLifetime[i] = v.life;
    ps.size[i] = v.size;
    ps.rotation[i] = v.angle;
    // The optional arrays are written only where the buffer says it uses them.
    if (ps.GetUsesRotationalSpeed())
        ps.rotationalSpeed[i] = 0.0f;
    ps.color[i].SetUInt32(v.color);
    ps.randomSeed[i] = v.seed;
    if (ps.GetUsesAxisOfRotation())
        ps.axisOfRotation[i] = Vector3f(0, 0, 1);
    for (int k = 0; k < ps.GetNumEmitAccumulators(); ++k)
        ps.emitAccumulator[k][i] = 0.0f;
}

// ----- Colour ----------------------------------------------------------------------------------------

void ColorModule::Update(const ParticleBuffer& ps, ColorRGBA32* colors, size_t from, size_t to) const
{
    // The tables are built once per call, outside the loop, and then shared by all the particles
    // in the range.
    OptimizedGradient maxTable, minTable;
    gradient.BuildOptimized(maxTable, minTable);
    for (size_t i = from; i < to; ++i)
    {
        const uint32_t T = TimeToKey(NormalizedAge(ps, i));
        const uint32_t g = GradientColorAt(gradient, maxTable, minTable, T, ps.randomSeed[i], 0x591BC05Cu);
        // Multiplies into the colour already there, so the caller has to fill the array with base
        // colours first. Colour modules can then follow one another, but a second run on the same
        // array would apply the gradient twice.
        colors[i].SetUInt32(ModulateColor(colors[i].GetUInt32(), g));
    }
}

void ColorBySpeedModule::CheckConsistency()
{
    // Keeps the range at least 0.001 wide so that the mapping from speed has a finite slope. The
    // lower end gives way: 5 to 3 becomes 2.999 to 3.
    if (range.y - 0.001f < range.x)
        range.x = range.y - 0.001f;
}

void ColorBySpeedModule::Update(const ParticleBuffer& ps, ColorRGBA32* colors, size_t from, size_t to) const
{
    OptimizedGradient maxTable, minTable;
    gradient.BuildOptimized(maxTable, minTable);
    float scale, offset;
    ScaleOffsetFromRange(range.x, range.y, scale, offset);
    for (size_t i = from; i < to; ++i)
    {
        // The key comes from speed, not age, so the velocities for this step have to be final
        // before colours are worked out.
        const uint32_t T = MappedSpeedKey(ps, i, scale, offset);
        // This salt differs from the one in ColorModule, so a particle's pick here is drawn apart
        // from its pick there.
        const uint32_t g = GradientColorAt(gradient, maxTable, minTable, T, ps.randomSeed[i], 0x40EB95E4u);
        colors[i].SetUInt32(ModulateColor(colors[i].GetUInt32(), g));
    }
}

// ----- Size and rotation -----------------------------------------------------------------------------

void SizeModule::Update(const ParticleBuffer& ps, float* sizes, size_t from, size_t to) const
{
    for (size_t i = from; i < to; ++i)
    {
        const float v = EvaluateModuleCurve(curve, NormalizedAge(ps, i), RandomFromSeed(ps.randomSeed[i], 0x8D2C8431u));
        // The curve is a factor on the size passed in, so a size of 2 with a value of 0.5 becomes
        // 1. A negative or NaN factor gives 0, so neither can turn a particle inside out.
        sizes[i] = v > 0.0f ? sizes[i] * v : 0.0f;
    }
}

void SizeBySpeedModule::CheckConsistency()
{
    if (range.y - 0.001f < range.x)
        range.x = range.y - 0.001f;
}

void SizeBySpeedModule::Update(const ParticleBuffer& ps, float* sizes, size_t from, size_t to) const
{
    float scale, offset;
    ScaleOffsetFromRange(range.x, range.y, scale, offset);
    for (size_t i = from; i < to; ++i)
    {
        // The curve is read at the mapped speed, so age has no influence here.
        const float v = EvaluateModuleCurve(curve, MappedSpeed(ps, i, scale, offset),
                                            RandomFromSeed(ps.randomSeed[i], 0xF3857F6Fu));
        sizes[i] = v > 0.0f ? sizes[i] * v : 0.0f;
    }
}

void RotationModule::Update(const ParticleSystemSettings&, const ParticleSystemRuntimeState&, ParticleBuffer& ps,
                            size_t from, size_t to) const
{
    // Without the optional array there is nowhere to put the spin, so the module does nothing.
    if (!ps.GetUsesRotationalSpeed())
        return;
    // Adds to the spin that InitialModule::Update cleared, so this module and the speed-based one
    // combine.
    for (size_t i = from; i < to; ++i)
        ps.rotationalSpeed[i] +=
            EvaluateModuleCurve(curve, NormalizedAge(ps, i), RandomFromSeed(ps.randomSeed[i], 0x6AED452Eu));
}

void RotationBySpeedModule::CheckConsistency()
{
    // Here the upper end gives way, unlike in the colour and size ranges: 5 to 3 becomes 5 to
    // 5.001.
    if (range.x + 0.001f > range.y)
        range.y = range.x + 0.001f;
}

void RotationBySpeedModule::Update(const ParticleSystemSettings&, const ParticleSystemRuntimeState&,
                                   ParticleBuffer& ps, size_t from, size_t to) const
{
    if (!ps.GetUsesRotationalSpeed())
        return;
    float scale, offset;
    ScaleOffsetFromRange(range.x, range.y, scale, offset);
    for (size_t i = from; i < to; ++i)
        ps.rotationalSpeed[i] += EvaluateModuleCurve(curve, MappedSpeed(ps, i, scale, offset),
                                                     RandomFromSeed(ps.randomSeed[i], 0xDEC4AEA1u));
}

// ----- Texture sheet ---------------------------------------------------------------------------------

void UVModule::CheckConsistency()
{
    animationType = std::clamp(animationType, 0, 1);
    tilesX = tilesX > 1 ? tilesX : 1;
    tilesY = tilesY > 1 ? tilesY : 1;
    // Truncated toward zero; a value too large for an integer stays as it is.
    if (std::isnan(cycles))
        cycles = 1.0f;
    else if (std::fabs(cycles) < 2147483520.0f)
    {
        // The bound tested above is the largest float below 2^31, which keeps this conversion
        // defined. 2.9 becomes 2, while 0.4 and -3 both become 1.
        const int c = int(cycles);
        cycles = c > 1 ? float(c) : 1.0f;
    }
    else if (cycles < 0.0f)
        cycles = 1.0f;
    // Has to follow the correction of tilesY: with fewer than one row the upper bound would lie
    // below the lower one, which clamp does not allow.
    rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
    frameOverTime.scalar = frameOverTime.scalar < 0.0f ? 0.0f : std::min(frameOverTime.scalar, 1.0f);
    frameOverTime.BuildOptimized();
}

// Writes each particle's place in the sheet as a fraction from 0 to 1, running over the whole
// sheet or within a single row, depending on animationType.
void UVModule::Update(const ParticleBuffer& ps, float* frames, size_t from, size_t to) const
{
    if (animationType == 0)
    {
        for (size_t i = from; i < to; ++i)
        {
            const float x = EvaluateModuleCurve(frameOverTime, NormalizedAge(ps, i),
                                                RandomFromSeed(ps.randomSeed[i], 0x13740583u)) *
                            cycles;
            // Keeps the fractional part so that the animation repeats: a curve value of 0.5 with 3
            // cycles is 1.5 and gives 0.5. A product of exactly 1 wraps back to 0, the first
            // frame.
            frames[i] = x - std::floor(x);
        }
        return;
    }
    if (animationType != 1)
        return;
    // One row's share of the sheet: with 4 by 2 tiles, 1/8 * 4 = 0.5. The tile product is taken in
    // 64 bits because it could overflow an int.
    const float rowSpan = (1.0f / float(int64_t(tilesX) * tilesY)) * float(tilesX);
    const float fixedStart = rowSpan * std::floor(float(tilesY) * (float(rowIndex) * rowSpan));
    for (size_t i = from; i < to; ++i)
    {
        float rowStart = fixedStart;
        // The row's own salt makes it independent of the frame's random factor, and the seed keeps
        // it fixed for life. With four rows a factor of 0.6 gives floor(2.4) = 2, so the row
        // starts at 0.5.
        if (randomRow)
            rowStart = rowSpan * std::floor(float(tilesY) * RandomFromSeed(ps.randomSeed[i], 0xAF502044u));
        const float x =
            cycles * EvaluateModuleCurve(frameOverTime, NormalizedAge(ps, i), RandomFromSeed(ps.randomSeed[i], 0x13740583u));
        const float frac = x - std::floor(x);
        // Runs from the start of the row to its end. With four rows, row 2 and a fraction of 0.5
        // give 0.5 * 0.5 + 0.5 * 0.75 = 0.625.
        frames[i] = (1.0f - frac) * rowStart + frac * (rowSpan + rowStart);
    }
}

// ----- Velocity, force and the speed limit -----------------------------------------------------------

namespace
{
// How all three axes are evaluated, chosen once per update.
enum AxisKind
{
    kAxisConstant,
    kAxisRandomPolynomial,
    kAxisPolynomial,
    kAxisCurve,
};

// One form is chosen for all three axes, so a faster form is used only if each axis allows it. A
// single axis without polynomials sends all three to the keyed curves, unless all are plain
// constants.
AxisKind ChooseAxisKind(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    const MinMaxCurve* c[3] = {&x, &y, &z};
    bool constant = true, random = true, optimized = true;
    for (const MinMaxCurve* a : c)
    {
        constant = constant && a->minMaxState == kMMCScalar;
        random = random && (a->minMaxState == kMMCTwoCurves || a->minMaxState == kMMCTwoConstants);
        optimized = optimized && a->isOptimizedCurve;
    }
    if (constant)
        return kAxisConstant;
    if (random && optimized)
        return kAxisRandomPolynomial;
    return optimized ? kAxisPolynomial : kAxisCurve;
}

// The kind must come from ChooseAxisKind on a set that includes this curve, as nothing here checks
// that the polynomials were built. r is the weight of the maximum.
float EvaluateAxis(const MinMaxCurve& c, AxisKind kind, float t, float r)
{
    switch (kind)
    {
    case kAxisConstant: return c.scalar;
    case kAxisRandomPolynomial: return r * c.polyMax.Evaluate(t) + (1.0f - r) * c.polyMin.Evaluate(t);
    case kAxisPolynomial: return c.polyMax.Evaluate(t);
    default: break;
    }
    const float v = c.maxCurve.Evaluate(t) * c.scalar;
    return c.minMaxState == kMMCTwoCurves ? r * v + (1.0f - r) * (c.minCurve.Evaluate(t) * c.scalar) : v;
}

// The damped limit of a non-negative speed.
float DampedLimit(float s, float limit, float dampen)
{
    // Dampen is the share of the excess removed per call: speed 10, limit 4 and dampen 0.5 give 2
    // + 5 = 7. At 1 the speed drops straight to the limit, at 0 it is unchanged. Since dt plays no
    // part, more steps a second slow particles sooner.
    return s > limit ? limit * dampen + (1.0f - dampen) * s : s;
}
} // namespace

void VelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                            ParticleBuffer& ps, size_t from, size_t to) const
{
    Matrix4x4f m;
    const bool transform = ModuleSpaceTransform(!settings.moveWithTransform, inWorldSpace, state.localToWorld, m);
    const AxisKind kind = ChooseAxisKind(x, y, z);
    for (size_t i = from; i < to; ++i)
    {
        // Constants need neither the age nor the particle's factors.
        Vector3f v(x.scalar, y.scalar, z.scalar);
        if (kind != kAxisConstant)
        {
            const float t = NormalizedAge(ps, i);
            // The three factors are rebuilt from the seed on each step, so a particle stays on the
            // same blend of its curves. The salt must match the one in VelocityCurvesAt.
            const Vector3f r = RandomFactors(ps.randomSeed[i] + 0xE0FBD834u);
            v = Vector3f(EvaluateAxis(x, kind, t, r.x), EvaluateAxis(y, kind, t, r.y), EvaluateAxis(z, kind, t, r.z));
        }
        if (transform)
            v = Rotate(m, v);
        // Goes to the animated velocity, which is cleared every step, so the curve sets a speed
        // directly instead of accelerating the particle.
        ps.animatedVelocity[i] += v;
    }
}

// Not const, because redrawing the force each frame advances the module's own generator.
void ForceModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                         ParticleBuffer& ps, size_t from, size_t to, float dt)
{
    Matrix4x4f m;
    const bool transform = ModuleSpaceTransform(!settings.moveWithTransform, inWorldSpace, state.localToWorld, m);
    const AxisKind kind = ChooseAxisKind(x, y, z);
    for (size_t i = from; i < to; ++i)
    {
        const float t = NormalizedAge(ps, i);
        Vector3f f;
        if (randomizePerFrame)
        {
            // Drawn into named variables because C++ leaves the evaluation order of function
            // arguments open; this fixes x, y, z as the order in which the sequence is used.
            const float rx = random.GetFloat(), ry = random.GetFloat(), rz = random.GetFloat();
            f = Vector3f(x.Evaluate(t, rx), y.Evaluate(t, ry), z.Evaluate(t, rz));
        }
        else if (kind == kAxisConstant)
            f = Vector3f(x.scalar, y.scalar, z.scalar);
        else
        {
            const Vector3f r = RandomFactors(ps.randomSeed[i] + 0x12460F3Bu);
            f = Vector3f(EvaluateAxis(x, kind, t, r.x), EvaluateAxis(y, kind, t, r.y), EvaluateAxis(z, kind, t, r.z));
        }
        if (transform)
            f = Rotate(m, f);
        // The force acts as an acceleration, with no mass involved: a force of 6 over a step of
        // 0.5 adds 3 to the velocity, and it stays there for later steps.
        ps.velocity[i] += f * dt;
    }
}

void ClampVelocityModule::CheckConsistency()
{
    // A NaN dampen stays NaN, as both tests fail.
    if (dampen < 0.0f)
        dampen = 0.0f;
    else if (dampen > 1.0f)
        dampen = 1.0f;
    // Negative and NaN limits become 0. DampedLimit with a negative limit could produce a negative
    // speed and turn the particle around.
    for (MinMaxCurve* c : {&x, &y, &z, &magnitude})
    {
        c->scalar = c->scalar > 0.0f ? c->scalar : 0.0f;
        c->BuildOptimized();
    }
}

namespace
{
// The magnitude limit of a particle; a constant limit needs neither the age nor the particle's random factor.
inline float SpeedLimitAt(const MinMaxCurve& magnitude, const ParticleBuffer& ps, size_t i)
{
    if (magnitude.minMaxState == kMMCScalar)
        return magnitude.scalar;
    const float t = NormalizedAge(ps, i);
    const float r = RandomFromSeed(ps.randomSeed[i], 0x13371337u);
    if (!magnitude.isOptimizedCurve)
    {
        const float limit = magnitude.maxCurve.Evaluate(t) * magnitude.scalar;
        if (magnitude.minMaxState == kMMCTwoCurves)
            return r * limit + (1.0f - r) * (magnitude.minCurve.Evaluate(t) * magnitude.scalar);
        return limit;
    }
    if (magnitude.minMaxState == kMMCTwoCurves || magnitude.minMaxState == kMMCTwoConstants)
        return r * magnitude.polyMax.Evaluate(t) + (1.0f - r) * magnitude.polyMin.Evaluate(t);
    return magnitude.polyMax.Evaluate(t);
}

// The speed v beside the animated velocity a, held with it to the magnitude limit.
inline Vector3f LimitedSpeed(const Vector3f& v, const Vector3f& a, float most, float dampen)
{
    // The limit applies to the sum, and the animated part is then taken off again, so that both
    // together move at the limited speed. With v 6 and a 4 on one axis, limit 5 and dampen 1, the
    // sum of 10 drops to 5 and v becomes 1.
    const Vector3f both = v + a;
    float s = Magnitude(both);
    // Below this length the sum has no usable direction. A zero vector avoids dividing by almost
    // nothing, and the result -a then leaves the particle standing still.
    const Vector3f u = s > 0.00001f ? both / s : Vector3f(0, 0, 0);
    s = DampedLimit(s, most, dampen);
    return u * s - a;
}
} // namespace

void ClampVelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                 ParticleBuffer& ps, size_t from, size_t to) const
{
    // The magnitude limit is applied directly in the simulation's space, and inWorldSpace is not
    // consulted.
    if (!separateAxis)
    {
        for (size_t i = from; i < to; ++i)
            ps.velocity[i] =
                LimitedSpeed(ps.velocity[i], ps.animatedVelocity[i], SpeedLimitAt(magnitude, ps, i), dampen);
        return;
    }
    // Into the module's space before the limits, back after them.
    Matrix4x4f first, second;
    const bool systemInWorld = !settings.moveWithTransform;
    const bool transform = ModuleSpaceTransform(systemInWorld, inWorldSpace, state.localToWorld, first);
    if (transform)
        ModuleSpaceTransform(!systemInWorld, systemInWorld, state.localToWorld, second);
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    for (size_t i = from; i < to; ++i)
    {
        Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
        if (transform)
            v = Rotate(first, v);
        const float t = NormalizedAge(ps, i);
        const Vector3f r = RandomFactors(ps.randomSeed[i] + 0x13371337u);
        for (int a = 0; a < 3; ++a)
        {
            const float c = v[a];
            // The limit is applied to the absolute value and the sign is put back, so both
            // directions are held alike: -8 with limit 3 and dampen 1 becomes -3.
            const float sign = c >= 0.0f ? 1.0f : -1.0f;
            v[a] = sign * DampedLimit(std::fabs(c), curves[a]->Evaluate(t, r[a]), dampen);
        }
        Vector3f d = v - ps.animatedVelocity[i];
        if (transform)
            d = Rotate(second, d);
        ps.velocity[i] = d;
    }
}

// ----- One pass of a step -----------------------------------------------------------------------------

namespace
{
// Velocity over lifetime where its curves are not constants, taken into the simulation's space if one is given.
inline Vector3f VelocityCurvesAt(const VelocityModule& velocity, AxisKind kind, const Matrix4x4f* space,
                                 const ParticleBuffer& ps, size_t i)
{
    // Age, salt and formulas match VelocityModule::Update, so a particle has the same curve
    // velocity whichever of the two runs. A change to one has to be made to the other.
    const float t = NormalizedAge(ps, i);
    const Vector3f r = RandomFactors(ps.randomSeed[i] + 0xE0FBD834u);
    const Vector3f w(EvaluateAxis(velocity.x, kind, t, r.x), EvaluateAxis(velocity.y, kind, t, r.y),
                     EvaluateAxis(velocity.z, kind, t, r.z));
    return space ? Rotate(*space, w) : w;
}

// Force over lifetime where it is drawn again each frame or its curves are not constants, taken into the
// simulation's space if one is given.
inline Vector3f ForceCurvesAt(ForceModule& force, AxisKind kind, bool perFrame, const Matrix4x4f* space,
                              const ParticleBuffer& ps, size_t i)
{
    const float t = NormalizedAge(ps, i);
    Vector3f f;
    if (perFrame)
    {
        // Three draws per particle in index order, as in ForceModule::Update, so both routes use
        // up the generator's sequence alike.
        const float rx = force.random.GetFloat(), ry = force.random.GetFloat(), rz = force.random.GetFloat();
        f = Vector3f(force.x.Evaluate(t, rx), force.y.Evaluate(t, ry), force.z.Evaluate(t, rz));
    }
    else
    {
        const Vector3f r = RandomFactors(ps.randomSeed[i] + 0x12460F3Bu);
        f = Vector3f(EvaluateAxis(force.x, kind, t, r.x), EvaluateAxis(force.y, kind, t, r.y),
                     EvaluateAxis(force.z, kind, t, r.z));
    }
    return space ? Rotate(*space, f) : f;
}

// What a pass works out once for every particle: the modules' constants and choices, read into locals
// as the particles' stores could otherwise alias the settings.
struct OnePassConstants
{
    // Filled by UpdateParticlesInOnePass. Its pointers refer to the modules and to matrices on
    // that function's stack, so it must not outlive the call.
    Vector3f gravityStep;
    bool gravity;
    bool rotation;
    const MinMaxCurve* spin;
    bool spinConstant, spinPolynomial, spinRandom;
    float spinValue;
    OptimizedPolynomialCurve spinMax, spinMin;
    const VelocityModule* velocity;
    AxisKind velocityKind;
    bool velocityEnabled, velocityConstant;
    // Already in the simulation's space, while curve values are rotated for each particle through
    // the matrix below, which is null if the spaces agree. The force fields follow the same
    // scheme.
    Vector3f velocityValue;
    const Matrix4x4f* velocityCurveSpace;
    ForceModule* force;
    AxisKind forceKind;
    bool forceEnabled, forcePerFrame, forceConstant;
    Vector3f forceValue;
    const Matrix4x4f* forceCurveSpace;
    const MinMaxCurve* limit;
    bool clampEnabled, limitConstant;
    float limitValue, dampen;
};

// The rotation module's spin speed: EvaluateModuleCurve without a call where the curve is a constant or its
// polynomials, and without the particle's random factor or age where the form does not read them.
inline float SpinAt(const OnePassConstants& k, const ParticleBuffer& ps, size_t i)
{
    if (k.spinConstant)
        return k.spinValue;
    const float t = NormalizedAge(ps, i);
    if (k.spinPolynomial)
    {
        if (k.spinRandom)
        {
            const float f = RandomFromSeed(ps.randomSeed[i], 0x6AED452Eu);
            // Has to stay the same blend, with the same salt, as EvaluateModuleCurve gives
            // RotationModule::Update; otherwise particles would spin differently on the two
            // routes.
            return (1.0f - f) * k.spinMin.Evaluate(t) + f * k.spinMax.Evaluate(t);
        }
        return k.spinMax.Evaluate(t);
    }
    return EvaluateModuleCurve(*k.spin, t, RandomFromSeed(ps.randomSeed[i], 0x6AED452Eu));
}

// The pass's loop with its two largest choices fixed when it is compiled: whether any module changes a
// particle's speed (gravity, velocity, force or the limit) and whether particles spin. A still set then
// neither reads back nor stores its speeds, and tests no module's flag per particle.
template <bool kMoves, bool kSpins>
size_t RunOnePass(const OnePassConstants& k, ParticleBuffer& ps, size_t from, size_t count, float dt)
{
    Vector3f* const position = ps.position.data();
    Vector3f* const speed = ps.velocity.data();
    Vector3f* const animated = ps.animatedVelocity.data();
    float* const lifetime = ps.lifetime.data();
    float* const angle = ps.rotation.data();
    const bool rotation = kSpins && k.rotation;
    // The buffer's count stands for no particle having expired.
    size_t expired = count;
    for (size_t i = from; i < count; ++i)
    {
        // The initial module.
        Vector3f v = speed[i];
        // Starting from zero replaces the clearing of the animated velocity that
        // InitialModule::Update does on the separate route.
        Vector3f a(0, 0, 0);
        if constexpr (kMoves)
        {
            if (k.gravity)
                v += k.gravityStep;
        }
        float spinSpeed = 0.0f;
        // Rotation over lifetime.
        if (rotation)
            spinSpeed += SpinAt(k, ps, i);
        if constexpr (kMoves)
        {
            // Velocity over lifetime.
            if (k.velocityEnabled)
                a += k.velocityConstant ? k.velocityValue
                                        : VelocityCurvesAt(*k.velocity, k.velocityKind, k.velocityCurveSpace, ps, i);
            // Force over lifetime.
            if (k.forceEnabled)
            {
                // A force redrawn each frame takes the drawing path even when its curves are
                // constants, as it does in ForceModule::Update, so the generator advances the same
                // way.
                const bool drawn = k.forcePerFrame || !k.forceConstant;
                v += (drawn ? ForceCurvesAt(*k.force, k.forceKind, k.forcePerFrame, k.forceCurveSpace, ps, i)
                            : k.forceValue) *
                     dt;
            }
            // The speed limit on the magnitude.
            if (k.clampEnabled)
                v = LimitedSpeed(v, a, k.limitConstant ? k.limitValue : SpeedLimitAt(*k.limit, ps, i), k.dampen);
            speed[i] = v;
        }
        // Stored even when nothing moves, so that the zero replaces any older value; the mapping
        // from speed reads this array too.
        animated[i] = a;
        // The spin speed is not stored: every path that reads it works it out again earlier in the same
        // step, so its array is not streamed.
        // Ageing, and the move of a particle that lives on.
        const float life = lifetime[i] - dt;
        lifetime[i] = life;
        // The test is strict: a particle whose life reaches exactly 0 is still moved in this step
        // and expires in the next one with a positive dt.
        if (life < 0.0f)
        {
            // The index only rises, so the minimum keeps the first expired particle. Expired ones
            // are not removed here; they stay in place with a negative lifetime, and the caller
            // learns where to begin.
            expired = std::min(expired, i);
            continue;
        }
        // Uses the velocity just updated in this step, so gravity, force and the limit affect the
        // position at once.
        position[i] += (v + a) * dt;
        if constexpr (kSpins)
            angle[i] += dt * spinSpeed;
    }
    return expired;
}
} // namespace

// Handles the particles from the given index to the end of the buffer and reports the first
// expired one, or the count if there is none. A return of false means that nothing was touched,
// firstExpired included, and that the caller has to update the modules separately.
bool UpdateParticlesInOnePass(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                              const ParticleStepModules& modules, ParticleBuffer& ps, size_t from, float dt,
                              size_t& firstExpired)
{
    const ClampVelocityModule& clamp = modules.clamp;
    // The loop knows only the magnitude limit, so separate limits per axis are turned down before
    // anything is written.
    if (clamp.enabled && clamp.separateAxis)
        return false;
    const size_t count = ps.GetParticleCount();
    const bool spins = ps.GetUsesRotationalSpeed();

    OnePassConstants k;
    k.gravityStep = state.gravity * dt;
    // The same threshold as in InitialModule::Update, so gravity is dropped in the same cases on
    // both routes.
    k.gravity = SqrMagnitude(k.gravityStep) >= 1e-8f;
    k.rotation = modules.rotation.enabled && spins;
    const MinMaxCurve& spin = modules.rotation.curve;
    k.spin = &spin;
    k.spinConstant = spin.minMaxState == kMMCScalar;
    k.spinPolynomial = spin.isOptimizedCurve;
    k.spinRandom = spin.minMaxState == kMMCTwoCurves || spin.minMaxState == kMMCTwoConstants;
    k.spinValue = spin.scalar;
    k.spinMax = spin.polyMax;
    k.spinMin = spin.polyMin;

    const VelocityModule& velocity = modules.velocity;
    // Filled only if the module is enabled, as the test below stops before the call otherwise; it
    // is read only when velocityTransform is true.
    Matrix4x4f velocitySpace;
    const bool velocityTransform =
        velocity.enabled &&
        ModuleSpaceTransform(!settings.moveWithTransform, velocity.inWorldSpace, state.localToWorld, velocitySpace);
    k.velocity = &velocity;
    // A disabled module's curves are not examined. The constant kind is just a placeholder, since
    // the loop tests the enabled flag before using it.
    k.velocityKind = velocity.enabled ? ChooseAxisKind(velocity.x, velocity.y, velocity.z) : kAxisConstant;

    ForceModule& force = modules.force;
    Matrix4x4f forceSpace;
    const bool forceTransform =
        force.enabled && ModuleSpaceTransform(!settings.moveWithTransform, force.inWorldSpace, state.localToWorld, forceSpace);
    k.force = &force;
    k.forceKind = force.enabled ? ChooseAxisKind(force.x, force.y, force.z) : kAxisConstant;

    // Constant vectors are the same for every particle: taken into the simulation's space once (the
    // same product each particle's pass would make).
    k.velocityEnabled = velocity.enabled;
    k.velocityConstant = k.velocityKind == kAxisConstant;
    k.velocityValue = Vector3f(velocity.x.scalar, velocity.y.scalar, velocity.z.scalar);
    if (velocityTransform)
        k.velocityValue = Rotate(velocitySpace, k.velocityValue);
    k.forceEnabled = force.enabled;
    k.forcePerFrame = force.randomizePerFrame;
    k.forceConstant = k.forceKind == kAxisConstant;
    k.forceValue = Vector3f(force.x.scalar, force.y.scalar, force.z.scalar);
    if (forceTransform)
        k.forceValue = Rotate(forceSpace, k.forceValue);
    k.velocityCurveSpace = velocityTransform ? &velocitySpace : nullptr;
    k.forceCurveSpace = forceTransform ? &forceSpace : nullptr;
    k.limit = &clamp.magnitude;
    k.clampEnabled = clamp.enabled;
    k.limitConstant = clamp.magnitude.minMaxState == kMMCScalar;
    k.limitValue = clamp.magnitude.scalar;
    k.dampen = clamp.dampen;

    // Velocity over lifetime counts even though it changes only the animated part, because the
    // loop variant without movement skips that module as well. The limit counts because it can
    // change a speed with no other module active.
    const bool moves = k.gravity || k.velocityEnabled || k.forceEnabled || k.clampEnabled;
    if (moves)
        firstExpired = spins ? RunOnePass<true, true>(k, ps, from, count, dt) : RunOnePass<true, false>(k, ps, from, count, dt);
    else
        firstExpired = spins ? RunOnePass<false, true>(k, ps, from, count, dt) : RunOnePass<false, false>(k, ps, from, count, dt);
    return true;
}
