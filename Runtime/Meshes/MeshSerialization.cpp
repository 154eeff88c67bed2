// The file form of meshes: raw vertex data or the quantised form (its packing and decoding are in
// MeshCompression.cpp).

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCompression.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Transfer option that forces the raw arrays even for a compressed mesh.
constexpr uint32_t kTransferRawMeshData = 0x40;

// The copy gives a temporary such as PackedFloatField{m_UV} a name to transfer by. The field must
// refer to the caller's stream rather than hold one, because nothing is copied back after a read.
template<class TransferFunction, class Field>
void TransferField(TransferFunction& transfer, Field field, const char* name)
{
    transfer.Transfer(field, name);
}

// The names, the type string and the order of the two vectors are the file form of a box, whatever
// the members of AABB itself look like in memory.
struct SerializedAABB
{
    Vector3f m_Center{0, 0, 0};
    Vector3f m_Extent{0, 0, 0};
    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};

// Serves both directions: the box is copied out, transferred and rebuilt from the result. A write
// therefore assigns the box its own values, and a read replaces both center and extent.
template<class TransferFunction>
void TransferAABB(TransferFunction& transfer, AABB& box, const char* name)
{
    SerializedAABB s{box.m_Center, box.m_Extent};
    transfer.Transfer(s, name);
    box = AABB(s.m_Center, s.m_Extent);
}

// Meant for TransferWrapped, which builds it around a copy of one item and takes value back out
// after a read.
struct SerializedSubMesh
{
    SubMesh value;
    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(value.firstByte, "firstByte");
        transfer.Transfer(value.indexCount, "indexCount");
        transfer.Transfer(value.topology, "topology");
        transfer.Transfer(value.firstVertex, "firstVertex");
        transfer.Transfer(value.vertexCount, "vertexCount");
        TransferAABB(transfer, value.localAABB, "localAABB");
    }
};

struct SerializedChannel
{
    ChannelInfo value;
    static const char* GetTypeString() { return "ChannelInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.stream, "stream");
        transfer.Transfer(value.offset, "offset");
        transfer.Transfer(value.format, "format");
        transfer.Transfer(value.dimension, "dimension");
    }
};

struct SerializedStream
{
    StreamInfo value;
    static const char* GetTypeString() { return "StreamInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.channelMask, "channelMask");
        transfer.Transfer(value.offset, "offset");
        transfer.Transfer(value.stride, "stride");
        transfer.Transfer(value.dividerOp, "dividerOp");
        transfer.Transfer(value.frequency, "frequency");
    }
};

// Spells the two four-element arrays out as eight named fields, all weights before all bone
// indices. The strings, brackets included, are the field names in the file.
struct SerializedBoneInfluence
{
    BoneInfluence value;
    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.weight[0], "weight[0]");
        transfer.Transfer(value.weight[1], "weight[1]");
        transfer.Transfer(value.weight[2], "weight[2]");
        transfer.Transfer(value.weight[3], "weight[3]");
        transfer.Transfer(value.boneIndex[0], "boneIndex[0]");
        transfer.Transfer(value.boneIndex[1], "boneIndex[1]");
        transfer.Transfer(value.boneIndex[2], "boneIndex[2]");
        transfer.Transfer(value.boneIndex[3], "boneIndex[3]");
    }
};

struct SerializedShapeVertex
{
    BlendShapeVertex value;
    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.vertex, "vertex");
        transfer.Transfer(value.normal, "normal");
        transfer.Transfer(value.tangent, "tangent");
        transfer.Transfer(value.index, "index");
    }
};

struct SerializedShape
{
    MeshBlendShape value;
    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.firstVertex, "firstVertex");
        transfer.Transfer(value.vertexCount, "vertexCount");
        transfer.Transfer(value.hasNormals, "hasNormals");
        transfer.Transfer(value.hasTangents, "hasTangents");
        // Pads after the two flags, so that the next shape starts aligned again. Reading and
        // writing run this same call and so stay in step.
        transfer.Align();
    }
};

struct SerializedShapeChannel
{
    MeshBlendShapeChannel value;
    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.name, "name");
        transfer.Transfer(value.nameHash, "nameHash");
        transfer.Transfer(value.frameIndex, "frameIndex");
        transfer.Transfer(value.frameCount, "frameCount");
    }
};

// Transfers a vector of T through its file form W (a struct holding one T as its first member).
template<class W, class TransferFunction, class T>
void TransferWrapped(TransferFunction& transfer, std::vector<T>& items, const char* name)
{
    // Works on copies, so a transfer that does not read leaves the caller's vector as it was.
    std::vector<W> wrapped;
    if constexpr (!TransferFunction::kIsReading)
    {
        wrapped.reserve(items.size());
        for (const T& item : items)
            wrapped.push_back(W{item});
    }
    transfer.Transfer(wrapped, name);
    // A read replaces the old items entirely: an empty list in the file leaves items empty.
    if constexpr (TransferFunction::kIsReading)
    {
        items.clear();
        items.reserve(wrapped.size());
        for (const W& w : wrapped)
            items.push_back(w.value);
    }
}

// Holds a reference, so a read lands straight in the caller's BlendShapeData and there is no
// copying back as with the wrappers above.
struct SerializedShapes
{
    BlendShapeData& d;
    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferWrapped<SerializedShapeVertex>(transfer, d.vertices, "vertices");
        TransferWrapped<SerializedShape>(transfer, d.shapes, "shapes");
        TransferWrapped<SerializedShapeChannel>(transfer, d.channels, "channels");
        transfer.Transfer(d.fullWeights, "fullWeights");
    }
};

// Decides whether a channel description from a file may be used for a layout. VertexData::Transfer
// refuses the whole vertex block if one channel fails.
bool IsValidReadChannel(int index, const ChannelInfo& c)
{
    // Dimension 0 marks an absent channel, so its stream and format do not matter.
    if (c.dimension == 0)
        return true;
    if (c.stream >= kMaxVertexStreams || c.dimension > 4)
        return false;
    // A colour is one element of its own format, so a colour described as four components is
    // refused.
    if (index == kVertexChannelColor)
        return c.format == kChannelFormatColor && c.dimension == 1;
    return c.format == kChannelFormatFloat || c.format == kChannelFormatFloat16 || c.format == kChannelFormatByte;
}
} // namespace

// Reading takes only formats, dimensions and channel masks from the file and lets UpdateStreams
// compute the layout; offsets and strides in the file are not taken over. The block is accepted if
// it is at least as long as that layout needs. On refusal the data ends up cleared. Other
// transfers pass the current members through unchanged.
template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels");
    transfer.Transfer(m_VertexCount, "m_VertexCount");
    // Vectors stand in for the fixed arrays, so a list of another length in the file cannot run
    // past them; the lengths are compared below before use.
    std::vector<ChannelInfo> channels(m_Channels, m_Channels + kVertexChannelCount);
    std::vector<StreamInfo> streams(m_Streams, m_Streams + kMaxVertexStreams);
    TransferWrapped<SerializedChannel>(transfer, channels, "m_Channels");
    TransferWrapped<SerializedStream>(transfer, streams, "m_Streams");
    if constexpr (TransferFunction::kIsReading)
    {
        // Kept in locals, so that the rebuild does not depend on what Clear leaves in the members.
        const uint32_t vertexCount = m_VertexCount;
        const uint32_t currentChannels = m_CurrentChannels & kVertexChannelsAll;
        Clear();
        VertexChannelsLayout channelsLayout = kVertexChannelsFullPrecision;
        bool valid = true;
        // A channel list of another length is passed over, which leaves the full precision formats
        // in place and does not by itself make the data invalid.
        if (channels.size() == kVertexChannelCount)
            for (int c = 0; c < kVertexChannelCount; ++c)
            {
                // A bad channel is only noted here. The byte count and data still follow in the
                // file and have to be transferred before this function may return.
                valid = valid && IsValidReadChannel(c, channels[c]);
                channelsLayout.channels[c] = {channels[c].format, channels[c].dimension};
            }
        VertexStreamsLayout streamsLayout = {};
        uint32_t streamMask = 0;
        if (streams.size() == kMaxVertexStreams)
            for (int s = 0; s < kMaxVertexStreams; ++s)
            {
                // Bits outside the known channels are dropped, so they cannot index past the
                // channel list.
                streamsLayout.channelMasks[s] = streams[s].channelMask & kVertexChannelsAll;
                streamMask |= streamsLayout.channelMasks[s];
            }
        // If no stream names a channel, the m_CurrentChannels mask decides instead, with the
        // default streams and full precision formats.
        if (streamMask != 0)
        {
            // Channels named by a stream but absent from the channel list get no room.
            for (int c = 0; c < kVertexChannelCount; ++c)
                if ((streamMask >> c & 1) && channelsLayout.channels[c].dimension == 0)
                    valid = false;
            UpdateStreams(streamMask, vertexCount, streamsLayout, channelsLayout);
        }
        else
            UpdateStreams(currentChannels, vertexCount, kVertexStreamsDefault, kVertexChannelsFullPrecision);
        // The size the layout needs, kept for the comparison with the file's byte count and for
        // restoring m_DataSize at the end.
        const uint32_t laidOutSize = m_DataSize;
        uint32_t byteCount = 0;
        transfer.TransferTypeless(&byteCount, "m_DataSize", 0x1);
        // A longer block is accepted, a shorter one is not: with a layout of 960 bytes, 960 and
        // 976 pass and 959 is refused. Bytes without any channel to describe them are refused too.
        if (!valid || vertexCount > kMaxMeshVertices || byteCount < laidOutSize || (byteCount != 0 && m_CurrentChannels == 0))
        {
            // With no bytes, no layout and valid channels, only the vertex count can have led
            // here; that case is emptied without a message.
            if (byteCount != 0 || laidOutSize != 0 || !valid)
                ZANTH_LOG_ERROR("Mesh vertex data does not match its channels and vertex count");
            // Each path makes the data call after the size call, this one included, before the
            // next field is transferred.
            transfer.TransferTypelessData(byteCount, nullptr);
            Clear();
            return;
        }
        if (byteCount > 0)
        {
            // The read fills every byte (zeros when it is refused).
            AllocateBlock(byteCount, false);
            transfer.TransferTypelessData(byteCount, m_Data);
        }
        else
            transfer.TransferTypelessData(0, nullptr);
        // Counts only the bytes the layout covers, even if the file's block, and with it the
        // allocation, was longer.
        m_DataSize = laidOutSize;
    }
    else
    {
        // Without a block the size goes out as 0, whatever m_DataSize says.
        uint32_t byteCount = m_Data != nullptr ? m_DataSize : 0;
        transfer.TransferTypeless(&byteCount, "m_DataSize", 0x1);
        transfer.TransferTypelessData(byteCount, m_Data);
    }
}

// The sequence here is the file order. Compress fills the streams in a different sequence, which
// has no effect on the file.
template<class TransferFunction>
void CompressedMesh::Transfer(TransferFunction& transfer)
{
    TransferField(transfer, PackedFloatField{m_Vertices}, "m_Vertices");
    TransferField(transfer, PackedFloatField{m_UV}, "m_UV");
    TransferField(transfer, PackedFloatField{m_BindPoses}, "m_BindPoses");
    TransferField(transfer, PackedFloatField{m_Normals}, "m_Normals");
    TransferField(transfer, PackedFloatField{m_Tangents}, "m_Tangents");
    TransferField(transfer, PackedIntField{m_Weights}, "m_Weights");
    TransferField(transfer, PackedIntField{m_NormalSigns}, "m_NormalSigns");
    TransferField(transfer, PackedIntField{m_TangentSigns}, "m_TangentSigns");
    TransferField(transfer, PackedIntField{m_BoneIndices}, "m_BoneIndices");
    TransferField(transfer, PackedIntField{m_Triangles}, "m_Triangles");
    TransferField(transfer, PackedIntField{m_Colors}, "m_Colors");
}

namespace
{
// Bits per component, indexed by compression level; Compress clamps the level to 1..3, so slot 0
// is not used. For positions spanning 2 units, 20 bits give steps of about 0.000002 and 10 bits
// steps of about 0.002.
const int kPositionBits[] = {0, 20, 16, 10};
const int kUVBits[] = {0, 16, 10, 8};
// Bits for each of the stored x and y. Levels 1 and 2 share 8 bits, so they differ only in
// positions and UVs.
const int kNormalBits[] = {0, 8, 8, 6};
} // namespace

// Rebuilds the streams from the mesh, dropping what this object held before. Positions, UVs,
// normals, tangents and weights lose precision; indices, colours and bone numbers do not.
// m_BindPoses is not filled, because Mesh::Transfer writes the bind poses as a field of their own.
void CompressedMesh::Compress(Mesh& mesh, int level)
{
    *this = CompressedMesh();
    // Keeps the table lookups in range: 0 becomes 1 and 7 becomes 3.
    level = std::clamp(level, 1, 3);
    const uint32_t n = mesh.GetVertexCount();
    const VertexData& data = mesh.GetVertexData();

    std::vector<Vector3f> positions;
    mesh.ExtractVertexArray(positions);
    if (!positions.empty())
        m_Vertices.PackFloats(reinterpret_cast<const float*>(positions.data()), 3, sizeof(Vector3f),
            int(n), kPositionBits[level], false);

    // The index buffer is a byte array holding 16-bit indices, hence two bytes for each one
    // copied. The copy is skipped for an empty mesh, where the data pointers may be null.
    std::vector<uint16_t> indices(mesh.GetTotalIndexCount());
    if (!indices.empty())
        std::memcpy(indices.data(), mesh.GetIndexBuffer().data(), indices.size() * 2);
    m_Triangles.PackInts(indices.data(), indices.size());

    if (data.HasChannel(kVertexChannelTexCoord0))
    {
        std::vector<Vector2f> uv, uv2;
        mesh.ExtractUVArray(0, uv);
        if (data.HasChannel(kVertexChannelTexCoord1))
        {
            mesh.ExtractUVArray(1, uv2);
            // Both sets share one stream, the second after the first: with n vertices, the second
            // set of vertex v starts at item 2n + 2v. The item count tells them apart, 2n for one
            // set and 4n for two, so a second set alone could not be recognised.
            uv.insert(uv.end(), uv2.begin(), uv2.end());
        }
        m_UV.PackFloats(reinterpret_cast<const float*>(uv.data()), 2, sizeof(Vector2f),
            int(uv.size()), kUVBits[level], true);
    }
    else if (data.HasChannel(kVertexChannelTexCoord1))
        ZANTH_LOG_WARNING("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs "
                          "will be dropped.");

    if (data.HasChannel(kVertexChannelNormal))
    {
        std::vector<Vector3f> normals;
        mesh.ExtractNormalArray(normals);
        // Packs x and y only; the stride steps over z. Decoding takes z as the root of 1 - x*x -
        // y*y, so normals must have unit length. For (0.6, 0, -0.8) the stream gets 0.6 and 0, the
        // sign is 0, and z comes back as about -0.8.
        m_Normals.PackFloats(reinterpret_cast<const float*>(normals.data()), 2, sizeof(Vector3f),
            int(n), kNormalBits[level], false);
        std::vector<uint32_t> signs(n);
        for (uint32_t v = 0; v < n; ++v)
            signs[v] = normals[v].z > 0 ? 1 : 0;
        m_NormalSigns.PackInts(signs.data(), signs.size());
    }
    if (data.HasChannel(kVertexChannelTangent))
    {
        std::vector<Vector4f> tangents;
        mesh.ExtractTangentArray(tangents);
        // As with normals, x and y are packed and the stride steps over the other two components.
        m_Tangents.PackFloats(reinterpret_cast<const float*>(tangents.data()), 2, sizeof(Vector4f),
            int(n), kNormalBits[level], false);
        // Two signs a vertex, z at the even item and w at the odd one: vertex 3 has items 6 and 7.
        // Only the sign of w survives, so it comes back as 1 or -1, and a w of 0 as -1.
        std::vector<uint32_t> signs(size_t(n) * 2);
        for (uint32_t v = 0; v < n; ++v)
        {
            signs[v * 2] = tangents[v].z > 0 ? 1 : 0;
            signs[v * 2 + 1] = tangents[v].w > 0 ? 1 : 0;
        }
        m_TangentSigns.PackInts(signs.data(), signs.size());
    }
    if (data.HasChannel(kVertexChannelColor))
    {
        std::vector<ColorRGBA32> colors;
        mesh.ExtractColorArray(colors);
        // Colours are packed as whole 32-bit words, so they come back exactly at each level.
        std::vector<uint32_t> words(colors.size());
        for (size_t i = 0; i < colors.size(); ++i)
            words[i] = colors[i].GetUInt32();
        m_Colors.PackInts(words.data(), words.size());
    }
    const std::vector<BoneInfluence>& skin = mesh.GetSkin();
    if (!skin.empty())
    {
        // Weights are whole 31sts and each vertex takes as many items as it needs. A vertex ends
        // when its weights reach 31 or after the third one, so these rules must match the
        // decoder's.
        std::vector<uint32_t> weights, bones;
        for (const BoneInfluence& influence : skin)
        {
            // The last slot in use. Zeros after it are not stored, zeros before it are, since the
            // slots are told apart only by order.
            int last = 0;
            for (int k = 1; k < 4; ++k)
                if (influence.weight[k] != 0)
                    last = k;
            uint32_t sum = 0;
            int stored = 0;
            for (int k = 0; k <= last && k < 3 && sum <= 30; ++k)
            {
                // Rounds down, so weights that add up to one cannot exceed 31 together: 0.25 gives
                // 7.75 and is stored as 7.
                const uint32_t q = uint32_t(std::clamp(influence.weight[k], 0.0f, 1.0f) * 31.0f);
                weights.push_back(q);
                bones.push_back(uint32_t(influence.boneIndex[k]));
                sum += q;
                ++stored;
            }
            // The fourth weight is implied as 31 minus the sum, so only its bone is stored. Four
            // weights of 0.25 store 7, 7, 7 and the last comes back as 10/31.
            if (last == 3 && sum <= 30)
                bones.push_back(uint32_t(influence.boneIndex[3]));
            else if (last < 3 && sum <= 30 && stored > 0)
                weights.back() += 31 - sum;
        }
        m_Weights.PackInts(weights.data(), weights.size());
        m_BoneIndices.PackInts(bones.data(), bones.size());
    }
}

// Both forms have the same fields in the same order; the arrays of the form not in use are written
// empty. The level is transferred before the geometry because it selects how the geometry is
// treated.
template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    TransferWrapped<SerializedSubMesh>(transfer, m_SubMeshes, "m_SubMeshes");
    SerializedShapes shapes{m_Shapes};
    transfer.Transfer(shapes, "m_Shapes");
    transfer.Transfer(m_BindPose, "m_BindPose");
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes");
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash");
    transfer.Transfer(m_MeshCompression, "m_MeshCompression");
    transfer.Transfer(m_StreamCompression, "m_StreamCompression");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_KeepVertices, "m_KeepVertices");
    transfer.Transfer(m_KeepIndices, "m_KeepIndices");
    transfer.Align();

    // The option must be the same for writing and reading. A compressed mesh written raw but read
    // without it would have its arrays discarded and an empty m_CompressedMesh decoded.
    const bool raw = m_MeshCompression == 0 || (transfer.GetFlags() & kTransferRawMeshData) != 0;
    if constexpr (TransferFunction::kIsReading)
    {
        // Comes before the index, skin and vertex data are replaced, as the render thread may
        // still be using them.
        WaitOnRenderThreadUse();
        if (raw)
        {
            transfer.Transfer(m_IndexBuffer, "m_IndexBuffer");
            transfer.Align();
            TransferWrapped<SerializedBoneInfluence>(transfer, m_Skin, "m_Skin");
            transfer.Transfer(m_VertexData, "m_VertexData");
            transfer.Align();
            // Read only to get past the field; the raw arrays already hold the mesh.
            CompressedMesh unused;
            transfer.Transfer(unused, "m_CompressedMesh");
        }
        else
        {
            // Locals take the raw arrays of a compressed file, which are read to keep the field
            // order and then dropped.
            std::vector<uint8_t> indices;
            std::vector<BoneInfluence> skin;
            VertexData vertices;
            transfer.Transfer(indices, "m_IndexBuffer");
            transfer.Align();
            TransferWrapped<SerializedBoneInfluence>(transfer, skin, "m_Skin");
            transfer.Transfer(vertices, "m_VertexData");
            transfer.Align();
            CompressedMesh compressed;
            transfer.Transfer(compressed, "m_CompressedMesh");
            // Old contents go before decoding, so whatever the streams do not supply ends up empty
            // instead of left over from before.
            m_VertexData.Clear();
            m_Skin.clear();
            m_IndexBuffer.clear();
            std::move(compressed).Decompress(*this);
        }
        // A skin is either empty or has one influence for each vertex. If the vertex block was
        // refused, the count is 0 and the skin is emptied with it.
        if (!m_Skin.empty() && m_Skin.size() != m_VertexData.GetVertexCount())
            m_Skin.resize(m_VertexData.GetVertexCount());
        ClearSkinCaches();
        // Marks the channels that are present after the read, so it has to follow both the raw and
        // the compressed path.
        SetChannelsDirty(GetAvailableChannels(), true);
    }
    else if (raw)
    {
        transfer.Transfer(m_IndexBuffer, "m_IndexBuffer");
        transfer.Align();
        TransferWrapped<SerializedBoneInfluence>(transfer, m_Skin, "m_Skin");
        transfer.Transfer(m_VertexData, "m_VertexData");
        transfer.Align();
        CompressedMesh empty;
        transfer.Transfer(empty, "m_CompressedMesh");
    }
    else
    {
        std::vector<uint8_t> noIndices;
        std::vector<BoneInfluence> noSkin;
        VertexData noVertices;
        transfer.Transfer(noIndices, "m_IndexBuffer");
        transfer.Align();
        TransferWrapped<SerializedBoneInfluence>(transfer, noSkin, "m_Skin");
        transfer.Transfer(noVertices, "m_VertexData");
        transfer.Align();
        CompressedMesh compressed;
        // Only a real write needs the packed data. A type tree pass just wants field names and
        // types, so it skips the work and transfers an empty object.
        if constexpr (TransferFunction::kIsWriting)
            compressed.Compress(*this, m_MeshCompression);
        transfer.Transfer(compressed, "m_CompressedMesh");
    }
    // Follows the geometry, so on a read the stored box replaces any box set while decoding.
    TransferAABB(transfer, m_LocalAABB, "m_LocalAABB");
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Mesh)
