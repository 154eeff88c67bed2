/*
 * Turns ETC2, PVRTC and S3TC data into RGBA32 pixels with integer arithmetic. ETC2 blocks stand
 * alone, so each is decoded into a 16-pixel scratch array and then copied, clipped, to the
 * destination. PVRTC pixels mix colours from four neighbouring blocks, so that path walks over
 * pixels and keeps the blocks it last read in a decoder object that lives for one call. The S3TC
 * decoder handles a single block and leaves its placement to the caller.
 * DecompressNativeTextureFormat checks format, sizes and pointers before either of its two paths
 * runs, and the helpers rely on that.
 */
#include "Runtime/Pixels/TextureDecompression.h"

#include <algorithm>
#include <cstring>

namespace
{

inline uint8_t ClampByte(int v)
{
    // Sums of a base and a modifier can leave the byte range: 255 + 183 = 438 is stored as 255,
    // where a bare cast would wrap it to 182.
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline uint64_t ReadBigEndian64(const uint8_t* p)
{
    // Byte 0 lands in bits 63 to 56 whatever the byte order of the processor, so the bit positions
    // in the ETC2 and EAC decoders count down from the first byte.
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

inline uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint16_t ReadLittleEndian16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Copies the part of a decoded 4x4 block that falls inside the destination.
void WriteBlock(const ColorRGBA32 block[16], int blockX, int blockY, int destinationWidth, int destinationHeight,
                uint8_t* destination)
{
    const int x0 = blockX * 4;
    const int y0 = blockY * 4;
    // The block's top left pixel must lie inside the destination, which keeps both counts at 1 or
    // more; a negative count would become a huge size in the memcpy. With a destination 10 pixels
    // wide, block 2 starts at x = 8 and copies 2 columns.
    const int columns = destinationWidth - x0 < 4 ? destinationWidth - x0 : 4;
    const int rows = destinationHeight - y0 < 4 ? destinationHeight - y0 : 4;
    for (int y = 0; y < rows; ++y)
        memcpy(destination + (size_t(y0 + y) * size_t(destinationWidth) + size_t(x0)) * 4, block + y * 4,
               size_t(columns) * 4);
}

// ---------------------------------------------------------------------------------------------------------
// ETC2 and EAC

const int kEtcModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
// Colour offsets of the T and H modes, picked by a 3-bit index that each mode gathers from
// different bits.
const int kEtcDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// A block picks one row with four bits and each pixel picks a column with three. Columns 0 to 3
// lower the alpha; columns 4 to 7 raise it or, where the entry is 0, keep it.
const int kEacModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// The four Extend helpers widen a value to 8 bits by repeating its top bits in the empty low ones,
// so that 0 stays 0 and the maximum becomes 255. For 5 bits, 31 gives 248 | 7 = 255 and 16 gives
// 128 | 4 = 132. The input must already fit its bit count.
inline int Extend4(int v) { return (v << 4) | v; }
inline int Extend5(int v) { return (v << 3) | (v >> 2); }
inline int Extend6(int v) { return (v << 2) | (v >> 4); }
inline int Extend7(int v) { return (v << 1) | (v >> 6); }
// Reads three bits as two's complement: 0 to 3 stay as they are, 4 to 7 become -4 to -1.
inline int SignExtend3(int v) { return v >= 4 ? v - 8 : v; }

// Channels are plain ints so that modifiers and distances can be added first and clamped once, in
// MakeColor.
struct Rgb
{
    int r, g, b;
};

inline ColorRGBA32 MakeColor(int r, int g, int b)
{
    return ColorRGBA32(ClampByte(r), ClampByte(g), ClampByte(b), 255);
}

// Pixel indices run down each column: pixel (x, y) is index x * 4 + y, its high bit in the upper half word.
inline int EtcPixelIndex(uint32_t indexBits, int x, int y)
{
    // Pixel (1, 2) has i = 6: its high bit is bit 22 and its low bit is bit 6.
    const int i = x * 4 + y;
    return int((indexBits >> (16 + i)) & 1) << 1 | int((indexBits >> i) & 1);
}

// Individual and differential modes: two sub-blocks, each a base colour shifted by a modifier.
void DecodeEtcSubBlocks(Rgb base0, Rgb base1, int table0, int table1, bool flip, uint32_t indexBits,
                        bool transparentMode, ColorRGBA32 out[16])
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // With flip the sub-blocks are the upper and lower halves, 4 wide and 2 high; without
            // it they are the left and right halves, 2 wide and 4 high.
            const bool second = flip ? y >= 2 : x >= 2;
            const Rgb& base = second ? base1 : base0;
            const int* modifiers = kEtcModifiers[second ? table1 : table0];
            const int index = EtcPixelIndex(indexBits, x, y);
            ColorRGBA32& pixel = out[y * 4 + x];
            // In transparent mode the indices 0 to 3 mean base, base plus the large modifier,
            // transparent, and base minus the large modifier.
            if (transparentMode && index == 2)
            {
                pixel = ColorRGBA32(0, 0, 0, 0);
                continue;
            }
            // Index 0 keeps the base colour in punch-through blocks without the opaque bit.
            const int magnitude = (transparentMode && index == 0) ? 0 : modifiers[index & 1];
            // Bit 0 of the index chooses the small or the large modifier and bit 1 the sign. In an
            // opaque block with table 0, the indices 0, 1, 2 and 3 shift the base by +2, +8, -2
            // and -8.
            const int delta = (index & 2) ? -magnitude : magnitude;
            pixel = MakeColor(base.r + delta, base.g + delta, base.b + delta);
        }
}

// T and H modes: four paint colours chosen directly by the pixel index.
void DecodeEtcPaintColors(const ColorRGBA32 paint[4], uint32_t indexBits, bool transparentMode, ColorRGBA32 out[16])
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int index = EtcPixelIndex(indexBits, x, y);
            out[y * 4 + x] = (transparentMode && index == 2) ? ColorRGBA32(0, 0, 0, 0) : paint[index];
        }
}

// Decodes an ETC2 colour block into 16 pixels, row-major. With punchThrough the differential bit is the
// opaque bit and the individual mode does not exist.
void DecodeEtc2ColorBlock(const uint8_t* data, bool punchThrough, ColorRGBA32 out[16])
{
    const uint64_t block = ReadBigEndian64(data);
    const uint32_t hi = uint32_t(block >> 32);
    const uint32_t lo = uint32_t(block);
    const bool differentialBit = (hi >> 1) & 1;
    const bool transparentMode = punchThrough && !differentialBit;
    const bool flip = hi & 1;
    const int table0 = int(hi >> 5) & 7;
    const int table1 = int(hi >> 2) & 7;

    // The individual mode stores both base colours in full, 4 bits per channel. It is the only
    // mode with a flag of its own; the others are told apart by the sums further down.
    if (!punchThrough && !differentialBit)
    {
        const Rgb base0 = {Extend4(int(hi >> 28) & 15), Extend4(int(hi >> 20) & 15), Extend4(int(hi >> 12) & 15)};
        const Rgb base1 = {Extend4(int(hi >> 24) & 15), Extend4(int(hi >> 16) & 15), Extend4(int(hi >> 8) & 15)};
        DecodeEtcSubBlocks(base0, base1, table0, table1, flip, lo, false, out);
        return;
    }

    // The range of these sums selects the mode: red outside 0 to 31 means T, else green outside
    // means H, else blue outside means planar. The order of the tests is part of the format. A red
    // field of 31 with a delta of 3 gives 34 and so T mode, whose branch then reads the same bits
    // again with a different layout.
    const int r = int(hi >> 27) & 31, dr = SignExtend3(int(hi >> 24) & 7);
    const int g = int(hi >> 19) & 31, dg = SignExtend3(int(hi >> 16) & 7);
    const int b = int(hi >> 11) & 31, db = SignExtend3(int(hi >> 8) & 7);

    if (r + dr < 0 || r + dr > 31)
    {
        // T mode
        const int r1 = Extend4(int((hi >> 27) & 3) << 2 | int((hi >> 24) & 3));
        const int g1 = Extend4(int(hi >> 20) & 15);
        const int b1 = Extend4(int(hi >> 16) & 15);
        const int r2 = Extend4(int(hi >> 12) & 15);
        const int g2 = Extend4(int(hi >> 8) & 15);
        const int b2 = Extend4(int(hi >> 4) & 15);
        // The index comes from bits 3, 2 and 0. Bit 1 between them is the differential bit and is
        // left out.
        const int d = kEtcDistances[int((hi >> 2) & 3) << 1 | int(hi & 1)];
        // The distance spreads only the second colour; the first one fills a single paint entry
        // unchanged.
        const ColorRGBA32 paint[4] = {MakeColor(r1, g1, b1), MakeColor(r2 + d, g2 + d, b2 + d), MakeColor(r2, g2, b2),
                                      MakeColor(r2 - d, g2 - d, b2 - d)};
        DecodeEtcPaintColors(paint, lo, transparentMode, out);
    }
    else if (g + dg < 0 || g + dg > 31)
    {
        // H mode
        const int r1 = int(hi >> 27) & 15;
        const int g1 = int((hi >> 24) & 7) << 1 | int((hi >> 20) & 1);
        const int b1 = int((hi >> 19) & 1) << 3 | int((hi >> 15) & 7);
        const int r2 = int(hi >> 11) & 15;
        const int g2 = int(hi >> 7) & 15;
        const int b2 = int(hi >> 3) & 15;
        // The order of the two base colours supplies the lowest bit of the distance index.
        const int order = ((r1 << 8) | (g1 << 4) | b1) >= ((r2 << 8) | (g2 << 4) | b2) ? 1 : 0;
        // With bits 2 and 0 set and the first colour not smaller than the second, the index is 4 +
        // 2 + 1 = 7 and the distance 64. Swapping the colours would change the lowest bit and give
        // 41.
        const int d = kEtcDistances[int((hi >> 2) & 1) << 2 | int(hi & 1) << 1 | order];
        const Rgb c1 = {Extend4(r1), Extend4(g1), Extend4(b1)};
        const Rgb c2 = {Extend4(r2), Extend4(g2), Extend4(b2)};
        const ColorRGBA32 paint[4] = {MakeColor(c1.r + d, c1.g + d, c1.b + d), MakeColor(c1.r - d, c1.g - d, c1.b - d),
                                      MakeColor(c2.r + d, c2.g + d, c2.b + d), MakeColor(c2.r - d, c2.g - d, c2.b - d)};
        DecodeEtcPaintColors(paint, lo, transparentMode, out);
    }
    else if (b + db < 0 || b + db > 31)
    {
        // Planar mode: always opaque, even in punch-through blocks.
        const int ro = Extend6(int(hi >> 25) & 63);
        const int go = Extend7(int((hi >> 24) & 1) << 6 | int((hi >> 17) & 63));
        const int bo = Extend6(int((hi >> 16) & 1) << 5 | int((hi >> 11) & 3) << 3 | int((hi >> 7) & 7));
        const int rh = Extend6(int((hi >> 2) & 31) << 1 | int(hi & 1));
        const int gh = Extend7(int(lo >> 25) & 127);
        const int bh = Extend6(int(lo >> 19) & 63);
        const int rv = Extend6(int(lo >> 13) & 63);
        const int gv = Extend7(int(lo >> 6) & 127);
        const int bv = Extend6(int(lo) & 63);
        // Adding 2 before the shift rounds to nearest. With o = 0, h = 255 and v = 0, pixel (3, 0)
        // becomes (765 + 2) >> 2 = 191. With h and v both 255, pixel (3, 3) reaches 383, so the
        // clamp in MakeColor is needed.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                out[y * 4 + x] = MakeColor((x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2,
                                           (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
                                           (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2);
    }
    else
    {
        // Differential mode
        const Rgb base0 = {Extend5(r), Extend5(g), Extend5(b)};
        // The tests above leave only sums from 0 to 31 here, so Extend5 gets valid 5-bit values.
        const Rgb base1 = {Extend5(r + dr), Extend5(g + dg), Extend5(b + db)};
        DecodeEtcSubBlocks(base0, base1, table0, table1, flip, lo, transparentMode, out);
    }
}

// Replaces the alpha of 16 row-major pixels by the values of an 8-byte EAC block.
void DecodeEacAlphaBlock(const uint8_t* data, ColorRGBA32 out[16])
{
    const uint64_t block = ReadBigEndian64(data);
    const int base = int(block >> 56);
    // A multiplier of 0 gives all 16 pixels the base alpha.
    const int multiplier = int(block >> 52) & 15;
    const int* modifiers = kEacModifiers[int(block >> 48) & 15];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int i = x * 4 + y;
            // The 3-bit indices run downwards through the low 48 bits, column by column: pixel 0
            // uses bits 47 to 45 and pixel 15 bits 2 to 0. The narrowing to int drops only high
            // bits that the mask would remove anyway.
            const int index = int(block >> (45 - 3 * i)) & 7;
            // Base 128, multiplier 2, table row 0 and index 3 give 128 - 15 * 2 = 98.
            out[y * 4 + x].a = ClampByte(base + modifiers[index] * multiplier);
        }
}

void DecompressEtc2(TextureFormat format, int width, int height, const uint8_t* source, size_t sourceSize,
                    int destinationWidth, int destinationHeight, uint8_t* destination)
{
    // Widened to 64 bits first, since width + 3 would overflow an int close to its maximum.
    const int blocksX = int((int64_t(width) + 3) / 4);
    const int blocksY = int((int64_t(height) + 3) / 4);
    const size_t blockBytes = format == ETC2_RGBA8 ? 16 : 8;
    ColorRGBA32 pixels[16];
    uint8_t padded[16];
    for (int by = 0; by < blocksY; ++by)
    {
        // This test and the column test in the inner loop stop at the first block that starts
        // outside the destination, which gives WriteBlock the positive counts it needs.
        if (int64_t(by) * 4 >= destinationHeight)
            break;
        for (int bx = 0; bx < blocksX && int64_t(bx) * 4 < destinationWidth; ++bx)
        {
            // The row length is the full blocksX even when the destination is narrower, so the
            // blocks skipped at the right still count and the next row starts at its proper place.
            const uint64_t offset = (uint64_t(by) * uint64_t(blocksX) + uint64_t(bx)) * blockBytes;
            const uint8_t* block = source + offset;
            // A block cut by the end of the data reads zeros for its missing bytes.
            if (offset + blockBytes > sourceSize)
            {
                // Cleared for every cut block, because an earlier one may have left its bytes
                // here. With 12 bytes left of a 16-byte block, the last 4 read as zero.
                std::memset(padded, 0, sizeof(padded));
                if (offset < sourceSize)
                    std::memcpy(padded, source + offset, size_t(sourceSize - offset));
                block = padded;
            }
            if (format == ETC2_RGBA8)
            {
                // The colour half has to be decoded first: it sets alpha to 255 in all 16 pixels,
                // and the EAC half, stored in the first 8 bytes, then replaces that.
                DecodeEtc2ColorBlock(block + 8, false, pixels);
                DecodeEacAlphaBlock(block, pixels);
            }
            else
                DecodeEtc2ColorBlock(block, format == ETC2_RGBA1, pixels);
            WriteBlock(pixels, bx, by, destinationWidth, destinationHeight, destination);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// PVRTC

// A block colour widened to 5 bits per colour channel and 4 bits of alpha.
struct PvrtcColor
{
    int r, g, b, a;
};

// Colour A: the upper 15 bits of the low half of the colour word (bit 0 is the mode bit).
PvrtcColor UnpackColorA(uint32_t word)
{
    const uint32_t c = word & 0xFFFF;
    // Bit 15 set marks an opaque colour; clear, it trades colour bits for 3 bits of alpha. Bit 0
    // is taken by the mode, so blue has one bit less here than in colour B.
    if (c & 0x8000)
    {
        const int b4 = int(c >> 1) & 15;
        return {int(c >> 10) & 31, int(c >> 5) & 31, (b4 << 1) | (b4 >> 3), 15};
    }
    const int a3 = int(c >> 12) & 7, r4 = int(c >> 8) & 15, g4 = int(c >> 4) & 15, b3 = int(c >> 1) & 7;
    // Alpha 7 becomes 14 | 1 = 15, the same full value that the opaque layout returns.
    return {(r4 << 1) | (r4 >> 3), (g4 << 1) | (g4 >> 3), (b3 << 2) | (b3 >> 1), (a3 << 1) | (a3 >> 2)};
}

// Colour B: the high half of the colour word.
PvrtcColor UnpackColorB(uint32_t word)
{
    const uint32_t c = word >> 16;
    if (c & 0x8000)
        return {int(c >> 10) & 31, int(c >> 5) & 31, int(c) & 31, 15};
    const int a3 = int(c >> 12) & 7, r4 = int(c >> 8) & 15, g4 = int(c >> 4) & 15, b4 = int(c) & 15;
    return {(r4 << 1) | (r4 >> 3), (g4 << 1) | (g4 >> 3), (b4 << 1) | (b4 >> 3), (a3 << 1) | (a3 >> 2)};
}

// Decodes one PVRTC image pixel by pixel: Interpolate supplies the two colours at a pixel,
// ModulationWeight their mix, and Decode combines them. Two small caches avoid repeated block
// reads. One holds the unpacked colours of the four blocks around the pixel, the other the raw
// words of the block that contains it; they change at different pixels, because the colour grid is
// shifted by half a block. The object keeps only a pointer to the source, which must outlive it.
class PvrtcDecoder
{
public:
    PvrtcDecoder(const uint8_t* source, size_t sourceSize, int width, int height, bool twoBitsPerPixel)
        : m_Source(source), m_TwoBpp(twoBitsPerPixel), m_BlockWidth(twoBitsPerPixel ? 8 : 4)
    {
        // The grid never has fewer than two blocks in a direction: 4 pixels at 4 bpp make one
        // block, raised to 2.
        m_BlocksX = width / m_BlockWidth < 2 ? 2 : width / m_BlockWidth;
        m_BlocksY = height / 4 < 2 ? 2 : height / 4;
        m_BlockCount = uint64_t(m_BlocksX) * uint64_t(m_BlocksY);
        // A block cut off by the end of the data does not count: 20 bytes hold 2 blocks.
        m_BlocksPresent = std::min<uint64_t>(m_BlockCount, sourceSize / 8);
        // Finds the number of bits that cover the smaller grid side: a side of 8 gives 3, and so
        // does a side of 5.
        for (m_MinBits = 0; (1 << m_MinBits) < (m_BlocksX < m_BlocksY ? m_BlocksX : m_BlocksY); ++m_MinBits) {}
    }

    void Decode(int width, int height, int destinationWidth, int destinationHeight, uint8_t* destination)
    {
        const int columns = width < destinationWidth ? width : destinationWidth;
        const int rows = height < destinationHeight ? height : destinationHeight;
        const int halfWidth = m_BlockWidth / 2;
        for (int y = 0; y < rows; ++y)
        {
            // The block colours sit at the block centres; pixels between centres blend the four around them.
            const int gy = y - 2;
            // The first rows lie above the first block centre: y = 0 gives gy = -2, block row -1
            // and fy = 2. ReadBlock wraps row -1 to the last row of the grid. Columns work the
            // same way.
            const int by0 = FloorDiv(gy, 4);
            const int fy = gy - by0 * 4;
            uint8_t* out = destination + size_t(y) * size_t(destinationWidth) * 4;
            for (int x = 0; x < columns; ++x)
            {
                const int gx = x - halfWidth;
                const int bx0 = FloorDiv(gx, m_BlockWidth);
                const int fx = gx - bx0 * m_BlockWidth;
                if (bx0 != m_CachedX || by0 != m_CachedY)
                    LoadNeighbourhood(bx0, by0);
                int colorA[4], colorB[4];
                Interpolate(m_A, fx, fy, colorA);
                Interpolate(m_B, fx, fy, colorB);
                // ModulationWeight sets this only for 4 bpp blocks, so it must start as false for
                // each pixel.
                bool punchThrough = false;
                const int weight = ModulationWeight(x, y, punchThrough);
                // Weight 0 is pure colour A and 8 pure colour B. With A = 100, B = 200 and weight
                // 3, the result is (500 + 600) >> 3 = 137.
                for (int c = 0; c < 4; ++c)
                    out[x * 4 + c] = uint8_t((colorA[c] * (8 - weight) + colorB[c] * weight) >> 3);
                if (punchThrough)
                    out[x * 4 + 3] = 0;
            }
        }
    }

private:
    // Rounds towards minus infinity, where plain division would round towards zero: FloorDiv(-1,
    // 4) is -1, so pixel -1 belongs to block -1. The divisor must be positive.
    static int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
    // The remainder of a negative value is not positive in C++, hence the second step: -1 in a
    // grid of 8 gives (-1 + 8) % 8 = 7.
    static int Wrap(int v, int n) { return ((v % n) + n) % n; }

    // Block address in twiddled order: bits of x and y interleaved (y lowest) over the smaller grid
    // dimension, then the remaining high bits of the larger one.
    uint64_t Address(int bx, int by) const
    {
        // In a grid 8 wide and 4 high m_MinBits is 2. Block (5, 2) gets 6 from the interleaved
        // bits, plus 5 >> 2 = 1 shifted up by 4, which makes 22.
        uint64_t address = 0;
        for (int bit = 0; bit < m_MinBits; ++bit)
        {
            address |= uint64_t((by >> bit) & 1) << (2 * bit);
            address |= uint64_t((bx >> bit) & 1) << (2 * bit + 1);
        }
        const int larger = m_BlocksX < m_BlocksY ? by : bx;
        return address | (uint64_t(larger >> m_MinBits) << (2 * m_MinBits));
    }

    // The modulation and colour words of a block; coordinates wrap around the grid. Grids that are not
    // powers of two can address past the grid, and the data may end early: such blocks read as zero.
    void ReadBlock(int bx, int by, uint32_t& modulation, uint32_t& color) const
    {
        const uint64_t address = Address(Wrap(bx, m_BlocksX), Wrap(by, m_BlocksY));
        if (address >= m_BlocksPresent)
        {
            // A zero colour word unpacks to black with alpha 0 and has no mode bit, so later steps
            // need no special case for an absent block.
            modulation = color = 0;
            return;
        }
        const uint8_t* block = m_Source + address * 8;
        modulation = ReadLittleEndian32(block);
        color = ReadLittleEndian32(block + 4);
    }

    void LoadNeighbourhood(int bx0, int by0)
    {
        // The index j * 2 + i gives the order that Interpolate expects. The coordinates may be -1
        // or one past the grid, as ReadBlock wraps them.
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
            {
                uint32_t modulation, color;
                ReadBlock(bx0 + i, by0 + j, modulation, color);
                m_A[j * 2 + i] = UnpackColorA(color);
                m_B[j * 2 + i] = UnpackColorB(color);
            }
        m_CachedX = bx0;
        m_CachedY = by0;
    }

    // Bilinear blend of the four block colours (top-left, top-right, bottom-left, bottom-right) at
    // (fx / block width, fy / 4), widened to 8 bits by replicating the top bits of the fixed-point result.
    void Interpolate(const PvrtcColor q[4], int fx, int fy, int out[4]) const
    {
        const int p[4][4] = {{q[0].r, q[0].g, q[0].b, q[0].a},
                             {q[1].r, q[1].g, q[1].b, q[1].a},
                             {q[2].r, q[2].g, q[2].b, q[2].a},
                             {q[3].r, q[3].g, q[3].b, q[3].a}};
        for (int c = 0; c < 4; ++c)
        {
            const int top = p[0][c] * m_BlockWidth + fx * (p[1][c] - p[0][c]);
            const int bottom = p[2][c] * m_BlockWidth + fx * (p[3][c] - p[2][c]);
            const int v = top * 4 + fy * (bottom - top); // value times 4 * block width
            // v carries a factor of 32 at 2 bpp and 16 at 4 bpp, so the shifts differ. At 4 bpp a
            // colour channel of 31 gives v = 496 and 7 + 248 = 255; an alpha of 15 gives v = 240
            // and 15 + 240 = 255.
            if (m_TwoBpp)
                out[c] = c == 3 ? (v >> 5) + (v >> 1) : (v >> 7) + (v >> 2);
            else
                out[c] = c == 3 ? (v >> 4) + v : (v >> 6) + (v >> 1);
        }
    }

    // Weight of colour B in eighths for pixel (x, y) of the image.
    int ModulationWeight(int x, int y, bool& punchThrough)
    {
        static const int kStandard[4] = {0, 3, 5, 8};
        // Codes 1 and 2 both mix the colours half and half; code 2 also makes the pixel
        // transparent.
        static const int kPunchThrough[4] = {0, 4, 4, 8};
        const int bx = FloorDiv(x, m_BlockWidth), by = FloorDiv(y, 4);
        const int lx = x - bx * m_BlockWidth, ly = y - by * 4;
        // The pixel's own block is one of the four in the neighbourhood, but which one depends on
        // the quadrant, and that cache holds no modulation words.
        if (bx != m_OwnX || by != m_OwnY)
        {
            ReadBlock(bx, by, m_OwnModulation, m_OwnColor);
            m_OwnX = bx;
            m_OwnY = by;
        }
        const uint32_t modulation = m_OwnModulation;
        const bool modeBit = m_OwnColor & 1;
        if (!m_TwoBpp)
        {
            // Two bits per pixel, row by row from the lowest: pixel (1, 2) of the block uses bits
            // 19 and 18.
            const int code = int(modulation >> (2 * (ly * 4 + lx))) & 3;
            punchThrough = modeBit && code == 2;
            return modeBit ? kPunchThrough[code] : kStandard[code];
        }
        // At 2 bpp without the mode bit each pixel has one bit, which picks pure colour A or pure
        // colour B.
        if (!modeBit)
            return ((modulation >> (ly * 8 + lx)) & 1) ? 8 : 0;
        // With the mode bit only the 16 pixels whose lx and ly are both even or both odd have a
        // 2-bit code, which fills the 32 bits.
        if (((lx ^ ly) & 1) == 0)
            return kStandard[StoredCode(modulation, lx, ly)];

        // Pixels between the stored ones take the rounded average of their neighbours, which may lie in
        // the adjacent blocks.
        const int horizontal = StoredWeight(x - 1, y) + StoredWeight(x + 1, y);
        // The neighbours of an unstored pixel are all stored positions, even across a block edge,
        // because the block sides 8 and 4 are even.
        const int vertical = StoredWeight(x, y - 1) + StoredWeight(x, y + 1);
        // Bit 0 clear averages all four neighbours; otherwise bit 20 chooses the vertical or the
        // horizontal pair. Weights 8, 8, 3 and 0 give (19 + 2) / 4 = 5.
        if ((modulation & 1) == 0)
            return (horizontal + vertical + 2) / 4;
        if ((modulation >> 20) & 1)
            return (vertical + 1) / 2;
        return (horizontal + 1) / 2;
    }

    // Stored 2-bit value of a checkerboard pixel of a 2 bpp interpolated block. The low bits of values 0 and
    // (when bit 0 is set) 10 carry the interpolation mode; in their place the value repeats its high bit.
    static int StoredCode(uint32_t modulation, int lx, int ly)
    {
        const int k = ly * 4 + lx / 2;
        int code = int(modulation >> (2 * k)) & 3;
        // Position 10 is pixel (4, 2), whose low bit is bit 20. Repeating the high bit turns code
        // 2 into 3 and code 1 into 0, so these positions yield only the weights 0 and 8.
        if (k == 0 || (k == 10 && (modulation & 1)))
            code = (code & 2) | (code >> 1);
        return code;
    }

    // Weight of a stored (or, in a block without the mode bit, any) pixel of a 2 bpp image.
    int StoredWeight(int x, int y) const
    {
        static const int kStandard[4] = {0, 3, 5, 8};
        const int bx = FloorDiv(x, m_BlockWidth), by = FloorDiv(y, 4);
        const int lx = x - bx * m_BlockWidth, ly = y - by * 4;
        uint32_t modulation, color;
        // Read directly and not through the m_Own cache: a neighbour may lie in another block, and
        // replacing the cached one would force a reload for the next pixel.
        ReadBlock(bx, by, modulation, color);
        if ((color & 1) == 0)
            return ((modulation >> (ly * 8 + lx)) & 1) ? 8 : 0;
        return kStandard[StoredCode(modulation, lx, ly)];
    }

    const uint8_t* m_Source;
    bool m_TwoBpp;
    int m_BlockWidth;
    int m_BlocksX = 0, m_BlocksY = 0;
    uint64_t m_BlockCount = 0;
    uint64_t m_BlocksPresent = 0; // blocks wholly inside the data given
    int m_MinBits = 0;
    // Start values that no block coordinate reaches, so the first pixel always loads its blocks.
    int m_CachedX = 0x7FFFFFFF, m_CachedY = 0x7FFFFFFF;
    PvrtcColor m_A[4] = {}, m_B[4] = {};
    // The block holding the current pixel.
    int m_OwnX = 0x7FFFFFFF, m_OwnY = 0x7FFFFFFF;
    uint32_t m_OwnModulation = 0, m_OwnColor = 0;
};

// ---------------------------------------------------------------------------------------------------------
// S3TC

inline ColorRGBA32 Expand565(uint16_t c)
{
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return ColorRGBA32(uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((b << 3) | (b >> 2)), 255);
}

void DecodeDXTColorBlock(const uint8_t* block, bool allowThreeColor, ColorRGBA32 out[16])
{
    const uint16_t c0 = ReadLittleEndian16(block);
    const uint16_t c1 = ReadLittleEndian16(block + 2);
    const uint32_t indices = ReadLittleEndian32(block + 4);
    ColorRGBA32 palette[4];
    palette[0] = Expand565(c0);
    palette[1] = Expand565(c1);
    const ColorRGBA32& a = palette[0];
    const ColorRGBA32& b = palette[1];
    // The raw 16-bit values decide, not the expanded colours, and equal values count as
    // three-colour. DXT3 and DXT5 store alpha separately and use four colours in either order.
    if (c0 > c1 || !allowThreeColor)
    {
        // The divisions round down: end values 255 and 0 give 170 and 85 in between.
        palette[2] = ColorRGBA32(uint8_t((2 * a.r + b.r) / 3), uint8_t((2 * a.g + b.g) / 3), uint8_t((2 * a.b + b.b) / 3), 255);
        palette[3] = ColorRGBA32(uint8_t((a.r + 2 * b.r) / 3), uint8_t((a.g + 2 * b.g) / 3), uint8_t((a.b + 2 * b.b) / 3), 255);
    }
    else
    {
        palette[2] = ColorRGBA32(uint8_t((a.r + b.r) / 2), uint8_t((a.g + b.g) / 2), uint8_t((a.b + b.b) / 2), 255);
        palette[3] = ColorRGBA32(0, 0, 0, 0);
    }
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(indices >> (2 * i)) & 3];
}

} // namespace

void DecodeDXTBlock(TextureFormat format, const uint8_t* block, ColorRGBA32 out[16])
{
    switch (format)
    {
    case DXT1:
        DecodeDXTColorBlock(block, true, out);
        return;
    case DXT3:
        // The colour half comes second in the data but is decoded first, since it writes an alpha
        // that the loop then replaces.
        DecodeDXTColorBlock(block + 8, false, out);
        for (int i = 0; i < 16; ++i)
        {
            // Two pixels share a byte, the low nibble first. The factor 17 spreads 0 to 15 evenly
            // over 0 to 255.
            const int a = (block[i / 2] >> (4 * (i & 1))) & 15;
            out[i].a = uint8_t(a * 17);
        }
        return;
    case DXT5:
    {
        DecodeDXTColorBlock(block + 8, false, out);
        const int a0 = block[0], a1 = block[1];
        int alphas[8] = {a0, a1};
        // The order of the end values selects the table: six blends between them, or four blends
        // plus fixed 0 and 255. With a0 = 255 and a1 = 0, entry 2 is 6 * 255 / 7 = 218.
        if (a0 > a1)
            for (int i = 1; i < 7; ++i)
                alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        else
        {
            for (int i = 1; i < 5; ++i)
                alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
            alphas[6] = 0;
            alphas[7] = 255;
        }
        // The 3-bit indices cross byte borders, pixel 2 using bits 6 to 8, so the six bytes are
        // joined into one word first.
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i)
            bits |= uint64_t(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i)
            out[i].a = uint8_t(alphas[(bits >> (3 * i)) & 7]);
        return;
    }
    default:
        for (int i = 0; i < 16; ++i)
            out[i] = ColorRGBA32(0, 0, 0, 0);
        return;
    }
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const uint8_t* source,
                                   size_t sourceSize, int destinationWidth, int destinationHeight,
                                   uint8_t* destination)
{
    // Both range tests need the formats of each family to have consecutive enum values.
    const bool pvrtc = format >= PVRTC_RGB2 && format <= PVRTC_RGBA4;
    const bool etc2 = format >= ETC2_RGB && format <= ETC2_RGBA8;
    if (!pvrtc && !etc2)
        return false;
    // Tested before the pointers, so an empty image with null pointers still counts as a success.
    if (width <= 0 || height <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return true; // nothing to decode or nowhere to write
    if (!source || !destination)
        return false;
    if (etc2)
        DecompressEtc2(format, width, height, source, sourceSize, destinationWidth, destinationHeight, destination);
    else
    {
        PvrtcDecoder decoder(source, sourceSize, width, height, format == PVRTC_RGB2 || format == PVRTC_RGBA2);
        decoder.Decode(width, height, destinationWidth, destinationHeight, destination);
    }
    return true;
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, int, const uint8_t* source,
                                   size_t sourceSize, int destinationWidth, int destinationHeight,
                                   uint8_t* destination)
{
    return DecompressNativeTextureFormat(format, width, height, source, sourceSize, destinationWidth,
                                         destinationHeight, destination);
}
