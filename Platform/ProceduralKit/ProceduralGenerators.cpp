/*
 * Evaluates a graph of image operations on the CPU into RGBA float images. EvaluateGraph goes
 * through the nodes in stored order, settles each node's eight parameters, clears its image and
 * lets the function for its operation write the pixels. Blend, levels and colorize read finished
 * images by index, so a source must stand before the node that uses it. Output size and seed come
 * from inputs with reserved names, and parameters are bounded before use because they can hold any
 * float.
 */
#include "Platform/ProceduralKit/ProceduralGenerators.h"

#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>

namespace ProceduralKit
{
namespace
{
float Clamp01(float x) { return x > 0.0f ? (x > 1.0f ? 1.0f : x) : 0.0f; } // NaN gives 0

// Inputs may hold any float: NaN becomes 0 and the rest is clamped before the conversion.
int ToInt(float x, int lo, int hi)
{
    if (x != x)
        return lo <= 0 && hi >= 0 ? 0 : lo;
    // Bounds are tested as floats because converting a value outside int's range is undefined.
    // INT32_MAX rounds up to 2147483648 as a float, so the test has to include equality.
    if (x <= float(lo))
        return lo;
    if (x >= float(hi))
        return hi;
    return int(x);
}
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Unsigned arithmetic wraps by definition, so the same position and seed give the same value
// everywhere. The shifts carry high bits down into the low ones between multiplications.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float Lattice(int x, int y, int cells, uint32_t seed)
{
    // C++ remainders keep the sign: for 4 cells, -1 % 4 is -1, and adding 4 before the second
    // remainder gives 3. cells must be above zero.
    const int wx = ((x % cells) + cells) % cells; // wraps, so every output tiles
    const int wy = ((y % cells) + cells) % cells;
    // Uses the top 24 bits, which a float holds exactly, so the result lies in [0, 1) and cannot
    // round up to 1.
    return float(Hash(uint32_t(wx), uint32_t(wy), seed) >> 8) * (1.0f / 16777216.0f);
}

// The slope is zero at 0 and 1, which hides the cell borders in the noise. An input of 0.25 gives
// 0.15625.
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Integer and fractional part of a non-negative-or-negative coordinate without floorf's libm call.
void Split(float x, int& whole, float& fraction)
{
    if (!(x > -1.0e6f && x < 1.0e6f))
        x = 0.0f; // far offsets and NaN: the lattice wraps anyway
    whole = int(x);
    // Conversion cuts towards zero, so negative values need one step down: -1.25 becomes -1, then
    // -2, leaving a fraction of 0.75.
    if (float(whole) > x)
        --whole;
    fraction = x - float(whole);
}

struct Params
{
    float p[8];
};

// Starts from the node's own constants and replaces the bound ones, first choice the value set for
// the input, then the input's default. A binding to an unknown input keeps the constant.
// binding.param must be below 8.
Params BoundParams(const Node& node, const Graph& graph, const InputValues& values)
{
    Params params;
    std::memcpy(params.p, node.params, sizeof(params.p));
    for (const ParamBinding& binding : node.bindings)
    {
        auto it = values.find(binding.inputUID);
        if (it != values.end())
            params.p[binding.param] = it->second[binding.component];
        else if (const InputDef* input = [&]() -> const InputDef* {
                     for (const InputDef& i : graph.inputs)
                         if (i.uid == binding.inputUID)
                             return &i;
                     return nullptr;
                 }())
            params.p[binding.param] = input->defaults[binding.component];
    }
    return params;
}

// Leaves transparent black behind. The sizes are widened before multiplying, so the product is not
// formed in int.
void Fill(Image4f& out, int width, int height)
{
    out.width = width;
    out.height = height;
    out.pixels.assign(size_t(width) * size_t(height) * 4, 0.0f);
}

// Calls f row by row with the pixel's position, its centre in 0 to 1 coordinates and its four
// floats. At width 4 the centres are 0.125, 0.375, 0.625 and 0.875, so u and v do not reach 0 or
// 1.
template<class F>
void ForEachPixel(Image4f& out, F&& f)
{
    const float invW = 1.0f / float(out.width), invH = 1.0f / float(out.height);
    float* p = out.pixels.data();
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x, p += 4)
            f(x, y, (float(x) + 0.5f) * invW, (float(y) + 0.5f) * invH, p);
}

const InputDef* FindByName(const Graph& graph, const char* name)
{
    for (const InputDef& input : graph.inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

// A value that was set wins over the input's default.
float ValueOf(const InputDef& input, const InputValues& values, int component)
{
    auto it = values.find(input.uid);
    return it != values.end() ? it->second[component] : input.defaults[component];
}
} // namespace

float KitLog2(float x)
{
    // The negated test also catches NaN; zero, negatives and NaN all get the same floor.
    if (!(x > 0.0f))
        return -126.0f;
    // Splits x into m * 2^exponent, so the series only has to cover one octave: 8 is 0.5 * 2^4.
    int exponent = 0;
    const float m = std::frexp(x, &exponent); // exact: m in [0.5, 1)
    // log2(m) on [0.5, 1) through t = (m - 1) / (m + 1), an odd series in t.
    const float t = (m - 1.0f) / (m + 1.0f);
    const float t2 = t * t;
    // The factors are 2 / ln 2 divided by 1, 3, 5 and 7. For x = 8, t is -1/3 and the series about
    // -0.99998, which with the exponent 4 gives about 3.00002.
    const float series = t * (2.8853900f + t2 * (0.9617967f + t2 * (0.5770780f + t2 * 0.4121985f)));
    return float(exponent) + series;
}

float KitExp2(float x)
{
    // Very small results become 0, and the cap below keeps large ones from overflowing to
    // infinity.
    if (x < -126.0f)
        return 0.0f;
    if (x > 127.0f)
        x = 127.0f;
    int whole = 0;
    float fraction = 0.0f;
    // The polynomial is used only on [0, 1) and the whole part becomes a power of two: 2.5 splits
    // into 2 and 0.5, so the polynomial's result is scaled by 4.
    Split(x, whole, fraction);
    const float f = fraction;
    const float poly = 1.0f + f * (0.6931472f + f * (0.2402265f + f * (0.0555041f + f * (0.0096181f + f * 0.0013334f))));
    return std::ldexp(poly, whole);
}

float KitPow(float x, float p)
{
    // Zero and negative bases give 0 for any exponent, including 0.
    if (x <= 0.0f)
        return 0.0f;
    return KitExp2(p * KitLog2(x));
}

// Blends the four lattice values around the point, first along x and then along y. The right and
// upper neighbours wrap in Lattice, so opposite edges of the image meet.
float ValueNoise(float u, float v, int cells, uint32_t seed)
{
    int ix = 0, iy = 0;
    float fx = 0.0f, fy = 0.0f;
    Split(u * float(cells), ix, fx);
    Split(v * float(cells), iy, fy);
    const float sx = Smooth(fx), sy = Smooth(fy);
    const float a = Lerp(Lattice(ix, iy, cells, seed), Lattice(ix + 1, iy, cells, seed), sx);
    const float b = Lerp(Lattice(ix, iy + 1, cells, seed), Lattice(ix + 1, iy + 1, cells, seed), sx);
    return Lerp(a, b, sy);
}

void GetOutputSize(const Graph& graph, const InputValues& values, int& width, int& height)
{
    // Sizes are powers of two given by their exponent. Without a size input the image is 256 x
    // 256.
    int lw = 8, lh = 8;
    if (const InputDef* size = FindByName(graph, "$outputsize"))
    {
        lw = ToInt(ValueOf(*size, values, 0), -1, kMaxOutputSizeLog2 + 1);
        lh = ToInt(ValueOf(*size, values, 1), -1, kMaxOutputSizeLog2 + 1);
    }
    // Pulls the extra step allowed on either side back into range, so each side is between 1 and 1
    // << kMaxOutputSizeLog2 pixels.
    lw = lw < 0 ? 0 : (lw > kMaxOutputSizeLog2 ? kMaxOutputSizeLog2 : lw);
    lh = lh < 0 ? 0 : (lh > kMaxOutputSizeLog2 ? kMaxOutputSizeLog2 : lh);
    width = 1 << lw;
    height = 1 << lh;
}

uint32_t GetRandomSeed(const Graph& graph, const InputValues& values)
{
    const InputDef* seed = FindByName(graph, "$randomseed");
    // Negative seeds wrap to large unsigned values, -1 to 4294967295. A graph without the input
    // uses 0.
    return seed ? uint32_t(ToInt(ValueOf(*seed, values, 0), INT32_MIN, INT32_MAX)) : 0u;
}

uint64_t EstimateWorkingBytes(const Graph& graph, int width, int height)
{
    // Each node keeps a full image of four 4-byte floats per pixel. Ten nodes at 256 x 256 need
    // 10,485,760 bytes, and 64-bit arithmetic leaves room for large graphs.
    return uint64_t(graph.nodes.size()) * uint64_t(width) * uint64_t(height) * 16u;
}

namespace
{
// Adds up octaves of value noise: q[0] is the cell count, q[1] the octaves, q[2] the weight ratio
// between them, q[3] and q[4] the offset and q[5] a seed of the node's own. Cells double per
// octave, so 4 cells and 3 octaves use 4, 8 and 16.
void EvaluateNoise(Image4f& out, const float* q, uint32_t seed)
{
    const int cells = ToInt(q[0], 1, 256);
    const int octaves = ToInt(q[1], 1, 8);
    const uint32_t noiseSeed = seed ^ uint32_t(ToInt(q[5], INT32_MIN, INT32_MAX));
    ForEachPixel(out, [&](int, int, float u, float v, float* p) {
        float sum = 0.0f, amplitude = 1.0f, total = 0.0f;
        int c = cells;
        for (int o = 0; o < octaves; ++o, c *= 2)
        {
            // The octave number changes the seed, so the layers do not repeat one lattice at
            // different scales.
            sum += amplitude * ValueNoise(u + q[3], v + q[4], c, noiseSeed + uint32_t(o));
            total += amplitude;
            amplitude *= q[2];
        }
        // Dividing by the summed weights keeps the range independent of the octave count: a ratio
        // of 0.5 over 3 octaves sums to 1.75. A negative ratio can bring the sum to zero or below,
        // which gives black.
        const float n = total > 0.0f ? Clamp01(sum / total) : 0.0f;
        p[0] = p[1] = p[2] = n;
        p[3] = 1.0f;
    });
}

// Goes from the colour in q[0..3] to the one in q[4..7], along u in mode 0, from the centre
// outwards in mode 2 and along v otherwise.
void EvaluateGradient(Image4f& out, const Node& node, const float* q)
{
    ForEachPixel(out, [&](int, int, float u, float v, float* p) {
        float t = node.mode == 0 ? u : v;
        if (node.mode == 2)
        {
            const float dx = u - 0.5f, dy = v - 0.5f;
            // Reaches 1 at the middle of each edge; the corners, at about 1.41, are clamped.
            t = Clamp01(std::sqrt(dx * dx + dy * dy) * 2.0f);
        }
        for (int c = 0; c < 4; ++c)
            p[c] = Clamp01(Lerp(q[c], q[4 + c], t));
    });
}

void EvaluatePattern(Image4f& out, const Node& node, const float* q)
{
    // At least one cell, even when the parameter is NaN or negative.
    const int count = ToInt(q[0], 1, 1024);
    ForEachPixel(out, [&](int, int, float u, float v, float* p) {
        const int cx = int(u * float(count)), cy = int(v * float(count));
        float value = 0.0f;
        // Mode 0 is a checkerboard, mode 1 stripes across u, and other modes give bricks.
        if (node.mode == 0)
            value = float((cx + cy) & 1);
        else if (node.mode == 1)
            value = float(cx & 1);
        else
        {
            // Bricks: rows shifted by half a brick in turn, with mortar lines between.
            const float row = v * float(count);
            const float shifted = u * float(count) + ((int(row) & 1) ? 0.5f : 0.0f);
            const float fu = shifted - float(int(shifted)), fv = row - float(int(row));
            // Mortar takes the first 6% of a brick's width and the first 12% of a row's height.
            value = (fu < 0.06f || fv < 0.12f) ? 0.0f : 1.0f;
        }
        p[0] = p[1] = p[2] = value;
        p[3] = 1.0f;
    });
}

// Goes from the first source to the combined colour as opacity rises, so opacity 0 returns the
// first source. In mode 0 the combined colour is the second source, a plain crossfade. Screening
// 0.5 with 0.5 gives 0.75, and at half opacity 0.625. Alpha is treated like the colours.
void EvaluateBlend(Image4f& out, const Node& node, const float* q, const std::vector<Image4f>& nodes, int width)
{
    const float* a = nodes[node.sources[0]].pixels.data();
    const float* b = nodes[node.sources[1]].pixels.data();
    const float opacity = Clamp01(q[0]);
    ForEachPixel(out, [&](int x, int y, float, float, float* p) {
        // Images in one evaluation have the same size, so a pixel has the same index in source and
        // result.
        const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
        for (int c = 0; c < 4; ++c)
        {
            const float s = a[at + c], d = b[at + c];
            float r = d;
            if (node.mode == 1)
                r = s * d;
            else if (node.mode == 2)
                r = Clamp01(s + d);
            else if (node.mode == 3)
                r = 1.0f - (1.0f - s) * (1.0f - d);
            p[c] = Lerp(s, r, opacity);
        }
    });
}

void EvaluateLevels(Image4f& out, const Node& node, const float* q, const std::vector<Image4f>& nodes, int width)
{
    const float* a = nodes[node.sources[0]].pixels.data();
    const float range = q[1] - q[0];
    // A gamma of zero, below zero or NaN counts as 1.
    const float inverseGamma = q[2] > 0.0f ? 1.0f / q[2] : 1.0f;
    ForEachPixel(out, [&](int x, int y, float, float, float* p) {
        const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
        for (int c = 0; c < 3; ++c)
        {
            // Equal input limits would divide by zero, so they act as a hard threshold. With
            // limits 0.2 and 0.6 an input of 0.3 becomes 0.25, and gamma 2 then raises it to about
            // 0.5.
            float t = range != 0.0f ? Clamp01((a[at + c] - q[0]) / range) : (a[at + c] >= q[0] ? 1.0f : 0.0f);
            if (inverseGamma != 1.0f)
                t = KitPow(t, inverseGamma);
            p[c] = Clamp01(Lerp(q[3], q[4], t));
        }
        // Alpha passes through without adjustment.
        p[3] = a[at + 3];
    });
}

void EvaluateColorize(Image4f& out, const Node& node, const float* q, const std::vector<Image4f>& nodes, int width)
{
    const float* a = nodes[node.sources[0]].pixels.data();
    ForEachPixel(out, [&](int x, int y, float, float, float* p) {
        // Only the first channel of the source steers the mix; 0 gives the colour in q[0..3] and 1
        // the one in q[4..7].
        const float t = a[(size_t(y) * size_t(width) + size_t(x)) * 4];
        for (int c = 0; c < 4; ++c)
            p[c] = Clamp01(Lerp(q[c], q[4 + c], t));
    });
}

void EvaluateImage(Image4f& out, const Node& node, int width, int height, ImageInputSource& images)
{
    InputImageView view;
    if (!images.GetImage(node.imageInput, width, height, view) || view.rgba == nullptr || view.width <= 0 ||
        view.height <= 0)
        return; // transparent black
    ForEachPixel(out, [&](int x, int y, float, float, float* p) {
        // Image inputs arrive top row first; outputs are bottom row first.
        const int sx = int(int64_t(x) * view.width / width);
        // Picks the nearest row and flips it: for 64 source rows and 256 output rows, y = 0 reads
        // row 63 and y = 255 reads row 0. The 64-bit product keeps large sizes from overflowing.
        const int sy = view.height - 1 - int(int64_t(y) * view.height / height);
        // Expects rows of four bytes per pixel with no padding between them.
        const uint8_t* s = view.rgba + (size_t(sy) * size_t(view.width) + size_t(sx)) * 4;
        for (int c = 0; c < 4; ++c)
            p[c] = float(s[c]) * (1.0f / 255.0f);
    });
}
} // namespace

void EvaluateGraph(const Graph& graph, const InputValues& values, int width, int height, ImageInputSource& images,
                   std::vector<Image4f>& nodes)
{
    const uint32_t seed = GetRandomSeed(graph, values);
    // Sized before the loop and not changed in it, so the output reference and the pointers into
    // earlier images stay valid.
    nodes.resize(graph.nodes.size());
    for (size_t i = 0; i < graph.nodes.size(); ++i)
    {
        const Node& node = graph.nodes[i];
        const Params params = BoundParams(node, graph, values);
        const float* q = params.p;
        Image4f& out = nodes[i];
        // Clearing first means that an unknown operation or an absent image leaves transparent
        // black, not the pixels of an earlier evaluation.
        Fill(out, width, height);
        switch (node.op)
        {
        case NodeOp::kConstant:
            ForEachPixel(out, [&](int, int, float, float, float* p) {
                for (int c = 0; c < 4; ++c)
                    p[c] = Clamp01(q[c]);
            });
            break;
        case NodeOp::kNoise: EvaluateNoise(out, q, seed); break;
        case NodeOp::kGradient: EvaluateGradient(out, node, q); break;
        case NodeOp::kPattern: EvaluatePattern(out, node, q); break;
        case NodeOp::kBlend: EvaluateBlend(out, node, q, nodes, width); break;
        case NodeOp::kLevels: EvaluateLevels(out, node, q, nodes, width); break;
        case NodeOp::kColorize: EvaluateColorize(out, node, q, nodes, width); break;
        case NodeOp::kImage: EvaluateImage(out, node, width, height, images); break;
        default: break;
        }
    }
}
} // namespace ProceduralKit
