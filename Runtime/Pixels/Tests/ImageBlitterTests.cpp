/*
 * Checks the integer side of the blitter: format descriptions, conversion, nearest and bilinear
 * scaling, clipped placement, flipping and filling. Pixel bytes go into a Buffer, a surface view
 * over it is handed to the function under test, and the result is compared byte by byte, often
 * together with the guard bytes behind it. The Blit and Convert helpers wrap that path for tightly
 * packed rows, while tests that need row padding, an offset or a prefilled destination build their
 * surfaces themselves. Expected bytes of 16-bit formats are written low byte first. The shared
 * format descriptions are constants, so the tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Pixels/ImageBlitter.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Pixels/PixelConverters.h"

namespace
{
const PixelFormatDescription kRGBA32 = GetPixelFormatDescription(RGBA32);
const PixelFormatDescription kBGRA32 = GetPixelFormatDescription(BGRA32);
const PixelFormatDescription kARGB4444 = GetPixelFormatDescription(ARGB4444);
const PixelFormatDescription kAlpha8 = GetPixelFormatDescription(Alpha8);
const PixelFormatDescription kARGB1555 = CreatePixelFormatDescription(16, 0x7C00, 0x03E0, 0x001F, 0x8000, kImageFormatInteger);
// An 8-bit alpha-only layout built by hand with a blue mask, so that it receives the luminance of
// a colour; kAlpha8 receives the source alpha instead. The empty initialiser leaves the other
// masks at 0.
const PixelFormatDescription kGrey = [] {
    PixelFormatDescription grey = {};
    grey.kind = kImageFormatInteger | kImageFormatAlphaOnly | 8;
    grey.blueMask = 0xFF;
    return grey;
}();

// A row of pixels followed by guard bytes that no blit may touch.
struct Buffer
{
    std::vector<uint8_t> bytes;
    size_t used;
    // Allocates eight bytes more than asked for, all 0xEE, then fills only the first size bytes,
    // so the guard sits directly behind the pixels.
    Buffer(size_t size, uint8_t fill = 0) : bytes(size + 8, 0xEE), used(size) { memset(bytes.data(), fill, size); }
    Buffer(std::vector<uint8_t> content) : Buffer(content.size()) { memcpy(bytes.data(), content.data(), content.size()); }
    uint8_t* data() { return bytes.data(); }
    std::vector<uint8_t> Content() const { return std::vector<uint8_t>(bytes.begin(), bytes.begin() + used); }
    // Looks only behind the used part; padding between rows is not covered, so tests with padded
    // rows compare it through Content.
    bool GuardIntact() const
    {
        for (size_t i = used; i < bytes.size(); ++i)
            if (bytes[i] != 0xEE)
                return false;
        return true;
    }
};

// Rows are packed, with a pitch of width times bytes per pixel. The destination starts at zero, so
// an expected 0 can also mean that nothing was written there.
std::vector<uint8_t> Blit(const PixelFormatDescription& dstFormat, int dstWidth, int dstHeight,
                          const PixelFormatDescription& srcFormat, int srcWidth, int srcHeight,
                          std::vector<uint8_t> source, int mode)
{
    Buffer src(source);
    Buffer dst(size_t(dstWidth) * dstHeight * dstFormat.GetBytesPerPixel());
    BlitSurface(PixelSurface(dstWidth, dstHeight, dstWidth * dstFormat.GetBytesPerPixel(), dstFormat, dst.data()),
                PixelSurface(srcWidth, srcHeight, srcWidth * srcFormat.GetBytesPerPixel(), srcFormat, src.data()), mode);
    EXPECT_TRUE(dst.GuardIntact());
    return dst.Content();
}

std::vector<uint8_t> Convert(const PixelFormatDescription& dst, const PixelFormatDescription& src, std::vector<uint8_t> pixel)
{
    return Blit(dst, 1, 1, src, 1, 1, std::move(pixel), kBlitModeCopy);
}

typedef std::vector<uint8_t> Bytes;

TEST(ImageBlitter, DescriptionsDeriveChannelRanges)
{
    // 0x07E0 covers bits 5 to 10, hence width 6 and top bit 10. An empty mask has no top bit, and
    // 0xFF marks that, since 0 would mean bit 0.
    uint8_t width, top;
    GetMaskBitRange(0x07E0, width, top);
    EXPECT_EQ(6, width);
    EXPECT_EQ(10, top);
    GetMaskBitRange(0, width, top);
    EXPECT_EQ(0, width);
    EXPECT_EQ(0xFF, top);
    EXPECT_EQ(0x88000008u, kAlpha8.kind);
    EXPECT_EQ(0x90000020u, kRGBA32.kind);
    EXPECT_EQ(1, GetPixelFormatDescription(ARGBFloat).redTop); // element 1 of alpha, red, green, blue
    // A kind of 0 stands for a format without a description, the same value an empty
    // PixelFormatDescription has.
    EXPECT_EQ(0u, GetPixelFormatDescription(Alpha16).kind);
    EXPECT_TRUE(PixelFormatsEqual(GetPixelFormatDescription(BGRA32), GetBGRA32PixelFormat()));
}

TEST(ImageBlitter, ConversionTable)
{
    // Widening shifts left and leaves the low bits 0, so white in RGB565 gives 31 << 3 = 0xF8 and
    // 63 << 2 = 0xFC, and a source without alpha yields 0xFF. Alpha from ARGB4444 depends on the
    // destination: into BGRA32 the nibble is repeated, 4 to 0x44, and into RGBA32 it is only
    // shifted, 0xF to 0xF0. Both results are pinned here, so merging the two paths would fail.
    struct Case
    {
        const char* name;
        PixelFormatDescription dst, src;
        // Narrowing drops the low bits: 0x1F, 0x2F, 0x3F, 0x4F become the nibbles 1, 2, 3, 4,
        // packed as 0x1234 and stored as 0x34, 0x12. White from ARGB1555 to RGB565 gives 0xFFDF,
        // because green grows from 5 to 6 bits and its new low bit stays 0.
        Bytes source, expected;
    } cases[] = {
        {"RGB565 white to RGBA32", kRGBA32, GetPixelFormatDescription(RGB565), {0xFF, 0xFF}, {0xF8, 0xFC, 0xF8, 0xFF}},
        {"ARGB4444 alpha, specialised", kBGRA32, kARGB4444, {0x00, 0xF0}, {0, 0, 0, 0xFF}},
        {"ARGB4444 alpha, generic", kRGBA32, kARGB4444, {0x00, 0xF0}, {0, 0, 0, 0xF0}},
        {"ARGB4444 colour, specialised", kBGRA32, kARGB4444, {0x21, 0x43}, {0x10, 0x20, 0x30, 0x44}},
        {"RGBA32 to Alpha8", kAlpha8, kRGBA32, {1, 2, 3, 4}, {4}},
        {"RGB24 to Alpha8", kAlpha8, GetPixelFormatDescription(RGB24), {1, 2, 3}, {255}},
        {"Alpha8 to RGBA32", kRGBA32, kAlpha8, {0x7F}, {0, 0, 0, 0x7F}},
        {"grey of white", kGrey, kRGBA32, {255, 255, 255, 255}, {254}},
        {"grey of black", kGrey, kRGBA32, {0, 0, 0, 255}, {0}},
        {"RGBA32 to ARGB32", GetPixelFormatDescription(ARGB32), kRGBA32, {1, 2, 3, 4}, {4, 1, 2, 3}},
        {"BGR24 to RGB24", GetPixelFormatDescription(RGB24), GetPixelFormatDescription(BGR24), {1, 2, 3}, {3, 2, 1}},
        {"RGBA32 to RGBA4444", GetPixelFormatDescription(RGBA4444), kRGBA32, {0x1F, 0x2F, 0x3F, 0x4F}, {0x34, 0x12}},
        {"ARGB1555 alpha set to ARGB8888", kBGRA32, kARGB1555, {0x00, 0x80}, {0, 0, 0, 0xFF}},
        {"ARGB1555 alpha clear to ARGB8888", kBGRA32, kARGB1555, {0xFF, 0x7F}, {0xF8, 0xF8, 0xF8, 0}},
        {"BGRA32 alpha 0x80 to ARGB1555", kARGB1555, kBGRA32, {0, 0, 0, 0x80}, {0x00, 0x80}},
        {"BGRA32 alpha 0x80 to ARGB4444", kARGB4444, kBGRA32, {0, 0, 0, 0x80}, {0x00, 0x80}},
        {"ARGB1555 to RGB565", GetPixelFormatDescription(RGB565), kARGB1555, {0xFF, 0x7F}, {0xDF, 0xFF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Convert(c.dst, c.src, c.source)) << c.name;
}

TEST(ImageBlitter, PairedSixteenBitConversionKeepsEachPixelsAlpha)
{
    // Rows of odd length at both alignments: alpha set, clear, set.
    for (size_t offset : {0, 2})
    {
        // The first two bytes are padding skipped by src.data() + 2; the pixels are 0x8000,
        // 0x0000, 0x8000. Since neighbours differ in alpha, a pair that exchanged or shared its
        // alpha bits would show, and the third pixel has no partner.
        Buffer src(Bytes {0, 0, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80});
        Buffer dst(8);
        BlitSurface(PixelSurface(3, 1, 6, kARGB4444, dst.data() + offset),
                    PixelSurface(3, 1, 6, kARGB1555, src.data() + 2), kBlitModeCopy);
        const Bytes out = dst.Content();
        // One set alpha bit widens to the full nibble 0xF, which is the upper half of each pixel's
        // second byte.
        EXPECT_EQ(0xF0, out[offset + 1]);
        EXPECT_EQ(0x00, out[offset + 3]);
        EXPECT_EQ(0xF0, out[offset + 5]);
        EXPECT_TRUE(dst.GuardIntact());
    }
}

TEST(ImageBlitter, NearestScalingPicksExactColumns)
{
    // The columns follow the pixel centres, floor((i + 0.5) * source / destination): 4 to 2 reads
    // columns 1 and 3, and 2 to 4 reads 0, 0, 1, 1.
    const Bytes row = {10, 20, 30, 40};
    EXPECT_EQ((Bytes {20, 40}), Blit(kAlpha8, 2, 1, kAlpha8, 4, 1, row, kBlitModePoint));
    EXPECT_EQ((Bytes {10, 10, 20, 20}), Blit(kAlpha8, 4, 1, kAlpha8, 2, 1, {10, 20}, kBlitModePoint));
    // Converting while scaling reads the same columns.
    EXPECT_EQ((Bytes {0, 0, 0, 20, 0, 0, 0, 40}), Blit(kRGBA32, 2, 1, kAlpha8, 4, 1, row, kBlitModePoint));
    // BGRA32 alpha 0x80 to ARGB1555 keeps its alpha bit with scaling too.
    EXPECT_EQ((Bytes {0, 0x80, 0, 0x80}), Blit(kARGB1555, 2, 1, kBGRA32, 1, 1, {0, 0, 0, 0x80}, kBlitModePoint));
    // Without a scaling mode only the top-left overlap is copied.
    EXPECT_EQ((Bytes {10, 20}), Blit(kAlpha8, 2, 1, kAlpha8, 4, 1, row, kBlitModeCopy));
}

// Results are truncated, not rounded. From 4 to 2 the samples are 100 / 2 = 50 and (200 + 255) / 2
// = 227.5, giving 227. From 2 to 4 the position 0x5555 gives 255 * 0x5555 / 0x10000 = 84.99, hence
// 84, and 0xFFFF gives 254, so the right edge does not quite reach 255.
TEST(ImageBlitter, BilinearScalingSamplesExactPositions)
{
    // 4 to 2: half-way between columns 0 and 1, and 2 and 3 (generic path on Alpha8).
    EXPECT_EQ((Bytes {50, 227}), Blit(kAlpha8, 2, 1, kAlpha8, 4, 1, {0, 100, 200, 255}, kBlitModeBilinear));
    // 2 to 4: steps of 0x5555 from 0, the last one at 0xFFFF just short of column 1.
    EXPECT_EQ((Bytes {0, 84, 169, 254}), Blit(kAlpha8, 4, 1, kAlpha8, 2, 1, {0, 255}, kBlitModeBilinear));
    // 3 to 1 samples column 1 exactly; 1 to 1 column while the heights differ samples column 0.
    EXPECT_EQ((Bytes {77}), Blit(kAlpha8, 1, 1, kAlpha8, 3, 1, {10, 77, 200}, kBlitModeBilinear));
    // There is no second column or row to blend with, so the single pixel has to supply all three
    // rows.
    EXPECT_EQ((Bytes {9, 9, 9}), Blit(kAlpha8, 1, 3, kAlpha8, 1, 1, {9}, kBlitModeBilinear));
    // Specialised ARGB8888 and generic RGBA32 agree at fx = 0x8000: 127.
    EXPECT_EQ((Bytes {127, 127, 127, 127}),
              Blit(kBGRA32, 1, 1, kBGRA32, 2, 1, {0, 0, 0, 0, 255, 255, 255, 255}, kBlitModeBilinear));
    // The halfway value is 127.5 and truncates to 127, whereas the float path rounds the same
    // value to 128.
    EXPECT_EQ((Bytes {127, 127, 127, 127}),
              Blit(kRGBA32, 1, 1, kRGBA32, 2, 1, {0, 0, 0, 0, 255, 255, 255, 255}, kBlitModeBilinear));
    // RGB565 red 0 and 31 at fx = 0x8000: 15.
    const PixelFormatDescription rgb565 = GetPixelFormatDescription(RGB565);
    // Red fills bits 11 to 15, which are bits 3 to 7 of the second byte, so 15 appears there as 15
    // << 3.
    EXPECT_EQ((Bytes {0x00, 15 << 3}), Blit(rgb565, 1, 1, rgb565, 2, 1, {0x00, 0x00, 0x00, 0xF8}, kBlitModeBilinear));
    // ARGB1555 takes alpha from the first row's left pixel.
    EXPECT_EQ((Bytes {0x00, 0x80}), Blit(kARGB1555, 1, 1, kARGB1555, 2, 2, {0, 0x80, 0, 0, 0, 0, 0, 0}, kBlitModeBilinear));
    // Between different formats a bilinear request samples the nearest pixel.
    EXPECT_EQ((Bytes {0, 0, 0, 100, 0, 0, 0, 255}),
              Blit(kRGBA32, 2, 1, kAlpha8, 4, 1, {0, 100, 200, 255}, kBlitModeBilinear));
    // ARGB4444 interpolates all four nibbles with 4-bit weights.
    EXPECT_EQ((Bytes {0x77, 0x77}), Blit(kARGB4444, 1, 1, kARGB4444, 2, 1, {0, 0, 0xFF, 0xFF}, kBlitModeBilinear));
}

TEST(ImageBlitter, ScalingReadsStayInsideTheSource)
{
    // Sources exactly as large as their pixels, so the sanitizer sees any read past them.
    for (int mode : {kBlitModePoint, kBlitModeBilinear})
        for (const PixelFormatDescription& f : {kAlpha8, kRGBA32, kBGRA32, GetPixelFormatDescription(RGB24)})
        {
            const int bpp = f.GetBytesPerPixel();
            // A plain array of the exact size is used because the guard bytes of a Buffer would
            // hide a short read past the end.
            std::unique_ptr<uint8_t[]> source(new uint8_t[3 * 2 * bpp]);
            memset(source.get(), 200, 3 * 2 * bpp);
            Buffer dst(size_t(7) * 5 * bpp);
            BlitSurface(PixelSurface(7, 5, 7 * bpp, f, dst.data()), PixelSurface(3, 2, 3 * bpp, f, source.get()), mode);
            EXPECT_TRUE(dst.GuardIntact());
            // With a constant source any mix of neighbours must give 200 again, so weights that do
            // not add up to a whole would show.
            EXPECT_EQ(Bytes(dst.used, 200), dst.Content());
        }
}

TEST(ImageBlitter, SameFormatCopiesTheOverlapRowByRow)
{
    // 4x4 into 2x3 whose rows are 3 pixels apart: 2 pixels of 3 rows, the third pixel untouched.
    Bytes source(16);
    for (int i = 0; i < 16; ++i)
        source[i] = uint8_t(i);
    Buffer dst(9, 0x55);
    Buffer src(source);
    // The destination pitch of 3 exceeds its width of 2, and the 0x55 fill reveals a copy that
    // takes the pitch for the row length.
    BlitSurface(PixelSurface(2, 3, 3, kAlpha8, dst.data()), PixelSurface(4, 4, 4, kAlpha8, src.data()), kBlitModeCopy);
    EXPECT_EQ((Bytes {0, 1, 0x55, 4, 5, 0x55, 8, 9, 0x55}), dst.Content());
    EXPECT_TRUE(dst.GuardIntact());
}

TEST(ImageBlitter, BlitAtClipsToBothSurfaces)
{
    const Bytes source = {1, 2, 3, 4};
    Buffer dst(4);
    Buffer src(source);
    const PixelSurface destination(4, 1, 4, kAlpha8, dst.data());
    // At x = -2 the first two source columns fall outside, so the copy starts at source column 2
    // and lands at destination column 0. Clipping must move the source start as well, or 1, 2
    // would appear.
    BlitSurfaceAt(destination, -2, 0, PixelSurface(4, 1, 4, kAlpha8, src.data()));
    EXPECT_EQ((Bytes {3, 4, 0, 0}), dst.Content());
    // The positions just past the right edge and just below the only row leave an empty overlap,
    // so nothing changes.
    BlitSurfaceAt(destination, 4, 0, PixelSurface(4, 1, 4, kAlpha8, src.data()));
    BlitSurfaceAt(destination, 0, 1, PixelSurface(4, 1, 4, kAlpha8, src.data()));
    EXPECT_EQ((Bytes {3, 4, 0, 0}), dst.Content());
    // Only source column 0 still fits, at destination column 3.
    BlitSurfaceAt(destination, 3, 0, PixelSurface(4, 1, 4, kAlpha8, src.data()));
    EXPECT_EQ((Bytes {3, 4, 0, 1}), dst.Content());
    EXPECT_TRUE(dst.GuardIntact());

    BlitRect out;
    // A rectangle of zero width has no overlap, even though its corner lies inside the other one.
    EXPECT_FALSE(IntersectRects({0, 0, 10, 10}, {5, 5, 0, 3}, out));
    // Horizontally 8 to 13 is cut to 8 to 10, and vertically -3 to 2 is cut to 0 to 2, leaving
    // 2x2. The ASSERT keeps out from being read when no overlap was reported.
    ASSERT_TRUE(IntersectRects({0, 0, 10, 10}, {8, -3, 5, 5}, out));
    EXPECT_EQ(8, out.x);
    EXPECT_EQ(0, out.y);
    EXPECT_EQ(2, out.width);
    EXPECT_EQ(2, out.height);
}

TEST(ImageBlitter, FlipExchangesRowsWithinTheirWidth)
{
    // Rows 3 bytes apart, 2 pixels wide: the third byte of each row stays.
    Buffer rows(Bytes {1, 1, 7, 2, 2, 8, 3, 3, 9});
    // The outer rows trade places and the middle one of an odd count stays, while the padding
    // bytes 7, 8 and 9 keep their rows.
    FlipSurfaceVertically(PixelSurface(2, 3, 3, kAlpha8, rows.data()));
    EXPECT_EQ((Bytes {3, 3, 7, 2, 2, 8, 1, 1, 9}), rows.Content());
    // A single row has no partner, so the call changes nothing.
    FlipSurfaceVertically(PixelSurface(2, 1, 3, kAlpha8, rows.data()));
    EXPECT_EQ((Bytes {3, 3, 7, 2, 2, 8, 1, 1, 9}), rows.Content());
}

TEST(ImageBlitter, FillSetsOnlyTheSelectedChannels)
{
    Buffer argb4444(Bytes {0x21, 0x43});
    // The colour is laid out as 0xAARRGGBB and selection 2 touches alpha alone: 0x4321 becomes
    // 0x8321, with the three colour nibbles kept.
    FillSurface(PixelSurface(1, 1, 2, kARGB4444, argb4444.data()), 0x80112233, 2);
    EXPECT_EQ((Bytes {0x21, 0x83}), argb4444.Content());
    Buffer grey(Bytes {0});
    // Selection 1 writes colour, which a grey layout stores as its luminance; white gives 254 as
    // it does in a conversion.
    FillSurface(PixelSurface(1, 1, 1, kGrey, grey.data()), 0xFFFFFFFF, 1);
    EXPECT_EQ((Bytes {254}), grey.Content());
    Buffer rgb24(Bytes {0, 0, 0, 0, 0, 0});
    FillSurface(PixelSurface(2, 1, 6, GetPixelFormatDescription(RGB24), rgb24.data()), 0x00AABBCC, 3);
    EXPECT_EQ((Bytes {0xAA, 0xBB, 0xCC, 0xAA, 0xBB, 0xCC}), rgb24.Content());
    EXPECT_TRUE(rgb24.GuardIntact());
}

TEST(ImageBlitter, LayoutsWithoutAConverterWriteNothing)
{
    // Starts uninitialised, so the null row function has to be set by SetupPixelConverter itself.
    PixelConverter converter;
    const PixelFormatDescription wide = CreatePixelFormatDescription(64, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, kImageFormatInteger);
    SetupPixelConverter(converter, wide, kRGBA32, kPixelConvert);
    EXPECT_EQ(nullptr, converter.rowFunction);
    SetupPixelConverter(converter, kRGBA32, kRGBA32, 4);
    EXPECT_EQ(nullptr, converter.rowFunction);

    Buffer dst(8, 0x33);
    Buffer src(Bytes {1, 2, 3, 4});
    // BlitSurface has to honour the missing row function and leave the destination as it was.
    BlitSurface(PixelSurface(1, 1, 8, wide, dst.data()), PixelSurface(1, 1, 4, kRGBA32, src.data()), kBlitModeCopy);
    EXPECT_EQ(Bytes(8, 0x33), dst.Content());

    const LuminanceEntry* lum = GetLuminanceTable();
    // The three contributions of white add up to 76 + 149 + 29 = 254, which is why white never
    // becomes 255 in grey.
    EXPECT_EQ(76, lum[255].red);
    EXPECT_EQ(149, lum[255].green);
    EXPECT_EQ(29, lum[255].blue);
}
} // namespace
