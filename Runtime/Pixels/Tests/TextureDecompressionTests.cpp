/*
 * Checks the software decoders for ETC2, EAC, PVRTC and S3TC data. Tests build compressed blocks
 * bit by bit or from a seeded generator, decode them into an RGBA32 image surrounded by guard
 * bytes, and compare pixels with values calculated from the block fields. For ETC2 a second
 * reference is available: when built with EGL and OpenGL ES, the same blocks are drawn by the
 * driver and the two results must be equal. Byte order matters throughout, since ETC and EAC
 * blocks are written high byte first while PVRTC and S3TC words are written low byte first.
 */
#include "Runtime/Pixels/TextureDecompression.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if ZANTH_HAVE_GLES_ORACLE
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#endif

namespace
{

const uint8_t kGuard = 0xCD;

// An RGBA32 destination with guard bytes on both sides, to catch writes outside it.
struct GuardedImage
{
    // The pixel area starts out with the guard value as well, which is what lets Untouched compare
    // the whole buffer. A 6x6 image holds 64 + 144 + 64 = 272 bytes.
    GuardedImage(int w, int h) : width(w), height(h), bytes(size_t(w) * size_t(h) * 4 + 2 * kGuardBytes, kGuard) {}

    uint8_t* Pixels() { return bytes.data() + kGuardBytes; }
    // Rows are tightly packed, width * 4 bytes each, which is the layout the decoder is expected
    // to write. The coordinates are not checked and must lie inside the image.
    ColorRGBA32 At(int x, int y) const
    {
        const uint8_t* p = bytes.data() + kGuardBytes + (size_t(y) * size_t(width) + size_t(x)) * 4;
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    }
    bool GuardsIntact() const
    {
        // Front and back are checked in one pass: i counts up from the first byte and down from
        // the last.
        for (size_t i = 0; i < kGuardBytes; ++i)
            if (bytes[i] != kGuard || bytes[bytes.size() - 1 - i] != kGuard)
                return false;
        return true;
    }
    bool Untouched() const
    {
        // Covers the pixels as well as the guards, so it holds only if the decoder wrote nothing
        // at all.
        for (uint8_t b : bytes)
            if (b != kGuard)
                return false;
        return true;
    }

    static constexpr size_t kGuardBytes = 64;
    int width, height;
    std::vector<uint8_t> bytes;
};

std::string ToString(const ColorRGBA32& c)
{
    // The longest text, with four three-digit channels, is 20 characters plus the terminator, so
    // it fits.
    char text[48];
    snprintf(text, sizeof(text), "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
    return text;
}

void AppendBigEndian(std::vector<uint8_t>& out, uint64_t v)
{
    // Starts with the top byte, so bit 63 of the value ends in the first byte of the block, as ETC
    // and EAC number their bits.
    for (int i = 7; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void AppendLittleEndian(std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    // The byte count lets one helper emit 16-bit end points, 32-bit words and the 48-bit index
    // field of DXT5; higher bits of the value are dropped.
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void SetBits(uint64_t& v, int low, int count, uint64_t value)
{
    // The field is cleared first, so it can overwrite random bits, and value bits beyond the field
    // are masked off. The count must be below 64, since a 64-bit shift of a 64-bit value is
    // undefined. For example, low 28, count 4 and value 8 clears bits 28 to 31 and sets bit 31.
    const uint64_t mask = ((uint64_t(1) << count) - 1) << low;
    v = (v & ~mask) | ((value << low) & mask);
}

// ETC pixel indices: pixel (x, y) is index x * 4 + y; its high bit goes in the upper 16 bits.
uint32_t EtcIndexBits(const int indices[16])
{
    uint32_t bits = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // The input array is row by row while ETC numbers pixels down the columns. Pixel (1,
            // 0) with index 2 gives i = 4 and a high bit of 1, which sets bit 20 only.
            const int i = x * 4 + y;
            const int v = indices[y * 4 + x];
            bits |= uint32_t(v >> 1) << (16 + i) | uint32_t(v & 1) << i;
        }
    return bits;
}

// ---------------------------------------------------------------------------------------------------------
// Formats the decoder does not handle

TEST(TextureDecompression, UndecodedFormatsReturnFalseAndWriteNothing)
{
    // The DXT formats are listed because this entry point does not take them; their blocks are
    // decoded by DecodeDXTBlock. The last two entries are numeric values cast to the enum, to
    // cover input outside the names used here.
    const TextureFormat formats[] = {RGBA32, DXT1, DXT3, DXT5, ETC_RGB4, ATC_RGB4, ATC_RGBA8, EAC_R, EAC_RG,
                                     ASTC_RGB_4x4, ASTC_RGBA_12x12, TextureFormat(0), TextureFormat(60)};
    const std::vector<uint8_t> source(64, 0x5A);
    for (TextureFormat format : formats)
    {
        SCOPED_TRACE(int(format));
        // A new image for every format keeps a stray write in one case from being blamed on the
        // next.
        GuardedImage image(4, 4);
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 4, 4, source.data(), source.size(), 4, 4, image.Pixels()));
        // The overload with an additional integer argument has to refuse the same formats as the
        // shorter one.
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 4, 4, 0, source.data(), source.size(), 4, 4, image.Pixels()));
        EXPECT_TRUE(image.Untouched());
    }
}

TEST(TextureDecompression, EmptyOrMissingBuffersDoNotCrash)
{
    GuardedImage image(4, 4);
    const std::vector<uint8_t> source(32, 0x5A);
    // A zero or negative source size, or a zero destination size, counts as success with nothing
    // to do. A null buffer with a real size is a failure, as the last two calls show.
    EXPECT_TRUE(DecompressNativeTextureFormat(ETC2_RGB, 0, 4, source.data(), source.size(), 4, 4, image.Pixels()));
    EXPECT_TRUE(DecompressNativeTextureFormat(PVRTC_RGB4, -8, 8, source.data(), source.size(), 4, 4, image.Pixels()));
    EXPECT_TRUE(DecompressNativeTextureFormat(ETC2_RGBA8, 4, 4, source.data(), source.size(), 0, 4, image.Pixels()));
    // Checked before the null-buffer calls, for which only the return value is asserted.
    EXPECT_TRUE(image.Untouched());
    EXPECT_FALSE(DecompressNativeTextureFormat(ETC2_RGB, 4, 4, nullptr, 0, 4, 4, image.Pixels()));
    EXPECT_FALSE(DecompressNativeTextureFormat(PVRTC_RGBA2, 16, 8, source.data(), source.size(), 16, 8, nullptr));
}

// ---------------------------------------------------------------------------------------------------------
// ETC2 blocks with colours worked out by hand

TEST(TextureDecompression, EtcIndividualModeSplitsSubBlocksAndClamps)
{
    // Base colours 0x88 (left half) and 0x44 (right half), tables 0 {2, 8} and 7 {47, 183}, no flip.
    uint64_t hi = 0;
    // These positions are within the upper half of the block. Four-bit values widen by repetition,
    // so 8 becomes 0x88 = 136 and 4 becomes 0x44 = 68.
    SetBits(hi, 28, 4, 8); SetBits(hi, 24, 4, 4); // R1, R2
    SetBits(hi, 20, 4, 8); SetBits(hi, 16, 4, 4); // G1, G2
    SetBits(hi, 12, 4, 8); SetBits(hi, 8, 4, 4);  // B1, B2
    SetBits(hi, 5, 3, 0); SetBits(hi, 2, 3, 7);   // tables; differential and flip bits clear
    // Written row by row. Both halves contain all four indices, so every modifier of both tables
    // is used.
    const int indices[16] = {0, 1, 2, 3, 0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 3, 3};
    std::vector<uint8_t> block;
    // The fields above move to bits 32 to 63, leaving the lower half for the pixel indices.
    AppendBigEndian(block, uint64_t(hi) << 32 | EtcIndexBits(indices));

    GuardedImage image(4, 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(ETC2_RGB, 4, 4, block.data(), block.size(), 4, 4, image.Pixels()));
    // Indices 0 to 3 mean plus small, plus large, minus small and minus large, which is not the
    // numeric order of the modifiers.
    const int left[4] = {136 + 2, 136 + 8, 136 - 2, 136 - 8};
    // 68 + 183 = 251 still fits, but 68 - 183 is negative and has to clamp to 0 instead of
    // wrapping.
    const int right[4] = {68 + 47, 251, 68 - 47, 0};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // With the flip bit clear the sub-blocks lie side by side, so the column alone selects
            // the base colour.
            const int v = x < 2 ? left[indices[y * 4 + x]] : right[indices[y * 4 + x]];
            EXPECT_EQ(image.At(x, y), ColorRGBA32(uint8_t(v), uint8_t(v), uint8_t(v), 255)) << x << "," << y;
        }
    EXPECT_TRUE(image.GuardsIntact());
}

// A differential-mode block of one flat colour (5-bit value, no delta, table 0, all indices 0: base + 2).
uint64_t FlatEtcBlock(int r5, int g5, int b5, bool differentialBit = true)
{
    uint64_t v = 0;
    // The three bits below each base are its delta and stay zero. That matters because a base plus
    // delta outside 0 to 31 would switch the block to another mode.
    SetBits(v, 59, 5, uint64_t(r5));
    SetBits(v, 51, 5, uint64_t(g5));
    SetBits(v, 43, 5, uint64_t(b5));
    // Bit 33 means differential mode in ETC2_RGB and ETC2_RGBA8, but in punch-through blocks the
    // same bit says that the block is opaque. Clearing it is how the punch-through test gets
    // transparency.
    SetBits(v, 33, 1, differentialBit ? 1 : 0);
    return v;
}

TEST(TextureDecompression, EtcPartialBlocksAreClippedToTheDestination)
{
    // A 6x6 level: four blocks, exactly 32 bytes read, 6x6 pixels written.
    const int colors[4][3] = {{31, 0, 0}, {0, 31, 0}, {0, 0, 31}, {16, 16, 16}};
    std::vector<uint8_t> source;
    for (const auto& c : colors)
        AppendBigEndian(source, FlatEtcBlock(c[0], c[1], c[2]));
    source.shrink_to_fit(); // exactly the four blocks, so a read past them shows under the address sanitizer

    GuardedImage image(6, 6);
    ASSERT_TRUE(DecompressNativeTextureFormat(ETC2_RGB, 6, 6, source.data(), source.size(), 6, 6, image.Pixels()));
    EXPECT_TRUE(image.GuardsIntact());
    auto expected = [&](int block) {
        // Repeats the decoder's arithmetic for a flat block: widen five bits to eight, add the
        // modifier 2 and clamp. So 0 gives 2, 16 gives 132 + 2 = 134, and 31 gives 255 rather than
        // 257.
        auto e = [](int v5) { return uint8_t(((v5 << 3) | (v5 >> 2)) + 2 > 255 ? 255 : ((v5 << 3) | (v5 >> 2)) + 2); };
        return ColorRGBA32(e(colors[block][0]), e(colors[block][1]), e(colors[block][2]), 255);
    };
    // The block number is row by row over a grid two blocks wide, so pixel (4, 0) is block 1 and
    // (0, 4) is block 2. Only 2 of 4 columns or rows are kept in the blocks on the right and
    // bottom edges.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(image.At(x, y), expected((y / 4) * 2 + x / 4)) << x << "," << y;
}

// The decoder reads only the bytes it is given: a 5x5 level is 13 bytes by the size formula but four
// blocks (32 bytes) by its grid; the bytes after the 13 never matter and the cut blocks read zeros.
TEST(TextureDecompression, DecodersNeverReadPastTheDataTheyAreGiven)
{
    struct Case
    {
        TextureFormat format;
        int width, height;
        // The bytes needed by the complete block grid. A 5x5 ETC2_RGB level has 2 * 2 blocks of 8
        // bytes, which is 32; ETC2_RGBA8 blocks take 16 bytes, which makes 64.
        size_t wholeBytes;
    } cases[] = {{ETC2_RGB, 5, 5, 32}, {ETC2_RGBA1, 5, 5, 32}, {ETC2_RGBA8, 5, 5, 64}, {ETC2_RGB, 6, 7, 32},
                 {PVRTC_RGB4, 16, 16, 128}, {PVRTC_RGBA2, 32, 8, 64}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.format) << " " << c.width << "x" << c.height);
        const size_t given = size_t(CalculateImageSize(c.width, c.height, c.format));
        ASSERT_LE(given, c.wholeBytes);
        std::vector<uint8_t> data(given);
        // Multiplying by an odd number keeps the bytes distinct over any 256 positions, so reading
        // from a wrong offset changes the input.
        for (size_t i = 0; i < given; ++i)
            data[i] = uint8_t(i * 37 + 11);
        // Both copies start with the given bytes and differ only in what follows: zeros in one,
        // 0xA5 in the other.
        std::vector<uint8_t> zeroFilled(data), garbageFilled(data);
        zeroFilled.resize(c.wholeBytes, 0);
        garbageFilled.resize(c.wholeBytes, 0xA5);
        data.shrink_to_fit(); // a read past the given bytes shows under the address sanitizer

        GuardedImage exact(c.width, c.height), zeros(c.width, c.height), garbage(c.width, c.height);
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, c.width, c.height, data.data(), data.size(), c.width,
                                                  c.height, exact.Pixels()));
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, c.width, c.height, zeroFilled.data(), zeroFilled.size(),
                                                  c.width, c.height, zeros.Pixels()));
        // The size passed is the given one and not the size of the buffer, so the 0xA5 bytes are
        // in memory but outside what the decoder may use.
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, c.width, c.height, garbageFilled.data(), given, c.width,
                                                  c.height, garbage.Pixels()));
        EXPECT_TRUE(exact.GuardsIntact());
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                // Matching the zero-filled decode shows that absent bytes count as zero. Matching
                // the garbage one shows that the declared size, not the memory behind it, sets the
                // limit.
                EXPECT_EQ(exact.At(x, y), zeros.At(x, y)) << x << "," << y;
                EXPECT_EQ(exact.At(x, y), garbage.At(x, y)) << x << "," << y;
            }
    }
}

TEST(TextureDecompression, EtcPunchThroughWithoutOpaqueBitGivesTransparentBlackForIndexTwo)
{
    // Differential mode, opaque bit clear: index 2 is transparent black, index 0 keeps the base colour.
    const int indices[16] = {0, 1, 2, 3, 2, 2, 2, 2, 0, 0, 0, 0, 3, 1, 3, 1};
    std::vector<uint8_t> block;
    // Bits 37 and 34 start the two table fields, so both halves of the block use table 3 and the
    // split between them has no visible effect.
    AppendBigEndian(block, FlatEtcBlock(16, 8, 4, false) | uint64_t(3) << 37 | uint64_t(3) << 34 | EtcIndexBits(indices));

    GuardedImage image(4, 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(ETC2_RGBA1, 4, 4, block.data(), block.size(), 4, 4, image.Pixels()));
    // The five-bit bases 16, 8 and 4 widened to eight bits. With the opaque bit clear, index 0
    // adds nothing instead of the small modifier 13, so these values appear unchanged.
    const int base[3] = {132, 66, 33};
    const int modifier[4] = {0, 42, 0, -42}; // table 3 {13, 42}
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int index = indices[y * 4 + x];
            // Index 2 clears the colour as well as the alpha. Only blue can leave the byte range:
            // 33 - 42 = -9, which clamps to 0.
            const ColorRGBA32 expected =
                index == 2 ? ColorRGBA32(0, 0, 0, 0)
                           : ColorRGBA32(uint8_t(base[0] + modifier[index]), uint8_t(base[1] + modifier[index]),
                                         uint8_t(base[2] + modifier[index] < 0 ? 0 : base[2] + modifier[index]), 255);
            EXPECT_EQ(image.At(x, y), expected) << x << "," << y;
        }
}

TEST(TextureDecompression, EacAlphaUsesBaseMultiplierAndTableWithClamping)
{
    // Base 250, multiplier 3, table 13 {-1, -2, -3, -10, 0, 1, 2, 9}: indices 0..7 then 7..0 down the columns.
    uint64_t alpha = uint64_t(250) << 56 | uint64_t(3) << 52 | uint64_t(13) << 48;
    const int indices[16] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0}; // in column-major order
    // The first index takes the highest three bits of the 48-bit field, at bits 45 to 47, and the
    // sixteenth ends at bit 0.
    for (int i = 0; i < 16; ++i)
        alpha |= uint64_t(indices[i]) << (45 - 3 * i);
    std::vector<uint8_t> block;
    // The alpha half comes first in an ETC2_RGBA8 block, followed by the colour half.
    AppendBigEndian(block, alpha);
    AppendBigEndian(block, FlatEtcBlock(0, 0, 0));

    GuardedImage image(4, 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(ETC2_RGBA8, 4, 4, block.data(), block.size(), 4, 4, image.Pixels()));
    const int table[8] = {-1, -2, -3, -10, 0, 1, 2, 9};
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            // The modifier is scaled by the multiplier before it is added: table value -10 gives
            // 250 - 30 = 220, while 9 gives 277 and clamps to 255.
            const int v = 250 + 3 * table[indices[x * 4 + y]];
            EXPECT_EQ(image.At(x, y).a, v > 255 ? 255 : v) << x << "," << y;
            // The colour half has base 0 and modifier 2, so red is 2 everywhere. This shows that
            // the alpha bits do not leak into the colour.
            EXPECT_EQ(image.At(x, y).r, 2);
        }
}

// ---------------------------------------------------------------------------------------------------------
// ETC2 against the OpenGL ES driver's own decoding

struct Random
{
    // The seed must not be zero, since the xor and shift steps in Next would then return zero for
    // good. A fixed seed makes a failure repeatable.
    uint64_t state;
    uint64_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // n has to be positive; the result lies in 0 to n - 1.
    int Below(int n) { return int(Next() % uint64_t(n)); }
};

// kIndividual has to stay first, because ModeOfBlock steps over it by adding 1, and kModeCount has
// to stay last, because it serves as the number of modes.
enum EtcMode { kIndividual, kDifferential, kT, kH, kPlanar, kModeCount };

// A random colour block forced into a mode by its base colour and delta fields.
uint64_t RandomEtcBlock(Random& random, EtcMode mode, bool punchThrough)
{
    // All bits start random and only those that decide the mode are then replaced, so tables,
    // indices and remaining colour bits vary from block to block.
    uint64_t v = random.Next();
    if (mode == kIndividual)
    {
        SetBits(v, 33, 1, 0);
        return v;
    }
    // In punch-through blocks this bit is the opaque flag and not a mode selector, so it keeps its
    // random value and both kinds occur.
    if (!punchThrough)
        SetBits(v, 33, 1, 1);
    // The mode follows from the first channel whose base plus delta leaves 0 to 31: red gives T,
    // green H and blue planar. Plain differential blocks have no such channel, so all three
    // entries are false.
    const bool overflow[3] = {mode == kT, mode == kH, mode == kPlanar};
    for (int channel = 0; channel < 3; ++channel)
    {
        int base, delta;
        // Draws again until the channel overflows exactly when the mode wants it to. The delta is
        // a signed three-bit number, so 4 to 7 mean -4 to -1. Base 30 with delta 3 gives 33 and
        // overflows; base 2 with delta 5 gives -1 and overflows too, since a negative sum also has
        // bits outside the low five.
        do
        {
            base = random.Below(32);
            delta = random.Below(8);
        } while (((base + (delta >= 4 ? delta - 8 : delta)) & ~31) != 0 ? !overflow[channel] : overflow[channel]);
        // The fields sit 8 bits apart: red has its base at bit 59 and delta at 56, green at 51 and
        // 48, blue at 43 and 40.
        SetBits(v, 59 - 8 * channel, 5, uint64_t(base));
        SetBits(v, 56 - 8 * channel, 3, uint64_t(delta));
        if (overflow[channel])
            break; // the later channels are free data bits of this mode
    }
    return v;
}

uint64_t RandomEacBlock(Random& random, int blockNumber)
{
    uint64_t v = random.Next();
    // Three of every eight blocks are steered to an edge case, and the other five keep a random
    // base and multiplier.
    switch (blockNumber % 8)
    {
    case 0: SetBits(v, 52, 4, 0); break;   // multiplier 0: the base everywhere
    case 1: SetBits(v, 56, 8, 0); break;   // base 0: negative modifiers clamp
    case 2: SetBits(v, 56, 8, 255); break; // base 255: positive modifiers clamp
    default: break;
    }
    // Set from the block number, so 16 consecutive blocks go through the 16 tables. As 8 divides
    // 16, multiplier 0 meets only tables 0 and 8.
    SetBits(v, 48, 4, uint64_t(blockNumber % 16)); // every table
    return v;
}

// The mode of block i of a test level; the individual mode does not exist in punch-through blocks.
EtcMode ModeOfBlock(TextureFormat format, int i)
{
    // For ETC2_RGBA1 the result runs from 1 to 4, which leaves out kIndividual; other formats
    // cycle through 0 to 4. The generator and the failure message both call this, so the reported
    // mode is the one that was built.
    return format == ETC2_RGBA1 ? EtcMode(1 + i % (kModeCount - 1)) : EtcMode(i % kModeCount);
}

// Blocks for a width x height level of the format, covering every mode in turn.
std::vector<uint8_t> MakeEtc2Level(TextureFormat format, int width, int height, uint64_t seed)
{
    Random random{seed};
    // Partial blocks count as whole ones: 5x7 gives 2 * 2 = 4 blocks.
    const int blocks = ((width + 3) / 4) * ((height + 3) / 4);
    const bool punchThrough = format == ETC2_RGBA1;
    std::vector<uint8_t> data;
    for (int i = 0; i < blocks; ++i)
    {
        // Alpha goes before colour, both in the data and in the order of random draws. Swapping
        // the two would change every level made from a given seed.
        if (format == ETC2_RGBA8)
            AppendBigEndian(data, RandomEacBlock(random, i));
        AppendBigEndian(data, RandomEtcBlock(random, ModeOfBlock(format, i), punchThrough));
    }
    return data;
}

#if ZANTH_HAVE_GLES_ORACLE

// A headless OpenGL ES 3 context that decodes compressed blocks by drawing them with nearest sampling
// into an RGBA8 framebuffer and reading the pixels back.
class GlesDecoder
{
public:
    // On failure the reason is filled in and false is returned, possibly with some EGL objects
    // already made. They stay in the members and the destructor releases them. On success the
    // context is current on this thread, which Renderer and Decode depend on.
    bool Create(std::string& reason)
    {
        // Set before any display is opened, so that the driver can still take it into account. The
        // final 0 keeps a value that is already in the environment.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        // An extension entry point has to be looked up at run time, and the result is null where
        // it is not available.
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLint major = 0, minor = 0;
        if (getPlatformDisplay)
            m_Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        // The surfaceless platform needs no window system. If it is absent or does not initialise,
        // the default display is tried before giving up.
        if (m_Display == EGL_NO_DISPLAY || !eglInitialize(m_Display, &major, &minor))
        {
            m_Display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            if (m_Display == EGL_NO_DISPLAY || !eglInitialize(m_Display, &major, &minor))
            {
                // Resetting the handle makes the destructor return at once instead of using a
                // display that was not initialised.
                m_Display = EGL_NO_DISPLAY;
                reason = "no EGL display could be initialised";
                return false;
            }
        }
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                           EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                           EGL_NONE};
        EGLConfig config;
        EGLint configCount = 0;
        if (!eglBindAPI(EGL_OPENGL_ES_API) || !eglChooseConfig(m_Display, configAttributes, &config, 1, &configCount) ||
            configCount == 0)
        {
            reason = "no EGL configuration for an OpenGL ES 3 pbuffer";
            return false;
        }
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        m_Context = eglCreateContext(m_Display, config, EGL_NO_CONTEXT, contextAttributes);
        // The one-pixel surface exists only so that the context can be made current; drawing goes
        // to a framebuffer object of the level's own size.
        const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        m_Surface = eglCreatePbufferSurface(m_Display, config, surfaceAttributes);
        // Both objects are created before either is checked, so one may be valid while the other
        // is not. The destructor therefore tests them separately.
        if (m_Context == EGL_NO_CONTEXT || m_Surface == EGL_NO_SURFACE ||
            !eglMakeCurrent(m_Display, m_Surface, m_Surface, m_Context))
        {
            reason = "no OpenGL ES 3 context on a pbuffer";
            return false;
        }
        // Compiling shaders needs a current context, so this has to come last.
        m_Program = BuildProgram(reason);
        return m_Program != 0;
    }

    ~GlesDecoder()
    {
        if (m_Display == EGL_NO_DISPLAY)
            return;
        // The program belongs to the context and has to be deleted while that is still current.
        if (m_Program)
            glDeleteProgram(m_Program);
        // Unbinding first lets the two destroy calls take effect now; EGL postpones them for
        // objects that are still current.
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_Surface != EGL_NO_SURFACE)
            eglDestroySurface(m_Display, m_Surface);
        if (m_Context != EGL_NO_CONTEXT)
            eglDestroyContext(m_Display, m_Context);
        // The display is not terminated: that unloads the driver, whose few process-lifetime allocations
        // the leak checker would then report without a module to name.
        eglReleaseThread();
    }

    const char* Renderer() const { return reinterpret_cast<const char*>(glGetString(GL_RENDERER)); }

    // Decodes the blocks of a width x height level; rows come back top row of the data first.
    bool Decode(GLenum internalFormat, int width, int height, const std::vector<uint8_t>& blocks,
                std::vector<uint8_t>& pixels, std::string& error)
    {
        GLuint texture = 0, renderbuffer = 0, framebuffer = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Nearest filtering returns single texels without mixing. It also avoids the default
        // minification filter, which needs mipmaps and would leave this one-level texture
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // GL requires the byte count to match the format and size exactly, so the level must
        // contain whole blocks even where its edges are clipped.
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GLsizei(blocks.size()), blocks.data());
        // Read here so that an upload error is remembered while the framebuffer is still being set
        // up; drawing is then skipped.
        GLenum glError = glGetError();

        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

        if (glError == GL_NO_ERROR && complete)
        {
            // Viewport and level have the same size, so one fragment falls on each texel.
            glViewport(0, 0, width, height);
            // Blending would mix the decoded alpha into the result.
            glDisable(GL_BLEND);
            glUseProgram(m_Program);
            glUniform1i(glGetUniformLocation(m_Program, "image"), 0);
            glUniform2f(glGetUniformLocation(m_Program, "size"), float(width), float(height));
            // The four vertices come from gl_VertexID alone, so no vertex buffer is bound.
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            pixels.assign(size_t(width) * size_t(height) * 4, 0);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            // GL returns the bottom row first. The first row of texture data is also drawn at the
            // bottom, so the two orders cancel and the pixels come back in data order.
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            glError = glGetError();
        }
        // Reached on success and on failure, so the GL objects are released either way and the
        // decoder can be used for the next level.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &renderbuffer);
        glDeleteTextures(1, &texture);
        // An incomplete framebuffer is reported ahead of a GL error. In both cases the return
        // value is false and the pixels must not be used.
        if (!complete)
            error = "framebuffer incomplete";
        else if (glError != GL_NO_ERROR)
            error = "GL error " + std::to_string(glError);
        return complete && glError == GL_NO_ERROR;
    }

private:
    // Returns 0 on failure, with the shader already deleted and the compiler log in the reason.
    // Otherwise the caller has to delete the shader.
    static GLuint Compile(GLenum type, const char* text, std::string& reason)
    {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok)
        {
            char log[512] = {};
            glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
            reason = std::string("shader compile failed: ") + log;
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    }

    static GLuint BuildProgram(std::string& reason)
    {
        // A full-screen quad; each fragment samples the texel under its centre.
        const char* vertex = "#version 300 es\n"
                             "void main() {\n"
                             "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;\n"
                             "  gl_Position = vec4(p, 0.0, 1.0);\n"
                             "}\n";
        // gl_FragCoord points at pixel centres, so dividing by the size lands on texel centres:
        // the first column of a 64-wide level samples at 0.5 / 64. High precision keeps that
        // position accurate.
        const char* fragment = "#version 300 es\n"
                               "precision highp float;\n"
                               "uniform highp sampler2D image;\n"
                               "uniform vec2 size;\n"
                               "out vec4 color;\n"
                               "void main() { color = texture(image, gl_FragCoord.xy / size); }\n";
        GLuint vs = Compile(GL_VERTEX_SHADER, vertex, reason);
        // The fragment shader is not tried after a vertex failure, which preserves the first
        // reason.
        GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, reason) : 0;
        if (!fs)
        {
            // Deleting shader 0 is ignored by GL, so this line serves both failures.
            glDeleteShader(vs);
            return 0;
        }
        GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        // Attached shaders are only marked for deletion, so the program keeps them and they
        // disappear together with it.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok)
        {
            reason = "program link failed";
            glDeleteProgram(program);
            return 0;
        }
        return program;
    }

    // The initial values mean "not created"; the destructor relies on them to clean up after a
    // Create that stopped halfway.
    EGLDisplay m_Display = EGL_NO_DISPLAY;
    EGLContext m_Context = EGL_NO_CONTEXT;
    EGLSurface m_Surface = EGL_NO_SURFACE;
    GLuint m_Program = 0;
};

#endif

const char* FormatName(TextureFormat format)
{
    // Knows only the three ETC2 formats used here; any other would be called RGBA8. The result
    // becomes part of a test name, so it may contain only letters, digits and underscores.
    return format == ETC2_RGB ? "RGB" : format == ETC2_RGBA1 ? "RGBA1" : "RGBA8";
}

class Etc2Oracle : public testing::TestWithParam<TextureFormat>
{
};

// Every pixel of levels of mixed-mode blocks matches the driver's decoding exactly, on a level of whole
// blocks and on a 5x7 level whose right and bottom blocks are clipped.
TEST_P(Etc2Oracle, SoftwareDecodingMatchesTheDriver)
{
#if !ZANTH_HAVE_GLES_ORACLE
    GTEST_SKIP() << "built without EGL and OpenGL ES";
#else
    const TextureFormat format = GetParam();
    GlesDecoder gles;
    std::string reason;
    // A machine without a usable driver skips the comparison instead of failing it.
    if (!gles.Create(reason))
        GTEST_SKIP() << "no OpenGL ES oracle: " << reason;
    // Records which driver produced the reference, as a mismatch may depend on it.
    RecordProperty("renderer", gles.Renderer());
    const GLenum glFormat = format == ETC2_RGB     ? GL_COMPRESSED_RGB8_ETC2
                            : format == ETC2_RGBA1 ? GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2
                                                   : GL_COMPRESSED_RGBA8_ETC2_EAC;

    // 64x32 gives 128 blocks, enough for all 16 EAC tables and every mode several times. 5x7 gives
    // four blocks, three of them clipped.
    const int sizes[2][2] = {{64, 32}, {5, 7}};
    for (const auto& size : sizes)
    {
        const int width = size[0], height = size[1];
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        // Adding the width gives the two sizes different blocks while keeping both repeatable.
        const std::vector<uint8_t> blocks = MakeEtc2Level(format, width, height, 0x9E3779B97F4A7C15ull + width);
        std::vector<uint8_t> expected;
        std::string error;
        // An assertion and not a skip: once a context exists, a failed reference decode is an
        // error.
        ASSERT_TRUE(gles.Decode(glFormat, width, height, blocks, expected, error)) << error;

        GuardedImage image(width, height);
        ASSERT_TRUE(DecompressNativeTextureFormat(format, width, height, blocks.data(), blocks.size(), width, height, image.Pixels()));
        EXPECT_TRUE(image.GuardsIntact());

        int mismatches = 0;
        const int blocksX = (width + 3) / 4;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* e = expected.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
                const ColorRGBA32 want(e[0], e[1], e[2], e[3]);
                const int block = (y / 4) * blocksX + x / 4;
                // The counter is raised only for a pixel that differs. The first eight are
                // described one by one, and the check after the loop reports the total.
                if (image.At(x, y) != want && ++mismatches <= 8)
                    ADD_FAILURE() << "pixel " << x << "," << y << " (block " << block << ", mode "
                                  << ModeOfBlock(format, block) << "): decoded " << ToString(image.At(x, y))
                                  << ", driver " << ToString(want);
            }
        EXPECT_EQ(mismatches, 0);
    }
#endif
}

// The generator replaces the numeric suffix of the test names with the format, so a failing case
// can be recognised and selected by name.
INSTANTIATE_TEST_SUITE_P(TextureDecompression, Etc2Oracle, testing::Values(ETC2_RGB, ETC2_RGBA1, ETC2_RGBA8),
                         [](const testing::TestParamInfo<TextureFormat>& testCase) { return FormatName(testCase.param); });

// ---------------------------------------------------------------------------------------------------------
// PVRTC on hand-built blocks

// Colour word of two opaque 5:5:5 colours (colour A's blue keeps its top 4 bits).
uint32_t OpaqueColors(int ar, int ag, int ab, int br, int bg, int bb, bool modeBit)
{
    // Bit 15 marks the colour as opaque. Colour A gives up the lowest blue bit because bit 0 of
    // the word holds the modulation mode: blue 10 is stored as 5 and expands back to 10, while 11
    // would also come back as 10.
    const uint32_t a = 0x8000u | uint32_t(ar) << 10 | uint32_t(ag) << 5 | uint32_t(ab >> 1) << 1;
    const uint32_t b = 0x8000u | uint32_t(br) << 10 | uint32_t(bg) << 5 | uint32_t(bb);
    return b << 16 | a | (modeBit ? 1u : 0u);
}

// A level of count identical blocks.
std::vector<uint8_t> PvrtcLevel(int count, uint32_t modulation, uint32_t colors)
{
    // Identical blocks make the interpolation between neighbours flat, so a test can look at
    // modulation alone. The modulation word comes before the colour word, 8 bytes per block.
    std::vector<uint8_t> data;
    for (int i = 0; i < count; ++i)
    {
        AppendLittleEndian(data, modulation, 4);
        AppendLittleEndian(data, colors, 4);
    }
    return data;
}

// Repeats the top bits at the bottom so that the full range is reached: 31 becomes 255 and 16
// becomes 132.
inline uint8_t Widen5(int v) { return uint8_t((v << 3) | (v >> 2)); }

TEST(TextureDecompression, Pvrtc4ModulationWeightsOnFlatColours)
{
    // Colour A (31, 0, 10 -> 4 bits), colour B (0, 31, 31): every code on a flat 8x8 level.
    for (bool punchThrough : {false, true})
    {
        SCOPED_TRACE(punchThrough);
        uint32_t modulation = 0;
        // The codes shift by one on each row: 0 1 2 3, then 1 2 3 0. Every code thus occurs in
        // every row and column, and a swap of x and y pairs or a row offset shows up.
        for (int i = 0; i < 16; ++i)
            modulation |= uint32_t((i + i / 4) & 3) << (2 * i);
        const std::vector<uint8_t> data = PvrtcLevel(4, modulation, OpaqueColors(31, 0, 10, 0, 31, 31, punchThrough));
        GuardedImage image(8, 8);
        ASSERT_TRUE(DecompressNativeTextureFormat(PVRTC_RGBA4, 8, 8, data.data(), data.size(), 8, 8, image.Pixels()));
        EXPECT_TRUE(image.GuardsIntact());

        const int a[4] = {255, 0, Widen5(10), 255}, b[4] = {0, 255, 255, 255};
        // Shares of colour B in eighths. In punch-through mode codes 1 and 2 both mean half, and
        // code 2 also makes the pixel transparent.
        const int weights[4] = {0, 3, 5, 8}, punchWeights[4] = {0, 4, 4, 8};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const int i = (y % 4) * 4 + x % 4;
                const int code = (i + i / 4) & 3;
                const int w = punchThrough ? punchWeights[code] : weights[code];
                uint8_t c[4];
                // The division by 8 rounds down: 255 and 0 with weight 3 give 255 * 5 / 8 = 159.
                // Alpha goes through the same formula.
                for (int k = 0; k < 4; ++k)
                    c[k] = uint8_t((a[k] * (8 - w) + b[k] * w) >> 3);
                // Only alpha is cleared; the colour of such a pixel is still the half-and-half
                // mix.
                if (punchThrough && code == 2)
                    c[3] = 0;
                EXPECT_EQ(image.At(x, y), ColorRGBA32(c[0], c[1], c[2], c[3])) << x << "," << y;
            }
    }
}

TEST(TextureDecompression, PvrtcTranslucentColoursWidenByRepeatingTopBits)
{
    // Colour A: alpha 5, red 9, green 3, blue 6 (3 bits); colour B: alpha 2, red 1, green 14, blue 12.
    const uint32_t colorA = uint32_t(5) << 12 | uint32_t(9) << 8 | uint32_t(3) << 4 | uint32_t(6) << 1;
    // With bit 15 clear a colour has 3 bits of alpha and 4 per channel. Blue in colour B has all
    // four bits, but in colour A only three, above the mode bit.
    const uint32_t colorB = uint32_t(2) << 12 | uint32_t(1) << 8 | uint32_t(14) << 4 | uint32_t(12);
    const uint32_t modulation = 0xFFFF0000u; // rows 0 and 1 code 0 (colour A), rows 2 and 3 code 3 (colour B)
    const std::vector<uint8_t> data = PvrtcLevel(4, modulation, colorB << 16 | colorA);
    GuardedImage image(8, 8);
    // The format is PVRTC_RGB4, yet the translucent alpha is expected in the output: alpha comes
    // from the blocks and not from the format's name.
    ASSERT_TRUE(DecompressNativeTextureFormat(PVRTC_RGB4, 8, 8, data.data(), data.size(), 8, 8, image.Pixels()));
    // Widened to 5 (4 for alpha) bits, then to 8: red 9 -> 19 -> 156, green 3 -> 6 -> 49, blue 6 -> 27 -> 222,
    // alpha 5 -> 11 -> 187.
    EXPECT_EQ(image.At(3, 1), ColorRGBA32(156, 49, 222, 187));
    // red 1 -> 2 -> 16, green 14 -> 29 -> 239, blue 12 -> 25 -> 206, alpha 2 -> 4 -> 68.
    EXPECT_EQ(image.At(5, 6), ColorRGBA32(16, 239, 206, 68));
}

TEST(TextureDecompression, PvrtcBlendsBlockColoursBilinearlyAndWrapsAtTheEdges)
{
    // Two block columns, red 0 on the left and 31 on the right; every pixel takes colour A.
    std::vector<uint8_t> data4, data2;
    for (int address = 0; address < 4; ++address)
    {
        // In a 2x2 grid, address bit 1 is the block column.
        const int red = (address & 2) ? 31 : 0;
        AppendLittleEndian(data4, 0, 4);
        AppendLittleEndian(data4, OpaqueColors(red, 0, 0, 0, 0, 0, false), 4);
    }
    // Both levels are 2x2 blocks of 8 bytes, so the same 32 bytes serve either format; only the
    // block width in pixels differs.
    data2 = data4;
    GuardedImage image4(8, 8), image2(16, 8);
    ASSERT_TRUE(DecompressNativeTextureFormat(PVRTC_RGB4, 8, 8, data4.data(), data4.size(), 8, 8, image4.Pixels()));
    ASSERT_TRUE(DecompressNativeTextureFormat(PVRTC_RGB2, 16, 8, data2.data(), data2.size(), 16, 8, image2.Pixels()));

    // 4 bpp: quarters of a block between centres at x = 2 and x = 6; x = 0 blends with the wrapped column.
    const int expected4[8] = {127, 63, 0, 63, 127, 191, 255, 191};
    // Column 3 is one quarter of the way from centre 2 to centre 6, giving 255 / 4 = 63. Column 0
    // is halfway between centre 2 and the right column's centre wrapped to -2, giving 127. Both
    // block rows are alike, so the three tested rows must agree.
    for (int x = 0; x < 8; ++x)
        for (int y : {0, 2, 5})
            EXPECT_EQ(image4.At(x, y).r, expected4[x]) << x << "," << y;
    // 2 bpp: eighths between centres at x = 4 and x = 12.
    const int columns2[5] = {0, 4, 6, 8, 12};
    const int expected2[5] = {127, 0, 63, 127, 255};
    // Column 6 is two eighths of the way from 4 to 12, again 63, and column 0 wraps to the
    // right-hand block for 127.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(image2.At(columns2[i], 3).r, expected2[i]) << columns2[i];
}

TEST(TextureDecompression, PvrtcBlocksAreReadInTwiddledOrder)
{
    // Each block has a colour of its own; the pixel at a block's centre shows exactly that block's colour.
    struct Grid
    {
        int width, height;
        // The low bit of y goes to address bit 0 and the low bit of x to bit 1. In the square grid
        // block (3, 1) is 2 + 8 for x plus 1 for y, which is 11; in the 16x8 grid the second x bit
        // moves down to bit 2 and the same block is 7.
        std::vector<int> addressOf; // row-major over the block grid
    };
    const Grid grids[] = {
        {16, 8, {0, 2, 4, 6, 1, 3, 5, 7}},                                    // wider: high x bits appended
        {8, 16, {0, 2, 1, 3, 4, 6, 5, 7}},                                    // taller: high y bits appended
        {16, 16, {0, 2, 8, 10, 1, 3, 9, 11, 4, 6, 12, 14, 5, 7, 13, 15}},   // square: full interleave
    };
    for (const Grid& grid : grids)
    {
        SCOPED_TRACE(std::to_string(grid.width) + "x" + std::to_string(grid.height));
        const int blocksX = grid.width / 4, count = int(grid.addressOf.size());
        std::vector<uint8_t> data;
        for (int address = 0; address < count; ++address)
        {
            AppendLittleEndian(data, 0, 4);
            // Red identifies the address and green runs the other way, so no two of the up to 16
            // blocks share a colour.
            AppendLittleEndian(data, OpaqueColors(address, 31 - address, 0, 0, 0, 0, false), 4);
        }
        GuardedImage image(grid.width, grid.height);
        ASSERT_TRUE(DecompressNativeTextureFormat(PVRTC_RGBA4, grid.width, grid.height, data.data(), data.size(), grid.width,
                                                  grid.height, image.Pixels()));
        for (int i = 0; i < count; ++i)
        {
            const int address = grid.addressOf[size_t(i)];
            // Two pixels into a 4x4 block is its interpolation centre, where neighbouring blocks
            // have no weight. Any other position would show a mixture.
            EXPECT_EQ(image.At((i % blocksX) * 4 + 2, (i / blocksX) * 4 + 2),
                      ColorRGBA32(Widen5(address), Widen5(31 - address), 0, 255))
                << "block " << i % blocksX << "," << i / blocksX;
        }
    }
}

TEST(TextureDecompression, Pvrtc2OneBitModulation)
{
    // Colour A black, B white; bit (y * 8 + x) picks B.
    const uint32_t modulation = 0x0F0F5A5Au;
    // With the mode bit clear, a 2 bpp block stores one bit for each of its 8x4 pixels, so there
    // are no intermediate weights.
    const std::vector<uint8_t> data = PvrtcLevel(4, modulation, OpaqueColors(0, 0, 0, 31, 31, 31, false));
    GuardedImage image(16, 8);
    ASSERT_TRUE(DecompressNativeTextureFormat(PVRTC_RGBA2, 16, 8, data.data(), data.size(), 16, 8, image.Pixels()));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // One byte per row, lowest bit on the left: row 0 is 0x5A, so its pixels read 0 1 0 1
            // 1 0 1 0. The pattern repeats every 8 columns and 4 rows because all blocks are the
            // same.
            const uint8_t v = ((modulation >> ((y % 4) * 8 + x % 8)) & 1) ? 255 : 0;
            EXPECT_EQ(image.At(x, y), ColorRGBA32(v, v, v, 255)) << x << "," << y;
        }
}

TEST(TextureDecompression, Pvrtc2InterpolatedModulationAveragesNeighbours)
{
    // Stored pixels: weight 8 in even rows, 0 in odd rows. The pixels between them average their
    // horizontal and vertical neighbours (4), the horizontal ones only (8 in even rows, 0 in odd rows) or
    // the vertical ones only (0 in even rows, 8 in odd rows), as the flags in stored values 0 and 10 select.
    struct Case
    {
        const char* name;
        // Pixels 0 and 10 lie in even rows and must still count as weight 8, although their low
        // bit is a flag. Codes 2 and 3 share the high bit, so both read as 8. A clear flag in
        // pixel 0 means averaging both ways; with it set, the flag in pixel 10 picks horizontal
        // when clear and vertical when set.
        int code0, code10;  // raw 2-bit values of stored pixels 0 and 10 (their low bits are the flags)
        int evenRow, oddRow; // weights of the in-between pixels
    };
    const Case cases[] = {{"both", 2, 3, 4, 4}, {"horizontal", 3, 2, 8, 0}, {"vertical", 3, 3, 0, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t modulation = 0;
        // Only 16 of the 32 pixels are stored, four per row with two bits each, so k / 4 is the
        // row in the block.
        for (int k = 0; k < 16; ++k)
        {
            const int row = k / 4;
            int code = row % 2 == 0 ? 3 : 0;
            if (k == 0)
                code = c.code0;
            if (k == 10)
                code = c.code10;
            modulation |= uint32_t(code) << (2 * k);
        }
        const std::vector<uint8_t> data = PvrtcLevel(4, modulation, OpaqueColors(0, 0, 0, 31, 31, 31, true));
        GuardedImage image(16, 8);
        ASSERT_TRUE(DecompressNativeTextureFormat(PVRTC_RGB2, 16, 8, data.data(), data.size(), 16, 8, image.Pixels()));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
            {
                // Stored pixels form a checkerboard, where x and y are both even or both odd. The
                // neighbours of any other pixel are therefore all stored ones, across block edges
                // too.
                const bool stored = ((x ^ y) & 1) == 0;
                const bool even = y % 2 == 0;
                const int w = stored ? (even ? 8 : 0) : (even ? c.evenRow : c.oddRow);
                // Rounds down as the decoder does, so weight 4 gives 127.
                const uint8_t v = uint8_t(255 * w / 8);
                EXPECT_EQ(image.At(x, y), ColorRGBA32(v, v, v, 255)) << x << "," << y;
            }
    }
}

TEST(TextureDecompression, PvrtcSmallLevelsReadTheMinimumGridAndWriteOnlyTheirPixels)
{
    struct Case
    {
        TextureFormat format;
        int width, height, bytes;
    };
    // The smallest grid is 2x2 blocks, so 32 bytes are read even for a single pixel. 4x4 at 4 bpp
    // would otherwise fit in one 8-byte block.
    const Case cases[] = {{PVRTC_RGBA2, 4, 4, 32}, {PVRTC_RGB2, 1, 1, 32}, {PVRTC_RGBA4, 4, 4, 32},
                          {PVRTC_RGB4, 2, 8, 32},  {PVRTC_RGB2, 16, 4, 32}, {PVRTC_RGBA4, 8, 2, 32}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        // Exactly the minimum grid of 2x2 blocks, so a read past it shows under the address sanitizer.
        std::vector<uint8_t> data = PvrtcLevel(4, 0xFFFFFFFFu, OpaqueColors(0, 0, 0, 31, 0, 0, false));
        ASSERT_EQ(int(data.size()), c.bytes);
        data.shrink_to_fit();
        GuardedImage image(c.width, c.height);
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, c.width, c.height, data.data(), data.size(), c.width, c.height,
                                                  image.Pixels()));
        EXPECT_TRUE(image.GuardsIntact());
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(image.At(x, y), ColorRGBA32(255, 0, 0, 255)) << x << "," << y;
    }
}

TEST(TextureDecompression, PvrtcIsClippedToASmallerDestination)
{
    std::vector<uint8_t> data;
    // Random blocks make neighbouring pixels differ, so a shifted or wrongly spaced copy would be
    // noticed.
    Random random{12345};
    for (int i = 0; i < 16; ++i)
        AppendLittleEndian(data, random.Next(), 8);
    GuardedImage full(16, 16), clipped(8, 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(PVRTC_RGBA4, 16, 16, data.data(), data.size(), 16, 16, full.Pixels()));
    // The source size stays 16x16 while the destination shrinks to 8x4. Rows must then be written
    // 8 pixels apart, which is how At reads them back; stepping by the source width would run into
    // the guards.
    ASSERT_TRUE(DecompressNativeTextureFormat(PVRTC_RGBA4, 16, 16, data.data(), data.size(), 8, 4, clipped.Pixels()));
    EXPECT_TRUE(clipped.GuardsIntact());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(clipped.At(x, y), full.At(x, y)) << x << "," << y;
}

// ---------------------------------------------------------------------------------------------------------
// S3TC blocks

std::vector<uint8_t> DxtColorBlock(uint16_t c0, uint16_t c1, const int indices[16])
{
    std::vector<uint8_t> block;
    // The order of the end points carries meaning: DXT1 uses four colours if the first is larger
    // as a number, and otherwise three plus a transparent one.
    AppendLittleEndian(block, c0, 2);
    AppendLittleEndian(block, c1, 2);
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= uint32_t(indices[i]) << (2 * i);
    AppendLittleEndian(block, bits, 4);
    return block;
}

TEST(TextureDecompression, DxtColourBlocks)
{
    const int indices[16] = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1, 2, 2, 3, 3};
    const ColorRGBA32 red(255, 0, 0, 255), blue(0, 0, 255, 255);
    struct Case
    {
        const char* name;
        TextureFormat format;
        uint16_t c0, c1;
        ColorRGBA32 palette[4];
    };
    // Four-colour palettes hold mixes of two to one: (2 * 255 + 0) / 3 = 170 and 255 / 3 = 85. In
    // three-colour mode the single mix is 255 / 2 = 127, and index 3 is transparent black. Equal
    // end points belong to that mode. DXT3 and DXT5 ignore the order, so the same swapped end
    // points still give four opaque colours.
    const Case cases[] = {
        {"DXT1 four colours", DXT1, 0xF800, 0x001F, {red, blue, {170, 0, 85, 255}, {85, 0, 170, 255}}},
        {"DXT1 three colours and transparent", DXT1, 0x001F, 0xF800, {blue, red, {127, 0, 127, 255}, {0, 0, 0, 0}}},
        {"DXT1 equal colours", DXT1, 0x07E0, 0x07E0, {{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 0}}},
        {"DXT3 always four colours", DXT3, 0x001F, 0xF800, {blue, red, {85, 0, 170, 255}, {170, 0, 85, 255}}},
        {"DXT5 always four colours", DXT5, 0x001F, 0xF800, {blue, red, {85, 0, 170, 255}, {170, 0, 85, 255}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> block;
        // The alpha half precedes the colour half. All bits set means 15 for every texel, which
        // widens to 255.
        if (c.format == DXT3)
            AppendLittleEndian(block, ~uint64_t(0), 8);
        if (c.format == DXT5)
            AppendLittleEndian(block, 0xFFFF, 8); // alpha 255 and 255 with all indices 0
        const std::vector<uint8_t> color = DxtColorBlock(c.c0, c.c1, indices);
        block.insert(block.end(), color.begin(), color.end());
        ColorRGBA32 out[16];
        DecodeDXTBlock(c.format, block.data(), out);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(out[i], c.palette[indices[i]]) << "texel " << i;
    }
}

TEST(TextureDecompression, DxtAlphaBlocks)
{
    const int colorIndices[16] = {};
    // The first end point is white and all indices are 0, so the colour part is white throughout
    // and only alpha can vary.
    const std::vector<uint8_t> color = DxtColorBlock(0xFFFF, 0, colorIndices);

    // DXT3: explicit 4-bit alpha, texel i in nibble i.
    std::vector<uint8_t> dxt3;
    // The low nibble is the earlier texel: i = 0 gives 0x10, which is alpha 0 for texel 0 and 1
    // for texel 1.
    for (int i = 0; i < 8; ++i)
        dxt3.push_back(uint8_t((2 * i) | (2 * i + 1) << 4));
    dxt3.insert(dxt3.end(), color.begin(), color.end());
    ColorRGBA32 out[16];
    DecodeDXTBlock(DXT3, dxt3.data(), out);
    // Multiplying by 17 repeats the nibble, so 15 reaches 255 exactly.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], ColorRGBA32(255, 255, 255, uint8_t(17 * i))) << "texel " << i;

    // DXT5: 3-bit indices into eight interpolated values, or six and the constants 0 and 255.
    struct Case
    {
        uint8_t a0, a1;
        int values[8];
    };
    // With the first end point larger, six steps of (210 - 140) / 7 = 10 lie between them.
    // Otherwise there are four steps of (200 - 100) / 5 = 20, and indices 6 and 7 stand for 0 and
    // 255. Indices 0 and 1 are the end points themselves.
    const Case cases[] = {{210, 140, {210, 140, 200, 190, 180, 170, 160, 150}},
                          {100, 200, {100, 200, 120, 140, 160, 180, 0, 255}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.a0));
        std::vector<uint8_t> dxt5 = {c.a0, c.a1};
        uint64_t bits = 0;
        // Sixteen indices of three bits fill 48 bits, the six bytes appended next. Counting i % 8
        // uses all eight palette entries twice and crosses byte boundaries.
        for (int i = 0; i < 16; ++i)
            bits |= uint64_t(i % 8) << (3 * i);
        AppendLittleEndian(dxt5, bits, 6);
        dxt5.insert(dxt5.end(), color.begin(), color.end());
        DecodeDXTBlock(DXT5, dxt5.data(), out);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(out[i].a, c.values[i % 8]) << "texel " << i;
    }
}

} // namespace
