/*
 * Turns particles into view-space quads and picks meshes for mesh particles. GenerateParticleQuads
 * selects a generator by render mode; it moves a particle's centre into view space, caps the size
 * and works out four corners with their bend directions. WriteCorners then fills position, normal
 * and colour, and WriteSheet fills uv and tangent, so a vertex is complete after both have run.
 * ChooseParticleMesh stands apart and depends on the seed and mesh count alone.
 */
#include "Runtime/Particles/ParticleGeometry.h"

#include <cmath>

#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// Elements 12 to 14, the translation of the column-major matrix, are left out because directions
// and velocities must not shift with the origin.
Vector3f RotateBy(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                    m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

struct SheetFrame
{
    float u0, u1, vTop, vBottom;
};

// Frames run left to right, then down from v = 1. With 4 x 2 tiles, n = 5 is column 1, row 1: u
// 0.25 to 0.5, v 0.5 down to 0. tilesX must not be 0.
SheetFrame FrameAt(const QuadGenerationParams& p, uint32_t n)
{
    const uint32_t tilesX = uint32_t(p.tilesX);
    const uint32_t c = n % tilesX, r = n / tilesX;
    SheetFrame f;
    f.u0 = float(c) * p.tileWidth;
    f.u1 = f.u0 + p.tileWidth;
    f.vTop = 1.0f - float(r) * p.tileHeight;
    f.vBottom = f.vTop - p.tileHeight;
    return f;
}

// Corner uvs, the next frame's uvs in the tangent and the blend, for the four corners.
void WriteSheet(ParticleQuadVertex* v, const QuadGenerationParams& p, const ParticleRenderData& data, size_t i)
{
    if (!p.hasUVFrames)
    {
        static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int k = 0; k < 4; ++k)
        {
            v[k].uv[0] = v[k].tangent[0] = kUV[k][0];
            v[k].uv[1] = v[k].tangent[1] = kUV[k][1];
            v[k].tangent[2] = v[k].tangent[3] = 0.0f;
        }
        return;
    }
    // The whole part picks the frame and the fraction blends towards the next: tileCount 8 and a
    // value of 0.3 give 2.4, so frame 2, blend 0.4.
    const float f = p.tileCount * data.uvFrames[i];
    // Frames past the last representable index stay on it (only damaged sheet data gets there).
    const uint32_t n = f > 0.0f ? (f < 4294967040.0f ? uint32_t(f) : 4294967040u) : 0u;
    const SheetFrame a = FrameAt(p, n), b = FrameAt(p, n + 1);
    const float blend = f - float(n);
    const float ua[4] = {a.u0, a.u1, a.u1, a.u0}, va[4] = {a.vTop, a.vTop, a.vBottom, a.vBottom};
    const float ub[4] = {b.u0, b.u1, b.u1, b.u0}, vb[4] = {b.vTop, b.vTop, b.vBottom, b.vBottom};
    for (int k = 0; k < 4; ++k)
    {
        v[k].uv[0] = ua[k];
        v[k].uv[1] = va[k];
        v[k].tangent[0] = ub[k];
        v[k].tangent[1] = vb[k];
        v[k].tangent[2] = blend;
        v[k].tangent[3] = 0.0f;
    }
}

// The cap is linear in view-space z: offset 0, slope -0.5 and z = -10 give 5, so size 8 becomes 5
// and size 3 stays.
float LimitedSize(const QuadGenerationParams& p, float size, float z)
{
    const float limit = p.sizeOffset + p.sizeSlope * z;
    return limit < size ? limit : size;
}

void WriteCorners(ParticleQuadVertex* v, const QuadGenerationParams& p, const Matrix4x4f& fromView,
                  const Vector3f corners[4], const Vector3f directions[4], uint32_t color)
{
    for (int k = 0; k < 4; ++k)
    {
        v[k].position = corners[k];
        // The directions come in view space and are not normalised, so their length scales the
        // bend too. With normalBend 0 the four normals equal normalBase.
        v[k].normal = p.normalBase + RotateBy(fromView, directions[k] * p.normalBend);
        v[k].color = color;
    }
}

void GenerateBillboardQuads(ParticleQuadVertex* out, const QuadGenerationParams& p, const ParticleBuffer& ps,
                            const ParticleRenderData& data, size_t first, size_t count, const Matrix4x4f& toView,
                            const Matrix4x4f& fromView)
{
    for (size_t i = first; i < first + count; ++i, out += 4)
    {
        const Vector3f c = toView.MultiplyPoint3(ps.position[i]);
        const float h = LimitedSize(p, data.sizes[i], c.z) * 0.5f;
        const float a = ps.rotation[i];
        const float cs = std::cos(a), sn = std::sin(a);
        // The corners (-1, 1), (1, 1), (1, -1), (-1, -1) turned clockwise by the angle in radians;
        // times half the size they form a square of side size.
        const Vector3f d[4] = {Vector3f(sn - cs, sn + cs, 0), Vector3f(sn + cs, cs - sn, 0), Vector3f(cs - sn, -(sn + cs), 0),
                               Vector3f(-(sn + cs), sn - cs, 0)};
        const Vector3f corners[4] = {c + d[0] * h, c + d[1] * h, c + d[2] * h, c + d[3] * h};
        WriteCorners(out, p, fromView, corners, d, data.colors[i].GetUInt32());
        WriteSheet(out, p, data, i);
    }
}

void GenerateAxisQuads(ParticleQuadVertex* out, const QuadGenerationParams& p, const ParticleBuffer& ps,
                       const ParticleRenderData& data, size_t first, size_t count, const Matrix4x4f& toView,
                       const Matrix4x4f& fromView)
{
    for (size_t i = first; i < first + count; ++i, out += 4)
    {
        const Vector3f c = toView.MultiplyPoint3(ps.position[i]);
        const float h = LimitedSize(p, data.sizes[i], c.z) * 0.5f;
        // Adding a quarter of pi starts on the diagonal: at rotation 0, a1 points along up + right
        // and a2 along up - right, and their negatives give the other two corners.
        const float theta = ps.rotation[i] + 0.7853982f;
        const float sn = std::sin(theta), cs = std::cos(theta);
        const Vector3f a1 = p.upAxis * sn + p.rightAxis * cs;
        const Vector3f a2 = p.upAxis * cs - p.rightAxis * sn;
        const Vector3f d[4] = {a1, a2, -a1, -a2};
        const Vector3f corners[4] = {c + a1 * h, c + a2 * h, c - a1 * h, c - a2 * h};
        WriteCorners(out, p, fromView, corners, d, data.colors[i].GetUInt32());
        WriteSheet(out, p, data, i);
    }
}

void GenerateStretchedQuads(ParticleQuadVertex* out, const QuadGenerationParams& p, const ParticleBuffer& ps,
                            const ParticleRenderData& data, size_t first, size_t count, const Matrix4x4f& toView,
                            const Matrix4x4f& fromView)
{
    const ParticleSystemRenderer& r = *p.renderer;
    for (size_t i = first; i < first + count; ++i, out += 4)
    {
        const Vector3f c = toView.MultiplyPoint3(ps.position[i]);
        const float h = LimitedSize(p, data.sizes[i], c.z) * 0.5f;
        const Vector3f velocity = ps.velocity[i] + ps.animatedVelocity[i];
        const Vector3f w = RotateBy(toView, velocity) - p.cameraVelocity * r.m_CameraVelocityScale;
        // A nearly still particle keeps its tail on the centre, so the quad has no area and the
        // division by speed below is not reached.
        Vector3f tail = c, a(1, 0, 0);
        const float sq = SqrMagnitude(w);
        if (sq > 1e-5f)
        {
            // The streak is speed * m_VelocityScale + m_LengthScale * size long: speed 4, scales
            // 0.5 and 2, size 1 give k = 1 and length 4. The size cap acts on the width alone.
            const float k = r.m_VelocityScale + r.m_LengthScale * data.sizes[i] / std::sqrt(sq);
            tail = c - w * k;
            // The eye is the view-space origin, so the cross product is perpendicular to both the
            // line of sight and the streak. A streak pointing at the eye gives length 0, and the
            // zero axis then collapses the quad instead of dividing by 0.
            const Vector3f cross = Cross(tail, c);
            const float len = std::sqrt(cross.x * cross.x + cross.y * cross.y);
            a = len > 0.0f ? Vector3f(cross.x / len, cross.y / len, 0) : Vector3f(0, 0, 0);
        }
        const Vector3f corners[4] = {c + a * h, tail + a * h, tail - a * h, c - a * h};
        const Vector3f d[4] = {a, a, -a, -a};
        WriteCorners(out, p, fromView, corners, d, data.colors[i].GetUInt32());
        WriteSheet(out, p, data, i);
    }
}
} // namespace

// Particle first lands at the start of vertexMemory, not at an offset of first quads. Stretched
// mode reads params.renderer, which must be set for it.
void GenerateParticleQuads(uint8_t* vertexMemory, const QuadGenerationParams& params, const ParticleBuffer& buffer,
                           const ParticleRenderData& data, size_t first, size_t count, const Matrix4x4f& toView,
                           const Matrix4x4f& fromView, int renderMode)
{
    auto* out = reinterpret_cast<ParticleQuadVertex*>(vertexMemory);
    switch (renderMode)
    {
    case kParticleRenderBillboard: GenerateBillboardQuads(out, params, buffer, data, first, count, toView, fromView); break;
    case kParticleRenderStretched: GenerateStretchedQuads(out, params, buffer, data, first, count, toView, fromView); break;
    case kParticleRenderHorizontal:
    case kParticleRenderVertical: GenerateAxisQuads(out, params, buffer, data, first, count, toView, fromView); break;
    default: break;
    }
}

int ChooseParticleMesh(uint32_t randomSeed, int meshCount)
{
    Rand random(randomSeed - 1135456673u);
    const float r = float(random.Get() & 0x7FFFFFu) * 1.1920930e-07f;
    const float q = 1.0f / float(meshCount);
    // Neighbouring bands share an edge and the lower one wins: with 4 meshes, r = 0.5 gives 1 and
    // r = 0.6 gives 2. A meshCount of 0 or less skips the loop and returns 0.
    for (int k = 0; k < meshCount; ++k)
        if (q * float(k) <= r && r <= q * float(k + 1))
            return k;
    return 0;
}
