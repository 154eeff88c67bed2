#pragma once

#include <cstdint>
#include <cstring>

#include "Foundation/Strings/EngineString.h"

struct TextureUnitState;

// The fixed-function state a generated program emulates; the key of the program and shader caches.
// Filled with 0xFF first so the entries of absent lights and stages hold defined bytes.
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

// What the key is built from: the device's fixed-function state at the draw.
struct FixedFunctionInputs
{
    bool lighting = false;
    bool separateSpecular = false;
    int colorMaterial = 0;          // 1 emission, 2 ambient and diffuse
    int lightCount = 0;
    const int* lightTypes = nullptr; // lightCount entries
    bool noVertexColor = false;
    int stageCount = 0;
    const TextureUnitState* units = nullptr; // stageCount entries
    int fogMode = 0;
    int alphaFunc = -1;
    bool alphaTestByExtension = false;
    bool points = false;
};

void BuildFixedFunctionState(const FixedFunctionInputs& inputs, FixedFunctionState& out);

// The key with only the fields the vertex text (or the fragment text) reads: the shader caches' keys.
FixedFunctionState VertexShaderKey(const FixedFunctionState& state);
FixedFunctionState FragmentShaderKey(const FixedFunctionState& state);

// The GLSL texts of a key; glslVersion 300 or more gives OpenGL ES 3 texts.
void GenerateFixedFunctionVertexGLSL(EngineString& out, const FixedFunctionState& state, int glslVersion);
void GenerateFixedFunctionFragmentGLSL(EngineString& out, const FixedFunctionState& state, int glslVersion);
// One combiner line: target 0 the whole colour, 1 rgb, 2 alpha.
void EmitCombiner(EngineString& out, int stage, uint32_t combiner, int target);
void EmitCombinerOperand(EngineString& out, int stage, int target, uint32_t modifier, uint32_t source);
