/*
 * Draws the particles of the emitter on the same GameObject as quads whose corners are computed on
 * the CPU in view space. UpdateSceneRegistration shows the renderer only while there are
 * particles, UpdateTransformInfo derives its bounds from them, and Render turns each particle into
 * four LegacyVertex entries. m_StretchParticles picks the shape: 0 and 2 face the camera (2 also
 * sorts), 1 and 3 stretch along the velocity, 4 and 5 lie in the plane from PlaneAxes.
 * BuildUVFrames has to run after the tile counts change, because Render reads the table it fills.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Position, normal, colour and uv: the 36-byte vertex of the legacy quads.
struct LegacyVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LegacyVertex) == 36, "the legacy particle vertex is 36 bytes");

// Lengths up to 1e-5, and NaN lengths, give the zero vector.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float len = Magnitude(v);
    return len > 1e-5f ? v / len : Vector3f(0, 0, 0);
}

// The plane of the horizontal (4) and vertical (5) billboards.
void PlaneAxes(int mode, Camera& camera, Vector3f& A, Vector3f& B)
{
    if (mode == 5)
    {
        // World up crossed with the camera's forward axis gives a horizontal axis. If the camera
        // looks straight up or down, A is zero and the quads collapse to lines.
        const Vector3f f = RotateVectorByQuat(camera.GetGameObject().GetTransform().GetRotation(), Vector3f(0, 0, 1));
        A = NormalizeOrZero(Cross(Vector3f(0, 1, 0), f));
        B = Vector3f(0, 1, 0);
    }
    else if (mode == 4)
    {
        A = Vector3f(1, 0, 0);
        B = Vector3f(0, 0, 1);
    }
}

// Storage order follows the depth, farthest first; equal keys keep their order (a stable sort gives the
// same sequence as the neighbour-swapping walk without its quadratic cost).
void SortFarthestFirst(ParticleArray& particles, size_t n, const Matrix4x4f& M, DynamicArray<float>& keys)
{
    keys.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
    {
        // The key is the view-space depth without the translation, which is the same for each
        // particle and so cannot change the order. Points in front of the eye have negative z, so
        // ascending keys put the farthest first: -50 comes before -3.
        const Vector3f& p = particles[i].m_Position;
        keys[i] = M[2] * p.x + M[6] * p.y + M[10] * p.z;
    }
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = uint32_t(i);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    // Gathered into a second array, since moving in place would overwrite particles still to be
    // read. The result replaces the emitter's own order, not just the order of this draw.
    std::vector<Particle> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = particles[order[i]];
    std::copy(sorted.begin(), sorted.end(), particles.begin());
}

// A camera-facing quad of half size h about the view-space centre P, turned by a.
inline void BillboardCorners(const Vector3f& P, float h, float a, Vector3f corner[4])
{
    if (a == 0.0f)
    {
        corner[0] = Vector3f(P.x - h, P.y + h, P.z);
        corner[1] = Vector3f(P.x + h, P.y + h, P.z);
        corner[2] = Vector3f(P.x + h, P.y - h, P.z);
        corner[3] = Vector3f(P.x - h, P.y - h, P.z);
    }
    else
    {
        const float co = std::cos(a), sn = std::sin(a);
        // The corner directions (-1, 1) and (1, 1) turned clockwise by a, each sqrt(2) long, so
        // the sides stay 2h at any angle. At a = 0 they match the branch above.
        const Vector3f d0(sn - co, sn + co, 0), d1(sn + co, co - sn, 0);
        corner[0] = P + d0 * h;
        corner[1] = P + d1 * h;
        corner[2] = P - d0 * h;
        corner[3] = P - d1 * h;
    }
}

// A quad stretched from P to T in view space, h wide either side: across the screen-space line (1) or
// across the plane through the eye (3).
inline void StretchedCorners(int mode, const Vector3f& P, const Vector3f& T, float h, Vector3f corner[4])
{
    if (mode == 1)
    {
        float dx = T.x - P.x, dy = T.y - P.y;
        float len2 = dx * dx + dy * dy;
        if (len2 < 1e-5f)
        {
            dx = 1.0f;
            dy = 0.0f;
            len2 = 1.0f;
        }
        // Scales the perpendicular to length h: for dx = 3, dy = 4 and h = 0.5, len2 is 25, e is
        // 0.1 and side is (-0.4, 0.3).
        const float e = h / std::sqrt(len2);
        const Vector3f side(-dy * e, dx * e, 0);
        corner[0] = P + side;
        corner[1] = T + side;
        corner[2] = T - side;
        corner[3] = P - side;
    }
    else
    {
        // With the eye at the origin this is the normal of the plane through the eye, P and T. If
        // the three lie on one line, side is zero and the quad has no area.
        const Vector3f x = Cross(T, P);
        const float len = std::sqrt(x.x * x.x + x.y * x.y);
        const Vector3f side = len > 0.0f ? Vector3f(x.x / len, x.y / len, 0) * h : Vector3f(0, 0, 0);
        corner[0] = P + side;
        corner[1] = T + side;
        corner[2] = T - side;
        corner[3] = P - side;
    }
}

// A quad in the plane of A and B about p, turned by a, into view space through M.
inline void PlaneCorners(const Matrix4x4f& M, const Vector3f& p, const Vector3f& A, const Vector3f& B, float h, float a,
                         Vector3f corner[4])
{
    if (a == 0.0f)
    {
        corner[0] = M.MultiplyPoint3(p - A * h + B * h);
        corner[1] = M.MultiplyPoint3(p + A * h + B * h);
        corner[2] = M.MultiplyPoint3(p + A * h - B * h);
        corner[3] = M.MultiplyPoint3(p - A * h - B * h);
    }
    else
    {
        const float co = std::cos(a), sn = std::sin(a);
        const Vector3f R0 = A * co + B * sn, R1 = B * co - A * sn;
        corner[0] = M.MultiplyPoint3(p + R0 * h);
        corner[1] = M.MultiplyPoint3(p + R1 * h);
        corner[2] = M.MultiplyPoint3(p - R0 * h);
        corner[3] = M.MultiplyPoint3(p - R1 * h);
    }
}

// Groups three renderer fields under one name in the data. The members are references, so reading
// into a temporary of this type writes straight to the renderer.
struct UVAnimation
{
    int32_t& x;
    int32_t& y;
    float& cycles;
    static const char* GetTypeString() { return "UVAnimation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x Tile", 0x800);
        transfer.Transfer(y, "y Tile", 0x800);
        transfer.Transfer(cycles, "cycles", 0x800);
    }
};
} // namespace

void ParticleRenderer::RegisterClass() { RegisterObjectClass<ParticleRenderer>(kConcreteClass); }

ParticleRenderer::ParticleRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticle, label, mode), m_UVFrames(kMemParticles), m_SortKeys(kMemParticles)
{
    SetVisible(false);
}

ParticleRenderer::~ParticleRenderer() = default;

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", 0x800);
    transfer.Transfer(m_LengthScale, "m_LengthScale", 0x800);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    UVAnimation animation{m_XTile, m_YTile, m_Cycles};
    transfer.Transfer(animation, "UV Animation");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(ParticleRenderer)

void ParticleRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The frame table is not part of Transfer, so it is rebuilt from the tile counts just loaded.
    BuildUVFrames();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxParticleSize = m_MaxParticleSize > 0.0f ? m_MaxParticleSize : 0.0f;
    m_XTile = m_XTile < 2 ? 1 : m_XTile;
    m_YTile = m_YTile < 2 ? 1 : m_YTile;
    m_Cycles = m_Cycles > 0.0f ? m_Cycles : 0.0f;
}

void ParticleRenderer::Reset()
{
    Super::Reset();
    m_StretchParticles = 0;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_XTile = m_YTile = 1;
    m_Cycles = 1.0f;
    m_CameraVelocityScale = 0.0f;
}

void ParticleRenderer::BuildUVFrames()
{
    if (m_XTile <= 0)
        m_XTile = 1;
    if (m_YTile <= 0)
        m_YTile = 1;
    // A sheet beyond any texture's tiles (from damaged data) is one tile.
    if (int64_t(m_XTile) * int64_t(m_YTile) > 65536)
        m_XTile = m_YTile = 1;
    // The check above multiplies in 64 bits and cannot wrap, so this product is at most 65536.
    const int count = m_XTile * m_YTile;
    m_UVFrames.clear();
    if (count == 1)
        return;
    m_UVFrames.resize(size_t(count), Vector4f(0, 0, 0, 0));
    const float w = 1.0f / float(m_XTile), h = 1.0f / float(m_YTile);
    // Each entry is (left, bottom, width, height). Tiles run left to right from the top row down
    // while v grows upward, hence 1 - h - row. With 4 x 2 tiles, tile 5 counted from 0 is column 1
    // of row 1: left 0.25, bottom 1 - 0.5 - 0.5 = 0.
    for (int i = 0; i < count; ++i)
        m_UVFrames[size_t(i)] =
            Vector4f(float(i % m_XTile) / float(m_XTile), 1.0f - h - float(i / m_XTile) / float(m_YTile), w, h);
}

// Picks the frame by the share of life used up, running through the sheet m_Cycles times. With 8
// frames, 2 cycles and a quarter of the energy left, F = 16, f = 16 * 0.75 = 12 and the frame is
// 12 % 8 = 4.
uint32_t ParticleRenderer::GetFrameIndex(const Particle& particle) const
{
    const int frames = GetUVFrameCount();
    if (frames < 1)
        return 0;
    float t = particle.m_Energy / particle.m_StartEnergy;
    // Written so that a NaN, as from 0 / 0, fails the comparison and counts as 0.
    t = t >= 0.0f ? std::min(1.0f, t) : 0.0f;
    // Converting a float outside the integer's range is undefined, so both conversions are bounded
    // by the largest float below the limit of int and of uint32_t; from there on the result is 0.
    const float product = float(frames) * m_Cycles;
    const float F = product < 2147483520.0f ? float(int(product)) : 0.0f;
    const float f = F * (1.0f - t);
    return (f >= 0.0f && f < 4294967040.0f ? uint32_t(f) : 0u) % uint32_t(frames);
}

void ParticleRenderer::UpdateSceneRegistration()
{
    GameObject* gameObject = GetGameObjectPtr();
    ParticleEmitter* emitter = gameObject != nullptr ? gameObject->QueryComponent<ParticleEmitter>() : nullptr;
    if (emitter != nullptr)
    {
        SetVisible(!emitter->GetParticles().empty());
        if (!emitter->GetParticles().empty())
            TransformChanged();
    }
    else
        QueueSceneUpdate(false);
    Super::UpdateSceneRegistration();
}

void ParticleRenderer::UpdateTransformInfo()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetTransformComponent() == nullptr)
        return;
    Transform& transform = GetTransformForRendering();
    m_TransformInfo.worldMatrix = transform.GetLocalToWorldMatrix();
    m_TransformInfo.transformType = 0;
    m_TransformInfo.invScale = 1.0f;
    ParticleEmitter* emitter = gameObject->QueryComponent<ParticleEmitter>();
    if (emitter == nullptr || emitter->GetParticles().empty())
    {
        m_TransformInfo.localAABB = m_TransformInfo.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    const EmitterParticleInfo& info = emitter->GetInfo();
    MinMaxAABB box = info.aabb;
    // Mode 3 trails each quad behind its particle, so the ends of the trails must be inside the
    // box too.
    if (m_StretchParticles == 3)
        for (const Particle& p : emitter->GetParticles())
        {
            const float sq = SqrMagnitude(p.m_Velocity);
            if (sq > 1e-5f)
                box.Encapsulate(p.m_Position - p.m_Velocity * (m_VelocityScale + m_LengthScale * p.m_Size / std::sqrt(sq)));
        }
    // 0.707 is half the diagonal of a unit square, so a quad of the largest size fits however it
    // is turned about its centre.
    const float pad = info.maxParticleSize * 0.70710677f;
    box.m_Min -= Vector3f(pad, pad, pad);
    box.m_Max += Vector3f(pad, pad, pad);
    const AABB asBox = box.ToAABB();
    const Vector3f position = transform.GetPosition();
    const Quaternionf rotation = transform.GetRotation();
    // The emitter's box is in world or local space, and the other box is derived from it. Leaving
    // out the scale matches the matrix Render uses for local particles.
    Matrix4x4f tr, inverseTR;
    tr.SetTR(position, rotation);
    inverseTR.SetTRInverse(position, rotation);
    if (info.useWorldSpace)
    {
        m_TransformInfo.worldAABB = asBox;
        m_TransformInfo.localAABB = TransformAABB(asBox, inverseTR);
    }
    else
    {
        m_TransformInfo.localAABB = asBox;
        m_TransformInfo.worldAABB = TransformAABB(asBox, tr);
    }
}

void ParticleRenderer::Render(int, const ChannelBindings& channels)
{
    GameObject* gameObject = GetGameObjectPtr();
    ParticleEmitter* emitter = gameObject != nullptr ? gameObject->QueryComponent<ParticleEmitter>() : nullptr;
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (emitter == nullptr || emitter->GetParticles().empty() || camera == nullptr)
        return;
    ParticleArray& particles = emitter->GetParticles();
    const size_t n = std::min(particles.size(), kMaxLegacyParticles);
    const int mode = m_StretchParticles;
    Vector3f A(0, 0, 0), B(0, 0, 0);
    PlaneAxes(mode, *camera, A, B);
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f view(device.GetViewMatrix());
    Matrix4x4f M = view;
    Vector3f c = camera->GetVelocity();
    Transform& transform = GetTransformForRendering();
    if (!emitter->GetInfo().useWorldSpace)
    {
        M *= transform.GetLocalToWorldMatrixNoScale();
        // Particle velocities are local here, so the camera's is turned into the same space before
        // the two are subtracted.
        c = transform.InverseTransformDirection(c);
    }
    // The size cap is a share of the view's width at the particle's depth. With a far plane 1000
    // wide at distance 500 and m_MaxParticleSize 0.25, w is 250 and slope -0.5, so depth -10 gives
    // a cap of 5, a quarter of the 20 units visible there. An orthographic view is equally wide at
    // any depth and uses w throughout.
    const float w = camera->CalculateFarPlaneWidth() * m_MaxParticleSize;
    const bool ortho = camera->GetOrthographic();
    const float slope = ortho ? 0.0f : -w / camera->GetFar();
    const auto limit = [&](float depth) { return ortho ? w : slope * depth; };

    if (mode == 2)
        SortFarthestFirst(particles, n, M, m_SortKeys);

    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vb = nullptr;
    void* ib = nullptr;
    // No indices are requested, as four vertices make a quad. A failure returns before the view
    // matrix is touched, so there is nothing to restore.
    if (!vbo.GetChunk(15, uint32_t(4 * n), 0, DynamicVBO::kDrawQuads, &vb, &ib))
        return;
    auto* out = static_cast<LegacyVertex*>(vb);
    const int frames = GetUVFrameCount();
    for (size_t i = 0; i < n; ++i)
    {
        const Particle& particle = particles[i];
        const Vector3f& p = particle.m_Position;
        const Vector3f P = M.MultiplyPoint3(p);
        const float s = particle.m_Size;
        // An unknown mode keeps these zeros: its quads have no area, but all 4 * n vertices are
        // still written.
        Vector3f corner[4] = {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
        const float a = particle.m_Rotation;
        switch (mode)
        {
        case 0:
        case 2:
        {
            BillboardCorners(P, std::min(s, limit(P.z)) * 0.5f, a, corner);
            break;
        }
        case 1:
        case 3:
        {
            const Vector3f v = particle.m_Velocity - c * m_CameraVelocityScale;
            const float sq = SqrMagnitude(v);
            // This makes v * k as long as m_LengthScale * s + m_VelocityScale * speed. For s =
            // 0.5, speed 4, length scale 2 and velocity scale 0.1, k = 0.1 + 1 / 4 = 0.35 and the
            // stretch is 1.4. For a particle almost at rest k is 0 and T falls on P.
            const float k = sq > 1e-5f ? m_VelocityScale + m_LengthScale * s / std::sqrt(sq) : 0.0f;
            const Vector3f t = mode == 1 ? p + v * k : p - v * k;
            const Vector3f T = M.MultiplyPoint3(t);
            StretchedCorners(mode, P, T, std::min(s, limit(T.z)) * 0.5f, corner);
            break;
        }
        case 4:
        case 5:
        {
            PlaneCorners(M, p, A, B, std::min(s, limit(a == 0.0f ? P.z + s * 0.70710677f : P.z)) * 0.5f, a, corner);
            break;
        }
        default: break;
        }
        // The corner order of BillboardCorners: top left, top right, bottom right, bottom left,
        // with v = 1 at the top.
        float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        if (frames >= 1)
        {
            const Vector4f& r = m_UVFrames[GetFrameIndex(particle)];
            const float rect[4][2] = {{r.x, r.y + r.w}, {r.x + r.z, r.y + r.w}, {r.x + r.z, r.y}, {r.x, r.y}};
            std::memcpy(uv, rect, sizeof(uv));
        }
        for (int k = 0; k < 4; ++k)
            out[4 * i + size_t(k)] = LegacyVertex{corner[k], Vector3f(0, 0, 1), particle.m_Color, uv[k][0], uv[k][1]};
    }
    vbo.ReleaseChunk(uint32_t(4 * n), 0);
    // The corners are already in view space, so the draw needs an identity view matrix. The real
    // one is put back afterwards for later draws.
    const Matrix4x4f identity = Matrix4x4f().SetIdentity();
    device.SetViewMatrix(identity.GetPtr());
    if (const MaterialPropertyBlock* block = GetCustomProperties())
        device.SetMaterialProperties(*block);
    vbo.DrawChunk(channels);
    device.SetViewMatrix(view.GetPtr());
}
