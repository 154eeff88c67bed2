/*
 * Exercises Mesh by setting vertices, channels and indices, then checking the resulting state, the
 * logged texts and the calls that reach the recording device. Meshes come from MakeMesh, so
 * TearDown destroys them; a mesh that a test destroys itself must stay out of that list or be
 * taken off it first. LogCapture objects live in narrow scopes so that their counts cover just the
 * calls under test. Device call counts are cleared before the steps being counted.
 * BuildCubeFixture supplies a mesh with known values in its channels, and some tests check single
 * vertices of it by number.
 */
#include <cstring>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Meshes/Tests/MeshTestSetup.h"

namespace
{
// Lays the points out in rows of 256, so that no two coincide: index 255 is (255, 0, 0) and index
// 256 is (0, 1, 0). The coordinates are small whole numbers, which floats hold exactly.
std::vector<Vector3f> Grid(uint32_t count)
{
    std::vector<Vector3f> positions(count);
    for (uint32_t i = 0; i < count; ++i)
        positions[i] = Vector3f(float(i % 256), float(i / 256), 0);
    return positions;
}

// Replaces whatever submeshes the mesh had with a single triangle list. The vertices must be set
// first, because SetIndices refuses indices beyond the vertex count. ASSERT_TRUE returns from this
// helper only, so after a failure the calling test is marked failed but runs on.
void SetTriangles(Mesh& mesh, const std::vector<uint32_t>& indices)
{
    // The count is cut to one first, so that submesh 0 is the whole mesh once its indices are set.
    mesh.SetSubMeshCount(1, true);
    ASSERT_TRUE(mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles,
                                kMeshIndicesCollisionDirty));
}
} // namespace

// Faces do not share vertices, since each needs its own normal, tangent and UVs: face f owns
// vertices 4f to 4f + 3. Vertex 5 is therefore corner 1 of face 1, with normal (-1, 0, 0). Tests
// depend on this numbering, so a change to the order of faces or corners changes what they must
// expect.
void BuildCubeFixture(Mesh& mesh)
{
    static const Vector3f kNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv, uv2;
    std::vector<ColorRGBA32> colors;
    std::vector<uint32_t> indices;
    for (int face = 0; face < 6; ++face)
    {
        const Vector3f n = kNormals[face];
        // The y axis serves as u except on the two faces whose normal lies along y. There the
        // cross product with it would be zero and the face would collapse to a line.
        const Vector3f u = std::fabs(n.y) > 0 ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
        const Vector3f v = Cross(n, u);
        for (int corner = 0; corner < 4; ++corner)
        {
            // Bit 0 of the corner picks the side along u and bit 1 the side along v, so corners 0
            // to 3 are (-,-), (+,-), (-,+) and (+,+).
            const float su = corner & 1 ? 1.0f : -1.0f, sv = corner & 2 ? 1.0f : -1.0f;
            positions.push_back(n + u * su + v * sv);
            normals.push_back(n);
            // The sign in w alternates with the face, giving tests both values to look for: vertex
            // 4 belongs to face 1 and has -1.
            tangents.push_back(Vector4f(u.x, u.y, u.z, face % 2 ? -1.0f : 1.0f));
            uv.push_back(Vector2f(corner & 1 ? 1.0f : 0.0f, corner & 2 ? 1.0f : 0.0f));
            // Each vertex gets its own pair, unlike the first set, which repeats on each face.
            // Vertex 23 is face 5, corner 3, and gets about (0.5, 0.15).
            uv2.push_back(Vector2f(0.1f * face, 0.05f * corner));
            // The largest products are 40 x 5 = 200 and 60 x 3 = 180, so neither overflows a byte.
            colors.push_back(ColorRGBA32(uint8_t(40 * face), uint8_t(60 * corner), 200, 255));
        }
        const uint32_t b = uint32_t(face) * 4;
        // Both triangles wind the same way. The edges from b to b + 1 and b to b + 2 run along u
        // and v, whose cross product is n, so the winding agrees with the stored normal.
        indices.insert(indices.end(), {b, b + 1, b + 2, b + 2, b + 1, b + 3});
    }
    // Positions go in first because they set the vertex count that the other arrays have to match.
    mesh.SetVertices(positions.data(), 24);
    mesh.SetNormals(normals.data(), 24);
    mesh.SetTangents(tangents.data(), 24);
    mesh.SetUv(0, uv.data(), 24);
    mesh.SetUv(1, uv2.data(), 24);
    mesh.SetColors32(colors.data(), 24);
    SetTriangles(mesh, indices);
    // Bone 0 holds the bottom, bone 1 the top; the middle vertices share.
    std::vector<BoneInfluence>& skin = mesh.GetSkin();
    skin.resize(24);
    for (uint32_t i = 0; i < 24; ++i)
    {
        // Cube corners have y of -1 or 1, so top comes out as 0 or 1.
        const float top = (positions[i].y + 1.0f) * 0.5f;
        skin[i].weight[0] = 1.0f - top;
        skin[i].weight[1] = top;
        // The first influence carries the full weight in both cases. A bottom vertex ends with
        // weights 1 and 0 on bones 0 and 1; a top vertex has bone 1 in both slots, and the lines
        // below move its weight from the second slot to the first.
        skin[i].boneIndex[0] = top < 1.0f ? 0 : 1;
        skin[i].boneIndex[1] = 1;
        if (top >= 1.0f)
            skin[i].weight[0] = 1.0f, skin[i].weight[1] = 0.0f;
    }
    Matrix4x4f identity;
    identity.SetIdentity();
    // One bind pose for each of the two bones that the skin refers to.
    mesh.GetBindPose().assign(2, identity);
}

// A vertex array can be refused for being too long or for leaving triangles without their
// vertices. In both cases the mesh must keep its former count.
TEST_F(MeshTest, VertexCountLimitAndTooSmallArrays)
{
    Mesh& mesh = *MakeMesh();
    const std::vector<Vector3f> many = Grid(65536);
    // 65535 is the largest count accepted here; one more is refused.
    mesh.SetVertices(many.data(), 65535);
    EXPECT_EQ(65535u, mesh.GetVertexCount());
    {
        LogCapture log;
        mesh.SetVertices(many.data(), 65536);
        EXPECT_EQ(1u, log.CountContaining("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
    }
    EXPECT_EQ(65535u, mesh.GetVertexCount());

    // Shrinking from 65535 to 10 works because no triangles refer to the dropped vertices yet.
    const std::vector<Vector3f> small = Grid(10);
    mesh.SetVertices(small.data(), 10);
    // Index 9 needs all ten vertices, which makes the array of five below too small.
    SetTriangles(mesh, {0, 1, 9});
    {
        LogCapture log;
        mesh.SetVertices(small.data(), 5);
        EXPECT_EQ(1u, log.CountContaining("Mesh.vertices is too small. The supplied vertex array has less vertices than "
                                          "are referenced by the triangles array."));
    }
    EXPECT_EQ(10u, mesh.GetVertexCount());
    // Replacing the triangles first lets the smaller array in.
    SetTriangles(mesh, {0, 1, 4});
    mesh.SetVertices(small.data(), 5);
    EXPECT_EQ(5u, mesh.GetVertexCount());
}

TEST_F(MeshTest, BoundsFollowCountChangesAndRecalculation)
{
    Mesh& mesh = *MakeMesh();
    // The box spans 0 to 2 in x and 0 to 4 in y. Its centre is at x = 1, and its extent is half
    // the size, so 2 in y.
    std::vector<Vector3f> positions = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}};
    mesh.SetVertices(positions.data(), 3);
    EXPECT_FLOAT_EQ(1.0f, mesh.GetBounds().m_Center.x);
    EXPECT_FLOAT_EQ(2.0f, mesh.GetBounds().m_Extent.y);
    // Same count: the old bounds stand until recalculated.
    positions[1] = Vector3f(10, 0, 0);
    mesh.SetVertices(positions.data(), 3);
    EXPECT_FLOAT_EQ(1.0f, mesh.GetBounds().m_Center.x);
    mesh.RecalculateBounds();
    // With x now running from 0 to 10 the centre moves to 5.
    EXPECT_FLOAT_EQ(5.0f, mesh.GetBounds().m_Center.x);
}

// The checks run in a fixed order and stop at the first that fails, so one bad call logs one
// message. The second half covers how each topology is turned into a triangle list.
TEST_F(MeshTest, SetIndicesChecksInOrderWithTheirTexts)
{
    Mesh& mesh = *MakeMesh();
    const std::vector<Vector3f> positions = Grid(4);
    mesh.SetVertices(positions.data(), 4);
    const uint32_t four[] = {0, 1, 2, 3};
    const uint32_t outside[] = {0, 1, 4};
    struct Case
    {
        const void* indices;
        uint32_t count, submesh;
        int topology;
        const char* message;
    };
    // The first row breaks two rules at once to show which is reported. The others break one each:
    // submesh 1 where only 0 exists, four indices for triangles, and index 4 with four vertices.
    const Case cases[] = {
        // A null array is reported before a bad submesh.
        {nullptr, 3, 5, kMeshTopologyTriangles, "failed setting triangles. triangles is NULL"},
        {four, 3, 1, kMeshTopologyTriangles, "Failed setting triangles. Submesh index is out of bounds."},
        {four, 4, 0, kMeshTopologyTriangles,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {outside, 3, 0, kMeshTopologyTriangles,
         "Failed setting triangles. Some indices are referencing out of bounds vertices."},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(mesh.SetIndices(c.indices, c.count, c.submesh, c.topology, 0)) << c.message;
        ASSERT_EQ(1u, log.Count()) << c.message;
        EXPECT_EQ(c.message, log.Entries()[0].message);
    }
    // No refused call may leave part of its indices behind.
    EXPECT_EQ(0u, mesh.GetTotalIndexCount());

    // Quads extract as two triangles; strips skip degenerate windows and flip odd ones.
    ASSERT_TRUE(mesh.SetIndices(four, 4, 0, kMeshTopologyQuads, 0));
    std::vector<uint32_t> triangles;
    mesh.GetTriangles(triangles);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), triangles);
    // The windows are (0,1,2), (1,2,2), (2,2,3) and (2,3,1). The two in the middle repeat an index
    // and are dropped, yet they still count for parity: the last is window 3, which is odd, so its
    // first two indices swap to give 3, 2, 1.
    const uint16_t strip[] = {0, 1, 2, 2, 3, 1};
    ASSERT_TRUE(mesh.SetIndices(strip, 6, 0, kMeshTopologyTriangleStrip, kMeshIndices16Bit));
    mesh.GetTriangles(triangles);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 2, 1}), triangles);
    ASSERT_TRUE(mesh.SetIndices(four, 2, 0, kMeshTopologyLines, 0));
    LogCapture log;
    mesh.GetTriangles(triangles);
    // The vector still held the strip's triangles, so the failing call must empty it as well as
    // log.
    EXPECT_TRUE(triangles.empty());
    EXPECT_EQ(1u, log.CountContaining("Failed getting triangles. Submesh topology is lines or points."));
}

// Submeshes lie one after another in the buffer, so a change of length in one shifts the byte
// offsets of those behind it.
TEST_F(MeshTest, SubmeshesShareOneIndexBuffer)
{
    Mesh& mesh = *MakeMesh();
    const std::vector<Vector3f> positions = Grid(8);
    mesh.SetVertices(positions.data(), 8);
    mesh.SetSubMeshCount(3, true);
    const uint32_t a[] = {0, 1, 2}, b[] = {3, 4, 5, 5, 6, 7}, c[] = {7, 6, 5};
    ASSERT_TRUE(mesh.SetIndices(a, 3, 0, kMeshTopologyTriangles, 0));
    ASSERT_TRUE(mesh.SetIndices(b, 6, 1, kMeshTopologyTriangles, 0));
    ASSERT_TRUE(mesh.SetIndices(c, 3, 2, kMeshTopologyTriangles, 0));
    // Nine indices of two bytes each come before submesh 2, hence 18. Submesh 1 uses vertices 3 to
    // 7, which gives a first vertex of 3 and a count of 5.
    EXPECT_EQ(18u, mesh.GetSubMesh(2).firstByte);
    EXPECT_EQ(3u, mesh.GetSubMesh(1).firstVertex);
    EXPECT_EQ(5u, mesh.GetSubMesh(1).vertexCount);
    // Shrinking the middle submesh moves the later one.
    ASSERT_TRUE(mesh.SetIndices(a, 3, 1, kMeshTopologyTriangles, 0));
    // Submesh 1 now has three indices, so six come before submesh 2: 12 bytes.
    EXPECT_EQ(12u, mesh.GetSubMesh(2).firstByte);
    std::vector<uint32_t> triangles;
    mesh.GetTriangles(triangles);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 7, 6, 5}), triangles);
    // Setting the whole triangle list leaves exactly one submesh.
    SetTriangles(mesh, {1, 2, 3});
    EXPECT_EQ(1u, mesh.GetSubMeshCount());
    EXPECT_EQ(3u, mesh.GetTotalIndexCount());
}

TEST_F(MeshTest, ChannelSettersAddRemoveAndDefaultNewVertices)
{
    Mesh& mesh = *MakeMesh();
    const std::vector<Vector3f> positions = Grid(3);
    mesh.SetVertices(positions.data(), 3);
    const std::vector<Vector3f> normals(3, Vector3f(0, 0, 1));
    const std::vector<ColorRGBA32> colors(3, ColorRGBA32(1, 2, 3, 4));
    const std::vector<Vector2f> uv = {{0.25f, 0.5f}, {1, 1}, {0, 0}};
    mesh.SetNormals(normals.data(), 3);
    mesh.SetColors32(colors.data(), 3);
    mesh.SetUv(0, uv.data(), 3);
    mesh.SetUv(1, uv.data(), 3);
    {
        // Two normals for three vertices are refused, as the other channels must match the vertex
        // count.
        LogCapture log;
        mesh.SetNormals(normals.data(), 2);
        EXPECT_EQ(1u, log.CountContaining("Mesh.normals is out of bounds. The supplied array needs to be the same size as "
                                          "the Mesh.vertices array."));
    }
    // Growing: new vertices get opaque white and the second UV set copies the first.
    const std::vector<Vector3f> more = Grid(5);
    mesh.SetVertices(more.data(), 5);
    std::vector<ColorRGBA32> outColors;
    mesh.ExtractColorArray(outColors);
    ASSERT_EQ(5u, outColors.size());
    // Vertex 2 existed before and keeps its colour; vertices 3 and 4 are new.
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), outColors[2]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), outColors[4]);
    std::vector<Vector2f> outUV2;
    mesh.ExtractUVArray(1, outUV2);
    EXPECT_FLOAT_EQ(0.0f, outUV2[3].x);
    // A null array removes the channel and keeps the count.
    mesh.SetNormals(nullptr, 0);
    EXPECT_FALSE(mesh.GetVertexData().HasChannel(kVertexChannelNormal));
    EXPECT_EQ(5u, mesh.GetVertexCount());
    // Stream-compressed meshes ignore every channel setter.
    mesh.SetStreamCompression(1);
    // The array has the right length for five vertices, so its size cannot be the reason it is
    // ignored.
    mesh.SetNormals(more.data(), 5);
    mesh.SetVertices(positions.data(), 3);
    EXPECT_FALSE(mesh.GetVertexData().HasChannel(kVertexChannelNormal));
    EXPECT_EQ(5u, mesh.GetVertexCount());
}

TEST_F(MeshTest, DeviceBufferPresentsColoursAndSecondUVSet)
{
    Mesh& mesh = *MakeMesh();
    const std::vector<Vector3f> positions = Grid(3);
    const std::vector<Vector2f> uv = {{0, 0}, {1, 0}, {0, 1}};
    mesh.SetVertices(positions.data(), 3);
    mesh.SetUv(0, uv.data(), 3);
    // No indices: no buffer.
    EXPECT_EQ(nullptr, mesh.GetSharedVBO(1));
    SetTriangles(mesh, {0, 1, 2});
    VertexBufferData data;
    // The mesh has neither of the two channels asked for. Colours are added to the mesh itself,
    // while the second UV set is only presented, at the same offset as the first.
    mesh.GetVertexBufferData(data, 1u << kVertexChannelColor | 1u << kVertexChannelTexCoord1);
    EXPECT_TRUE(mesh.GetVertexData().HasChannel(kVertexChannelColor));
    EXPECT_EQ(data.channels[kVertexChannelTexCoord0].offset, data.channels[kVertexChannelTexCoord1].offset);
    EXPECT_NE(0u, data.streams[0].channelMask & 1u << kVertexChannelTexCoord1);
    // Earlier uploads must not count towards the single one expected next.
    device.ClearCalls();
    ASSERT_NE(nullptr, mesh.GetSharedVBO(1));
    EXPECT_EQ(1u, device.CountCalls("VBO::UpdateVertexData"));
    // Up to date: nothing is uploaded again.
    mesh.GetSharedVBO(1);
    EXPECT_EQ(1u, device.CountCalls("VBO::UpdateVertexData"));
    // Destroying the mesh gives its buffer back to the device.
    made.pop_back();
    DestroyObjectImmediate(&mesh);
    EXPECT_EQ(1u, device.CountCalls("DeleteVBO"));
}

// A mesh that keeps its vertices and indices fills its buffer again after a lost context, and the buffer
// keeps no copy of its own; a mesh that gave either up leaves a buffer with a copy to recover from alone.
TEST_F(MeshTest, LostBuffersAreFilledAgainByTheMeshesThatKeepTheirData)
{
    struct Case
    {
        bool readable, keepVertices, keepIndices;
        bool meshFillsAgain;
        // Readable alone is enough to keep everything. Without it both keep flags are needed for a
        // refill, though keeping the vertices alone still leaves all three of them in the mesh.
        uint32_t verticesKept;
    } cases[] = {{true, false, false, true, 3},
                 {false, true, true, true, 3},
                 {false, true, false, false, 3},
                 {false, false, false, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.readable << c.keepVertices << c.keepIndices);
        Mesh& mesh = *MakeMesh();
        const std::vector<Vector3f> positions = Grid(3);
        mesh.SetVertices(positions.data(), 3);
        SetTriangles(mesh, {0, 1, 2});
        mesh.SetIsReadable(c.readable);
        mesh.SetKeepVertices(c.keepVertices);
        mesh.SetKeepIndices(c.keepIndices);
        mesh.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        VBO* vbo = mesh.GetSharedVBO(1);
        ASSERT_NE(nullptr, vbo);
        EXPECT_EQ(c.meshFillsAgain, vbo->GetNoClientCopy());
        EXPECT_EQ(c.verticesKept, mesh.GetVertexCount());

        device.MarkAllVBOsLost();
        device.ReloadResources();
        // Reloading restores the buffers that have their own copy. One without a copy stays lost
        // until the mesh is next asked for it.
        EXPECT_EQ(c.meshFillsAgain, vbo->IsVertexBufferLost());
        device.ClearCalls();
        // The buffer object itself outlives the loss, and only its contents are uploaded again.
        EXPECT_EQ(vbo, mesh.GetSharedVBO(1));
        EXPECT_EQ(c.meshFillsAgain ? 1u : 0u, device.CountCalls("VBO::UpdateVertexData"));
        EXPECT_FALSE(vbo->IsVertexBufferLost());
    }
}

// Full-precision data of a mesh marked for stream compression keeps its normals, UVs and tangents when
// laid out in halves or bytes for a device that takes them.
TEST_F(MeshTest, FullPrecisionDataConvertsToCompressedStreams)
{
    for (uint8_t mode : {uint8_t(1), uint8_t(2)})
    {
        Mesh& mesh = *MakeMesh();
        BuildCubeFixture(mesh);
        mesh.GetSkin().clear();
        mesh.SetStreamCompression(mode);
        mesh.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        const VertexData& data = mesh.GetVertexData();
        // Mode 1 stores normals as halves and mode 2 as bytes, while UVs are halves in both, as in
        // the two compressed channel layouts of VertexData.
        EXPECT_EQ(mode == 1 ? kChannelFormatFloat16 : kChannelFormatByte, data.GetChannel(kVertexChannelNormal).format);
        EXPECT_EQ(kChannelFormatFloat16, data.GetChannel(kVertexChannelTexCoord0).format);
        std::vector<Vector3f> normals;
        std::vector<Vector4f> tangents;
        std::vector<Vector2f> uv2;
        mesh.ExtractNormalArray(normals);
        mesh.ExtractTangentArray(tangents);
        mesh.ExtractUVArray(1, uv2);
        // Bytes cover -1 to 1 in steps of 2/255, about 0.008, so they need the wider tolerance.
        const float tolerance = mode == 1 ? 0.001f : 0.01f;
        EXPECT_NEAR(-1.0f, normals[5].x, tolerance);
        EXPECT_NEAR(1.0f, normals[0].x, tolerance);
        EXPECT_NEAR(-1.0f, tangents[4].w, tolerance);
        EXPECT_NEAR(0.5f, uv2[20].x, 0.001f);
        EXPECT_NEAR(0.15f, uv2[23].y, 0.001f);
    }
    // Without half-float vertices everything stays in floats.
    gGraphicsCaps.has16BitFloatVertex = false;
    Mesh& mesh = *MakeMesh();
    BuildCubeFixture(mesh);
    mesh.SetStreamCompression(1);
    mesh.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    EXPECT_EQ(kChannelFormatFloat, mesh.GetVertexData().GetChannel(kVertexChannelNormal).format);
}

TEST_F(MeshTest, ObjectUsersMoveBetweenMeshesAndLeaveWithThem)
{
    Mesh& first = *MakeMesh();
    // Made without MakeMesh because the test destroys it below, and TearDown must not do so again.
    Mesh* second = NewMeshObject();
    Object* ownerA = &first; // any object stands in for a component here
    Object* ownerB = second;
    MeshUserNode a(ownerA), b(ownerB);
    a.InsertInList(first);
    b.InsertInList(first);
    EXPECT_EQ((std::vector<Object*>{ownerA, ownerB}), first.GetObjectUsers());
    // Taking another mesh leaves the first one's list.
    a.InsertInList(*second);
    EXPECT_EQ((std::vector<Object*>{ownerB}), first.GetObjectUsers());
    EXPECT_EQ((std::vector<Object*>{ownerA}), second->GetObjectUsers());
    // Changes reach the users without disturbing the list.
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    first.SetVertices(positions.data(), 3);
    EXPECT_EQ(1u, first.GetObjectUsers().size());
    // A destroyed mesh unlinks its users.
    DestroyObjectImmediate(second);
    // Only the node in the destroyed mesh's list is unlinked; b is in the first mesh's list and
    // stays there.
    EXPECT_FALSE(a.IsInList());
    EXPECT_TRUE(b.IsInList());
    b.RemoveFromList();
    EXPECT_TRUE(first.GetObjectUsers().empty());
}
