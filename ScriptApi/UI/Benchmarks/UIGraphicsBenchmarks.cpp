/*
 * Measures three UI costs, each next to a bare loop that does the core of the same work:
 * rebuilding dirty images, raycasting over graphics, and laying out rows. The scenes are built on
 * first use and kept for the process, so building them stays outside the timed loops and later
 * benchmarks run with earlier scenes still alive. Building an image scene starts the engine, and
 * the layout scene hangs its list under the canvas of the 1,000-image scene. The plain raycast is
 * compared with the engine's result before it is timed.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/UIModule.h"
#include "ScriptApi/EventSystems/EventSystemsModule.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/UI/LayoutFitters.h"
#include "ScriptApi/UI/LayoutGroup.h"
#include "ScriptApi/UI/LayoutRebuilder.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"
#include "ScriptApi/UI/ScriptUIModule.h"
#include "ScriptApi/UICollections/UICollectionsModule.h"

namespace
{
namespace UI = ZanthEngine::UI;
using ZanthEngine::Vector2;

void StartImageBenchEngine()
{
    // The initialiser of a function-local static runs once, so each scene may call this function
    // and only the first call starts anything.
    static const bool started = [] {
        // The GUI bindings give the layout groups' padding its calls.
        static const EngineModule* const kModules[] = {&kTexturesModule,     &kMeshesModule,        &kInputModule,
                                                       &kIMGUIModule,        &kUIModule,            &kEventSystemsModule,
                                                       &kUICollectionsModule, &kScriptUIModule};
        StartScriptEngineForTests(kModules);
        UITests::RegisterUITestScripts();
        // Kept for the process and never destroyed: its destructor would run after the engine's statics.
        static ScriptWorld* const world = new ScriptWorld();
        (void)world;
        // Window and screen are given the same size. The scene is laid out around the centre of
        // that size, (128, 64), and the raycast point assumes it.
        GetRenderManager().SetWindowRect(Rectf(0, 0, 256, 128));
        if (GetScreenManagerPtr() == nullptr)
            InitScreenManager();
        GetScreenManagerPtr()->SetWidthHeight(256, 128);
        return true;
    }();
    (void)started;
}

// One overlay canvas of small images (no sprite: the white quad), 40 to a row over a 256 x 128 screen;
// one scene of each size, built once.
struct ImageScene
{
    // Null until Build has run; Get uses it as the mark of an unbuilt scene.
    ZanthEngine::Canvas* canvas = nullptr;
    std::vector<UI::Image*> graphics;
    std::vector<ZanthEngine::Rect> rects; // screen rects, for the plain loops
    // One depth per image, in the same order as graphics, so one index serves both.
    std::vector<int32_t> depths;

    static ImageScene& Get(int count)
    {
        // Benchmarks hold on to the returned reference. A std::map does not move its elements when
        // another size is added, so the reference stays valid.
        static std::map<int, ImageScene> s_Scenes;
        ImageScene& scene = s_Scenes[count];
        if (scene.canvas == nullptr)
            scene.Build(count);
        return scene;
    }
    void Build(int count)
    {
        // Has to come before the first GameObject, because it starts the engine and creates the
        // world.
        StartImageBenchEngine();
        ZanthEngine::GameObject* root = ZanthEngine::GameObject::New("canvas");
        root->AddComponent<ZanthEngine::RectTransform>();
        canvas = root->AddComponent<ZanthEngine::Canvas>();
        root->get_transform()->set_position(ZanthEngine::Vector3(128, 64, 0));
        for (int i = 0; i < count; ++i)
        {
            ZanthEngine::GameObject* element = ZanthEngine::GameObject::New("g");
            auto* rect = element->AddComponent<ZanthEngine::RectTransform>();
            rect->SetParent(root->get_transform(), false);
            // Centres step 6 across and 4 up, relative to the canvas centre. Image 0 lies at
            // (-120, -50); image 999, in column 39 of row 24, at (39 * 6 - 120, 24 * 4 - 50) =
            // (114, 46). The images are 24 x 16, larger than the steps, so neighbours overlap and
            // one point can hit several.
            const float x = float(i % 40) * 6 - 120, y = float(i / 40) * 4 - 50;
            rect->set_sizeDelta(Vector2(24, 16));
            rect->set_anchoredPosition(Vector2(x, y));
            element->AddComponent<ZanthEngine::CanvasRenderer>();
            graphics.push_back(element->AddComponent<UI::Image>());
            rects.emplace_back(128 + x - 12, 64 + y - 8, 24, 16);
        }
        ZanthEngine::Canvas::ForceUpdateCanvases();
        // Depths are read only after the canvas update and this batch update have run. They are
        // stored copies, so a later change to the hierarchy would not show in them.
        static_cast<::Canvas*>(ScriptingObjectGetCachedPtr(canvas))->UpdateBatches();
        for (UI::Image* graphic : graphics)
            depths.push_back(graphic->get_depth());
    }
};

// The canvas update of 250, 1,000 and 4,000 images whose vertices are dirty (it must grow with the
// images, as writing their quads does).
void BM_RebuildDirtyImages(benchmark::State& state)
{
    ImageScene& scene = ImageScene::Get(int(state.range(0)));
    for (auto _ : state)
    {
        // Marked again in each pass, since an update leaves the images clean and the next pass
        // would have nothing to rebuild. The marking is part of the measured time.
        for (UI::Image* graphic : scene.graphics)
            graphic->VSetVerticesDirty();
        ZanthEngine::Canvas::ForceUpdateCanvases();
    }
    // Counts images, not passes, so the rate can be compared between scene sizes.
    state.SetItemsProcessed(state.iterations() * int64_t(scene.graphics.size()));
}
// Each size is four times the one before, so if the cost is linear the time per pass grows
// fourfold and the rate per image stays level.
BENCHMARK(BM_RebuildDirtyImages)->Arg(250)->Arg(1000)->Arg(4000);

// The same quads written straight into the same renderers.
void BM_WriteQuadsDirectly(benchmark::State& state)
{
    ImageScene& scene = ImageScene::Get(int(state.range(0)));
    // One list made before timing and refilled for each image, so creating it is not measured.
    UI::VertexList* list = Script::New<UI::VertexList>();
    list->Ctor(300);
    for (auto _ : state)
        for (UI::Image* graphic : scene.graphics)
        {
            list->Clear();
            const ZanthEngine::Rect r = graphic->get_rectTransform()->get_rect();
            ZanthEngine::UIVertex v = UI::SimpleVert();
            // Corners run from lower left to upper left, upper right and lower right. With a
            // centred pivot a 24 x 16 image gives (-12, -8), (-12, 8), (12, 8), (12, -8).
            const float xs[4] = {r.get_xMin(), r.get_xMin(), r.get_xMax(), r.get_xMax()};
            const float ys[4] = {r.get_yMin(), r.get_yMax(), r.get_yMax(), r.get_yMin()};
            for (int i = 0; i < 4; ++i)
            {
                v.position = ZanthEngine::Vector3(xs[i], ys[i], 0);
                list->Add(v);
            }
            graphic->get_canvasRenderer()->SetVertices(list);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(scene.graphics.size()));
}
// The sizes match those of BM_RebuildDirtyImages, so the results can be read in pairs.
BENCHMARK(BM_WriteQuadsDirectly)->Arg(250)->Arg(1000)->Arg(4000);

void BM_GraphicRaycastOverThousand(benchmark::State& state)
{
    ImageScene& scene = ImageScene::Get(1000);
    UI::ObjectList* hits = Script::New<UI::ObjectList>();
    for (auto _ : state)
    {
        // Emptied in each pass, so the count is that of one raycast and the list does not grow.
        hits->Clear();
        // The canvas is an overlay, so no camera is given and the point is in screen pixels.
        // Column 20 of row 13 is centred at (8 + 6 * 20, 14 + 4 * 13) = (128, 66), so image 540
        // and its overlapping neighbours lie under (130, 66).
        UI::GraphicRaycaster::Raycast(scene.canvas, nullptr, Vector2(130, 66), hits);
        benchmark::DoNotOptimize(hits->get_Count());
    }
}
BENCHMARK(BM_GraphicRaycastOverThousand);

// The least the same test can cost: each graphic's world bounds from its rectangle's centre and half
// extents through its local-to-world matrix (both read up front into plain arrays), the exact quad test
// only for the few the bounds keep, the hits sorted by depth. Its hits are checked against the engine's.
struct PlainGraphics
{
    // Parallel arrays: index i is the same image in each of them, in scene.graphics and in the
    // depths.
    std::vector<float> cx, cy, hx, hy;  // the local rectangle's centre and half extents
    // Numbered by column: m0 and m1 are where the local x axis goes, m4 and m5 the local y axis,
    // m12 and m13 the translation.
    std::vector<float> m0, m1, m4, m5, m12, m13;  // the local-to-world's 2D part
};

void PlainRaycast(const PlainGraphics& g, const std::vector<int32_t>& depths, Vector2f point, std::vector<int>& hits)
{
    hits.clear();
    const size_t n = g.cx.size();
    for (size_t i = 0; i < n; ++i)
    {
        const float wx = g.m0[i] * g.cx[i] + g.m4[i] * g.cy[i] + g.m12[i];
        const float wy = g.m1[i] * g.cx[i] + g.m5[i] * g.cy[i] + g.m13[i];
        // Absolute values make the box enclose the rectangle under any rotation. For half extents
        // 12 and 8 turned by 90 degrees, m0 is 0 and m4 is -1, so ex = 8, and ey likewise becomes
        // 12.
        const float ex = std::fabs(g.m0[i]) * g.hx[i] + std::fabs(g.m4[i]) * g.hy[i];
        const float ey = std::fabs(g.m1[i]) * g.hx[i] + std::fabs(g.m5[i]) * g.hy[i];
        // A point exactly on the border is kept, as the comparison is strict. Images with depth -1
        // are left out whatever their position.
        if (std::fabs(point.x - wx) > ex || std::fabs(point.y - wy) > ey || depths[i] == -1)
            continue;
        const float dx = g.hx[i], dy = g.hy[i];
        const float xs[4] = {g.cx[i] - dx, g.cx[i] - dx, g.cx[i] + dx, g.cx[i] + dx};
        const float ys[4] = {g.cy[i] - dy, g.cy[i] + dy, g.cy[i] + dy, g.cy[i] - dy};
        Vector2f c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = Vector2f(g.m0[i] * xs[k] + g.m4[i] * ys[k] + g.m12[i], g.m1[i] * xs[k] + g.m5[i] * ys[k] + g.m13[i]);
        // The box of a rotated rectangle is larger than the rectangle, so the bounds alone can let
        // a miss through; a distance of 0 to the transformed quad settles it.
        if (PointInQuadDistance(point, c) == 0)
            hits.push_back(int(i));
    }
    // Highest depth first. The order must agree with the engine's, because the check below
    // compares the hits position by position.
    std::sort(hits.begin(), hits.end(), [&](int a, int b) { return depths[size_t(a)] > depths[size_t(b)]; });
}

void BM_PlainBoundsTestOverThousand(benchmark::State& state)
{
    ImageScene& scene = ImageScene::Get(1000);
    PlainGraphics g;
    for (UI::Image* graphic : scene.graphics)
    {
        // Read from the engine's own transform before timing starts, so the timed loop touches
        // plain arrays only.
        auto* rect = static_cast<::RectTransform*>(ScriptingObjectGetCachedPtr(graphic->get_rectTransform()));
        const Rectf r = rect->GetRect();
        const Matrix4x4f m = rect->GetLocalToWorldMatrix();
        // The rectangle's x and y are its lower corner: x -12 with width 24 gives a centre of 0
        // and a half extent of 12.
        g.cx.push_back(r.x + r.width * 0.5f), g.cy.push_back(r.y + r.height * 0.5f);
        g.hx.push_back(r.width * 0.5f), g.hy.push_back(r.height * 0.5f);
        g.m0.push_back(m[0]), g.m1.push_back(m[1]), g.m4.push_back(m[4]), g.m5.push_back(m[5]);
        g.m12.push_back(m[12]), g.m13.push_back(m[13]);
    }
    const Vector2f point(130, 66);
    std::vector<int> hits;
    PlainRaycast(g, scene.depths, point, hits);
    UI::ObjectList* engineHits = Script::New<UI::ObjectList>();
    UI::GraphicRaycaster::Raycast(scene.canvas, nullptr, Vector2(point.x, point.y), engineHits);
    // Two empty results would agree without proving anything, so an empty list counts as a
    // failure.
    bool same = hits.size() == size_t(engineHits->get_Count()) && !hits.empty();
    for (size_t k = 0; same && k < hits.size(); ++k)
        same = engineHits->get_Item(int32_t(k)) == reinterpret_cast<System::Object*>(scene.graphics[size_t(hits[k])]);
    if (!same)
    {
        // Reports the mismatch and returns before the timed loop, so no figure appears for a test
        // that gives other answers.
        state.SkipWithError("the plain test's hits differ from the engine's");
        return;
    }
    for (auto _ : state)
    {
        PlainRaycast(g, scene.depths, point, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = double(hits.size());
}
BENCHMARK(BM_PlainBoundsTestOverThousand);

// A vertical group 300 wide of 100 rows, each a horizontal group of three layout elements (min 50,
// preferred 100 wide, 20 high; spacing 10).
struct HundredRows
{
    static constexpr int kRows = 100;
    static constexpr float kWidth = 300, kRowHeight = 20, kSpacing = 10;
    ZanthEngine::RectTransform* root = nullptr;
    std::vector<ZanthEngine::RectTransform*> rows;
    // Stored row by row, three to a row, so cell j of row i is at index i * 3 + j.
    std::vector<ZanthEngine::RectTransform*> cells;

    static HundredRows& Get()
    {
        static HundredRows s_Scene;
        // A null root marks the scene as unbuilt, so the hierarchy is made once.
        if (s_Scene.root == nullptr)
            s_Scene.Build();
        return s_Scene;
    }
    static ZanthEngine::RectTransform* Child(const char* name, ZanthEngine::Transform* parent)
    {
        ZanthEngine::GameObject* go = ZanthEngine::GameObject::New(name);
        auto* rect = go->AddComponent<ZanthEngine::RectTransform>();
        rect->SetParent(parent, false);
        return rect;
    }
    void Build()
    {
        ImageScene& graphics = ImageScene::Get(1000); // the engine, the world and the canvas
        root = Child("list", graphics.canvas->get_transform());
        // 300 wide and 100 * 20 = 2000 high, exactly the height the rows ask for.
        root->set_sizeDelta(Vector2(kWidth, kRows * kRowHeight));
        auto* list = root->get_gameObject()->AddComponent<UI::VerticalLayoutGroup>();
        list->set_childForceExpandHeight(false);
        for (int i = 0; i < kRows; ++i)
        {
            ZanthEngine::RectTransform* row = Child("row", root);
            auto* group = row->get_gameObject()->AddComponent<UI::HorizontalLayoutGroup>();
            group->set_spacing(kSpacing);
            // Cells are not stretched beyond their preferred width. The row prefers 3 * 100 + 2 *
            // 10 = 320 and needs at least 3 * 50 + 20 = 170, so at 300 each cell gets 50 + 50 *
            // 130 / 150, about 93.33.
            group->set_childForceExpandWidth(false);
            rows.push_back(row);
            for (int j = 0; j < 3; ++j)
            {
                ZanthEngine::RectTransform* cell = Child("cell", row);
                auto* element = cell->get_gameObject()->AddComponent<UI::LayoutElement>();
                element->set_minWidth(50);
                element->set_preferredWidth(100);
                element->set_preferredHeight(kRowHeight);
                cells.push_back(cell);
            }
        }
        // Does the first layout during building, so it does not fall into a timed pass.
        ZanthEngine::Canvas::ForceUpdateCanvases();
    }
};

void BM_LayoutRebuildHundredRows(benchmark::State& state)
{
    HundredRows& scene = HundredRows::Get();
    for (auto _ : state)
    {
        // Requested in each pass, since an update without a request has no layout to redo for this
        // list.
        UI::LayoutRebuilder::MarkLayoutForRebuild(scene.root);
        ZanthEngine::Canvas::ForceUpdateCanvases();
    }
    // Counts the 300 cells of a pass; the rows are not counted separately.
    state.SetItemsProcessed(state.iterations() * HundredRows::kRows * 3);
}
BENCHMARK(BM_LayoutRebuildHundredRows);

// The same rectangles set on the same rect transforms, as the groups set them. It leaves out the layout
// itself: the sizes are worked out once from the known widths, not gathered from the layout elements.
void BM_WritePrecomputedRectsOfHundredRows(benchmark::State& state)
{
    using Edge = ZanthEngine::RectTransform::Edge;
    HundredRows& scene = HundredRows::Get();
    // (300 - 2 * 10) / 3 is about 93.33, the width the horizontal group arrives at by
    // interpolating between minimum and preferred width.
    const float cell = (HundredRows::kWidth - 2 * HundredRows::kSpacing) / 3;
    for (auto _ : state)
    {
        for (int i = 0; i < HundredRows::kRows; ++i)
        {
            ZanthEngine::RectTransform* row = scene.rows[size_t(i)];
            row->SetInsetAndSizeFromParentEdge(Edge::Left, 0, HundredRows::kWidth);
            // Rows stack downward without gaps: row 0 starts at 0 and row 99 at 1980, ending at
            // the list's 2000.
            row->SetInsetAndSizeFromParentEdge(Edge::Top, i * HundredRows::kRowHeight, HundredRows::kRowHeight);
            for (int j = 0; j < 3; ++j)
            {
                ZanthEngine::RectTransform* c = scene.cells[size_t(i * 3 + j)];
                // Left insets are 0, about 103.33 and about 206.67, so the third cell ends at the
                // row's full width of 300.
                c->SetInsetAndSizeFromParentEdge(Edge::Left, j * (cell + HundredRows::kSpacing), cell);
                c->SetInsetAndSizeFromParentEdge(Edge::Top, 0, HundredRows::kRowHeight);
            }
        }
        // Makes the compiler treat memory as read and changed here, so the rectangle writes cannot
        // be dropped as unused.
        benchmark::ClobberMemory();
    }
    // The same item count as BM_LayoutRebuildHundredRows, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * HundredRows::kRows * 3);
}
BENCHMARK(BM_WritePrecomputedRectsOfHundredRows);
} // namespace
