/*
 * Draws a particle system together with those descendant systems that have no renderer of their
 * own, as camera-dependent quads or as copies of up to kMaxMeshes meshes. Counting, gathering and
 * bounds share one tree walk, so they agree on which systems belong to a draw. A draw waits for
 * the particle jobs, counts, gathers several systems into one scratch buffer where needed, sorts,
 * computes colours and sizes, and then writes vertices into the device's dynamic buffer. Batched
 * drawing lets several renderers write quads into one shared chunk. The mesh cache, built on load
 * and cleared when a mesh is deleted, supplies the geometry for mesh mode.
 */
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Textures/TriangleStrips.h"

namespace
{
// Registered in InitializeClass for the Mesh class, which is why the message's object can be cast
// to Mesh without a check.
void HandleMeshDeleted(Object* receiver, int, MessageData& data)
{
    static_cast<ParticleSystemRenderer*>(receiver)->OnDidDeleteMesh(static_cast<Mesh*>(data.GetObject()));
}

ParticleSystem* SystemOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<ParticleSystem>() : nullptr;
}

bool HasOwnRenderer(const ParticleSystem& system)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->QueryComponent<ParticleSystemRenderer>() != nullptr;
}

Transform* TransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransformComponent() : nullptr;
}

// Calls visit on the system and, depth first in child order, every descendant system that has no
// renderer of its own; a game object without a system ends its branch.
template<class Visit>
void WalkSystemTree(ParticleSystem& system, bool isRoot, Visit&& visit)
{
    // The root is exempt because its own renderer is the one drawing. A descendant with a renderer
    // is dropped with its whole subtree, since that renderer walks the subtree itself and its
    // particles would otherwise be drawn twice.
    if (!isRoot && HasOwnRenderer(system))
        return;
    visit(system, isRoot);
    Transform* transform = TransformOf(system);
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildCount(); ++i)
    {
        Transform* child = transform->GetChildPtr(i);
        GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (ParticleSystem* childSystem = childObject != nullptr ? childObject->QueryComponent<ParticleSystem>() : nullptr)
            WalkSystemTree(*childSystem, false, visit);
    }
}

// The walk visits the root too, so a lone system gives 1 and one child without a renderer gives 2.
// Children count even while they hold no particles.
bool HasChildSystems(ParticleSystem& system)
{
    size_t visited = 0;
    WalkSystemTree(system, true, [&](ParticleSystem&, bool) { ++visited; });
    return visited > 1;
}

// Applies only the upper 3x3 part of a column-major matrix. Elements 12 to 14, the translation,
// are left out, so this suits directions, velocities and axes but not positions.
Vector3f RotateBy(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                    m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

// Lengths up to 1e-5 give the zero vector instead of a division by almost nothing, so callers must
// accept a result that is not of unit length.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float len = Magnitude(v);
    return len > 1e-5f ? v / len : Vector3f(0, 0, 0);
}

// Labelled scratch of one draw, freed with it.
template<class T>
struct DrawScratch
{
    T* data = nullptr;
    // The memory is raw: no element is constructed or destroyed, so T must be a trivial type and
    // must be written before it is read. A count of zero still asks for one element.
    explicit DrawScratch(size_t count)
        : data(static_cast<T*>(ZANTH_MALLOC_ALIGNED(kMemParticles, std::max<size_t>(count, 1) * sizeof(T), 16)))
    {
    }
    ~DrawScratch() { ZANTH_FREE(kMemParticles, data); }
    // A copy would free the same memory a second time.
    DrawScratch(const DrawScratch&) = delete;
    DrawScratch& operator=(const DrawScratch&) = delete;
};

struct SortKey
{
    uint32_t index;
    int32_t key;
};

// Truncated toward zero; out-of-range and non-finite keys are held at the ends (NaN sorts first).
int32_t SortKeyFrom(float value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, takes this branch
    // too. The bounds lie just inside the int32_t range because converting a float outside it is
    // undefined.
    if (!(value > -2147483520.0f))
        return INT32_MIN;
    if (value > 2147483520.0f)
        return INT32_MAX;
    return int32_t(value);
}

// Reorders the buffer itself, in ascending key order. Pass data when colours and sizes have
// already been computed, so that they move with their particles; pass null when they are computed
// after the sort. For distance sorting, m must take the buffer's positions to view space.
void SortParticles(const Matrix4x4f& m, ParticleBuffer& buffer, int mode, ParticleRenderData* data)
{
    const size_t n = buffer.GetParticleCount();
    if (n < 2)
        return;
    DrawScratch<SortKey> keys(n);
    for (size_t i = 0; i < n; ++i)
    {
        int32_t key = 0;
        if (mode == kParticleSortByDistance)
        {
            const Vector3f& p = buffer.position[i];
            // This is the view-space z without the translation m[14], which is the same for all
            // particles and cannot change their order. The factor keeps fractions through the
            // truncation: depths -2.5 and -2.4 become about -100000 and -96000, so the smaller z
            // comes first.
            key = SortKeyFrom((m[2] * p.x + m[6] * p.y + m[10] * p.z) * 40000.0f);
        }
        else if (mode == kParticleSortYoungestFirst)
            key = SortKeyFrom((buffer.startLifetime[i] - buffer.lifetime[i]) * 40000.0f);
        else if (mode == kParticleSortOldestFirst)
            key = SortKeyFrom((buffer.startLifetime[i] - buffer.lifetime[i]) * -40000.0f);
        keys.data[i] = {uint32_t(i), key};
    }
    // The sort is not stable, so particles with equal keys may come out in any order.
    std::sort(keys.data, keys.data + n, [](const SortKey& a, const SortKey& b) { return a.key < b.key; });
    // Apply the permutation (the particle at keys[i].index goes to i) by cycles of swaps.
    DrawScratch<uint32_t> where(n);
    DrawScratch<uint32_t> at(n);
    for (size_t i = 0; i < n; ++i)
        where.data[i] = at.data[i] = uint32_t(i);
    for (size_t i = 0; i < n; ++i)
    {
        // where maps an original particle index to its present slot, and at maps a slot to the
        // original index it holds. Keys 30, 10, 20 sort to the order 1, 2, 0: step 0 swaps slots 0
        // and 1, step 1 swaps slots 1 and 2, and step 2 finds particle 0 already in place.
        const uint32_t source = where.data[keys.data[i].index];
        if (source == i)
            continue;
        buffer.SwapParticles(i, source);
        if (data != nullptr)
            SwapRenderData(*data, i, source);
        // Read before at[i] is overwritten below. Both maps must follow the swap, or a later step
        // would fetch a particle from a slot it has already left.
        const uint32_t displaced = at.data[i];
        where.data[displaced] = source;
        at.data[source] = displaced;
        where.data[keys.data[i].index] = uint32_t(i);
        at.data[i] = keys.data[i].index;
    }
}

// Packs the systems of the tree one after another from offset and returns the end of what was
// written. The destination must already be sized for the total, as CountRenderedParticles gives it
// over the same walk.
size_t CollectRenderedParticles(size_t offset, ParticleBuffer& destination, ParticleRenderData& data,
                                ParticleSystem& root)
{
    WalkSystemTree(root, true, [&](ParticleSystem& system, bool) {
        ParticleBuffer& source = system.GetParticles();
        const size_t count = source.GetParticleCount();
        // A system that does not fit is left out whole and offset stays put. This return leaves
        // only the visitor, so the walk goes on to the following systems.
        if (offset + count > destination.GetParticleCount())
            return;
        destination.CopyFrom(source, offset, destination.GetUsesAxisOfRotation(), false);
        if (system.GetSettings().moveWithTransform)
            if (Transform* transform = TransformOf(system))
            {
                // Systems that move with their transform store local particles. These are brought
                // to world space here so that particles from different systems can share one
                // buffer and one view matrix; velocities and axes are only rotated.
                const Matrix4x4f m = transform->GetLocalToWorldMatrixNoScale();
                for (size_t i = offset; i < offset + count; ++i)
                {
                    destination.position[i] = m.MultiplyPoint3(destination.position[i]);
                    destination.velocity[i] = RotateBy(m, destination.velocity[i]);
                    destination.animatedVelocity[i] = RotateBy(m, destination.animatedVelocity[i]);
                    if (destination.GetUsesAxisOfRotation())
                        destination.axisOfRotation[i] = RotateBy(m, destination.axisOfRotation[i]);
                }
            }
        // Run for each system on its own range, because colours and sizes come from that system's
        // settings.
        system.ComputeRenderData(destination, data, offset, offset + count);
        offset += count;
    });
    return offset;
}

// Borrowed pointers into a mesh's vertex data and the renderer's index list, valid for the
// duration of a draw. Strides are in bytes, and a stride of 0 makes every vertex read the same
// constant.
struct MeshSource
{
    uint32_t vertexCount;
    const uint8_t* position;
    uint32_t positionStride;
    const uint8_t* normal;
    uint32_t normalStride;
    const uint8_t* tangent;
    uint32_t tangentStride;
    const uint8_t* color;
    uint32_t colorStride;
    const uint8_t* uv;
    uint32_t uvStride;
    const uint16_t* indices;
    uint32_t indexCount;
};

// For a missing channel, returns the fallback with stride 0, so the vertex loop needs no special
// case. The fallback must outlive the draw and be as large as the widest read of that channel.
const uint8_t* Channel(const Mesh& mesh, int channel, uint32_t& stride, const void* fallback)
{
    const VertexData& vertices = mesh.GetVertexData();
    const uint8_t* data = vertices.HasChannel(channel) ? vertices.GetChannelPointer(channel) : nullptr;
    if (data == nullptr)
    {
        stride = 0;
        return static_cast<const uint8_t*>(fallback);
    }
    stride = vertices.GetChannelStride(channel);
    return data;
}

// The renderer's meshes up to the first missing or empty one; how many there are.
int CollectMeshSources(ParticleSystemRenderer& renderer, MeshSource* sources)
{
    // Static because the sources keep pointers to these after this function returns. Four floats
    // cover the largest read, the 16 bytes of a tangent.
    static const float kZero[4] = {0, 0, 0, 0};
    static const uint32_t kWhite = 0xFFFFFFFFu;
    int meshCount = 0;
    for (int k = 0; k < ParticleSystemRenderer::kMaxMeshes; ++k)
    {
        const Mesh* mesh = renderer.GetCachedMesh(k);
        const DynamicArray<uint16_t>& indices = renderer.GetMeshIndices(k);
        // Stopping here keeps the filled sources contiguous, so an index chosen below the returned
        // count has a filled entry.
        if (mesh == nullptr || indices.empty() || mesh->GetVertexCount() == 0)
            break;
        MeshSource& s = sources[meshCount++];
        s.vertexCount = mesh->GetVertexCount();
        s.position = Channel(*mesh, kShaderChannelVertex, s.positionStride, kZero);
        s.normal = Channel(*mesh, kShaderChannelNormal, s.normalStride, kZero);
        s.tangent = Channel(*mesh, kShaderChannelTangent, s.tangentStride, kZero);
        s.color = Channel(*mesh, kShaderChannelColor, s.colorStride, &kWhite);
        s.uv = Channel(*mesh, kShaderChannelTexCoord0, s.uvStride, kZero);
        s.indices = indices.data();
        // Rounds down to whole triangles: 8 indices become 6.
        s.indexCount = uint32_t(indices.size() / 3 * 3);
    }
    return meshCount;
}

// Mesh vertex v placed by the particle's matrix P (its rotation Q for the normal and tangent), its colour
// tinted by the particle's colour pc.
inline void WriteMeshVertex(uint8_t* out, const MeshSource& s, uint32_t v, const Matrix4x4f& P, const Matrix4x4f& Q,
                            uint32_t pc, uint32_t normalTangentMask)
{
    const Vector3f position = *reinterpret_cast<const Vector3f*>(s.position + v * s.positionStride);
    *reinterpret_cast<Vector3f*>(out) = P.MultiplyPoint3(position);
    uint8_t* cursor = out + 12;
    // The optional normal sits between position and colour and the optional tangent comes last.
    // The cursor moves only for channels in the mask, so this order must match the vertex layout
    // of the channel mask given to GetChunk.
    if (normalTangentMask & 2u)
    {
        const Vector3f normal = *reinterpret_cast<const Vector3f*>(s.normal + v * s.normalStride);
        *reinterpret_cast<Vector3f*>(cursor) = RotateBy(Q, normal);
        cursor += 12;
    }
    uint32_t meshColor;
    std::memcpy(&meshColor, s.color + v * s.colorStride, 4);
    // Multiplies the four 8-bit channels separately. Adding 1 to the mesh value makes 255 neutral:
    // 200 * 256 >> 8 is 200, while a mesh value of 127 gives 200 * 128 >> 8 = 100 and 0 gives 0.
    uint32_t color = 0;
    for (int shift = 0; shift < 32; shift += 8)
        color |= ((((pc >> shift) & 0xFFu) * (((meshColor >> shift) & 0xFFu) + 1u)) >> 8) << shift;
    std::memcpy(cursor, &color, 4);
    cursor += 4;
    std::memcpy(cursor, s.uv + v * s.uvStride, 8);
    cursor += 8;
    if (normalTangentMask & 32u)
    {
        float tangent[4];
        std::memcpy(tangent, s.tangent + v * s.tangentStride, 16);
        const Vector3f t = RotateBy(Q, Vector3f(tangent[0], tangent[1], tangent[2]));
        // The fourth tangent component is not part of the direction and passes through unrotated.
        const float value[4] = {t.x, t.y, t.z, tangent[3]};
        std::memcpy(cursor, value, 16);
    }
}

// Expands particles into mesh copies on the CPU, chunk by chunk. Vertices stay in the space of the
// particle buffer, and the device applies drawMatrix and viewMatrix, unlike quads, which are
// written in view space.
void DrawMeshParticles(ParticleSystemRenderer& renderer, const ParticleBuffer& ps, const ParticleRenderData& data,
                       const ChannelBindings& channels, const Matrix4x4f& viewMatrix, const Matrix4x4f& drawMatrix)
{
    MeshSource sources[ParticleSystemRenderer::kMaxMeshes];
    const int meshCount = CollectMeshSources(renderer, sources);
    if (meshCount == 0)
        return;
    const uint32_t source = channels.GetSourceMask();
    // Bit 2 is the normal and bit 32 the tangent; a shader that reads tangents gets normals as
    // well. A source mask with only 32 set gives 34, and the channel mask becomes 13 | 34 = 47.
    const uint32_t normalTangentMask = (source & 34u) | ((source & 32u) != 0 ? 2u : 0u);
    const uint32_t channelMask = 13u | normalTangentMask;
    const uint32_t stride = GetDefaultVertexStride(channelMask);
    GfxDevice& device = GetGfxDevice();
    const size_t count = ps.GetParticleCount();
    size_t next = 0;
    while (next < count)
    {
        // A chunk stays within 65536 vertices so its 16-bit indices never wrap; the index limit is
        // tested before a particle joins.
        uint32_t vertices = 0, indices = 0;
        size_t end = next;
        while (end < count && indices < 32000u)
        {
            const MeshSource& s = sources[ChooseParticleMesh(ps.randomSeed[end], meshCount)];
            // The first particle of a chunk joins whatever its size, so the outer loop always
            // advances. With a mesh of 24 vertices and 36 indices, 888 particles make 31968
            // indices, one more joins, and the chunk closes at 32004 indices and 21336 vertices.
            if (end > next && vertices + s.vertexCount > 65536u)
                break;
            vertices += s.vertexCount;
            indices += s.indexCount;
            ++end;
        }
        DynamicVBO& vbo = device.GetDynamicVBO();
        void* vbPtr = nullptr;
        void* ibPtr = nullptr;
        // Without a chunk the remaining particles are not drawn; chunks drawn earlier stand.
        if (!vbo.GetChunk(channelMask, vertices, indices, DynamicVBO::kDrawIndexedTriangles, &vbPtr, &ibPtr))
            return;
        uint8_t* out = static_cast<uint8_t*>(vbPtr);
        uint16_t* outIndices = static_cast<uint16_t*>(ibPtr);
        uint32_t written = 0;
        for (size_t i = next; i < end; ++i)
        {
            // Must pick the same mesh as the counting loop above, with the same seed and mesh
            // count, or the writes would not match the space reserved.
            const MeshSource& s = sources[ChooseParticleMesh(ps.randomSeed[i], meshCount)];
            Vector3f axis(0, 1, 0);
            if (ps.GetUsesAxisOfRotation())
            {
                const Vector3f& raw = ps.axisOfRotation[i];
                // The quaternion needs a unit axis. A missing or near-zero axis leaves the
                // default, so such particles turn about Y.
                if (Magnitude(raw) > 1e-5f)
                    axis = raw / Magnitude(raw);
            }
            const float half = ps.rotation[i] * 0.5f;
            const float sn = std::sin(half);
            const Quaternionf q(axis.x * sn, axis.y * sn, axis.z * sn, std::cos(half));
            Matrix4x4f Q;
            Q.SetTR(ps.position[i], q);
            Matrix4x4f P = Q;
            const float size = data.sizes[i];
            // Scales the three basis columns and leaves the translation in elements 12 to 14, so
            // the particle grows about its own position. Q stays unscaled, which keeps normals and
            // tangents at their original length.
            for (int c = 0; c < 12; ++c)
                P[c] *= size;
            const uint32_t pc = data.colors[i].GetUInt32();
            for (uint32_t v = 0; v < s.vertexCount; ++v)
            {
                WriteMeshVertex(out, s, v, P, Q, pc, normalTangentMask);
                out += stride;
            }
            for (uint32_t k = 0; k < s.indexCount; ++k)
                *outIndices++ = uint16_t(s.indices[k] + written);
            // The running vertex count is the base for the next particle's indices: index 5 of the
            // second copy of a 24-vertex mesh is stored as 29.
            written += s.vertexCount;
        }
        vbo.ReleaseChunk(vertices, indices);
        device.SetViewMatrix(viewMatrix.GetPtr());
        device.SetWorldMatrix(drawMatrix.GetPtr());
        vbo.DrawChunk(channels);
        next = end;
    }
}

// Draws consecutive batch entries, in one shared chunk if they fit. The particles argument must be
// the sum of the entries' rendered counts, because it sizes the chunk and the vertex count
// released.
void RenderBatchGroup(const BatchInstanceData* entries, size_t count, size_t particles, const ChannelBindings& channels)
{
    GfxDevice& device = GetGfxDevice();
    // The first entry's property block is set for the whole group.
    if (count > 0)
        if (const MaterialPropertyBlock* block = static_cast<ParticleSystemRenderer*>(entries[0].renderer)->GetCustomProperties())
            device.SetMaterialProperties(*block);
    const Matrix4x4f view(device.GetViewMatrix());
    uint8_t* chunk = nullptr;
    DynamicVBO& vbo = device.GetDynamicVBO();
    // A larger total leaves chunk null, and each renderer then draws its own chunks through
    // RenderParticles.
    if (particles <= ParticleSystemRenderer::kMaxParticlesPerChunk)
    {
        void* vb = nullptr;
        void* ib = nullptr;
        if (!vbo.GetChunk(47, uint32_t(4 * particles), 0, DynamicVBO::kDrawQuads, &vb, &ib))
            return;
        chunk = static_cast<uint8_t*>(vb);
    }
    size_t written = 0;
    for (size_t e = 0; e < count; ++e)
    {
        auto* renderer = static_cast<ParticleSystemRenderer*>(entries[e].renderer);
        ParticleSystem* system = SystemOf(*renderer);
        if (system == nullptr)
            continue;
        // Entries skipped here do not advance written, so the vertices in the chunk stay free of
        // gaps.
        const size_t c = CountRenderedParticles(*system, true);
        if (c == 0)
            continue;
        // A particle takes 208 bytes: four vertices of 52, which is position 12, normal 12, colour
        // 4, texture coordinates 8 and tangent 16.
        ParticleSystemRenderer::RenderParticles(*system, *renderer, channels,
                                                chunk != nullptr ? chunk + written * 208 : nullptr, c);
        written += c;
    }
    if (chunk == nullptr)
        return;
    vbo.ReleaseChunk(uint32_t(4 * particles), 0);
    // The shared vertices are already in view space, so they are drawn with an identity view. It
    // is set only after the loop because RenderParticles reads the view from the device; the saved
    // view goes back after the draw.
    const Matrix4x4f identity = Matrix4x4f().SetIdentity();
    device.SetViewMatrix(identity.GetPtr());
    vbo.DrawChunk(channels);
    // A quad is two triangles and four vertices, so 100 particles from three entries report 200,
    // 400 and 3.
    if (count >= 2)
        device.AddBatchingStats(int(2 * particles), int(4 * particles), int(count));
    device.SetViewMatrix(view.GetPtr());
}
} // namespace

// ----- the component ---------------------------------------------------------------------------------

void ParticleSystemRenderer::RegisterClass() { RegisterObjectClass<ParticleSystemRenderer>(kConcreteClass); }

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode),
      m_MeshUserNodes{MeshUserNode(this), MeshUserNode(this), MeshUserNode(this), MeshUserNode(this)},
      m_MeshIndices{DynamicArray<uint16_t>(kMemParticles), DynamicArray<uint16_t>(kMemParticles),
                    DynamicArray<uint16_t>(kMemParticles), DynamicArray<uint16_t>(kMemParticles)},
      m_LocalAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
{
    // Stays off until UpdateSceneRegistration finds a particle system on the game object.
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    // The nodes sit in the meshes' user lists and point back to this renderer, so they must be
    // unlinked before it goes away.
    for (MeshUserNode& node : m_MeshUserNodes)
        node.RemoveFromList();
}

void ParticleSystemRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &HandleMeshDeleted, ClassID(Mesh));
}

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The strings are the names the values are stored under, so renaming one cuts it off from
    // saved data. Mesh slot 0 is plain m_Mesh, while the others carry their number.
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(ParticleSystemRenderer)

void ParticleSystemRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Runs after the base class has awoken and the mesh references have been loaded, since the
    // cache is built from them.
    UpdateCachedMeshes();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // The comparisons are arranged so that NaN fails them and becomes 0. Size has no upper limit,
    // while the normal direction is held between 0 and 1.
    m_MaxParticleSize = m_MaxParticleSize > 0.0f ? m_MaxParticleSize : 0.0f;
    m_NormalDirection = m_NormalDirection >= 0.0f ? std::min(1.0f, m_NormalDirection) : 0.0f;
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_RenderMode = kParticleRenderBillboard;
    m_SortMode = kParticleSortNone;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
    m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void ParticleSystemRenderer::UpdateCachedMeshes()
{
    // Counts the cache slots filled, which can lag behind the mesh slots: with an empty slot 0,
    // usable meshes in 1 and 3 and a mesh of two submeshes in 2, the cache holds slots 1 and 3 at
    // positions 0 and 1.
    int n = 0;
    // Everything is cleared and unlinked first, because a mesh may land in another cache slot than
    // before and its node must not stay in the old mesh's list.
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        m_CachedMeshes[j] = nullptr;
        m_MeshUserNodes[j].RemoveFromList();
        m_MeshIndices[j].clear();
    }
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        Mesh* mesh = m_Mesh[j];
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
            continue;
        m_CachedMeshes[n] = mesh;
        DynamicArray<uint16_t>& list = m_MeshIndices[n];
        const SubMesh& sub = mesh->GetSubMesh(0);
        const uint16_t* indices = mesh->GetSubMeshIndexPointer(0);
        if (indices != nullptr && sub.topology == kMeshTopologyTriangles)
            list.assign(indices, indices + sub.indexCount);
        else if (indices != nullptr && sub.topology == kMeshTopologyTriangleStrip)
        {
            // The count sizes the list that Destripify then fills, so both must treat the strip
            // alike. A strip of 5 indices holds at most 3 triangles, or 9 list entries.
            const int triangles = CountTrianglesInStrip(indices, int(sub.indexCount));
            list.resize_uninitialized(size_t(triangles) * 3);
            Destripify(indices, int(sub.indexCount), list.data());
        }
        // Indices past the vertices would read outside the mesh when drawn.
        const uint32_t vertexCount = mesh->GetVertexCount();
        if (std::any_of(list.begin(), list.end(), [&](uint16_t i) { return i >= vertexCount; }))
            list.clear();
        if (!m_MeshUserNodes[n].IsInList())
            m_MeshUserNodes[n].InsertInList(*mesh);
        ++n;
    }
}

void ParticleSystemRenderer::OnDidDeleteMesh(Mesh* mesh)
{
    // Waits for the particle jobs before the cache changes under them.
    ParticleSystem::SyncAllJobs();
    // Goes through all slots, because the same mesh may be assigned to more than one. The index
    // list may stay behind, since CollectMeshSources checks the mesh pointer first.
    for (int k = 0; k < kMaxMeshes; ++k)
        if (m_CachedMeshes[k] == mesh)
        {
            m_CachedMeshes[k] = nullptr;
            m_MeshUserNodes[k].RemoveFromList();
        }
}

void ParticleSystemRenderer::SetLocalAABB(const AABB& box)
{
    m_LocalAABB = box;
    // Storing the box is not enough: the world box is derived from it in UpdateTransformInfo, so
    // the bounds are marked stale and a scene update is queued.
    m_BoundsDirty = true;
    QueueSceneUpdate(true);
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    m_TransformInfo.localAABB = m_LocalAABB;
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    if (GetGameObjectPtr() == nullptr || GetGameObject().GetTransformComponent() == nullptr)
        return;
    // Particles are placed by position and rotation only; the transform's scale never stretches them.
    m_TransformInfo.worldMatrix = GetTransformForRendering().GetLocalToWorldMatrixNoScale();
    m_TransformInfo.transformType = 0;
    m_TransformInfo.invScale = 1.0f;
    UpdateLocalAABB();
    // Must come last, as it combines the matrix and the local box set just above.
    m_TransformInfo.worldAABB = TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix);
}

void ParticleSystemRenderer::UpdateSceneRegistration()
{
    if (SystemOf(*this) != nullptr)
    {
        SetVisible(true);
        TransformChanged();
    }
    else
        QueueSceneUpdate(false);
    Super::UpdateSceneRegistration();
}

void ParticleSystemRenderer::BecameVisible()
{
    Super::BecameVisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->RendererBecameVisible();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->RendererBecameInvisible();
}

// ----- bounds and system trees -----------------------------------------------------------------------

size_t CountRenderedParticles(ParticleSystem& system, bool isRoot)
{
    // Uses the same walk as CollectRenderedParticles, so the total is the exact room needed to
    // gather the tree.
    size_t total = 0;
    WalkSystemTree(system, isRoot, [&](ParticleSystem& s, bool) { total += s.GetParticleCount(); });
    return total;
}

// Mesh drawing turns particles about their own axis. RenderParticles calls this before it gathers,
// so that the source systems have axes to copy.
void EnableAxisOfRotationRecursive(ParticleSystem& system, bool isRoot)
{
    WalkSystemTree(system, isRoot, [](ParticleSystem& s, bool) { s.SetUsesAxisOfRotation(); });
}

// Converts corners to centre and half-size: x from -1 to 3 becomes centre 1 and extent 2.
AABB GetSystemBox(const ParticleSystem& system)
{
    const ParticleSystemRuntimeState& s = system.GetState();
    return AABB((s.boundsMin + s.boundsMax) * 0.5f, (s.boundsMax - s.boundsMin) * 0.5f);
}

// Computes the box of all systems drawn together, in the renderer's scale-free local space. A
// given rootBox replaces the root's own box. With isRoot false the box is only widened, so the
// caller must have filled it; without a transform it is left untouched.
void CalculateRenderedBounds(ParticleSystem& root, MinMaxAABB& box, bool isRoot, const AABB* rootBox)
{
    ParticleSystemRenderer* rootRenderer = isRoot ? root.GetGameObject().QueryComponent<ParticleSystemRenderer>() : nullptr;
    Transform* renderTransform = rootRenderer != nullptr ? &rootRenderer->GetTransformForRendering() : TransformOf(root);
    if (renderTransform == nullptr)
        return;
    // Only a world-space system or a child needs the renderer's inverse: a lone local root goes without it.
    Matrix4x4f worldToRenderer;
    bool haveWorldToRenderer = false;
    const auto toRendererSpace = [&]() -> const Matrix4x4f& {
        if (!haveWorldToRenderer)
        {
            worldToRenderer = renderTransform->GetWorldToLocalMatrixNoScale();
            haveWorldToRenderer = true;
        }
        return worldToRenderer;
    };
    WalkSystemTree(root, isRoot, [&](ParticleSystem& system, bool first) {
        AABB local = first && rootBox != nullptr ? *rootBox : GetSystemBox(system);
        // World-space particles have a world box, which needs the renderer's inverse. A local root
        // is already in the right space and passes through unchanged.
        if (!system.GetSettings().moveWithTransform)
            local = TransformAABB(local, toRendererSpace());
        else if (!first)
        {
            // A child's local box is in its own space: through the world into the drawing renderer's.
            if (Transform* childTransform = TransformOf(system))
            {
                Matrix4x4f toRenderer = toRendererSpace();
                // The product applies right to left: child space to world, then world to renderer.
                toRenderer *= childTransform->GetLocalToWorldMatrixNoScale();
                local = TransformAABB(local, toRenderer);
            }
        }
        const Vector3f lo = local.GetMin(), hi = local.GetMax();
        // The root overwrites whatever the box held, and later systems extend it.
        if (first)
        {
            box.m_Min = lo;
            box.m_Max = hi;
        }
        else
        {
            box.Encapsulate(lo);
            box.Encapsulate(hi);
        }
    });
}

namespace
{
// The quads' view-space setup: size limit, tiles, the billboard axes and the bent normals; fromView gets
// the view's inverse.
void FillQuadParams(QuadGenerationParams& params, const Matrix4x4f& view, Matrix4x4f& fromView, Camera& camera,
                    const ParticleSystemRenderer& renderer, ParticleSystem& system, bool hasUVFrames)
{
    const int mode = renderer.m_RenderMode;
    params.viewMatrix = view;
    params.cameraVelocity = RotateBy(view, camera.GetVelocity());
    params.renderer = &renderer;
    system.GetNumTiles(params.tilesX, params.tilesY);
    // The size limit is a share of the view's width, so 0.5 allows half of it.
    const float width = camera.CalculateFarPlaneWidth() * renderer.m_MaxParticleSize;
    // An orthographic view is equally wide at all depths, so the limit is a constant. In
    // perspective the width grows with distance, so it is a slope: a far-plane width of 200, a
    // maximum size of 0.5 and a far distance of 100 give width 100 and slope -1.
    if (camera.GetOrthographic())
    {
        params.sizeSlope = 0.0f;
        params.sizeOffset = width;
    }
    else
    {
        params.sizeSlope = -width / camera.GetFar();
        params.sizeOffset = 0.0f;
    }
    // Both tile counts must be at least 1, as they are divisors below. A 4 by 2 sheet gives 8
    // tiles, each 0.25 wide and 0.5 high.
    params.tileCount = float(params.tilesX) * float(params.tilesY);
    params.tileWidth = 1.0f / float(params.tilesX);
    params.tileHeight = 1.0f / float(params.tilesY);
    params.hasUVFrames = hasUVFrames;
    if (mode == kParticleRenderVertical)
    {
        params.upAxis = RotateBy(view, Vector3f(0, 1, 0));
        const Vector3f r = Cross(Vector3f(0, 1, 0), RotateBy(view, Vector3f(0, 0, 1)));
        params.rightAxis = RotateBy(view, Magnitude(r) > 1e-5f ? r / Magnitude(r) : Vector3f(0, 0, 0));
    }
    else
    {
        params.rightAxis = RotateBy(view, Vector3f(-1, 0, 0));
        params.upAxis = RotateBy(view, Vector3f(0, 0, 1));
    }
    Matrix4x4f::Invert_General3D(view, fromView);
    // Splits the normal between a common base and an outward bend. A direction of 1 gives 90
    // degrees, all base and practically no bend; 0 gives all bend; 0.5 gives 45 degrees, a base
    // scaled by 0.707 and, for billboards, a bend of 0.5.
    const float theta = renderer.m_NormalDirection * 90.0f * 0.017453292f;
    params.normalBend = (mode == kParticleRenderBillboard ? 0.70710677f : 1.0f) * std::cos(theta);
    Vector3f facing(0, 0, 1);
    if (mode == kParticleRenderHorizontal || mode == kParticleRenderVertical)
        facing = RotateBy(view, NormalizedOrZero(Cross(params.rightAxis, params.upAxis)));
    params.normalBase = RotateBy(fromView, facing * std::sin(theta));
}

// Quads in chunks of the dynamic buffer, each drawn with an identity view (the vertices are in view space).
void DrawQuadChunks(const QuadGenerationParams& params, const ParticleBuffer& source, const ParticleRenderData& data,
                    size_t count, const Matrix4x4f& toView, const Matrix4x4f& fromView, int mode,
                    const ChannelBindings& channels, const Matrix4x4f& view)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f identity = Matrix4x4f().SetIdentity();
    // Steps by full chunks and shortens the last one: two and a half chunks' worth of particles
    // makes three draws.
    for (size_t first = 0; first < count; first += ParticleSystemRenderer::kMaxParticlesPerChunk)
    {
        const size_t chunk = std::min<size_t>(ParticleSystemRenderer::kMaxParticlesPerChunk, count - first);
        DynamicVBO& vbo = device.GetDynamicVBO();
        void* vb = nullptr;
        void* ib = nullptr;
        // Leaving here needs no clean-up, because the caller's view is restored after each draw.
        if (!vbo.GetChunk(47, uint32_t(4 * chunk), 0, DynamicVBO::kDrawQuads, &vb, &ib))
            break;
        GenerateParticleQuads(static_cast<uint8_t*>(vb), params, source, data, first, chunk, toView, fromView, mode);
        vbo.ReleaseChunk(uint32_t(4 * chunk), 0);
        device.SetViewMatrix(identity.GetPtr());
        vbo.DrawChunk(channels);
        device.SetViewMatrix(view.GetPtr());
    }
}
} // namespace

// ----- drawing ---------------------------------------------------------------------------------------

void ParticleSystemRenderer::Render(int, const ChannelBindings& channels)
{
    // The jobs must be finished before particle counts and buffers are read.
    ParticleSystem::SyncAllJobs();
    ParticleSystem* system = SystemOf(*this);
    if (system == nullptr || GetRenderManager().GetCurrentCameraPtr() == nullptr)
        return;
    const size_t n = CountRenderedParticles(*system, true);
    if (n == 0)
        return;
    // Null vertex memory makes RenderParticles reserve and draw its own chunks.
    RenderParticles(*system, *this, channels, nullptr, n);
}

// Prepares the particles of one tree and either draws them or, for quads with vertexMemory given,
// only writes vertices for the caller to draw. The total must equal CountRenderedParticles for
// this system: it sizes the scratch arrays and decides whether gathering is needed. vertexMemory
// must hold four vertices for each particle.
void ParticleSystemRenderer::RenderParticles(ParticleSystem& system, ParticleSystemRenderer& renderer,
                                             const ChannelBindings& channels, uint8_t* vertexMemory, size_t total)
{
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (camera == nullptr || total == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f view(device.GetViewMatrix());
    const int mode = renderer.m_RenderMode;
    if (mode == kParticleRenderMesh)
        EnableAxisOfRotationRecursive(system, true);

    ParticleBuffer* source = &system.GetParticles();
    // Fewer particles in the root than in total means descendants contribute, so a combined buffer
    // is needed. Otherwise the system's own buffer is used directly, without a copy.
    const bool gathered = source->GetParticleCount() < total;
    ParticleBuffer gatheredBuffer;
    DrawScratch<uint8_t> block(gathered ? total * ParticleBuffer::GetMaxBytesPerParticle() : 0);
    if (gathered)
    {
        // CollectRenderedParticles copies axes only if the destination uses them, so this must be
        // set before gathering.
        if (mode == kParticleRenderMesh)
            gatheredBuffer.SetUsesAxisOfRotation();
        gatheredBuffer.AttachExternalBlock(block.data, total);
        source = &gatheredBuffer;
    }
    const bool childSystems = HasChildSystems(system);
    Matrix4x4f drawMatrix;
    drawMatrix.SetIdentity();
    if (system.GetSettings().moveWithTransform && !childSystems)
        if (Transform* transform = TransformOf(system))
            drawMatrix = transform->GetLocalToWorldMatrixNoScale();

    DrawScratch<ColorRGBA32> colors(total);
    DrawScratch<float> sizes(total);
    ParticleRenderData data;
    data.colors = colors.data;
    data.sizes = sizes.data;
    data.capacity = total;
    // Sort modes beyond the known three have no keys: such renderers draw in storage order.
    const bool sorted = renderer.m_SortMode >= kParticleSortByDistance && renderer.m_SortMode <= kParticleSortOldestFirst;
    // The two paths order their steps differently. Gathered particles need their data computed
    // while their system is still known, so the sort must move both. A single system is sorted
    // first and its data computed afterwards, already in the final order.
    if (gathered)
    {
        CollectRenderedParticles(0, *source, data, system);
        if (sorted)
            SortParticles(view, *source, renderer.m_SortMode, &data);
    }
    else
    {
        // Frames are allocated only if the UV module is on; ownsFrames tells the end of this
        // function to free them.
        if (system.m_UVModule->enabled)
        {
            data.uvFrames = static_cast<float*>(ZANTH_MALLOC_ALIGNED(kMemParticles, total * sizeof(float), 16));
            data.ownsFrames = true;
        }
        if (sorted)
        {
            // Brings the particles to view space for distance keys. This sort reorders the
            // system's live buffer, not a copy.
            Matrix4x4f m = view;
            m *= drawMatrix;
            SortParticles(m, *source, renderer.m_SortMode, nullptr);
        }
        system.ComputeRenderData(*source, data, 0, total);
    }

    QuadGenerationParams params;
    Matrix4x4f toView = view;
    toView *= drawMatrix;
    Matrix4x4f fromView;
    // Comes after the render data, because the presence of frames decides hasUVFrames.
    FillQuadParams(params, view, fromView, *camera, renderer, system, data.uvFrames != nullptr);

    const size_t count = source->GetParticleCount();
    if (mode == kParticleRenderMesh)
        DrawMeshParticles(renderer, *source, data, channels, view, drawMatrix);
    else if (mode <= kParticleRenderVertical && mode >= 0)
    {
        // Here the caller owns the chunk: RenderBatchGroup releases and draws it once all its
        // renderers have written.
        if (vertexMemory != nullptr)
            GenerateParticleQuads(vertexMemory, params, *source, data, 0, count, toView, fromView, mode);
        else
            DrawQuadChunks(params, *source, data, count, toView, fromView, mode, channels, view);
    }
    // Other render modes draw nothing: nothing would be written to their chunks.
    if (data.ownsFrames)
        ZANTH_FREE(kMemParticles, data.uvFrames);
}

void ParticleSystemRenderer::RenderBatch(const BatchInstanceData* entries, size_t count, const ChannelBindings& channels)
{
    ParticleSystem::SyncAllJobs();
    size_t groupFirst = 0, groupCount = 0, sum = 0;
    // Draws the pending run of entries and empties it. An empty or particle-free run draws
    // nothing, and groupFirst is left for the code that starts the next run.
    const auto flush = [&]() {
        if (groupCount > 0 && sum > 0)
            RenderBatchGroup(entries + groupFirst, groupCount, sum, channels);
        groupCount = 0;
        sum = 0;
    };
    for (size_t e = 0; e < count; ++e)
    {
        auto* renderer = static_cast<ParticleSystemRenderer*>(entries[e].renderer);
        ParticleSystem* system = SystemOf(*renderer);
        // Mesh particles (and unknown modes) draw their own chunks: they never share a batch chunk.
        if (system != nullptr && renderer->m_RenderMode != kParticleRenderBillboard &&
            renderer->m_RenderMode != kParticleRenderStretched && renderer->m_RenderMode != kParticleRenderHorizontal &&
            renderer->m_RenderMode != kParticleRenderVertical)
        {
            // The pending quads are drawn first to keep the order of the entries, and the next run
            // starts after this one.
            flush();
            renderer->Render(entries[e].subsetIndex, channels);
            groupFirst = e + 1;
            continue;
        }
        const size_t c = system != nullptr ? CountRenderedParticles(*system, true) : 0;
        // A run is a first index and a count, so its entries must be consecutive. Entries without
        // particles may be part of it.
        if (groupCount == 0)
            groupFirst = e;
        // For counts 3000, 2000 and 1000, the first two join to 5000; the third would reach 6000,
        // so they are drawn and it starts a new run.
        if (sum + c < 5334)
        {
            ++groupCount;
            sum += c;
            continue;
        }
        // The entry that did not fit becomes the start of the next run and is drawn by a later
        // flush.
        if (sum > 0)
        {
            flush();
            groupFirst = e;
            groupCount = 1;
            sum = c;
            continue;
        }
        // Nothing is pending, so this entry alone reaches the limit and is drawn at once. Entries
        // before it in the run had no particles and can be dropped.
        groupFirst = e;
        groupCount = 1;
        sum = c;
        flush();
        groupFirst = e + 1;
    }
    // Draws the run still open when the entries end.
    flush();
}
