#include "Classes/Orientation.h"

#include <cmath>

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
    return Concat(Invert(TransformForScreenOrientation(from)), TransformForScreenOrientation(to));
}

void OrientViewForController(int controllerInterfaceOrientation, OrientedView& view, int screenOrientation)
{
    const int current = ScreenOrientationForInterfaceOrientation(controllerInterfaceOrientation);
    const AffineTransform target = TransformBetweenScreenOrientations(current, screenOrientation);
    const AffineTransform change = Concat(Invert(view.transform), target);
    view.transform = target;
    const double w = view.width, h = view.height;
    view.width = float(std::fabs(w * change.a + h * change.c));
    view.height = float(std::fabs(w * change.b + h * change.d));
}
