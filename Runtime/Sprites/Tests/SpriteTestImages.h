/*
 * Makes pixel blocks by asking a shape function about each pixel in turn; Disc and Ring only
 * supply that function, centred on the block, and Draw does the writing.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// RGBA32 blocks drawn in code for the outline tests: opaque where the shape is, transparent elsewhere.
namespace SpriteTestImages
{
// The shape is asked at the pixel's centre. In a block of 64 the middle is 32, and pixels 31 and
// 32 both lie 0.5 from it, so shapes come out symmetric.
template<class Inside>
std::vector<uint8_t> Draw(int width, int height, Inside inside)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (inside(x + 0.5f, y + 0.5f))
            {
                uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
                p[0] = p[1] = p[2] = p[3] = 255;
            }
    return pixels;
}

inline std::vector<uint8_t> Disc(int size, float radius)
{
    float c = size * 0.5f;
    return Draw(size, size, [=](float x, float y) { return std::hypot(x - c, y - c) <= radius; });
}

inline std::vector<uint8_t> Ring(int size, float outer, float inner)
{
    float c = size * 0.5f;
    return Draw(size, size, [=](float x, float y) {
        float d = std::hypot(x - c, y - c);
        return d <= outer && d >= inner;
    });
}

inline std::vector<uint8_t> Filled(int width, int height, uint8_t alpha)
{
    // The value goes into all four channels, not the alpha alone.
    std::vector<uint8_t> pixels(size_t(width) * height * 4, alpha);
    return pixels;
}
} // namespace SpriteTestImages
