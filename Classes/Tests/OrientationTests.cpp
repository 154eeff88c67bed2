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
    const Case cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 2}, {3, 3, 4}, {4, 4, 8}, {5, 1, 1}, {-1, 1, 1}};
    for (const Case& c : cases)
    {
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
} // namespace
