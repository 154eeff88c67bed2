/*
 * Converts colours channel by channel between sRGB and linear; ToActiveColorSpace asks for the
 * active space on each call and converts only when it is linear.
 */
#include "Runtime/Shaders/ColorSpaceConversion.h"

#include <cmath>

#include "Runtime/Math/Color.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"

bool IsActiveColorSpaceLinear() { return GetIColorSpace().GetActiveColorSpace() == kShaderLinearColorSpace; }

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    // The sRGB curve, taking 0.5 to about 0.214.
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    // From 1 upwards a plain power takes over; both formulas give 1 at 1, so there is no jump.
    return std::pow(value, 2.4f);
}

float LinearToGammaSpace(float value)
{
    // Negative input is cut to 0 here, whereas GammaToLinearSpace scales it.
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    // The exponent is the float nearest 0.41666, not 1/2.4: stored colours were made with it.
    const float p = std::pow(value, 0.41666f);
    if (value <= 1.0f)
        return 1.055f * p - 0.055f;
    return p;
}

ColorRGBAf GammaToLinearColor(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

ColorRGBAf LinearToGammaColor(const ColorRGBAf& c)
{
    return ColorRGBAf(LinearToGammaSpace(c.r), LinearToGammaSpace(c.g), LinearToGammaSpace(c.b), c.a);
}

ColorRGBAf ToActiveColorSpace(const ColorRGBAf& c)
{
    return IsActiveColorSpaceLinear() ? GammaToLinearColor(c) : c;
}
