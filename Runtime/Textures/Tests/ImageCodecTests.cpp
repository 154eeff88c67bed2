#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Pixels/ImageCodecs.h"
#include "Runtime/Textures/TextureImageLoading.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Textures/Tests/ImageFixtures.h"
#include "Runtime/Textures/Tests/TextureTestEnvironment.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
std::vector<uint8_t> PixelBytesOf(const Texture2D& texture)
{
    ImageReference view;
    if (!texture.GetImageReference(&view, 0, 0))
        return {};
    size_t size = size_t(view.GetRowBytes()) * size_t(view.GetHeight());
    return std::vector<uint8_t>(view.GetImageData(), view.GetImageData() + size);
}

bool IsPlaceholder(const Texture2D& texture)
{
    std::vector<uint8_t> bytes = PixelBytesOf(texture);
    return texture.GetTextureFormat() == RGB24 && texture.GetWidth() == 8 && texture.GetHeight() == 8 &&
           bytes.size() == 192 && std::memcmp(bytes.data(), GetPlaceholderImageRGB24(), 192) == 0;
}

std::vector<uint8_t> Gradient(int width, int height, int components)
{
    std::vector<uint8_t> pixels(size_t(width * height * components));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 37 + 11);
    return pixels;
}

using ImageCodecTest = TextureTest;
} // namespace

TEST_F(ImageCodecTest, APNGWithAlphaLoadsBottomRowFirstAlphaFirst)
{
    // 3 x 2, top row first in the file.
    std::vector<uint8_t> rgba = {10, 20, 30, 40,  50, 60, 70, 80,  90, 100, 110, 120,
                                 1,  2,  3,  4,   5,  6,  7,  8,   9,  10,  11,  12};
    Texture2D* texture = Make<Texture2D>();
    EXPECT_TRUE(LoadImageIntoTexture(*texture, MakePNG(3, 2, 6, rgba).data(), MakePNG(3, 2, 6, rgba).size()));
    EXPECT_EQ(texture->GetTextureFormat(), ARGB32);
    EXPECT_EQ(texture->GetWidth(), 3);
    EXPECT_EQ(PixelBytesOf(*texture), (std::vector<uint8_t>{4, 1, 2, 3, 8, 5, 6, 7, 12, 9, 10, 11,
                                                      40, 10, 20, 30, 80, 50, 60, 70, 120, 90, 100, 110}));
    EXPECT_EQ(device.CountCalls("UploadTexture2D"), 1u);

    // RGB without alpha gets 255 in front; grey gets equal channels.
    std::vector<uint8_t> png = MakePNG(2, 1, 2, {200, 100, 50, 1, 2, 3});
    EXPECT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size()));
    EXPECT_EQ(PixelBytesOf(*texture), (std::vector<uint8_t>{255, 200, 100, 50, 255, 1, 2, 3}));
    png = MakePNG(1, 1, 0, {77});
    EXPECT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size()));
    EXPECT_EQ(PixelBytesOf(*texture), (std::vector<uint8_t>{255, 77, 77, 77}));
}

TEST_F(ImageCodecTest, JPEGColourGreyAndTruncated)
{
    Texture2D* texture = Make<Texture2D>();
    std::vector<uint8_t> grey = MakeJPEG(16, 8, 1, Gradient(16, 8, 1));
    ASSERT_TRUE(LoadImageIntoTexture(*texture, grey.data(), grey.size()));
    EXPECT_EQ(texture->GetTextureFormat(), RGB24);
    std::vector<uint8_t> bytes = PixelBytesOf(*texture);
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        EXPECT_EQ(bytes[i], bytes[i + 1]);
        EXPECT_EQ(bytes[i], bytes[i + 2]);
    }
    // A flat colour survives the lossy road within a few levels, red first, rows reversed.
    std::vector<uint8_t> flat(32 * 16 * 3);
    for (size_t i = 0; i < flat.size(); i += 3)
    {
        bool top = i < flat.size() / 2;
        flat[i] = top ? 250 : 10;
        flat[i + 1] = 128;
        flat[i + 2] = top ? 10 : 250;
    }
    std::vector<uint8_t> colour = MakeJPEG(32, 16, 3, flat);
    ASSERT_TRUE(LoadImageIntoTexture(*texture, colour.data(), colour.size()));
    bytes = PixelBytesOf(*texture);
    EXPECT_NEAR(bytes[0], 10, 6);             // bottom row of the texture = last row of the file
    EXPECT_NEAR(bytes[2], 250, 6);
    EXPECT_NEAR(bytes[bytes.size() - 3], 250, 6);

    // Cut after its first scanlines: still the full size and a success.
    std::vector<uint8_t> big = MakeJPEG(64, 64, 3, Gradient(64, 64, 3));
    big.resize(big.size() / 2);
    Texture2D* cut = Make<Texture2D>();
    EXPECT_TRUE(LoadImageIntoTexture(*cut, big.data(), big.size()));
    EXPECT_EQ(cut->GetWidth(), 64);
    EXPECT_EQ(cut->GetHeight(), 64);
    EXPECT_EQ(cut->GetTextureFormat(), RGB24);
}

// Bytes that neither decoder takes leave the placeholder but are reported as a failure.
TEST_F(ImageCodecTest, UndecodableBytesGiveThePlaceholderAndFail)
{
    Texture2D* texture = Make<Texture2D>();
    const uint8_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_FALSE(LoadImageIntoTexture(*texture, seven, sizeof(seven)));
    EXPECT_TRUE(IsPlaceholder(*texture));
    EXPECT_EQ(device.CountCalls("UploadTexture2D"), 1u);
    std::vector<uint8_t> cmyk = MakeJPEG(8, 8, 4, Gradient(8, 8, 4));
    Texture2D* other = Make<Texture2D>();
    EXPECT_FALSE(LoadImageIntoTexture(*other, cmyk.data(), cmyk.size()));
    EXPECT_TRUE(IsPlaceholder(*other));
    // Row 0 is the bottom row: the dot of the question mark.
    EXPECT_EQ(GetPlaceholderImageRGB24()[3 * 3 + 1], 0);
    EXPECT_EQ(GetPlaceholderImageRGB24()[7 * 24 + 2 * 3 + 1], 0);
}

// A texture that refuses the decoder's size must not receive the rows: the cube map takes only square
// power-of-two sizes, so a 3 x 2 image is refused and its 1 x 1 faces stay as they were.
TEST_F(ImageCodecTest, ARefusedResizeIsNotWrittenInto)
{
    LogCapture log;
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(1, 1, ARGB32, 0, 6));
    std::memset(cube->GetRawImageData(), 0x5A, size_t(6 * cube->GetCompleteImageSize()));
    std::vector<uint8_t> png = MakePNG(3, 2, 6, Gradient(3, 2, 4));
    uint8_t* temporary = nullptr;
    EXPECT_FALSE(LoadPNGIntoTexture(*cube, png.data(), png.size(), false, temporary));
    std::vector<uint8_t> jpeg = MakeJPEG(3, 2, 3, Gradient(3, 2, 3));
    EXPECT_FALSE(LoadJPEGIntoTexture(*cube, jpeg.data(), jpeg.size(), false, temporary));
    EXPECT_EQ(cube->GetWidth(), 1);
    for (int i = 0; i < 6 * cube->GetCompleteImageSize(); ++i)
        ASSERT_EQ(cube->GetRawImageData()[i], 0x5A) << i;
    EXPECT_TRUE(log.Contains("Texture has non-power of two size"));
}

// A PNG cut short fails instead of decoding the rows the reader never supplied.
TEST_F(ImageCodecTest, AShortPNGReadRaisesTheLibraryError)
{
    std::vector<uint8_t> png = MakePNG(16, 16, 6, Gradient(16, 16, 4));
    png.resize(png.size() - 30); // inside the image data
    Texture2D* texture = Make<Texture2D>();
    uint8_t* temporary = nullptr;
    EXPECT_FALSE(LoadPNGIntoTexture(*texture, png.data(), png.size(), false, temporary));
    EXPECT_FALSE(LoadImageIntoTexture(*texture, png.data(), png.size()));
    EXPECT_TRUE(IsPlaceholder(*texture));
}

// With no compressor a compressed request decodes to the uncompressed format and is filled and uploaded.
TEST_F(ImageCodecTest, ACompressedRequestDecodesUncompressed)
{
    caps.hasDXT = true;
    std::vector<uint8_t> png = MakePNG(4, 4, 6, Gradient(4, 4, 4));
    Texture2D* texture = Make<Texture2D>();
    EXPECT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size(), true, true));
    EXPECT_EQ(texture->GetTextureFormat(), ARGB32);
    EXPECT_EQ(device.CountCalls("UploadTexture2D"), 1u);
    // markNonReadable: the pixels go with the upload.
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
}

TEST_F(ImageCodecTest, EncodersRoundTripThroughTheDecoders)
{
    struct Case
    {
        TextureFormat format;
        int bytes;
    };
    for (Case c : {Case{RGB24, 3}, Case{BGR24, 3}, Case{ARGB32, 4}, Case{RGBA32, 4}})
    {
        Image image(5, 3, c.format);
        for (int i = 0; i < 5 * 3 * c.bytes; ++i)
            image.GetImageData()[i] = uint8_t(i * 13 + 1);
        DynamicArray<uint8_t> png(kMemTempAlloc);
        ASSERT_TRUE(ConvertImageToPNGBuffer(image, png));
        Texture2D* texture = Make<Texture2D>();
        ASSERT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size()));
        // Every pixel comes back as the same colour (the blitter reads both sides).
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
            {
                const uint8_t* p = image.GetImageData() + (y * 5 + x) * c.bytes;
                ColorRGBA32 expected;
                expected.a = 255;
                if (c.format == RGB24 || c.format == RGBA32)
                    expected.r = p[0], expected.g = p[1], expected.b = p[2], expected.a = c.bytes == 4 ? p[3] : 255;
                else if (c.format == BGR24)
                    expected.r = p[2], expected.g = p[1], expected.b = p[0];
                else
                    expected.a = p[0], expected.r = p[1], expected.g = p[2], expected.b = p[3];
                ColorRGBAf got = texture->GetPixel(0, x, y);
                EXPECT_EQ(int(got.r * 255.0f + 0.5f), expected.r) << int(c.format) << " " << x << "," << y;
                EXPECT_EQ(int(got.b * 255.0f + 0.5f), expected.b) << int(c.format) << " " << x << "," << y;
                if (c.bytes == 4)
                {
                    EXPECT_EQ(int(got.a * 255.0f + 0.5f), expected.a);
                }
            }
    }
    // RGB565 becomes an RGB file (colour type byte 25 of the header).
    Image rgb565(4, 4, RGB565);
    DynamicArray<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(ConvertImageToPNGBuffer(rgb565, png));
    EXPECT_EQ(png[25], 2);

    Image photo(32, 32, RGB24);
    for (int i = 0; i < 32 * 32 * 3; ++i)
        photo.GetImageData()[i] = uint8_t(100 + (i % 3) * 50);
    DynamicArray<uint8_t> jpeg(kMemTempAlloc);
    ASSERT_TRUE(ConvertImageToJPGBuffer(photo, jpeg, 90));
    Texture2D* decoded = Make<Texture2D>();
    ASSERT_TRUE(LoadImageIntoTexture(*decoded, jpeg.data(), jpeg.size()));
    ColorRGBAf p = decoded->GetPixel(0, 7, 9);
    EXPECT_NEAR(p.r * 255.0f, 100, 4);
    EXPECT_NEAR(p.g * 255.0f, 150, 4);
    EXPECT_NEAR(p.b * 255.0f, 200, 4);
}

// The JPEG library refuses sides above 65500: that image fails, the process goes on.
TEST_F(ImageCodecTest, AJPEGEncoderErrorFailsThatImageOnly)
{
    Image wide(70000, 1, RGB24);
    ASSERT_FALSE(wide.IsEmpty());
    DynamicArray<uint8_t> jpeg(kMemTempAlloc);
    EXPECT_FALSE(ConvertImageToJPGBuffer(wide, jpeg, 75));
    EXPECT_TRUE(jpeg.empty());
    Image small(8, 8, RGB24);
    EXPECT_TRUE(ConvertImageToJPGBuffer(small, jpeg, 75));

    LogCapture log;
    Texture2D* texture = Make<Texture2D>();
    texture->InitTexture(4, 4, DXT1, 0, 1);
    EXPECT_FALSE(texture->EncodeTo(jpeg, 1, 75));
    EXPECT_TRUE(log.Contains("Unsupported texture format"));
}
