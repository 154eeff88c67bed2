/*
 * Checks which runs of mesh renderers are merged into one draw and which fall back to a draw per
 * renderer. Renderers makes copies of one mesh, Entries snapshots their transforms, and Draw
 * passes the entries to MeshRenderer::RenderMultiple on the recording device. The tests then count
 * DynamicVBO::DrawChunk for a dynamic batch, VBO::DrawCustomIndexed for a static run and
 * VBO::DrawVBO for a single draw. Build settings must be installed first, since they hold the
 * switch for dynamic batching.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"

namespace
{
class MeshBatchingTest : public RenderersTest
{
protected:
    void SetUp() override
    {
        RenderersTest::SetUp();
        settings = static_cast<BuildSettings*>(
            Object::Produce(ClassID(BuildSettings), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kBuildSettings, settings);
    }
    void TearDown() override
    {
        // The context lets go of the settings before they are destroyed, so that it does not point
        // at a dead object.
        SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
        Object::DestroyObject(settings);
        RenderersTest::TearDown();
    }

    std::vector<BatchInstanceData> Entries(const std::vector<MeshRenderer*>& renderers)
    {
        std::vector<BatchInstanceData> entries;
        for (MeshRenderer* renderer : renderers)
        {
            const TransformInfo& info = renderer->GetTransformInfo();
            BatchInstanceData& entry = entries.emplace_back();
            // The matrix is copied here, so a transform has to be moved before the entries are
            // made; a later move would not show in the draw.
            std::copy(info.worldMatrix.m_Data, info.worldMatrix.m_Data + 16, entry.matrix);
            entry.renderer = renderer;
            entry.subsetIndex = 0;
            entry.transformType = int32_t(info.transformType);
        }
        return entries;
    }
    // Renderers of `count` copies of one mesh along x.
    std::vector<MeshRenderer*> Renderers(Mesh& mesh, int count)
    {
        std::vector<MeshRenderer*> out;
        for (int i = 0; i < count; ++i)
            out.push_back(&MakeMeshRenderer(&mesh, Vector3f(float(i), 0, 0)));
        return out;
    }
    void Draw(const std::vector<MeshRenderer*>& renderers, int channels)
    {
        const std::vector<BatchInstanceData> entries = Entries(renderers);
        // Cleared after the entries are built, so that the recorded calls come from RenderMultiple
        // alone.
        device.ClearCalls();
        MeshRenderer::RenderMultiple(entries.data(), entries.size(), MakeBindings(channels));
    }
    BuildSettings* settings = nullptr;
};
} // namespace

TEST_F(MeshBatchingTest, SmallMeshesMergeIntoOneDrawByTheirChannelBudget)
{
    struct Case
    {
        int vertices, channels, topology;
        size_t batches, single;
    };
    // The 301-vertex row has a product of just 301, so the vertex count alone stops it. The last
    // two rows differ in nothing but topology. A merged pair shows as one chunk, a refused pair as
    // two single draws.
    const Case cases[] = {
        {300, 3, kMeshTopologyTriangles, 1, 0}, // 900 vertex-channel products each: batched
        {300, 4, kMeshTopologyTriangles, 0, 2}, // 1200: one by one
        {301, 1, kMeshTopologyTriangles, 0, 2}, // over 300 vertices
        {20, 3, kMeshTopologyLineStrip, 0, 2},  // strips would join across meshes
        {20, 3, kMeshTopologyPoints, 1, 0},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = MakeMesh(c.vertices, c.topology);
        Draw(Renderers(mesh, 2), c.channels);
        EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), c.batches) << c.vertices << " " << c.channels;
        EXPECT_EQ(device.CountCalls("VBO::DrawVBO"), c.single) << c.vertices << " " << c.channels;
    }
}

TEST_F(MeshBatchingTest, BatchedVerticesAreInWorldSpace)
{
    Mesh& mesh = MakeMesh(3);
    std::vector<MeshRenderer*> renderers = Renderers(mesh, 2);
    renderers[1]->GetGameObject().GetTransform().SetPosition(Vector3f(0, 5, 0));
    Draw(renderers, 1);
    ASSERT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 1u);
    const std::vector<uint8_t> bytes = device.GetLastChunkVertices();
    // With one channel a vertex is a bare position, so two meshes of three vertices fill exactly
    // six Vector3f.
    ASSERT_EQ(bytes.size(), 6 * sizeof(Vector3f));
    const Vector3f* v = reinterpret_cast<const Vector3f*>(bytes.data());
    std::vector<Vector3f> source;
    mesh.ExtractVertexArray(source);
    EXPECT_EQ(v[0], source[0]);
    // The second mesh starts at vertex 3, so v[4] is its vertex 1, raised by the 5 units its
    // object was moved.
    EXPECT_EQ(v[4], source[1] + Vector3f(0, 5, 0));
    // Drawn with the identity matrix.
    EXPECT_EQ(device.GetCalls("SetWorldMatrix").back().args, "[1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]");
}

TEST_F(MeshBatchingTest, RunEndsBeforeTheVertexLimit)
{
    // One triangle spanning 256 vertices: 255 meshes hold 65280 vertices, the 256th would reach 65536.
    Mesh& mesh = MakeMesh(256, kMeshTopologyTriangles, 0);
    // Indices 0 and 255 stretch the vertex range over the whole mesh with just three indices, so
    // it is the vertex count that ends the run.
    const uint16_t triangle[] = {0, 128, 255};
    mesh.SetIndices(triangle, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    Draw(Renderers(mesh, 256), 1);
    const std::vector<RecordingGfxDevice::Call> chunks = device.GetCalls("DynamicVBO::GetChunk");
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].args.substr(0, 9), "1, 65280,");
    EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 1u);
    // The 256th mesh is left over and, being alone, takes the single path.
    EXPECT_EQ(device.CountCalls("VBO::DrawVBO"), 1u);
}

TEST_F(MeshBatchingTest, WithoutDynamicBatchingEachDrawsWithItsOwnMatrix)
{
    settings->enableDynamicBatching = false;
    Mesh& mesh = MakeMesh(3);
    Draw(Renderers(mesh, 3), 3);
    EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 0u);
    EXPECT_EQ(device.CountCalls("VBO::DrawVBO"), 3u);
    const std::vector<RecordingGfxDevice::Call> matrices = device.GetCalls("SetWorldMatrix");
    ASSERT_EQ(matrices.size(), 3u);
    // The translation sits in elements 12 to 14, so the third renderer, at x = 2, has its 2 there.
    EXPECT_EQ(matrices[2].args, "[1 0 0 0 0 1 0 0 0 0 1 0 2 0 0 1]");
}

TEST_F(MeshBatchingTest, StaticRunDrawsTheCombinedMeshOnce)
{
    // A combined mesh of two submeshes, each renderer drawing its own one.
    Mesh& combined = MakeMesh(6);
    const uint16_t first[] = {0, 1, 2}, second[] = {3, 4, 5};
    combined.SetSubMeshCount(2);
    combined.SetIndices(first, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    combined.SetIndices(second, 3, 1, kMeshTopologyTriangles, kMeshIndices16Bit);
    std::vector<MeshRenderer*> renderers = Renderers(combined, 2);
    for (int i = 0; i < 2; ++i)
    {
        renderers[size_t(i)]->SetMaterialCount(1);
        // Setting a subset index also records the combined mesh as the renderer's static batch, so
        // both renderers name the same one.
        renderers[size_t(i)]->SetSubsetIndex(0, i);
    }
    std::vector<BatchInstanceData> entries = Entries(renderers);
    // Entries writes subset 0 everywhere, so the second entry has to be pointed at its own submesh
    // by hand.
    entries[1].subsetIndex = 1;
    device.ClearCalls();
    MeshRenderer::RenderMultiple(entries.data(), entries.size(), MakeBindings(1));
    const std::vector<RecordingGfxDevice::Call> draws = device.GetCalls("VBO::DrawCustomIndexed");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(device.CountCalls("VBO::DrawVBO"), 0u);
    EXPECT_NE(draws[0].args.find(", 6, "), std::string::npos) << draws[0].args; // six indices
}

TEST_F(MeshBatchingTest, TheBatchRendererHandsARunOfMeshRenderersToTheirBatchDraw)
{
    Mesh& mesh = MakeMesh(4);
    std::vector<MeshRenderer*> renderers = Renderers(mesh, 3);
    const std::vector<BatchInstanceData> entries = Entries(renderers);
    const ChannelBindings channels = MakeBindings(3);
    BatchRenderer batch;
    device.ClearCalls();
    // The matrix goes in as a pointer into entries, which stays alive and unresized past the last
    // Flush.
    for (const BatchInstanceData& entry : entries)
        batch.Add(entry.renderer, 0, &channels, entry.matrix, uint32_t(entry.transformType));
    EXPECT_EQ(batch.GetQueuedCount(), 3u);
    batch.Flush();
    EXPECT_EQ(device.CountCalls("DynamicVBO::DrawChunk"), 1u);

    // One renderer alone is drawn by itself with its own matrix.
    batch.Add(entries[2].renderer, 0, &channels, entries[2].matrix, uint32_t(entries[2].transformType));
    device.ClearCalls();
    batch.Flush();
    EXPECT_EQ(device.CountCalls("VBO::DrawVBO"), 1u);
    // entries[2] stands at x = 2, and the single draw leaves that matrix in the device instead of
    // a batch's identity.
    EXPECT_EQ(device.GetCalls("SetWorldMatrix").back().args, "[1 0 0 0 0 1 0 0 0 0 1 0 2 0 0 1]");
}
