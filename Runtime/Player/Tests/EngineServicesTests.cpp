/*
 * Checks vertex welding, the copying of input events and the fixed platform answers. The tests
 * need no graphics device or loaded plugin; each builds its input in place and compares whole
 * arrays, so a change in order fails as well as a wrong value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/NativePlugins.h"
#include "Runtime/Player/RuntimePlatform.h"
#include "Runtime/Player/VertexWelding.h"

namespace
{
DynamicArray<Vector3f> Positions(std::initializer_list<Vector3f> values)
{
    DynamicArray<Vector3f> positions;
    for (const Vector3f& value : values)
        positions.push_back(value);
    return positions;
}

// Copies into a std::vector, which can be compared with a literal list and is printed when a check
// fails.
template<class T>
std::vector<T> Values(const DynamicArray<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}
} // namespace

TEST(WeldVertices, DuplicatesMergeIntoTheirFirstOccurrenceAndIndicesFollow)
{
    const Vector3f a(1, 2, 3), b(4, 5, 6), c(7, 8, 9);
    DynamicArray<Vector3f> positions = Positions({a, b, a, c});
    DynamicArray<uint16_t> indices, remap;
    for (uint16_t i : {0, 1, 2, 2, 3, 0})
        indices.push_back(i);
    ASSERT_TRUE(WeldVertices(positions, indices, remap));
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_TRUE(positions[0] == a && positions[1] == b && positions[2] == c);
    // remap is indexed by the old position: the second a goes to 0, and c moves from 3 to 2
    // because one vertex before it was dropped.
    EXPECT_EQ(Values(remap), (std::vector<uint16_t>{0, 1, 0, 2}));
    EXPECT_EQ(Values(indices), (std::vector<uint16_t>{0, 1, 0, 0, 2, 0}));
}

TEST(WeldVertices, SignedZerosMergeAndDistinctOrEmptyInputChangesNothing)
{
    // 0 and -0.0f compare equal although their bits differ, so a byte-wise comparison would keep
    // both vertices.
    DynamicArray<Vector3f> zeros = Positions({Vector3f(0, 0, 0), Vector3f(-0.0f, 0, -0.0f)});
    DynamicArray<uint16_t> indices, remap;
    EXPECT_TRUE(WeldVertices(zeros, indices, remap));
    EXPECT_EQ(zeros.size(), 1u);

    DynamicArray<Vector3f> distinct = Positions({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(NAN, 0, 0), Vector3f(NAN, 0, 0)});
    indices.clear();
    for (uint16_t i : {3, 2, 1})
        indices.push_back(i);
    // False means that nothing was merged; remap is still filled, with each vertex mapped to
    // itself.
    EXPECT_FALSE(WeldVertices(distinct, indices, remap)) << "a NaN never matches";
    EXPECT_EQ(distinct.size(), 4u);
    EXPECT_EQ(Values(indices), (std::vector<uint16_t>{3, 2, 1}));
    EXPECT_EQ(Values(remap), (std::vector<uint16_t>{0, 1, 2, 3}));

    DynamicArray<Vector3f> empty;
    EXPECT_FALSE(WeldVertices(empty, indices, remap));
    // remap still held four entries from the call before, so this shows that it is cleared for
    // empty input.
    EXPECT_TRUE(remap.empty());
}

TEST(InputEvent, CopiesOwnTheirNameAndAssigningToItselfKeepsIt)
{
    InputEvent event;
    EXPECT_EQ(event.type, 11);
    EXPECT_EQ(event.commandName, nullptr);
    event.SetCommandName("Copy");
    event.keyCode = 99;

    InputEvent copy(event);
    ASSERT_NE(copy.commandName, nullptr);
    // Different pointers with equal text prove that the copy has its own string, so destroying one
    // event leaves the other's name intact.
    EXPECT_NE(copy.commandName, event.commandName);
    EXPECT_STREQ(copy.commandName, "Copy");
    EXPECT_EQ(copy.keyCode, 99);

    InputEvent& self = event;
    // An assignment that freed the old name before copying would read freed memory here.
    event = self;
    EXPECT_STREQ(event.commandName, "Copy");

    InputEvent unnamed;
    // The target holds "Copy" and key code 99 from above, so this shows that assignment clears an
    // old name and does not merge fields.
    copy = unnamed;
    EXPECT_EQ(copy.commandName, nullptr);
    EXPECT_EQ(copy.keyCode, 0);
}

TEST(EngineServices, PlatformAnswersAndPluginsWithoutADevice)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_EQ(GetDeviceType(), 1);
    EXPECT_FALSE(IsWebPlayerPlatform(GetRuntimePlatform()));
    CallPluginRenderEvents(1); // no device, no plugins: nothing happens
    EXPECT_TRUE(GetNativePlugins().empty());
}
