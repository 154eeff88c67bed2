/*
 * Checks the order in which forward-pass items and replacement items are drawn. The forward tests
 * build object data and items that refer to it by index, then ask the opaque and transparent
 * sorters which of two items goes first. Those sorters are also the reference for two other routes
 * to the same order, the packed sort keys and ForwardItemsInOrder, which must agree with them on
 * generated or hand-made lists. The remaining tests pin the bit layout of pass words and the order
 * of replacement items, NaN distances included.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/Tests/CameraTestEnvironment.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"

namespace
{
// Two objects made here are identical, so a single changed field settles a comparison between
// them. Lightmap index 255 leaves room below it for the case that sets 3 and expects to draw
// first.
RenderObjectData QueuedObject()
{
    RenderObjectData data = {};
    data.queue = 2000;
    data.lightmapIndex = 255;
    data.subShaderIndex = -1;
    return data;
}

// Takes both the object and the item's pass word, because some sort keys are object fields and
// others are bits of the word.
typedef std::function<void(RenderObjectData&, uint32_t&)> Change;

struct OrderCase
{
    const char* name;
    Change first;  // makes item 0 differ
    Change second; // makes item 1 differ
    // Whether item 0 draws before item 1 in each order (and never the other way round).
    bool opaqueFirst;
    // Separate from the opaque answer because distance and queue tag run in opposite directions in
    // the two orders.
    bool transparentFirst;
};

// Leaves an item at the baseline, so that the other item's change is what decides.
void None(RenderObjectData&, uint32_t&) {}

// Some cases set two fields that pull opposite ways to show which ranks higher. With sorting order
// 1 against 0, item 0 draws last although its queue, 1000 against 2000, would put it first. With
// static batch 7 against 0 it draws first in spite of its higher slot, 5.
TEST(RenderQueueOrder, EachKeyDecidesInItsPlace)
{
    // A compile-time constant, so the lambdas below can use it without a capture and still convert
    // to Change like the others.
    const uint32_t kFirst = ForwardPassItem::kFirstPassBit;
    // Distances here are negative and nearer objects have the larger value: -1 draws before -9
    // when opaque. A fudge of 2 turns -4 into -6, which falls behind -5 in the opaque order and
    // ahead of it in the transparent one. In the shared-batch case slots 1 and 0 are ignored, and
    // pass index 0 goes before 1.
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
        // Each item is an object index and a pass word. A word of 0 means pass index 0 with the
        // first-pass and multi-pass bits clear.
        ForwardPassItem items[2] = {{0, 0}, {1, 0}};
        c.first(objects[0], items[0].passWord);
        c.second(objects[1], items[1].passWord);
        // Items carry no object fields, so each sorter needs the object array to look them up by
        // index. The array must outlive the sorter.
        ForwardOpaqueSorter opaque{objects};
        ForwardTransparentSorter transparent{objects};
        EXPECT_EQ(opaque(items[0], items[1]), c.opaqueFirst);
        // Asking the other way round catches a comparison that answers true both times, and a tie,
        // which answers false both times.
        EXPECT_EQ(opaque(items[1], items[0]), !c.opaqueFirst);
        EXPECT_EQ(transparent(items[0], items[1]), c.transparentFirst);
        EXPECT_EQ(transparent(items[1], items[0]), !c.transparentFirst);
    }
}

TEST(RenderQueueOrder, AnUnorderedDistanceDrawsAfterEveryNumberSoTheOrderStaysStrict)
{
    // Distances 1 and 2 with an unordered one between them in the list: "neither first" against both
    // numbers would make the order break transitivity, which the sort may not be handed.
    RenderObjectData objects[3] = {QueuedObject(), QueuedObject(), QueuedObject()};
    objects[0].sortDistance = 1;
    objects[1].sortDistance = std::nanf("");
    objects[2].sortDistance = 2;
    const ForwardPassItem one{0, 0}, nan{1, 0}, two{2, 0};
    ForwardOpaqueSorter opaque{objects};
    ForwardTransparentSorter transparent{objects};
    for (const ForwardPassItem& item : {one, nan, two})
    {
        // std::sort requires false when an item is compared with itself, and this must hold for
        // NaN too.
        EXPECT_FALSE(opaque(item, item));
        EXPECT_FALSE(transparent(item, item));
    }
    for (const ForwardPassItem& number : {one, two})
    {
        // NaN goes last in both orders: reversing the direction of the distance must not move it
        // to the front.
        EXPECT_TRUE(opaque(number, nan));
        EXPECT_FALSE(opaque(nan, number));
        EXPECT_TRUE(transparent(number, nan));
        EXPECT_FALSE(transparent(nan, number));
    }
    EXPECT_TRUE(opaque(two, one)) << "nearest first";
    EXPECT_TRUE(transparent(one, two)) << "farthest first";

    // A list with unordered distances sorts without leaving its range.
    std::vector<RenderObjectData> many(200, QueuedObject());
    std::vector<ForwardPassItem> items;
    for (int i = 0; i < 200; ++i)
    {
        // Every third distance is NaN, 67 of the 200; the others are distinct negative numbers.
        many[size_t(i)].sortDistance = i % 3 == 0 ? std::nanf("") : float(-i);
        items.push_back({i, 0});
    }
    std::sort(items.begin(), items.end(), ForwardOpaqueSorter{many.data()});
    std::sort(items.begin(), items.end(), ForwardTransparentSorter{many.data()});
    std::vector<bool> seen(200);
    for (const ForwardPassItem& item : items)
        seen[size_t(item.objectIndex)] = true;
    // 200 different indices among 200 items mean that neither sort lost or duplicated one.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 200);
}

// Shaders and materials with chosen ids of both signs, outside the id map.
class RenderQueueKeys : public CameraTest
{
protected:
    // Sets the id directly, so a test can choose its sign and size. The fixture keeps the pointer
    // and deletes the object, so callers must not.
    template<class T>
    T* MakeWithID(int classID, InstanceID id)
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        object->SetInstanceID(id);
        made.push_back(object);
        return object;
    }
    // GoogleTest runs this even after a fatal failure in the test body, so the objects are
    // released then as well.
    void TearDown() override
    {
        for (Object* object : made)
            Object::DeleteObject(object);
        CameraTest::TearDown();
    }
    std::vector<Object*> made;
};

// Lists of many ties and near-ties in every key: the packed keys put the items in the sorters' order.
TEST_F(RenderQueueKeys, PackedKeysSortAsTheSorters)
{
    const Shader* shaders[] = {nullptr, MakeWithID<Shader>(ClassID(Shader), -30),
                               MakeWithID<Shader>(ClassID(Shader), 12), MakeWithID<Shader>(ClassID(Shader), 5000000)};
    const Material* materials[] = {nullptr, MakeWithID<Material>(ClassID(Material), -7),
                                   MakeWithID<Material>(ClassID(Material), 3)};
    // Values that are awkward to pack as bits: 0.0f and -0.0f compare equal but differ in their
    // sign bit, 1e-40f is subnormal, and -INFINITY is the lowest value a float can hold.
    const float distances[] = {0.0f, -0.0f, -1.5f, 2.0f, 1e30f, -INFINITY, 1e-40f};
    // The fixed seed gives the same lists on each run, so a failing round can be repeated.
    std::mt19937 random(11);
    // Returns 0 to n - 1. The small ranges used below are what make ties frequent.
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<RenderObjectData> objects(size_t(1 + pick(120)), QueuedObject());
        std::vector<ForwardPassItem> items;
        for (size_t i = 0; i < objects.size(); ++i)
        {
            RenderObjectData& o = objects[i];
            o.sortingLayerValue = int16_t(pick(3) - 1);
            // Gives -32768, -32767, 32766 or 32767, the ends of int16_t, where a mistake in
            // packing a signed value would show as a wrong order.
            o.sortingOrder = int16_t(pick(2) == 0 ? -32768 + pick(2) : 32767 - pick(2));
            o.queue = int16_t(2000 + pick(2) * 1000);
            o.sortDistance = distances[pick(7)];
            o.lightmapIndex = uint16_t(pick(2) == 0 ? 0 : 65535 - pick(2));
            o.renderQueueTag = uint16_t(pick(2) * 65535);
            o.staticBatchIndex = pick(2) == 0 ? 0 : (pick(2) == 0 ? -5 : 9);
            o.materialIndex = int16_t(pick(3) - 1);
            o.shader = const_cast<Shader*>(shaders[pick(4)]);
            o.material = const_cast<Material*>(materials[pick(3)]);
            const int passes = 1 + pick(3);
            // Pass indices come out as 0 or 1, then 100 or 101, then 200 or 201. An object's items
            // therefore differ from one another, and the largest index still fits in the eight
            // bits below the light mode.
            for (int j = 0; j < passes; ++j)
                items.push_back({int32_t(i), MakeForwardPassWord(j * 100 + pick(2), kLightModeForwardBase, j == 0, passes > 1)});
        }
        for (bool opaque : {true, false})
        {
            SCOPED_TRACE(opaque ? "opaque" : "transparent");
            // Sorts a copy, because the keys made below refer to positions in the unsorted list.
            std::vector<ForwardPassItem> expected = items;
            if (opaque)
                std::sort(expected.begin(), expected.end(), ForwardOpaqueSorter{objects.data()});
            else
                std::sort(expected.begin(), expected.end(), ForwardTransparentSorter{objects.data()});
            std::vector<ForwardSortKey> keys;
            // Each key is given its item's position k, and GetPosition returns it after sorting,
            // so the keys can be sorted without moving the items.
            for (size_t k = 0; k < items.size(); ++k)
            {
                const RenderObjectData& o = objects[size_t(items[k].objectIndex)];
                keys.push_back(opaque ? MakeForwardOpaqueSortKey(o, items[k].passWord, uint32_t(k))
                                      : MakeForwardTransparentSortKey(o, items[k].passWord, uint32_t(k)));
            }
            std::sort(keys.begin(), keys.end());
            size_t differing = 0;
            // std::sort is not stable, so comparing place by place relies on the sorters leaving
            // no two different items tied in these lists.
            for (size_t k = 0; k < keys.size(); ++k)
            {
                const ForwardPassItem& got = items[keys[k].GetPosition()];
                differing += got.objectIndex != expected[k].objectIndex || got.passWord != expected[k].passWord;
            }
            EXPECT_EQ(differing, 0u);
            // The in-order check agrees with the sorter, on the sorted list and on the made one.
            EXPECT_TRUE(ForwardItemsInOrder(objects.data(), expected.data(), expected.size(), opaque));
            // Neighbouring pairs are enough because the order is transitive. A tie counts as in
            // order, and so does a list of one item.
            bool madeInOrder = true;
            for (size_t k = 1; k < items.size(); ++k)
                madeInOrder = madeInOrder && !(opaque ? ForwardOpaqueSorter{objects.data()}(items[k], items[k - 1])
                                                      : ForwardTransparentSorter{objects.data()}(items[k], items[k - 1]));
            EXPECT_EQ(ForwardItemsInOrder(objects.data(), items.data(), items.size(), opaque), madeInOrder);
        }
    }
}

// Unordered distances decide nothing: where they tie, the in-order check follows the sorter too.
TEST(RenderQueueOrder, InOrderCheckFollowsTheSorterOnUnorderedDistances)
{
    std::vector<RenderObjectData> objects(4, QueuedObject());
    for (RenderObjectData& o : objects)
        o.sortDistance = std::nanf("");
    // Later objects first and second passes before first ones: in order only as far as the sorter sees.
    const std::vector<ForwardPassItem> items = {{3, ForwardPassItem::kFirstPassBit}, {1, 2}, {2, 0}, {0, 1}};
    for (bool opaque : {true, false})
    {
        // Worked out with the sorter instead of being written down, since the test is about
        // agreement and not about a particular answer.
        bool inOrder = true;
        for (size_t k = 1; k < items.size(); ++k)
            inOrder = inOrder && !(opaque ? ForwardOpaqueSorter{objects.data()}(items[k], items[k - 1])
                                          : ForwardTransparentSorter{objects.data()}(items[k], items[k - 1]));
        EXPECT_EQ(ForwardItemsInOrder(objects.data(), items.data(), items.size(), opaque), inOrder) << opaque;
    }
}

TEST(RenderQueueOrder, PassWordsCarryIndexModeAndObjectBits)
{
    ForwardPassItem item{0, MakeForwardPassWord(3, kLightModeForwardAdd, true, false)};
    // The word is 0x01000503: index 3 in the low byte, light mode value 5 from bit 8, and the
    // first-pass flag in bit 24.
    EXPECT_EQ(item.passWord, 3u | (5u << 8) | (1u << 24));
    EXPECT_EQ(item.GetPassIndex(), 3);
    EXPECT_EQ(item.GetLightMode(), kLightModeForwardAdd);
    EXPECT_TRUE(item.IsFirstPass());
    EXPECT_FALSE(item.IsMultiPass());
    // kLightModeAlways adds no bits here, so the word is index 1 plus the multi-pass flag in bit
    // 25, 0x02000001.
    EXPECT_EQ(MakeForwardPassWord(1, kLightModeAlways, false, true), 1u | (1u << 25));
}
TEST(ReplacementOrder, LayersThenSubShadersThenNearestFirstWithUnorderedDistancesLast)
{
    auto item = [](uint32_t sortingKey, int subShader, float distance, uint16_t tag) {
        return ReplacementRenderItem{distance, subShader, nullptr, nullptr, nullptr, 0, sortingKey, tag};
    };
    const float nan = std::nanf("");
    // The low 16 bits of the sorting key hold the layer, compared first and as a signed number,
    // and the bits above hold the order. So 0xFFFFu is layer -1 and sorts first, while 1u is layer
    // 1 and sorts after 0x10000u, which is layer 0 with order 1.
    std::vector<ReplacementRenderItem> items = {
        item(0, 0, 1, 0), item(0, 0, nan, 7), item(0, 0, 3, 0), item(0, 1, 9, 0), item(1, 0, 9, 0),
        item(0, 0, nan, 0), item(0, 0, 2, 0), item(0, 0, 2, 5), item(0x10000u, 0, 9, 0), item(0xFFFFu, 0, 9, 0)};
    const ReplacementItemSorter before;
    // A strict order: never an item before itself, and never both ways.
    for (const ReplacementRenderItem& a : items)
    {
        EXPECT_FALSE(before(a, a));
        for (const ReplacementRenderItem& b : items)
            EXPECT_FALSE(before(a, b) && before(b, a));
    }
    std::sort(items.begin(), items.end(), before);
    // Layer -1 first, then layer 0 (subshader 0: 3, 2 with the higher tag first, 2, 1, the unordered
    // ones; then subshader 1), then layer 0 with order 1, then layer 1.
    EXPECT_EQ(items[0].sortingKey, 0xFFFFu);
    // The larger value is the nearer one here as well, so 3 comes before 2 and 1.
    const float distances[] = {3, 2, 2, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(items[size_t(i + 1)].sortDistance, distances[i]) << i;
    EXPECT_EQ(items[2].renderQueueTag, 5);
    EXPECT_TRUE(std::isnan(items[5].sortDistance));
    EXPECT_TRUE(std::isnan(items[6].sortDistance));
    EXPECT_EQ(items[6].renderQueueTag, 0) << "unordered distances fall back to the tag";
    // This item has distance 9 yet follows even the NaN items of subshader 0, because the
    // subshader index is compared before the distance.
    EXPECT_EQ(items[7].subShaderIndex, 1);
    EXPECT_EQ(items[8].sortingKey, 0x10000u);
    EXPECT_EQ(items[9].sortingKey, 1u);
}
} // namespace
