// The modules that meet the world: collision planes, world collisions through the ray-cast door and their
// cache, the wind zones, and the mesh shape's cache and sampling.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "Foundation/Strings/Hash.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/VectorUtility.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleModuleHelpers.h"
#include "Runtime/Particles/ParticleModules.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Textures/TriangleStrips.h"

using particles::kPi;
using particles::Rotate;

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
        const Plane* const statePlanes = state.collisionPlanes.data();
        const size_t planeCount = state.collisionPlanes.size();
        for (size_t i = from; i < count;)
        {
            // The run of particles that touch no plane, over plain arrays (a response may move particles,
            // so the arrays are read again after each).
            const Vector3f* const position = ps.position.data();
            const Plane* hit = nullptr;
            for (; i < count; ++i)
            {
                for (size_t k = 0; k < planeCount; ++k)
                    if (!(r < Dot(statePlanes[k].normal, position[i]) + statePlanes[k].distance))
                    {
                        hit = &statePlanes[k];
                        break;
                    }
                if (hit != nullptr)
                    break;
            }
            if (hit == nullptr)
                break;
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
