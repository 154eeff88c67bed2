/*
 * Turns WAV, AIFF and raw PCM bytes into interleaved float, and writes float back out as 16-bit
 * WAV. A container parse walks the chunks, gathers channels, rate and format into a PCMLayout, and
 * at the sample chunk hands over to FinishLayout, which checks the limits and counts the frames.
 * The layout borrows the caller's bytes, so these must outlive the later ConvertToFloat. A layout
 * is usable only after kOK, since a failed parse may leave it half filled; ConvertToFloat does no
 * checking of its own.
 */
#include "Platform/AudioKit/AudioKitDecoders.h"

#include <cmath>
#include <cstring>

#include "Platform/AudioKit/AudioKit.h"

namespace AudioKit
{
namespace
{
uint32_t ReadLE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t ReadLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t ReadBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]); }
uint16_t ReadBE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The only float width with a format is 32 bits. Any other width gives kFormatNone, which
// FinishLayout turns into kErrFormat.
int FormatForBits(int bits, bool isFloat)
{
    if (isFloat)
        return bits == 32 ? kFormatPCMFloat : kFormatNone;
    switch (bits)
    {
    case 8: return kFormatPCM8;
    case 16: return kFormatPCM16;
    case 24: return kFormatPCM24;
    case 32: return kFormatPCM32;
    default: return kFormatNone;
    }
}

// The sample bytes (clamped to what the data holds) as whole frames.
int FinishLayout(PCMLayout* layout, const uint8_t* data, size_t available)
{
    // Has to come before the division below: no format or no channels would make the frame size 0.
    // Rates that a parser set to 0 are refused here too.
    if (layout->channels < 1 || layout->channels > kMaxDecodeChannels || layout->frequency < 1 ||
        layout->frequency > kMaxDecodeFrequency || layout->format == kFormatNone)
        return kErrFormat;
    const size_t frameBytes = size_t(BytesPerSample(layout->format)) * size_t(layout->channels);
    layout->data = data;
    // A partial frame at the end is dropped: 10 bytes of 16-bit stereo, at 4 bytes a frame, give 2
    // frames.
    layout->frames = available / frameBytes;
    layout->bits = BytesPerSample(layout->format) * 8;
    return kOK;
}

// The 80-bit IEEE extended rate of an AIFF header, 0 when out of range.
int ReadExtendedRate(const uint8_t* p)
{
    // One sign bit, 15 exponent bits with a bias of 16383, then a 64-bit mantissa whose integer
    // bit is explicit. 44100 is stored as 40 0E AC 44 and zeros: the exponent is 15, and
    // 0xAC44000000000000 times 2^(15 - 63) is 44100.
    const int exponent = ((p[0] & 0x7F) << 8 | p[1]) - 16383;
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = mantissa << 8 | p[2 + i];
    if ((p[0] & 0x80) != 0 || exponent < 0 || exponent > 30)
        return 0;
    const double value = std::ldexp(double(mantissa), exponent - 63);
    return value >= 1 && value <= kMaxDecodeFrequency ? int(value + 0.5) : 0;
}
} // namespace

int BytesPerSample(int format)
{
    switch (format)
    {
    case kFormatPCM8: return 1;
    case kFormatPCM16: return 2;
    case kFormatPCM24: return 3;
    case kFormatPCM32:
    case kFormatPCMFloat: return 4;
    default: return 0;
    }
}

std::vector<uint8_t> EncodeWAV16(const float* samples, size_t frames, int channels, int frequency)
{
    const uint32_t dataBytes = uint32_t(frames * size_t(channels) * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    auto put32 = [&out](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&out](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto tag = [&out](const char* t) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i])); };
    tag("RIFF");
    // Counts what follows this field: 4 bytes of "WAVE", 24 for the fmt chunk with its header, 8
    // for the data header, then the samples.
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(uint32_t(channels));
    put32(uint32_t(frequency));
    put32(uint32_t(frequency * channels * 2));
    put16(uint32_t(channels * 2));
    put16(16);
    tag("data");
    put32(dataBytes);
    for (size_t i = 0, n = frames * size_t(channels); i < n; ++i)
    {
        const float v = samples[i] < -1.0f ? -1.0f : (samples[i] > 1.0f ? 1.0f : samples[i]);
        // Scaling by 32767 keeps full scale symmetric, 1 to 32767 and -1 to -32767, so the clamped
        // value fits 16 bits. The cast to uint16_t keeps the two's complement pattern for put16.
        put16(uint32_t(uint16_t(int16_t(std::lround(v * 32767.0f)))));
    }
    return out;
}

int ParseWAV(const uint8_t* bytes, size_t size, PCMLayout* layout)
{
    if (bytes == nullptr || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return kErrFormat;
    *layout = PCMLayout();
    layout->type = kSoundTypeWAV;
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= size)
    {
        const uint8_t* chunk = bytes + at;
        const size_t chunkSize = ReadLE32(chunk + 4);
        const size_t bodyAt = at + 8;
        // A chunk may claim more than is left, so its body is cut to the bytes present; a
        // truncated data chunk then still yields the frames it has. The loop condition keeps
        // bodyAt within size, so the subtraction cannot wrap.
        const size_t available = size - bodyAt < chunkSize ? size - bodyAt : chunkSize;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (available < 16)
                return kErrFileBad;
            const uint8_t* fmt = bytes + bodyAt;
            int tag = ReadLE16(fmt);
            layout->channels = ReadLE16(fmt + 2);
            // A rate over the limit becomes 0, as a large 32-bit value could turn negative in an
            // int. FinishLayout then answers kErrFormat.
            layout->frequency = int(ReadLE32(fmt + 4) > uint32_t(kMaxDecodeFrequency) ? 0 : ReadLE32(fmt + 4));
            const int bits = ReadLE16(fmt + 14);
            if (tag == 0xFFFE && available >= 26)
                tag = ReadLE16(fmt + 24); // extensible: the sub-format's first two bytes are the tag
            if (tag != 1 && tag != 3)
                return kErrFormat;
            layout->format = FormatForBits(bits, tag == 3);
            layout->unsigned8 = layout->format == kFormatPCM8;
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            // The walk ends at the first data chunk, so the format must be known by then.
            if (!haveFormat)
                return kErrFileBad;
            return FinishLayout(layout, bytes + bodyAt, available);
        }
        if (chunkSize > size - bodyAt)
            break;
        // Chunks are padded to even length and the size field leaves the pad byte out: a 5-byte
        // body moves the position by 8 + 5 + 1.
        at = bodyAt + chunkSize + (chunkSize & 1);
    }
    return kErrFileBad;
}

// The same walk as ParseWAV with big-endian headers. unsigned8 stays false because AIFF stores
// 8-bit samples signed.
int ParseAIFF(const uint8_t* bytes, size_t size, PCMLayout* layout)
{
    if (bytes == nullptr || size < 12 || std::memcmp(bytes, "FORM", 4) != 0)
        return kErrFormat;
    const bool isAIFC = std::memcmp(bytes + 8, "AIFC", 4) == 0;
    if (!isAIFC && std::memcmp(bytes + 8, "AIFF", 4) != 0)
        return kErrFormat;
    *layout = PCMLayout();
    layout->type = kSoundTypeAIFF;
    layout->bigEndian = true;
    bool haveCommon = false;
    uint32_t declaredFrames = 0;
    size_t at = 12;
    while (at + 8 <= size)
    {
        const uint8_t* chunk = bytes + at;
        const size_t chunkSize = ReadBE32(chunk + 4);
        const size_t bodyAt = at + 8;
        const size_t available = size - bodyAt < chunkSize ? size - bodyAt : chunkSize;
        if (std::memcmp(chunk, "COMM", 4) == 0)
        {
            if (available < 18)
                return kErrFileBad;
            const uint8_t* comm = bytes + bodyAt;
            layout->channels = ReadBE16(comm);
            declaredFrames = ReadBE32(comm + 2);
            const int bits = ReadBE16(comm + 6);
            layout->frequency = ReadExtendedRate(comm + 8);
            bool isFloat = false;
            if (isAIFC)
            {
                // AIFF-C adds a four-byte compression code after the 18 bytes both variants share.
                if (available < 22)
                    return kErrFileBad;
                const uint8_t* compression = comm + 18;
                if (std::memcmp(compression, "sowt", 4) == 0)
                    layout->bigEndian = false;
                else if (std::memcmp(compression, "fl32", 4) == 0 || std::memcmp(compression, "FL32", 4) == 0)
                    isFloat = true;
                else if (std::memcmp(compression, "NONE", 4) != 0)
                    return kErrFormat;
            }
            // Samples occupy whole bytes, so the width is rounded up: 12 bits give (12 + 7) / 8 *
            // 8 = 16. The float codes ignore the header's width.
            layout->format = FormatForBits(isFloat ? 32 : (bits + 7) / 8 * 8, isFloat);
            haveCommon = true;
        }
        else if (std::memcmp(chunk, "SSND", 4) == 0)
        {
            if (!haveCommon || available < 8)
                return kErrFileBad;
            const size_t offset = ReadBE32(bytes + bodyAt);
            // The body opens with 8 bytes, the offset and a block size, and the offset counts from
            // behind them.
            if (offset > available - 8)
                return kErrFileBad;
            int result = FinishLayout(layout, bytes + bodyAt + 8 + offset, available - 8 - offset);
            // The count in COMM can only shorten the sound: extra bytes after the last frame are
            // not played, and an inflated count cannot reach past the data.
            if (result == kOK && declaredFrames < layout->frames)
                layout->frames = declaredFrames;
            return result;
        }
        if (chunkSize > size - bodyAt)
            break;
        at = bodyAt + chunkSize + (chunkSize & 1);
    }
    return kErrFileBad;
}

int ParseRaw(const uint8_t* bytes, size_t size, int format, int channels, int frequency, PCMLayout* layout)
{
    *layout = PCMLayout();
    layout->type = kSoundTypeRaw;
    layout->format = BytesPerSample(format) != 0 ? format : kFormatNone;
    layout->channels = channels;
    layout->frequency = frequency;
    // Null with size 0 is accepted and gives 0 frames if the other values pass. The layout's
    // defaults stand, so raw samples are read as little-endian and 8-bit ones as signed.
    return bytes == nullptr && size != 0 ? kErrInvalidParam : FinishLayout(layout, bytes, size);
}

int ParseAny(const uint8_t* bytes, size_t size, int typeHint, PCMLayout* layout)
{
    if (bytes != nullptr && size >= 12)
    {
        if (std::memcmp(bytes, "RIFF", 4) == 0)
            return ParseWAV(bytes, size, layout);
        if (std::memcmp(bytes, "FORM", 4) == 0)
            return ParseAIFF(bytes, size, layout);
    }
    // The hint never picks a parser, only the error: data that was meant to be WAV or AIFF but
    // lacks the magic counts as damaged.
    if (typeHint == kSoundTypeWAV || typeHint == kSoundTypeAIFF)
        return kErrFileBad;
    return kErrFormat;
}

void ConvertToFloat(const PCMLayout& layout, float* out)
{
    const size_t count = layout.frames * size_t(layout.channels);
    const uint8_t* p = layout.data;
    const bool be = layout.bigEndian;
    switch (layout.format)
    {
    case kFormatPCM8:
        // Unsigned samples are centred on 128: 0 becomes -1, 128 becomes 0 and 255 becomes
        // 127/128.
        for (size_t i = 0; i < count; ++i)
            out[i] = layout.unsigned8 ? (int(p[i]) - 128) / 128.0f : int8_t(p[i]) / 128.0f;
        break;
    case kFormatPCM16:
        for (size_t i = 0; i < count; ++i, p += 2)
            out[i] = int16_t(be ? ReadBE16(p) : ReadLE16(p)) / 32768.0f;
        break;
    case kFormatPCM24:
        for (size_t i = 0; i < count; ++i, p += 3)
        {
            const uint32_t v = be ? (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2])
                                  : (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            // Shifting by 8 moves the 24-bit sign into bit 31, so the cast extends it: 0x800000
            // becomes -2147483648 and thus -1.
            out[i] = int32_t(v << 8) / 2147483648.0f;
        }
        break;
    case kFormatPCM32:
        for (size_t i = 0; i < count; ++i, p += 4)
            out[i] = float(int32_t(be ? ReadBE32(p) : ReadLE32(p)) / 2147483648.0);
        break;
    case kFormatPCMFloat:
        for (size_t i = 0; i < count; ++i, p += 4)
        {
            const uint32_t bits = be ? ReadBE32(p) : ReadLE32(p);
            float value;
            std::memcpy(&value, &bits, 4);
            // NaN and infinity become silence, since one of them would stay in the feedback state
            // of a filter or delay line. Finite values pass as they are, without a clamp.
            out[i] = std::isfinite(value) ? value : 0.0f;
        }
        break;
    default: break;
    }
}
} // namespace AudioKit
