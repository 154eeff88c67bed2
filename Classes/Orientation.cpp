/*
 * Turns orientation numbers into rotations and view bounds, and picks a launch picture's name from
 * a device description. OrientViewForController chains the pieces: the controller's number goes
 * through the 1..4 table, two rotations are composed into the new transform, and its difference
 * from the old one resizes the bounds. LaunchImageName stands apart and shares only
 * LaunchScreenRotates. Nothing is kept between calls.
 */
#include "Classes/Orientation.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
AffineTransform Rotation(double angle)
{
    AffineTransform t;
    t.a = std::cos(angle);
    t.b = std::sin(angle);
    t.c = -std::sin(angle);
    t.d = std::cos(angle);
    return t;
}

// First a, then b.
AffineTransform Concat(const AffineTransform& a, const AffineTransform& b)
{
    // Points are row vectors, x' = x*a + y*c + tx, so a stays on the left; its translation is
    // carried through b before b's own is added.
    AffineTransform r;
    r.a = a.a * b.a + a.b * b.c;
    r.b = a.a * b.b + a.b * b.d;
    r.c = a.c * b.a + a.d * b.c;
    r.d = a.c * b.b + a.d * b.d;
    r.tx = a.tx * b.a + a.ty * b.c + b.tx;
    r.ty = a.tx * b.b + a.ty * b.d + b.ty;
    return r;
}

AffineTransform Invert(const AffineTransform& t)
{
    const double determinant = t.a * t.d - t.b * t.c;
    if (determinant == 0)
        return t;
    AffineTransform r;
    r.a = t.d / determinant;
    r.b = -t.b / determinant;
    r.c = -t.c / determinant;
    r.d = t.a / determinant;
    // The old translation, negated and taken through the inverse turn, so r.a to r.d must be set
    // first.
    r.tx = -(t.tx * r.a + t.ty * r.c);
    r.ty = -(t.tx * r.b + t.ty * r.d);
    return r;
}
} // namespace

int ScreenOrientationForInterfaceOrientation(int interfaceOrientation, int* enableBit)
{
    static const int kOrientations[4] = {1, 2, 3, 4};
    static const int kBits[4] = {1, 2, 4, 8};
    const bool known = interfaceOrientation >= 1 && interfaceOrientation <= 4;
    if (enableBit != nullptr)
        *enableBit = known ? kBits[interfaceOrientation - 1] : 1;
    return known ? kOrientations[interfaceOrientation - 1] : 1;
}

int InterfaceOrientationForScreenOrientation(int screenOrientation)
{
    return screenOrientation >= 1 && screenOrientation <= 4 ? screenOrientation : 1;
}

AffineTransform TransformForScreenOrientation(int screenOrientation)
{
    const double pi = 3.14159265358979323846;
    switch (screenOrientation)
    {
    case 2: return Rotation(pi);
    case 3: return Rotation(pi / 2);
    case 4: return Rotation(-pi / 2);
    default: return AffineTransform();
    }
}

AffineTransform TransformBetweenScreenOrientations(int from, int to)
{
    // Undoes the first turn, then applies the second: 3 to 4 is a quarter turn back twice, a half
    // turn.
    return Concat(Invert(TransformForScreenOrientation(from)), TransformForScreenOrientation(to));
}

void OrientViewForController(int controllerInterfaceOrientation, OrientedView& view, int screenOrientation)
{
    const int current = ScreenOrientationForInterfaceOrientation(controllerInterfaceOrientation);
    const AffineTransform target = TransformBetweenScreenOrientations(current, screenOrientation);
    // Must be taken before view.transform is overwritten. Repeating a call with the same
    // orientations gives about the identity here, so the bounds are not swapped again.
    const AffineTransform change = Concat(Invert(view.transform), target);
    view.transform = target;
    const double w = view.width, h = view.height;
    // A quarter turn has a and d near 0, b = 1 and c = -1, so 320x480 becomes 480x320; fabs drops
    // the minus sign.
    view.width = float(std::fabs(w * change.a + h * change.c));
    view.height = float(std::fabs(w * change.b + h * change.d));
}

bool LaunchScreenRotates(const LaunchScreenDevice& device)
{
    return !device.phone || device.boundsHeight == 736 || device.boundsWidth == 736;
}

const char* LaunchImageName(const LaunchScreenDevice& device, int o, char* name, int size)
{
    name[0] = '\0';
    if (device.atLeast8 && device.phone && std::strcmp(device.launchStoryboard, "LaunchScreen") == 0)
        return name;
    const bool upright = device.portrait || device.portraitUpsideDown;
    const bool sideways = device.landscapeRight || device.landscapeLeft;
    const char* part = "";
    if (LaunchScreenRotates(device))
    {
        // An orientation the application does not support falls to one it does: o = 3 with only
        // portrait allowed gives "-Portrait".
        if ((o == 1 || o == 2) && upright)
            part = "-Portrait";
        else if ((o == 3 || o == 4) && sideways)
            part = "-Landscape";
        else
            part = upright ? "-Portrait" : "-Landscape";
    }
    const char* version = device.atLeast7 ? "-700" : "";
    if (!device.phone)
    {
        const float scale = device.scale > 2 ? 2 : device.scale;
        std::snprintf(name, size_t(size), "LaunchImage%s%s%s~ipad", version, part, scale <= 1 ? "" : "@2x");
        return name;
    }
    const float scale = device.scale > 3 ? 3 : device.scale;
    const char* suffix = scale <= 1 ? "" : scale > 2 ? "@3x" : "@2x";
    const char* height = "";
    auto either = [&](float points) { return device.boundsHeight == points || device.boundsWidth == points; };
    if (either(568))
        height = "-568h";
    else if (either(667))
    {
        height = "-667h";
        // At scale 3 this size takes "LaunchImage-800-667h@2x"; at scale 2 on system 7 or later,
        // "LaunchImage-700-667h@2x".
        if (device.scale > 2)
        {
            version = "-800";
            suffix = "@2x";
        }
    }
    else if (either(736))
    {
        height = "-736h";
        version = "-800";
    }
    std::snprintf(name, size_t(size), "LaunchImage%s%s%s%s", version, part, height, suffix);
    return name;
}
