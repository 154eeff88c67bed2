/*
 * Checks the packing arithmetic on bare sizes, with no texture or device capability involved.
 * Three tests run LayoutAtlas and read back the sizes, placements and rectangles it writes into
 * the items; the last one calls AtlasNode::Insert directly on a 64 x 64 root.
 */
#include <gtest/gtest.h>

#include "Runtime/Sprites/TextureAtlas.h"

namespace
{
std::vector<AtlasLayoutItem> Items(std::initializer_list<std::pair<int, int>> sizes)
{
    std::vector<AtlasLayoutItem> items;
    for (auto [w, h] : sizes)
    {
        AtlasLayoutItem item;
        item.width = w;
        item.height = h;
        items.push_back(item);
    }
    return items;
}

// The comparisons are strict, so images that only share an edge do not overlap. Image sizes are
// used rather than node sizes, which leaves padding out of the check.
bool Overlap(const AtlasLayoutItem& a, const AtlasLayoutItem& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
} // namespace

TEST(TextureAtlas, FourSquaresFillAnAtlasOfTwiceTheirSide)
{
    std::vector<AtlasLayoutItem> items = Items({{64, 64}, {64, 64}, {64, 64}, {64, 64}});
    AtlasLayout layout;
    ASSERT_TRUE(LayoutAtlas(items, 2048, 0, false, layout));
    EXPECT_EQ(128, layout.width);
    EXPECT_EQ(128, layout.height);
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_FLOAT_EQ(0.5f, items[i].rect.width);
        EXPECT_FLOAT_EQ(0.5f, items[i].rect.height);
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Overlap(items[i], items[j]));
    }
}

TEST(TextureAtlas, OversizedImagesAreHalvedAndLeaveTheCompressedPath)
{
    std::vector<AtlasLayoutItem> items = Items({{4096, 256}});
    AtlasLayout layout;
    ASSERT_TRUE(LayoutAtlas(items, 1024, 0, true, layout));
    EXPECT_EQ(1024, items[0].width);
    EXPECT_EQ(256, items[0].height);
    EXPECT_FALSE(layout.compressed);
    // The area of 1024 x 256 starts the search at 512 x 512. The image is too wide for that, so
    // the height doubles first and the width after it.
    EXPECT_EQ(1024, layout.width);
}

TEST(TextureAtlas, TooMuchForTheLimitIsReducedUntilItFits)
{
    // Five 64 x 64 images cannot share a 128 x 128 atlas, nor can five of 48: every round shrinks them
    // to three quarters.
    std::vector<AtlasLayoutItem> items = Items({{64, 64}, {64, 64}, {64, 64}, {64, 64}, {64, 64}});
    AtlasLayout layout;
    ASSERT_TRUE(LayoutAtlas(items, 128, 0, false, layout));
    EXPECT_EQ(128, layout.width);
    EXPECT_EQ(128, layout.height);
    // 64 becomes 48 and then 36. Three images of 36 take 108 of the 128 pixels in a row, so two
    // rows hold all five.
    EXPECT_EQ(36, items[0].width);
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_LE(items[i].x + items[i].width, 128);
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Overlap(items[i], items[j]));
    }
}

TEST(TextureAtlas, PaddingAndBlockAlignmentOfTheSplits)
{
    AtlasNode root(0, 0, 64, 64);
    AtlasNode* first = root.Insert(10, 10, 2, true);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0, first->x);
    // The first image took the 12 x 12 corner of a strip 12 pixels high, so this one lands beside
    // it at x 12, y 0.
    AtlasNode* second = root.Insert(10, 10, 2, true);
    ASSERT_NE(nullptr, second);
    // Cuts of 12 pixels are rounded up to 12, a multiple of 4; an image never lands off the block grid.
    EXPECT_EQ(0, int(second->x) % 4);
    EXPECT_EQ(0, int(second->y) % 4);
    EXPECT_EQ(nullptr, root.Insert(70, 10, 0, false));
}
