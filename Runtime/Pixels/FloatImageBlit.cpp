/*
 * Copies, converts and scales pixels when a half or float surface is involved. BlitFloatSurface is
 * the dispatcher: it decides whether to scale, then sends the pair to an integer-to-float,
 * float-to-integer or float-to-float path. Integer layouts whose channels are whole bytes are
 * converted directly, and others pass through a BGRA32 scratch surface. Scaling works only on
 * four-float pixels, so integer sources are converted before it and integer destinations after it.
 * Half conversions share tables that are built once, on first use.
 */
#include "Runtime/Pixels/FloatImageBlit.h"

#include <algorithm>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Pixels/ImageBlitter.h"

namespace
{
const char* const kOnlyRGBAFloat = "Bilinear floating-point blitter is only supported for RGBA float formats";
const char* const kDifferentFormats = "Bilinear floating-point blitter is not supported for different pixel formats";

// Fills both tables in its constructor, so that a single static instance is enough to have them
// ready.
struct HalfTableBuilder
{
    HalfTables tables;
    HalfTableBuilder()
    {
        for (uint32_t h = 0; h < 65536; ++h)
        {
            const uint32_t sign = (h & 0x8000) << 16;
            const uint32_t exponent = (h >> 10) & 0x1F;
            uint32_t mantissa = h & 0x3FF;
            uint32_t f;
            // Half exponent 31 marks infinity and not-a-number; the float gets its own all-ones
            // exponent and keeps the mantissa bits. Normal values only change bias, 127 - 15 =
            // 112: 0x3C00 has exponent 15, which becomes 127, the float 1.0.
            if (exponent == 31)
                f = sign | 0x7F800000 | mantissa << 13;
            else if (exponent != 0)
                f = sign | (exponent + 112) << 23 | mantissa << 13;
            else if (mantissa == 0)
                f = sign;
            else
            {
                // A subnormal half has no implicit leading one, so the mantissa moves up until bit
                // 10 is set, and the exponent drops with each shift. Half 0x0001 takes ten shifts
                // to e = -9, giving float exponent 103, which is 2^-24.
                int e = 1;
                while ((mantissa & 0x400) == 0)
                {
                    mantissa <<= 1;
                    --e;
                }
                f = sign | uint32_t(e + 112) << 23 | (mantissa & 0x3FF) << 13;
            }
            tables.halfToFloat[h] = f;
        }
        // The index is the top nine bits of a float: sign in bit 8, exponent below it.
        for (uint32_t i = 0; i < 512; ++i)
        {
            const uint32_t exponent = i & 0xFF;
            uint16_t entry = 0;
            // Covers half exponents 1 to 29. A rounding carry from 29 still lands in the finite
            // exponent 30, so the fast path needs no overflow check. Covered entries are at least
            // 0x0400, which leaves 0 free as the mark for FloatToHalfSlow.
            if (exponent >= 113 && exponent <= 141)
                entry = uint16_t(((exponent - 112) << 10) | ((i & 0x100) ? 0x8000 : 0));
            tables.floatExponentToHalf[i] = entry;
        }
    }
};

inline bool IsFloatLike(const PixelFormatDescription& d) { return d.IsHalf() || d.IsFloat(); }

// Single-precision value nearest 1/255.
inline float ByteScale()
{
    const uint32_t bits = 0x3B808081;
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

inline uint8_t Quantise(float x)
{
    // Written so that not-a-number gives 0.
    if (!(x > 0.0f))
        return 0;
    // Infinity stops here too, before the cast to int, which could not represent it.
    if (x > 1.0f)
        return 255;
    // Adding 0.5 before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives
    // 255.5, cut to 255.
    return uint8_t(int(x * 255.0f + 0.5f));
}

// Channel masks and top indices in the order red, green, blue, alpha.
struct Channels
{
    // A zero mask means that the layout lacks the channel; its top index is then ignored.
    uint32_t mask[4];
    // The unit depends on the kind: a bit index for integer layouts, so 23 lies in byte 23 / 8 =
    // 2, but an element index for half and float layouts.
    uint8_t top[4];
    explicit Channels(const PixelFormatDescription& d)
        : mask {d.redMask, d.greenMask, d.blueMask, d.alphaMask}, top {d.redTop, d.greenTop, d.blueTop, d.alphaTop}
    {
    }
};

// Every channel of the layout lies inside its pixel: elements for half and float kinds, bytes otherwise.
// Surfaces that devices build by hand are checked once per call instead of trusted.
bool ChannelsFit(const PixelFormatDescription& d)
{
    const int elementBytes = d.IsHalf() ? 2 : d.IsFloat() ? 4 : 0;
    const Channels c(d);
    for (int ch = 0; ch < 4; ++ch)
    {
        if (c.mask[ch] == 0)
            continue;
        // One past the last byte the channel touches: half element 3 ends at (3 + 1) * 2 = 8, and
        // integer top bit 31 ends at 31 / 8 + 1 = 4.
        const int lastByte = elementBytes ? (c.top[ch] + 1) * elementBytes : c.top[ch] / 8 + 1;
        if (lastByte > d.GetBytesPerPixel())
            return false;
    }
    return true;
}

// The argument order matters: the half or float format comes first, the integer one second. Both
// converters rely on this check before they touch pixels.
inline bool IsFloatPair(const PixelFormatDescription& floatSide, const PixelFormatDescription& byteSide)
{
    return IsFloatLike(floatSide) && byteSide.IsInteger() && ChannelsFit(floatSide) && ChannelsFit(byteSide);
}

// True for layouts in which each channel fills one whole byte, as the Direct functions need, since
// they move entire bytes and do no bit packing.
bool IsDirectByteLayout(const PixelFormatDescription& d)
{
    static const PixelFormatDescription layouts[5] = {
        CreatePixelFormatDescription(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, kImageFormatInteger),
        CreatePixelFormatDescription(32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF, kImageFormatInteger),
        CreatePixelFormatDescription(24, 0xFF0000, 0x00FF00, 0x0000FF, 0, kImageFormatInteger),
        CreatePixelFormatDescription(24, 0x0000FF, 0x00FF00, 0xFF0000, 0, kImageFormatInteger),
        [] {
            PixelFormatDescription grey = {};
            grey.kind = kImageFormatInteger | kImageFormatAlphaOnly | 8;
            grey.blueMask = 0xFF;
            return grey;
        }(),
    };
    for (const PixelFormatDescription& layout : layouts)
        if (PixelFormatsEqual(layout, d))
            return true;
    return false;
}

// Copies through memcpy, so the pixel address needs no particular alignment.
inline float ReadElement(const uint8_t* pixel, bool half, int element)
{
    if (half)
    {
        uint16_t h;
        memcpy(&h, pixel + 2 * element, 2);
        return ConvertHalfToFloat(h);
    }
    float f;
    memcpy(&f, pixel + 4 * element, 4);
    return f;
}

inline void WriteElement(uint8_t* pixel, bool half, int element, float value)
{
    if (half)
    {
        const uint16_t h = ConvertFloatToHalf(value);
        memcpy(pixel + 2 * element, &h, 2);
    }
    else
        memcpy(pixel + 4 * element, &value, 4);
}

// Byte layout into float or half layout, both direct.
void DirectToFloat(const PixelSurface& dst, const PixelSurface& src)
{
    const Channels d(dst.format), s(src.format);
    const bool half = dst.format.IsHalf();
    const int dbpp = dst.format.GetBytesPerPixel(), sbpp = src.format.GetBytesPerPixel();
    const float scale = ByteScale();
    // Only the overlap is converted; destination pixels outside it keep their contents.
    const int width = std::min(dst.width, src.width), height = std::min(dst.height, src.height);
    for (int y = 0; y < height; ++y)
    {
        // The row number is widened before the multiplication, so the byte offset of a large
        // surface does not overflow int.
        uint8_t* out = dst.data + ptrdiff_t(y) * dst.rowBytes;
        const uint8_t* in = src.data + ptrdiff_t(y) * src.rowBytes;
        for (int x = 0; x < width; ++x, out += dbpp, in += sbpp)
            for (int ch = 0; ch < 4; ++ch)
            {
                if (d.mask[ch] == 0)
                    continue;
                // A channel missing from the source counts as 255, so a 24-bit source gives alpha
                // 1.0. ByteScale maps 255 to exactly 1.0 after float rounding.
                const uint8_t byte = s.mask[ch] ? in[s.top[ch] / 8] : 255;
                WriteElement(out, half, d.top[ch], float(byte) * scale);
            }
    }
}

// Float or half layout into byte layout, both direct.
void DirectFromFloat(const PixelSurface& dst, const PixelSurface& src)
{
    const Channels d(dst.format), s(src.format);
    const bool half = src.format.IsHalf();
    const int dbpp = dst.format.GetBytesPerPixel(), sbpp = src.format.GetBytesPerPixel();
    const int width = std::min(dst.width, src.width), height = std::min(dst.height, src.height);
    for (int y = 0; y < height; ++y)
    {
        uint8_t* out = dst.data + ptrdiff_t(y) * dst.rowBytes;
        const uint8_t* in = src.data + ptrdiff_t(y) * src.rowBytes;
        for (int x = 0; x < width; ++x, out += dbpp, in += sbpp)
            for (int ch = 0; ch < 4; ++ch)
            {
                if (d.mask[ch] == 0)
                    continue;
                // Writes the whole byte that holds the channel's top bit, which is right only for
                // direct layouts. Missing source channels become 255.
                out[d.top[ch] / 8] = s.mask[ch] ? Quantise(ReadElement(in, half, s.top[ch])) : 255;
            }
    }
}

// Between two half or float layouts without scaling, channel by channel.
void ConvertFloatChannels(const PixelSurface& dst, const PixelSurface& src)
{
    const Channels d(dst.format), s(src.format);
    const bool dhalf = dst.format.IsHalf(), shalf = src.format.IsHalf();
    const int dbpp = dst.format.GetBytesPerPixel(), sbpp = src.format.GetBytesPerPixel();
    const int width = std::min(dst.width, src.width), height = std::min(dst.height, src.height);
    for (int y = 0; y < height; ++y)
    {
        uint8_t* out = dst.data + ptrdiff_t(y) * dst.rowBytes;
        const uint8_t* in = src.data + ptrdiff_t(y) * src.rowBytes;
        for (int x = 0; x < width; ++x, out += dbpp, in += sbpp)
            for (int ch = 0; ch < 4; ++ch)
            {
                if (d.mask[ch] == 0)
                    continue;
                // Elements of equal width are copied bit for bit, which keeps negative zero and
                // not-a-number payloads. Going through ConvertFloatToHalf would turn negative zero
                // into 0. A missing source channel becomes 1.0.
                if (s.mask[ch] == 0)
                    WriteElement(out, dhalf, d.top[ch], 1.0f);
                else if (dhalf == shalf)
                    memcpy(out + (dhalf ? 2 : 4) * d.top[ch], in + (shalf ? 2 : 4) * s.top[ch], dhalf ? 2 : 4);
                else
                    WriteElement(out, dhalf, d.top[ch], ReadElement(in, shalf, s.top[ch]));
            }
    }
}
} // namespace

const HalfTables& InitHalfTables()
{
    static const HalfTableBuilder builder;
    return builder.tables;
}

uint16_t FloatToHalfSlow(uint32_t f)
{
    const uint32_t s = (f >> 16) & 0x8000;
    const uint32_t exponent = (f >> 23) & 0xFF;
    // The exponent in half bias; it is 0 or less when the result is below the normal half range.
    int e = int(exponent) - 112;
    uint32_t m = f & 0x7FFFFF;
    if (e <= 0)
    {
        // Magnitudes under 2^-25 are less than half of the smallest half, so they become 0 and
        // lose their sign.
        if (e < -10)
            return 0;
        // Makes the implicit one explicit and shifts it to the subnormal position. For 2^-24, e is
        // -9 and 0x800000 >> 10 is 0x2000, which ends as half 0x0001.
        m = (m | 0x800000) >> (1 - e);
        // Bit 12 is the first one dropped, so it decides the rounding. A carry into bit 10 of the
        // result is already the encoding of the smallest normal half.
        if (m & 0x1000)
            m += 0x2000;
        return uint16_t(s | (m >> 13));
    }
    // Must come before the overflow test below, which would turn not-a-number into infinity.
    if (exponent == 255)
        return uint16_t(s | 0x7C00 | (m >> 13));
    if (f & 0x1000)
    {
        m += 0x2000;
        // The mantissa was all ones and rounded up to the next power of two. For 65520, e goes
        // from 30 to 31 and the result is infinity, 0x7C00.
        if (m & 0x800000)
        {
            m = 0;
            e += 1;
        }
    }
    if (e >= 31)
        return uint16_t(s | 0x7C00);
    return uint16_t(s | uint32_t(e) << 10 | (m >> 13));
}

// Equal formats mean that the layout itself cannot be scaled. Callers here pass a scratch surface
// made in the other side's format, so they report that reason.
void ReportBilinearFloatUnsupported(const PixelSurface& destination, const PixelSurface& source)
{
    ZANTH_LOG_ERROR("%s", PixelFormatsEqual(destination.format, source.format) ? kOnlyRGBAFloat : kDifferentFormats);
}

void ConvertToFloatSurface(const PixelSurface& destination, const PixelSurface& source)
{
    if (destination.IsEmpty() || source.IsEmpty() || !IsFloatPair(destination.format, source.format))
        return;
    if (IsDirectByteLayout(source.format))
    {
        DirectToFloat(destination, source);
        return;
    }
    // BlitSurface unpacks the odd layout into whole bytes first, so these sources reach float
    // through 8 bits per channel.
    ScratchSurface scratch(source.width, source.height, GetBGRA32PixelFormat());
    if (scratch.IsEmpty())
        return;
    BlitSurface(scratch, source, kBlitModeCopy);
    DirectToFloat(destination, scratch);
}

void ConvertFromFloatSurface(const PixelSurface& destination, const PixelSurface& source)
{
    if (destination.IsEmpty() || source.IsEmpty() || !IsFloatPair(source.format, destination.format))
        return;
    if (IsDirectByteLayout(destination.format))
    {
        DirectFromFloat(destination, source);
        return;
    }
    // The reverse order of ConvertToFloatSurface: quantise to whole bytes first, then let
    // BlitSurface pack them into the destination layout.
    ScratchSurface scratch(destination.width, destination.height, GetBGRA32PixelFormat());
    if (scratch.IsEmpty())
        return;
    DirectFromFloat(scratch, source);
    BlitSurface(destination, scratch, kBlitModeCopy);
}

void BilinearScaleFloatSurface(const PixelSurface& destination, const PixelSurface& source)
{
    if (!PixelFormatsEqual(destination.format, source.format))
    {
        ZANTH_LOG_ERROR("%s", kDifferentFormats);
        return;
    }
    // The loops below step four floats per pixel, so any other layout has to be turned away before
    // them.
    if ((destination.format.kind & 0xFFF8) != 128)
    {
        ZANTH_LOG_ERROR("%s", kOnlyRGBAFloat);
        return;
    }
    if (destination.IsEmpty() || source.IsEmpty())
        return;

    // Positions are 16.16 fixed point: 0x00018000 means index 1 with fraction 0.5.
    uint32_t xStep, xStart, yStep, yStart;
    BilinearScaleSteps(source.width, destination.width, xStep, xStart);
    BilinearScaleSteps(source.height, destination.height, yStep, yStart);
    const float kFraction = 1.0f / 65536.0f;
    const uint8_t* lastRow = source.data + ptrdiff_t(source.height - 1) * source.rowBytes;
    uint32_t y = yStart;
    for (int r = 0; r < destination.height; ++r, y += yStep)
    {
        const int yi = std::min<int>(int(y >> 16), source.height - 1);
        const float fy = float(y & 0xFFFF) * kFraction;
        const float* first = reinterpret_cast<const float*>(source.data + ptrdiff_t(yi) * source.rowBytes);
        // The bottom row is paired with itself, so nothing past the end of the source is read.
        // Column c1 does the same at the right edge.
        const float* second = reinterpret_cast<const uint8_t*>(first) + source.rowBytes > lastRow
                                  ? first
                                  : reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(first) + source.rowBytes);
        float* out = reinterpret_cast<float*>(destination.data + ptrdiff_t(r) * destination.rowBytes);
        uint32_t x = xStart;
        for (int i = 0; i < destination.width; ++i, x += xStep, out += 4)
        {
            const int c = std::min<int>(int(x >> 16), source.width - 1);
            const int c1 = c + 1 < source.width ? c + 1 : c;
            const float fx = float(x & 0xFFFF) * kFraction;
            for (int e = 0; e < 4; ++e)
            {
                // Blends along x in both rows, then along y. With fx = 0.25, a left value of 0 and
                // a right value of 1 give 0.25.
                const float top = first[4 * c1 + e] * fx + first[4 * c + e] * (1.0f - fx);
                const float bottom = second[4 * c1 + e] * fx + second[4 * c + e] * (1.0f - fx);
                out[e] = (1.0f - fy) * top + fy * bottom;
            }
        }
    }
}

void BlitFloatSurface(const PixelSurface& destination, const PixelSurface& source, int mode)
{
    // Builds the tables before any pixel work; later conversions find them ready.
    InitHalfTables();
    if (destination.IsEmpty() || source.IsEmpty())
        return;
    // An all-zero description is no format: there is nothing to convert from or into.
    const uint32_t kinds = kImageFormatInteger | kImageFormatHalf | kImageFormatFloat;
    if ((destination.format.kind & kinds) == 0 || (source.format.kind & kinds) == 0)
        return;
    // Sizes must differ and the mode must ask for scaling; otherwise only the overlap is
    // converted. Point mode also takes the bilinear path here, as there is no separate point
    // scaler.
    const bool scale = (destination.width != source.width || destination.height != source.height) &&
                       (mode == kBlitModePoint || mode == kBlitModeBilinear);
    const bool sourceFloat = IsFloatLike(source.format), destinationFloat = IsFloatLike(destination.format);

    if (!sourceFloat)
    {
        if (!scale)
        {
            ConvertToFloatSurface(destination, source);
            return;
        }
        // Converts at source size in the destination's format, then scales. A half destination is
        // refused after that, with its pixels unchanged.
        ScratchSurface scratch(source.width, source.height, destination.format);
        if (scratch.IsEmpty())
            return;
        ConvertToFloatSurface(scratch, source);
        if (destination.format.IsFloat())
            BilinearScaleFloatSurface(destination, scratch);
        else
            ReportBilinearFloatUnsupported(destination, scratch);
        return;
    }

    if (!destinationFloat)
    {
        if (!scale)
        {
            ConvertFromFloatSurface(destination, source);
            return;
        }
        // Scales in float at the destination's size and quantises last, so rounding to integer
        // happens once, after the blend.
        ScratchSurface scratch(destination.width, destination.height, source.format);
        if (source.format.IsHalf())
        {
            ReportBilinearFloatUnsupported(scratch, source);
            return;
        }
        if (scratch.IsEmpty())
            return;
        BilinearScaleFloatSurface(scratch, source);
        ConvertFromFloatSurface(destination, scratch);
        return;
    }

    if (!scale)
    {
        if (ChannelsFit(destination.format) && ChannelsFit(source.format))
            ConvertFloatChannels(destination, source);
        return;
    }
    // Two half surfaces or a mix of half and float are refused with a log entry. Two float
    // surfaces go on to BilinearScaleFloatSurface, which still checks that their layouts match.
    if (source.format.IsHalf() && destination.format.IsHalf())
        ZANTH_LOG_ERROR("%s", kOnlyRGBAFloat);
    else if (source.format.IsHalf() || destination.format.IsHalf())
        ZANTH_LOG_ERROR("%s", kDifferentFormats);
    else
        BilinearScaleFloatSurface(destination, source);
}
