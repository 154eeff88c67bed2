#pragma once

#include "Platform/ProceduralKit/ProceduralPackage.h"

// Small packages for the tests, fuzz seeds and benchmarks of the kit and of the engine above it.
namespace ProceduralKit
{
// Input UIDs of the sample graph.
inline constexpr uint32_t kSampleSizeUID = 100;
inline constexpr uint32_t kSampleSeedUID = 101;
inline constexpr uint32_t kSampleTimeUID = 102;
inline constexpr uint32_t kSampleTintUID = 103;
inline constexpr uint32_t kSampleContrastUID = 104;
inline constexpr uint32_t kSampleImageUID = 105;
// Output UIDs: a colour (noise mixed with bricks and tinted) and a grey height (the noise through levels).
inline constexpr uint32_t kSampleDiffuseUID = 200;
inline constexpr uint32_t kSampleHeightUID = 201;

// One graph named "Bricks" with inputs "$outputsize" (int2, log2 16 × 16 by default), "$randomseed"
// (int1), "$time" (float1, shifts the noise), "tint" (float4), "contrast" (float1, the height's gamma)
// and, with image, "overlay" (an image multiplied into the diffuse output).
Graph MakeSampleGraph(bool image = false);
Package MakeSamplePackage(bool image = false);
} // namespace ProceduralKit
