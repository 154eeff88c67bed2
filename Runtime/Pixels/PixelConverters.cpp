/*
 * Picks and runs the functions that convert, copy or blend one row of pixels. Setup compares two
 * format descriptions with a few known layouts, turns channel masks into shift-and-mask moves, and
 * stores a row function chosen by conversion type and pixel size. The row functions then load each
 * pixel as an integer, apply the moves and store the result. Special versions cover layouts with
 * faster blending or replicated alpha; the rest use generic templates. Setup must run first,
 * because the moves and the row function are meaningless without it.
 */
#include "Runtime/Pixels/PixelConverters.h"

#include <algorithm>
#include <cstring>

namespace
{
// ---------------------------------------------------------------------------------------------------------
// Tables built once

enum KnownLayout
{
    // The order matters: grey is 0 and "none" is -1, so the test s > kLayoutGrey in
    // SetupPixelConverter excludes both at once. The values also index KnownLayouts::entries.
    kLayoutGrey,
    kLayoutRGB332,
    kLayoutRGB565,
    kLayoutRGB888,
    kLayoutARGB1555,
    kLayoutARGB4444,
    kLayoutARGB8888,
    kLayoutCount,
    kLayoutNone = -1,
};

struct KnownLayouts
{
    PixelFormatDescription entries[kLayoutCount];
    KnownLayouts()
    {
        // Built by hand because this layout is flagged alpha-only yet keeps its value in blueMask,
        // which is where SetupGenericConversion looks for grey. An Alpha8 description with its
        // byte in alphaMask is therefore a different layout.
        PixelFormatDescription& grey = entries[kLayoutGrey];
        grey = {};
        grey.kind = kImageFormatInteger | kImageFormatAlphaOnly | 8;
        grey.blueMask = 0xFF;
        GetMaskBitRange(0, grey.redWidth, grey.redTop);
        GetMaskBitRange(0, grey.greenWidth, grey.greenTop);
        GetMaskBitRange(0xFF, grey.blueWidth, grey.blueTop);
        GetMaskBitRange(0, grey.alphaWidth, grey.alphaTop);
        entries[kLayoutRGB332] = CreatePixelFormatDescription(8, 0xE0, 0x1C, 0x03, 0, kImageFormatInteger);
        entries[kLayoutRGB565] = CreatePixelFormatDescription(16, 0xF800, 0x07E0, 0x001F, 0, kImageFormatInteger);
        entries[kLayoutRGB888] = CreatePixelFormatDescription(24, 0xFF0000, 0x00FF00, 0x0000FF, 0, kImageFormatInteger);
        entries[kLayoutARGB1555] = CreatePixelFormatDescription(16, 0x7C00, 0x03E0, 0x001F, 0x8000, kImageFormatInteger);
        entries[kLayoutARGB4444] = CreatePixelFormatDescription(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kImageFormatInteger);
        entries[kLayoutARGB8888] =
            CreatePixelFormatDescription(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000, kImageFormatInteger);
    }
    // A layout that differs in channel order matches nothing and takes the generic functions. For
    // example, 32 bits with red in the lowest byte is not kLayoutARGB8888, while the one with blue
    // lowest is.
    int Find(const PixelFormatDescription& d) const
    {
        for (int i = 0; i < kLayoutCount; ++i)
            if (PixelFormatsEqual(entries[i], d))
                return i;
        return kLayoutNone;
    }
};

const KnownLayouts& GetKnownLayouts()
{
    // Built on the first call; the language guarantees that this happens once even with several
    // threads.
    static const KnownLayouts layouts;
    return layouts;
}

// Each weighted part is truncated on its own, so the three bytes can be added without passing 255:
// full white gives 29 + 149 + 76 = 254.
struct LuminanceTable
{
    LuminanceEntry entries[256];
    LuminanceTable()
    {
        for (int i = 0; i < 256; ++i)
            entries[i] = LuminanceEntry {uint8_t(int(float(i) * 0.114f)), uint8_t(int(float(i) * 0.587f)),
                                         uint8_t(int(float(i) * 0.299f)), 0};
    }
};

// ---------------------------------------------------------------------------------------------------------
// Pixel access and channel moves

template<int N>
inline uint32_t Load(const uint8_t* p)
{
    // The pixel lands in the low N bytes of the result. Two and four bytes go through memcpy
    // because pixel addresses need not be aligned.
    if constexpr (N == 1)
        return p[0];
    else if constexpr (N == 2)
    {
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    else if constexpr (N == 3)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    else
    {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
}

template<int N>
inline void Store(uint8_t* p, uint32_t v)
{
    // Bits above the pixel size are dropped. Three-byte pixels are written byte by byte, since a
    // four-byte store would overwrite the start of the next pixel.
    if constexpr (N == 1)
        p[0] = uint8_t(v);
    else if constexpr (N == 2)
    {
        const uint16_t w = uint16_t(v);
        memcpy(p, &w, 2);
    }
    else if constexpr (N == 3)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
    else
        memcpy(p, &v, 4);
}

// Shifts are at most 32 here; the 64-bit form makes a shift of 32 give 0.
inline uint32_t Move(uint32_t p, const PixelChannelMove& m)
{
    // The right shift comes first, then the left one, and the mask is given in destination
    // position. BilinearChannel's moves use their fields differently and do not fit here.
    return uint32_t((uint64_t(p) >> m.right) << m.left) & m.mask;
}

// One more than the position of the top set bit: 0xF800 gives 16. Zero is handled apart because
// __builtin_clz is undefined for it.
inline int MaskLength(uint32_t mask) { return mask ? 32 - __builtin_clz(mask) : 0; }

// The source channel's top bit lands on the destination channel's top bit.
PixelChannelMove AlignChannel(uint32_t source, uint32_t destination)
{
    // A channel missing on either side gets an all-zero move, whose mask of 0 makes it contribute
    // nothing.
    if (source == 0 || destination == 0)
        return PixelChannelMove {0, 0, 0};
    // Red from 0xF800 to 0xFF0000 gives 24 - 16 = 8, a left shift by 8 with mask 0xF80000. The low
    // bits are not filled in, so full red 31 becomes 0xF8, not 0xFF.
    const int shift = MaskLength(destination) - MaskLength(source);
    PixelChannelMove m;
    m.left = shift >= 1 ? uint32_t(shift) : 0;
    m.right = shift >= 1 ? 0 : uint32_t(-shift);
    // Keeps just the bits that the source really supplies and the destination can hold, so
    // neighbouring channels shifted along are cut off.
    m.mask = ((source >> m.right) << m.left) & destination;
    return m;
}

// How an 8-bit value moves into (or, for bilinear reading, out of) a channel mask.
PixelChannelMove EightBitChannel(uint32_t mask)
{
    // For mask 0xF800 the shift is 16 - 8 = 8 and the resulting mask is 0xF800, so the low three
    // bits of the 8-bit value are lost. For 0xFF the value passes unchanged.
    const int shift = MaskLength(mask) - 8;
    PixelChannelMove m;
    m.left = uint32_t(std::max(shift, 0));
    m.right = uint32_t(std::max(-shift, 0));
    m.mask = mask ? ((0xFFu >> m.right) << m.left) & mask : 0;
    return m;
}

// Bilinear read parameters of one channel: c8 = ((p >> right) << left) & 0xFF, written back reversed.
PixelChannelMove BilinearChannel(uint32_t mask)
{
    // A right shift of 32 empties the channel, provided the pixel is held in 64 bits as
    // GenericBilinearRow does; on a 32-bit value that shift would be undefined.
    if (mask == 0)
        return PixelChannelMove {0, 32, 0};
    // Mask 0x1F gives a left shift of 3: the value 31 is read as 248, blended, and written back as
    // 248 >> 3 = 31. The mask stays in pixel position and trims the result on the way back.
    const int shift = 8 - MaskLength(mask);
    PixelChannelMove m;
    m.left = uint32_t(std::max(shift, 0));
    m.right = uint32_t(std::max(-shift, 0));
    m.mask = mask & ((0xFFu >> m.left) << m.right);
    return m;
}

inline uint32_t ConvertColour(const PixelConverter& c, uint32_t p)
{
    // The moves yield separate bit ranges, so they can be joined with OR. alphaFill is non-zero
    // when the source has no alpha and the destination does, which makes such pixels opaque.
    return Move(p, c.red) | Move(p, c.green) | Move(p, c.blue) | Move(p, c.alpha) | c.alphaFill;
}

inline uint32_t ConvertToAlphaOnly(const PixelConverter& c, uint32_t p, const LuminanceEntry* lum)
{
    // Relies on the colour moves having been aligned to 0xFF by SetupGenericConversion, as their
    // results index the 256-entry table. Pure red 255 gives a grey of 76.
    const uint32_t grey = uint32_t(lum[Move(p, c.red)].red) + lum[Move(p, c.green)].green + lum[Move(p, c.blue)].blue;
    return Move(grey, c.grey) | Move(p, c.alpha) | c.alphaFill;
}

// Alpha rules of the specialised pairs whose alpha is replicated rather than aligned.
enum AlphaRule
{
    kAlphaAligned,
    kAlphaBitTo4,     // ARGB1555 -> ARGB4444
    kAlphaBitTo8,     // ARGB1555 -> ARGB8888
    kAlphaNibbleTo8,  // ARGB4444 -> ARGB8888
};

// Runs on the converted pixel, whose alpha already has its top bit in place, and fills the alpha
// bits below it. For the nibble rule, alpha 0xA arrives as 0xA0 and becomes 0xAA; for the one-bit
// rules a set bit becomes full alpha and a clear bit stays 0.
template<int Rule>
inline uint32_t ApplyAlphaRule(uint32_t out)
{
    if constexpr (Rule == kAlphaBitTo4)
        return out | ((out >> 15) & 1u) * 0xF000u;
    else if constexpr (Rule == kAlphaBitTo8)
        return out | ((out >> 31) & 1u) * 0xFF000000u;
    else if constexpr (Rule == kAlphaNibbleTo8)
        return out | ((out >> 4) & 0x0F000000u);
    else
        return out;
}

// Declared ahead because ConvertRow calls it with no template-dependent argument, so the name must
// be known before the template.
const LuminanceEntry* Luminance();

// ---------------------------------------------------------------------------------------------------------
// Row functions

template<int SB, int DB, bool AlphaOnlyDestination, bool Scaled, int Rule>
void ConvertRow(const PixelConverter& converter, const BlitRow& row)
{
    // A local copy: the destination writes could otherwise alias the converter and force reloads.
    const PixelConverter c = converter;
    // Fetched once per row, which keeps the static-initialisation check out of the pixel loop.
    const LuminanceEntry* lum = Luminance();
    const uint8_t* source = row.source;
    uint8_t* dst = row.destination;
    uint32_t x = row.x;
    const uint32_t step = row.xStep;
    for (int i = 0, n = row.count; i < n; ++i, dst += DB)
    {
        const uint8_t* src;
        // Unscaled rows ignore row.x and row.xStep, so source must already point at the first
        // pixel to convert.
        if constexpr (Scaled)
        {
            // x is a 16.16 fixed-point column. Dropping the fraction selects the pixel: 0x18000,
            // or 1.5, reads column 1.
            src = source + size_t(x >> 16) * SB;
            x += step;
        }
        else
            src = source + size_t(i) * SB;
        const uint32_t p = Load<SB>(src);
        uint32_t out;
        if constexpr (AlphaOnlyDestination)
            out = ConvertToAlphaOnly(c, p, lum);
        else
            out = ApplyAlphaRule<Rule>(ConvertColour(c, p));
        Store<DB>(dst, out);
    }
}

template<int B>
void PointCopyRow(const PixelConverter&, const BlitRow& row)
{
    // Whole pixels are copied unchanged, so the converter is not needed, but source and
    // destination must share one format.
    uint8_t* dst = row.destination;
    uint32_t x = row.x;
    for (int i = 0; i < row.count; ++i, dst += B, x += row.xStep)
        memcpy(dst, row.source + size_t(x >> 16) * B, B);
}

// The weights add up to 65536, so f = 0 returns a exactly and 10 and 20 with f = 32768 give 15.
// Values must be 8-bit: 255 * 65536 still fits in 32 bits.
inline uint32_t Lerp16(uint32_t a, uint32_t b, uint32_t f) { return (a * (65536 - f) + b * f) >> 16; }

template<int B, bool AlphaOnly>
void GenericBilinearRow(const PixelConverter& c, const BlitRow& row)
{
    // Local copies: the destination writes could otherwise alias the converter and force reloads.
    constexpr int channels = AlphaOnly ? 2 : 4;
    PixelChannelMove moves[4] = {c.red, c.green, c.blue, c.alpha};
    // An alpha-only pixel has at most a grey and an alpha part, so these two take the first slots
    // and the loop stops after them.
    if constexpr (AlphaOnly)
    {
        moves[0] = c.grey;
        moves[1] = c.alpha;
    }
    // Just the fraction counts here; the rows it lies between have already been chosen as source
    // and source2.
    const uint32_t fy = row.yFraction & 0xFFFF;
    const uint8_t* first = row.source;
    const uint8_t* second = row.source2;
    uint8_t* dst = row.destination;
    uint32_t x = row.x;
    const uint32_t step = row.xStep;
    for (int i = 0, n = row.count; i < n; ++i, dst += B, x += step)
    {
        const size_t col = x >> 16;
        const uint32_t fx = x & 0xFFFF;
        // The scaling steps only put a sample on the last column with a zero fraction; reading the
        // column itself as its zero-weight neighbour keeps every read inside the row.
        const size_t next = fx ? col + 1 : col;
        // Held in 64 bits so that the shift of 32 used for empty channels is defined and gives 0.
        const uint64_t a0 = Load<B>(first + col * B), a1 = Load<B>(first + next * B);
        const uint64_t b0 = Load<B>(second + col * B), b1 = Load<B>(second + next * B);
        uint32_t out = 0;
        for (int ch = 0; ch < channels; ++ch)
        {
            const PixelChannelMove m = moves[ch];
            // Reads the channel as an 8-bit value from two neighbouring pixels and mixes them by
            // fx. The row below gets the same treatment, and the two results are mixed by fy.
            const uint32_t top = Lerp16(uint32_t((a0 >> m.right) << m.left) & 0xFF, uint32_t((a1 >> m.right) << m.left) & 0xFF, fx);
            const uint32_t bottom = Lerp16(uint32_t((b0 >> m.right) << m.left) & 0xFF, uint32_t((b1 >> m.right) << m.left) & 0xFF, fx);
            const uint32_t v = Lerp16(top, bottom, fy);
            // An empty channel has mask 0 and contributes nothing.
            out |= uint32_t(uint64_t(v >> m.left) << m.right) & m.mask;
        }
        Store<B>(dst, out);
    }
}

// Bilinear over bit fields with k-bit weights, truncating along the row and then between the rows.
struct Field
{
    // Position of the lowest bit and the width of one channel inside the loaded pixel.
    uint32_t shift, bits;
};

template<int B, int K, int N>
inline uint32_t BilinearFields(const Field (&fields)[N], uint32_t a0, uint32_t a1, uint32_t b0, uint32_t b1,
                               uint32_t wx, uint32_t wy)
{
    // Weights run from 0 to W - 1 and the pair adds up to W, so a weight of 0 returns the first
    // sample exactly.
    constexpr uint32_t W = 1u << K;
    uint32_t out = 0;
    for (int f = 0; f < N; ++f)
    {
        const uint32_t mask = (1u << fields[f].bits) - 1;
        const uint32_t s = fields[f].shift;
        // Mixing 31 and 0 with K = 5 and wx = 16 gives 31 * 16 >> 5 = 15. The largest product, 255
        // * 256 in 8-bit fields, is far below 32 bits.
        const uint32_t top = (((a0 >> s) & mask) * (W - wx) + ((a1 >> s) & mask) * wx) >> K;
        const uint32_t bottom = (((b0 >> s) & mask) * (W - wx) + ((b1 >> s) & mask) * wx) >> K;
        // The blend never exceeds its inputs, so a field cannot spill into the one above it.
        out |= (((top * (W - wy) + bottom * wy) >> K) & mask) << s;
    }
    return out;
}

enum SpecialisedBilinear
{
    kBilinear565,
    kBilinear888,
    kBilinear1555,
    kBilinear4444,
    kBilinear8888,
};

template<int Layout>
void SpecialisedBilinearRow(const PixelConverter&, const BlitRow& row)
{
    constexpr int B = Layout == kBilinear888 ? 3 : Layout == kBilinear8888 ? 4 : 2;
    // Weight precision per layout: 8 bits for the byte-per-channel layouts, 4 for ARGB4444 and 5
    // for RGB565 and ARGB1555. Changing K changes the rounding of the blended pixels.
    constexpr int K = (Layout == kBilinear888 || Layout == kBilinear8888) ? 8 : Layout == kBilinear4444 ? 4 : 5;
    // Keeps the top K bits of the fraction: 0x8000 with K = 5 becomes 16 of 32.
    const uint32_t wy = (row.yFraction & 0xFFFF) >> (16 - K);
    uint8_t* dst = row.destination;
    uint32_t x = row.x;
    for (int i = 0; i < row.count; ++i, dst += B, x += row.xStep)
    {
        const size_t col = x >> 16;
        const uint32_t fx = x & 0xFFFF;
        // Tests the full fraction, as the generic row does, so the last column is its own
        // neighbour when the sample falls exactly on it.
        const size_t next = fx ? col + 1 : col;
        const uint32_t wx = fx >> (16 - K);
        const uint32_t a0 = Load<B>(row.source + col * B), a1 = Load<B>(row.source + next * B);
        const uint32_t b0 = Load<B>(row.source2 + col * B), b1 = Load<B>(row.source2 + next * B);
        uint32_t out;
        if constexpr (Layout == kBilinear8888)
        {
            // Two bytes per multiply, packed 16 bits apart.
            constexpr uint32_t W = 256;
            // Each byte times a weight of up to 256 fits in 16 bits (255 * 256 = 0xFF00), so the
            // two lanes cannot carry into each other. The odd bytes are moved down for the
            // multiply and put back at the end.
            const auto lerp = [](uint32_t p, uint32_t q, uint32_t w) {
                const uint32_t even = (((p & 0x00FF00FF) * (W - w) + (q & 0x00FF00FF) * w) >> 8) & 0x00FF00FF;
                const uint32_t odd = ((((p >> 8) & 0x00FF00FF) * (W - w) + ((q >> 8) & 0x00FF00FF) * w) >> 8) & 0x00FF00FF;
                return even | odd << 8;
            };
            out = lerp(lerp(a0, a1, wx), lerp(b0, b1, wx), wy);
        }
        else if constexpr (Layout == kBilinear888)
        {
            static constexpr Field fields[3] = {{0, 8}, {8, 8}, {16, 8}};
            out = BilinearFields<B, K>(fields, a0, a1, b0, b1, wx, wy);
        }
        else if constexpr (Layout == kBilinear565)
        {
            static constexpr Field fields[3] = {{11, 5}, {5, 6}, {0, 5}};
            out = BilinearFields<B, K>(fields, a0, a1, b0, b1, wx, wy);
        }
        else if constexpr (Layout == kBilinear1555)
        {
            // The three colour fields are blended, but the single alpha bit is taken from the left
            // sample of the first row, since a truncated mix of one-bit values would rarely stay
            // set.
            static constexpr Field fields[3] = {{10, 5}, {5, 5}, {0, 5}};
            out = BilinearFields<B, K>(fields, a0, a1, b0, b1, wx, wy) | (a0 & 0x8000);
        }
        else
        {
            static constexpr Field fields[4] = {{12, 4}, {8, 4}, {4, 4}, {0, 4}};
            out = BilinearFields<B, K>(fields, a0, a1, b0, b1, wx, wy);
        }
        Store<B>(dst, out);
    }
}

// Generic converter families indexed by (source bytes - 1, destination bytes - 1).
#define ZANTH_CONVERT_ROW(SB, AO, S) \
    { &ConvertRow<SB, 1, AO, S, kAlphaAligned>, &ConvertRow<SB, 2, AO, S, kAlphaAligned>, \
      &ConvertRow<SB, 3, AO, S, kAlphaAligned>, &ConvertRow<SB, 4, AO, S, kAlphaAligned> }
#define ZANTH_CONVERT_TABLE(AO, S) \
    { ZANTH_CONVERT_ROW(1, AO, S), ZANTH_CONVERT_ROW(2, AO, S), ZANTH_CONVERT_ROW(3, AO, S), ZANTH_CONVERT_ROW(4, AO, S) }

// The macro flags are alpha-only destination and scaled, in that order, and must agree with the
// choice made in SetupPixelConverter. A 2-byte source and a 4-byte destination use entry [1][3].
const PixelRowFunction kConvertColour[4][4] = ZANTH_CONVERT_TABLE(false, false);
const PixelRowFunction kConvertAlphaOnly[4][4] = ZANTH_CONVERT_TABLE(true, false);
const PixelRowFunction kConvertColourScaled[4][4] = ZANTH_CONVERT_TABLE(false, true);
const PixelRowFunction kConvertAlphaOnlyScaled[4][4] = ZANTH_CONVERT_TABLE(true, true);
#undef ZANTH_CONVERT_TABLE
#undef ZANTH_CONVERT_ROW

// Indexed by pixel size minus one, as are the two bilinear tables.
const PixelRowFunction kPointCopy[4] = {&PointCopyRow<1>, &PointCopyRow<2>, &PointCopyRow<3>, &PointCopyRow<4>};
const PixelRowFunction kBilinearColour[4] = {&GenericBilinearRow<1, false>, &GenericBilinearRow<2, false>,
                                             &GenericBilinearRow<3, false>, &GenericBilinearRow<4, false>};
const PixelRowFunction kBilinearAlphaOnly[4] = {&GenericBilinearRow<1, true>, &GenericBilinearRow<2, true>,
                                                &GenericBilinearRow<3, true>, &GenericBilinearRow<4, true>};

// The specialised pairs compute the generic result except for three alpha rules.
PixelRowFunction SpecialisedConverter(int source, int destination, bool scaled)
{
    // Alignment alone would turn the set alpha bit of ARGB1555 into 0x8 of 0xF, or 0x80 of 0xFF,
    // so opaque pixels would end up half transparent. The rule fills in the rest.
    if (source == kLayoutARGB1555 && destination == kLayoutARGB4444)
        return scaled ? &ConvertRow<2, 2, false, true, kAlphaBitTo4> : &ConvertRow<2, 2, false, false, kAlphaBitTo4>;
    if (source == kLayoutARGB1555 && destination == kLayoutARGB8888)
        return scaled ? &ConvertRow<2, 4, false, true, kAlphaBitTo8> : &ConvertRow<2, 4, false, false, kAlphaBitTo8>;
    if (source == kLayoutARGB4444 && destination == kLayoutARGB8888)
        return scaled ? &ConvertRow<2, 4, false, true, kAlphaNibbleTo8> : &ConvertRow<2, 4, false, false, kAlphaNibbleTo8>;
    // Null tells the caller to use the generic table.
    return nullptr;
}

const LuminanceEntry* Luminance()
{
    // Built on first use, so the table is ready whichever converter asks first.
    static const LuminanceTable table;
    return table.entries;
}

void SetupGenericConversion(PixelConverter& c, const PixelFormatDescription& d, const PixelFormatDescription& s)
{
    const bool sourceAlphaOnly = s.IsAlphaOnly();
    // A grey source feeds its one value to red, green and blue. A source with alpha alone has
    // blueMask 0, so its colour comes out as 0 while its alpha is still moved.
    const uint32_t sr = sourceAlphaOnly ? s.blueMask : s.redMask;
    const uint32_t sg = sourceAlphaOnly ? s.blueMask : s.greenMask;
    const uint32_t sb = s.blueMask;
    if (!d.IsAlphaOnly())
    {
        c.red = AlignChannel(sr, d.redMask);
        c.green = AlignChannel(sg, d.greenMask);
        c.blue = AlignChannel(sb, d.blueMask);
        c.grey = PixelChannelMove {0, 0, 0};
    }
    else
    {
        // Aligned to 0xFF rather than to the destination, because these values become indexes into
        // the luminance table; grey then carries the sum to its final place.
        c.red = AlignChannel(sr, 0xFF);
        c.green = AlignChannel(sg, 0xFF);
        c.blue = AlignChannel(sb, 0xFF);
        c.grey = d.blueMask ? EightBitChannel(d.blueMask) : PixelChannelMove {0, 0, 0};
    }
    c.alpha = AlignChannel(s.alphaMask, d.alphaMask);
    // A source without alpha counts as opaque: converting RGB24 to an 8-bit alpha format stores
    // 0xFF in every pixel.
    c.alphaFill = s.alphaMask == 0 ? d.alphaMask : 0;
}

void SetupBilinear(PixelConverter& c, const PixelFormatDescription& f)
{
    // Blending stays within one format, so a single description serves reading and writing.
    // Channels not in use get the empty move and drop out of the result.
    c.red = BilinearChannel(f.IsAlphaOnly() ? 0 : f.redMask);
    c.green = BilinearChannel(f.IsAlphaOnly() ? 0 : f.greenMask);
    c.blue = BilinearChannel(f.IsAlphaOnly() ? 0 : f.blueMask);
    c.alpha = BilinearChannel(f.alphaMask);
    c.grey = BilinearChannel(f.IsAlphaOnly() ? f.blueMask : 0);
    c.alphaFill = 0;
}
} // namespace

const LuminanceEntry* GetLuminanceTable() { return Luminance(); }

void SetupPixelConverter(PixelConverter& c, const PixelFormatDescription& destination,
                         const PixelFormatDescription& source, uint32_t type)
{
    const KnownLayouts& layouts = GetKnownLayouts();
    // Resets moves left by an earlier setup, so a converter object can be set up again for another
    // pair.
    c = PixelConverter {};
    c.destination = destination;
    c.source = source;
    c.type = type;
    c.rowFunction = nullptr;

    const int sbytes = source.GetBytesPerPixel(), dbytes = destination.GetBytesPerPixel();
    // The masked part of kind is the number of bits per pixel. Wider formats, such as the float
    // and half ones, leave rowFunction null, so callers have to test it before use. The lower
    // bound also keeps the table indexes from going below 0.
    if ((source.kind & 0xFFF8) > 32 || (destination.kind & 0xFFF8) > 32 || sbytes < 1 || dbytes < 1)
        return;
    const int s = layouts.Find(source), d = layouts.Find(destination);

    switch (type)
    {
    case kPixelConvertScale:
        // Chosen by the source size alone; the destination is assumed to have the same format.
        c.rowFunction = kPointCopy[sbytes - 1];
        break;
    case kPixelConvert:
    case kPixelConvertScaled:
    {
        const bool scaled = type == kPixelConvertScaled;
        SetupGenericConversion(c, destination, source);
        // Both layouts must be known, coloured and different before a special pair is looked up.
        // Everything else falls through to the tables below.
        if (s > kLayoutGrey && d > kLayoutGrey && s != d)
            c.rowFunction = SpecialisedConverter(s, d, scaled);
        if (c.rowFunction == nullptr)
        {
            const bool alphaOnly = destination.IsAlphaOnly();
            const PixelRowFunction (&table)[4][4] = scaled ? (alphaOnly ? kConvertAlphaOnlyScaled : kConvertColourScaled)
                                                            : (alphaOnly ? kConvertAlphaOnly : kConvertColour);
            c.rowFunction = table[sbytes - 1][dbytes - 1];
        }
        break;
    }
    case kPixelConvertBilinear:
        // The moves are prepared for every source, though the specialised rows work from constants
        // and ignore them.
        SetupBilinear(c, source);
        switch (s)
        {
        case kLayoutRGB565: c.rowFunction = &SpecialisedBilinearRow<kBilinear565>; break;
        case kLayoutRGB888: c.rowFunction = &SpecialisedBilinearRow<kBilinear888>; break;
        case kLayoutARGB1555: c.rowFunction = &SpecialisedBilinearRow<kBilinear1555>; break;
        case kLayoutARGB4444: c.rowFunction = &SpecialisedBilinearRow<kBilinear4444>; break;
        case kLayoutARGB8888: c.rowFunction = &SpecialisedBilinearRow<kBilinear8888>; break;
        default:
            // Reached by RGB332, grey and unrecognised layouts, which blend through the moves
            // prepared above.
            c.rowFunction = source.IsAlphaOnly() ? kBilinearAlphaOnly[sbytes - 1] : kBilinearColour[sbytes - 1];
            break;
        }
        break;
    // An unknown type leaves rowFunction null, like an unsupported format.
    default:
        break;
    }
}

uint32_t ConvertPixelGeneric(const PixelConverter& converter, uint32_t pixel)
{
    // Converts one pixel with the prepared moves and without the replicated alpha rules. An opaque
    // ARGB1555 pixel converted to ARGB8888 gets alpha 0x80 here but 0xFF from the row function.
    if (converter.destination.IsAlphaOnly())
        return ConvertToAlphaOnly(converter, pixel, Luminance());
    return ConvertColour(converter, pixel);
}
