/*
 * Checks how boxed values turn into int, float and bool, and that shuffling a list of fewer than
 * two entries leaves it as it was. The conversions depend on the kind held in the box and not on
 * whether the value looks like a number. None of these tests builds a scene.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Game/Backend/GSValue.h"
#include "Game/Corlith/Services/Useful.h"

using Corlith::Useful;

namespace
{
struct UsefulConversionCase
{
    const char* what;
    GSValue value;
    int32_t asInt;
    float asFloat;
};
} // namespace

TEST(UsefulConversions, FollowTheKindTable)
{
    // 4294967297 is 2^32 + 1, so its low 32 bits are 1, and 0xFFFFFFFF has all of them set, which
    // reads as -1 when signed. The float column keeps the full size. Refused kinds give 0 in both
    // columns.
    const std::vector<UsefulConversionCase> cases = {
        {"double truncated", GSValue(2.9), 2, 2.9f},
        {"negative double toward zero", GSValue(-2.9), -2, -2.9f},
        {"int32", GSValue(int(-7)), -7, -7.0f},
        {"int64 low 32 bits", GSValue(4294967297LL), 1, 4294967297.0f},
        {"int64 low bits signed", GSValue(0xFFFFFFFFLL), -1, 4294967295.0f},
        {"int64 small", GSValue(3LL), 3, 3.0f},
        {"float refused", GSValue(1.5f), 0, 0.0f},
        {"string of a digit", GSValue("5"), 0, 0.0f},
        {"bool", GSValue(true), 0, 0.0f},
        {"null", GSValue(), 0, 0.0f},
        {"unsigned 64", GSValue(5ULL), 0, 0.0f},
        {"double past int range", GSValue(3e9), INT32_MIN, 3e9f},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Useful::ObjectToInt(c.value), c.asInt) << c.what;
        EXPECT_EQ(Useful::ObjectToFloat(c.value), c.asFloat) << c.what;
    }
}

TEST(UsefulConversions, OnlyABoxedBoolIsTrue)
{
    EXPECT_TRUE(Useful::ObjectToBool(GSValue(true)));
    EXPECT_FALSE(Useful::ObjectToBool(GSValue(false)));
    EXPECT_FALSE(Useful::ObjectToBool(GSValue(1LL)));
    EXPECT_FALSE(Useful::ObjectToBool(GSValue("true")));
    EXPECT_FALSE(Useful::ObjectToBool(GSValue()));
}

TEST(UsefulShuffle, ShortListsDrawNothing)
{
    // No engine runs here: a draw would reach for the engine's generator and fail.
    std::vector<int> empty;
    Useful::Shuffle(empty);
    EXPECT_TRUE(empty.empty());
    std::vector<int> one = {42};
    Useful::Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{42});
}
