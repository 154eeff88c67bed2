#pragma once

#include <cstdint>
#include <cstring>

// The fixed-function state a generated program emulates; the key of the back ends' program caches.
// Filled with 0xFF first so the entries of absent lights and stages hold defined bytes (a back end that
// keys by chosen fields may zero it instead).
struct FixedFunctionState
{
    enum Flags : uint16_t
    {
        kLighting = 1 << 0,
        kSeparateSpecular = 1 << 1,
        kAllLightsDirectional = 1 << 2,
        kPoints = 1 << 3,
        kNoVertexColor = 1 << 4,
        kColorMaterialAmbientDiffuse = 1 << 5,
        kColorMaterialEmission = 1 << 6,
        kNormalBound = 1 << 8,
    };

    uint32_t colorCombiners[8];
    uint32_t alphaCombiners[8];
    int32_t texGen[8];
    uint32_t lightTypes;      // four bits a light
    uint32_t texMatrixFlags;  // bit 2i: matrix or generation; bit 2i+1: projective
    uint16_t flags;
    uint8_t cubeStages;
    uint8_t stageCount;
    uint8_t lightCount;
    uint8_t fogMode;
    uint8_t alphaFunc;
    uint8_t padding;

    FixedFunctionState() { std::memset(static_cast<void*>(this), 0xFF, sizeof(*this)); }
    int LightType(int light) const { return int((lightTypes >> (4 * light)) & 0xF); }
    bool HasTexMatrix(int stage) const { return (texMatrixFlags >> (2 * stage)) & 1; }
    bool HasProjectiveMatrix(int stage) const { return (texMatrixFlags >> (2 * stage + 1)) & 1; }
    bool IsCube(int stage) const { return (cubeStages >> stage) & 1; }
    friend bool operator<(const FixedFunctionState& a, const FixedFunctionState& b)
    {
        return std::memcmp(&a, &b, sizeof(a)) < 0;
    }
};
