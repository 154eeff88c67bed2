#pragma once

struct ColorRGBAf;

// sRGB and linear colour values. Users set sRGB colours; in a linear project red, green and blue (never
// alpha) are converted before they reach a sheet or a property block, and getters convert back.

enum ShaderColorSpace
{
    kShaderGammaColorSpace = 0,
    kShaderLinearColorSpace = 1,
};

// The project's active colour space, from its one source (IColorSpace, installed by the player
// settings' module; gamma without it).
bool IsActiveColorSpaceLinear();

float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);

// Red, green and blue converted; alpha as given.
ColorRGBAf GammaToLinearColor(const ColorRGBAf& color);
ColorRGBAf LinearToGammaColor(const ColorRGBAf& color);

// The colour as shaders see it in the active colour space.
ColorRGBAf ToActiveColorSpace(const ColorRGBAf& color);
