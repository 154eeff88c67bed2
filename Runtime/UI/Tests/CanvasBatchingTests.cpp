/*
 * Feeds hand-built element records to the canvas batcher and checks what comes back: first the
 * order its sort gives, then the meshes and batches it builds. The sort tests hand SortRecords
 * plain arrays and compare the returned pointers, the large one against a slow pairwise model of
 * the rule. The batching tests fill a BatchRecords, pass it through the fixture's Batch and read
 * vertex counts, indices, colours and batch counts from the fixture's groups. Records point at
 * vertex buffers they do not own, so a buffer has to outlive the records that use it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Runtime/UI/Tests/UITestEnvironment.h"

namespace
{
// Keeps a bare pointer into the given vector, so a temporary, or a vector resized afterwards,
// would leave the record dangling.
UIRenderRecord BatchRecord(int material, int texture, float x, float y, float w, float h, const std::vector<UIVertex>& vertices)
{
    UIRenderRecord r;
    r.material = material;
    r.texture = texture;
    r.rect = Rectf(x, y, w, h);
    r.vertices = vertices.data();
    r.vertexCount = int(vertices.size());
    r.matrix.SetIdentity();
    return r;
}

TEST(CanvasBatchingSort, OverlapDecidesTheDepth)
{
    // One buffer can serve all the records, because the expected orders follow from rectangle,
    // material, texture and vertex count alone.
    const std::vector<UIVertex> quad(4);
    // Two images of material 1 apart, a text of material 2 between them in the hierarchy overlapping neither.
    std::vector<UIRenderRecord> records = {BatchRecord(1, 0, 0, 0, 10, 10, quad), BatchRecord(2, 0, 20, 0, 10, 10, quad),
                                           BatchRecord(1, 0, 40, 0, 10, 10, quad)};
    std::vector<const UIRenderRecord*> sorted;
    CanvasBatcher::SortRecords(records.data(), 3, sorted);
    ASSERT_EQ(sorted.size(), 3u);
    // Nothing overlaps, so all three stay on level 0 and material decides: both of material 1 in
    // hierarchy order, then material 2.
    EXPECT_EQ(sorted[0], &records[0]);
    EXPECT_EQ(sorted[1], &records[2]);
    EXPECT_EQ(sorted[2], &records[1]);

    // An image of material 1 over the text goes after it.
    records[2].rect = Rectf(25, 5, 10, 10);
    // The third now spans 25 to 35 and 5 to 15, overlapping the second at 20 to 30 and 0 to 10
    // with another material. It drops to level 1, and level outranks material, so the hierarchy
    // order returns.
    CanvasBatcher::SortRecords(records.data(), 3, sorted);
    EXPECT_EQ(sorted[0], &records[0]);
    EXPECT_EQ(sorted[1], &records[1]);
    EXPECT_EQ(sorted[2], &records[2]);

    // Records without vertices or material take no part.
    records[1].material = 0;
    records[2].vertexCount = 0;
    CanvasBatcher::SortRecords(records.data(), 3, sorted);
    // The vector still held three entries from the call before, so a size of 1 also shows that the
    // sort replaces its output instead of appending.
    EXPECT_EQ(sorted.size(), 1u);
}

// The order every pair of elements decides: an element goes one level below the deepest earlier one it
// overlaps (edges touching count), or on its level when both share material and texture.
std::vector<const UIRenderRecord*> SortByEveryPair(const std::vector<UIRenderRecord>& records)
{
    // Being the negation of strict comparisons, this counts touching edges as overlap, and a NaN,
    // which fails each comparison, never separates two rectangles on its axis. Backward sizes are
    // not normalised: two rectangles at x 10 with width -5 do not overlap, since 5 < 10.
    auto overlaps = [](const Rectf& a, const Rectf& b) {
        return !(a.x + a.width < b.x || b.x + b.width < a.x || a.y + a.height < b.y || b.y + b.height < a.y);
    };
    // -1 marks a record that takes no part. It neither pushes later records down nor enters the
    // order.
    std::vector<int> depth(records.size(), -1);
    for (size_t i = 0; i < records.size(); ++i)
    {
        const UIRenderRecord& r = records[i];
        if (r.vertexCount <= 0 || r.material == 0)
            continue;
        depth[i] = 0;
        for (size_t j = 0; j < i; ++j)
            if (depth[j] != -1 && overlaps(records[j].rect, r.rect))
            {
                // A sharing record at depth 2 and a differing one at depth 1 both ask for 2. The
                // maximum is taken over all earlier overlaps, so one far back in the hierarchy can
                // still decide.
                const bool shares = records[j].material == r.material && records[j].texture == r.texture;
                depth[i] = std::max(depth[i], shares ? depth[j] : depth[j] + 1);
            }
    }
    std::vector<size_t> order;
    for (size_t i = 0; i < records.size(); ++i)
        if (depth[i] != -1)
            order.push_back(i);
    // Stability matters: records equal in depth, material and texture must keep their hierarchy
    // order, because the test compares exact pointers.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (depth[a] != depth[b])
            return depth[a] < depth[b];
        if (records[a].material != records[b].material)
            return records[a].material < records[b].material;
        return records[a].texture < records[b].texture;
    });
    std::vector<const UIRenderRecord*> sorted;
    for (size_t i : order)
        sorted.push_back(&records[i]);
    return sorted;
}

TEST(CanvasBatchingSort, ManyElementsSortAsEveryPairDecides)
{
    const std::vector<UIVertex> quad(4);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t seed = 12345;
    auto next = [&](int below) {
        // Unsigned arithmetic wraps, so the sequence repeats on every run. The shift drops the low
        // bits, which vary least in such a generator; below must be positive.
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(below));
    };
    struct Layout
    {
        const char* name;
        std::function<Rectf(int)> rect;
    };
    // The random layouts draw from the one seed, so adding or reordering entries changes the data
    // of those after them. C++ leaves the order of the next calls within one argument list open,
    // which does no harm here: both sorts are given the same records.
    const std::vector<Layout> layouts = {
        {"a grid of disjoint quads", [](int i) { return Rectf(float(i % 50), float(i / 50), 0.5f, 0.5f); }},
        {"quads whose edges touch", [](int i) { return Rectf(float(i % 30) * 2, float(i / 30) * 2, 2, 2); }},
        {"random piles", [&](int) { return Rectf(float(next(100)), float(next(100)), float(1 + next(30)), float(1 + next(30))); }},
        {"a background under small quads", [&](int i) { return i % 97 == 0 ? Rectf(-10, -10, 300, 300) : Rectf(float(next(200)), float(next(200)), 3, 3); }},
        {"backward sizes", [&](int) { return Rectf(float(next(60)), float(next(60)), float(next(20) - 10), float(next(20) - 10)); }},
        {"points in a row", [&](int) { return Rectf(float(next(40)), 0, 0, 0); }},
        {"odd numbers among quads", [&](int i) {
             // Index 13 gives a NaN x with infinite width, 26 an x of 0 with infinite width, 39 a
             // NaN x with width 5. Sorting by x alone would break on these, while the pairwise
             // test still has a definite answer.
             return i % 13 == 0 ? Rectf(i % 2 ? nan : 0, 0, i % 3 ? inf : 5, 5) : Rectf(float(next(50)), float(next(50)), 4, 4);
         }},
    };
    for (const Layout& layout : layouts)
    {
        std::vector<UIRenderRecord> records;
        for (int i = 0; i < 1200; ++i)
        {
            const Rectf r = layout.rect(i);
            // Three materials and two textures; every 17th takes no part.
            records.push_back(BatchRecord(i % 17 == 16 ? 0 : 1 + next(3), next(2), r.x, r.y, r.width, r.height, quad));
        }
        std::vector<const UIRenderRecord*> sorted;
        // Both results point into records, so it must be complete by now: a later push_back could
        // move the elements and invalidate them.
        CanvasBatcher::SortRecords(records.data(), int(records.size()), sorted);
        EXPECT_EQ(sorted, SortByEveryPair(records)) << layout.name;
    }
}
} // namespace

namespace
{
class LinearColorSpace : public IColorSpace
{
public:
    int GetActiveColorSpace() override { return 1; }
};

// Owns the vertices its records point at. The two vectors run in parallel, so entry i of one
// belongs to entry i of the other.
struct BatchRecords
{
    std::vector<std::vector<UIVertex>> buffers;
    std::vector<UIRenderRecord> records;
    int material = 0;

    // Materials need not resolve for batching; ids only decide the runs.
    void Add(int mat, int texture, float x, float y, float w, float h, int vertexCount = 4,
             ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255))
    {
        std::vector<UIVertex> vertices(static_cast<size_t>(vertexCount));
        for (int i = 0; i < vertexCount; ++i)
        {
            // Corners go (x, y), (x, y+h), (x+w, y+h), (x+w, y); counts above four repeat them, so
            // the vertices stay within the record's rectangle.
            vertices[size_t(i)].position = Vector3f(x + (i % 4 >= 2 ? w : 0), y + (i % 4 == 1 || i % 4 == 2 ? h : 0), 0);
            vertices[size_t(i)].color = color;
        }
        buffers.push_back(std::move(vertices));
        records.push_back(BatchRecord(mat, texture, x, y, w, h, buffers.back()));
    }
    // Pairs by index and overwrites whatever pointer a record held, so records must not be
    // reordered or removed without their buffers. Vertex counts are left as they are.
    void Relink()
    {
        for (size_t i = 0; i < records.size(); ++i)
            records[i].vertices = buffers[i].data();
    }
};

class CanvasBatchingTest : public ::testing::Test
{
protected:
    UIWorld world; // the engine, for meshes
    UIBatchGroups groups;
    // The body runs before any member is destroyed, and world, declared first, goes last, so the
    // engine still exists while the meshes are released.
    ~CanvasBatchingTest() override { CanvasBatcher::ReleaseGroups(groups, true); }
    // The groups carry over from one call to the next within a test, so checks see the result of
    // the latest batch.
    void Batch(BatchRecords& r, float alpha = 1, int clearMaterial = 0)
    {
        r.Relink();
        CanvasBatcher::Batch(r.records.data(), int(r.records.size()), alpha, groups, clearMaterial);
    }
    uint32_t VertexCount() const
    {
        uint32_t count = 0;
        for (const auto& [index, group] : groups)
            count += group.mesh != nullptr ? group.mesh->GetVertexCount() : 0;
        return count;
    }
    int BatchCount() const
    {
        int count = 0;
        for (const auto& [index, group] : groups)
            count += group.GetBatchCount();
        return count;
    }
};

TEST_F(CanvasBatchingTest, RunsShareMaterialAndTexture)
{
    // Apart, all three share level 0 and sort by texture as 7, 7, 8: two runs. Overlapping, the
    // middle goes to level 1 over the first and the third to level 2 over the middle, so the two
    // of texture 7 cannot meet: three runs.
    const struct
    {
        const char* name;
        float middleX; // the other texture's quad
        int batches;
    } cases[] = {{"apart", 20, 2}, {"overlapping both", 5, 3}};
    for (const auto& c : cases)
    {
        BatchRecords r;
        r.Add(1, 7, 0, 0, 10, 10);
        r.Add(1, 8, c.middleX, 0, 10, 10);
        r.Add(1, 7, 40, 0, 10, 10);
        if (c.middleX == 5)
            r.records.back().rect = r.records[0].rect; // the third overlaps the middle one too
        Batch(r);
        EXPECT_EQ(BatchCount(), c.batches) << c.name;
    }
}

TEST_F(CanvasBatchingTest, MeshesStayBelowSixteenBitIndices)
{
    // 70000 vertices in elements of 4000: two meshes.
    BatchRecords many;
    // The first 16 elements make 64000 vertices, which still fit; the last 6000 would pass the
    // limit. Material and texture are shared and nothing overlaps, so the vertex count alone
    // forces the second mesh.
    for (int i = 0; i < 17; ++i)
        many.Add(1, 0, float(i * 20), 0, 10, 10, i < 16 ? 4000 : 6000);
    Batch(many);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_LT(groups[0].mesh->GetVertexCount(), 65536u);
    EXPECT_EQ(groups[0].mesh->GetVertexCount() + groups[1].mesh->GetVertexCount(), 70000u);

    // One element of 70000: logged, nothing drawn.
    BatchRecords one;
    one.Add(1, 0, 0, 0, 10, 10, 70000);
    LogCapture log;
    Batch(one);
    EXPECT_EQ(log.CountContaining("Canvas element contains more than 65535 vertices. This is not supported"), 1u);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].mesh->GetVertexCount(), 0u);
}

TEST_F(CanvasBatchingTest, IndicesCoverWholeQuadsOnly)
{
    BatchRecords r;
    r.Add(1, 0, 0, 0, 10, 10, 6);
    Batch(r);
    std::vector<uint32_t> triangles;
    groups[0].mesh->GetTriangles(triangles);
    // Six vertices hold one whole quad; vertices 4 and 5 get no indices.
    EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
}

TEST_F(CanvasBatchingTest, ColoursCombineRecordVertexAndCanvasAlpha)
{
    BatchRecords r;
    r.Add(1, 0, 0, 0, 10, 10, 4, ColorRGBA32(255, 128, 0, 255));
    r.records[0].color = ColorRGBAf(0.5f, 1, 1, 1);
    r.records[0].alpha = 0.5f;
    Batch(r, 0.5f);
    std::vector<ColorRGBA32> colors;
    groups[0].mesh->ExtractColorArray(colors);
    ASSERT_EQ(colors.size(), 4u);
    // 255 x 0.5 is 127.5 and comes out as 127: the fraction is cut, not rounded.
    EXPECT_EQ(colors[0].r, 127);
    EXPECT_EQ(colors[0].g, 128);
    EXPECT_EQ(colors[0].a, 64); // 1 x 0.5 x 128 / 255

    LinearColorSpace linear;
    // The pointer refers to a local, so it has to be cleared again before the test ends, which
    // also keeps later tests out of linear mode.
    SetIColorSpace(&linear);
    Batch(r);
    SetIColorSpace(nullptr);
    groups[0].mesh->ExtractColorArray(colors);
    // 0.5 and 128/255 in linear: 0.214 x 1 and 0.216; alpha is not converted.
    EXPECT_EQ(colors[0].r, 54);
    EXPECT_EQ(colors[0].g, 55);
    // This batch uses the default canvas alpha of 1, leaving 0.5 x 255 = 127.5, cut to 127.
    EXPECT_EQ(colors[0].a, 127);

    Batch(r, 0);
    EXPECT_EQ(BatchCount(), 1) << "the batcher itself draws what it is given";
    CanvasBatcher::Batch(r.records.data(), 0, 0, groups);
    EXPECT_EQ(BatchCount(), 0) << "a canvas of alpha 0 hands over no records";
}
TEST_F(CanvasBatchingTest, ElementsOfTheClearMaterialThatPackToAlphaZeroAreLeftOut)
{
    const int clear = 9, other = 1;
    const struct
    {
        const char* name;
        int material;
        float recordAlpha;
        uint8_t vertexAlpha;
        float canvasAlpha;
        int maskMode;
        bool linear;
        bool drawn;
    } cases[] = {
        {"faded out by its group", clear, 0, 255, 1, 0, false, false},
        {"transparent vertices", clear, 1, 0, 1, 0, false, false},
        {"a canvas alpha that rounds to 0", clear, 1, 255, 0.001f, 0, false, false},
        {"the faintest vertex alpha", clear, 1, 1, 1, 0, false, true},
        {"another material", other, 0, 255, 1, 0, false, true},
        {"a mask writes the stencil", clear, 0, 255, 1, 1, false, true},
        {"sRGB writes", clear, 0, 255, 1, 0, true, true},
    };
    for (const auto& c : cases)
    {
        BatchRecords r;
        r.Add(other, 0, 0, 0, 10, 10);
        // The middle quad spans 5 to 15 and overlaps both neighbours, so when drawn in a material
        // of its own it must separate them.
        r.Add(c.material, 0, 5, 0, 10, 10, 4, ColorRGBA32(255, 255, 255, c.vertexAlpha));
        r.records[1].alpha = c.recordAlpha;
        r.records[1].maskMode = c.maskMode;
        r.Add(other, 0, 10, 0, 10, 10);
        LinearColorSpace linear;
        if (c.linear)
            SetIColorSpace(&linear);
        Batch(r, c.canvasAlpha, clear);
        SetIColorSpace(nullptr);
        EXPECT_EQ(VertexCount(), c.drawn ? 12u : 8u) << c.name;
        // the elements on either side of a left-out one draw in one run
        if (!c.drawn)
        {
            // Not checked for drawn cases, where the count depends on the material: a middle of
            // the neighbours' material joins their run, one of the clear material splits it.
            EXPECT_EQ(BatchCount(), 1) << c.name;
        }
    }
}
TEST_F(CanvasBatchingTest, AMaskThatWritesNoColourAndHasNothingDrawnInsideIsLeftOutWithItsRestore)
{
    const int clear = 9, other = 1, mask = 5, unmask = 6;
    // What lies between an element before and one after, all over the same pixels but 'o': 'm' a mask's
    // stencil write, 'M' one that shows its graphic, 'p' a restore, 'f' a row faded out, 'g' one faded out
    // of another material (which may draw), 'r' a row drawn, 'o' an element drawn elsewhere on the screen.
    const struct
    {
        const char* name;
        const char* inside;
        uint32_t vertices; // drawn, the elements on either side included
    } cases[] = {
        {"an empty mask", "mp", 8},
        {"its rows faded out with it", "mffp", 8},
        {"masks inside masks, all empty", "mmfpmpp", 8},
        {"an element elsewhere sorted between", "mop", 12},
        {"a row drawn inside", "mrp", 20},
        {"a row of another material faded out", "mgp", 20},
        {"a row drawn inside the outer of two", "mmpfrp", 20},
        {"a mask that shows its graphic", "Mp", 16},
    };
    for (const auto& c : cases)
    {
        BatchRecords r;
        r.Add(other, 0, 0, 0, 10, 10);
        // Letters are added in hierarchy order, and each mask letter needs its own 'p' later in
        // the string to close it.
        for (const char* k = c.inside; *k != 0; ++k)
        {
            const bool masking = *k == 'm' || *k == 'M' || *k == 'p';
            // 'f' and 'g' both get alpha 0 below and differ just in material, which is why 'g'
            // still counts as drawn and keeps its mask. The mask materials are not the clear one,
            // so an empty mask goes by its colorless flag, not by the alpha rule.
            r.Add(*k == 'p' ? unmask : masking ? mask : *k == 'f' ? clear : other, 0, *k == 'o' ? 100 : 5, 0, 10, 10);
            UIRenderRecord& record = r.records.back();
            record.maskMode = *k == 'p' ? 2 : masking ? 1 : 0;
            record.colorless = *k == 'm' || *k == 'p';
            record.alpha = *k == 'f' || *k == 'g' ? 0 : 1;
        }
        r.Add(other, 0, 10, 0, 10, 10);
        Batch(r, 1, clear);
        // Every element has four vertices. In "mmpfrp" the inner pair and the faded row go, while
        // the outer mask, the drawn row, the restore and the two outside elements stay: 5 x 4 =
        // 20.
        EXPECT_EQ(VertexCount(), c.vertices) << c.name;
    }
}
} // namespace
