#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"

// Red, green and blue from gamma to linear by the sRGB transfer function; alpha unchanged. Callers
// apply it while the project's colour space is linear.
inline ColorRGBAf GammaToLinearColor(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// The colour as shaders see it in the active colour space.
inline ColorRGBAf ToActiveColorSpace(const ColorRGBAf& c)
{
    return IsActiveColorSpaceLinear() ? GammaToLinearColor(c) : c;
}
