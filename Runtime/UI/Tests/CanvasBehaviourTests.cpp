/*
 * Checks what a canvas rebuilds, queues or keeps when its renderers, groups and masks change,
 * without reading a pixel. Changes go in through component setters, wait as dirty flags on the
 * renderer, and UpdateBatches carries them into the canvas's render list and batch groups, which
 * the checks then read. Flags therefore have to be looked at before the next UpdateBatches, which
 * clears those of an active renderer. The last two tests stand apart: one sorts root canvases, the
 * other writes components to bytes and reads them into a second object.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Tests/UITestEnvironment.h"

namespace
{
class CanvasBehaviourTest : public ::testing::Test
{
protected:
    UIWorld world;
    Canvas* canvas = nullptr;
    Material* material = nullptr;

    void SetUp() override
    {
        // The window is sized before the canvas is made, because the root rectangle follows it: 64
        // pixels give -32 to 32 around the centre, so a quad at x = 0 has its left edge at -32.
        GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
        canvas = &world.MakeCanvas("canvas");
        material = world.UIMaterial();
    }
    CanvasRenderer& Quad(const char* name, float x)
    {
        return world.MakeQuad(name, canvas->GetGameObject(), x, 0, 10, 10, ColorRGBA32(255, 255, 255, 255), material);
    }
    // The mesh's instance ID tells a kept batch from a rebuilt one, since a rebatch leaves a mesh
    // with another ID. UpdateBatches has to run first, so that there is a batch group under key 0.
    int MeshID() const { return canvas->GetBatchGroups().at(0).mesh->GetInstanceID(); }
};

TEST_F(CanvasBehaviourTest, MovingTheWholeCanvasKeepsTheBatches)
{
    CanvasRenderer& a = Quad("a", 0);
    Quad("b", 20);
    ASSERT_TRUE(canvas->UpdateBatches());
    const int mesh = MeshID();

    canvas->GetGameObject().GetTransform().SetPosition(Vector3f(5, 6, 0));
    // Checked before the update, while a rebatch request would still be visible on the renderer.
    EXPECT_EQ(a.GetDirtyFlags() & CanvasRenderer::kDirtyRebatch, 0);
    canvas->UpdateBatches();
    EXPECT_EQ(MeshID(), mesh) << "a whole canvas moving re-syncs matrices only";

    a.GetGameObject().GetTransform().SetLocalPosition(a.GetGameObject().GetTransform().GetLocalPosition() +
                                                       Vector3f(1, 0, 0));
    canvas->UpdateBatches();
    EXPECT_NE(MeshID(), mesh) << "one element moving rebatches";
    // Record rectangles are in the canvas's own space: the quad went from -32 to -31 by its own
    // step of 1, and the canvas's earlier move by 5 does not show.
    EXPECT_FLOAT_EQ(canvas->GetRenderList().records[0].rect.x, -31);
}

TEST_F(CanvasBehaviourTest, AnInactiveRendererLetsGoOfItsOldVertices)
{
    CanvasRenderer& a = Quad("a", 0);
    ASSERT_TRUE(canvas->UpdateBatches());
    a.GetGameObject().SetActive(false);
    const std::vector<UIVertex> more = MakeQuadVertices(0, 0, 30, 30, ColorRGBA32(255, 0, 0, 255));
    // Two quads' worth of vertices, so the new data differs from the old in count as well as in
    // content.
    std::vector<UIVertex> eight(more);
    eight.insert(eight.end(), more.begin(), more.end());
    a.SetVertices(eight.data(), int(eight.size()));
    // No UpdateBatches has run since SetVertices, so these two checks show that the setter itself
    // emptied the record. The reference is not used after the next update, which may rebuild the
    // list; the last check fetches the record anew.
    const UIRenderRecord& record = canvas->GetRenderList().records[0];
    EXPECT_EQ(record.vertices, nullptr) << "the freed buffer is never read";
    EXPECT_EQ(record.vertexCount, 0);
    canvas->UpdateBatches();
    EXPECT_NE(a.GetDirtyFlags(), 0) << "an inactive renderer keeps its changes";

    // Clear reaches the record at once, even inactive.
    a.Clear();
    canvas->UpdateBatches();
    EXPECT_EQ(a.GetDirtyFlags(), 0);
    EXPECT_EQ(canvas->GetRenderList().records[0].material, 0);
}

TEST_F(CanvasBehaviourTest, SettersQueueWhatChanged)
{
    CanvasRenderer& a = Quad("a", 0);
    canvas->UpdateBatches();
    a.SetColor(a.GetColor());
    // An exact comparison, so a setter that queued one flag more or less would fail as well.
    EXPECT_EQ(a.GetDirtyFlags(), 0x440) << "the same colour still resyncs";
    canvas->UpdateBatches();
    // A null texture does not count as "nothing new" here: the pair of calls leaves flags queued
    // although the material is the renderer's own. The shortcut tested further down needs a real
    // texture that has already been set and synced.
    a.SetMaterial(a.GetMaterial(), nullptr);
    a.SetMaterial(a.GetMaterial(), nullptr);
    EXPECT_NE(a.GetDirtyFlags(), 0);
    canvas->UpdateBatches();
    Texture* texture = world.WhiteTexture();
    a.SetMaterial(a.GetMaterial(), texture);
    canvas->UpdateBatches();
    a.SetMaterial(a.GetMaterial(), texture);
    EXPECT_EQ(a.GetDirtyFlags(), 0) << "the same material and texture change nothing";
    EXPECT_EQ(a.GetAbsoluteDepth(), 0);
}

TEST_F(CanvasBehaviourTest, MaskCopiesCarryTheStencilValues)
{
    const int stencil = FastPropertyName().Init("_Stencil");
    // Set before SetIsMask, because the mask's two material copies take their stencil values from
    // this one. Starting from 1, both end up with reference 3, which is 1 plus the next bit, and a
    // write mask of 2 limits them to that new bit.
    material->SetFloat(stencil, 1);
    CanvasRenderer& mask = Quad("mask", 0);
    mask.SetIsMask(true);
    auto* writer = static_cast<Material*>(Object::IDToPointerNoLock(mask.GetMaskMaterialID()));
    auto* restorer = static_cast<Material*>(Object::IDToPointerNoLock(mask.GetUnmaskMaterialID()));
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(restorer, nullptr);
    const struct
    {
        const char* name;
        float writes, restores;
    } cases[] = {{"_Stencil", 3, 3}, {"_StencilOp", 2, 1}, {"_StencilReadMask", 1, 3}, {"_StencilWriteMask", 2, 2}};
    for (const auto& c : cases)
    {
        const int id = FastPropertyName().Init(c.name);
        EXPECT_EQ(writer->GetFloat(id), c.writes) << c.name;
        EXPECT_EQ(restorer->GetFloat(id), c.restores) << c.name;
    }
    EXPECT_EQ(restorer->GetFloat(FastPropertyName().Init("_ColorMask")), 0);

    // The mask's children draw between its two records.
    world.MakeQuad("child", mask.GetGameObject(), 0, 0, 10, 10, ColorRGBA32(255, 255, 255, 255), material);
    canvas->UpdateBatches();
    const auto& records = canvas->GetRenderList().records;
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].maskMode, 1);
    EXPECT_EQ(records[2].maskMode, 2);
    // The closing record's link is 0, the index of the mask's opening record.
    EXPECT_EQ(records[2].link, 0);
    // The ID is read while the writer still exists. After SetIsMask(false) the pointer dangles,
    // and only a lookup by ID can show that the copy was destroyed.
    const int writerID = writer->GetInstanceID();
    mask.SetIsMask(false);
    EXPECT_EQ(Object::IDToPointerNoLock(writerID), nullptr);
}

TEST_F(CanvasBehaviourTest, GroupsMultiplyUnlessOneIgnoresItsParents)
{
    CanvasRenderer& a = Quad("a", 0);
    CanvasGroup& top = world.Add<CanvasGroup>(canvas->GetGameObject());
    // The canvas's own group counts for the canvas, not its renderers.
    top.SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(canvas->GetCanvasAlpha(), 0.5f);
    CanvasGroup& lower = world.Add<CanvasGroup>(a.GetGameObject());
    lower.SetAlpha(0.5f);
    canvas->UpdateBatches();
    // One factor of 0.5, from the renderer's own group. Had the canvas's group been multiplied in
    // too, the record would hold 0.25.
    EXPECT_FLOAT_EQ(canvas->GetRenderList().records[0].alpha, 0.5f);
    lower.SetEnabled(false);
    canvas->UpdateBatches();
    EXPECT_FLOAT_EQ(canvas->GetRenderList().records[0].alpha, 1) << "a disabled group counts for nothing";
}

TEST_F(CanvasBehaviourTest, ADestroyedRendererLeavesEveryQueue)
{
    // The holder sits between canvas and renderer, so a nested canvas can be added above the
    // renderer later without reparenting it.
    GameObject& holder = world.MakeObject("holder", &canvas->GetGameObject());
    CanvasRenderer& renderer =
        world.MakeQuad("element", holder, 0, 0, 10, 10, ColorRGBA32(255, 255, 255, 255), material);
    canvas->UpdateBatches();
    renderer.SetColor(ColorRGBAf(1, 0, 0, 1)); // queued with the root canvas
    world.Add<Canvas>(holder);                 // now it belongs to a nested one
    canvas->UpdateBatches();
    DestroyObjectImmediate(&renderer.GetGameObject());
    // The root would sync the destroyed renderer if it still queued it (a sanitizer build sees the read).
    EXPECT_FALSE(canvas->UpdateBatches());
}

TEST(CanvasManagerSorting, ModesStayTogetherAndSortInside)
{
    UIWorld world;
    Canvas& worldCanvas = world.MakeCanvas("world", Canvas::kWorldSpace);
    // Order 5 is created before both 3s, so creation order alone would give another result. The
    // two equal orders must come out in the order they were made.
    Canvas& five = world.MakeCanvas("five");
    five.SetSortingOrder(5);
    Canvas& three = world.MakeCanvas("three");
    three.SetSortingOrder(3);
    Canvas& alsoThree = world.MakeCanvas("also three");
    alsoThree.SetSortingOrder(3);
    GetCanvasManager().SortCanvases();
    const std::vector<Canvas*> expected = {&worldCanvas, &three, &alsoThree, &five};
    EXPECT_EQ(GetCanvasManager().GetRoots(), expected);
}

TEST(CanvasSerialization, TheFourClassesRoundTrip)
{
    UIWorld world;
    GameObject& gameObject = world.MakeObject("written");
    RectTransform& rect = world.Rect(gameObject);
    rect.SetAnchorMin(Vector2f(0.1f, 0.2f));
    rect.SetAnchorMax(Vector2f(0.7f, 0.8f));
    rect.SetAnchoredPosition(Vector2f(3, 4));
    rect.SetSizeDelta(Vector2f(30, 40));
    rect.SetPivot(Vector2f(0.25f, 0.75f));
    Canvas& canvas = world.Add<Canvas>(gameObject);
    canvas.SetRenderMode(Canvas::kScreenSpaceCamera);
    canvas.SetPlaneDistance(7);
    canvas.SetPixelPerfect(true);
    canvas.SetSortingOrder(-3);
    CanvasGroup& group = world.Add<CanvasGroup>(gameObject);
    group.SetAlpha(0.25f);
    group.SetBlocksRaycasts(false);
    CanvasRenderer& renderer = world.Add<CanvasRenderer>(gameObject);

    GameObject& other = world.MakeObject("read");
    const std::vector<uint8_t> rectBytes = WriteObjectBytes(rect);
    RectTransform& readRect = world.Rect(other);
    // The reader has to consume exactly as many bytes as were written; a field missing on either
    // side would shift the count even if the values checked below happened to match.
    EXPECT_EQ(ReadObjectBytes(readRect, rectBytes), rectBytes.size());
    // Plain equality rather than a float tolerance, since stored bits should come back unchanged.
    // Different components are picked from field to field, with x and y set to different values,
    // so a swap would show.
    EXPECT_EQ(readRect.GetAnchorMin().y, 0.2f);
    EXPECT_EQ(readRect.GetAnchorMax().x, 0.7f);
    EXPECT_EQ(readRect.GetAnchoredPosition().y, 4);
    EXPECT_EQ(readRect.GetSizeDelta().x, 30);
    EXPECT_EQ(readRect.GetPivot().y, 0.75f);

    const std::vector<uint8_t> canvasBytes = WriteObjectBytes(canvas);
    Canvas& readCanvas = world.Add<Canvas>(other);
    EXPECT_EQ(ReadObjectBytes(readCanvas, canvasBytes), canvasBytes.size());
    // The canvas's own mode is asked for because no camera is set, and without one GetRenderMode
    // reports an overlay.
    EXPECT_EQ(readCanvas.GetOwnRenderMode(), Canvas::kScreenSpaceCamera);
    EXPECT_EQ(readCanvas.GetPlaneDistance(), 7);
    EXPECT_TRUE(readCanvas.GetPixelPerfect());
    EXPECT_EQ(readCanvas.GetSortingOrder(), -3);

    const std::vector<uint8_t> groupBytes = WriteObjectBytes(group);
    CanvasGroup& readGroup = world.Add<CanvasGroup>(other);
    EXPECT_EQ(ReadObjectBytes(readGroup, groupBytes), groupBytes.size());
    EXPECT_EQ(readGroup.GetAlpha(), 0.25f);
    EXPECT_FALSE(readGroup.GetBlocksRaycasts());
    // Interactable was never touched and stays true beside a false blocksRaycasts, so the two
    // flags cannot have traded places.
    EXPECT_TRUE(readGroup.GetInteractable());

    const std::vector<uint8_t> rendererBytes = WriteObjectBytes(renderer);
    CanvasRenderer& readRenderer = world.Add<CanvasRenderer>(other);
    EXPECT_EQ(ReadObjectBytes(readRenderer, rendererBytes), rendererBytes.size());
}
} // namespace
