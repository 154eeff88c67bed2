/*
 * Checks how a MeshRenderer keeps up with its mesh, scale and material slots. A MeshFilter hands
 * over the mesh, and the renderer becomes one of its users, so that changes to the mesh and its
 * destruction reach it. From the mesh and the transform's scale it chooses what to draw: the
 * shared mesh, or its own scaled copy when the scale is not uniform. Slots and subset indices feed
 * a draw state that must agree with the getters after each change.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"

using MeshRendererTest = RenderersTest;

TEST_F(MeshRendererTest, RendererAddedAfterTheFilterReceivesItsMesh)
{
    Mesh& mesh = MakeMesh(4);
    GameObject& gameObject = MakeObject("late");
    auto* filter = static_cast<MeshFilter*>(AddComponent(gameObject, ClassID(MeshFilter), nullptr, nullptr));
    filter->SetSharedMeshObject(&mesh);
    // Added last, the renderer was not there when the filter got its mesh, so it has to receive
    // the mesh as part of being added.
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(gameObject, ClassID(MeshRenderer), nullptr, nullptr));
    EXPECT_EQ(renderer->GetSharedMesh(), PPtr<Mesh>(&mesh));
    EXPECT_EQ(renderer->GetCachedMesh(), &mesh);
    // The renderer now listens to the mesh.
    EXPECT_EQ(mesh.GetObjectUsers(), std::vector<Object*>{renderer});

    // A new mesh on the filter moves the renderer over to it.
    Mesh& other = MakeMesh(5);
    filter->SetSharedMeshObject(&other);
    EXPECT_EQ(renderer->GetCachedMesh(), &other);
    // The old mesh must lose its user, or its later changes would still go to a renderer that no
    // longer draws it.
    EXPECT_TRUE(mesh.GetObjectUsers().empty());
}

TEST_F(MeshRendererTest, NonUniformScaleDrawsAScaledCopyThatUniformScaleRemoves)
{
    Mesh& mesh = MakeMesh(4);
    MeshRenderer& renderer = MakeMeshRenderer(&mesh);
    Transform& transform = renderer.GetGameObject().GetTransform();

    EXPECT_EQ(renderer.GetMeshForRendering(), &mesh);
    transform.SetLocalScale(Vector3f(1, 2, 1));
    Mesh* copy = renderer.GetMeshForRendering();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, &mesh);
    std::vector<Vector3f> source, scaled;
    mesh.ExtractVertexArray(source);
    copy->ExtractVertexArray(scaled);
    ASSERT_EQ(scaled.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i)
    {
        EXPECT_FLOAT_EQ(scaled[i].x, source[i].x);
        EXPECT_FLOAT_EQ(scaled[i].y, 2 * source[i].y);
    }
    // No scale change: the same copy, not rebuilt.
    EXPECT_EQ(renderer.GetMeshForRendering(), copy);

    // The ID is taken while the copy lives. Once the scale is uniform the pointer must not be
    // followed, and looking up the ID shows that the copy was destroyed, not just let go.
    const InstanceID copyID = copy->GetInstanceID();
    transform.SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(renderer.GetMeshForRendering(), &mesh);
    EXPECT_EQ(renderer.GetScaledMesh(), nullptr);
    EXPECT_EQ(Object::IDToPointerNoLock(copyID), nullptr);
}

TEST_F(MeshRendererTest, MeshChangesReachTheRenderer)
{
    Mesh& mesh = MakeMesh(4);
    MeshRenderer& renderer = MakeMeshRenderer(&mesh, Vector3f(10, 0, 0));
    MeshRenderer& stretched = MakeMeshRenderer(&mesh);
    stretched.GetGameObject().GetTransform().SetLocalScale(Vector3f(1, 3, 1));
    // The copy has to exist before the mesh changes, otherwise the later call would build a first
    // one instead of refreshing this one.
    Mesh* copy = stretched.GetMeshForRendering();

    // OnDidModifyMesh: the scaled copy is rebuilt from the new vertices.
    std::vector<Vector3f> moved = {{0, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    mesh.SetVertices(moved.data(), 4);
    EXPECT_EQ(stretched.GetMeshForRendering(), copy);
    std::vector<Vector3f> scaled;
    copy->ExtractVertexArray(scaled);
    // The third moved point has y = 2, and the scale of 3 makes it 6.
    EXPECT_FLOAT_EQ(scaled[2].y, 6.0f);

    // OnDidModifyMeshBounds: the renderer's world bounds follow the mesh's.
    mesh.RecalculateBounds();
    AABB after;
    renderer.GetWorldAABB(after);
    // The moved points span x 0 to 1 and y 1 to 2, so the centre is (0.5, 1.5) and the half size
    // 0.5; the object's x of 10 shifts the centre alone.
    EXPECT_EQ(after.m_Center, Vector3f(10.5f, 1.5f, 0));
    EXPECT_EQ(after.m_Extent, Vector3f(0.5f, 0.5f, 0));

    // OnDidModifyMeshDelete: nothing left to draw, and empty bounds.
    DestroyObjectImmediate(&mesh);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(stretched.GetMeshForRendering(), nullptr);
    device.ClearCalls();
    renderer.Render(0, MakeBindings(3));
    EXPECT_EQ(device.CountCalls("VBO::DrawVBO"), 0u);
    // Marked dirty so that the bounds are asked for afresh, now without a mesh.
    renderer.SetTransformInfoDirty();
    AABB empty;
    renderer.GetWorldAABB(empty);
    EXPECT_EQ(empty.m_Extent, Vector3f(0, 0, 0));
}

TEST_F(MeshRendererTest, DrawsTheClampedSubmesh)
{
    Mesh& mesh = MakeMesh(5);
    MeshRenderer& renderer = MakeMeshRenderer(&mesh);
    device.ClearCalls();
    renderer.Render(7, MakeBindings(3)); // one submesh: 7 draws submesh 0
    const std::vector<RecordingGfxDevice::Call> draws = device.GetCalls("VBO::DrawVBO");
    ASSERT_EQ(draws.size(), 1u);
    // Source mask 0b1011, first byte 0, 9 indices, triangles, vertices 0..5.
    EXPECT_EQ(draws[0].args, "11, 0, 9, 0, 0, 5");
}

TEST_F(MeshRendererTest, ANewMeshClearsStaticBatchSubsets)
{
    Mesh& combined = MakeMesh(4);
    MeshRenderer& renderer = MakeMeshRenderer(&combined);
    renderer.SetMaterialCount(1);
    // This ties the renderer to the mesh it holds now: the static batch index becomes that mesh's
    // instance ID, where 0 stands for none.
    renderer.SetSubsetIndex(0, 0);
    EXPECT_EQ(renderer.GetStaticBatchIndex(), combined.GetInstanceID());
    Mesh& own = MakeMesh(3);
    // Subsets numbered for the combined mesh would pick the wrong submeshes of the new one, so the
    // change has to drop them.
    renderer.GetGameObject().QueryComponent<MeshFilter>()->SetSharedMeshObject(&own);
    EXPECT_TRUE(renderer.GetSubsetIndices().empty());
    EXPECT_EQ(renderer.GetStaticBatchIndex(), 0);
}

TEST_F(MeshRendererTest, TheDrawStateOfTheFirstMaterialSlotFollowsEveryChange)
{
    Mesh& mesh = MakeMesh(4);
    MeshRenderer& renderer = MakeMeshRenderer(&mesh);
    MeshRenderer& other = MakeMeshRenderer(&mesh);
    // Handles made from bare instance IDs; the test compares them and does not follow them to a
    // material.
    const PPtr<Material> first(InstanceID(1000)), second(InstanceID(1002));
    // The steps run in order on one renderer and build on each other: the subset index set with
    // two slots must survive the growth to three.
    struct Step
    {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"two slots", [&] { renderer.SetMaterialCount(2); }},
        {"the first slot set", [&] { renderer.SetMaterial(first, 0); }},
        {"the second slot set", [&] { renderer.SetMaterial(second, 1); }},
        {"a subset index", [&] { renderer.SetSubsetIndex(0, 1); }},
        {"more slots keep the subsets in step", [&] { renderer.SetMaterialCount(3); }},
        {"the subsets cleared", [&] { renderer.ClearSubsetIndices(); }},
        {"the first slot replaced", [&] { renderer.SetMaterial(second, 0); }},
        {"no slot", [&] { renderer.SetMaterialCount(0); }},
    };
    // Reused across the steps, so a field that is not refreshed can show up as a mismatch with the
    // getters.
    RendererDrawState state;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        renderer.GetDrawState(state);
        ASSERT_EQ(state.materialCount, renderer.GetMaterialCount());
        // With no slots there is no slot 0 to ask for, so the count alone is compared.
        if (renderer.GetMaterialCount() > 0)
        {
            EXPECT_EQ(state.firstMaterial, renderer.GetMaterial(0));
            EXPECT_EQ(state.firstSubsetIndex, renderer.GetSubsetIndex(0));
        }
    }

    // Read from a file form: the copy is the one read.
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(first, 0);
    renderer.SetSubsetIndex(0, 1);
    // The test set no slots on this second renderer, so the values checked below can come only
    // from the data read.
    ReadObject(other, WriteObject(renderer));
    other.GetDrawState(state);
    EXPECT_EQ(state.materialCount, 2);
    EXPECT_EQ(state.firstMaterial, first);
    EXPECT_EQ(state.firstSubsetIndex, 1);
}
