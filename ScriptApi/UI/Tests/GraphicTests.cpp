/*
 * Follows UI graphics from dirty marking through rebuild to hit testing. A test places elements on
 * a 256 x 128 overlay canvas, forces a canvas update to rebuild their vertices, and also batches
 * the canvas when it needs depths, since a hit test passes over graphics that have none. Results
 * are read from the renderer, the rebuild queue, the recorded vertices or the raycast lists. Later
 * tests cover pointer raycasts, the distance along a ray, colour fades and the pool of vertex
 * lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Reflection.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/ZanthEvents.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"

namespace
{
namespace UI = ZanthEngine::UI;
using ZanthEngine::Vector2;
using ZanthEngine::Vector3;

struct GraphicFixture : testing::Test
{
    ScriptWorld world;
    std::vector<int> made;
    ZanthEngine::Canvas* canvas = nullptr;

    void SetUp() override
    {
        GetRenderManager().SetWindowRect(Rectf(0, 0, 256, 128));
        if (GetScreenManagerPtr() == nullptr)
            InitScreenManager();
        GetScreenManagerPtr()->SetWidthHeight(256, 128);
        ZanthEngine::GameObject* root = Made("canvas");
        canvas = root->AddComponent<ZanthEngine::Canvas>();
        // The overlay canvas's centre at the screen's centre.
        root->get_transform()->set_position(Vector3(128, 64, 0));
    }
    ZanthEngine::GameObject* Made(const char* name)
    {
        ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New(name);
        made.push_back(gameObject->GetInstanceID());
        gameObject->AddComponent<ZanthEngine::RectTransform>();
        return gameObject;
    }
    // An element of w x h centred at (x, y) of the canvas's centre.
    UITests::PlainGraphic* Element(const char* name, float x, float y, float w, float h)
    {
        ZanthEngine::GameObject* gameObject = Made(name);
        auto* rect = Script::Cast<ZanthEngine::RectTransform>(gameObject->get_transform());
        // Passing false keeps the local placement instead of the world position, so the offsets
        // below count from the canvas's centre.
        rect->SetParent(canvas->get_transform(), false);
        rect->set_anchorMin(Vector2(0.5f, 0.5f));
        // With both anchors on one point the size delta is the element's full size, and the
        // anchored position is its offset from the parent's centre.
        rect->set_anchorMax(Vector2(0.5f, 0.5f));
        rect->set_sizeDelta(Vector2(w, h));
        rect->set_anchoredPosition(Vector2(x, y));
        gameObject->AddComponent<ZanthEngine::CanvasRenderer>();
        return gameObject->AddComponent<UITests::PlainGraphic>();
    }
    void TearDown() override
    {
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
    // The rebuild, then the canvas's batching, which gives the renderers their depths.
    void Frame()
    {
        auto* native = static_cast<::Canvas*>(ScriptingObjectGetCachedPtr(canvas));
        ZanthEngine::Canvas::ForceUpdateCanvases();
        native->UpdateBatches();
    }
    // Counts the whole registry's queue, not one canvas's, so a test empties it with an update
    // before it relies on the count.
    static int32_t QueuedGraphics()
    {
        return UI::CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->get_Count();
    }
};

TEST_F(GraphicFixture, TheDefaultQuadGoesRoundTheRectAndModifiersRunInComponentOrder)
{
    UITests::PlainGraphic* graphic = Element("quad", 0, 0, 100, 50);
    // The recorder keeps the vertices it is handed and appends a copy of them, so four come in and
    // eight go out.
    auto* first = graphic->get_gameObject()->AddComponent<UITests::VertexRecorder>();
    first->m_Shift = 1000;
    graphic->set_color(ZanthEngine::Color(1, 0, 0, 1));
    ZanthEngine::Canvas::ForceUpdateCanvases();
    const std::vector<ZanthEngine::UIVertex>& v = UITests::RecordedVertices();
    ASSERT_EQ(v.size(), 4u);
    // Position x, y and texture u, v, starting bottom left and going clockwise. A 100 x 50 rect
    // about its centre spans -50 to 50 and -25 to 25.
    const float expected[4][4] = {{-50, -25, 0, 0}, {-50, 25, 0, 1}, {50, 25, 1, 1}, {50, -25, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].position.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].position.y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].uv0.x, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].uv0.y, expected[i][3]) << i;
        EXPECT_EQ(v[i].color.r, 255);
        EXPECT_EQ(v[i].color.g, 0);
        EXPECT_FLOAT_EQ(v[i].normal.z, -1);
    }
    // The renderer got the modified list: the copy the recorder appended.
    auto* renderer = static_cast<::CanvasRenderer*>(ScriptingObjectGetCachedPtr(graphic->get_canvasRenderer()));
    EXPECT_EQ(renderer->GetVertexCount(), 8);
    EXPECT_EQ(QueuedGraphics(), 0);

    // Past 65535 vertices the element shows nothing, with a warning.
    first->m_Extra = 65535 - 8 + 1;
    // Changing the recorder's field does not queue the graphic, so it is marked dirty by hand.
    graphic->VSetVerticesDirty();
    {
        LogCapture log;
        ZanthEngine::Canvas::ForceUpdateCanvases();
        EXPECT_TRUE(log.Contains("65535"));
    }
    // The renderer is emptied rather than left with the eight vertices of the last rebuild.
    EXPECT_EQ(renderer->GetVertexCount(), 0);
    first->m_Extra = 65535 - 8;
    graphic->VSetVerticesDirty();
    ZanthEngine::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(renderer->GetVertexCount(), 65535);
}

TEST_F(GraphicFixture, OnlyChangesMarkDirtyAndOnlyWhileActive)
{
    UITests::PlainGraphic* graphic = Element("quad", 0, 0, 10, 10);
    ZanthEngine::Canvas::ForceUpdateCanvases();
    ASSERT_EQ(QueuedGraphics(), 0);
    graphic->set_color(ZanthEngine::Color(1, 1, 1, 1)); // the same colour
    EXPECT_EQ(QueuedGraphics(), 0);
    graphic->set_color(ZanthEngine::Color(1, 1, 1, 0.5f)); // alpha alone
    EXPECT_EQ(QueuedGraphics(), 1);
    EXPECT_TRUE(graphic->m_VertsDirty);
    EXPECT_FALSE(graphic->m_MaterialDirty);
    ZanthEngine::Canvas::ForceUpdateCanvases();
    EXPECT_FALSE(graphic->m_VertsDirty);
    graphic->set_enabled(false);
    // A disabled graphic ignores the request and stays out of the queue.
    graphic->VSetVerticesDirty();
    EXPECT_EQ(QueuedGraphics(), 0);
    graphic->set_enabled(true); // enabling marks everything
    EXPECT_TRUE(graphic->m_VertsDirty);
    EXPECT_TRUE(graphic->m_MaterialDirty);

    // Listeners hear each kind of dirtying, until they leave.
    auto* listener = graphic->get_gameObject()->AddComponent<UITests::RebuildProbe>();
    auto* heard = ZanthEngine::Events::MakeAction<ZanthEngine::Events::ZanthAction>(listener, "OnDirty");
    graphic->RegisterDirtyVerticesCallback(heard);
    graphic->RegisterDirtyMaterialCallback(heard);
    ScriptLog().clear();
    graphic->VSetAllDirty();
    graphic->UnregisterDirtyVerticesCallback(heard);
    graphic->VSetAllDirty();
    // The first call reaches both callbacks and logs two lines. With the vertex callback removed,
    // the second call reaches the material one alone and logs the third.
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"quad:dirty", "quad:dirty", "quad:dirty"}));
}

TEST_F(GraphicFixture, EnabledGraphicsBelongToTheirCanvasSet)
{
    UITests::PlainGraphic* a = Element("a", 0, 0, 10, 10);
    UITests::PlainGraphic* b = Element("b", 0, 0, 10, 10);
    // The set is live: the same pointer shows the change once a graphic is disabled, with no
    // second lookup.
    UI::ObjectList* set = UI::GraphicRegistry::GetGraphicsForCanvas(canvas);
    EXPECT_EQ(set->get_Count(), 2);
    a->set_enabled(false);
    EXPECT_EQ(set->get_Count(), 1);
    EXPECT_EQ(set->get_Item(0), b);
    ZanthEngine::GameObject* other = Made("other canvas");
    // A canvas without graphics yields an empty list, not null.
    EXPECT_EQ(UI::GraphicRegistry::GetGraphicsForCanvas(other->AddComponent<ZanthEngine::Canvas>())->get_Count(), 0);
}

TEST_F(GraphicFixture, HitsComeTopmostFirstAndSkipUndrawnOnes)
{
    // On screen blue covers x 78 to 178 and red x 98 to 198, both y 34 to 94. The third element
    // ends at x 38, well away from the point tested.
    UITests::PlainGraphic* blue = Element("blue", 0, 0, 100, 60);
    UITests::PlainGraphic* red = Element("red", 20, 0, 100, 60);
    UITests::PlainGraphic* apart = Element("apart", -100, 0, 20, 20);
    Frame();
    UI::ObjectList* hits = Script::New<UI::ObjectList>();
    // The screen is 256 x 128: (138, 64) lies in both.
    UI::GraphicRaycaster::Raycast(canvas, nullptr, Vector2(138, 64), hits);
    ASSERT_EQ(hits->get_Count(), 2);
    EXPECT_GT(red->get_depth(), blue->get_depth());
    EXPECT_EQ(hits->get_Item(0), red);
    EXPECT_EQ(hits->get_Item(1), blue);
    // This one was drawn, so its position alone keeps it out of the hits.
    EXPECT_NE(apart->get_depth(), -1);
    // A graphic the canvas has not drawn yet has no depth and is never hit.
    UITests::PlainGraphic* fresh = Element("fresh", 20, 0, 100, 60);
    ASSERT_EQ(fresh->get_depth(), -1);
    hits->Clear();
    UI::GraphicRaycaster::Raycast(canvas, nullptr, Vector2(138, 64), hits);
    EXPECT_EQ(hits->get_Count(), 2);
}

// The canvas-wide test gives what testing each graphic on its own gives, in the same order: rotated,
// scaled and nested graphics, overlaps, one not drawn yet, points on and off the edges.
TEST_F(GraphicFixture, OneCallOverTheCanvasFindsWhatTheSingleTestFinds)
{
    std::vector<UITests::PlainGraphic*> graphics;
    for (int i = 0; i < 24; ++i)
    {
        // Six columns 18 apart and four rows 14 apart, with elements of 30 x 20, so neighbours
        // overlap.
        UITests::PlainGraphic* g = Element("g", float(i % 6) * 18 - 45, float(i / 6) * 14 - 21, 30, 20);
        if (i % 5 == 1)
            g->get_transform()->set_rotation(ZanthEngine::Quaternion::Euler(0, 0, float(i) * 13));
        if (i % 7 == 3)
            g->get_transform()->set_localScale(Vector3(1.5f, 0.5f, 1));
        graphics.push_back(g);
    }
    // A child of a turned graphic, and one the canvas has not drawn.
    UITests::PlainGraphic* child = Element("child", 0, 0, 12, 12);
    // Graphic 6 is one of the turned ones, as 6 % 5 is 1, so the child inherits its rotation.
    child->get_transform()->SetParent(graphics[6]->get_transform(), false);
    Frame();
    graphics.push_back(child);
    // Larger than the screen and added after the frame, it would show up at every point if its
    // depth of -1 were ignored.
    graphics.push_back(Element("fresh", 0, 0, 300, 300));
    ASSERT_EQ(graphics.back()->get_depth(), -1);

    UI::ObjectList* hits = Script::New<UI::ObjectList>();
    int compared = 0;
    // 41 columns by 29 rows make 1189 points; those at x 60 lie left of all the drawn graphics.
    for (float x = 60; x <= 200; x += 3.5f)
        for (float y = 30; y <= 100; y += 2.5f)
        {
            std::vector<System::Object*> expected;
            std::vector<int32_t> depths;
            UI::ObjectList* set = UI::GraphicRegistry::GetGraphicsForCanvas(canvas);
            // Walks the canvas's registered set in order, which settles the order of graphics with
            // equal depth.
            for (int32_t i = 0; i < set->get_Count(); ++i)
            {
                auto* g = reinterpret_cast<UI::Graphic*>(set->get_Item(i));
                if (g->get_depth() != -1 &&
                    ZanthEngine::RectTransformUtility::RectangleContainsScreenPoint(g->get_rectTransform(),
                                                                                Vector2(x, y), nullptr))
                {
                    // Stable, highest depth first.
                    size_t at = expected.size();
                    // Moves up past strictly lower depths only: with 5, 3 in the list, a new 4
                    // goes between them and a new 3 goes after the 3 already there.
                    while (at > 0 && depths[at - 1] < g->get_depth())
                        --at;
                    expected.insert(expected.begin() + long(at), g);
                    depths.insert(depths.begin() + long(at), g->get_depth());
                }
            }
            hits->Clear();
            UI::GraphicRaycaster::Raycast(canvas, nullptr, Vector2(x, y), hits);
            std::vector<System::Object*> found;
            for (int32_t i = 0; i < hits->get_Count(); ++i)
                found.push_back(hits->get_Item(i));
            EXPECT_EQ(found, expected) << x << ", " << y;
            compared += expected.empty() ? 0 : 1;
        }
    // Points where both lists are empty agree trivially, so more than 100 points with real hits
    // are required.
    EXPECT_GT(compared, 100);
}
} // namespace

namespace
{
// Runs a pointer raycast at a screen position and returns the game objects hit, in result order.
// Each call makes its own event data and result list, so nothing carries over between points.
struct PointerHits
{
    UI::GraphicRaycaster* raycaster;
    std::vector<System::Object*> operator()(float x, float y) const
    {
        auto* data = ZanthEngine::EventSystems::PointerEventData::New(nullptr);
        data->position = Vector2(x, y);
        auto* results = Script::New<ZanthEngine::EventSystems::RaycastResultList>();
        raycaster->Raycast(data, results);
        std::vector<System::Object*> hit;
        for (int32_t i = 0; i < results->get_Count(); ++i)
            hit.push_back(results->get_Item(i).m_GameObject);
        return hit;
    }
};

TEST_F(GraphicFixture, PointerRaycastsHonourTheViewportFiltersAndFacing)
{
    // One graphic over the whole screen.
    UITests::PlainGraphic* graphic = Element("screen", 0, 0, 256, 128);
    Frame();
    PointerHits hits{canvas->get_gameObject()->AddComponent<UI::GraphicRaycaster>()};
    System::Object* go = graphic->get_gameObject();
    const std::vector<System::Object*> none, one{go};
    // Viewport x exactly 1 is inside; 1.0001 is not.
    EXPECT_EQ(hits(256, 64), one);
    EXPECT_EQ(hits(256 * 1.0001f, 64), none);
    EXPECT_EQ(hits(-0.01f, 64), none);

    // A canvas group that stops raycasts above the graphic refuses the point.
    auto* group = canvas->get_gameObject()->AddComponent<ZanthEngine::CanvasGroup>();
    group->set_blocksRaycasts(false);
    EXPECT_EQ(hits(100, 64), none);
    group->set_blocksRaycasts(true);
    EXPECT_EQ(hits(100, 64), one);

    // Turned away from the viewer: skipped unless reversed graphics are allowed.
    graphic->get_transform()->set_rotation(ZanthEngine::Quaternion::Euler(0, 180, 0));
    // The turn is about the centre, so this point still lies in the rect and only the facing rules
    // it out.
    EXPECT_EQ(hits(128, 64), none);
    hits.raycaster->set_ignoreReversedGraphics(false);
    EXPECT_EQ(hits(128, 64), one);
}
} // namespace

namespace
{
TEST(GraphicHitDistance, BehindAndEdgeOnGraphicsAreNoHits)
{
    struct Case
    {
        const char* name;
        Vector3 forward, position;
        bool hit;
        float distance;
    };
    const ZanthEngine::Ray ray(Vector3(0, 0, -10), Vector3(0, 0, 1));
    // The plane equation, forward . (position - origin) / forward . direction, gives 15 / 1 for
    // the first case and -10 for the second. Edge-on the divisor is 0, so the result is 3 / 0,
    // infinite, or 0 / 0, not a number. Neither is below zero, so a sign check alone would not
    // reject them.
    const Case cases[] = {
        {"facing the ray", Vector3(0, 0, 1), Vector3(0, 0, 5), true, 15},
        {"behind the origin", Vector3(0, 0, 1), Vector3(0, 0, -20), false, 0},
        {"edge-on, off the ray", Vector3(1, 0, 0), Vector3(3, 0, 5), false, 0},
        {"edge-on, through the origin", Vector3(1, 0, 0), Vector3(0, 0, 5), false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float distance = -1;
        EXPECT_EQ(UI::GraphicHitDistance(c.forward, c.position, ray, distance), c.hit);
        // The distance is compared for hits only; after a miss its value is left open.
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(distance, c.distance);
        }
    }
}
} // namespace

namespace
{
TEST_F(GraphicFixture, FadesDriveTheRendererColourOnTheFrameClock)
{
    UITests::PlainGraphic* graphic = Element("fading", 0, 0, 10, 10);
    ZanthEngine::CanvasRenderer* renderer = graphic->get_canvasRenderer();
    renderer->SetColor(ZanthEngine::Color(1, 0.5f, 0.25f, 1));
    graphic->CrossFadeAlpha(0.5f, 0.1f, false); // five frames of 0.02 s
    // Three frames more than the fade needs, so the end value must also hold once it is reached.
    for (int i = 0; i < 8; ++i)
        world.Frame();
    const ZanthEngine::Color faded = renderer->GetColor();
    EXPECT_FLOAT_EQ(faded.r, 1);
    EXPECT_FLOAT_EQ(faded.g, 0.5f);
    EXPECT_FLOAT_EQ(faded.b, 0.25f);
    EXPECT_FLOAT_EQ(faded.a, 0.5f);
    EXPECT_FLOAT_EQ(graphic->get_color().a, 1); // the graphic's own colour is not the fade's

    // Towards the current colour nothing starts; on an inactive object the target applies at once.
    graphic->CrossFadeColor(faded, 1, false, true);
    graphic->get_gameObject()->SetActive(false);
    // No frame runs after this call, so the blue target shows only if it is applied at once
    // despite the duration of 1.
    graphic->CrossFadeColor(ZanthEngine::Color(0, 0, 1, 1), 1, false, true);
    EXPECT_FLOAT_EQ(renderer->GetColor().b, 1);
    EXPECT_FLOAT_EQ(renderer->GetColor().r, 0);
}
} // namespace

namespace
{
TEST(GraphicVertexPool, ListsComeOutWithRoomFor300AndGoBackEmpty)
{
    ScriptWorld world;
    namespace UI = ZanthEngine::UI;
    UI::VertexList* list = UI::Graphic::GetVbo();
    EXPECT_GE(list->get_Capacity(), 300);
    // Leaves a vertex in the list, so the count of 0 later shows that it was cleared on its way
    // through the pool.
    list->Add(UI::SimpleVert());
    UI::Graphic::ReleaseVbo(list);
    // Counted once the list is back: the next request must reuse it, giving the same pointer and
    // no new list.
    const int32_t made = UI::Graphic::VboPool()->get_countAll();
    UI::VertexList* again = UI::Graphic::GetVbo();
    EXPECT_EQ(again, list);
    EXPECT_EQ(again->get_Count(), 0);
    EXPECT_EQ(UI::Graphic::VboPool()->get_countAll(), made);
    UI::Graphic::ReleaseVbo(again);
}
} // namespace
