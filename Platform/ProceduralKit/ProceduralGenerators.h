#pragma once

#include <cstdint>
#include <array>
#include <map>
#include <vector>

#include "Platform/ProceduralKit/ProceduralPackage.h"

// Evaluation of one graph into floating-point RGBA images. Only additions, multiplications, divisions,
// square roots and our own polynomial exp2/log2 are used (and the library is built without contraction
// into fused multiply-adds), so the same graph, inputs and seed give the same bits on every machine.
namespace ProceduralKit
{
struct Image4f
{
    int width = 0;
    int height = 0;
    std::vector<float> pixels; // RGBA, bottom row first, 0..1
};

// An image input's pixels as the host answered them: 8-bit RGBA, top row first.
struct InputImageView
{
    int width = 0;
    int height = 0;
    const uint8_t* rgba = nullptr;
};

// Asks the host for an image input at a size; false (or no pixels) leaves the input transparent black.
class ImageInputSource
{
public:
    virtual ~ImageInputSource() = default;
    virtual bool GetImage(uint32_t inputUID, int width, int height, InputImageView& out) = 0;
};

typedef std::map<uint32_t, std::array<float, 4>> InputValues;

inline constexpr int kMaxOutputSizeLog2 = 11;
// The output size a graph generates at: "$outputsize" holds log2 of width and height (default 8, clamped
// to 0..11).
void GetOutputSize(const Graph& graph, const InputValues& values, int& width, int& height);
// The seed "$randomseed" gives (0 when absent).
uint32_t GetRandomSeed(const Graph& graph, const InputValues& values);
// Bytes the evaluation holds at once.
uint64_t EstimateWorkingBytes(const Graph& graph, int width, int height);

// Evaluates every node in order; nodes[i] receives node i's image.
void EvaluateGraph(const Graph& graph, const InputValues& values, int width, int height, ImageInputSource& images,
                   std::vector<Image4f>& nodes);

// Deterministic helpers, exposed for the tests.
float KitExp2(float x);
float KitLog2(float x);
float KitPow(float x, float p);
float ValueNoise(float u, float v, int cells, uint32_t seed);
} // namespace ProceduralKit
