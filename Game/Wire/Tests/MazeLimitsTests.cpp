#include <gtest/gtest.h>

#include <vector>

#include "Game/Wire/MazeLimits.h"

namespace
{
using Corlith::MazeLimits::DrawingFormat;
using Corlith::MazeLimits::DrawingHeaderSize;

std::vector<uint8_t> PngHeaderBytes(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(uint8_t(v >> shift));
    return png;
}

// A JPEG start: SOI, an APP0 segment, a quantisation table, a Huffman table (C4, no frame) and then the
// frame header given.
std::vector<uint8_t> JpegBytes(uint8_t frameMarker, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 6, 'J', 'F', 'I', 'F', 0xFF, 0xFF, 0xDB, 0, 3, 0,
                                 0xFF, 0xC4, 0, 4, 0x12, 0x34};
    const std::vector<uint8_t> frame = {0xFF, frameMarker, 0, 11, 8, uint8_t(height >> 8), uint8_t(height),
                                        uint8_t(width >> 8), uint8_t(width), 1, 1, 0x11, 0};
    jpeg.insert(jpeg.end(), frame.begin(), frame.end());
    return jpeg;
}

TEST(MazeLimitsDrawingHeader, ReadsPngAndEveryJpegFrameKind)
{
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> png = PngHeaderBytes(10000, 7);
    EXPECT_EQ(DrawingHeaderSize(png.data(), png.size(), w, h), DrawingFormat::kPng);
    EXPECT_EQ(w, 10000u);
    EXPECT_EQ(h, 7u);
    for (uint8_t marker : {0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC7, 0xC9, 0xCB, 0xCD, 0xCF})
    {
        const std::vector<uint8_t> jpeg = JpegBytes(marker, 10000, 300);
        EXPECT_EQ(DrawingHeaderSize(jpeg.data(), jpeg.size(), w, h), DrawingFormat::kJpeg) << int(marker);
        EXPECT_EQ(w, 10000u);
        EXPECT_EQ(h, 300u);
    }
}

TEST(MazeLimitsDrawingHeader, RefusesWhatStatesNoSize)
{
    std::vector<std::vector<uint8_t>> cases = {
        {},
        {0xFF, 0xD8},
        {0xFF, 0xD8, 0xFF, 0xDA, 0, 8, 1, 2, 3, 4, 5, 6}, // scan data before any frame header
        {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF},             // a segment running past the end
        {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0xFF, 0xC0},       // a length below its own two bytes
        {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0},
    };
    std::vector<uint8_t> cut = JpegBytes(0xC0, 50, 50);
    cut.resize(cut.size() - 6); // the frame header cut before its width
    cases.push_back(cut);
    std::vector<uint8_t> shortPng = PngHeaderBytes(5, 5);
    shortPng.pop_back();
    cases.push_back(shortPng);
    for (const std::vector<uint8_t>& bytes : cases)
    {
        uint32_t w = 1, h = 1;
        EXPECT_EQ(DrawingHeaderSize(bytes.data(), bytes.size(), w, h), DrawingFormat::kUnknown) << bytes.size();
        EXPECT_EQ(w, 0u);
        EXPECT_EQ(h, 0u);
    }
}

TEST(MazeLimitsTexts, CountsAndCutsInUtf16Units)
{
    // "a", e-acute (2 bytes), the euro sign (3 bytes), an emoji (4 bytes: two units).
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
    EXPECT_EQ(Corlith::MazeLimits::Utf16Length(text), 6u);
    EXPECT_EQ(Corlith::MazeLimits::CutToUtf16Length(text, 6), text);
    EXPECT_EQ(Corlith::MazeLimits::CutToUtf16Length(text, 4), "a\xC3\xA9\xE2\x82\xAC"); // the emoji does not fit whole
    EXPECT_EQ(Corlith::MazeLimits::CutToUtf16Length(text, 5), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Corlith::MazeLimits::CutToUtf16Length("\xF0\x9F", 10), "\xF0\x9F"); // a cut sequence stays in bounds
}

TEST(MazeLimitsTexts, TellsWellFormedUtf8FromMalformed)
{
    struct Case
    {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", true},
        {"\xF4\x8F\xBF\xBF", true},       // the last code point
        {std::string(49, '\x8D'), false}, // a friend's damaged name: continuation bytes only
        {"\xC0\xAF", false},              // overlong two-byte form
        {"\xE0\x80\xAF", false},          // overlong three-byte form
        {"\xF0\x80\x80\xAF", false},      // overlong four-byte form
        {"\xED\xA0\x80", false},          // a surrogate
        {"\xF4\x90\x80\x80", false},      // beyond U+10FFFF
        {"\xE2\x82", false},              // cut at the end
        {"\xE2\x82z", false},             // cut before a plain byte
        {"\xFF", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Corlith::MazeLimits::IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}
} // namespace
