/*
 * Checks that the draw record the scene keeps for a renderer equals the state the renderer reports
 * about itself. One test takes a single renderer through a list of changes and compares after
 * each; the other destroys a neighbour, so that a record has to move to another node. Both run
 * UpdatePendingRenderers before the first comparison, since the shared helper requires the
 * renderer to be in the scene.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/Camera/Scene.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
// The render loop reads each visible scene renderer's draw state from its node's record: every change
// that reaches the renderer must reach the record at once.
class SceneDrawRecord : public RenderersTest
{
protected:
    // Asks the renderer for its state afresh and compares field by field, so a failure names the
    // stale field. A failed ASSERT leaves only this helper; the calling test goes on.
    void ExpectRecordCurrent(Renderer& renderer)
    {
        ASSERT_TRUE(renderer.IsInScene());
        const RendererDrawState* record = GetScene().FindDrawRecord(renderer.GetSceneHandle(), &renderer);
        ASSERT_NE(record, nullptr);
        RendererDrawState own;
        renderer.GetDrawState(own);
        EXPECT_EQ(record->lightmapST, own.lightmapST);
        EXPECT_EQ(record->firstMaterial.GetInstanceID(), own.firstMaterial.GetInstanceID());
        EXPECT_EQ(record->materialCount, own.materialCount);
        EXPECT_EQ(record->firstSubsetIndex, own.firstSubsetIndex);
        EXPECT_EQ(record->sortingKey, own.sortingKey);
        EXPECT_EQ(record->customPropertiesHash, own.customPropertiesHash);
        EXPECT_EQ(record->sortingFudge, own.sortingFudge);
        EXPECT_EQ(record->renderQueueTag, own.renderQueueTag);
        EXPECT_EQ(record->lightmapIndex, own.lightmapIndex);
        EXPECT_EQ(record->rendererType, own.rendererType);
        // Only a renderer with subset indices can be statically batched.
        EXPECT_EQ(record->askStaticBatchIndex, !renderer.GetSubsetIndices().empty());
        // A false flag means the batch index need not be asked for, which is right only while that
        // index is 0.
        if (!record->askStaticBatchIndex)
        {
            EXPECT_EQ(renderer.GetStaticBatchIndex(), 0);
        }
    }
};

TEST_F(SceneDrawRecord, FollowsEveryChangeOfTheRendererInAndOutOfTheScene)
{
    Mesh& mesh = MakeMesh(4);
    MeshRenderer& renderer = MakeMeshRenderer(&mesh);
    MeshRenderer& source = MakeMeshRenderer(&mesh, Vector3f(1, 0, 0));
    Renderer::UpdatePendingRenderers();
    ExpectRecordCurrent(renderer);

    // Sorting layers "Default" and "Front" (unique id 77, value 1).
    ASSERT_EQ(GetTagManagerPtr(), nullptr);
    auto* tags =
        static_cast<TagManager*>(Object::Produce(ClassID(TagManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);
    SortingLayerEntry layer;
    layer.name = "Default";
    tags->m_SortingLayers.push_back(layer);
    layer.name = "Front";
    // The same local entry is pushed again with a new name and ids. It lands at index 1, the value
    // the sorting layer step expects.
    layer.userID = 7;
    layer.uniqueID = 77;
    tags->m_SortingLayers.push_back(layer);

    // No material is made for these ids: the comparison looks at instance IDs alone.
    const PPtr<Material> first(InstanceID(1000)), second(InstanceID(1002));
    const float tint[4] = {1, 0.5f, 0, 1};
    struct Step
    {
        const char* what;
        // The steps share one renderer and build on each other, so their order matters: slot 0
        // exists once the count is 2, and replacing 1000 by 1002 needs the earlier set.
        std::function<void()> change;
    } steps[] = {
        {"two slots", [&] { renderer.SetMaterialCount(2); }},
        {"the first slot set", [&] { renderer.SetMaterial(first, 0); }},
        {"a subset index, so it may be statically batched", [&] { renderer.SetSubsetIndex(0, 1); }},
        {"the subsets cleared", [&] { renderer.ClearSubsetIndices(); }},
        {"the first slot replaced", [&] { renderer.SetMaterial(second, 0); }},
        {"a sorting order", [&] { renderer.SetSortingOrder(-3); }},
        {"a sorting layer", [&] {
             renderer.SetSortingLayerUniqueID(77);
             EXPECT_EQ(renderer.GetSortingLayerValue(), 1);
         }},
        {"a lightmap index", [&] { renderer.SetLightmapIndex(3); }},
        {"a lightmap index refused", [&] { renderer.SetLightmapIndex(300); }},
        {"a lightmap tiling", [&] { renderer.SetLightmapST(Vector4f(0.5f, 0.5f, 0.25f, 0)); }},
        {"a property block written", [&] {
             renderer.GetOrCreateCustomProperties().AddPropertyVector(5, tint);
             renderer.ComputeCustomPropertiesHash();
         }},
        {"the file form of another renderer read", [&] {
             // These values differ from what the renderer holds by now (2 slots, first material
             // 1002), so a record that missed the read would show.
             source.SetMaterialCount(3);
             source.SetMaterial(first, 0);
             source.SetSubsetIndex(0, 2);
             source.SetLightmapIndex(9);
             source.SetLightmapST(Vector4f(2, 2, 0, 0));
             ReadObject(renderer, WriteObject(source));
         }},
        {"changed while disabled, then enabled", [&] {
             // Out of the scene there is no node record to keep current, so the three changes must
             // be picked up on joining again.
             renderer.SetEnabled(false);
             EXPECT_FALSE(renderer.IsInScene());
             renderer.SetSortingOrder(12);
             renderer.SetMaterialCount(1);
             renderer.SetLightmapIndex(-1);
             renderer.SetEnabled(true);
             Renderer::UpdatePendingRenderers();
         }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        ExpectRecordCurrent(renderer);
    }
    // The tag manager was not added to m_Made, so the test destroys it itself.
    Object::DestroyObject(tags);
}

TEST_F(SceneDrawRecord, MovesWithItsNodeWhenAnotherRendererIsDestroyed)
{
    Mesh& mesh = MakeMesh(4);
    MeshRenderer& before = MakeMeshRenderer(&mesh);
    MeshRenderer& last = MakeMeshRenderer(&mesh, Vector3f(2, 0, 0));
    Renderer::UpdatePendingRenderers();
    // Both renderers show the same mesh; without values of its own, a record left behind by the
    // destroyed one could pass for this one's.
    last.SetSortingOrder(4);
    last.SetMaterial(PPtr<Material>(InstanceID(1004)), 0);
    // Copied now, because the renderer is gone after the next line.
    const SceneHandle freed = before.GetSceneHandle();
    DestroyObjectImmediate(&before.GetGameObject());
    EXPECT_EQ(last.GetSceneHandle(), freed);
    ExpectRecordCurrent(last);
    // The freed handle is the moved renderer's alone.
    EXPECT_EQ(GetScene().FindDrawRecord(freed, &before), nullptr);
}
} // namespace
