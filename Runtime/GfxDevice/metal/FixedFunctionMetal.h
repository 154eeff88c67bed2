#pragma once

#include <string>

#include "Runtime/GfxDevice/FixedFunctionState.h"

// Metal shading-language programs for the fixed-function state: the record keys them, the texts below
// are what the device compiles. Entry points "ffpMtlVProgMain" and "ffpMtlFShaderMain".

extern const char kMetalFFVertexEntry[];   // "ffpMtlVProgMain"
extern const char kMetalFFFragmentEntry[]; // "ffpMtlFShaderMain"

// One uniform of a generated program: its type and member names, its size and the built-in it reads
// (matrices: the per-draw matrix index; vectors: the built-in vector index).
struct MetalFFUniform
{
    const char* type;
    const char* member;
    int size;
    int builtin;
    bool matrix;
};
// The 53 vertex uniforms (1424 bytes) and the 5 fragment uniforms (80 bytes), in member order.
const MetalFFUniform* GetMetalFFVertexUniforms(int& count);
const MetalFFUniform* GetMetalFFFragmentUniforms(int& count);
enum
{
    kMetalFFVertexUniformBytes = 1424,
    kMetalFFFragmentUniformBytes = 80,
};

// Whether a stage below the stage count reads its texture through a supported combiner operation.
bool MetalUnitSamplesTexture(const FixedFunctionState& state, int stage);

// Header, vertex program and fragment program in one source; or the header and one of the two.
std::string GenerateMetalFixedFunctionSource(const FixedFunctionState& state);
std::string GenerateMetalFixedFunctionVertexSource(const FixedFunctionState& state);
std::string GenerateMetalFixedFunctionFragmentSource(const FixedFunctionState& state);

// One combiner assignment (part 0 rgba, 1 rgb, 2 alpha) and one operand.
void WriteMetalCombiner(std::string& out, int stage, uint32_t combiner, int part);
void WriteMetalCombinerSource(std::string& out, int stage, int part, int modifier, int source);

// The orders of the two program caches: the fields each text reads, compared in the cache's order.
struct MetalFFVertexKeyLess
{
    bool operator()(const FixedFunctionState& a, const FixedFunctionState& b) const;
};
struct MetalFFFragmentKeyLess
{
    bool operator()(const FixedFunctionState& a, const FixedFunctionState& b) const;
};
