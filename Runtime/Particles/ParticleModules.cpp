#include "Runtime/Particles/ParticleModules.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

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
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Textures/TriangleStrips.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
std::atomic<uint32_t> gParticleSeedCounter{0};

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

// The initial module's order of tests: two constants first, then the scalar, the polynomials, the curves.
float EvaluateInitialCurve(const MinMaxCurve& c, float t, float f)
{
    if (c.minMaxState == kMMCTwoConstants)
        return (1.0f - f) * (FirstKeyValue(c.minCurve) * c.scalar) + f * (FirstKeyValue(c.maxCurve) * c.scalar);
    if (c.minMaxState == kMMCScalar)
        return c.scalar;
    if (c.isOptimizedCurve)
        return (1.0f - f) * c.polyMin.Evaluate(t) + f * c.polyMax.Evaluate(t);
    float v = c.maxCurve.Evaluate(t) * c.scalar;
    if (c.minMaxState == kMMCTwoCurves)
        v = f * v + (1.0f - f) * (c.minCurve.Evaluate(t) * c.scalar);
    return v;
}

float NormalizedAge(const ParticleBuffer& ps, size_t i)
{
    return (ps.startLifetime[i] - ps.lifetime[i]) / ps.startLifetime[i];
}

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

Vector3f UnitSpherePoint(Rand& random)
{
    const float f1 = random.GetFloat();
    const float f2 = random.GetFloat();
    const float z = (1.0f - f1) - f1;
    const float theta = f2 * 0.0f + (1.0f - f2) * kTwoPi;
    const float r = std::sqrt(1.0f - z * z);
    return Vector3f(r * std::cos(theta), r * std::sin(theta), z);
}

Vector2f DiscPoint(Rand& random)
{
    const float f1 = random.GetFloat();
    const float f2 = random.GetFloat();
    const float theta = (1.0f - f1) * kTwoPi;
    const float rho = std::sqrt(f2 * 0.0f + (1.0f - f2));
    return Vector2f(rho * std::cos(theta), rho * std::sin(theta));
}

Vector2f CirclePoint(Rand& random)
{
    const float theta = (1.0f - random.GetFloat()) * kTwoPi;
    const Vector2f e(std::cos(theta), std::sin(theta));
    const float len = std::sqrt(e.x * e.x + e.y * e.y);
    return len > 1e-5f ? Vector2f(e.x / len, e.y / len) : Vector2f(0, 0);
}

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float len = Magnitude(v);
    return len > 1e-5f ? v / len : Vector3f(0, 0, 0);
}

Vector3f Rotate(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                    m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

// A colour module's colour at key T of its gradient's optimised tables; the particle's seed and the
// module's salt pick between the two gradients or colours (drawn only where there are two).
inline uint32_t GradientColorAt(const MinMaxGradient& gradient, const OptimizedGradient& maxTable,
                                const OptimizedGradient& minTable, uint32_t T, uint32_t seed, uint32_t salt)
{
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

uint32_t ResolveParticleSeed(uint32_t storedSeed)
{
    return storedSeed != 0 ? storedSeed : gParticleSeedCounter.fetch_add(1) + 1;
}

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
    rate.BuildOptimized(rate.scalar);
}

void EmissionModule::CheckConsistency()
{
    rate.scalar = rate.scalar > 0.0f ? rate.scalar : 0.0f;
    rate.BuildOptimized(rate.scalar);
    // The table has four entries; a larger stored count would read past it.
    m_BurstCount = std::min<uint8_t>(m_BurstCount, kMaxBursts);
    for (int i = 0; i < m_BurstCount; ++i)
        time[i] = std::max(time[i], 0.0f);
}

float EmissionModule::RateAt(float x) const
{
    if (rate.minMaxState == kMMCScalar)
        return rate.scalar;
    if (rate.minMaxState == kMMCTwoConstants)
        return rate.scalar * FirstKeyValue(rate.maxCurve);
    return rate.isOptimizedCurve ? rate.polyMax.Evaluate(x) : rate.maxCurve.Evaluate(x) * rate.scalar;
}

void EmissionModule::Emit(float& interval, float& accumulator, int& count, int& rateCount,
                          const Vector3f& emitterVelocity, float t0, float t1, float dt, float length) const
{
    float n;
    const bool timeMode = m_Type == 0;
    const float a = std::max(t1, 0.0f), b = std::max(t0, 0.0f);
    if (!timeMode)
        n = Magnitude(emitterVelocity) * dt * std::max(RateAt(t1 / length), 0.0f);
    else if (a < b)
        n = a * std::max(RateAt(a / length), 0.0f) + (length - b) * std::max(RateAt(1.0f), 0.0f);
    else
        n = (a - b) * std::max(RateAt(a / length), 0.0f);
    interval = n >= 0.0001f ? 1.0f / n : 1.0f;
    const float s = n + accumulator;
    // Far beyond any particle cap; keeps the integer conversion defined for absurd rates.
    const int k = s < 1e9f ? int(s) : 1000000000;
    accumulator = s - float(k);
    count = rateCount = k;
    if (!timeMode)
        return;
    const int bursts = std::min<int>(m_BurstCount, kMaxBursts);
    for (int i = 0; i < bursts; ++i)
    {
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
    startLifetime.scalar = startLifetime.scalar < 0.05f ? 0.05f : std::min(startLifetime.scalar, 100000.0f);
    startLifetime.BuildOptimized();
    startSize.scalar = startSize.scalar > 0.0f ? startSize.scalar : 0.0f;
    startSize.BuildOptimized();
    maxNumParticles = maxNumParticles > 0 ? maxNumParticles : 0;
}

void InitialModule::ResetSeed(const ParticleSystemSettings& settings)
{
    random.SetSeed(ResolveParticleSeed(settings.randomSeed));
}

Vector3f InitialModule::GetGravity(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state) const
{
    float raw[3];
    GetIPhysics().GetGravity(raw);
    Vector3f g(raw[0] * gravityModifier, raw[1] * gravityModifier, raw[2] * gravityModifier);
    if (settings.moveWithTransform)
    {
        Matrix3x3f m(state.localToWorld);
        m.Invert();
        g = Vector3f(m.Get(0, 0) * g.x + m.Get(0, 1) * g.y + m.Get(0, 2) * g.z,
                     m.Get(1, 0) * g.x + m.Get(1, 1) * g.y + m.Get(1, 2) * g.z,
                     m.Get(2, 0) * g.x + m.Get(2, 1) * g.y + m.Get(2, 2) * g.z);
    }
    return g;
}

void InitialModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                           ParticleBuffer& ps, size_t from, size_t to, float dt) const
{
    const Vector3f d = GetGravity(settings, state) * dt;
    if (SqrMagnitude(d) >= 1e-8f)
        for (size_t i = from; i < to; ++i)
            ps.velocity[i] += d;
    std::fill(ps.animatedVelocity.begin() + from, ps.animatedVelocity.begin() + to, Vector3f(0, 0, 0));
    if (ps.GetUsesRotationalSpeed())
        std::fill(ps.rotationalSpeed.begin() + from, ps.rotationalSpeed.begin() + to, 0.0f);
}

void InitialModule::Start(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState&,
                          ParticleBuffer& ps, const Matrix4x4f& m, size_t from, float t)
{
    const float tSys = t / settings.lengthInSec;
    const uint32_t T = TimeToKey(tSys);
    const Vector3f direction(m[8], m[9], m[10]);
    const Vector3f origin(m[12], m[13], m[14]);
    const size_t count = ps.GetParticleCount();
    for (size_t i = from; i < count; ++i)
    {
        const uint32_t u = random.Get();
        const float f = Rand::ToFloat(u);
        const uint32_t r8 = (u >> 15) & 0xFFu;
        uint32_t color;
        switch (startColor.minMaxState)
        {
        case kMMGGradient: color = EvaluateGradient(startColor.maxGradient, T); break;
        case kMMGTwoColors: color = Lerp8(startColor.minColor.GetUInt32(), startColor.maxColor.GetUInt32(), r8); break;
        case kMMGTwoGradients: color = EvaluateTwoGradients(startColor, tSys, r8); break;
        default: color = startColor.maxColor.GetUInt32(); break;
        }
        float size = EvaluateInitialCurve(startSize, tSys, f);
        if (!(size > 0.0f))
            size = 0.0f;
        float life = EvaluateInitialCurve(startLifetime, tSys, f);
        if (!(life > 0.0f))
            life = 0.0f;
        const float angle = EvaluateInitialCurve(startRotation, tSys, f);

        ps.position[i] = origin;
        ps.velocity[i] = direction;
        ps.animatedVelocity[i] = Vector3f(0, 0, 0);
        ps.lifetime[i] = ps.startLifetime[i] = life;
        ps.size[i] = size;
        ps.rotation[i] = angle;
        if (ps.GetUsesRotationalSpeed())
            ps.rotationalSpeed[i] = 0.0f;
        ps.color[i].SetUInt32(color);
        ps.randomSeed[i] = random.Get();
        if (ps.GetUsesAxisOfRotation())
            ps.axisOfRotation[i] = Vector3f(0, 0, 1);
        for (int k = 0; k < ps.GetNumEmitAccumulators(); ++k)
            ps.emitAccumulator[k][i] = 0.0f;
    }
}

// ----- Shape -----------------------------------------------------------------------------------------

ShapeModule::ShapeModule() : ParticleSystemModule(true) {}

void ShapeModule::CheckConsistency()
{
    type = std::clamp(type, 0, 9);
    placementMode = std::clamp(placementMode, 0, 2);
    angle = angle < 0.0f ? 0.0f : std::min(angle, 90.0f);
    radius = radius > 0.01f ? radius : 0.01f;
    length = length > 0.0f ? length : 0.0f;
    boxX = boxX > 0.0f ? boxX : 0.0f;
    boxY = boxY > 0.0f ? boxY : 0.0f;
    boxZ = boxZ > 0.0f ? boxZ : 0.0f;
}

void ShapeModule::AwakeFromLoad(ParticleSystem* system, const ParticleSystemSettings& settings)
{
    owner = system;
    if (meshUser == nullptr)
        meshUser.reset(new MeshUserNode(system));
    meshUser->RemoveFromList();
    cachedMesh = m_Mesh;
    if (cachedMesh != nullptr)
        meshUser->InsertInList(*cachedMesh);
    BuildMeshCache();
    ResetSeed(settings);
}

void ShapeModule::ResetSeed(const ParticleSystemSettings& settings)
{
    random.SetSeed(ResolveParticleSeed(settings.randomSeed));
}

void ShapeModule::PlaceParticle(const Matrix4x4f& m, const Vector3f& scale, ParticleBuffer& ps, size_t i, Vector3f p,
                                Vector3f direction, bool randomize)
{
    if (randomize)
        direction = UnitSpherePoint(random);
    direction = NormalizedOrZero(direction);
    p = Scale(p, scale);
    const Vector3f translation(m[12], m[13], m[14]);
    const Vector3f o = m.MultiplyPoint3(p) - translation;
    ps.position[i] += o;
    ps.velocity[i] = Rotate(m, direction * Magnitude(ps.velocity[i]));
    if (ps.GetUsesAxisOfRotation())
    {
        Vector3f c = Cross(Vector3f(0, 0, 1), direction);
        if (double(SqrMagnitude(c)) <= 0.01)
        {
            c = Cross(Vector3f(0, 0, 1), o);
            if (double(SqrMagnitude(c)) <= 0.01)
                c = Vector3f(0, 1, 0);
        }
        ps.axisOfRotation[i] = c / Magnitude(c);
    }
}

void ShapeModule::Start(const ParticleSystemSettings&, const ParticleSystemRuntimeState& state, ParticleBuffer& ps,
                        const Matrix4x4f& m, size_t from, float)
{
    const float a = ((angle / 360.0f) * 2.0f) * kPi;
    const float sinA = std::sin(a), cosA = std::cos(a);
    const Vector3f& S = state.emitterScale;
    const size_t count = ps.GetParticleCount();
    for (size_t i = from; i < count; ++i)
    {
        switch (type)
        {
        case kShapeSphere:
        case kShapeHemisphere:
        {
            const float f1 = random.GetFloat(), f2 = random.GetFloat(), f3 = random.GetFloat();
            const float z = (1.0f - f1) - f1;
            const float theta = f2 * 0.0f + (1.0f - f2) * kTwoPi;
            const float r = std::sqrt(1.0f - z * z);
            const float s = std::pow(f3, 0.33333334f);
            Vector3f p(radius * ((r * std::cos(theta)) * s), radius * (s * (r * std::sin(theta))), radius * (s * z));
            if (type == kShapeHemisphere && p.z < 0.0f)
                p.z = -p.z;
            PlaceParticle(m, S, ps, i, p, p, randomDirection);
            break;
        }
        case kShapeSphereShell:
        case kShapeHemisphereShell:
        {
            Vector3f p = UnitSpherePoint(random) * radius;
            if (type == kShapeHemisphereShell && p.z < 0.0f)
                p.z = -p.z;
            PlaceParticle(m, S, ps, i, p, p, randomDirection);
            break;
        }
        case kShapeCone:
        {
            const Vector2f d = DiscPoint(random);
            const Vector2f d2 = randomDirection ? DiscPoint(random) : d;
            PlaceParticle(m, S, ps, i, Vector3f(radius * d.x, radius * d.y, 0.0f),
                          Vector3f(sinA * d2.x, sinA * d2.y, cosA), false);
            break;
        }
        case kShapeBox:
        {
            const Vector3f h = Vector3f(boxX, boxY, boxZ) * 0.5f;
            const float f1 = random.GetFloat(), f2 = random.GetFloat(), f3 = random.GetFloat();
            const Vector3f p(h.x * (1.0f - f1) - h.x * f1, h.y * (1.0f - f2) - h.y * f2, h.z * (1.0f - f3) - h.z * f3);
            PlaceParticle(m, S, ps, i, p, Vector3f(0, 0, 1), randomDirection);
            break;
        }
        case kShapeConeShell:
        {
            const Vector2f e = CirclePoint(random);
            const Vector2f d2 = randomDirection ? DiscPoint(random) : e;
            PlaceParticle(m, S, ps, i, Vector3f(radius * e.x, radius * e.y, 0.0f),
                          Vector3f(sinA * d2.x, sinA * d2.y, cosA), false);
            break;
        }
        case kShapeConeVolume:
        {
            const Vector2f d = DiscPoint(random);
            const float f3 = random.GetFloat();
            const Vector3f base(radius * d.x, radius * d.y, 0.0f);
            const Vector3f direction(sinA * d.x, sinA * d.y, cosA);
            const Vector3f p = base + NormalizedOrZero(direction) * (length * f3);
            PlaceParticle(m, S, ps, i, p, direction, randomDirection);
            break;
        }
        case kShapeConeVolumeShell:
        {
            const Vector2f e = CirclePoint(random);
            const float f2 = random.GetFloat();
            const Vector3f base(radius * e.x, radius * e.y, 0.0f);
            const Vector3f direction(sinA * e.x, sinA * e.y, cosA);
            const Vector3f p = base + NormalizedOrZero(direction) * (length * f2);
            PlaceParticle(m, S, ps, i, p, direction, randomDirection);
            break;
        }
        case kShapeMesh:
        {
            if (!HasMeshCache())
                break;
            Vector3f p, n;
            ColorRGBA32 vertexColor;
            if (placementMode == 0)
            {
                const ParticleMeshVertex& v = meshVertices[random.Get() % meshVertices.size()];
                p = v.position;
                n = v.normal;
                vertexColor = v.color;
            }
            else
                SampleMesh(p, n, vertexColor, meshVertices.data(), meshTriangles.data(), meshTriangles.size(),
                           totalArea, random, placementMode == 1);
            PlaceParticle(m, S, ps, i, p, n, randomDirection);
            ps.color[i].SetUInt32(ModulateColor(ps.color[i].GetUInt32(), vertexColor.GetUInt32()));
            break;
        }
        default: break;
        }
    }
}

void ShapeModule::GetShapeBounds(Vector3f& boxMin, Vector3f& boxMax, const Vector3f& S, float nearDistance,
                                 float farDistance) const
{
    const float r = radius;
    const float a = ((angle / 360.0f) * 2.0f) * kPi;
    const float sinA = std::sin(a), cosA = std::cos(a);
    switch (type)
    {
    case kShapeHemisphere:
    case kShapeHemisphereShell: boxMin = Vector3f(-r, -r, 0); boxMax = Vector3f(r, r, r); break;
    case kShapeCone:
    case kShapeConeShell: boxMin = Vector3f(-r, -r, -0.0f); boxMax = Vector3f(r, r, 0); break;
    case kShapeBox:
        boxMax = Vector3f(boxX, boxY, boxZ) * 0.5f;
        boxMin = -boxMax;
        break;
    case kShapeMesh: boxMin = boxMax = Vector3f(0, 0, 0); break;
    case kShapeConeVolume:
    case kShapeConeVolumeShell:
    {
        const float c = r + length * sinA;
        boxMin = Vector3f(-c, -c, -0.0f);
        boxMax = Vector3f(c, c, length * cosA);
        break;
    }
    case kShapeSphere:
    case kShapeSphereShell: boxMin = Vector3f(-r, -r, -r); boxMax = Vector3f(r, r, r); break;
    default: break;
    }
    boxMin = Scale(boxMin, S);
    boxMax = Scale(boxMax, S);

    const float inf = INFINITY;
    Vector3f dmin(inf, inf, inf), dmax(-inf, -inf, -inf);
    const bool cone = type == kShapeCone || type == kShapeConeShell;
    if (randomDirection)
    {
        if (cone)
        {
            dmin = Vector3f(-sinA, -sinA, 0);
            dmax = Vector3f(sinA, sinA, 1);
        }
        else
        {
            dmin = Vector3f(-1, -1, -1);
            dmax = Vector3f(1, 1, 1);
            nearDistance = std::fabs(nearDistance);
            farDistance = std::fabs(farDistance);
        }
    }
    else
        switch (type)
        {
        case kShapeSphere:
        case kShapeSphereShell:
        case kShapeMesh: dmin = Vector3f(-1, -1, -1); dmax = Vector3f(1, 1, 1); break;
        case kShapeHemisphere:
        case kShapeHemisphereShell: dmin = Vector3f(-1, -1, 0); dmax = Vector3f(1, 1, 1); break;
        case kShapeBox: dmin = Vector3f(0, 0, 0); dmax = Vector3f(0, 0, 1); break;
        case kShapeCone:
        case kShapeConeShell:
        case kShapeConeVolume:
        case kShapeConeVolumeShell: dmin = Vector3f(-sinA, -sinA, 0); dmax = Vector3f(sinA, sinA, 1); break;
        default: break;
        }
    for (int k = 0; k < 3; ++k)
    {
        float& lo = (&boxMin.x)[k];
        float& hi = (&boxMax.x)[k];
        const float dl = (&dmin.x)[k], dh = (&dmax.x)[k];
        const float newLo = std::min({nearDistance * dh, nearDistance * dl, lo + farDistance * dl, lo});
        const float newHi = std::max({hi, hi + farDistance * dh, nearDistance * dl, nearDistance * dh});
        lo = newLo;
        hi = newHi;
    }
}

// ----- Colour ----------------------------------------------------------------------------------------

void ColorModule::Update(const ParticleBuffer& ps, ColorRGBA32* colors, size_t from, size_t to) const
{
    OptimizedGradient maxTable, minTable;
    gradient.BuildOptimized(maxTable, minTable);
    for (size_t i = from; i < to; ++i)
    {
        const uint32_t T = TimeToKey(NormalizedAge(ps, i));
        const uint32_t g = GradientColorAt(gradient, maxTable, minTable, T, ps.randomSeed[i], 0x591BC05Cu);
        colors[i].SetUInt32(ModulateColor(colors[i].GetUInt32(), g));
    }
}

void ColorBySpeedModule::CheckConsistency()
{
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
        const uint32_t T = MappedSpeedKey(ps, i, scale, offset);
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
        const float v = EvaluateModuleCurve(curve, MappedSpeed(ps, i, scale, offset),
                                            RandomFromSeed(ps.randomSeed[i], 0xF3857F6Fu));
        sizes[i] = v > 0.0f ? sizes[i] * v : 0.0f;
    }
}

void RotationModule::Update(const ParticleSystemSettings&, const ParticleSystemRuntimeState&, ParticleBuffer& ps,
                            size_t from, size_t to) const
{
    if (!ps.GetUsesRotationalSpeed())
        return;
    for (size_t i = from; i < to; ++i)
        ps.rotationalSpeed[i] +=
            EvaluateModuleCurve(curve, NormalizedAge(ps, i), RandomFromSeed(ps.randomSeed[i], 0x6AED452Eu));
}

void RotationBySpeedModule::CheckConsistency()
{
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
        const int c = int(cycles);
        cycles = c > 1 ? float(c) : 1.0f;
    }
    else if (cycles < 0.0f)
        cycles = 1.0f;
    rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
    frameOverTime.scalar = frameOverTime.scalar < 0.0f ? 0.0f : std::min(frameOverTime.scalar, 1.0f);
    frameOverTime.BuildOptimized();
}

void UVModule::Update(const ParticleBuffer& ps, float* frames, size_t from, size_t to) const
{
    if (animationType == 0)
    {
        for (size_t i = from; i < to; ++i)
        {
            const float x = EvaluateModuleCurve(frameOverTime, NormalizedAge(ps, i),
                                                RandomFromSeed(ps.randomSeed[i], 0x13740583u)) *
                            cycles;
            frames[i] = x - std::floor(x);
        }
        return;
    }
    if (animationType != 1)
        return;
    const float rowSpan = (1.0f / float(int64_t(tilesX) * tilesY)) * float(tilesX);
    const float fixedStart = rowSpan * std::floor(float(tilesY) * (float(rowIndex) * rowSpan));
    for (size_t i = from; i < to; ++i)
    {
        float rowStart = fixedStart;
        if (randomRow)
            rowStart = rowSpan * std::floor(float(tilesY) * RandomFromSeed(ps.randomSeed[i], 0xAF502044u));
        const float x =
            cycles * EvaluateModuleCurve(frameOverTime, NormalizedAge(ps, i), RandomFromSeed(ps.randomSeed[i], 0x13740583u));
        const float frac = x - std::floor(x);
        frames[i] = (1.0f - frac) * rowStart + frac * (rowSpan + rowStart);
    }
}

// ----- Velocity, force and the speed limit -----------------------------------------------------------

namespace
{
// The matrix taking module vectors into the simulation space; false when the spaces agree.
bool ModuleSpaceTransform(bool systemInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld, Matrix4x4f& m)
{
    if (systemInWorld == moduleInWorld)
    {
        m.SetIdentity();
        return false;
    }
    if (systemInWorld)
        m = localToWorld;
    else if (!Matrix4x4f::Invert_General3D(localToWorld, m))
        for (int k = 0; k < 16; ++k)
            m[k] = 0.0f;
    return true;
}

// How all three axes are evaluated, chosen once per update.
enum AxisKind
{
    kAxisConstant,
    kAxisRandomPolynomial,
    kAxisPolynomial,
    kAxisCurve,
};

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

Vector3f RandomFactors(uint32_t seed)
{
    Rand r(seed);
    const float x = r.GetFloat(), y = r.GetFloat(), z = r.GetFloat();
    return Vector3f(x, y, z);
}

// The damped limit of a non-negative speed.
float DampedLimit(float s, float limit, float dampen)
{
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
            const Vector3f r = RandomFactors(ps.randomSeed[i] + 0xE0FBD834u);
            v = Vector3f(EvaluateAxis(x, kind, t, r.x), EvaluateAxis(y, kind, t, r.y), EvaluateAxis(z, kind, t, r.z));
        }
        if (transform)
            v = Rotate(m, v);
        ps.animatedVelocity[i] += v;
    }
}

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
    for (MinMaxCurve* c : {&x, &y, &z, &magnitude})
    {
        c->scalar = c->scalar > 0.0f ? c->scalar : 0.0f;
        c->BuildOptimized();
    }
}

void ClampVelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                 ParticleBuffer& ps, size_t from, size_t to) const
{
    if (!separateAxis)
    {
        // A constant limit needs neither the age nor the particle's random factor.
        const auto limitAt = [&](size_t i) -> float {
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
        };
        for (size_t i = from; i < to; ++i)
        {
            const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
            const float limit = limitAt(i);
            float s = Magnitude(v);
            const Vector3f u = s > 0.00001f ? v / s : Vector3f(0, 0, 0);
            s = DampedLimit(s, limit, dampen);
            ps.velocity[i] = u * s - ps.animatedVelocity[i];
        }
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
            const float sign = c >= 0.0f ? 1.0f : -1.0f;
            v[a] = sign * DampedLimit(std::fabs(c), curves[a]->Evaluate(t, r[a]), dampen);
        }
        Vector3f d = v - ps.animatedVelocity[i];
        if (transform)
            d = Rotate(second, d);
        ps.velocity[i] = d;
    }
}

// ----- Plane collisions ------------------------------------------------------------------------------

void CollisionModule::CheckConsistency()
{
    dampen = dampen < 0.0f ? 0.0f : std::min(dampen, 1.0f);
    energyLossOnCollision = energyLossOnCollision < 0.0f ? 0.0f : std::min(energyLossOnCollision, 1.0f);
    bounce = bounce < 0.0f ? 0.0f : std::min(bounce, 2.0f);
    particleRadius = std::max(particleRadius, 0.01f);
}

void CollisionModule::PreparePlanes(const ParticleSystemSettings& settings, ParticleSystemRuntimeState& state) const
{
    Matrix4x4f m;
    if (settings.moveWithTransform)
        m = state.worldToLocal;
    else
        m.SetIdentity();
    state.collisionPlanes.clear();
    for (const PPtr<Transform>& slot : planes)
    {
        Transform* transform = slot;
        if (transform == nullptr)
            continue;
        Vector3f n = RotateVectorByQuat(transform->GetRotation(), Vector3f(0, 1, 0));
        n = Rotate(m, n);
        const Vector3f p = m.MultiplyPoint3(transform->GetPosition());
        float d = -Dot(n, p);
        float inverseLength;
        n = NormalizeRobust(n, inverseLength);
        d *= inverseLength;
        state.collisionPlanes.push_back(Plane(n, d));
    }
}

void CollisionModule::FreePlanes(ParticleSystemRuntimeState& state)
{
    state.collisionPlanes.clear();
    state.collisionPlanes.shrink_to_fit();
}

// ----- Closed forms for seeking ----------------------------------------------------------------------

void InitialModule::StartProcedural(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                    ParticleBuffer& ps, const ProceduralEmission& record)
{
    Matrix4x4f m;
    if (settings.moveWithTransform)
        m.SetIdentity();
    else
        m = state.localToWorld;
    const float tSys = record.t / settings.lengthInSec;
    const uint32_t T = TimeToKey(tSys);
    const Vector3f direction(m[8], m[9], m[10]);
    const Vector3f origin(m[12], m[13], m[14]);
    for (int32_t k = 0; k < record.count; ++k)
    {
        const uint32_t u = random.Get();
        const float f = Rand::ToFloat(u);
        const uint32_t r8 = (u >> 15) & 0xFFu;
        uint32_t color;
        switch (startColor.minMaxState)
        {
        case kMMGGradient: color = EvaluateGradient(startColor.maxGradient, T); break;
        case kMMGTwoColors: color = Lerp8(startColor.minColor.GetUInt32(), startColor.maxColor.GetUInt32(), r8); break;
        case kMMGTwoGradients: color = EvaluateTwoGradients(startColor, tSys, r8); break;
        default: color = startColor.maxColor.GetUInt32(); break;
        }
        float size = EvaluateInitialCurve(startSize, tSys, f);
        if (!(size > 0.0f))
            size = 0.0f;
        float life = EvaluateInitialCurve(startLifetime, tSys, f);
        if (!(life > 0.0f))
            life = 0.0f;
        const float angle = EvaluateInitialCurve(startRotation, tSys, f);
        const uint32_t seed = random.Get();
        const float spacing = k < record.rateCount ? 1.0f : 0.0f;
        const float remaining = life - record.age - (float(k) + record.accumulator) * record.intervalDt * spacing;
        if (remaining < 0.0f)
            continue;
        const size_t i = ps.GetParticleCount();
        ps.SetParticleCount(i + 1);
        ps.position[i] = origin;
        ps.velocity[i] = direction;
        ps.animatedVelocity[i] = Vector3f(0, 0, 0);
        ps.lifetime[i] = remaining;
        ps.startLifetime[i] = life;
        ps.size[i] = size;
        ps.rotation[i] = angle;
        if (ps.GetUsesRotationalSpeed())
            ps.rotationalSpeed[i] = 0.0f;
        ps.color[i].SetUInt32(color);
        ps.randomSeed[i] = seed;
        if (ps.GetUsesAxisOfRotation())
            ps.axisOfRotation[i] = Vector3f(0, 0, 1);
        for (int a = 0; a < ps.GetNumEmitAccumulators(); ++a)
            ps.emitAccumulator[a][i] = 0.0f;
    }
}

namespace
{
// The integrable forms of one curve: the optimised two-segment pair when it fits, else the general one.
struct IntegratedCurve
{
    bool optimized;
    OptimizedPolynomialCurve optMax, optMin;
    PolynomialCurve max, min;

    IntegratedCurve(const MinMaxCurve& c, bool useOptimized, bool twice) : optimized(useOptimized)
    {
        if (optimized)
        {
            optMax = c.polyMax;
            optMin = c.polyMin;
            if (twice)
            {
                optMax.DoubleIntegrate();
                optMin.DoubleIntegrate();
            }
            else
            {
                optMax.Integrate();
                optMin.Integrate();
            }
            return;
        }
        c.BuildPolynomials(max, min, c.scalar);
        if (twice)
        {
            max.DoubleIntegrate();
            min.DoubleIntegrate();
        }
        else
        {
            max.Integrate();
            min.Integrate();
        }
    }
    float Integral(float t, float r) const
    {
        if (optimized)
            return r * optMax.EvaluateIntegral(t) + (1.0f - r) * optMin.EvaluateIntegral(t);
        return r * max.EvaluateIntegral(t) + (1.0f - r) * min.EvaluateIntegral(t);
    }
    float DoubleIntegral(float t, float r) const
    {
        if (optimized)
            return r * optMax.EvaluateDoubleIntegral(t) + (1.0f - r) * optMin.EvaluateDoubleIntegral(t);
        return r * max.EvaluateDoubleIntegral(t) + (1.0f - r) * min.EvaluateDoubleIntegral(t);
    }
};

bool AllOptimized(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    return x.isOptimizedCurve && y.isOptimizedCurve && z.isOptimizedCurve;
}

void ProceduralBounds(const MinMaxCurve* curves[3], bool twice, bool inWorldSpace, const Matrix4x4f& emitterMatrix,
                      float maxLifetime, Vector3f& boxMin, Vector3f& boxMax)
{
    for (int a = 0; a < 3; ++a)
    {
        const ParticleRange range = twice ? curves[a]->GetDoubleIntegralRange() : curves[a]->GetIntegralRange();
        const float scale = twice ? maxLifetime * maxLifetime : maxLifetime;
        boxMin[a] = twice ? maxLifetime * (maxLifetime * range.min) : range.min * maxLifetime;
        boxMax[a] = twice ? maxLifetime * (maxLifetime * range.max) : range.max * maxLifetime;
        (void)scale;
    }
    if (!inWorldSpace)
        return;
    Matrix4x4f inverse;
    if (!Matrix4x4f::Invert_General3D(emitterMatrix, inverse))
        for (int k = 0; k < 16; ++k)
            inverse[k] = 0.0f;
    const Vector3f centre = (boxMin + boxMax) * 0.5f;
    const Vector3f extent = (boxMax - boxMin) * 0.5f;
    const Vector3f c = inverse.MultiplyPoint3(centre);
    Vector3f e;
    for (int r = 0; r < 3; ++r)
        e[r] = std::fabs(inverse.Get(r, 0)) * extent.x + std::fabs(inverse.Get(r, 1)) * extent.y +
               std::fabs(inverse.Get(r, 2)) * extent.z;
    boxMin = c - e;
    boxMax = c + e;
}
} // namespace

void RotationModule::UpdateProcedural(const ParticleSystemSettings&, ParticleBuffer& ps) const
{
    const IntegratedCurve forms(curve, curve.isOptimizedCurve, false);
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        const float t = NormalizedAge(ps, i);
        const float f = RandomFromSeed(ps.randomSeed[i], 0x6AED452Eu);
        ps.rotation[i] += ps.startLifetime[i] * forms.Integral(t, f);
    }
}

void VelocityModule::UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                      ParticleBuffer& ps) const
{
    Matrix4x4f m;
    const bool transform = ModuleSpaceTransform(!settings.moveWithTransform, inWorldSpace, state.localToWorld, m);
    const bool optimized = AllOptimized(x, y, z);
    const IntegratedCurve fx(x, optimized, false), fy(y, optimized, false), fz(z, optimized, false);
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        const float t = NormalizedAge(ps, i);
        const Vector3f r = RandomFactors(ps.randomSeed[i] + 0xE0FBD834u);
        Vector3f d(fx.Integral(t, r.x), fy.Integral(t, r.y), fz.Integral(t, r.z));
        Vector3f v(x.Evaluate(t, r.x), y.Evaluate(t, r.y), z.Evaluate(t, r.z));
        if (transform)
        {
            d = Rotate(m, d);
            v = Rotate(m, v);
        }
        ps.position[i] += d * ps.startLifetime[i];
        ps.animatedVelocity[i] += v;
    }
}

void VelocityModule::CalculateProceduralBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& emitterMatrix,
                                               float maxLifetime) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    ProceduralBounds(curves, false, inWorldSpace, emitterMatrix, maxLifetime, boxMin, boxMax);
}

void ForceModule::UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                   ParticleBuffer& ps) const
{
    Matrix4x4f m;
    const bool transform = ModuleSpaceTransform(!settings.moveWithTransform, inWorldSpace, state.localToWorld, m);
    const bool optimized = AllOptimized(x, y, z);
    const IntegratedCurve ix(x, optimized, false), iy(y, optimized, false), iz(z, optimized, false);
    const IntegratedCurve dx(x, optimized, true), dy(y, optimized, true), dz(z, optimized, true);
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        const float t = NormalizedAge(ps, i);
        const Vector3f r = RandomFactors(ps.randomSeed[i] + 0x12460F3Bu);
        Vector3f v(ix.Integral(t, r.x), iy.Integral(t, r.y), iz.Integral(t, r.z));
        Vector3f p(dx.DoubleIntegral(t, r.x), dy.DoubleIntegral(t, r.y), dz.DoubleIntegral(t, r.z));
        if (transform)
        {
            v = Rotate(m, v);
            p = Rotate(m, p);
        }
        const float life = ps.startLifetime[i];
        ps.velocity[i] += v * life;
        ps.position[i] += p * (life * life);
    }
}

void ForceModule::CalculateProceduralBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& emitterMatrix,
                                            float maxLifetime) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    ProceduralBounds(curves, true, inWorldSpace, emitterMatrix, maxLifetime, boxMin, boxMax);
}

// ----- Wind ------------------------------------------------------------------------------------------

void ExternalForcesModule::PrepareWindZones(const ParticleSystemSettings&, ParticleSystemRuntimeState& state) const
{
    const TimeManager* timeManager = GetTimeManagerPtr();
    const float time = timeManager != nullptr ? float(timeManager->GetTimeSinceLevelLoad()) : 0.0f;
    const std::vector<WindZone*>& zones = WindManager::GetInstance().GetZones();
    state.windZones.clear();
    state.windZones.reserve(zones.size());
    for (const WindZone* zone : zones)
    {
        Transform* transform = zone->GetGameObjectPtr() != nullptr ? zone->GetGameObject().GetTransformComponent()
                                                                   : nullptr;
        if (transform == nullptr)
            continue;
        const Matrix4x4f m = transform->GetLocalToWorldMatrix();
        ParticleWindZone record;
        record.position = transform->GetPosition();
        record.direction = Vector3f(m[8], m[9], m[10]);
        record.mode = zone->m_Mode;
        record.radius = zone->m_Radius;
        const float a = float(time * kPi) * zone->m_WindPulseFrequency;
        record.strength = zone->m_WindMain * (zone->m_WindPulseMagnitude *
                                                  ((std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a)) * 0.333f) +
                                              1.0f);
        state.windZones.push_back(record);
    }
}

void ExternalForcesModule::FreeWindZones(ParticleSystemRuntimeState& state)
{
    state.windZones.clear();
    state.windZones.shrink_to_fit();
}

void ExternalForcesModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                  ParticleBuffer& ps, size_t from, size_t to, float dt) const
{
    if (state.windZones.empty())
        return;
    Matrix4x4f W;
    W.SetIdentity();
    if (settings.moveWithTransform && !Matrix4x4f::Invert_General3D(state.localToWorld, W))
        for (int k = 0; k < 16; ++k)
            W[k] = 0.0f;
    const Vector3f centre = (state.boundsMin + state.boundsMax) * 0.5f;
    const Vector3f extent = (state.boundsMax - state.boundsMin) * 0.5f;
    const AABB box(centre, extent);
    for (const ParticleWindZone& zone : state.windZones)
    {
        const float s = zone.strength * multiplier;
        const Vector3f c = W.MultiplyPoint3(zone.position);
        if (zone.mode == 0)
        {
            const Vector3f push = Rotate(W, zone.direction) * s * dt;
            for (size_t i = from; i < to; ++i)
                ps.velocity[i] += push;
        }
        else if (zone.mode == 1)
        {
            if (!(CalculateSqrDistance(c, box) < zone.radius * zone.radius))
                continue;
            for (size_t i = from; i < to; ++i)
            {
                const Vector3f e = c - ps.position[i];
                const float len = Magnitude(e);
                const Vector3f u = len > 1e-05f ? e / len : Vector3f(0, 0, 0);
                float q = len / zone.radius;
                q = q < 0.0f ? 0.0f : std::min(q, 1.0f);
                ps.velocity[i] += ((u * s) * (1.0f - q * q)) * dt;
            }
        }
    }
}

// ----- Collisions ------------------------------------------------------------------------------------

namespace
{
uint64_t MurmurHash64A(const void* key, int len, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    const int r = 47;
    uint64_t h = seed ^ (uint64_t(len) * m);
    const uint8_t* data = static_cast<const uint8_t*>(key);
    const uint8_t* end = data + (len / 8) * 8;
    for (; data != end; data += 8)
    {
        uint64_t k;
        std::memcpy(&k, data, 8);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    switch (len & 7)
    {
    case 7: h ^= uint64_t(data[6]) << 48; [[fallthrough]];
    case 6: h ^= uint64_t(data[5]) << 40; [[fallthrough]];
    case 5: h ^= uint64_t(data[4]) << 32; [[fallthrough]];
    case 4: h ^= uint64_t(data[3]) << 24; [[fallthrough]];
    case 3: h ^= uint64_t(data[2]) << 16; [[fallthrough]];
    case 2: h ^= uint64_t(data[1]) << 8; [[fallthrough]];
    case 1:
        h ^= uint64_t(data[0]);
        h *= m;
        break;
    default: break;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

int32_t CellOf(float v)
{
    const float f = std::floor(v);
    // Far outside any level: every such point shares the edge cell.
    if (!(f > -2147483520.0f))
        return std::numeric_limits<int32_t>::min();
    if (!(f < 2147483520.0f))
        return std::numeric_limits<int32_t>::max();
    return int32_t(f);
}

constexpr float kNoCollision = std::numeric_limits<float>::max();
} // namespace

struct ParticleCollisionCache::Table
{
    std::unordered_map<uint64_t, Entry> entries;
};

ParticleCollisionCache::ParticleCollisionCache() : m_Table(new Table) {}
ParticleCollisionCache::~ParticleCollisionCache() = default;

uint64_t ParticleCollisionCache::Key(const Vector3f& p, const Vector3f& v, float s)
{
    const int32_t cell[3] = {CellOf(p.x / s), CellOf(p.y / (s * 4.0f)), CellOf(p.z / s)};
    uint8_t bytes[12];
    for (int k = 0; k < 3; ++k)
        for (int b = 0; b < 4; ++b)
            bytes[k * 4 + b] = uint8_t(uint32_t(cell[k]) >> (8 * b));
    const uint64_t h = MurmurHash64A(bytes, 12, (uint64_t(0xDEADBEEFu) << 32) | 409413374u);
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    uint32_t direction;
    if (ax >= ay && ax >= az)
        direction = v.x > 0.0f ? 0 : 1;
    else if (ay >= az)
        direction = v.y > 0.0f ? 2 : 3;
    else
        direction = v.z > 0.0f ? 4 : 5;
    return h ^ uint64_t(direction);
}

void ParticleCollisionCache::Insert(uint64_t key, const Entry& entry) { m_Table->entries[key] = entry; }

bool ParticleCollisionCache::Lookup(uint64_t key, Entry& entry) const
{
    const auto found = m_Table->entries.find(key);
    if (found == m_Table->entries.end())
        return false;
    entry = found->second;
    return true;
}

size_t ParticleCollisionCache::GetCount() const { return m_Table->entries.size(); }

void CollisionModule::DetectWorldCollisions(WorldCounts& counts, const ParticleSystemSettings& settings,
                                            const ParticleSystemRuntimeState& state, const ParticleBuffer& ps,
                                            ParticleCollisionInfo* infos, size_t from, float dt)
{
    const size_t count = ps.GetParticleCount();
    const bool cached = quality > 0;
    size_t start = from, end = count;
    if (cached)
    {
        start = state.nextRaycastIndex < count ? std::max<size_t>(state.nextRaycastIndex, from) : from;
        end = std::min<size_t>(start + state.raycastBudget, count);
    }
    counts.start = start;
    counts.rayCount = end - start;
    counts.cacheCount = count - from - counts.rayCount;
    const bool toWorld = settings.moveWithTransform;
    const Matrix4x4f& l2w = state.localToWorld;
    const float L = std::max(voxelSize, 4.0f * voxelSize);
    std::vector<RaycastSegment3D> rays(counts.rayCount);
    for (size_t i = start; i < end; ++i)
    {
        const Vector3f V = ps.velocity[i] + ps.animatedVelocity[i];
        const Vector3f q = ps.position[i] - V * dt;
        Vector3f to = ps.position[i];
        if (cached)
        {
            const Vector3f w = ps.position[i] - q;
            const float sq = SqrMagnitude(w);
            const Vector3f u = sq > 0.0f ? w / std::sqrt(sq) : Vector3f(0, 0, 0);
            to = q + u * L;
        }
        const Vector3f a = toWorld ? l2w.MultiplyPoint3(q) : q;
        const Vector3f b = toWorld ? l2w.MultiplyPoint3(to) : to;
        RaycastSegment3D& ray = rays[i - start];
        ray.user = int32_t(i);
        std::memcpy(ray.start, &a.x, sizeof(ray.start));
        std::memcpy(ray.end, &b.x, sizeof(ray.end));
        infos[i] = ParticleCollisionInfo{Vector3f(0, 0, 0), kNoCollision, !cached, -1, -1};
    }
    if (!rays.empty())
    {
        std::vector<BatchRaycastResult3D> hits(rays.size());
        const int n = std::clamp(GetIRaycast().BatchRaycast(rays.data(), int(rays.size()), hits.data(),
                                                            int32_t(collidesWith.m_Bits), cached),
                                 0, int(rays.size()));
        for (int h = 0; h < n; ++h)
        {
            const BatchRaycastResult3D& hit = hits[size_t(h)];
            if (hit.segment < 0 || size_t(hit.segment) >= rays.size())
                continue;
            const RaycastSegment3D& ray = rays[size_t(hit.segment)];
            Vector3f point(hit.hit.point[0], hit.hit.point[1], hit.hit.point[2]);
            Vector3f normal(hit.hit.normal[0], hit.hit.normal[1], hit.hit.normal[2]);
            if (toWorld)
            {
                point = state.worldToLocal.MultiplyPoint3(point);
                normal = Rotate(state.worldToLocal, normal);
            }
            ParticleCollisionInfo& info = infos[size_t(ray.user)];
            info.normal = normal;
            info.distance = -Dot(normal, point);
            info.colliderInstanceID = hit.hit.colliderInstanceID;
            info.bodyInstanceID = hit.hit.bodyInstanceID;
            if (cached)
            {
                const Vector3f from3(ray.start[0], ray.start[1], ray.start[2]);
                const Vector3f to3(ray.end[0], ray.end[1], ray.end[2]);
                const ParticleCollisionCache::Entry entry{{normal.x, normal.y, normal.z, info.distance},
                                                          info.colliderInstanceID, info.bodyInstanceID};
                cache.Insert(ParticleCollisionCache::Key(from3, to3 - from3, voxelSize), entry);
            }
        }
    }
    if (!cached)
        return;
    const auto lookup = [&](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i)
        {
            infos[i] = ParticleCollisionInfo{Vector3f(0, 0, 0), kNoCollision, false, -1, -1};
            Vector3f q = ps.position[i] - (ps.velocity[i] + ps.animatedVelocity[i]) * dt;
            Vector3f p = ps.position[i];
            if (toWorld)
            {
                q = l2w.MultiplyPoint3(q);
                p = l2w.MultiplyPoint3(p);
            }
            ParticleCollisionCache::Entry entry;
            if (cache.Lookup(ParticleCollisionCache::Key(q, p - q, voxelSize), entry))
                infos[i] = ParticleCollisionInfo{Vector3f(entry.plane[0], entry.plane[1], entry.plane[2]),
                                                 entry.plane[3], false, entry.colliderInstanceID,
                                                 entry.bodyInstanceID};
        }
    };
    lookup(from, start);
    lookup(end, count);
}

bool CollisionModule::Respond(ParticleSystem& system, const ParticleSystemSettings& settings,
                              const ParticleSystemRuntimeState& state, ParticleBuffer& ps, size_t i, size_t& count,
                              const Vector3f& c, const Vector3f& n, const Vector3f& V, int32_t colliderID,
                              int32_t bodyID) const
{
    const float a = 1.0f - dampen;
    const float b = 1.0f - bounce;
    const Vector3f D = ps.position[i] - c;
    Vector3f X = (D - n * (2.0f * Dot(n, D))) * a;
    X = X - n * (b * Dot(n, X));
    ps.position[i] = c + X;
    Vector3f Y = (V - n * (2.0f * Dot(n, V))) * a;
    Y = Y - n * (b * Dot(n, Y));
    ps.velocity[i] = Y - ps.animatedVelocity[i];
    const std::vector<SubEmitterRecord>& records = state.collisionSubEmitters;
    for (size_t k = 0; k < records.size(); ++k)
    {
        float interval = 0.0f, accumulator = 0.0f;
        system.EmitSubEmission(interval, accumulator, records[k], kSubEmitterCollision, int(k), ps, i, 0.0f, 0.0001f,
                               1.0f);
    }
    ps.lifetime[i] = ps.lifetime[i] - ps.startLifetime[i] * energyLossOnCollision;
    if (ps.GetUsesCollisionEvents() && colliderID != 0)
    {
        ParticleCollisionEvent event{c, n, V, colliderID, bodyID};
        if (settings.moveWithTransform)
        {
            event.intersection = state.localToWorld.MultiplyPoint3(c);
            event.normal = Rotate(state.localToWorld, n);
            event.velocity = Rotate(state.localToWorld, V);
        }
        ps.AddCollisionEvent(event);
    }
    if (ps.lifetime[i] < 0.0f || SqrMagnitude(ps.velocity[i] + ps.animatedVelocity[i]) < minKillSpeed * minKillSpeed)
    {
        system.KillWithDeathSubEmitters(ps, i, count);
        return true;
    }
    return false;
}

void CollisionModule::Update(ParticleSystem& system, const ParticleSystemSettings& settings,
                             ParticleSystemRuntimeState& state, ParticleBuffer& ps, size_t from, float dt)
{
    size_t count = ps.GetParticleCount();
    if (from >= count)
        return;
    ps.SetUsesCollisionEvents(collisionMessages);
    if (type == 0)
    {
        // Detection and response in one pass: a plane test reads only the particle itself, so testing the
        // particle a kill moves into slot i when its turn comes finds what a test up front would have.
        const float r = particleRadius;
        for (size_t i = from; i < count;)
        {
            const Plane* hit = nullptr;
            for (const Plane& plane : state.collisionPlanes)
                if (!(r < Dot(plane.normal, ps.position[i]) + plane.distance))
                {
                    hit = &plane;
                    break;
                }
            if (hit == nullptr)
            {
                ++i;
                continue;
            }
            const Vector3f V = ps.velocity[i] + ps.animatedVelocity[i];
            const float s = Dot(hit->normal, ps.position[i]) + hit->distance;
            const float g = Dot(hit->normal, V);
            if (s > r || g == 0.0f)
            {
                ++i;
                continue;
            }
            const Vector3f c = ps.position[i] + V * ((r - s) / g);
            if (!Respond(system, settings, state, ps, i, count, c, hit->normal, V, 0, 0))
                ++i;
        }
        state.nextRaycastIndex = uint32_t(state.raycastBudget + from);
        return;
    }
    std::vector<ParticleCollisionInfo> infos(count, ParticleCollisionInfo{Vector3f(0, 0, 0), kNoCollision, false, 0, 0});
    WorldCounts world;
    world.start = from;
    DetectWorldCollisions(world, settings, state, ps, infos.data(), from, dt);
    const uint32_t budget = state.raycastBudget;
    state.nextRaycastIndex = uint32_t(budget + world.start);
    state.raycastBudget = budget > world.rayCount ? budget - uint32_t(world.rayCount) : 0;
    if (world.rayCount + world.cacheCount == 0)
        return;
    const float o = 0.00001f;
    for (size_t i = from; i < count;)
    {
        const ParticleCollisionInfo info = infos[i];
        if (info.distance == kNoCollision)
        {
            ++i;
            continue;
        }
        const Vector3f V = ps.velocity[i] + ps.animatedVelocity[i];
        const Vector3f& n = info.normal;
        const Vector3f m = V * dt;
        const float g = Dot(n, m);
        // A surface along the movement gives no crossing point, exact or not.
        if (g == 0.0f || (g >= 0.0f && !info.exactRay))
        {
            ++i;
            continue;
        }
        const Vector3f q = ps.position[i] - m;
        const float t = -(Dot(n, q) + info.distance) / g;
        if (!info.exactRay && (t < 0.0f || t > 1.0f))
        {
            ++i;
            continue;
        }
        const Vector3f c = (q + m * t) + n * o;
        const size_t last = count - 1;
        if (Respond(system, settings, state, ps, i, count, c, n, V, info.colliderInstanceID, info.bodyInstanceID))
            infos[i] = infos[last];
        else
            ++i;
    }
    if (ps.GetUsesCollisionEvents())
        ps.SortCollisionEvents();
}

// ----- The mesh shape --------------------------------------------------------------------------------

ShapeModule::~ShapeModule() = default;

ColorRGBA32 ColorRGBAfToColorRGBA32(const ColorRGBAf& color)
{
    const auto channel = [](float v) -> uint8_t {
        if (v > 1.0f)
            return 255;
        return uint8_t(uint32_t(std::max(v, 0.0f) * 255.0f + 0.5f));
    };
    return ColorRGBA32(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
}

void SampleMesh(Vector3f& position, Vector3f& normal, ColorRGBA32& color, const ParticleMeshVertex* vertices,
                const ParticleMeshTriangle* triangles, size_t triangleCount, float totalArea, Rand& random,
                bool onEdge)
{
    const float f1 = random.GetFloat();
    const float target = f1 * 0.0f + (1.0f - f1) * totalArea;
    size_t chosen = 0;
    float sum = 0.0f;
    for (size_t t = 0; t < triangleCount; ++t)
    {
        sum += triangles[t].area;
        if (sum >= target)
        {
            chosen = t;
            break;
        }
    }
    const uint16_t* idx = triangles[chosen].indices;
    float v = random.GetFloat(), u = random.GetFloat();
    if (u + v > 1.0f)
    {
        u = 1.0f - u;
        v = 1.0f - v;
    }
    float w0, w1, w2;
    if (!onEdge)
    {
        w0 = v;
        w1 = u;
        w2 = (1.0f - v) - u;
    }
    else if ((random.Get() & 1u) != 0)
    {
        w0 = v + u / 2.0f;
        w1 = 0.0f;
        w2 = ((1.0f - v) - u) + u / 2.0f;
    }
    else
    {
        w0 = 0.0f;
        w1 = u + v / 2.0f;
        w2 = ((1.0f - v) - u) + v / 2.0f;
    }
    const ParticleMeshVertex& a = vertices[idx[0]];
    const ParticleMeshVertex& b = vertices[idx[1]];
    const ParticleMeshVertex& c = vertices[idx[2]];
    position = (a.position * w0 + b.position * w1) + c.position * w2;
    normal = (a.normal * w0 + b.normal * w1) + c.normal * w2;
    const auto mix = [&](uint8_t ca, uint8_t cb, uint8_t cc) {
        return (float(ca) / 255.0f * w0 + float(cb) / 255.0f * w1) + float(cc) / 255.0f * w2;
    };
    color = ColorRGBAfToColorRGBA32(ColorRGBAf(mix(a.color.r, b.color.r, c.color.r), mix(a.color.g, b.color.g, c.color.g),
                                               mix(a.color.b, b.color.b, c.color.b), mix(a.color.a, b.color.a, c.color.a)));
}

void ShapeModule::BuildMeshCache()
{
    meshVertices.clear();
    meshTriangles.clear();
    totalArea = 0.0f;
    Mesh* mesh = cachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return;
    const SubMesh& sub = mesh->GetSubMesh(0);
    const uint16_t* indices = mesh->GetSubMeshIndexPointer(0);
    std::vector<uint16_t> list;
    if (indices != nullptr && sub.topology == kMeshTopologyTriangles)
        list.assign(indices, indices + (sub.indexCount / 3) * 3);
    else if (indices != nullptr && sub.topology == kMeshTopologyTriangleStrip)
    {
        const int triangles = CountTrianglesInStrip(indices, int(sub.indexCount));
        list.resize(size_t(std::max(triangles, 0)) * 3);
        if (!list.empty())
            Destripify(indices, int(sub.indexCount), list.data());
    }
    else
    {
        cachedMesh = nullptr;
        return;
    }
    std::vector<Vector3f> positions, normals;
    std::vector<ColorRGBA32> colors;
    mesh->ExtractVertexArray(positions);
    mesh->ExtractNormalArray(normals);
    mesh->ExtractColorArray(colors);
    const size_t vertexCount = positions.size();
    // Indices past the vertices come from damaged data: such a mesh gives no particles.
    if (std::any_of(list.begin(), list.end(), [&](uint16_t i) { return i >= vertexCount; }))
        return;
    for (size_t t = 0; t + 2 < list.size(); t += 3)
    {
        const Vector3f& a = positions[list[t]];
        const float area = 0.5f * Magnitude(Cross(positions[list[t + 1]] - a, positions[list[t + 2]] - a));
        meshTriangles.push_back(ParticleMeshTriangle{area, {list[t], list[t + 1], list[t + 2]}});
        totalArea += area;
    }
    std::sort(meshTriangles.begin(), meshTriangles.end(),
              [](const ParticleMeshTriangle& x, const ParticleMeshTriangle& y) { return x.area > y.area; });
    meshVertices.resize(vertexCount);
    for (size_t v = 0; v < vertexCount; ++v)
        meshVertices[v] = ParticleMeshVertex{positions[v], normals.size() == vertexCount ? normals[v] : Vector3f(0, 0, 0),
                                             colors.size() == vertexCount ? colors[v] : ColorRGBA32(255, 255, 255, 255)};
}
