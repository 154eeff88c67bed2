/*
 * Builds small WAV and AIFF files byte by byte and checks what the kit's parser makes of them.
 * DecPut16, DecPut32 and DecTag append fields, DecWav and DecAiff arrange them into chunks, and
 * DecDecode parses the result and converts it to floats. The format tests store 0.5 and -0.5 in
 * different encodings, so one pair of expected values serves them all. The last test takes the
 * same kind of data through System::createSound, from memory, as raw samples and from a file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitDecoders.h"

using namespace AudioKit;

namespace
{
// For 0x11223344 the shifts 24, 16, 8, 0 give 11 22 33 44 in big-endian order; the little-endian
// shifts give 44 33 22 11.
void DecPut32(std::vector<uint8_t>& out, uint32_t v, bool be)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (be ? 24 - 8 * i : 8 * i)));
}
// Just the low 16 bits are kept: 22050 is 0x5622 and goes out little-endian as 22 56.
void DecPut16(std::vector<uint8_t>& out, uint32_t v, bool be)
{
    out.push_back(uint8_t(be ? v >> 8 : v));
    out.push_back(uint8_t(be ? v : v >> 8));
}
// Reads exactly four characters, so tag must have at least four.
void DecTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(tag[i]));
}

// The tag goes into the fmt chunk unchecked, as do channels and bits, which lets the refusal test
// build headers with impossible values.
std::vector<uint8_t> DecWav(int tag, int channels, int bits, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out;
    DecTag(out, "RIFF");
    // Counts what follows this field: 4 for WAVE, 8 + 4 for LIST, 8 + 16 for fmt and 8 for the
    // data header, so a 4-byte payload gives 52. A chunk added below must be added here too.
    DecPut32(out, uint32_t(4 + 8 + 16 + 8 + 4 + 8 + payload.size()), false);
    DecTag(out, "WAVE");
    DecTag(out, "LIST"); // a chunk to skip
    DecPut32(out, 4, false);
    DecTag(out, "INFO");
    DecTag(out, "fmt ");
    DecPut32(out, 16, false);
    DecPut16(out, uint32_t(tag), false);
    DecPut16(out, uint32_t(channels), false);
    DecPut32(out, 22050, false);
    // Bytes per second, then bytes per frame below: mono 24-bit gives 66150 and 3.
    DecPut32(out, uint32_t(22050 * channels * bits / 8), false);
    DecPut16(out, uint32_t(channels * bits / 8), false);
    DecPut16(out, uint32_t(bits), false);
    DecTag(out, "data");
    DecPut32(out, uint32_t(payload.size()), false);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Always mono. The frame count is passed separately and is not checked against the payload.
// Without a compression tag COMM holds 18 bytes; with one it holds 24, since the tag is followed
// by an empty name padded to an even length.
std::vector<uint8_t> DecAiff(const char* kind, const char* compression, int bits, const std::vector<uint8_t>& payload,
                             uint32_t frames)
{
    std::vector<uint8_t> comm;
    DecPut16(comm, 1, true);
    DecPut32(comm, frames, true);
    DecPut16(comm, uint32_t(bits), true);
    // 44100 as an 80-bit extended: exponent 16383 + 15, mantissa 44100 << 48.
    DecPut16(comm, 16383 + 15, true);
    // The upper half of the 64-bit mantissa. 44100 << 16 still fits in 32 bits and has its top bit
    // set, which the extended format needs as its explicit leading one.
    DecPut32(comm, uint32_t(44100u << 16), true);
    DecPut32(comm, 0, true);
    if (compression != nullptr)
        DecTag(comm, compression), comm.push_back(0), comm.push_back(0);
    std::vector<uint8_t> out;
    DecTag(out, "FORM");
    // The 16 is the SSND chunk header plus its offset and block size fields, 8 bytes each.
    DecPut32(out, uint32_t(4 + 8 + comm.size() + 16 + payload.size()), true);
    DecTag(out, kind);
    DecTag(out, "COMM");
    DecPut32(out, uint32_t(comm.size()), true);
    out.insert(out.end(), comm.begin(), comm.end());
    DecTag(out, "SSND");
    DecPut32(out, uint32_t(8 + payload.size()), true);
    // An offset of zero means the samples start right after these two fields, which the chunk size
    // counts as its extra 8 bytes.
    DecPut32(out, 0, true);
    DecPut32(out, 0, true);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Conversion runs just when success was expected, because a refused layout has no samples to read.
// The result is interleaved, frames times channels long, and the layout is left for the caller to
// check.
std::vector<float> DecDecode(const std::vector<uint8_t>& bytes, PCMLayout* layout, int expected = kOK)
{
    EXPECT_EQ(ParseAny(bytes.data(), bytes.size(), 0, layout), expected);
    std::vector<float> out(layout->frames * size_t(layout->channels));
    if (expected == kOK)
        ConvertToFloat(*layout, out.data());
    return out;
}

TEST(KitDecoders, WavSampleFormatsDecodeToTheSameValues)
{
    float half = 0.5f;
    uint8_t floatBytes[4];
    // Copies the host's byte order, which is what WAV stores on a little-endian machine. Byte 3
    // then holds the sign bit, so setting 0x80 there turns 0.5 into -0.5.
    std::memcpy(floatBytes, &half, 4);
    // Eight-bit WAV is unsigned around 128, so 192 gives (192 - 128) / 128 = 0.5 and 64 gives
    // -0.5. The wider integers are signed: 0x4000 is 16384 / 32768 = 0.5.
    struct Case
    {
        int tag, bits;
        std::vector<uint8_t> payload;
        int format;
    } cases[] = {
        {1, 8, {192, 64}, kFormatPCM8},
        {1, 16, {0x00, 0x40, 0x00, 0xC0}, kFormatPCM16},
        {1, 24, {0, 0, 0x40, 0, 0, 0xC0}, kFormatPCM24},
        {1, 32, {0, 0, 0, 0x40, 0, 0, 0, 0xC0}, kFormatPCM32},
        {3, 32, {floatBytes[0], floatBytes[1], floatBytes[2], floatBytes[3], floatBytes[0], floatBytes[1],
                 floatBytes[2], uint8_t(floatBytes[3] | 0x80)},
         kFormatPCMFloat},
    };
    for (const Case& c : cases)
    {
        PCMLayout layout;
        std::vector<float> samples = DecDecode(DecWav(c.tag, 1, c.bits, c.payload), &layout);
        EXPECT_EQ(layout.type, kSoundTypeWAV);
        EXPECT_EQ(layout.format, c.format);
        EXPECT_EQ(layout.frequency, 22050);
        ASSERT_EQ(samples.size(), 2u) << c.bits;
        EXPECT_NEAR(samples[0], 0.5f, 1e-6f) << c.bits;
        EXPECT_NEAR(samples[1], -0.5f, 1e-6f) << c.bits;
    }
}

TEST(KitDecoders, AiffBigEndianLittleEndianAndFloatDecode)
{
    float half = 0.5f;
    uint32_t bits;
    // The float is taken as an integer so that the fl32 case can shift its bytes out high first,
    // whatever the host's order.
    std::memcpy(&bits, &half, 4);
    // The sowt case holds the same 16-bit samples as NONE with their bytes swapped, so a parser
    // that ignored the tag would fail here.
    struct Case
    {
        const char* kind;
        const char* compression;
        int bits;
        std::vector<uint8_t> payload;
    } cases[] = {
        {"AIFF", nullptr, 16, {0x40, 0x00, 0xC0, 0x00}},
        {"AIFC", "NONE", 16, {0x40, 0x00, 0xC0, 0x00}},
        {"AIFC", "sowt", 16, {0x00, 0x40, 0x00, 0xC0}},
        {"AIFC", "fl32", 32, {uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits),
                              uint8_t((bits >> 24) | 0x80), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)}},
    };
    for (const Case& c : cases)
    {
        PCMLayout layout;
        std::vector<float> samples = DecDecode(DecAiff(c.kind, c.compression, c.bits, c.payload, 2), &layout);
        EXPECT_EQ(layout.type, kSoundTypeAIFF);
        EXPECT_EQ(layout.frequency, 44100);
        ASSERT_EQ(samples.size(), 2u) << c.kind << c.compression;
        EXPECT_NEAR(samples[0], 0.5f, 1e-6f);
        EXPECT_NEAR(samples[1], -0.5f, 1e-6f);
    }
}

TEST(KitDecoders, DamagedAndForeignDataAreRefused)
{
    std::vector<uint8_t> good = DecWav(1, 1, 16, {0, 0x40, 0, 0xC0});
    PCMLayout layout;
    // A data chunk longer than the bytes keeps the frames that are there.
    std::vector<uint8_t> cut(good.begin(), good.end() - 2);
    // The header still promises 4 data bytes but 2 are left, which is one mono 16-bit frame.
    DecDecode(cut, &layout);
    EXPECT_EQ(layout.frames, 1u);
    // Thirty bytes end inside the size field of the fmt chunk: the data is recognisably WAV but
    // damaged, hence kErrFileBad. Data that is of no known type, or whose encoding is not
    // supported, gives kErrFormat.
    struct Case
    {
        std::vector<uint8_t> bytes;
        int result;
    } cases[] = {
        {std::vector<uint8_t>(good.begin(), good.begin() + 30), kErrFileBad},
        {DecWav(2, 1, 16, {0, 0}), kErrFormat},         // ADPCM
        {DecWav(1, 0, 16, {0, 0}), kErrFormat},         // no channels
        {DecWav(1, 1, 12, {0, 0}), kErrFormat},         // odd sample size
        {DecAiff("AIFC", "ima4", 16, {0, 0}, 1), kErrFormat},
        {{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kErrFormat},
        {{}, kErrFormat},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseAny(c.bytes.data(), c.bytes.size(), 0, &layout), c.result);
    // With no hint, empty data is an unknown format, as in the table above. Once the caller names
    // WAV, the same emptiness counts as a bad file.
    EXPECT_EQ(ParseAny(nullptr, 0, kSoundTypeWAV, &layout), kErrFileBad);
}

TEST(KitDecoders, SoundsFromMemoryRawAndPathsThroughTheSystem)
{
    System* system;
    System_Create(&system);
    system->setOutput(kOutputCapture);
    system->init(100, 0, nullptr);
    std::vector<float> samples = {0.25f, -0.25f, 0.5f, -0.5f};
    std::vector<uint8_t> wav = EncodeWAV16(samples.data(), 2, 2, 48000);
    CreateSoundExInfo info;
    info.length = uint32_t(wav.size());
    Sound* sound;
    ASSERT_EQ(system->createSound(wav.data(), kModeOpenMemory, &info, &sound), kOK);
    int type, format, channels, bits;
    sound->getFormat(&type, &format, &channels, &bits);
    EXPECT_EQ(type, kSoundTypeWAV);
    EXPECT_EQ(format, kFormatPCM16);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(bits, 16);
    uint32_t length;
    sound->getLength(&length, kTimeUnitPCM);
    // PCM length counts frames, not samples: four floats over two channels make 2.
    EXPECT_EQ(length, 2u);
    float frequency;
    sound->getDefaults(&frequency, nullptr);
    EXPECT_EQ(frequency, 48000);
    // Raw bytes take their layout from the caller.
    const int16_t raw[] = {100, 200, 300};
    CreateSoundExInfo rawInfo;
    // Six bytes at two bytes per mono frame give the 3 frames expected below.
    rawInfo.length = sizeof(raw);
    rawInfo.format = kFormatPCM16;
    rawInfo.numChannels = 1;
    rawInfo.defaultFrequency = 8000;
    ASSERT_EQ(system->createSound(raw, kModeOpenMemory | kModeOpenRaw, &rawInfo, &sound), kOK);
    sound->getLength(&length, kTimeUnitPCM);
    EXPECT_EQ(length, 3u);
    // MPEG is not decoded; a path reads the part of the file it names (UTF-16 with the wide-name bit).
    CreateSoundExInfo mpeg;
    // These are the same bytes that opened as WAV above, so the refusal shows that the suggested
    // type outranks the content.
    mpeg.length = uint32_t(wav.size());
    mpeg.suggestedSoundType = kSoundTypeMPEG;
    EXPECT_EQ(system->createSound(wav.data(), kModeOpenMemory, &mpeg, &sound), kErrFormat);
    // Named for the process: other test processes share the temporary folder.
    std::string path = ::testing::TempDir() + "kit_sound-" + std::to_string(::getpid()) + ".bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    // Four bytes in front of the WAV make the read fail unless fileOffset is honoured.
    std::fwrite("JUNK", 1, 4, file);
    std::fwrite(wav.data(), 1, wav.size(), file);
    std::fclose(file);
    // Widening char by char gives valid UTF-16 for an ASCII path. The vector carries no
    // terminator, so the zero has to be added.
    std::vector<uint16_t> wide(path.begin(), path.end());
    wide.push_back(0);
    CreateSoundExInfo part;
    part.fileOffset = 4;
    part.length = uint32_t(wav.size());
    const int opened = system->createSound(wide.data(), kModeUnicode, &part, &sound);
    // Removed before the assertion, which leaves the test on failure and would otherwise leave the
    // file behind.
    std::remove(path.c_str());
    ASSERT_EQ(opened, kOK);
    sound->getLength(&length, kTimeUnitPCM);
    EXPECT_EQ(length, 2u);
    std::vector<uint16_t> missing = {'/', 'n', 'o', 0};
    EXPECT_EQ(system->createSound(missing.data(), kModeUnicode, nullptr, &sound), kErrFileNotFound);
    system->release();
}
} // namespace
