#include <gtest/gtest.h>

#include "Runtime/PlatformLayer/ScreenState.h"

namespace
{
TEST(PlatformScreenState, RequestsTakeTheShapeOfTheOrientation)
{
    PlatformScreenState portrait;
    RequestScreenOrientation(portrait, 1);
    RequestScreenResolution(portrait, 1024, 768);
    EXPECT_EQ(portrait.requestedWidth, 768);
    EXPECT_EQ(portrait.requestedHeight, 1024);
    SetSurfaceSizeAndOrientation(portrait, 640, 960, 1);
    EXPECT_EQ(portrait.width, 768) << "the engine sees the request after the next report";

    PlatformScreenState automatic;
    automatic.orientation = 3;
    RequestScreenOrientation(automatic, 5);
    RequestScreenResolution(automatic, 768, 1024);
    EXPECT_EQ(automatic.requestedWidth, 1024) << "automatic rotation fits the current orientation";
    EXPECT_EQ(automatic.requestedHeight, 768);

    PlatformScreenState pending;
    RequestScreenResolution(pending, 768, 1024);
    RequestScreenOrientation(pending, 4);
    EXPECT_EQ(pending.requestedWidth, 1024);
    EXPECT_EQ(pending.requestedHeight, 768);

    PlatformScreenState none;
    RequestScreenOrientation(none, 3);
    RequestScreenResolution(none, 0, 500);
    SetSurfaceSizeAndOrientation(none, 400, 300, 3);
    EXPECT_EQ(none.requestedWidth, 0) << "stored as asked";
    EXPECT_EQ(none.width, 400) << "and counted as no request";
    EXPECT_EQ(none.height, 300);
}

TEST(PlatformScreenState, TheSurfacesShapeCorrectsTheReportedOrientation)
{
    struct Case
    {
        int width, height, orientation, corrected;
    };
    const Case cases[] = {{2048, 1536, 1, 3}, {2048, 1536, 2, 4}, {1536, 2048, 3, 2}, {1536, 2048, 4, 1},
                          {800, 800, 1, 1},   {800, 800, 3, 3},   {1536, 2048, 1, 1}, {2048, 1536, 4, 4}};
    for (const Case& c : cases)
    {
        PlatformScreenState state;
        SetSurfaceSizeAndOrientation(state, c.width, c.height, c.orientation);
        EXPECT_EQ(state.orientation, c.corrected) << c.width << "x" << c.height << " " << c.orientation;
    }
}
} // namespace
