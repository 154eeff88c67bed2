/*
 * Checks the orientation helpers and the choice of launch image against tables of expected
 * results. The orientation tests cover the mapping between interface and screen numbers, with its
 * fallback, and the way a view's sides and transform follow a turn. The launch image test builds
 * device descriptions by copying one phone and changing a few fields, so a different name can be
 * traced to those fields.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Classes/Orientation.h"

namespace
{
TEST(Orientation, InterfaceAndScreenOrientationsShareTheirNumbers)
{
    struct Case
    {
        int interfaceOrientation, screen, bit;
    };
    // The bit is 1 shifted left by the screen number less one, so screen 4 gives 8. The inputs 0,
    // 5 and -1 fall back to screen 1 and bit 1.
    const Case cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 2}, {3, 3, 4}, {4, 4, 8}, {5, 1, 1}, {-1, 1, 1}};
    for (const Case& c : cases)
    {
        // Zero is no case's expected bit, so a call that failed to write the bit could not pass on
        // a value left from the previous case.
        int bit = 0;
        EXPECT_EQ(ScreenOrientationForInterfaceOrientation(c.interfaceOrientation, &bit), c.screen);
        EXPECT_EQ(bit, c.bit) << c.interfaceOrientation;
    }
    EXPECT_EQ(InterfaceOrientationForScreenOrientation(3), 3);
    EXPECT_EQ(InterfaceOrientationForScreenOrientation(7), 1);
}

TEST(Orientation, AViewTurnedForAQuarterTurnSwapsItsSides)
{
    OrientedView view;
    view.width = 320;
    view.height = 480;
    // The transform's b is the sine of the angle, hence 1 for a quarter turn. The same view then
    // goes in again at 480 by 320 and must come back to 320 wide, so the earlier turn has to be
    // taken into account.
    OrientViewForController(1, view, 3);
    EXPECT_FLOAT_EQ(view.width, 480);
    EXPECT_FLOAT_EQ(view.height, 320);
    EXPECT_NEAR(view.transform.b, 1.0, 1e-9) << "a quarter turn";
    // Turned for the orientation the controller is in: the identity, and the sides back.
    OrientViewForController(3, view, 3);
    EXPECT_NEAR(view.transform.a, 1.0, 1e-9);
    EXPECT_NEAR(view.transform.b, 0.0, 1e-9);
    EXPECT_FLOAT_EQ(view.width, 320);
    // A half turn keeps them.
    OrientedView upside;
    upside.width = 320;
    upside.height = 480;
    OrientViewForController(1, upside, 2);
    EXPECT_FLOAT_EQ(upside.width, 320);
    EXPECT_FLOAT_EQ(upside.height, 480);
}

TEST(LaunchImage, TheNameFollowsTheDeviceTheScreenAndTheOrientation)
{
    struct Case
    {
        const char* what;
        LaunchScreenDevice device;
        int orientation;
        const char* name;
    };
    LaunchScreenDevice phone568;
    phone568.boundsHeight = 568;
    phone568.scale = 2;
    LaunchScreenDevice phone667 = phone568;
    phone667.boundsHeight = 667;
    phone667.scale = 3;
    LaunchScreenDevice phone736 = phone568;
    phone736.boundsWidth = 414;
    phone736.boundsHeight = 736;
    phone736.scale = 3;
    LaunchScreenDevice old480 = phone568;
    old480.boundsHeight = 480;
    old480.atLeast7 = old480.atLeast8 = false;
    LaunchScreenDevice tablet;
    tablet.phone = false;
    tablet.boundsWidth = 768;
    tablet.boundsHeight = 1024;
    tablet.scale = 2;
    // Only the storyboard name differs from phone568, so the empty result shows that it overrides
    // the image choice.
    LaunchScreenDevice storyboard = phone568;
    storyboard.launchStoryboard = "LaunchScreen";
    const Case cases[] = {
        {"568-point phone", phone568, 1, "LaunchImage-700-568h@2x"},
        {"667-point phone at scale 3", phone667, 1, "LaunchImage-800-667h@2x"},
        {"736-point phone upright", phone736, 1, "LaunchImage-800-Portrait-736h@3x"},
        {"736-point phone sideways", phone736, 3, "LaunchImage-800-Landscape-736h@3x"},
        {"480-point phone before 7", old480, 1, "LaunchImage@2x"},
        {"tablet held sideways", tablet, 3, "LaunchImage-700-Landscape@2x~ipad"},
        {"tablet upright", tablet, 1, "LaunchImage-700-Portrait@2x~ipad"},
        {"the launch file instead", storyboard, 1, ""},
    };
    for (const Case& c : cases)
    {
        // The longest names expected here have 33 characters, which fit with their terminator.
        char name[64];
        EXPECT_STREQ(LaunchImageName(c.device, c.orientation, name, sizeof(name)), c.name) << c.what;
    }
    EXPECT_FALSE(LaunchScreenRotates(phone568)) << "a portrait phone's splash stays upright";
}
} // namespace
