#pragma once

// Between the window's interface orientations and the engine's screen orientations (the same numbers:
// 1 portrait, 2 upside down, 3 and 4 landscape), the rotation of each, and the turn that lays a view out
// for one orientation while the window stays in another.

struct AffineTransform
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// By the table 1..4 -> itself (enable bits 1, 2, 4, 8); anything else is 1 with bit 1.
int ScreenOrientationForInterfaceOrientation(int interfaceOrientation, int* enableBit = nullptr);
int InterfaceOrientationForScreenOrientation(int screenOrientation);
// 2: a half turn, 3: a quarter turn, 4: a quarter turn back, else the identity.
AffineTransform TransformForScreenOrientation(int screenOrientation);
AffineTransform TransformBetweenScreenOrientations(int from, int to);

// A view's transform and the size of its bounds.
struct OrientedView
{
    AffineTransform transform;
    float width = 0;
    float height = 0;
};
// Turns the view for the orientation while the controller's window is in its own: the new transform,
// and the bounds turned by the change (a quarter turn swaps the sides).
void OrientViewForController(int controllerInterfaceOrientation, OrientedView& view, int screenOrientation);

// The splash screen's choice of launch picture, for a device and screen: the picture's name (without
// ".png"), or empty when the launch interface file ("LaunchScreen") is shown instead.
struct LaunchScreenDevice
{
    bool phone = true;
    // The main screen's bounds in points and its scale.
    float boundsWidth = 320;
    float boundsHeight = 480;
    float scale = 1;
    // The system version is at least 7.0 / 8.0.
    bool atLeast7 = true;
    bool atLeast8 = true;
    // The orientations the application supports.
    bool portrait = true;
    bool portraitUpsideDown = true;
    bool landscapeRight = true;
    bool landscapeLeft = true;
    // The launch interface file's name.
    const char* launchStoryboard = "";
};
// Whether the splash turns with the device (every tablet, and the 736-point phone screen).
bool LaunchScreenRotates(const LaunchScreenDevice& device);
// The picture for the screen orientation (1..4).
const char* LaunchImageName(const LaunchScreenDevice& device, int screenOrientation, char* name, int size);
