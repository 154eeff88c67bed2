#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "Runtime/Camera/RenderLoop.h"

namespace
{
RenderObjectData QueuedObject()
{
    RenderObjectData data = {};
    data.queue = 2000;
    data.lightmapIndex = 255;
    data.subShaderIndex = -1;
    return data;
}

typedef std::function<void(RenderObjectData&, uint32_t&)> Change;

struct OrderCase
{
    const char* name;
    Change first;  // makes item 0 differ
    Change second; // makes item 1 differ
    // Whether item 0 draws before item 1 in each order (and never the other way round).
    bool opaqueFirst;
    bool transparentFirst;
};

void None(RenderObjectData&, uint32_t&) {}

TEST(RenderQueueOrder, EachKeyDecidesInItsPlace)
{
    const uint32_t kFirst = ForwardPassItem::kFirstPassBit;
    const OrderCase cases[] = {
        {"lower sorting layer first in both",
         [](RenderObjectData& o, uint32_t&) { o.sortingLayerValue = -1; }, None, true, true},
        {"sorting order beats queue",
         [](RenderObjectData& o, uint32_t&) { o.sortingOrder = 1; o.queue = 1000; }, None, false, false},
        {"lower queue first",
         [](RenderObjectData& o, uint32_t&) { o.queue = 1999; }, None, true, true},
        {"nearer first when opaque, farther first when transparent",
         [](RenderObjectData& o, uint32_t&) { o.sortDistance = -1; },
         [](RenderObjectData& o, uint32_t&) { o.sortDistance = -9; }, true, false},
        {"opaque: the first pass beats distance; transparent: distance beats it",
         [](RenderObjectData& o, uint32_t& w) { o.sortDistance = -1; w |= kFirst; },
         [](RenderObjectData& o, uint32_t&) { o.sortDistance = -9; }, true, false},
        {"lower lightmap index first",
         [](RenderObjectData& o, uint32_t&) { o.lightmapIndex = 3; }, None, true, true},
        {"higher static batch first",
         [](RenderObjectData& o, uint32_t&) { o.staticBatchIndex = 7; o.materialIndex = 5; }, None, true, true},
        {"unbatched: lower slot first",
         [](RenderObjectData& o, uint32_t&) { o.materialIndex = 1; }, None, false, false},
        {"same static batch: slot number does not decide",
         [](RenderObjectData& o, uint32_t&) { o.staticBatchIndex = 2; o.materialIndex = 1; },
         [](RenderObjectData& o, uint32_t& w) { o.staticBatchIndex = 2; w |= 1; }, true, true},
        {"lower pass index first",
         None, [](RenderObjectData&, uint32_t& w) { w |= 2; }, true, true},
        {"opaque: higher queue tag first; transparent: lower",
         [](RenderObjectData& o, uint32_t&) { o.renderQueueTag = 4; }, None, true, false},
        {"a fudged (farther) object sorts after a near one when opaque",
         [](RenderObjectData& o, uint32_t&) { o.sortDistance = -4 - 2.0f; }, // distance -4, fudge 2
         [](RenderObjectData& o, uint32_t&) { o.sortDistance = -5; }, false, true},
    };
    for (const OrderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderObjectData objects[2] = {QueuedObject(), QueuedObject()};
        ForwardPassItem items[2] = {{0, 0}, {1, 0}};
        c.first(objects[0], items[0].passWord);
        c.second(objects[1], items[1].passWord);
        ForwardOpaqueSorter opaque{objects};
        ForwardTransparentSorter transparent{objects};
        EXPECT_EQ(opaque(items[0], items[1]), c.opaqueFirst);
        EXPECT_EQ(opaque(items[1], items[0]), !c.opaqueFirst);
        EXPECT_EQ(transparent(items[0], items[1]), c.transparentFirst);
        EXPECT_EQ(transparent(items[1], items[0]), !c.transparentFirst);
    }
}

TEST(RenderQueueOrder, EqualItemsAndUnorderedDistancesPutNeitherFirst)
{
    RenderObjectData objects[2] = {QueuedObject(), QueuedObject()};
    objects[1].sortDistance = std::nanf("");
    ForwardPassItem same{0, 0}, nan{1, 0};
    ForwardOpaqueSorter opaque{objects};
    ForwardTransparentSorter transparent{objects};
    EXPECT_FALSE(opaque(same, same));
    EXPECT_FALSE(transparent(same, same));
    EXPECT_FALSE(opaque(nan, nan));
    EXPECT_FALSE(opaque(same, nan));
    EXPECT_FALSE(opaque(nan, same));
    EXPECT_FALSE(transparent(same, nan));
    EXPECT_FALSE(transparent(nan, same));

    // A list with unordered distances sorts without leaving its range.
    std::vector<RenderObjectData> many(200, QueuedObject());
    std::vector<ForwardPassItem> items;
    for (int i = 0; i < 200; ++i)
    {
        many[size_t(i)].sortDistance = i % 3 == 0 ? std::nanf("") : float(-i);
        items.push_back({i, 0});
    }
    std::sort(items.begin(), items.end(), ForwardOpaqueSorter{many.data()});
    std::sort(items.begin(), items.end(), ForwardTransparentSorter{many.data()});
    std::vector<bool> seen(200);
    for (const ForwardPassItem& item : items)
        seen[size_t(item.objectIndex)] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 200);
}

TEST(RenderQueueOrder, PassWordsCarryIndexModeAndObjectBits)
{
    ForwardPassItem item{0, MakeForwardPassWord(3, kLightModeForwardAdd, true, false)};
    EXPECT_EQ(item.passWord, 3u | (5u << 8) | (1u << 24));
    EXPECT_EQ(item.GetPassIndex(), 3);
    EXPECT_EQ(item.GetLightMode(), kLightModeForwardAdd);
    EXPECT_TRUE(item.IsFirstPass());
    EXPECT_FALSE(item.IsMultiPass());
    EXPECT_EQ(MakeForwardPassWord(1, kLightModeAlways, false, true), 1u | (1u << 25));
}
} // namespace
