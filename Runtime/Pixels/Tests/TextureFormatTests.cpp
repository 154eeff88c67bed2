/*
 * Checks the pixel-format arithmetic against hand-computed numbers, then the routines that rely on
 * it to build mip levels, copy or expand compressed blocks and pad image edges. The size functions
 * return 64-bit byte counts, and the image tests show such a count deciding whether an image gets
 * storage. The buffer tests share one pattern: fill memory with known bytes, run one routine, then
 * compare the result and often the 0xEE guard bytes behind it, so that a write past the end shows
 * up.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Pixels/TextureFormat.h"

namespace
{
// One row of expectations. Sizes are in bytes, and a negative chainSize means that the full-chain
// check is skipped for that row.
struct SizeCase
{
    int width, height;
    TextureFormat format;
    int imageSize, uploadSize, mipCount, chainSize;
};

// Block formats round up to whole blocks: 6x6 DXT5 needs 2x2 blocks of 16 bytes, 64 in all, and
// its 3x3 and 1x1 levels still take one block each. ASTC 5x5 at 256 pixels needs 52 blocks a side,
// so 52 * 52 * 16 = 43264. RGB24 is the row where the upload size differs, with 4 bytes per pixel
// instead of 3. In the 257x3 row the levels after the first are 128x1 down to 1x1, which add up to
// 255 pixels.
const SizeCase kSizeCases[] = {
    {1, 1, DXT1, 8, 8, 1, 8},
    {1, 1, DXT5, 16, 16, 1, 16},
    {8, 8, DXT1, 32, 32, 4, 32 + 8 + 8 + 8},
    {6, 6, DXT5, 64, 64, 3, 64 + 16 + 16},
    {1, 1, PVRTC_RGB2, 32, 32, 1, 32},
    {1, 1, PVRTC_RGB4, 32, 32, 1, 32},
    {1, 1, ETC_RGB4, 8, 8, 1, 8},
    {1, 1, EAC_RG, 16, 16, 1, 16},
    {64, 64, ATF_RGB_DXT1, 0, 0, 7, 0},
    {256, 256, ASTC_RGB_5x5, 43264, 43264, 9, -1},
    {256, 256, ASTC_RGB_10x10, 10816, 10816, 9, -1},
    {4, 4, RGBA32, 64, 64, 3, 64 + 16 + 4},
    {16, 16, RGB24, 768, 1024, 5, 768 + 192 + 48 + 12 + 3},
    {256, 1, Alpha8, 256, 256, 9, 511},
    {257, 3, RGBA32, 3084, 3084, 9, 4 * (771 + 255)},
    {2, 2, ARGBFloat, 64, 64, 2, 80},
    {0, 0, RGBA32, 0, 0, 1, 0}, // the depth of 1 still counts one level
};

TEST(TextureFormat, SizesMipCountsAndChainsFollowTheTable)
{
    for (const SizeCase& c : kSizeCases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << int(c.format));
        EXPECT_EQ(c.imageSize, CalculateImageSize(c.width, c.height, c.format));
        EXPECT_EQ(c.uploadSize, CalculateUploadImageSize(c.width, c.height, c.format));
        EXPECT_EQ(c.mipCount, CalculateMipMapCount3D(c.width, c.height, 1));
        if (c.chainSize >= 0)
        {
            EXPECT_EQ(c.chainSize, CalculateImageMipMapSize(c.width, c.height, c.format));
        }
    }
    EXPECT_EQ(1, CalculateMipMapCount3D(1, 1, 1));
    EXPECT_EQ(0, CalculateMipMapCount3D(0, 0, 0));
    // The largest dimension sets the count, depth included: 16, 8, 4, 2, 1 makes five levels.
    EXPECT_EQ(5, CalculateMipMapCount3D(2, 2, 16));
    EXPECT_EQ(64, CalculateMipMapOffset(4, 4, RGBA32, 1));
    EXPECT_EQ(0, CalculateMipMapOffset(4, 4, RGBA32, 0));
}

// Sizes from a hostile header are computed in 64 bits and never wrap, however large.
TEST(TextureFormat, HugeSizesNeverWrap)
{
    EXPECT_EQ(CalculateImageSize(65536, 65536, RGBA32), int64_t(1) << 34);
    EXPECT_EQ(CalculateImageSize(INT_MAX, 1, ARGBFloat), int64_t(INT_MAX) * 16);
    EXPECT_EQ(GetRowBytesFromWidthAndFormat(INT_MAX, ARGBFloat), int64_t(INT_MAX) * 16);
    // INT_MAX leaves a remainder of 3 when divided by 4, so INT_MAX / 4 + 1 is the block count
    // rounded up, written without overflowing an int.
    EXPECT_EQ(CalculateImageSize(INT_MAX, INT_MAX, DXT5), int64_t(16) * (int64_t(INT_MAX) / 4 + 1) * (int64_t(INT_MAX) / 4 + 1));
    EXPECT_EQ(CalculateImageSize(INT_MAX, INT_MAX, EAC_RG), int64_t(INT_MAX) * INT_MAX);
    EXPECT_EQ(CalculateImageSize(INT_MAX, INT_MAX, PVRTC_RGBA2), (int64_t(2) * INT_MAX * INT_MAX + 7) / 8);
    // The limit applies before the division down to bytes: PVRTC_RGB4 at this size would need only
    // about 2^61 bytes, but its 4 bits per pixel come to about 2^64 bits, so the result is still
    // INT64_MAX.
    for (TextureFormat format : {ARGBFloat, PVRTC_RGB4, ETC2_RGB, RGBAHalf})
        EXPECT_EQ(CalculateImageSize(INT_MAX, INT_MAX, format), INT64_MAX) << int(format); // past 64 bits: saturated
    EXPECT_EQ(CalculateImageMipMapSize(INT_MAX, INT_MAX, ARGBFloat), INT64_MAX);
    // 46341 is the smallest side whose square exceeds INT_MAX, so even the pixel count no longer
    // fits in an int.
    EXPECT_GT(CalculateImageMipMapSize(46341, 46341, RGBA32), int64_t(INT_MAX));
    // A level number from a header is no loop count: levels past the 32nd are 1 x 1 each.
    EXPECT_EQ(CalculateMipMapOffset(1, 1, RGBA32, INT_MAX), int64_t(INT_MAX) * 4);
    // Level 0 takes 16 bytes and levels 1 to 39 take 4 bytes each.
    EXPECT_EQ(CalculateMipMapOffset(2, 2, RGBA32, 40), 16 + 39 * 4);
}

// An image whose size does not fit is refused with a message before anything is allocated.
TEST(TextureFormat, ImagesTooLargeAreRefusedBeforeAllocating)
{
    // Declared before the first image so that it catches every message; the counts below are
    // running totals.
    LogCapture log;
    Image huge(65536, 65536, RGBA32);
    EXPECT_TRUE(huge.IsEmpty());
    EXPECT_EQ(huge.GetWidth(), 0);
    EXPECT_EQ(huge.GetRowBytes(), 0);
    // The reported size is 16 bytes more than the pixels alone, which take 65536 * 65536 * 4 =
    // 17179869184.
    EXPECT_TRUE(log.Contains("Image of 65536 x 65536 pixels in format 4 is too large (17179869200 bytes)."));
    Image wide(INT_MAX, 1, ARGBFloat);
    EXPECT_TRUE(wide.IsEmpty());
    EXPECT_EQ(log.CountContaining("is too large"), 2u);
    Image fine(3, 3, RGBA32);
    EXPECT_FALSE(fine.IsEmpty());
    // A refused reallocation does not keep the old 3x3 pixels: the image ends up empty.
    fine.Reallocate(65536, 65536, RGBA32);
    EXPECT_TRUE(fine.IsEmpty());
    EXPECT_EQ(log.CountContaining("is too large"), 3u);
}

TEST(TextureFormat, ValidityCompressionBlocksAndMinimumMips)
{
    // Valid format numbers have gaps, so a plain range check from 1 to 59 would not be enough.
    for (int f : {0, 15, 16, 18, 29, 37, 60})
        EXPECT_FALSE(IsValidTextureFormat(TextureFormat(f))) << f;
    for (int f : {1, 9, 14, 17, 30, 36, 38, 59})
        EXPECT_TRUE(IsValidTextureFormat(TextureFormat(f))) << f;
    EXPECT_TRUE(IsCompressedTextureFormat(DXT3));
    EXPECT_TRUE(IsCompressedTextureFormat(ATF_RGB_JPG));
    EXPECT_FALSE(IsCompressedTextureFormat(RGBAHalf));

    // Zero stands both for a compressed format, which has no whole byte count per pixel, and for
    // an unknown number such as 99.
    EXPECT_EQ(0, GetBytesFromTextureFormat(DXT1));
    EXPECT_EQ(16, GetBytesFromTextureFormat(ARGBFloat));
    EXPECT_EQ(8, GetBytesFromTextureFormat(RGBAHalf));
    EXPECT_EQ(2, GetBytesFromTextureFormat(Alpha16));
    EXPECT_EQ(0, GetBytesFromTextureFormat(TextureFormat(99)));

    EXPECT_EQ(16, GetMinimumTextureMipSize(PVRTC_RGBA2));
    EXPECT_EQ(8, GetMinimumTextureMipSize(PVRTC_RGB4));
    EXPECT_EQ(4, GetMinimumTextureMipSize(ETC2_RGBA8));
    EXPECT_EQ(1, GetMinimumTextureMipSize(ASTC_RGB_4x4));
    EXPECT_EQ(4, GetTextureFormatBlockSize(DXT1));
    EXPECT_EQ(4, GetTextureFormatBlockSize(EAC_R));
    // PVRTC and ASTC report 1 here, so a result of 1 does not mean that a format is uncompressed.
    EXPECT_EQ(1, GetTextureFormatBlockSize(PVRTC_RGB2));
    EXPECT_EQ(1, GetTextureFormatBlockSize(ASTC_RGBA_12x12));

    EXPECT_TRUE(IsDepthRenderTextureFormat(3));
    EXPECT_FALSE(IsDepthRenderTextureFormat(2));
    EXPECT_TRUE(IsNonFilterableRenderTextureFormat(15));
    EXPECT_FALSE(IsNonFilterableRenderTextureFormat(0));
}

TEST(TextureFormat, MipMapAveragesEachTwoByTwoBlockWithTruncation)
{
    // 2x2 RGBA32, red 0, 10 / 20, 31: row averages 5 and 25, then 15. Guard bytes follow the chain.
    std::vector<uint8_t> data(CalculateImageMipMapSize(2, 2, RGBA32) + 8, 0xEE);
    const uint8_t level0[16] = {0, 100, 200, 255, 10, 100, 200, 255, 20, 100, 0, 0, 31, 100, 0, 0};
    memcpy(data.data(), level0, 16);
    // The next level is written straight behind level 0 in the same buffer, which must therefore
    // have room for the whole chain.
    CreateMipMap(data.data(), 2, 2, 1, RGBA32);
    EXPECT_EQ(15, data[16]);
    EXPECT_EQ(100, data[17]);
    EXPECT_EQ(100, data[18]); // (200 + 200) / 2 over the top row, 0 below
    // Alpha averages to 255 in the top row and 0 in the bottom row; 255 / 2 is cut to 127, where
    // rounding would give 128.
    EXPECT_EQ(127, data[19]);
    for (size_t i = 20; i < data.size(); ++i)
        ASSERT_EQ(0xEE, data[i]);

    // Three columns to one samples the middle column exactly.
    std::vector<uint8_t> row = {10, 50, 90, 0, 0xEE};
    // Averaging just the first two columns would give 30.
    CreateMipMap(row.data(), 3, 1, 1, Alpha8);
    EXPECT_EQ(50, row[3]);
    EXPECT_EQ(0xEE, row[4]);
}

TEST(TextureFormat, VolumeMipMapAveragesTheTwoSlices)
{
    // 2x2x2 Alpha8: slice averages 20 and 61, then (20 + 61) >> 1.
    std::vector<uint8_t> data = {10, 20, 20, 30, 60, 60, 62, 62, 0, 0xEE};
    CreateMipMap(data.data(), 2, 2, 2, Alpha8);
    EXPECT_EQ(40, data[8]);
    EXPECT_EQ(0xEE, data[9]);
}

TEST(TextureFormat, CopyCompressedBlocksPadsRowsAndClearsTheRest)
{
    // A 6x6 DXT1 level (2x2 blocks) into a 12x12 block buffer (3x3 blocks).
    std::vector<uint8_t> source(32);
    // Source bytes start at 1, so a zero in the destination can only come from clearing.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    std::vector<uint8_t> destination(72 + 4, 0xEE);
    // A source row holds 2 blocks, 16 bytes, and a destination row 3 blocks, 24 bytes, so each row
    // is copied to its own offset and the third column and row are cleared.
    CopyCompressedBlocks(DXT1, source.data(), source.size(), 6, 6, destination.data(), 72, 12, 12, true);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            for (int b = 0; b < 8; ++b)
            {
                const uint8_t expected = (row < 2 && col < 2) ? source[row * 16 + col * 8 + b] : 0;
                ASSERT_EQ(expected, destination[row * 24 + col * 8 + b]) << row << "," << col;
            }
    EXPECT_EQ(0xEE, destination[72]);

    // A source larger than the destination is cut to it.
    std::vector<uint8_t> small(8 + 4, 0xEE);
    CopyCompressedBlocks(DXT1, source.data(), source.size(), 6, 6, small.data(), 8, 4, 4, true);
    EXPECT_EQ(0, memcmp(small.data(), source.data(), 8));
    EXPECT_EQ(0xEE, small[8]);

    // Fewer bytes than the blocks on either side bound the copy: a source of 20 bytes gives the second
    // row 4 bytes, a destination of 24 bytes ends in the second row.
    std::vector<uint8_t> cut(32, 0xEE);
    // Both sides are 2 blocks wide here, so rows lie back to back and one compare covers the 16 +
    // 4 copied bytes. The other 12 are cleared.
    CopyCompressedBlocks(DXT1, source.data(), 20, 6, 6, cut.data(), 32, 8, 8, true);
    EXPECT_EQ(0, memcmp(cut.data(), source.data(), 20));
    EXPECT_EQ(std::vector<uint8_t>(12, 0), std::vector<uint8_t>(cut.begin() + 20, cut.end()));
    std::vector<uint8_t> shortDestination(32, 0xEE);
    // The size passed is 24 although the vector holds 32, so the last 8 bytes must keep their
    // guard value: clearing stops at the given size too.
    CopyCompressedBlocks(DXT1, source.data(), source.size(), 6, 6, shortDestination.data(), 24, 8, 8, true);
    EXPECT_EQ(0, memcmp(shortDestination.data(), source.data(), 24));
    EXPECT_EQ(std::vector<uint8_t>(8, 0xEE), std::vector<uint8_t>(shortDestination.begin() + 24, shortDestination.end()));
}

TEST(TextureFormat, ExpandDXT1ToDXT5PrependsAnOpaqueAlphaBlock)
{
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> destination(32, 0);
    // Each 8-byte block becomes 16 bytes: eight 0xFF bytes, which DXT5 decodes as alpha 255 for
    // all 16 pixels, then the colour block unchanged.
    ExpandDXT1ToDXT5(block, 4, 4, destination.data(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(0xFF, destination[i]);
        EXPECT_EQ(block[i], destination[8 + i]);
    }
    EXPECT_EQ(0, destination[16]);
}

TEST(TextureFormat, PadImageEdgesRepeatsTheLastColumnAndRow)
{
    // 3x3 Alpha8 with a used 2x2 corner: 1 2 / 3 4.
    std::vector<uint8_t> pixels = {1, 2, 0, 3, 4, 0, 0, 0, 0};
    // The view writes directly into the vector, so the checks can read pixels itself.
    ImageReference view(3, 3, 3, Alpha8, pixels.data());
    PadImageEdges(view, 2, 2);
    EXPECT_EQ((std::vector<uint8_t> {1, 2, 2, 3, 4, 4, 3, 4, 4}), pixels);

    std::vector<uint8_t> unchanged = pixels;
    // With the whole image in use there is nothing left to pad.
    PadImageEdges(view, 3, 3);
    EXPECT_EQ(unchanged, pixels);
    // With nothing in use there is no last column or row to repeat, so the pixels must stay as
    // they are.
    PadImageEdges(view, 0, 0);
    EXPECT_EQ(unchanged, pixels);
}
} // namespace
