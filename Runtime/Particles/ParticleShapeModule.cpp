/*
 * Gives newly started particles a place on the emitter's shape and a direction to fly in, and
 * computes the box that shape and the particles' travel cover. AwakeFromLoad links the mesh,
 * builds its cache and seeds the generator, which has to happen before Start. Start then picks a
 * local point and direction for each new particle and passes them to PlaceParticle, which applies
 * scale and emitter matrix. Every random choice draws from the one shared generator, so the number
 * and order of draws in a case affect all particles after it. GetShapeBounds repeats the shapes'
 * geometry and has to change along with Start.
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
using particles::Rotate;

namespace
{
constexpr float kTwoPi = 6.2831855f;

// A height drawn evenly from 1 to -1 and an even angle spread points evenly over the sphere's
// surface. Draws of 0.25 and 0.5 give z = 0.5, r = 0.866 and the point (-0.866, 0, 0.5).
Vector3f UnitSpherePoint(Rand& random)
{
    const float f1 = random.GetFloat();
    const float f2 = random.GetFloat();
    const float z = (1.0f - f1) - f1;
    const float theta = f2 * 0.0f + (1.0f - f2) * kTwoPi;
    const float r = std::sqrt(1.0f - z * z);
    return Vector3f(r * std::cos(theta), r * std::sin(theta), z);
}

// The square root evens out the density by area: a quarter of the draws land within half the
// radius, as 1 - f2 = 0.25 gives rho = 0.5. The angle takes the first draw here, but the second in
// UnitSpherePoint.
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

// Vectors too short to divide by become zero; PlaceParticle then leaves such a particle without
// velocity.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float len = Magnitude(v);
    return len > 1e-5f ? v / len : Vector3f(0, 0, 0);
}
} // namespace

// ----- Shape -----------------------------------------------------------------------------------------

ShapeModule::ShapeModule() : ParticleSystemModule(true) {}

void ShapeModule::CheckConsistency()
{
    type = std::clamp(type, 0, 9);
    placementMode = std::clamp(placementMode, 0, 2);
    angle = angle < 0.0f ? 0.0f : std::min(angle, 90.0f);
    // The lower bound keeps points on a sphere's shell far longer than the 1e-5 below which
    // NormalizedOrZero gives no direction. Written this way round, the comparison also turns NaN
    // into the bound.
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
    // The node is reused on later loads, so it has to leave the old mesh's list before it can join
    // another's; with no mesh it stays out of any list.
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

// Takes p and direction in the shape's own space. The offset is added to the position the particle
// already has, which is why the matrix's translation is taken out of it. Of the old velocity just
// the length survives. Randomizing costs two more draws, made after those for the point.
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
        // The spin axis is at right angles to Z and the flight direction. Within about 5.7 degrees
        // of Z (squared sine 0.01) that product is too short, so the offset from the emitter takes
        // the direction's place, and Y if that fails too.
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

// One table: a case for each emitter shape.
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
            // Separate declarators are evaluated left to right. As arguments of one call the draws
            // would have no fixed order.
            const float f1 = random.GetFloat(), f2 = random.GetFloat(), f3 = random.GetFloat();
            const float z = (1.0f - f1) - f1;
            const float theta = f2 * 0.0f + (1.0f - f2) * kTwoPi;
            const float r = std::sqrt(1.0f - z * z);
            // The cube root fills the volume evenly: f3 = 0.125 gives half the radius, within
            // which lies an eighth of the volume.
            const float s = std::pow(f3, 0.33333334f);
            Vector3f p(radius * ((r * std::cos(theta)) * s), radius * (s * (r * std::sin(theta))), radius * (s * z));
            // Mirroring the lower half uses the same draws as the full sphere and keeps the
            // density even.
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
            // The tilt grows with the distance from the axis: at 30 degrees a rim point flies
            // along (0.5, 0, 0.866), the centre straight along Z. A random direction comes from a
            // second disc point and so stays inside the cone, which is why PlaceParticle gets
            // false.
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
            // length is measured along the slanted direction, not along Z. A random direction here
            // may point anywhere on the sphere, unlike for the flat cones.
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
            // Without a mesh the particle keeps its position and velocity, and nothing is drawn.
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

// Works in two stages: a box around the places of birth, then a widening by the near and far
// travel distances along the range of possible directions. A mesh adds no extent of its own here,
// just a point at the origin.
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
    // Scaling comes before the travel is added, as PlaceParticle scales the point but not the
    // direction.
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
            // Directions cover both signs here, so just the size of a distance counts. A far
            // distance of -3 would give lo + 3 and hi - 3 below, which widen nothing.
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
        // lo and hi themselves take part, so travel can't shrink the box. A box 2 deep in Z with
        // distances 0 and 10 goes from -1..1 to -1..11.
        const float newLo = std::min({nearDistance * dh, nearDistance * dl, lo + farDistance * dl, lo});
        const float newHi = std::max({hi, hi + farDistance * dh, nearDistance * dl, nearDistance * dh});
        lo = newLo;
        hi = newHi;
    }
}
