// Run-time building and changing of meshes: the checks, their messages and what each change records.

#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"

// Sets the vertex count and the positions together. Both limits are checked before anything is
// changed, so a rejected count leaves the mesh as it was. A null array still applies the new count
// but writes no positions.
void Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    // A stream-compressed mesh ignores the call without logging anything.
    if (m_StreamCompression != 0)
        return;
    // Indices are 16-bit: 65535 vertices is the most a mesh can address.
    if (count >= 65536)
    {
        ZANTH_LOG_ERROR("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return;
    }
    const uint32_t oldCount = GetVertexCount();
    // Only shrinking can leave an index pointing past the end, so the scan is skipped otherwise.
    // Going from 4 vertices to 3 is refused if any submesh still uses index 3.
    if (count < oldCount)
    {
        for (size_t i = 0; i < GetTotalIndexCount(); ++i)
        {
            uint16_t index;
            std::memcpy(&index, m_IndexBuffer.data() + i * 2, 2);
            if (index >= count)
            {
                ZANTH_LOG_ERROR("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                                "referenced by the triangles array.");
                return;
            }
        }
    }
    WaitOnRenderThreadUse();
    const uint32_t positionBit = 1u << kVertexChannelPosition;
    if (count != oldCount)
    {
        // Read before the resize, because the mask decides which channels of the added vertices
        // need default values.
        const uint32_t oldChannels = GetAvailableChannels();
        ResizeVerticesWithCurrentLayouts(count, oldChannels | positionBit);
        // Growing from 4 to 6 vertices fills items 4 and 5 of the other channels with defaults.
        // Position is left out because the copy below writes it.
        if (oldCount > 0 && count > oldCount && (oldChannels & ~positionBit) != 0)
            InitChannelsToDefault(oldCount, count - oldCount, oldChannels & ~positionBit);
    }
    else if (!m_VertexData.HasChannel(kVertexChannelPosition))
        ResizeVerticesWithCurrentLayouts(count, GetAvailableChannels() | positionBit);
    if (count > 0 && positions != nullptr)
    {
        size_t stride;
        // Positions may be interleaved with other channels, so the copy steps by the channel's
        // stride and not by the size of a Vector3f.
        Vector3f* out = m_VertexData.GetChannelAs<Vector3f>(kVertexChannelPosition, stride);
        for (uint32_t v = 0; v < count && out != nullptr; ++v)
            std::memcpy(reinterpret_cast<uint8_t*>(out) + v * stride, &positions[v], sizeof(Vector3f));
    }
    SetChannelsDirty(positionBit, false);
    // Moving vertices without changing their number leaves the bounds as they are; a caller that
    // needs them refreshed calls RecalculateBounds.
    if (count != oldCount)
    {
        RecalculateBoundsInternal();
        NotifyBoundsChanged();
    }
}

// Shared body of the setters for every channel but position. Null or empty data removes the
// channel; otherwise the count must equal the current vertex count, so SetVertices has to come
// first.
template<class T>
void Mesh::SetChannel(int channel, const T* data, uint32_t count, const char* name)
{
    if (m_StreamCompression != 0)
        return;
    WaitOnRenderThreadUse();
    const uint32_t bit = 1u << channel;
    if (data == nullptr || count == 0)
    {
        ResizeVerticesWithCurrentLayouts(GetVertexCount(), GetAvailableChannels() & ~bit);
        SetChannelsDirty(bit, false);
        return;
    }
    if (count != GetVertexCount())
    {
        ZANTH_LOG_ERROR("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                        name);
        return;
    }
    // The channel must exist before its pointer, stride and format are read for the copy.
    if (!m_VertexData.HasChannel(channel))
        ResizeVerticesWithCurrentLayouts(GetVertexCount(), GetAvailableChannels() | bit);
    // Channels of a mesh marked for stream compression may be stored narrower than T: convert.
    ChannelInfo from;
    from.format = channel == kVertexChannelColor ? kChannelFormatColor : kChannelFormatFloat;
    // The dimension follows from the element type: a Vector3f is 12 / 4 = 3 floats and a Vector2f
    // is 2, while a colour counts as one packed item.
    from.dimension = channel == kVertexChannelColor ? 1 : uint8_t(sizeof(T) / sizeof(float));
    CopyVertexChannel(reinterpret_cast<const uint8_t*>(data), sizeof(T), from, m_VertexData.GetChannelPointer(channel),
                      m_VertexData.GetChannelStride(channel), m_VertexData.GetChannel(channel), count);
    SetChannelsDirty(bit, false);
}

void Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    SetChannel(kVertexChannelNormal, normals, count, "normals");
}

void Mesh::SetTangents(const Vector4f* tangents, uint32_t count)
{
    SetChannel(kVertexChannelTangent, tangents, count, "tangents");
}

void Mesh::SetColors32(const ColorRGBA32* colors, uint32_t count)
{
    SetChannel(kVertexChannelColor, colors, count, "colors");
}

void Mesh::SetUv(int set, const Vector2f* uvs, uint32_t count)
{
    // Any set other than 0 goes to the second texture coordinate channel.
    SetChannel(set == 0 ? kVertexChannelTexCoord0 : kVertexChannelTexCoord1, uvs, count, set == 0 ? "uv" : "uv2");
}

void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    WaitOnRenderThreadUse();
    if (count == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
        return;
    }
    if (count < m_SubMeshes.size())
    {
        // Cuts the buffer where the first dropped submesh starts. With submeshes at bytes 0, 12
        // and 18, a count of 1 keeps 12 bytes. The minimum keeps a start beyond the end from
        // growing the buffer.
        m_IndexBuffer.resize(std::min<size_t>(m_IndexBuffer.size(), m_SubMeshes[count].firstByte));
        m_SubMeshes.resize(count);
        return;
    }
    if (count == m_SubMeshes.size())
        return;
    SubMesh added;
    // All added submeshes start at the current end of the buffer; ResizeSubMeshIndices moves the
    // later ones when an earlier one gets indices.
    added.firstByte = uint32_t(m_IndexBuffer.size());
    m_SubMeshes.resize(count, added);
    if (recalculateBounds)
    {
        RecalculateBoundsInternal();
        NotifyBoundsChanged();
    }
}

// Grows or shrinks one submesh's part of the shared index buffer in place and shifts what follows.
// The submesh must exist. With 6 and 3 indices at bytes 0 and 12, resizing the first to 9 inserts
// 6 zero bytes at 12 and moves the second to 18.
void Mesh::ResizeSubMeshIndices(uint32_t submesh, uint32_t count)
{
    SubMesh& s = m_SubMeshes[submesh];
    // Start and end are clamped to the buffer, so the iterators below stay in range even if the
    // stored values reach past it.
    const size_t begin = std::min<size_t>(s.firstByte, m_IndexBuffer.size());
    const size_t oldEnd = std::min<size_t>(begin + size_t(s.indexCount) * 2, m_IndexBuffer.size());
    const size_t newBytes = size_t(count) * 2;
    if (newBytes > oldEnd - begin)
        m_IndexBuffer.insert(m_IndexBuffer.begin() + oldEnd, newBytes - (oldEnd - begin), uint8_t(0));
    else
        m_IndexBuffer.erase(m_IndexBuffer.begin() + begin + newBytes, m_IndexBuffer.begin() + oldEnd);
    s.firstByte = uint32_t(begin);
    s.indexCount = count;
    // Each later start is derived from the one before it, so this must run in ascending order and
    // after the new count is stored.
    for (size_t i = submesh + 1; i < m_SubMeshes.size(); ++i)
        m_SubMeshes[i].firstByte = m_SubMeshes[i - 1].firstByte + 2 * m_SubMeshes[i - 1].indexCount;
}

// Replaces the indices and topology of one submesh. Every check comes before the resize, so a
// false return leaves the indices and submeshes unchanged. With kMeshIndicesOnlyResize the source
// is never read and may be null; indices that still fit are kept and added ones are zero.
bool Mesh::SetIndices(const void* indices, uint32_t count, uint32_t submesh, int topology, uint32_t flags)
{
    WaitOnRenderThreadUse();
    const bool onlyResize = (flags & kMeshIndicesOnlyResize) != 0;
    const bool is16 = (flags & kMeshIndices16Bit) != 0;
    if (indices == nullptr && count != 0 && !onlyResize)
    {
        ZANTH_LOG_ERROR("failed setting triangles. triangles is NULL");
        return false;
    }
    if (submesh >= m_SubMeshes.size())
    {
        ZANTH_LOG_ERROR("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    if (topology == kMeshTopologyTriangles && count % 3 != 0)
    {
        ZANTH_LOG_ERROR("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    auto indexAt = [&](uint32_t i) -> uint32_t {
        return is16 ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
    };
    if (!onlyResize)
        for (uint32_t i = 0; i < count; ++i)
            if (indexAt(i) >= GetVertexCount())
            {
                ZANTH_LOG_ERROR("Failed setting triangles. Some indices are referencing out of bounds vertices.");
                return false;
            }
    ResizeSubMeshIndices(submesh, count);
    SubMesh& s = m_SubMeshes[submesh];
    s.topology = topology;
    if (!onlyResize)
        for (uint32_t i = 0; i < count; ++i)
        {
            // SetVertices allows at most 65535 vertices, so an index that passed the check against
            // such a count fits in 16 bits without loss.
            const uint16_t value = uint16_t(indexAt(i));
            std::memcpy(m_IndexBuffer.data() + s.firstByte + size_t(i) * 2, &value, 2);
        }
    if (flags & kMeshIndicesDontComputeRange)
    {
        m_SubMeshes[0].firstVertex = 0;
        m_SubMeshes[0].vertexCount = GetVertexCount();
        m_SubMeshes[0].localAABB = m_LocalAABB;
    }
    else
    {
        UpdateSubMeshVertexRange(submesh);
        if ((flags & kMeshIndicesDontComputeBounds) == 0)
        {
            RecalculateSubMeshBounds(submesh);
            NotifyBoundsChanged();
        }
    }
    if (flags & kMeshIndicesCollisionDirty)
        m_CollisionDirty = true;
    // The empty mask says that no vertex channel changed, only the indices.
    SetChannelsDirty(0, true);
    return true;
}

// Appends one submesh to the output as a plain triangle list without clearing it, which lets
// GetTriangles gather all submeshes in order. Line and point topologies are refused.
void Mesh::ExtractTriangles(std::vector<uint32_t>& out, uint32_t submesh) const
{
    if (submesh >= m_SubMeshes.size())
    {
        ZANTH_LOG_ERROR("Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& s = m_SubMeshes[submesh];
    if (s.topology == kMeshTopologyLines || s.topology == kMeshTopologyLineStrip || s.topology == kMeshTopologyPoints)
    {
        ZANTH_LOG_ERROR("Failed getting triangles. Submesh topology is lines or points.");
        return;
    }
    const uint16_t* first = GetSubMeshIndexPointer(submesh);
    if (first == nullptr)
        return;
    // Limits the count to the indices the buffer holds: 6 indices from byte 12 of a 20-byte buffer
    // give 4.
    const uint32_t n = uint32_t(std::min<size_t>(s.indexCount, (m_IndexBuffer.size() - s.firstByte) / 2));
    auto at = [&](uint32_t i) {
        uint16_t value;
        std::memcpy(&value, first + i, 2);
        return uint32_t(value);
    };
    if (s.topology == kMeshTopologyTriangles)
    {
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(at(i));
    }
    else if (s.topology == kMeshTopologyQuads)
    {
        for (uint32_t q = 0; q + 4 <= n; q += 4)
        {
            const uint32_t a = at(q), b = at(q + 1), c = at(q + 2), d = at(q + 3);
            // Splits the quad along its a-c diagonal and keeps the winding: 0 1 2 3 becomes 0 1 2
            // and 0 2 3. An incomplete quad at the end is dropped.
            out.insert(out.end(), {a, b, c, a, c, d});
        }
    }
    else if (s.topology == kMeshTopologyTriangleStrip)
    {
        for (uint32_t j = 0; j + 2 < n; ++j)
        {
            const uint32_t a = at(j), b = at(j + 1), c = at(j + 2);
            // Triangles with a repeated index have no area and are left out. The position j still
            // advances, so the winding of later triangles is not disturbed.
            if (a == b || b == c || a == c)
                continue;
            // Every second triangle of a strip is wound the other way, so its first two indices
            // are swapped: 0 1 2 3 gives 0 1 2 and 2 1 3.
            if (j % 2 == 0)
                out.insert(out.end(), {a, b, c});
            else
                out.insert(out.end(), {b, a, c});
        }
    }
}

void Mesh::GetTriangles(std::vector<uint32_t>& out) const
{
    out.clear();
    for (uint32_t i = 0; i < m_SubMeshes.size(); ++i)
        ExtractTriangles(out, i);
}

void Mesh::RecalculateBounds()
{
    RecalculateBoundsInternal();
    NotifyBoundsChanged();
}

void Mesh::SetBounds(const AABB& box)
{
    m_LocalAABB = box;
    NotifyBoundsChanged();
}

void Mesh::Clear(bool keepVertexLayout)
{
    WaitOnRenderThreadUse();
    // Taken before the vertex data is cleared, since the mask is needed afterwards to mark the
    // former channels dirty.
    const uint32_t channels = GetAvailableChannels();
    // One default submesh remains, so SetIndices can fill submesh 0 without a call to
    // SetSubMeshCount.
    m_SubMeshes.assign(1, SubMesh());
    m_Shapes = BlendShapeData();
    m_IndexBuffer.clear();
    if (GetVertexCount() > 0)
    {
        // Keeping the layout leaves the channels in place with zero vertices.
        if (keepVertexLayout)
            ResizeVerticesWithCurrentLayouts(0, channels);
        else
            m_VertexData.Clear();
    }
    m_Skin.clear();
    ClearSkinCaches();
    SetChannelsDirty(channels, true);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    WaitOnRenderThreadUse();
    const uint32_t channels = source.GetAvailableChannels();
    m_VertexData = source.m_VertexData;
    // Transformed channels are rewritten in full precision.
    VertexChannelsLayout layout = source.m_VertexData.GetChannelsLayout();
    // The loops below overwrite these items in place as plain float vectors, which a narrower
    // stored format would not allow. Other channels keep the source's format.
    for (int c : {kVertexChannelPosition, kVertexChannelNormal, kVertexChannelTangent})
        if (channels >> c & 1)
            layout.channels[c] = kVertexChannelsFullPrecision.channels[c];
    m_VertexData.Resize(source.GetVertexCount(), channels, source.m_VertexData.GetStreamsLayout(), layout);

    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(matrix, inverse);
    // The inverse transpose keeps normals perpendicular to their surface under uneven scale.
    // Scaling x by 2 turns the direction (1, 1, 0) into (0.5, 1, 0), then normalised to about
    // (0.447, 0.894, 0). A result too short to normalise becomes zero.
    auto transformNormal = [&](const Vector3f& n) {
        // Inverse transpose of the upper 3x3.
        Vector3f r(inverse.Get(0, 0) * n.x + inverse.Get(1, 0) * n.y + inverse.Get(2, 0) * n.z,
                   inverse.Get(0, 1) * n.x + inverse.Get(1, 1) * n.y + inverse.Get(2, 1) * n.z,
                   inverse.Get(0, 2) * n.x + inverse.Get(1, 2) * n.y + inverse.Get(2, 2) * n.z);
        const float length = Magnitude(r);
        return length > 0.00001f ? r / length : Vector3f(0, 0, 0);
    };
    size_t stride;
    if (uint8_t* p = reinterpret_cast<uint8_t*>(m_VertexData.GetChannelAs<Vector3f>(kVertexChannelPosition, stride)))
        for (uint32_t v = 0; v < GetVertexCount(); ++v)
        {
            Vector3f* item = reinterpret_cast<Vector3f*>(p + v * stride);
            *item = matrix.MultiplyPoint3(*item);
        }
    if (uint8_t* p = reinterpret_cast<uint8_t*>(m_VertexData.GetChannelAs<Vector3f>(kVertexChannelNormal, stride)))
        for (uint32_t v = 0; v < GetVertexCount(); ++v)
        {
            Vector3f* item = reinterpret_cast<Vector3f*>(p + v * stride);
            *item = transformNormal(*item);
        }
    if (uint8_t* p = reinterpret_cast<uint8_t*>(m_VertexData.GetChannelAs<Vector4f>(kVertexChannelTangent, stride)))
        for (uint32_t v = 0; v < GetVertexCount(); ++v)
        {
            Vector4f* item = reinterpret_cast<Vector4f*>(p + v * stride);
            const Vector3f t = transformNormal(Vector3f(item->x, item->y, item->z));
            // Only x, y and z are replaced; w keeps the source's value.
            item->x = t.x, item->y = t.y, item->z = t.z;
        }
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_Skin = source.m_Skin;
    m_LocalAABB = source.m_LocalAABB;
    SetChannelsDirty(channels, true);
    ClearSkinCaches();
}
