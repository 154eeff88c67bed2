#pragma once

#include <cstdint>
#include <cstring>

#include "Foundation/Strings/EngineString.h"
#include "Runtime/GfxDevice/FixedFunctionState.h"

struct TextureUnitState;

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
