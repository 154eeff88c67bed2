/*
 * Keeps a mesh's vertices, indices, skin and bounds in memory and mirrors vertices and indices
 * into a device buffer. Changes are recorded as dirty flags by SetChannelsDirty; GetSharedVBO and
 * UploadMeshData then go through UpdateVertexBuffer, which sends what is out of date. Before
 * vertex storage is resized or resources are released, WaitOnRenderThreadUse waits for a pending
 * fence. Objects that use the mesh are linked in a ring, along which change and deletion messages
 * travel. Skin tables and bone boxes are computed on first request and kept until they are
 * cleared.
 */
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"

namespace
{
// Process-wide ids of live meshes: the most recently released id is handed out first.
std::vector<uint32_t> gFreeMeshIDs;
// Starts at 1 because an m_InternalMeshID of 0 means that the mesh has no id.
uint32_t gNextMeshID = 1;

uint32_t AllocateMeshID()
{
    if (!gFreeMeshIDs.empty())
    {
        const uint32_t id = gFreeMeshIDs.back();
        gFreeMeshIDs.pop_back();
        return id;
    }
    return gNextMeshID++;
}

// An AABB is built from centre and half size: min (1, 0, 0) and max (3, 4, 0) give centre (2, 2,
// 0) and half size (1, 2, 0).
AABB BoxFromMinMax(const Vector3f& min, const Vector3f& max)
{
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}

// The current bound is the first argument of std::min and std::max, so a NaN component in p leaves
// that bound as it was.
void Grow(Vector3f& min, Vector3f& max, const Vector3f& p)
{
    min = Vector3f(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = Vector3f(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

} // namespace

void Mesh::RegisterClass() { RegisterObjectClass<Mesh>(kConcreteClass); }

// A new mesh already has one submesh, with no indices set here.
Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_SubMeshes(1), m_Users(this) {}

Mesh::~Mesh()
{
    // Destruction does not always pass through the main-thread clean-up: release the device buffer here too.
    ReleaseResources();
    // Each removal moves the head's m_Next on, until the ring holds only the head. The null test
    // covers a ring that was never used. Nodes come out with null links, so a user that removes
    // itself later does nothing.
    while (m_ObjectUsers.m_Next != nullptr && m_ObjectUsers.m_Next != &m_ObjectUsers)
        m_ObjectUsers.m_Next->RemoveFromList();
    m_ObjectUsers.m_Next = m_ObjectUsers.m_Prev = nullptr;
    m_Users.Clear();
}

// Appends the node at the tail, so messages reach users in the order they were added. Leaving the
// old list first keeps a node in one ring at most. The head is linked to itself on first use;
// until then its links are null.
void MeshUserNode::InsertInList(Mesh& mesh)
{
    RemoveFromList();
    MeshUserNode& head = mesh.m_ObjectUsers;
    if (head.m_Next == nullptr)
        head.m_Next = head.m_Prev = &head;
    m_Prev = head.m_Prev;
    m_Next = &head;
    head.m_Prev->m_Next = this;
    head.m_Prev = this;
}

void MeshUserNode::RemoveFromList()
{
    // A null m_Next marks a node that is in no list, which makes a repeated removal do nothing.
    if (m_Next == nullptr)
        return;
    m_Prev->m_Next = m_Next;
    m_Next->m_Prev = m_Prev;
    m_Prev = m_Next = nullptr;
}

std::vector<Object*> Mesh::GetObjectUsers() const
{
    std::vector<Object*> users;
    for (const MeshUserNode* node = m_ObjectUsers.m_Next; node != nullptr && node != &m_ObjectUsers; node = node->m_Next)
        users.push_back(node->m_Owner);
    return users;
}

void Mesh::SendToObjectUsers(const MessageIdentifier& message)
{
    // A user may leave the list while it handles the message: step on before delivering.
    MeshUserNode* node = m_ObjectUsers.m_Next;
    while (node != nullptr && node != &m_ObjectUsers)
    {
        MeshUserNode* next = node->m_Next;
        MessageData data;
        data.SetObject(this, ClassID(Mesh));
        if (node->m_Owner != nullptr)
            SendMessageToObject(node->m_Owner, message, data);
        node = next;
    }
}

void Mesh::MainThreadCleanup()
{
    ReleaseResources();
    Super::MainThreadCleanup();
}

void Mesh::ReleaseResources()
{
    if (m_Released)
        return;
    // Set before anything else, so that the destructor after MainThreadCleanup, or a call made
    // while the messages below are handled, returns at once and nothing is released twice.
    m_Released = true;
    // The render thread may still be drawing from the buffer, so the wait comes before the
    // deletion. Users are told in between, while the buffer still exists.
    WaitOnRenderThreadUse();
    SendToObjectUsers(kOnDidModifyMeshDelete);
    m_Users.SendNotification(UserList::kObjectDeleted);
    if (m_VBO != nullptr)
        GetGfxDevice().DeleteVBO(m_VBO);
    m_VBO = nullptr;
    if (m_InternalMeshID != 0)
        gFreeMeshIDs.push_back(m_InternalMeshID);
    m_InternalMeshID = 0;
}

// May run more than once on the same object: the data is laid out and uploaded again, but an id
// already given is kept.
void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UploadMeshData(!m_IsReadable);
    if (m_InternalMeshID == 0)
        m_InternalMeshID = AllocateMeshID();
}

// --- layout ---

const VertexStreamsLayout& Mesh::GetStreamsLayout() const
{
    if (!m_Skin.empty() || !m_Shapes.channels.empty())
        return kVertexStreamsSkinned;
    return kVertexStreamsDefault;
}

const VertexChannelsLayout& Mesh::GetChannelsLayout() const
{
    // The compressed layouts are chosen only for a device that takes 16-bit float vertices;
    // otherwise full precision is used, whatever the mesh asks for. The layout can therefore
    // differ between devices for the same mesh.
    if (HasGfxDevice() && gGraphicsCaps.has16BitFloatVertex)
    {
        if (m_StreamCompression == 1)
            return kVertexChannelsCompressed;
        if (m_StreamCompression == 2)
            return kVertexChannelsCompressedAggressive;
    }
    return kVertexChannelsFullPrecision;
}

uint32_t Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                              const VertexChannelsLayout& channels)
{
    // Returns the channels that were not there before, so the caller knows which ones still need
    // values: going from mask 0011 to 0111 returns 0100. A request that matches the present size,
    // channels, streams and formats returns 0 without waiting or moving data.
    channelMask &= kVertexChannelsAll;
    const uint32_t oldMask = m_VertexData.GetChannelMask();
    if (vertexCount == m_VertexData.GetVertexCount() && channelMask == oldMask)
    {
        const VertexStreamsLayout currentStreams = m_VertexData.GetStreamsLayout();
        bool same = true;
        // The requested layout may name channels this mesh does not have; they are masked off so
        // that they do not count as a difference.
        for (int s = 0; s < kMaxVertexStreams; ++s)
            same = same && currentStreams.channelMasks[s] == (streams.channelMasks[s] & channelMask);
        for (int c = 0; c < kVertexChannelCount && same; ++c)
            if (channelMask >> c & 1)
                same = m_VertexData.GetChannel(c).format == channels.channels[c].format &&
                       m_VertexData.GetChannel(c).dimension == channels.channels[c].dimension;
        if (same)
            return 0;
    }
    // Resizing can move the vertex memory, so a render thread still reading it must finish first.
    WaitOnRenderThreadUse();
    m_VertexData.Resize(vertexCount, channelMask, streams, channels);
    // A non-empty skin keeps one influence per vertex; an empty one stays empty, since that is
    // what marks the mesh as unskinned.
    if (!m_Skin.empty())
        m_Skin.resize(vertexCount);
    return channelMask & ~oldMask;
}

uint32_t Mesh::ResizeVerticesWithCurrentLayouts(uint32_t vertexCount, uint32_t channelMask)
{
    return ResizeVertices(vertexCount, channelMask, GetStreamsLayout(), GetChannelsLayout());
}

void Mesh::InitChannelsToDefault(uint32_t firstVertex, uint32_t count, uint32_t channelMask)
{
    // The sum is made in 64 bits so that it cannot wrap: first 4294967295 with count 2 gives
    // 4294967297, not 1. A range past the end changes nothing.
    if (firstVertex + uint64_t(count) > m_VertexData.GetVertexCount())
        return;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if ((channelMask >> c & 1) == 0 || !m_VertexData.HasChannel(c))
            continue;
        const ChannelInfo& info = m_VertexData.GetChannel(c);
        const size_t stride = m_VertexData.GetChannelStride(c);
        uint8_t* base = m_VertexData.GetChannelPointer(c);
        const size_t size = size_t(GetVertexChannelFormatSize(info.format)) * info.dimension;
        // The second UV set starts as a copy of the first. The first set has the lower channel
        // number, so when both are being initialized it is already filled.
        if (c == kVertexChannelTexCoord1 && m_VertexData.HasChannel(kVertexChannelTexCoord0))
        {
            const ChannelInfo& from = m_VertexData.GetChannel(kVertexChannelTexCoord0);
            const size_t fromStride = m_VertexData.GetChannelStride(kVertexChannelTexCoord0);
            CopyVertexChannel(m_VertexData.GetChannelPointer(kVertexChannelTexCoord0) + firstVertex * fromStride, fromStride,
                              from, base + firstVertex * stride, stride, info, count);
            continue;
        }
        // Colours default to opaque white, and other channels outside the byte format to zero.
        const uint8_t fill = c == kVertexChannelColor ? 0xFF : 0;
        for (uint32_t v = firstVertex; v < firstVertex + count; ++v)
        {
            if (info.format == kChannelFormatByte)
            {
                // Bytes map to -1..1: the zero of that range.
                for (size_t i = 0; i < size; ++i)
                    base[v * stride + i] = 128;
            }
            else
                std::memset(base + v * stride, fill, size);
        }
    }
}

// --- reading ---

const uint16_t* Mesh::GetSubMeshIndexPointer(uint32_t submesh) const
{
    // Null means no such submesh, no index data, or a start at or past its end. Whether indexCount
    // also fits is not tested here, so callers that walk the indices check that themselves.
    if (submesh >= m_SubMeshes.size() || m_IndexBuffer.empty() || m_SubMeshes[submesh].firstByte >= m_IndexBuffer.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + m_SubMeshes[submesh].firstByte);
}

uint32_t Mesh::GetPrimitiveCount() const
{
    // Incomplete primitives at the end are dropped, and each quad counts as two triangles: 10 quad
    // indices give 4, while a strip of 5 gives 3.
    uint32_t total = 0;
    for (const SubMesh& s : m_SubMeshes)
    {
        const uint32_t n = s.indexCount;
        switch (s.topology)
        {
        case kMeshTopologyTriangles: total += n / 3; break;
        case kMeshTopologyTriangleStrip: total += n >= 2 ? n - 2 : 0; break;
        case kMeshTopologyQuads: total += n / 4 * 2; break;
        case kMeshTopologyLines: total += n / 2; break;
        case kMeshTopologyLineStrip: total += n >= 1 ? n - 1 : 0; break;
        case kMeshTopologyPoints: total += n; break;
        default: break;
        }
    }
    return total;
}

namespace
{
// Reads one channel converted to floats, whatever its stored format.
template<int N>
void ExtractChannel(const VertexData& data, int channel, float* out)
{
    // The callers size their output to match: no elements when the channel is absent, otherwise N
    // floats for each vertex.
    if (!data.HasChannel(channel))
        return;
    ChannelInfo to;
    to.format = kChannelFormatFloat;
    to.dimension = N;
    CopyVertexChannel(data.GetChannelPointer(channel), data.GetChannelStride(channel), data.GetChannel(channel),
                      reinterpret_cast<uint8_t*>(out), sizeof(float) * N, to, data.GetVertexCount());
}
} // namespace

void Mesh::ExtractVertexArray(std::vector<Vector3f>& out) const
{
    out.assign(m_VertexData.HasChannel(kVertexChannelPosition) ? GetVertexCount() : 0, Vector3f(0, 0, 0));
    ExtractChannel<3>(m_VertexData, kVertexChannelPosition, reinterpret_cast<float*>(out.data()));
}

void Mesh::ExtractNormalArray(std::vector<Vector3f>& out) const
{
    out.assign(m_VertexData.HasChannel(kVertexChannelNormal) ? GetVertexCount() : 0, Vector3f(0, 0, 0));
    ExtractChannel<3>(m_VertexData, kVertexChannelNormal, reinterpret_cast<float*>(out.data()));
}

void Mesh::ExtractTangentArray(std::vector<Vector4f>& out) const
{
    out.assign(m_VertexData.HasChannel(kVertexChannelTangent) ? GetVertexCount() : 0, Vector4f(0, 0, 0, 0));
    ExtractChannel<4>(m_VertexData, kVertexChannelTangent, reinterpret_cast<float*>(out.data()));
}

void Mesh::ExtractUVArray(int set, std::vector<Vector2f>& out) const
{
    const int channel = kVertexChannelTexCoord0 + (set != 0 ? 1 : 0);
    out.assign(m_VertexData.HasChannel(channel) ? GetVertexCount() : 0, Vector2f(0, 0));
    ExtractChannel<2>(m_VertexData, channel, reinterpret_cast<float*>(out.data()));
}

void Mesh::ExtractColorArray(std::vector<ColorRGBA32>& out) const
{
    out.clear();
    if (!m_VertexData.HasChannel(kVertexChannelColor))
        return;
    out.resize(GetVertexCount());
    const size_t stride = m_VertexData.GetChannelStride(kVertexChannelColor);
    const uint8_t* base = m_VertexData.GetChannelPointer(kVertexChannelColor);
    // Colours are copied as their four stored bytes, without the format conversion that the other
    // channels go through.
    for (uint32_t v = 0; v < GetVertexCount(); ++v)
        std::memcpy(&out[v], base + v * stride, 4);
}

const std::vector<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    // A size equal to the bind pose count is taken as up to date; SetChannelsDirty and
    // ClearSkinCaches empty the array to force a new computation.
    if (m_CachedBonesAABB.size() == m_BindPose.size())
        return m_CachedBonesAABB;
    m_CachedBonesAABB.assign(m_BindPose.size(), MinMaxAABB());
    std::vector<Vector3f> positions;
    ExtractVertexArray(positions);
    std::vector<MinMaxAABB> boxes(positions.size());
    for (size_t v = 0; v < positions.size(); ++v)
        boxes[v] = MinMaxAABB(positions[v], positions[v]);
    // Each vertex starts with a box of zero size, widened by every blend shape offset. A vertex at
    // (1, 0, 0) with an offset of (0, 2, 0) spans (1, 0, 0) to (1, 2, 0).
    for (const BlendShapeVertex& shapeVertex : m_Shapes.vertices)
        if (shapeVertex.index < boxes.size())
            Grow(boxes[shapeVertex.index].m_Min, boxes[shapeVertex.index].m_Max,
                 positions[shapeVertex.index] + shapeVertex.vertex);
    const size_t count = std::min(positions.size(), m_Skin.size());
    for (size_t v = 0; v < count; ++v)
        for (int k = 0; k < 4; ++k)
        {
            const BoneInfluence& influence = m_Skin[v];
            const int32_t bone = influence.boneIndex[k];
            // Unused influence slots and bone indices outside the bind pose add nothing; the range
            // test also guards the array accesses below.
            if (influence.weight[k] <= 0 || bone < 0 || size_t(bone) >= m_BindPose.size())
                continue;
            MinMaxAABB& box = m_CachedBonesAABB[bone];
            Grow(box.m_Min, box.m_Max, m_BindPose[bone].MultiplyPoint3(boxes[v].m_Min));
            Grow(box.m_Min, box.m_Max, m_BindPose[bone].MultiplyPoint3(boxes[v].m_Max));
        }
    return m_CachedBonesAABB;
}

int Mesh::GetMaxBoneIndex()
{
    // A negative value means not yet computed. The search starts from 0, so an unskinned mesh
    // gives 0, and all four slots count whatever their weight.
    if (m_MaxBoneIndex < 0)
    {
        m_MaxBoneIndex = 0;
        for (const BoneInfluence& influence : m_Skin)
            for (int k = 0; k < 4; ++k)
                m_MaxBoneIndex = std::max(m_MaxBoneIndex, int(influence.boneIndex[k]));
    }
    return m_MaxBoneIndex;
}

// Four bones return the skin itself; one and two bones return reduced tables, built on first
// request. An unskinned mesh or another bone count gives null. The pointer refers to storage of
// the mesh, so it must not be used once the skin is resized or the tables are rebuilt.
const void* Mesh::GetCachedSkin(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    if (bonesPerVertex == 4)
        return m_Skin.data();
    if (bonesPerVertex == 1)
    {
        if (m_CachedSkin1.size() != m_Skin.size())
        {
            m_CachedSkin1.resize(m_Skin.size());
            for (size_t v = 0; v < m_Skin.size(); ++v)
                m_CachedSkin1[v] = m_Skin[v].boneIndex[0];
        }
        return m_CachedSkin1.data();
    }
    if (bonesPerVertex == 2)
    {
        if (m_CachedSkin2.size() != m_Skin.size())
        {
            m_CachedSkin2.resize(m_Skin.size());
            for (size_t v = 0; v < m_Skin.size(); ++v)
            {
                const BoneInfluence& in = m_Skin[v];
                const float sum = in.weight[0] + in.weight[1];
                // Dropping two influences would leave a sum below 1, so the rest is scaled up:
                // weights 0.5 and 0.25 become about 0.667 and 0.333. If both are zero they stay
                // zero, which avoids a division by zero.
                const float scale = sum > 0 ? 1.0f / sum : 0.0f;
                m_CachedSkin2[v] = {{in.weight[0] * scale, in.weight[1] * scale}, {in.boneIndex[0], in.boneIndex[1]}};
            }
        }
        return m_CachedSkin2.data();
    }
    return nullptr;
}

// The cached arrays are judged by size alone, so a change of weights or bind poses that keeps the
// count goes unnoticed unless this is called.
void Mesh::ClearSkinCaches()
{
    m_CachedBonesAABB.clear();
    m_CachedSkin1.clear();
    m_CachedSkin2.clear();
    m_MaxBoneIndex = -1;
}

// --- change records ---

void Mesh::SetChannelsDirty(uint32_t channelMask, bool indicesChanged)
{
    // Only flags are set here; the upload waits until the buffer is next updated. Users are
    // notified even when the mask is 0.
    if (channelMask != 0)
        m_VertexDataDirty = true;
    if (indicesChanged)
        m_IndicesDirty = true;
    // Bone boxes and collision data depend on positions, so a change to normals or colours alone
    // leaves them valid.
    if ((channelMask & 1u << kVertexChannelPosition) != 0 || indicesChanged)
    {
        m_CollisionDirty = true;
        m_CachedBonesAABB.clear();
    }
    SendToObjectUsers(kOnDidModifyMesh);
}

void Mesh::NotifyBoundsChanged()
{
    SendToObjectUsers(kOnDidModifyMeshBounds);
    m_Users.SendNotification(UserList::kObjectModified);
}

void Mesh::RecalculateBoundsInternal()
{
    std::vector<Vector3f> positions;
    ExtractVertexArray(positions);
    if (positions.empty())
        m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    else
    {
        Vector3f min = positions[0], max = positions[0];
        for (const Vector3f& p : positions)
            Grow(min, max, p);
        // The mesh box also covers each blend shape offset added to its base position; the submesh
        // boxes computed below use base positions only.
        for (const BlendShapeVertex& shapeVertex : m_Shapes.vertices)
            if (shapeVertex.index < positions.size())
                Grow(min, max, positions[shapeVertex.index] + shapeVertex.vertex);
        m_LocalAABB = BoxFromMinMax(min, max);
    }
    for (uint32_t i = 0; i < m_SubMeshes.size(); ++i)
        RecalculateSubMeshBounds(i);
}

void Mesh::RecalculateSubMeshBounds(uint32_t submesh)
{
    SubMesh& s = m_SubMeshes[submesh];
    const uint16_t* indices = GetSubMeshIndexPointer(submesh);
    // The end is computed in 64 bits so that a large indexCount cannot wrap past the test. An
    // empty or overlong submesh gets a zero box.
    if (s.indexCount == 0 || indices == nullptr || s.firstByte + uint64_t(s.indexCount) * 2 > m_IndexBuffer.size())
    {
        s.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    std::vector<Vector3f> positions;
    ExtractVertexArray(positions);
    // The box starts inside out, so the first point sets both ends. If no index refers to an
    // existing vertex, the flag keeps the infinities out of the result.
    Vector3f min(HUGE_VALF, HUGE_VALF, HUGE_VALF), max(-HUGE_VALF, -HUGE_VALF, -HUGE_VALF);
    bool any = false;
    for (uint32_t i = 0; i < s.indexCount; ++i)
    {
        uint16_t index;
        std::memcpy(&index, indices + i, 2);
        if (index < positions.size())
        {
            Grow(min, max, positions[index]);
            any = true;
        }
    }
    s.localAABB = any ? BoxFromMinMax(min, max) : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

// Stores the span from lowest to highest index, including vertices in between that no index uses:
// indices 7, 4, 9 give firstVertex 4 and vertexCount 6.
void Mesh::UpdateSubMeshVertexRange(uint32_t submesh)
{
    SubMesh& s = m_SubMeshes[submesh];
    const uint16_t* indices = GetSubMeshIndexPointer(submesh);
    if (s.indexCount == 0 || indices == nullptr || s.firstByte + uint64_t(s.indexCount) * 2 > m_IndexBuffer.size())
    {
        s.firstVertex = s.vertexCount = 0;
        return;
    }
    uint32_t lo = 0xFFFF, hi = 0;
    for (uint32_t i = 0; i < s.indexCount; ++i)
    {
        uint16_t index;
        // Copied bytewise because firstByte is not checked to be even, so the address may be
        // unaligned for a 16-bit read.
        std::memcpy(&index, indices + i, 2);
        lo = std::min<uint32_t>(lo, index);
        hi = std::max<uint32_t>(hi, index);
    }
    s.firstVertex = lo;
    s.vertexCount = hi - lo + 1;
}

void Mesh::SetRenderThreadFence(uint32_t fence)
{
    m_RenderThreadFence = fence;
    m_FencePending = true;
}

void Mesh::WaitOnRenderThreadUse()
{
    // The flag is cleared after the wait, so further calls return at once until
    // SetRenderThreadFence records a new fence.
    if (!m_FencePending)
        return;
    GetGfxDevice().WaitOnCPUFence(m_RenderThreadFence);
    m_FencePending = false;
}

// --- device ---

VBO* Mesh::GetSharedVBO(uint32_t channelMask)
{
    if (channelMask == 0)
        channelMask = 1u << kVertexChannelPosition;
    // A mesh that does not keep its vertices may have nothing left to fill a buffer from, so the
    // existing one is returned whatever channels are asked for.
    if (!m_IsReadable && !m_KeepVertices && m_VBO != nullptr)
        return m_VBO;
    // The mesh keeps its vertices: a buffer that lost its own with the context is filled again from them.
    if (m_VBO != nullptr && m_VBO->IsVertexBufferLost())
        m_VertexDataDirty = true;
    if ((channelMask & ~m_VBOChannels) != 0 || m_VertexDataDirty || m_IndicesDirty)
        UpdateVertexBuffer(channelMask, m_IsReadable || (m_KeepVertices && m_KeepIndices));
    // Null when there is no device, no index data, or the device could not create a buffer.
    return m_VBO;
}

void Mesh::UpdateVertexBuffer(uint32_t channelMask, bool keepsVertices)
{
    // Batch mode keeps no buffers: a buffer of the null device would be useless to a real one.
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Without indices there is nothing to draw, so the buffer goes. The dirty flags stay as they
    // are, and the cleared channel mask makes a later call with indices send the vertices again.
    if (m_IndexBuffer.empty())
    {
        if (m_VBO != nullptr)
            device.DeleteVBO(m_VBO);
        m_VBO = nullptr;
        m_VBOChannels = 0;
        return;
    }
    if (m_VBO == nullptr)
    {
        m_VBO = device.CreateVBO();
        if (m_VBO == nullptr)
            return;
        m_VBOChannels = 0;
    }
    if (m_VertexDataDirty || (channelMask & ~m_VBOChannels) != 0)
    {
        // A mesh that keeps its vertices refills a lost buffer (GetSharedVBO): the buffer needs no copy.
        m_VBO->SetNoClientCopy(keepsVertices);
        if (m_Dynamic)
            m_VBO->SetVertexStreamMode(0, VBO::kStreamModeDynamic);
        VertexBufferData data;
        // Channels sent earlier are included again, because other users of the shared buffer rely
        // on them: a buffer with positions and normals that is asked for colours gets all three.
        GetVertexBufferData(data, channelMask | m_VBOChannels);
        m_VBO->UpdateVertexData(data);
    }
    if (m_IndicesDirty)
    {
        if (m_Dynamic)
            m_VBO->SetIndicesDynamic(true);
        IndexBufferData data;
        GetIndexBufferData(data);
        m_VBO->UpdateIndexData(data);
    }
    m_VertexDataDirty = m_IndicesDirty = false;
    m_VBOChannels |= channelMask;
}

// Fills a buffer owned by the caller. The mesh's own buffer, its channel mask and the dirty flags
// are left alone, so the shared buffer is still updated when due.
bool Mesh::FillVertexBuffer(uint32_t channelMask, VBO& vbo)
{
    if (m_IndexBuffer.empty())
        return false;
    VertexBufferData vertices;
    GetVertexBufferData(vertices, channelMask);
    vbo.UpdateVertexData(vertices);
    IndexBufferData indices;
    GetIndexBufferData(indices);
    vbo.UpdateIndexData(indices);
    return true;
}

void Mesh::GetVertexBufferData(VertexBufferData& out, uint32_t channelMask)
{
    const uint32_t colorBit = 1u << kVertexChannelColor;
    if (m_VertexData.GetVertexCount() > 0 && (channelMask & colorBit) != 0 && !m_VertexData.HasChannel(kVertexChannelColor))
    {
        // Colours asked for but missing are added to the mesh itself, as white. This must come
        // before the layout and data pointer are read below, because the resize changes both.
        ResizeVerticesWithCurrentLayouts(GetVertexCount(), GetAvailableChannels() | colorBit);
        InitChannelsToDefault(0, GetVertexCount(), colorBit);
    }
    std::memcpy(out.channels, m_VertexData.GetChannels(), sizeof(out.channels));
    std::memcpy(out.streams, m_VertexData.GetStreams(), sizeof(out.streams));
    if (!m_VertexData.HasChannel(kVertexChannelTexCoord1) && m_VertexData.HasChannel(kVertexChannelTexCoord0))
    {
        // The second set presents the first one's data.
        out.channels[kVertexChannelTexCoord1] = out.channels[kVertexChannelTexCoord0];
        out.streams[out.channels[kVertexChannelTexCoord0].stream].channelMask |= 1u << kVertexChannelTexCoord1;
    }
    out.buffer = m_VertexData.GetDataPtr();
    out.bufferSize = m_VertexData.GetDataSize();
    out.vertexCount = m_VertexData.GetVertexCount();
}

void Mesh::GetIndexBufferData(IndexBufferData& out) const
{
    out.indices = m_IndexBuffer.empty() ? nullptr : reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
    out.count = GetTotalIndexCount();
    out.reserved = 0;
    // Collects one bit per topology in use, so topologies 0 and 2 give 5. The range test keeps the
    // shift within 32 bits.
    for (const SubMesh& s : m_SubMeshes)
        if (s.topology >= 0 && s.topology < 32)
            out.reserved |= 1u << s.topology;
}

void Mesh::UploadMeshData(bool markNotReadable)
{
    ClearSkinCaches();
    // Lays the data out again for this device: stored formats become the ones it takes.
    if (m_VertexData.GetVertexCount() > 0 || m_VertexData.GetChannelMask() != 0)
        ResizeVerticesWithCurrentLayouts(GetVertexCount(), GetAvailableChannels());
    // A skinned mesh gets no buffer here and keeps its vertices and indices, even when it is
    // marked not readable.
    if (!m_Skin.empty())
        return;
    if (markNotReadable)
    {
        // Colours are added now if the vertices are about to be dropped, since they could not be
        // created for a later request.
        const uint32_t channels = GetAvailableChannels() | (m_KeepVertices ? 0u : 1u << kVertexChannelColor);
        // Only a mesh that keeps its indices too can fill a lost buffer again.
        UpdateVertexBuffer(channels, m_KeepVertices && m_KeepIndices);
        // The mesh's copy is freed only if the buffer does not still read from it.
        if (m_VBO != nullptr && !m_KeepVertices && !m_VBO->IsUsingSourceVertices())
        {
            m_VertexData.Clear();
            m_VBO->UnloadSourceVertices();
        }
        // Swapping with an empty vector returns the memory, whereas clear() would keep the
        // capacity.
        if (m_VBO != nullptr && !m_KeepIndices && !m_VBO->IsUsingSourceIndices())
            std::vector<uint8_t>().swap(m_IndexBuffer);
    }
    else
        UpdateVertexBuffer(GetAvailableChannels(), true);
}

// Returns null if the object cannot be produced. Reset comes before AwakeFromLoad, which lays out
// the data and assigns the id.
Mesh* NewMeshObject()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return mesh;
}
