/*
 * Checks blits that involve half and float images, from the conversion of single values up to
 * whole surfaces. Small pixel arrays are wrapped in ImageReference views, one view blits from
 * another, and the destination is compared with values worked out by hand. Channel order is part
 * of what is checked, since ARGBFloat stores alpha first and RGBAHalf stores it last. Several
 * destinations are prefilled and longer than their image, so that a write past the pixels shows.
 * Refused scalings are observed through LogCapture together with a destination that must keep its
 * fill.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Pixels/FloatImageBlit.h"
#include "Runtime/Pixels/ImageBlitter.h"
#include "Runtime/Pixels/ImageReference.h"

namespace
{
const char* const kOnlyRGBAFloat = "Bilinear floating-point blitter is only supported for RGBA float formats";
const char* const kDifferentFormats = "Bilinear floating-point blitter is not supported for different pixel formats";

// Copies the bytes to get at the bit pattern, since reading a float through a uint32_t pointer
// would break the aliasing rules. The pattern is needed for signed zero: -0.0f == 0.0f is true, so
// a float comparison cannot tell them apart.
uint32_t Bits(float f)
{
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

TEST(FloatImageBlit, FloatToHalfRoundsHalfUpAndSaturatesToInfinity)
{
    // 65504 is the largest finite half and the next step would be 65536, so 65520 lies exactly
    // midway and half-up rounding carries it to infinity. In the same way 1 + 2^-11 lies midway
    // between 0x3C00 and 0x3C01, where ties-to-even would give 0x3C00.
    struct Case
    {
        float value;
        uint16_t half;
    } cases[] = {
        {1.0f, 0x3C00},
        {0.5f, 0x3800},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7C00},                        // rounds up past the largest half
        {1e10f, 0x7C00},
        {-1e10f, 0xFC00},
        {std::ldexp(1.0f, -24), 0x0001},           // smallest subnormal
        {std::ldexp(1.0f, -25), 0x0001},           // exactly half of it rounds up
        {std::ldexp(1.0f, -26), 0x0000},
        {-std::ldexp(1.0f, -26), 0x0000},          // the sign is not kept
        {std::ldexp(1.0f, -14), 0x0400},           // smallest normal
        {std::ldexp(1023.0f, -24), 0x03FF},        // largest subnormal
        {1.0f + std::ldexp(1.0f, -11), 0x3C01},    // half-up, not ties-to-even
        {1.0f + std::ldexp(1.0f, -12), 0x3C00},
        {-0.0f, 0x0000},
        {std::numeric_limits<float>::infinity(), 0x7C00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.half, ConvertFloatToHalf(c.value)) << c.value;
    // NaN must not collapse into infinity: both have all exponent bits set, and only the mantissa
    // bit 0x0200 separates 0x7E00 from 0x7C00.
    EXPECT_EQ(0x7E00, ConvertFloatToHalf(std::numeric_limits<float>::quiet_NaN()));
}

TEST(FloatImageBlit, HalfToFloatIsExact)
{
    EXPECT_EQ(1.0f, ConvertHalfToFloat(0x3C00));
    EXPECT_EQ(65504.0f, ConvertHalfToFloat(0x7BFF));
    EXPECT_EQ(std::ldexp(1.0f, -24), ConvertHalfToFloat(0x0001));
    EXPECT_EQ(std::ldexp(1023.0f, -24), ConvertHalfToFloat(0x03FF));
    EXPECT_EQ(std::numeric_limits<float>::infinity(), ConvertHalfToFloat(0x7C00));
    // This direction keeps the sign of zero, while ConvertFloatToHalf turns -0.0f into 0x0000, so
    // 0x8000 does not survive a round trip.
    EXPECT_EQ(0x80000000u, Bits(ConvertHalfToFloat(0x8000)));
    EXPECT_TRUE(std::isnan(ConvertHalfToFloat(0x7E00)));
    // Samples every seventh non-negative finite half, from 0 to 0x7BFA, which takes in subnormals
    // as well as normals.
    for (uint32_t h = 0; h < 0x7C00; h += 7)
        ASSERT_EQ(h, ConvertFloatToHalf(ConvertHalfToFloat(uint16_t(h)))) << h;
}

TEST(FloatImageBlit, HalfToBytesQuantises)
{
    // One RGBAHalf pixel: 1.0, 0.5, -1.0, 2.0.
    const uint16_t half[4] = {0x3C00, 0x3800, 0xBC00, 0x4000};
    uint8_t out[4 + 4];
    memset(out, 0xEE, sizeof(out));
    // 0.5 scales to 127.5 and rounds up to 128; -1.0 and 2.0 lie outside 0 to 1 and clamp to 0 and
    // 255. The 0xEE bytes behind the pixel must survive.
    ImageReference(1, 1, 4, RGBA32, out).BlitImage(ImageReference(1, 1, 8, RGBAHalf, const_cast<uint16_t*>(half)));
    EXPECT_EQ((std::vector<uint8_t> {255, 128, 0, 255, 0xEE, 0xEE, 0xEE, 0xEE}), std::vector<uint8_t>(out, out + 8));
}

TEST(FloatImageBlit, BytesToFloatLandInTheirElements)
{
    const uint8_t rgba[4] = {255, 0, 51, 128};
    float argb[4];
    ImageReference(1, 1, 16, ARGBFloat, argb).BlitImage(ImageReference(1, 1, 4, RGBA32, const_cast<uint8_t*>(rgba)));
    // The comparison is exact, so the expected value is also formed by multiplying with 1/255; a
    // division by 255 could differ in the last bit.
    EXPECT_EQ(128.0f * (1.0f / 255.0f), argb[0]);
    EXPECT_EQ(1.0f, argb[1]);
    EXPECT_EQ(0.0f, argb[2]);
    EXPECT_FLOAT_EQ(0.2f, argb[3]);

    // RGB565 goes through a BGRA32 scratch; missing alpha reads as full.
    const uint8_t rgb565[2] = {0x00, 0xF8};
    // The two bytes form 0xF800, which is red 31 with green and blue 0. Red widens by a plain
    // shift, 31 << 3 = 248, so full red arrives as 248/255 and not as 1.0.
    ImageReference(1, 1, 16, ARGBFloat, argb).BlitImage(ImageReference(1, 1, 2, RGB565, const_cast<uint8_t*>(rgb565)));
    EXPECT_EQ(1.0f, argb[0]);
    EXPECT_FLOAT_EQ(248.0f / 255.0f, argb[1]);
    EXPECT_EQ(0.0f, argb[2]);

    // And back: ARGBFloat into Alpha8 through the scratch, into RGB24 directly.
    uint8_t alpha = 0;
    // In the order alpha, red, green, blue: 0.5 becomes 128, 1.0 becomes 255, NaN becomes 0 and
    // 2.0 clamps to 255.
    const float source[4] = {0.5f, 1.0f, NAN, 2.0f};
    ImageReference(1, 1, 1, Alpha8, &alpha).BlitImage(ImageReference(1, 1, 16, ARGBFloat, const_cast<float*>(source)));
    EXPECT_EQ(128, alpha);
    uint8_t rgb[3] = {};
    ImageReference(1, 1, 3, RGB24, rgb).BlitImage(ImageReference(1, 1, 16, ARGBFloat, const_cast<float*>(source)));
    EXPECT_EQ((std::vector<uint8_t> {255, 0, 255}), std::vector<uint8_t>(rgb, rgb + 3));
}

TEST(FloatImageBlit, FloatToHalfThroughTheBlit)
{
    // Alpha moves from the first element to the last: the first pixel's 1.0 ends up as the fourth
    // half, 0x3C00, and the second pixel's 0.25 as the eighth, 0x3400.
    const float argb[8] = {1.0f, 65504.0f, 65520.0f, std::ldexp(1.0f, -24), 0.25f, -std::ldexp(1.0f, -26), 1.0f, 0.0f};
    uint16_t half[8 + 4];
    memset(half, 0xEE, sizeof(half));
    ImageReference(2, 1, 16, RGBAHalf, half).BlitImage(ImageReference(2, 1, 32, ARGBFloat, const_cast<float*>(argb)));
    EXPECT_EQ((std::vector<uint16_t> {0x7BFF, 0x7C00, 0x0001, 0x3C00, 0x0000, 0x3C00, 0x0000, 0x3400}),
              std::vector<uint16_t>(half, half + 8));
    EXPECT_EQ(0xEEEE, half[8]);
}

TEST(FloatImageBlit, BilinearFloatScalePutsCornersOnCorners)
{
    // 2x2 ARGBFloat to 3x3; mode 1 is served bilinearly as well.
    for (int mode : {kBlitModeBilinear, kBlitModePoint})
    {
        // Going from 2 to 3 pixels, the middle one samples at 0.5 on each axis, so the centre is
        // the mean of all four corners: (0 + 1 + 2 + 4) / 4 = 1.75 for element 0. These values are
        // exact in float, which permits EXPECT_EQ.
        const float source[16] = {0, 0, 0, 0, 1, 2, 3, 4, 2, 4, 6, 8, 4, 8, 12, 16};
        std::vector<float> out(9 * 4 + 4, -1.0f);
        ImageReference(3, 3, 48, ARGBFloat, out.data()).BlitImage(ImageReference(2, 2, 32, ARGBFloat, const_cast<float*>(source)), mode);
        for (int e = 0; e < 4; ++e)
        {
            EXPECT_EQ(source[e], out[e]);
            EXPECT_EQ(source[4 + e], out[2 * 4 + e]);
            EXPECT_EQ(source[8 + e], out[6 * 4 + e]);
            EXPECT_EQ(source[12 + e], out[8 * 4 + e]);
            EXPECT_EQ((source[e] + source[4 + e] + source[8 + e] + source[12 + e]) / 4, out[4 * 4 + e]);
        }
        EXPECT_EQ(-1.0f, out[36]);
    }
}

TEST(FloatImageBlit, IntegerSourceIsConvertedBeforeScaling)
{
    // The middle pixel must be exactly 0.5. Scaling the bytes first could not give that, because
    // neither 127/255 nor 128/255 equals 0.5.
    const uint8_t rgba[8] = {0, 0, 0, 0, 255, 255, 255, 255};
    float out[12];
    ImageReference(3, 1, 48, ARGBFloat, out).BlitImage(ImageReference(2, 1, 8, RGBA32, const_cast<uint8_t*>(rgba)), kBlitModeBilinear);
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(0.5f, out[4]);
    EXPECT_EQ(1.0f, out[8]);

    // And a float source scaled into bytes: scale first, then quantise.
    const float argb[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    uint8_t bytes[12] = {};
    ImageReference(3, 1, 12, RGBA32, bytes).BlitImage(ImageReference(2, 1, 32, ARGBFloat, const_cast<float*>(argb)), kBlitModeBilinear);
    EXPECT_EQ(128, bytes[4]);
    EXPECT_EQ(255, bytes[8]);
}

TEST(FloatImageBlit, RefusedScalingsLogAndLeaveTheDestination)
{
    // Sized for 2x2 pixels of the widest format used here, 16 bytes each, so every case can share
    // it.
    std::vector<uint8_t> source(4 * 16, 0x3C);
    struct Case
    {
        // ARGBFloat paired with RGBAHalf reports different formats; the other refused pairs,
        // including RGBAHalf to itself, report that only RGBA float is supported.
        TextureFormat destination, source;
        const char* message;
    } cases[] = {
        {RGBAHalf, RGBA32, kOnlyRGBAFloat},  {RGBA32, RGBAHalf, kOnlyRGBAFloat},
        {RGBAHalf, RGBAHalf, kOnlyRGBAFloat}, {ARGBFloat, RGBAHalf, kDifferentFormats},
        {RGBAHalf, ARGBFloat, kDifferentFormats},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        std::vector<uint8_t> destination(3 * 3 * 16, 0x77);
        ImageReference(3, 3, 3 * GetBytesFromTextureFormat(c.destination), c.destination, destination.data())
            .BlitImage(ImageReference(2, 2, 2 * GetBytesFromTextureFormat(c.source), c.source, source.data()), kBlitModeBilinear);
        // Must be an ASSERT, because the next check indexes the first log entry.
        ASSERT_EQ(1u, log.Count()) << int(c.destination) << " " << int(c.source);
        EXPECT_EQ(c.message, log.Entries()[0].message);
        EXPECT_EQ(std::vector<uint8_t>(destination.size(), 0x77), destination);
    }
}

TEST(FloatImageBlit, UnscaledConversionCoversOnlyTheOverlap)
{
    // A 2x2 half source into a 3x1 float view: one row of two pixels, the third untouched.
    const uint16_t half[8] = {0x3C00, 0x3800, 0x3400, 0x0000, 0x0000, 0x3C00, 0x3C00, 0x3C00};
    float out[12 + 4];
    std::fill(out, out + 16, -1.0f);
    ImageReference(3, 1, 48, ARGBFloat, out).BlitImage(ImageReference(2, 2, 16, RGBAHalf, const_cast<uint16_t*>(half)));
    // The source is red first and this is alpha first: (1, 0.5, 0.25, 0) becomes (0, 1, 0.5,
    // 0.25).
    const float expected[8] = {0.0f, 1.0f, 0.5f, 0.25f, 1.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], out[i]) << i;
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(-1.0f, out[i]);

    // A bilinear float scale between unequal descriptions is refused there too.
    LogCapture log;
    // Both surfaces are 1x1, so the refusal depends on the descriptions alone and not on a size
    // difference.
    float a[4] = {}, b[4] = {};
    BilinearScaleFloatSurface(PixelSurface(1, 1, 16, GetPixelFormatDescription(ARGBFloat), a),
                              PixelSurface(1, 1, 8, GetPixelFormatDescription(RGBAHalf), b));
    EXPECT_TRUE(log.Contains(kDifferentFormats));
}
} // namespace

namespace
{
TEST(FloatImageBlit, SurfacesWithoutAUsableLayoutWriteNothing)
{
    // No format on one side, or a half layout naming an element past its pixel: nothing is written.
    const PixelFormatDescription none = {};
    // The masks hold one bit per element here. A 64-bit half pixel has elements 0 to 3, but the
    // alpha mask 0x100 names element 8.
    const PixelFormatDescription badHalf = CreatePixelFormatDescription(64, 1, 2, 4, 0x100, kImageFormatHalf);
    std::vector<uint8_t> source(64, 0x3C), destination(64 + 16, 0x77);
    const PixelFormatDescription rgba32 = GetPixelFormatDescription(RGBA32);
    BlitSurface(PixelSurface(2, 2, 8, rgba32, destination.data()), PixelSurface(2, 2, 8, none, source.data()), kBlitModeCopy);
    BlitSurface(PixelSurface(2, 2, 8, rgba32, destination.data()), PixelSurface(2, 2, 16, badHalf, source.data()), kBlitModeCopy);
    BlitSurface(PixelSurface(2, 2, 16, badHalf, destination.data()), PixelSurface(2, 2, 8, rgba32, source.data()), kBlitModeCopy);
    EXPECT_EQ(std::vector<uint8_t>(destination.size(), 0x77), destination);
}
} // namespace
