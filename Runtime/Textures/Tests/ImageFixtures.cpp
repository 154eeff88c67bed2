/*
 * Builds small PNG and JPEG files in memory from raw pixels. The PNG side writes the signature,
 * then length, type, data and checksum for each chunk, with zlib packing the rows. The JPEG side
 * drives the library's compressor into a memory buffer and copies the result out. Both read width
 * * height * bytes per pixel from the caller's vector without checking its size, so it must hold
 * that many.
 */
#include "Runtime/Textures/Tests/ImageFixtures.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <zlib.h>

namespace
{
// Most significant byte first, as PNG stores integers: 300 is written as 0, 0, 1, 44.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    // The length counts the data alone, while the checksum covers type and data, hence the start
    // taken after the length. An empty IEND has length 0 and a checksum over its four type bytes.
    Put32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}
} // namespace

std::vector<uint8_t> MakePNG(int width, int height, int colorType, const std::vector<uint8_t>& pixels)
{
    int bytes = colorType == 6 ? 4 : colorType == 2 ? 3 : 1;
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, uint32_t(width));
    Put32(header, uint32_t(height));
    header.insert(header.end(), {8, uint8_t(colorType), 0, 0, 0});
    Chunk(out, "IHDR", header);
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y)
    {
        // Each row needs its own filter byte before the pixels: a 3 x 2 RGBA image packs 2 * (1 +
        // 12) = 26 bytes.
        raw.push_back(0); // filter none
        raw.insert(raw.end(), pixels.begin() + y * width * bytes, pixels.begin() + (y + 1) * width * bytes);
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), uLong(raw.size()));
    // compressBound is only the worst case; without the trim the chunk would carry unused bytes
    // after the stream.
    packed.resize(packedSize);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> MakeJPEG(int width, int height, int components, const std::vector<uint8_t>& pixels, int quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // Must be set before jpeg_create_compress, which already reports errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on in_color_space and also reset the quality, so this call sits between
    // the two.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < height; ++y)
    {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + y * width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer and size are final only after jpeg_finish_compress. The library allocated the
    // buffer and jpeg_destroy_compress does not release it, so it is copied and then freed here.
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}
