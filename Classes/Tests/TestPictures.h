#pragma once

// PNG pictures the player wrote, read back as RGB for the tests to compare.

#include <cstdint>
#include <cstdlib>
#include <png.h>
#include <string>
#include <vector>

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// An empty picture when the file cannot be read.
inline Picture ReadPNG(const std::string& path)
{
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    {
        picture.width = int(image.width);
        picture.height = int(image.height);
        picture.rgb = std::move(pixels);
    }
    png_image_free(&image);
    return picture;
}

// Pixels where the pictures differ by more than the tolerance in any channel; -1 when their sizes differ.
inline int CountDifferent(const Picture& a, const Picture& b, int tolerance)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int different = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
        for (int c = 0; c < 3; ++c)
            if (std::abs(a.rgb[i + c] - b.rgb[i + c]) > tolerance)
            {
                ++different;
                break;
            }
    return different;
}
