/*
 * Checks pixel views over caller-owned memory, the image type that owns its storage, and the free
 * functions that read, write and sample pixels. Most tests lay out a small byte array by hand,
 * wrap it in a view or pass it directly, and compare the resulting bytes or colours with values
 * worked out in advance. Refused formats and bad rectangles are observed through a log capture,
 * which has to exist before the call that logs. Buffers are often prefilled with a pattern so that
 * an unwanted write shows up.
 */
#include <gtest/gtest.h>

#include <climits>

#include <cmath>
#include <cstring>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Pixels/ImageBlitter.h"
#include "Runtime/Pixels/ImageReference.h"

namespace
{
// The two texts differ because reading accepts more than writing: BGRA32 and DXT appear only in
// the read message. The block write test compares this text as a whole, so a change of wording has
// to be made here too.
const char* const kSetUnsupported = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const char* const kGetUnsupported = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";

bool SameColour(ColorRGBA32 a, ColorRGBA32 b) { return a == b; }
::testing::AssertionResult ColourIs(ColorRGBA32 expected, ColorRGBA32 actual)
{
    if (SameColour(expected, actual))
        return ::testing::AssertionSuccess();
    // The casts to int make the stream print numbers; a byte-sized channel would otherwise come
    // out as a character.
    return ::testing::AssertionFailure() << "expected (" << int(expected.r) << "," << int(expected.g) << "," << int(expected.b)
                                         << "," << int(expected.a) << ") got (" << int(actual.r) << "," << int(actual.g)
                                         << "," << int(actual.b) << "," << int(actual.a) << ")";
}

// A solid-colour DXT1 block: both end points the same, every index 0.
void SolidDXT1(uint8_t* block, uint16_t colour565)
{
    // The colour is stored low byte first, so 0xF800 becomes the bytes 00 F8 00 F8.
    block[0] = block[2] = uint8_t(colour565);
    block[1] = block[3] = uint8_t(colour565 >> 8);
    // Equal end points select the DXT1 palette in which index 3 is transparent, so index 0 is what
    // keeps the block opaque.
    memset(block + 4, 0, 4);
}

const ColorRGBA32 kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kWhite(255, 255, 255, 255);

TEST(ImageReference, ViewsWithoutPixelsAreEmptyAndInert)
{
    uint8_t pixels[64];
    memset(pixels, 0x5A, sizeof(pixels));
    // Each entry is empty for a different reason: null pixels, zero width, zero height, a
    // block-compressed format, Alpha16, and default construction. Four of them still point at the
    // real buffer, so an operation that ignored emptiness could change it.
    const ImageReference empties[] = {
        ImageReference(4, 4, 16, RGBA32, nullptr), ImageReference(0, 4, 16, RGBA32, pixels),
        ImageReference(4, 0, 16, RGBA32, pixels),  ImageReference(4, 4, 16, DXT1, pixels),
        ImageReference(4, 4, 8, Alpha16, pixels),  ImageReference(),
    };
    // This view covers the same 64 bytes (4 rows of 16), which lets the final loop catch writes
    // made through either side.
    const ImageReference real(4, 4, 16, RGBA32, pixels);
    for (const ImageReference& e : empties)
    {
        EXPECT_TRUE(e.IsEmpty());
        // An empty view is tried on both sides of a blit. The fill uses transparent black on all
        // channels, which would replace the 0x5A pattern if it ran.
        e.BlitImage(real);
        e.FlipImageY();
        e.FillImage(ColorRGBA32(0, 0, 0, 0), 3);
        real.BlitImage(e);
        real.BlitImageAt(0, 0, e);
    }
    for (uint8_t b : pixels)
        ASSERT_EQ(0x5A, b);
}

TEST(ImageReference, ClipImageClampsTheRectangle)
{
    std::vector<uint8_t> pixels(100 * 100);
    const ImageReference view(100, 100, 100, Alpha8, pixels.data());
    struct Case
    {
        // The offset is y * 100 + x, as Alpha8 takes one byte per pixel. A start of -5 moves to 0
        // while the width stays 10, so the columns cut on the left are not deducted. At 95 only 5
        // of the 10 requested columns remain before the edge at 100.
        int x, y, w, h, width, height, offset;
    } cases[] = {
        {-5, 0, 10, 10, 10, 10, 0},
        {95, 95, 10, 10, 5, 5, 95 * 100 + 95},
        {10, 20, 3, 4, 3, 4, 20 * 100 + 10},
    };
    for (const Case& c : cases)
    {
        const ImageReference clip = view.ClipImage(c.x, c.y, c.w, c.h);
        EXPECT_EQ(c.width, clip.GetWidth());
        EXPECT_EQ(c.height, clip.GetHeight());
        // The clip shares the parent's memory, so its rows remain 100 bytes apart even when it is
        // only 3 pixels wide.
        EXPECT_EQ(100, clip.GetRowBytes());
        EXPECT_EQ(pixels.data() + c.offset, clip.GetImageData());
    }
    EXPECT_TRUE(view.ClipImage(120, 0, 10, 10).IsEmpty());
    // Clipping an empty view keeps the format, so callers can still ask for it although there are
    // no pixels.
    const ImageReference fromEmpty = ImageReference(0, 0, 0, RGB24, nullptr).ClipImage(0, 0, 5, 5);
    EXPECT_EQ(RGB24, fromEmpty.GetFormat());
    EXPECT_EQ(0, fromEmpty.GetWidth());
}

TEST(ImageReference, PixelCoordinatesRepeatOrClamp)
{
    const uint8_t pixels[4] = {10, 20, 30, 40};
    struct Case
    {
        // Wrap mode 0 repeats and 1 clamps. In a row of four, -5 repeats to column 3 (value 40)
        // and 6 to column 2 (value 30). INT_MIN is a multiple of 4 and lands on column 0, while
        // INT_MAX is one less than such a multiple and lands on column 3.
        int x, wrapMode, expected;
    } cases[] = {{-1, 0, 40}, {-1, 1, 10}, {-5, 0, 40}, {4, 0, 10}, {6, 0, 30}, {9, 1, 40}, {2, 0, 30},
                 // coordinates at the int limits, as scripts may pass them
                 {INT_MIN, 0, 10}, {INT_MIN + 1, 0, 20}, {INT_MAX, 0, 40}, {INT_MIN, 1, 10}, {INT_MAX, 1, 40}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetImagePixel(pixels, 4, 1, Alpha8, c.wrapMode, c.x, 0).a) << c.x << " " << c.wrapMode;

    // Three pixels wide and tall, written through the repeat mode at the limits.
    uint8_t grid[9] = {};
    // A size of three is not a power of two, so masking low bits cannot give the right column.
    // 2^31 leaves remainder 2 when divided by 3, which puts INT_MIN at 1, and INT_MAX, one less
    // than 2^31, at 1 as well.
    const ImageReference image(3, 3, 3, Alpha8, grid);
    SetImagePixel(image, INT_MIN, INT_MAX, 0, ColorRGBAf(0, 0, 0, 1)); // (1, 1)
    SetImagePixel(image, INT_MIN + 1, INT_MIN + 2, 0, ColorRGBAf(0, 0, 0, 1)); // (2, 0)
    EXPECT_EQ(255, grid[4]);
    EXPECT_EQ(255, grid[2]);
}

TEST(ImageReference, GetImagePixelReadsEveryPlainLayout)
{
    struct Case
    {
        TextureFormat format;
        // Bytes are in memory order. The 16-bit formats are little-endian words, so {0x21, 0x43}
        // is 0x4321: ARGB4444 reads alpha 4, red 3, green 2, blue 1, and every nibble is doubled,
        // 4 becoming 0x44. Formats without alpha read as 255, and Alpha8 reads as white with the
        // stored alpha.
        std::vector<uint8_t> bytes;
        ColorRGBA32 expected;
    } cases[] = {
        {Alpha8, {0x40}, ColorRGBA32(255, 255, 255, 0x40)},
        {RGB24, {1, 2, 3}, ColorRGBA32(1, 2, 3, 255)},
        {RGBA32, {1, 2, 3, 4}, ColorRGBA32(1, 2, 3, 4)},
        {ARGB32, {4, 1, 2, 3}, ColorRGBA32(1, 2, 3, 4)},
        {BGRA32, {3, 2, 1, 4}, ColorRGBA32(1, 2, 3, 4)},
        {RGB565, {0xFF, 0xFF}, kWhite},
        {RGB565, {0x1F, 0x00}, kBlue},
        {RGB565, {0x00, 0x80}, ColorRGBA32(0x84, 0x00, 0x00, 255)}, // red 10000b widens to 10000100b
        {ARGB4444, {0x00, 0xF0}, ColorRGBA32(0, 0, 0, 255)},
        {ARGB4444, {0x21, 0x43}, ColorRGBA32(0x33, 0x22, 0x11, 0x44)},
        {RGBA4444, {0x21, 0x43}, ColorRGBA32(0x44, 0x33, 0x22, 0x11)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(ColourIs(c.expected, GetImagePixel(c.bytes.data(), 1, 1, c.format, 0, 0, 0))) << int(c.format);

    LogCapture log;
    // Sixteen bytes cover one ARGBFloat pixel or one ASTC block, the largest units in the list
    // below.
    const uint8_t floats[16] = {};
    for (TextureFormat refused : {ARGBFloat, BGR24, RGBAHalf, Alpha16, ETC2_RGB, ASTC_RGB_4x4})
        EXPECT_TRUE(ColourIs(kWhite, GetImagePixel(floats, 1, 1, refused, 0, 0, 0))) << int(refused);
    // One message per refused format: the white result alone could not be told from a white pixel.
    EXPECT_EQ(6u, log.CountContaining(kGetUnsupported));
}

TEST(ImageReference, SetImagePixelQuantisesChannels)
{
    uint8_t rgba[4 + 4];
    // The prefill shows that the zeros expected below were really written, and the second four
    // bytes reveal a write past the single pixel.
    memset(rgba, 0xEE, sizeof(rgba));
    const ImageReference view(1, 1, 4, RGBA32, rgba);
    // Channels are clamped and then rounded: -0.1 gives 0, and 0.5 * 255 = 127.5 gives 128. NaN
    // has to end as 0, because converting it straight to an integer is undefined.
    SetImagePixel(view, 0, 0, 0, ColorRGBAf(1.0f, -0.1f, 0.5f, NAN));
    EXPECT_EQ(255, rgba[0]);
    EXPECT_EQ(0, rgba[1]);
    EXPECT_EQ(128, rgba[2]);
    EXPECT_EQ(0, rgba[3]);
    EXPECT_EQ(0xEE, rgba[4]);

    uint8_t rgb565[2] = {};
    SetImagePixel(ImageReference(1, 1, 2, RGB565, rgb565), 0, 0, 0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(0xFF, rgb565[0]);
    EXPECT_EQ(0xFF, rgb565[1]);

    // Writes wrap like reads: (-1, 0) of a 2-wide image is pixel 1 when repeating.
    uint8_t argb[8] = {};
    SetImagePixel(ImageReference(2, 1, 8, ARGB32, argb), -1, 0, 0, ColorRGBAf(1, 0, 0, 0.5f));
    EXPECT_EQ((std::vector<uint8_t> {0, 0, 0, 0, 128, 255, 0, 0}), std::vector<uint8_t>(argb, argb + 8));

    // BGRA32 can be read but not written, so the call logs and leaves the bytes at zero.
    LogCapture log;
    uint8_t bgra[4] = {};
    SetImagePixel(ImageReference(1, 1, 4, BGRA32, bgra), 0, 0, 0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(log.Contains(kSetUnsupported));
    EXPECT_EQ(0, bgra[0]);
}

TEST(ImageReference, BilinearSamplesMixTheFourNeighbours)
{
    // 2x2 RGBA32, red 0, 255 / 255, 0 and alpha 40, 80 / 120, 160.
    const uint8_t pixels[16] = {0, 0, 0, 40, 255, 0, 0, 80, 255, 0, 0, 120, 0, 0, 0, 160};
    // Coordinates are fractions of the image size with no half-pixel shift, so (0, 0) returns
    // pixel 0 unmixed.
    const ColorRGBAf corner = GetImagePixelBilinear(pixels, 2, 2, RGBA32, 0, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(0.0f, corner.r);
    EXPECT_FLOAT_EQ(40.0f / 255.0f, corner.a);
    // 0.25 * 2 = 0.5 lies halfway between columns and between rows, so all four pixels weigh a
    // quarter: alpha is (40 + 80 + 120 + 160) / 4 = 100 and red is half of 255.
    const ColorRGBAf centre = GetImagePixelBilinear(pixels, 2, 2, RGBA32, 0, 0.25f, 0.25f);
    EXPECT_FLOAT_EQ(0.5f, centre.r);
    EXPECT_FLOAT_EQ(100.0f / 255.0f, centre.a);
    // Past the right edge the neighbour repeats to column 0, or clamps to column 1.
    EXPECT_NEAR(0.5f, GetImagePixelBilinear(pixels, 2, 1, RGBA32, 0, 0.75f, 0.0f).r, 1e-6f);
    // 0.75 * 2 = 1.5 mixes column 1 with the one after it. Clamping makes that column 1 again, so
    // red stays at 1.
    EXPECT_FLOAT_EQ(1.0f, GetImagePixelBilinear(pixels, 2, 1, RGBA32, 1, 0.75f, 0.0f).r);

    LogCapture log;
    const uint8_t rgb565[8] = {};
    // RGB565 is accepted by the single-pixel read but refused here, with opaque white as the
    // result.
    const ColorRGBAf refused = GetImagePixelBilinear(rgb565, 2, 2, RGB565, 0, 0.5f, 0.5f);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), refused);
    EXPECT_TRUE(log.Contains(kGetUnsupported));
    EXPECT_EQ(255, GetImagePixel(rgb565, 2, 2, RGB565, 0, 0, 0).a);
}

TEST(ImageReference, PixelBlockReadChecksSizeAndBounds)
{
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    ColorRGBAf out[4];
    {
        LogCapture log;
        EXPECT_FALSE(GetImagePixelBlock(pixels.data(), 4, 4, RGBA32, 0, 0, 0, 2, out));
        EXPECT_TRUE(log.Contains("Width and height must be positive"));
    }
    {
        // x fails and so does the height; only the last failing check is logged.
        LogCapture log;
        EXPECT_FALSE(GetImagePixelBlock(pixels.data(), 4, 4, RGBA32, -1, 3, 2, 2, out));
        // The exact count matters: two failed checks must still produce one message.
        ASSERT_EQ(1u, log.Count());
        EXPECT_EQ("Texture rectangle is out of bounds (3 + 2 > 4)", log.Entries()[0].message);
    }
    {
        LogCapture log;
        EXPECT_FALSE(GetImagePixelBlock(pixels.data(), 4, 4, RGBA32, 1, -2, 2, 2, out));
        EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds (-2 < 0)"));
        // ARGB4444 is another format that the single-pixel read takes and the block read refuses,
        // even for a valid rectangle.
        EXPECT_FALSE(GetImagePixelBlock(pixels.data(), 4, 4, ARGB4444, 0, 0, 2, 2, out));
        EXPECT_TRUE(log.Contains(kGetUnsupported));
    }
    pixels[4 * 5 + 0] = 255; // pixel (1, 1)
    // The output is row by row from the corner of the rectangle, so out[0] is pixel (1, 1) and
    // out[1] is pixel (2, 1).
    ASSERT_TRUE(GetImagePixelBlock(pixels.data(), 4, 4, RGBA32, 1, 1, 2, 2, out));
    EXPECT_FLOAT_EQ(1.0f, out[0].r);
    EXPECT_FLOAT_EQ(0.0f, out[1].r);
}

TEST(ImageReference, PixelBlockWriteChecksEverythingBeforeWriting)
{
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    const std::vector<ColorRGBAf> colours(4, ColorRGBAf(1, 1, 1, 1));
    struct Case
    {
        // The DXT1 row also has a zero size, yet the format message is expected, so that check has
        // to win. The remaining rows break one rule each; for example, a count of 3 is too small
        // for 2 * 2 pixels.
        TextureFormat format;
        int x, y, w, h, count;
        const char* message;
    } cases[] = {
        {DXT1, 0, 0, 0, 0, 0, kSetUnsupported},
        {RGBA32, 0, 0, 2, 0, 4, "Width and height must be positive"},
        {RGBA32, 0, 0, 2, 2, 3, "Array size must be at least width*height"},
        {RGBA32, 3, 0, 2, 2, 4, "Texture rectangle is out of bounds"},
        {BGRA32, 0, 0, 2, 2, 4, kSetUnsupported},
        {ARGB4444, 0, 0, 2, 2, 4, kSetUnsupported},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(SetImagePixelBlock(pixels.data(), 4, 4, c.format, c.x, c.y, c.w, c.h, c.count, colours.data()));
        ASSERT_EQ(1u, log.Count());
        EXPECT_EQ(c.message, log.Entries()[0].message);
    }
    // The buffer is shared by all cases, so a single early write in one of them would fail here.
    for (uint8_t b : pixels)
        ASSERT_EQ(0, b);

    // Pixel (2, 3) has index 3 * 4 + 2 = 14, so the two written pixels fill bytes 56 to 63, the
    // end of the buffer.
    ASSERT_TRUE(SetImagePixelBlock(pixels.data(), 4, 4, RGBA32, 2, 3, 2, 1, 2, colours.data()));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(i >= 4 * 14 ? 255 : 0, pixels[i]) << i;
}

// A 6x8 DXT1 image has two blocks per row; rounding the count down would read the wrong blocks.
TEST(ImageReference, DXTReadsFindBlocksOfWidthsThatAreNotAMultipleOfFour)
{
    // Six columns round up to two blocks and eight rows make two, so four blocks of 8 bytes are
    // used. The extra 8 bytes of filler give a wrong block index something recognisable to hit.
    uint8_t blocks[4 * 8 + 8];
    memset(blocks, 0xCC, sizeof(blocks));
    SolidDXT1(blocks + 0, 0xF800);
    SolidDXT1(blocks + 8, 0x07E0);
    SolidDXT1(blocks + 16, 0x001F);
    SolidDXT1(blocks + 24, 0xFFFF);
    EXPECT_TRUE(ColourIs(kRed, GetImagePixel(blocks, 6, 8, DXT1, 0, 3, 3)));
    EXPECT_TRUE(ColourIs(kGreen, GetImagePixel(blocks, 6, 8, DXT1, 0, 5, 0)));
    EXPECT_TRUE(ColourIs(kBlue, GetImagePixel(blocks, 6, 8, DXT1, 0, 0, 4)));
    EXPECT_TRUE(ColourIs(kWhite, GetImagePixel(blocks, 6, 8, DXT1, 0, 5, 7)));
    EXPECT_TRUE(ColourIs(kRed, GetImagePixel(blocks, 6, 8, DXT1, 0, 6, 8))); // repeats to (0, 0)

    std::vector<ColorRGBAf> all(6 * 8);
    // The block read has to agree with the single-pixel reads: entry 4 * 6 + 3 is pixel (3, 4),
    // which belongs to the third block.
    ASSERT_TRUE(GetImagePixelBlock(blocks, 6, 8, DXT1, 0, 0, 6, 8, all.data()));
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), all[0]);
    EXPECT_EQ(ColorRGBAf(0, 1, 0, 1), all[5]);
    EXPECT_EQ(ColorRGBAf(0, 0, 1, 1), all[4 * 6 + 3]);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), all[7 * 6 + 5]);

    // Interior bilinear across the first two blocks: half red, half green.
    const ColorRGBAf mixed = GetImagePixelBilinear(blocks, 6, 8, DXT1, 0, 3.5f / 6.0f, 0.0f);
    EXPECT_FLOAT_EQ(0.5f, mixed.r);
    EXPECT_FLOAT_EQ(0.5f, mixed.g);
}

TEST(ImageReference, DXTBlockReadOfOnePixelDecodesItsBlock)
{
    uint8_t blocks[4 * 8];
    SolidDXT1(blocks + 0, 0xF800);
    SolidDXT1(blocks + 8, 0x07E0);
    SolidDXT1(blocks + 16, 0x001F);
    SolidDXT1(blocks + 24, 0xFFFF);
    ColorRGBAf pixel;
    // The rectangle starts inside a block: (5, 5) is in block 3 at local position (1, 1), so
    // neither corner is aligned to four.
    ASSERT_TRUE(GetImagePixelBlock(blocks, 8, 8, DXT1, 5, 5, 1, 1, &pixel));
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), pixel);
}

TEST(ImageReference, ImageReallocateKeepsStorageUnlessExact)
{
    Image image(4, 4, RGBA32);
    ASSERT_NE(nullptr, image.GetImageData());
    uint8_t* storage = image.GetImageData();
    // Shrinking reuses the larger allocation, so the pointer is unchanged while the row size
    // follows the new width: 2 * 4 = 8 bytes.
    image.Reallocate(2, 2, RGBA32);
    EXPECT_EQ(storage, image.GetImageData());
    EXPECT_EQ(8, image.GetRowBytes());
    // The last argument asks for exact storage. The address may then change, so only the size is
    // checked.
    image.Reallocate(2, 2, RGBA32, true);
    EXPECT_EQ(2, image.GetWidth());
    image.Reallocate(0, 2, RGBA32);
    EXPECT_TRUE(image.IsEmpty());
    // An image emptied by a zero size can be given a size again. Its rows are packed, 3 * 3 = 9
    // bytes, without padding to four.
    image.Reallocate(3, 3, RGB24);
    EXPECT_FALSE(image.IsEmpty());
    EXPECT_EQ(9, image.GetRowBytes());
    EXPECT_TRUE(Image(4, 4, DXT5).IsEmpty());
}

TEST(ImageReference, ReformatImageConvertsFromItself)
{
    Image image(2, 1, RGBA32);
    const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    memcpy(image.GetImageData(), pixels, 8);
    // Size and format already match, so the pixels must come through unchanged.
    image.ReformatIfNeeded(2, 1, RGBA32);
    EXPECT_EQ(0, memcmp(pixels, image.GetImageData(), 8));
    image.ReformatIfNeeded(2, 1, ARGB32);
    EXPECT_EQ(ARGB32, image.GetFormat());
    const uint8_t expected[8] = {4, 1, 2, 3, 8, 5, 6, 7};
    EXPECT_EQ(0, memcmp(expected, image.GetImageData(), 8));
    // The image is both source and destination, so the old pixels have to remain readable until
    // the new ones are complete.
    image.ReformatImage(image, 1, 1, Alpha8, kBlitModePoint);
    EXPECT_EQ(8, image.GetImageData()[0]); // nearest of two columns is column 1
}

TEST(ImageReference, FlipAndFillWorkInPlace)
{
    uint8_t rows[3 * 4] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    const ImageReference view(1, 3, 4, RGBA32, rows);
    // With an odd number of rows the middle one stays in place while the outer two swap.
    view.FlipImageY();
    EXPECT_EQ((std::vector<uint8_t> {3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}), std::vector<uint8_t>(rows, rows + 12));

    uint8_t pixels[8] = {0, 0, 0, 0, 9, 9, 9, 9};
    const ImageReference fill(2, 1, 8, RGBA32, pixels);
    // The second argument selects channels: 1 is colour, 2 is alpha, 3 is both. Mask 2 changes
    // only the fourth byte of a pixel; the later call with mask 1 leaves alpha at 0x80 although
    // its colour carries 0x40.
    fill.FillImage(ColorRGBA32(0x11, 0x22, 0x33, 0x80), 2);
    EXPECT_EQ((std::vector<uint8_t> {0, 0, 0, 0x80, 9, 9, 9, 0x80}), std::vector<uint8_t>(pixels, pixels + 8));
    fill.FillImage(ColorRGBA32(0x11, 0x22, 0x33, 0x40), 1);
    EXPECT_EQ((std::vector<uint8_t> {0x11, 0x22, 0x33, 0x80, 0x11, 0x22, 0x33, 0x80}), std::vector<uint8_t>(pixels, pixels + 8));

    uint8_t alpha[2] = {5, 6};
    // Alpha8 has no colour channels, so mask 1 leaves the 5 alone and only the call with mask 2
    // stores a value.
    ImageReference(2, 1, 2, Alpha8, alpha).FillImage(ColorRGBA32(255, 255, 255, 0), 1);
    EXPECT_EQ(5, alpha[0]);
    ImageReference(2, 1, 2, Alpha8, alpha).FillImage(ColorRGBA32(255, 255, 255, 7), 2);
    EXPECT_EQ(7, alpha[1]);

    LogCapture log;
    float floats[4] = {};
    ImageReference(1, 1, 16, ARGBFloat, floats).FillImage(kWhite, 3);
    EXPECT_TRUE(log.Contains("Clearing float images not supported in player"));
    EXPECT_EQ(0.0f, floats[0]);
}
} // namespace
