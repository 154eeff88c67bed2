/*
 * Measures UTF-8 text in UTF-16 units, cuts it to a unit limit, checks that it is well formed, and
 * reads pixel sizes out of PNG and JPEG headers. Counting and cutting share one classifier that
 * looks at the lead byte alone, while the validity check decodes each sequence in full. Nothing is
 * kept between calls, and the limit constants are not applied here.
 */
#include "Game/Wire/MazeLimits.h"

#include <algorithm>

namespace Corlith::MazeLimits
{
namespace
{
// The bytes of the UTF-8 sequence starting with lead, and its UTF-16 units (1 or 2).
void SequenceOf(unsigned char lead, std::size_t& bytes, std::size_t& units)
{
    // The top bits of the lead give the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation
    // byte such as 0x8D falls through to 1, so the step is never zero and the callers' loops end.
    bytes = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // Four-byte sequences hold code points above U+FFFF, which UTF-16 writes as a surrogate pair.
    units = bytes == 4 ? 2 : 1;
}

// Does no bounds check, so callers compare against size first. The bytes 0x01 0x2C give 1 << 8 |
// 0x2C = 300.
uint32_t BigEndian(const uint8_t* at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | at[i];
    return value;
}

bool JpegHeaderSize(const uint8_t* bytes, std::size_t size, uint32_t& width, uint32_t& height)
{
    std::size_t at = 2;
    while (at + 1 < size)
    {
        if (bytes[at] != 0xFF)
            return false;
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) // fill byte
        {
            // Moves one byte only, because the second 0xFF may itself start the marker.
            ++at;
            continue;
        }
        at += 2;
        // Markers without a length: restarts, TEM and a stray start of image.
        if ((marker >= 0xD0 && marker <= 0xD8) || marker == 0x01)
            continue;
        if (marker == 0xD9 || marker == 0xDA || at + 2 > size) // the image ends or its data starts first
            return false;
        // The length counts its own two bytes but not the marker, so adding it to at lands on the
        // next marker.
        const std::size_t length = BigEndian(bytes + at, 2);
        if (length < 2)
            return false;
        // SOF0-SOF15, leaving out DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        {
            // Seven bytes cover the length (2), the sample precision (1), the height (2) and the
            // width (2).
            if (length < 7 || at + 7 > size)
                return false;
            height = BigEndian(bytes + at + 3, 2);
            width = BigEndian(bytes + at + 5, 2);
            return true;
        }
        at += length;
    }
    return false;
}
} // namespace

std::size_t Utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    for (std::size_t at = 0; at < utf8.size();)
    {
        std::size_t bytes = 0, sequenceUnits = 0;
        SequenceOf(static_cast<unsigned char>(utf8[at]), bytes, sequenceUnits);
        // A sequence cut off at the end may carry at past the size; it still counts its full
        // units.
        at += bytes;
        units += sequenceUnits;
    }
    return units;
}

std::string CutToUtf16Length(std::string_view utf8, std::size_t maxUnits)
{
    std::size_t units = 0, at = 0;
    while (at < utf8.size())
    {
        std::size_t bytes = 0, sequenceUnits = 0;
        SequenceOf(static_cast<unsigned char>(utf8[at]), bytes, sequenceUnits);
        // With a limit of 4 and 3 units taken, a two-unit emoji would make 5, so the cut falls
        // before it.
        if (units + sequenceUnits > maxUnits)
            break;
        units += sequenceUnits;
        at = std::min(utf8.size(), at + bytes);
    }
    return std::string(utf8.substr(0, at));
}

bool IsValidUtf8(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();)
    {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80)
        {
            ++at;
            continue;
        }
        std::size_t length = 0;
        uint32_t point = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, point = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, point = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, point = lead & 0x07;
        else
            return false;
        // Subtracting cannot wrap, since at is below the size here.
        if (bytes.size() - at < length)
            return false;
        for (std::size_t i = 1; i < length; ++i)
        {
            const auto next = static_cast<unsigned char>(bytes[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = point << 6 | (next & 0x3F);
        }
        // Overlong three- and four-byte forms, surrogates, and beyond the last code point.
        if ((length == 3 && point < 0x800) || (length == 4 && point < 0x10000) ||
            (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
            return false;
        at += length;
    }
    return true;
}

DrawingFormat DrawingHeaderSize(const uint8_t* bytes, std::size_t size, uint32_t& width, uint32_t& height)
{
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    width = height = 0;
    // 24 bytes reach the end of the height: signature 8, chunk length 4, chunk type 4, width 4,
    // height 4.
    if (size >= 24 && std::equal(kPngSignature, kPngSignature + 8, bytes))
    {
        width = BigEndian(bytes + 16, 4);
        height = BigEndian(bytes + 20, 4);
        return DrawingFormat::kPng;
    }
    if (size >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 && JpegHeaderSize(bytes, size, width, height))
        return DrawingFormat::kJpeg;
    width = height = 0;
    return DrawingFormat::kUnknown;
}
} // namespace Corlith::MazeLimits
