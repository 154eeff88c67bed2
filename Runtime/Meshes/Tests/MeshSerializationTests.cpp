/*
 * Checks the mesh file form at two depths: whole meshes written to bytes and read back, and
 * compressed streams built, altered and decoded directly. Small cases compare with values worked
 * out by hand. Larger ones compare with a slow reference that picks items out of a stream bit by
 * bit and builds the expected vertex block from them. Streams that contradict themselves must
 * leave an empty mesh and a log message, while streams that are merely short must still decode,
 * with zeros for the rest.
 */
#include <cmath>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/Meshes/MeshCompression.h"
#include "Runtime/Meshes/Tests/MeshTestSetup.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeGenerateTransfer.h"

namespace
{
// Item i of a packed stream read one bit at a time, as the format defines it.
uint32_t ReferenceItem(const PackedBitVector& v, size_t i)
{
    // With 3-bit items in the bytes 0xD5, 0x01, item 1 covers bits 3 to 5, which are 0, 1, 0 from
    // the lowest up, so the value is 2. A bit size of 0 gives 0 without touching the data.
    uint32_t value = 0;
    for (int b = 0; b < v.m_BitSize; ++b)
    {
        const size_t bit = i * v.m_BitSize + size_t(b);
        if (v.m_Data[bit / 8] >> (bit % 8) & 1)
            value |= 1u << b;
    }
    return value;
}
} // namespace

TEST_F(MeshTest, CubeRoundTripsAtEveryCompressionLevel)
{
    // Repeats the position bits used by Compress, because the tolerance below is worked out from
    // them; the two tables must agree.
    static const int kPositionBits[] = {0, 20, 16, 10};
    for (uint8_t level = 0; level <= 3; ++level)
    {
        SCOPED_TRACE(int(level));
        Mesh& source = *MakeMesh();
        BuildCubeFixture(source);
        // Level 0 takes the raw path of Mesh::Transfer and levels 1 to 3 the compressed one, so
        // one loop covers both forms.
        source.SetMeshCompression(level);
        const std::vector<uint8_t> bytes = WriteObjectBytes(source);
        Mesh& copy = *MakeMesh();
        ReadObjectBytes(copy, bytes);
        copy.AwakeFromLoad(kAwakeFromLoadQueue);

        EXPECT_EQ(source.GetIndexBuffer(), copy.GetIndexBuffer());
        EXPECT_EQ(source.GetAvailableChannels(), copy.GetAvailableChannels());
        // Asserted rather than expected, since the loops below index 24 elements.
        ASSERT_EQ(24u, copy.GetVertexCount());
        std::vector<Vector3f> a, b;
        source.ExtractVertexArray(a);
        copy.ExtractVertexArray(b);
        // Positions span -1..1: a range of 2 over the level's steps.
        const float step = level == 0 ? 0.0f : 2.0f / float((1u << kPositionBits[level]) - 1);
        // Allows one whole step of error: at level 3 that is 2/1023, about 0.002, and at level 0
        // only the small constant for float rounding.
        for (int i = 0; i < 24; ++i)
        {
            EXPECT_NEAR(a[i].x, b[i].x, step + 1e-6f);
            EXPECT_NEAR(a[i].y, b[i].y, step + 1e-6f);
            EXPECT_NEAR(a[i].z, b[i].z, step + 1e-6f);
        }
        source.ExtractNormalArray(a);
        copy.ExtractNormalArray(b);
        // The stored x and y have steps of at most 2/255, about 0.008, at 8 bits and 2/63, about
        // 0.03, at 6 bits. The error in z comes on top, as it is computed from them.
        for (int i = 0; i < 24; ++i)
            EXPECT_NEAR(0.0f, Magnitude(a[i] - b[i]), level == 0 ? 0.0f : level == 3 ? 0.07f : 0.02f) << i;
        // The second set is the one to compare: it sits behind the first in the shared stream, so
        // a wrong offset would show here.
        std::vector<Vector2f> uvA, uvB;
        source.ExtractUVArray(1, uvA);
        copy.ExtractUVArray(1, uvB);
        for (int i = 0; i < 24; ++i)
            EXPECT_NEAR(uvA[i].x, uvB[i].x, level == 0 ? 0.0f : 0.01f);
        std::vector<ColorRGBA32> colorsA, colorsB;
        source.ExtractColorArray(colorsA);
        copy.ExtractColorArray(colorsB);
        EXPECT_EQ(colorsA, colorsB);
        std::vector<Vector4f> tangentsB;
        copy.ExtractTangentArray(tangentsB);
        // The w sign has an item of its own in the tangent sign stream and has to survive each
        // level.
        EXPECT_FLOAT_EQ(-1.0f, tangentsB[4].w);
        // Skin: exact raw; compressed in 31sts that still sum to one.
        ASSERT_EQ(24u, copy.GetSkin().size());
        for (int i = 0; i < 24; ++i)
        {
            const BoneInfluence& in = source.GetSkin()[i];
            const BoneInfluence& out = copy.GetSkin()[i];
            const float sum = out.weight[0] + out.weight[1] + out.weight[2] + out.weight[3];
            EXPECT_NEAR(1.0f, sum, 1e-5f);
            // Slot 0 loses less than a 31st to rounding down, or is exact if it is the only one.
            // The last used slot also takes up what the others lost, so it could be further off.
            EXPECT_NEAR(in.weight[0], out.weight[0], level == 0 ? 0.0f : 1.0f / 31.0f + 1e-6f);
            EXPECT_EQ(in.boneIndex[0], out.boneIndex[0]);
        }
        EXPECT_EQ(2u, copy.GetBindPose().size());
        // The box is a field of its own in the file, so it is not subject to the position steps.
        EXPECT_FLOAT_EQ(source.GetBounds().m_Extent.x, copy.GetBounds().m_Extent.x);
        // A skinned mesh keeps position, normal and tangent apart from the rest.
        EXPECT_EQ(0x23u, copy.GetVertexData().GetStream(0).channelMask);
    }
}

TEST_F(MeshTest, SkinWeightsQuantiseToThirtyFirsts)
{
    Mesh& mesh = *MakeMesh();
    // Two equal positions, so the packed range is 0 and the start alone carries the value.
    const std::vector<Vector3f> positions(2, Vector3f(3, 3, 3));
    mesh.SetVertices(positions.data(), 2);
    mesh.GetSkin().resize(2);
    // One full weight: 31 is stored at once and ends the vertex after a single item.
    mesh.GetSkin()[0] = {{1, 0, 0, 0}, {4, 0, 0, 0}};
    // Four equal weights: 7.75 is cut to 7 three times, and the fourth weight is left to be
    // implied.
    mesh.GetSkin()[1] = {{0.25f, 0.25f, 0.25f, 0.25f}, {1, 2, 3, 5}};
    CompressedMesh compressed;
    compressed.Compress(mesh, 2);
    std::vector<uint32_t> weights(compressed.m_Weights.m_NumItems), bones(compressed.m_BoneIndices.m_NumItems);
    compressed.m_Weights.UnpackInts(weights.data());
    compressed.m_BoneIndices.UnpackInts(bones.data());
    // One item for the first vertex and three for the second.
    EXPECT_EQ((std::vector<uint32_t>{31, 7, 7, 7}), weights);
    // Five bones against four weights, since the implied fourth weight still needs its bone
    // stored.
    EXPECT_EQ((std::vector<uint32_t>{4, 1, 2, 3, 5}), bones);
    // Equal positions pack with range 0 and come back exactly.
    EXPECT_EQ(0.0f, compressed.m_Vertices.m_Range);

    Mesh& copy = *MakeMesh();
    compressed.Decompress(copy);
    ASSERT_EQ(2u, copy.GetSkin().size());
    const BoneInfluence& one = copy.GetSkin()[0];
    EXPECT_EQ(1.0f, one.weight[0]);
    // Slots that were not stored come back as weight 0 and bone 0.
    EXPECT_EQ(0.0f, one.weight[1]);
    EXPECT_EQ(0, one.boneIndex[1]);
    const BoneInfluence& four = copy.GetSkin()[1];
    EXPECT_FLOAT_EQ(7.0f / 31.0f, four.weight[2]);
    // The remainder, 31 - 3 * 7 = 10.
    EXPECT_FLOAT_EQ(10.0f / 31.0f, four.weight[3]);
    EXPECT_EQ(5, four.boneIndex[3]);
    std::vector<Vector3f> back;
    copy.ExtractVertexArray(back);
    EXPECT_EQ(3.0f, back[1].y);
}

TEST_F(MeshTest, PackedBitsAndSignsEdgeCases)
{
    // Normals all facing away store an empty sign stream and come back facing away.
    Mesh& mesh = *MakeMesh();
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Unit vectors, as the packing requires: 0.36 + 0.64 = 1. Each z is negative, so each sign is
    // 0.
    const std::vector<Vector3f> normals = {{0, 0, -1}, {0.6f, 0, -0.8f}, {0, 0.6f, -0.8f}};
    const std::vector<Vector2f> uv(3, Vector2f(0.5f, 0.5f));
    mesh.SetVertices(positions.data(), 3);
    mesh.SetNormals(normals.data(), 3);
    mesh.SetUv(0, uv.data(), 3);
    CompressedMesh compressed;
    compressed.Compress(mesh, 1);
    // The width follows the largest value. If that is 0 the items take no bits, and the stream has
    // a count but no bytes.
    EXPECT_EQ(0, compressed.m_NormalSigns.m_BitSize);
    EXPECT_TRUE(compressed.m_NormalSigns.m_Data.empty());
    // Three vertices with one UV set of two components.
    EXPECT_EQ(6u, compressed.m_UV.m_NumItems);
    Mesh& copy = *MakeMesh();
    compressed.Decompress(copy);
    std::vector<Vector3f> back;
    copy.ExtractNormalArray(back);
    for (const Vector3f& n : back)
        EXPECT_LE(n.z, 0.0f);
    // Six items for three vertices make one set, so decoding must not add a second channel.
    EXPECT_FALSE(copy.GetVertexData().HasChannel(kVertexChannelTexCoord1));

    // Bits go from bit 0 of byte 0 up, least significant first.
    PackedBitVector bits;
    // The bits are 101, 010 and 111. Together they make 5 + 2 * 8 + 7 * 64 = 469, or 0x1D5, which
    // takes nine bits and so two bytes.
    const uint32_t values[] = {5, 2, 7};
    bits.PackInts(values, 3);
    EXPECT_EQ(3, bits.m_BitSize);
    ASSERT_EQ(2u, bits.m_Data.size());
    EXPECT_EQ(0xD5, bits.m_Data[0]);
    EXPECT_EQ(0x01, bits.m_Data[1]);

    // Only the second UV set: warned about and dropped.
    Mesh& second = *MakeMesh();
    second.SetVertices(positions.data(), 3);
    second.SetUv(1, uv.data(), 3);
    // Must exist before Compress runs, in order to catch its warning.
    LogCapture log;
    // Reuses the object that held six UV items, so the check for 0 items also shows that Compress
    // starts from empty streams.
    compressed.Compress(second, 1);
    EXPECT_EQ(1u, log.CountContaining("UVs will be dropped."));
    EXPECT_EQ(0u, compressed.m_UV.m_NumItems);
}

TEST_F(MeshTest, CompressedFileCarriesEmptyRawArraysAndTypeTreeNamesFields)
{
    Mesh& mesh = *MakeMesh();
    BuildCubeFixture(mesh);
    // Measured before the level is raised, so that both sizes come from the same mesh.
    const size_t rawSize = WriteObjectBytes(mesh).size();
    mesh.SetMeshCompression(3);
    EXPECT_LT(WriteObjectBytes(mesh).size(), rawSize);

    TypeTree tree;
    // This pass neither reads nor writes; it runs the same Transfer functions to collect field
    // names.
    TypeTreeGenerateTransfer generate(tree, 0, &mesh, 0);
    mesh.TransferTypeTree(generate);
    std::string dump;
    // Walks the tree with a stack of its own. The visiting order does not matter, as the names are
    // only searched for.
    std::vector<const TypeTree*> open = {&tree};
    while (!open.empty())
    {
        const TypeTree* node = open.back();
        open.pop_back();
        dump += std::string(node->m_Name.c_str()) + " ";
        for (const TypeTree& child : node->m_Children)
            open.push_back(&child);
    }
    for (const char* name : {"m_SubMeshes", "m_Shapes", "m_BindPose", "m_IndexBuffer", "m_Skin", "m_VertexData",
                             "m_CompressedMesh", "m_NormalSigns", "m_LocalAABB", "m_MeshUsageFlags"})
        EXPECT_NE(std::string::npos, dump.find(name)) << name;
}

TEST_F(MeshTest, DamagedVertexDataIsRefused)
{
    Mesh& mesh = *MakeMesh();
    BuildCubeFixture(mesh);
    std::vector<uint8_t> bytes = WriteObjectBytes(mesh);
    // Cut the file inside the vertex block: the read is refused, nothing crashes.
    bytes.resize(bytes.size() / 2);
    Mesh& copy = *MakeMesh();
    LogCapture log;
    ReadObjectBytes(copy, bytes);
    // Finishing the load must also work on a mesh whose vertex data was refused.
    copy.AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_EQ(0u, copy.GetVertexCount());
    EXPECT_GE(log.Count(), 1u);
}

TEST_F(MeshTest, DamagedCompressedStreamsAreRefused)
{
    Mesh& mesh = *MakeMesh();
    BuildCubeFixture(mesh);
    CompressedMesh good;
    good.Compress(mesh, 2);
    // Each case changes one packed stream; lambdas without captures convert to the plain function
    // pointer.
    struct Case
    {
        const char* what;
        void (*damage)(CompressedMesh&);
    };
    const Case cases[] = {
        // Zero-bit items cost no bytes: a huge count must not become a huge array.
        {"colours beyond the vertices", [](CompressedMesh& c) { c.m_Colors.m_NumItems = 1u << 23, c.m_Colors.m_BitSize = 0; }},
        {"more bits than bytes", [](CompressedMesh& c) { c.m_Triangles.m_NumItems += 100; }},
        {"a bit size over 32", [](CompressedMesh& c) { c.m_Weights.m_BitSize = 40; }},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case, so that damage does not add up.
        CompressedMesh damaged = good;
        c.damage(damaged);
        Mesh& copy = *MakeMesh();
        LogCapture log;
        damaged.Decompress(copy);
        // One bad stream refuses the whole mesh, even though the positions themselves are intact.
        EXPECT_EQ(0u, copy.GetVertexCount()) << c.what;
        // Exactly one message, however the damage shows itself.
        EXPECT_EQ(1u, log.CountContaining("Compressed mesh data is damaged")) << c.what;
    }
}

// Every width, at counts that reach the stream's last bytes, a table of few values and a partial block:
// integers and floats come back exactly as the bit-by-bit reading gives them, from any first item.
TEST_F(MeshTest, PackedStreamsUnpackLikeTheBitByBitReading)
{
    // A fixed seed gives the same values on each run. The multiplication wraps at 32 bits, which
    // is well defined for unsigned numbers.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int bits = 1; bits <= 32; ++bits)
        for (uint32_t count : {1u, 5u, 9u, 300u, 4099u})
        {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << count << " items");
            std::vector<uint32_t> values(count);
            // Width 32 needs its own branch here and below, because shifting a 32-bit 1 by 32 is
            // undefined.
            for (uint32_t& value : values)
                value = bits == 32 ? next() : next() & ((1u << bits) - 1);
            values[0] = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1; // the widest value fixes the width
            PackedBitVector packed;
            packed.PackInts(values.data(), values.size());
            ASSERT_EQ(bits, packed.m_BitSize);
            std::vector<uint32_t> ints(count);
            packed.UnpackInts(ints.data());
            EXPECT_EQ(values, ints);

            // Start and range are set by hand, so the same bits can be decoded as floats and as
            // integers. Item 0 then means -3.25 and the largest item 4.25.
            packed.m_Start = -3.25f;
            packed.m_Range = 7.5f;
            const double steps = double(bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1);
            // Starting a third of the way in or at the last item makes many reads begin in the
            // middle of a byte. With one item, all three starts are 0.
            for (uint32_t first : {0u, count / 3, count - 1})
            {
                // Two values a chunk, written three floats apart.
                const uint32_t chunks = (count - first + 1) / 2;
                // 99 lies outside the decoded range of -3.25 to 4.25, so an untouched float can be
                // recognised.
                std::vector<float> out(size_t(chunks) * 3, 99.0f);
                packed.UnpackFloats(out.data(), 2, 12, int(first), int(chunks));
                // The chunk count is rounded up, so the last chunk can reach one item past the
                // end: 5 items from 0 make 3 chunks of 2. Only items that exist are compared.
                for (uint32_t i = 0; first + i < count && i < chunks * 2; ++i)
                {
                    const float expected = float(double(packed.m_Start) +
                                                 double(ReferenceItem(packed, first + i)) * double(packed.m_Range) / steps);
                    // Compared exactly: the decoder has to round as this does, computing in double
                    // and converting to float once at the end.
                    ASSERT_EQ(expected, out[(i / 2) * 3 + i % 2]) << "item " << first + i;
                }
                for (uint32_t c = 0; c < chunks; ++c)
                    ASSERT_EQ(99.0f, out[c * 3 + 2]) << "the gap between chunks is left alone";
            }
        }
}

namespace
{
// The decoded vertex block a compressed mesh must give, built item by item from the bit-by-bit reading:
// each channel's bytes where the channel lies, zero everywhere else.
std::vector<uint8_t> ReferenceVertexBlock(const CompressedMesh& c, const VertexData& layout)
{
    // Three position items make a vertex, so the position stream alone decides the vertex count.
    const uint32_t n = c.m_Vertices.m_NumItems / 3;
    // Past the end an item reads as 0. A sign stream that is too short therefore gives a negative
    // z, and -1 for a tangent's w.
    auto item = [](const PackedBitVector& v, size_t i) { return i < v.m_NumItems ? ReferenceItem(v, i) : 0u; };
    auto value = [&](const PackedBitVector& v, size_t i) {
        // Past the end the result is 0, not m_Start, which is what a stored item of 0 would give.
        if (i >= v.m_NumItems)
            return 0.0f;
        const double steps = double(v.m_BitSize >= 32 ? 0xFFFFFFFFu : (1u << v.m_BitSize) - 1);
        // A range of 0 or items of no bits give the start value, which also avoids dividing by
        // zero steps.
        if (v.m_Range == 0 || steps == 0)
            return v.m_Start;
        return float(double(v.m_Start) + double(ReferenceItem(v, i)) * double(v.m_Range) / steps);
    };
    auto unit = [](float x, float y, bool positive, float* out) {
        float z;
        const float zz = 1 - x * x - y * y;
        // False for a NaN too. Its length then fails the test below, so x and y stay NaN and z
        // becomes 0.
        if (zz >= 0)
            z = std::sqrt(zz);
        else
        {
            // Quantised or altered pairs can lie outside the unit circle. They are scaled back
            // onto it with z at 0: (1.25, 0) becomes (1, 0, 0).
            const float length = std::sqrt(x * x + y * y);
            if (length > 0)
                x /= length, y /= length;
            z = 0;
        }
        // A negative sign with z at 0 gives -0.0, whose bytes differ from 0.0; the byte comparison
        // in the test notices that.
        out[0] = x, out[1] = y, out[2] = positive ? z : -z;
    };
    // Starts at zero, so gaps between channels and streams are expected to be zero as well.
    std::vector<uint8_t> block(layout.GetDataSize(), 0);
    // Places a value at the channel's start plus vertex times stride, both taken from the decoded
    // mesh's layout. Channels the mesh lacks are skipped.
    auto put = [&](int channel, uint32_t vertex, const void* bytes, size_t size) {
        if (!layout.HasChannel(channel))
            return;
        const size_t at = size_t(layout.GetChannelPointer(channel) - layout.GetDataPtr()) +
                          size_t(vertex) * layout.GetChannelStride(channel);
        std::memcpy(block.data() + at, bytes, size);
    };
    for (uint32_t v = 0; v < n; ++v)
    {
        const float position[3] = {value(c.m_Vertices, v * 3), value(c.m_Vertices, v * 3 + 1),
                                   value(c.m_Vertices, v * 3 + 2)};
        put(kVertexChannelPosition, v, position, 12);
        const float uv0[2] = {value(c.m_UV, v * 2), value(c.m_UV, v * 2 + 1)};
        put(kVertexChannelTexCoord0, v, uv0, 8);
        // The second set begins after the 2n items of the first. If there is only one set, these
        // reads are past the end and give 0.
        const float uv1[2] = {value(c.m_UV, 2 * n + v * 2), value(c.m_UV, 2 * n + v * 2 + 1)};
        put(kVertexChannelTexCoord1, v, uv1, 8);
        float normal[3];
        unit(value(c.m_Normals, v * 2), value(c.m_Normals, v * 2 + 1), item(c.m_NormalSigns, v) != 0, normal);
        put(kVertexChannelNormal, v, normal, 12);
        float tangent[4];
        unit(value(c.m_Tangents, v * 2), value(c.m_Tangents, v * 2 + 1), item(c.m_TangentSigns, v * 2) != 0, tangent);
        tangent[3] = item(c.m_TangentSigns, v * 2 + 1) != 0 ? 1.0f : -1.0f;
        put(kVertexChannelTangent, v, tangent, 16);
        const uint32_t color = item(c.m_Colors, v);
        put(kVertexChannelColor, v, &color, 4);
    }
    return block;
}

// A sheet of n vertices with every channel and both UV sets, normals and tangents facing both ways.
void BuildSheet(Mesh& mesh, uint32_t n)
{
    std::vector<Vector3f> positions(n), normals(n);
    std::vector<Vector4f> tangents(n);
    std::vector<Vector2f> uv(n), uv2(n);
    std::vector<ColorRGBA32> colors(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float a = float(i) * 0.37f;
        positions[i] = Vector3f(float(i % 23) * 0.71f - 3.0f, float(i / 23) * 1.3f, std::sin(a) * 5.0f);
        // Normalised, because z is rebuilt from x and y on the assumption of unit length. Every
        // third normal has a negative z.
        normals[i] = Normalize(Vector3f(std::cos(a), std::sin(a * 1.7f), i % 3 == 0 ? -0.5f : 0.4f));
        // The different periods 5 and 2 produce all four combinations of z and w signs. Unit
        // length is not needed, since the test compares with the streams and not with these
        // values.
        tangents[i] = Vector4f(std::sin(a * 0.3f), 0.25f, i % 5 == 0 ? 0.6f : -0.6f, i % 2 == 0 ? 1.0f : -1.0f);
        uv[i] = Vector2f(float(i % 23) / 22.0f, float(i) / float(n));
        // Reaches from about -3 to 6, far wider than the first set, with which it shares one start
        // and range.
        uv2[i] = Vector2f(std::cos(a) * 3.0f, float(i % 7));
        // The casts wrap at 256, so the colours run through many byte patterns.
        colors[i] = ColorRGBA32(uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7));
    }
    mesh.SetVertices(positions.data(), n);
    mesh.SetNormals(normals.data(), n);
    mesh.SetTangents(tangents.data(), n);
    mesh.SetUv(0, uv.data(), n);
    mesh.SetUv(1, uv2.data(), n);
    mesh.SetColors32(colors.data(), n);
}
} // namespace

// The whole decoded vertex block, bytes between streams included, is what the item-by-item reading gives,
// at every level, in one stream and two, for whole streams and for streams cut short or widened.
TEST_F(MeshTest, DecompressedVerticesMatchTheItemByItemReading)
{
    constexpr uint32_t kCount = 4099; // more than one block of vertices, the last one partial
    Mesh& source = *MakeMesh();
    BuildSheet(source, kCount);
    struct Damage
    {
        const char* what;
        void (*apply)(CompressedMesh&);
    };
    // The changes touch counts, widths and ranges but not the packed bytes, and the counts stay
    // within the bytes that are there. Decoding must therefore succeed in each case.
    const Damage damages[] = {
        {"whole streams", [](CompressedMesh&) {}},
        {"one UV set, cut short", [](CompressedMesh& c) { c.m_UV.m_NumItems = 2 * kCount - 77; }},
        {"normals and their signs cut short",
         [](CompressedMesh& c) { c.m_Normals.m_NumItems = 2 * kCount - 301, c.m_NormalSigns.m_NumItems = kCount / 2; }},
        {"tangents and their signs cut short",
         [](CompressedMesh& c) { c.m_Tangents.m_NumItems = 913, c.m_TangentSigns.m_NumItems = kCount + 3; }},
        {"colours cut short", [](CompressedMesh& c) { c.m_Colors.m_NumItems = kCount - 9; }},
        {"signs three bits wide", [](CompressedMesh& c) {
             // Regroups the one-bit signs in threes: 4099 / 3 = 1366 items need 4098 bits, which
             // still fit. Any item other than 0 counts as positive.
             c.m_NormalSigns.m_BitSize = 3, c.m_NormalSigns.m_NumItems = kCount / 3;
             c.m_TangentSigns.m_BitSize = 3, c.m_TangentSigns.m_NumItems = 2 * kCount / 3;
         }},
        {"constant positions", [](CompressedMesh& c) { c.m_Vertices.m_Range = 0; }},
        // Pairs past the unit circle are normalised, four at a time or one by one.
        {"normals and tangents past the circle", [](CompressedMesh& c) {
             // Lets x and y run from -1.25 to 1.25, so some pairs fall outside the unit circle.
             c.m_Normals.m_Start = -1.25f, c.m_Normals.m_Range = 2.5f;
             c.m_Tangents.m_Start = -0.9f, c.m_Tangents.m_Range = 1.6f;
         }},
        {"normals not numbers", [](CompressedMesh& c) { c.m_Normals.m_Range = std::nanf(""); }},
    };
    for (int level = 1; level <= 3; ++level)
        for (bool twoStreams : {false, true})
            for (const Damage& damage : damages)
            {
                SCOPED_TRACE(testing::Message() << "level " << level << (twoStreams ? ", two streams, " : ", ")
                                                << damage.what);
                CompressedMesh compressed;
                // Packed anew each time, because the damage alters the streams in place.
                compressed.Compress(source, level);
                damage.apply(compressed);
                Mesh& copy = *MakeMesh();
                // Blend shapes put the skinned channels in a stream of their own.
                if (twoStreams)
                    copy.GetBlendShapeData().channels.resize(1);
                // The blend shape channel has to be there before this call, which settles the
                // stream layout.
                compressed.Decompress(copy);
                const VertexData& data = copy.GetVertexData();
                ASSERT_EQ(kCount, data.GetVertexCount());
                EXPECT_EQ(twoStreams, data.GetStream(1).channelMask != 0);
                // The reference uses the layout that decoding chose, so this comparison tests the
                // contents; the stream split is checked just above.
                const std::vector<uint8_t> expected = ReferenceVertexBlock(compressed, data);
                // Compares raw bytes, so gaps, the sign of zero and NaN patterns all have to
                // match.
                ASSERT_EQ(0, std::memcmp(expected.data(), data.GetDataPtr(), expected.size()));
            }
}
