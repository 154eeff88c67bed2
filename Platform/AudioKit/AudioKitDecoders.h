#pragma once

// The kit's decoders: WAV (PCM 8/16/24/32, float), AIFF and AIFF-C (uncompressed, "sowt", "fl32") and
// raw PCM. A parse only reads the header and points at the sample bytes; conversion to interleaved float
// is a second step into a buffer the caller sized. Damaged data answers kErrFileBad, other formats
// kErrFormat; nothing is allocated by a parse.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace AudioKit
{
struct PCMLayout
{
    int type = 0;       // kSoundTypeWAV, kSoundTypeAIFF, kSoundTypeRaw
    int format = 0;     // kFormatPCM8 .. kFormatPCMFloat
    int channels = 0;   // 1 .. 8
    int frequency = 0;  // 1 .. 384000 Hz
    int bits = 0;
    bool bigEndian = false;
    bool unsigned8 = false; // WAV 8-bit samples are unsigned
    const uint8_t* data = nullptr;
    size_t frames = 0;
};

inline constexpr int kMaxDecodeChannels = 8;
inline constexpr int kMaxDecodeFrequency = 384000;

int ParseWAV(const uint8_t* bytes, size_t size, PCMLayout* layout);
int ParseAIFF(const uint8_t* bytes, size_t size, PCMLayout* layout);
// Raw samples of a format, channel count and rate the caller gives.
int ParseRaw(const uint8_t* bytes, size_t size, int format, int channels, int frequency, PCMLayout* layout);
// By the bytes' magic, or the type hint when there is none: WAV, AIFF, else kErrFormat.
int ParseAny(const uint8_t* bytes, size_t size, int typeHint, PCMLayout* layout);
// Writes frames x channels floats in -1..1.
void ConvertToFloat(const PCMLayout& layout, float* out);
// A 16-bit PCM WAV file of frames x channels floats (clamped to -1..1).
std::vector<uint8_t> EncodeWAV16(const float* samples, size_t frames, int channels, int frequency);
// Bytes per sample of a format (0 for none).
int BytesPerSample(int format);
} // namespace AudioKit
