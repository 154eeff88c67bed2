#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

// One vertex of a camera-facing ribbon (24 bytes): position, colour, texture coordinate.
struct LineStripVertex
{
    Vector3f vert;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(LineStripVertex) == 24, "ribbon vertices are 24 bytes");

// The box the strip builder grows by the points: min x, y, z, then max x, y, z.
struct LineStripBounds
{
    float min[3];
    float max[3];
    // An empty box: +infinity minimum, -infinity maximum.
    void SetEmpty();
};

// Widths and colours of a line or trail, and the per-draw inputs of BuildLineStrip. The widths and the two
// colours are what the renderers serialize; the rest is filled by the caller before each build.
struct LineParameters
{
    LineStripVertex* outVertices = nullptr;  // 2 x count vertices
    LineStripBounds* bounds = nullptr;       // grown in place
    const uint32_t* gradient = nullptr;      // five packed colours along the line, or null
    ColorRGBA32 color1{0, 0, 0, 0};
    ColorRGBA32 color2{0, 0, 0, 0};
    Matrix4x4f cameraTransform = Matrix4x4f::identity;
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth");
        transfer.Transfer(endWidth, "endWidth");
        transfer.Transfer(color1, "m_StartColor");
        transfer.Transfer(color2, "m_EndColor");
    }
};

// Writes two vertices per point into params.outVertices, pushed apart sideways in the space of
// params.cameraTransform by half the interpolated width, and grows params.bounds by the untransformed points.
// count must be at least 2.
void BuildLineStrip(const LineParameters& params, const Vector3f* points, int count);

// The colour at t (0..1) of five packed colours, interpolated in 8-bit integer steps.
ColorRGBA32 SampleLineGradient(const uint32_t gradient[5], float t);
