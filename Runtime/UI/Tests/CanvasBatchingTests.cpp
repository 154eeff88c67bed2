#include <gtest/gtest.h>

#include <vector>

#include "Runtime/UI/CanvasBatching.h"

namespace
{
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
    const std::vector<UIVertex> quad(4);
    // Two images of material 1 apart, a text of material 2 between them in the hierarchy overlapping neither.
    std::vector<UIRenderRecord> records = {BatchRecord(1, 0, 0, 0, 10, 10, quad), BatchRecord(2, 0, 20, 0, 10, 10, quad),
                                           BatchRecord(1, 0, 40, 0, 10, 10, quad)};
    std::vector<const UIRenderRecord*> sorted;
    CanvasBatcher::SortRecords(records.data(), 3, sorted);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0], &records[0]);
    EXPECT_EQ(sorted[1], &records[2]);
    EXPECT_EQ(sorted[2], &records[1]);

    // An image of material 1 over the text goes after it.
    records[2].rect = Rectf(25, 5, 10, 10);
    CanvasBatcher::SortRecords(records.data(), 3, sorted);
    EXPECT_EQ(sorted[0], &records[0]);
    EXPECT_EQ(sorted[1], &records[1]);
    EXPECT_EQ(sorted[2], &records[2]);

    // Records without vertices or material take no part.
    records[1].material = 0;
    records[2].vertexCount = 0;
    CanvasBatcher::SortRecords(records.data(), 3, sorted);
    EXPECT_EQ(sorted.size(), 1u);
}
} // namespace
