/*
 * Queues mesh draws through AddMeshIntermediateRenderer and checks what reaches the lists, the
 * recording device and the cameras' culling results. A draw goes into the list passed with it, or
 * into the one shared scene list when that argument is null. Most tests use the fixture's two
 * free-standing lists; the last one uses the lists that real cameras own. A queued renderer is a
 * user of its mesh, so the fixture empties all three lists before its base class cleans up.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"

namespace
{
class IntermediateRendererTest : public RenderersTest
{
protected:
    void TearDown() override
    {
        cameraA.Clear();
        cameraB.Clear();
        // This list is global and outlives the fixture, so a draw left in it would be counted by
        // the next test.
        ClearSceneIntermediateRenderers();
        RenderersTest::TearDown();
    }

    // A mesh of two submeshes.
    Mesh& TwoSubmeshes()
    {
        Mesh& mesh = MakeMesh(6);
        // The submeshes share no vertex, so a recorded draw shows which of the two was drawn.
        const uint16_t first[] = {0, 1, 2}, second[] = {3, 4, 5};
        mesh.SetSubMeshCount(2);
        mesh.SetIndices(first, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
        mesh.SetIndices(second, 3, 1, kMeshTopologyTriangles, kMeshIndices16Bit);
        return mesh;
    }

    IntermediateRenderers cameraA, cameraB;
};
} // namespace

TEST_F(IntermediateRendererTest, QueuedArgumentsAreMadeSafe)
{
    Mesh& mesh = TwoSubmeshes();
    Matrix4x4f doubled;
    doubled.SetScale(Vector3f(2, 2, 2));
    struct Case
    {
        int layer, subMesh;
        const Matrix4x4f* matrix;
        int expectedLayer, expectedSubMesh;
        uint32_t expectedType;
        float expectedInvScale;
    };
    // Layers outside 0 to 31 and submeshes outside the mesh's two fall back to 0, each
    // independently of the other: 40 becomes layer 0 while submesh 1 is kept, and layer 7 is kept
    // while submesh 5 becomes 0. The scale of 2 gives an inverse scale of 1 / 2 = 0.5 and a
    // transform type other than the identity's.
    const Case cases[] = {
        {40, 1, &Matrix4x4f::identity, 0, 1, 0, 1.0f},
        {7, 5, &Matrix4x4f::identity, 7, 0, 0, 1.0f},
        {-3, -1, &doubled, 0, 0, 1, 0.5f},
    };
    for (const Case& c : cases)
    {
        MeshIntermediateRenderer* r =
            AddMeshIntermediateRenderer(*c.matrix, &mesh, PPtr<Material>(), c.layer, true, false, c.subMesh, &cameraA);
        // Stops the test here, since the checks below dereference the renderer.
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetLayer(), c.expectedLayer) << c.layer;
        EXPECT_EQ(r->GetLayerMask(), 1u << c.expectedLayer);
        EXPECT_EQ(r->GetSubsetIndex(0), c.expectedSubMesh) << c.subMesh;
        const TransformInfo& info = r->GetTransformInfo();
        EXPECT_EQ(info.transformType, c.expectedType);
        EXPECT_FLOAT_EQ(info.invScale, c.expectedInvScale);
        EXPECT_TRUE(r->IsVisibleInScene());
        EXPECT_FALSE(r->IsTransformInfoDirty());
        EXPECT_FALSE(r->GetReceiveShadows());
    }
    // The node carries the layer and the list keeps the world bounds of the time it was queued.
    ASSERT_EQ(cameraA.size(), 3u);
    // Entries stay in the order they were queued, so index 1 is the second case and index 2 the
    // doubled one.
    EXPECT_EQ(cameraA.GetSceneNodes()[1].layer, 7);
    const AABB& bounds = cameraA.GetBoundingBoxes()[2];
    // Scaling about the origin moves the centre as well as growing the extent, so both are twice
    // the mesh's own.
    EXPECT_EQ(bounds.m_Center, mesh.GetBounds().m_Center * 2.0f);
    EXPECT_EQ(bounds.m_Extent, mesh.GetBounds().m_Extent * 2.0f);
}

TEST_F(IntermediateRendererTest, EachListKeepsItsOwnDrawsAndTheSceneListGoesAtTheFrameEnd)
{
    Mesh& mesh = MakeMesh(3);
    AddMeshIntermediateRenderer(Matrix4x4f::identity, &mesh, PPtr<Material>(), 0, true, true, 0, &cameraA);
    // The null list sends this draw to the scene's list; cameraA must still hold just the first
    // one.
    AddMeshIntermediateRenderer(Matrix4x4f::identity, &mesh, PPtr<Material>(), 0, true, true, 0, nullptr);
    EXPECT_EQ(cameraA.size(), 1u);
    EXPECT_EQ(cameraB.size(), 0u);
    EXPECT_EQ(GetSceneIntermediateRenderers().size(), 1u);
    ClearSceneIntermediateRenderers();
    EXPECT_EQ(GetSceneIntermediateRenderers().size(), 0u);
    EXPECT_EQ(cameraA.size(), 1u);
    // The renderers left the mesh's users when they went.
    cameraA.Clear();
    // Zero needs both renderers gone, the scene's and cameraA's; one still registered would be
    // told of the mesh's later changes after its own destruction.
    EXPECT_EQ(mesh.GetUserList().size(), 0u);
}

TEST_F(IntermediateRendererTest, DrawsItsSubmeshUntilTheMeshIsDeleted)
{
    Mesh& mesh = TwoSubmeshes();
    // Kept as a pointer because the mesh is destroyed halfway through the test.
    Mesh* gone = &MakeMesh(3);
    MeshIntermediateRenderer* r =
        AddMeshIntermediateRenderer(Matrix4x4f::identity, &mesh, PPtr<Material>(), 0, true, true, 1, &cameraA);
    MeshIntermediateRenderer* orphan =
        AddMeshIntermediateRenderer(Matrix4x4f::identity, gone, PPtr<Material>(), 0, true, true, 0, &cameraA);
    MaterialPropertyBlock block;
    block.AddPropertyFloat(3, 0.25f);
    r->SetPropertyBlock(block);
    EXPECT_NE(r->GetCustomPropertiesHash(), 0u);

    // Drops whatever the setup recorded, so that front() below is the first call made by this
    // Render.
    device.ClearCalls();
    // Subset 0 is the renderer's only one and stands for the submesh it was queued with, here 1.
    r->Render(0, MakeBindings(1));
    EXPECT_EQ(device.GetCallNames().front(), "SetMaterialProperties");
    ASSERT_EQ(device.CountCalls("VBO::DrawVBO"), 1u);
    EXPECT_EQ(device.GetCalls("VBO::DrawVBO")[0].args, "1, 6, 3, 0, 3, 3"); // submesh 1

    DestroyObjectImmediate(gone);
    // The deletion reaches the renderer through the mesh's user list and leaves it with null
    // instead of a dangling pointer. It stays in cameraA's list and must still accept a Render,
    // which then makes no device call.
    EXPECT_EQ(orphan->GetMesh(), nullptr);
    device.ClearCalls();
    orphan->Render(0, MakeBindings(1));
    EXPECT_TRUE(device.GetCalls().empty());

    // A draw without a mesh is queued with empty bounds.
    AddMeshIntermediateRenderer(Matrix4x4f::identity, nullptr, PPtr<Material>(), 0, true, true, 0, &cameraB);
    EXPECT_EQ(cameraB.GetBoundingBoxes()[0].m_Extent, Vector3f::zero);
}

TEST_F(IntermediateRendererTest, ACameraSeesItsOwnDrawsAndTheScenesButNotAnotherCameras)
{
    Mesh& mesh = MakeMesh(3);
    // Both cameras stand at the same place, so a difference in their counts can come only from the
    // lists, not from the view.
    Camera& a = MakeCamera(Vector3f(0, 0, -10));
    Camera& b = MakeCamera(Vector3f(0, 0, -10));
    const Matrix4x4f& inFront = Matrix4x4f::identity;
    AddMeshIntermediateRenderer(inFront, &mesh, PPtr<Material>(), 0, true, true, 0, &a.GetIntermediateRenderers());
    AddMeshIntermediateRenderer(inFront, &mesh, PPtr<Material>(), 0, true, true, 0, nullptr);

    // Both cameras are culled before either renders, because rendering changes the list that
    // culling reads. Each record keeps separate counts for the camera's own draws and the scene's.
    CameraCullRecord seenByA, seenByB;
    a.CustomCull(0, seenByA);
    b.CustomCull(0, seenByB);
    EXPECT_EQ(seenByA.output.visible[kCameraIntermediates].count, 1);
    EXPECT_EQ(seenByB.output.visible[kCameraIntermediates].count, 0);
    EXPECT_EQ(seenByA.output.visible[kSceneIntermediates].count, 1);
    EXPECT_EQ(seenByB.output.visible[kSceneIntermediates].count, 1);

    // Rendering empties the camera's own list; the scene's waits for the frame's end.
    a.Render(seenByA, 0);
    EXPECT_EQ(a.GetIntermediateRenderers().size(), 0u);
    EXPECT_EQ(GetSceneIntermediateRenderers().size(), 1u);
}
