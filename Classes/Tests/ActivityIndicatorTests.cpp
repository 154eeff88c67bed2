/*
 * Checks an activity indicator as plain data, with nothing drawn. Showing fills the record with a
 * style and the middle of its parent, a new layout recentres it, and hiding frees it for another
 * show. A separate call turns the record, the parent's size and a time in seconds into square dots
 * in the caller's array and answers how many there are, so places, sizes and the lit dot can be
 * compared as numbers.
 */
#include <gtest/gtest.h>

#include "Classes/ActivityIndicator.h"

namespace
{
TEST(ActivityIndicatorRecord, ShownOnceCentredAndNotForANegativeStyle)
{
    ActivityIndicator none;
    EXPECT_FALSE(ShowActivityIndicator(none, 640, 480, -1)) << "the settings' default shows none";
    EXPECT_FALSE(none.shown);
    ActivityIndicatorDot dots[8];
    EXPECT_EQ(ActivityIndicatorDots(none, 640, 480, dots, 8), 0);

    ActivityIndicator indicator;
    ASSERT_TRUE(ShowActivityIndicator(indicator, 640, 480, 2));
    EXPECT_TRUE(indicator.animating);
    EXPECT_FLOAT_EQ(indicator.centerX, 320);
    EXPECT_FLOAT_EQ(indicator.centerY, 240);
    // The refused call must leave the record alone: the style stays 2 instead of becoming 0.
    EXPECT_FALSE(ShowActivityIndicator(indicator, 100, 100, 0)) << "a second show keeps the first";
    EXPECT_EQ(indicator.style, 2);
    LayoutActivityIndicator(indicator, 64, 32);
    EXPECT_FLOAT_EQ(indicator.centerX, 32);
    HideActivityIndicator(indicator);
    EXPECT_FALSE(indicator.shown);
    EXPECT_TRUE(ShowActivityIndicator(indicator, 64, 32, 0)) << "after hiding it can be shown again";
}

TEST(ActivityIndicatorRecord, ItsDotsRingTheCentreInsideTheParent)
{
    struct Case
    {
        int width, height, style, dotSize;
    };
    // Large for style 0, small otherwise; a small parent shrinks it, a tiny one draws nothing.
    const Case cases[] = {{640, 480, 0, 7}, {640, 480, 2, 4}, {64, 48, 0, 2}, {16, 16, 1, 0}};
    for (const Case& c : cases)
    {
        ActivityIndicator indicator;
        ShowActivityIndicator(indicator, c.width, c.height, c.style);
        ActivityIndicatorDot dots[8];
        const int count = ActivityIndicatorDots(indicator, c.width, c.height, dots, 8);
        // Size 0 in the table stands for no dots; with a count of 0 no array entry describes a
        // dot, so the checks below are skipped.
        if (c.dotSize == 0)
        {
            EXPECT_EQ(count, 0) << c.width;
            continue;
        }
        ASSERT_EQ(count, 8) << c.width;
        int lit = 0;
        for (const ActivityIndicatorDot& dot : dots)
        {
            EXPECT_EQ(dot.size, c.dotSize) << c.width;
            EXPECT_GE(dot.x, 0);
            EXPECT_LE(dot.x + dot.size, c.width);
            EXPECT_GE(dot.y, 0);
            EXPECT_LE(dot.y + dot.size, c.height);
            lit += dot.lit ? 1 : 0;
        }
        EXPECT_EQ(lit, 1);
        // y grows upwards here, so the larger y is the higher dot; dots 0 and 4 face each other
        // across the centre.
        EXPECT_GT(dots[0].y, dots[4].y) << "the lit dot is at the top";
        EXPECT_EQ(dots[0].x, dots[4].x);
    }
}

// The light goes round clockwise once a second, so a long wait never shows a still picture.
TEST(ActivityIndicatorRecord, ItsLightGoesRoundOnceASecond)
{
    ActivityIndicator indicator;
    ASSERT_TRUE(ShowActivityIndicator(indicator, 640, 480, 0));
    // The lit dot is the whole part of seconds times 8, modulo 8: 0.124 s gives 0.992, still dot
    // 0, 0.126 s gives 1.008, dot 1, and 23.3 s is 0.3 s into a turn, 2.4, dot 2.
    const struct
    {
        double seconds;
        int lit;
    } cases[] = {{0, 0}, {0.124, 0}, {0.126, 1}, {0.5, 4}, {0.99, 7}, {1.0, 0}, {23.3, 2}};
    for (const auto& c : cases)
    {
        ActivityIndicatorDot dots[8];
        ASSERT_EQ(ActivityIndicatorDots(indicator, 640, 480, dots, 8, c.seconds), 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(dots[i].lit, i == c.lit) << c.seconds << " s, dot " << i;
    }
    ActivityIndicatorDot dots[8];
    ActivityIndicatorDots(indicator, 640, 480, dots, 8, 0.25);
    EXPECT_GT(dots[2].x, dots[0].x) << "clockwise: a quarter turn from the top is on the right";
    EXPECT_FLOAT_EQ(ActivityIndicatorShade(indicator, true), 1.0f) << "style 0 is the large white one";
    indicator.style = 2;
    EXPECT_FLOAT_EQ(ActivityIndicatorShade(indicator, true), 0.5f) << "style 2 is grey";
    EXPECT_LT(ActivityIndicatorShade(indicator, false), ActivityIndicatorShade(indicator, true));
}
} // namespace
