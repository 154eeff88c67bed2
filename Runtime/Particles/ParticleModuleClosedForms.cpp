// The modules' closed forms, for seeking a system to a time: the particles a set of emissions leaves living,
// and the velocity, force and rotation integrated over their ages.
#include <cmath>

#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleColor.h"
#include "Runtime/Particles/ParticleModuleHelpers.h"
#include "Runtime/Particles/ParticleModules.h"
#include "Runtime/Particles/ParticleSystemState.h"

using particles::ModuleSpaceTransform;
using particles::NormalizedAge;
using particles::RandomFactors;
using particles::Rotate;

// Appends the particles of one emission that are still living, so several records can be replayed
// into the same buffer. settings.lengthInSec must not be 0, since the emission time is divided by
// it.
void InitialModule::StartProcedural(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                    ParticleBuffer& ps, const ProceduralEmission& record)
{
    Matrix4x4f m;
    // Particles that move with the transform are kept in the emitter's own space, so their start
    // needs no matrix.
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
        // The draws happen for the dead too, so the living keep the values a stepped run gives them.
        const StartValues v = DrawStartValues(tSys, T);
        // The first rateCount particles are spread over the interval; the rest share the record's
        // age. With life 1, age 0.6, accumulator 0.5 and intervalDt 0.1, k = 2 has 0.15 left and
        // stays, while k = 4 comes to -0.05 and is skipped.
        const float spacing = k < record.rateCount ? 1.0f : 0.0f;
        const float remaining = v.life - record.age - (float(k) + record.accumulator) * record.intervalDt * spacing;
        if (remaining < 0.0f)
            continue;
        const size_t i = ps.GetParticleCount();
        ps.SetParticleCount(i + 1);
        WriteStart(ps, i, v, origin, direction, remaining);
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

    // Integration changes a form in place, so it works on copies and the module's own curves stay
    // usable by Evaluate. The optimised forms already contain the scale; the general ones receive
    // it here. The flag twice decides which of the two evaluators below is valid.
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
    // Blending after integrating equals integrating the blend, because r stays constant over a
    // particle's life. r = 1 gives the max curve, r = 0 the min curve.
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

// One flag serves all three axes, so a single axis without the two-segment form sends the other
// two to the general form as well.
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
        // Curves run over normalized age, so one integration needs one factor of lifetime and two
        // need its square: a range.min of -0.5 with lifetime 4 gives -2 or -8.
        boxMin[a] = twice ? maxLifetime * (maxLifetime * range.min) : range.min * maxLifetime;
        boxMax[a] = twice ? maxLifetime * (maxLifetime * range.max) : range.max * maxLifetime;
        (void)scale;
    }
    if (!inWorldSpace)
        return;
    Matrix4x4f inverse;
    // A matrix without an inverse is replaced by zeros, which shrinks the box to a point.
    if (!Matrix4x4f::Invert_General3D(emitterMatrix, inverse))
        for (int k = 0; k < 16; ++k)
            inverse[k] = 0.0f;
    const Vector3f centre = (boxMin + boxMax) * 0.5f;
    const Vector3f extent = (boxMax - boxMin) * 0.5f;
    const Vector3f c = inverse.MultiplyPoint3(centre);
    Vector3f e;
    // Absolute entries give the half extents of the axis-aligned box around the turned one: (1, 1,
    // 0) turned 45 degrees about z becomes about (1.41, 1.41, 0).
    for (int r = 0; r < 3; ++r)
        e[r] = std::fabs(inverse.Get(r, 0)) * extent.x + std::fabs(inverse.Get(r, 1)) * extent.y +
               std::fabs(inverse.Get(r, 2)) * extent.z;
    boxMin = c - e;
    boxMax = c + e;
}
} // namespace

// Adds the whole turn since birth to the rotation already stored, so a second call on the same
// particles would count it twice. A curve constant at 2 with lifetime 4 and t = 0.5 integrates to
// 1 and adds 4.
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
        // Displacement and current velocity share r, so both describe the same blend of the min
        // and max curves.
        Vector3f d(fx.Integral(t, r.x), fy.Integral(t, r.y), fz.Integral(t, r.z));
        Vector3f v(x.Evaluate(t, r.x), y.Evaluate(t, r.y), z.Evaluate(t, r.z));
        if (transform)
        {
            // The present matrix turns the travel of the whole life, as if the emitter had kept
            // its orientation since the particle's birth.
            d = Rotate(m, d);
            v = Rotate(m, v);
        }
        // The integral is over normalized age and needs the lifetime as a factor; v is already the
        // velocity at this age and does not.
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
    // A form is integrated either once or twice, so velocity and position need separate sets.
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
        // With a constant force of 2, lifetime 4 and t = 0.5, the integrals are 1 and 0.25, so
        // velocity and position both gain 4. Position receives the force's share alone; travel
        // from the start velocity is not added here.
        ps.velocity[i] += v * life;
        ps.position[i] += p * (life * life);
    }
}

void ForceModule::CalculateProceduralBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& emitterMatrix,
                                            float maxLifetime) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    // Displacement under a force comes from the double integral, so this box grows with the square
    // of maxLifetime.
    ProceduralBounds(curves, true, inWorldSpace, emitterMatrix, maxLifetime, boxMin, boxMax);
}

