#pragma once

// PNG pictures read back and written for the tests that compare what was drawn.

#include <cstdint>
#include <cstdlib>
#include <png.h>
#include <string>
#include <vector>

struct Picture
{
    int width = 0;
    int height = 0;
    int channels = 3; // 3: RGB, 4: RGBA
    std::vector<uint8_t> pixels; // rows from the top
};

// An empty picture when the file cannot be read.
inline Picture ReadPNG(const std::string& path, int channels = 3)
{
    Picture picture;
    picture.channels = channels;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    {
        picture.width = int(image.width);
        picture.height = int(image.height);
        picture.pixels = std::move(pixels);
    }
    png_image_free(&image);
    return picture;
}

inline bool WritePNG(const std::string& path, const Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = picture.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) != 0;
}

// Pixels where the colours differ by more than the tolerance in any channel (alpha is not compared);
// -1 when the pictures' sizes or layouts differ.
inline int CountDifferent(const Picture& a, const Picture& b, int tolerance)
{
    if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.pixels.size() != b.pixels.size())
        return -1;
    const size_t step = size_t(a.channels);
    int different = 0;
    for (size_t i = 0; i + step <= a.pixels.size(); i += step)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > tolerance)
            {
                ++different;
                break;
            }
    return different;
}
