/*
 * Uploads textures through the GLES 3.0 device and compares sampled texels with values worked out
 * by hand or by the decoder. It covers skipped and missing mip levels, native and decompressed
 * formats, channel reordering, partial updates and the format table. Tests create texture ids with
 * NewTexture, upload under them and look up the GL name with Name to fetch texels. Log captures
 * and call traces show which route an upload took, and scoped capability changes force the route
 * that the driver would not take by itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/EGL/GLCallTrace.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/TextureUploadGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/TexelFetch.h"
#include "Runtime/Pixels/TextureDecompression.h"

namespace
{
// Keeps the ids handed out by NewTexture and deletes them after the test, so a test must not
// delete those itself.
class TextureUploadGLES30 : public GLES30DeviceTest
{
protected:
    void TearDown() override
    {
        for (TextureID texture : textures)
            device->DeleteTexture(texture);
    }
    TextureID NewTexture()
    {
        textures.push_back(GfxDevice::CreateTextureID());
        return textures.back();
    }
    // Gives zero while no GL texture belongs to the id, for instance after a refused upload.
    uint32_t Name(TextureID texture) const { return uint32_t(TextureIdMap::QueryNativeTexture(texture)); }
    std::vector<TextureID> textures;
};

// Forces the capability flag of a format for one scope.
struct ForcedFormatSupport
{
    // The old flag is read in the initialiser list, before the body overwrites it.
    ForcedFormatSupport(TextureFormat forced, bool supported)
        : format(forced), saved(gGraphicsCaps.supportsTextureFormat[forced])
    {
        gGraphicsCaps.supportsTextureFormat[format] = supported;
    }
    ~ForcedFormatSupport() { gGraphicsCaps.supportsTextureFormat[format] = saved; }
    TextureFormat format;
    bool saved;
};

void ExpectTexel(const Pixel& p, int r, int g, int b, int a, int tolerance = 1)
{
    EXPECT_NEAR(p.r, r, tolerance);
    EXPECT_NEAR(p.g, g, tolerance);
    EXPECT_NEAR(p.b, b, tolerance);
    EXPECT_NEAR(p.a, a, tolerance);
}

// One DXT5 block of a single colour: alpha 128, colour 565 0x0400 (green 130), every index 0.
std::vector<uint8_t> SolidDXT5Block()
{
    std::vector<uint8_t> block(16, 0);
    // Bytes 0 to 7 hold alpha and 8 to 15 colour. The zero indices pick the first endpoint for
    // every texel, so the second endpoints do not show.
    block[0] = 128; // alpha 0
    block[1] = 0;   // alpha 1
    block[8] = 0x00; // colour 0, little-endian 0x0400
    block[9] = 0x04;
    return block;
}
} // namespace

TEST_F(TextureUploadGLES30, SkippedMipLevelsLeaveTheSmallerChain)
{
    // 512 x 512 with 10 levels, each a colour of its own; the first two are skipped.
    std::vector<uint8_t> data;
    for (int level = 0; level < 10; ++level)
    {
        const int edge = 512 >> level;
        for (int i = 0; i < edge * edge; ++i)
        {
            const uint8_t texel[4] = {uint8_t(level * 20), uint8_t(255 - level * 20), uint8_t(level), 255};
            data.insert(data.end(), texel, texel + 4);
        }
    }
    const TextureID texture = NewTexture();
    GLCallTrace trace;
    // The 10 is the number of levels in the data and the 2 the number to skip, which leaves 8
    // uploads starting at 512 >> 2 = 128 texels.
    device->UploadTexture2D(texture, kTexDim2D, data.data(), int(data.size()), 512, 512, RGBA32, 10, 0, 2, 0, 0);
    EXPECT_EQ(trace.Count("glTexImage2D"), 8);
    int width = 0, height = 0;
    FetchLevelSize2D(Name(texture), 0, width, height);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 128);
    // Level 0 of the texture is level 2 of the data, level 7 the last one.
    ExpectTexel(FetchTexel2D(Name(texture), 0, 5, 7), 40, 215, 2, 255);
    ExpectTexel(FetchTexel2D(Name(texture), 7, 0, 0), 180, 75, 9, 255);
}

TEST_F(TextureUploadGLES30, DataShorterThanItsLevelsUploadsWhatItHolds)
{
    std::vector<uint8_t> data(4 * 4 * 4 + 2 * 2 * 4, 200); // levels 0 and 1 of three
    const TextureID texture = NewTexture();
    LogCapture log;
    GLCallTrace trace;
    // Levels 0 and 1 need 64 + 16 = 80 bytes, but 79 are announced. Level 1 is one byte short and
    // is left out whole instead of being read past the end.
    device->UploadTexture2D(texture, kTexDim2D, data.data(), int(data.size()) - 1, 4, 4, RGBA32, 3, 0, 0, 0, 0);
    EXPECT_EQ(trace.Count("glTexImage2D"), 1);
    EXPECT_EQ(log.CountContaining("holds 1 of its 3 mip levels"), 1u);
}

TEST_F(TextureUploadGLES30, DXT5IsSampledNativelyOrDecompressedAlike)
{
    const std::vector<uint8_t> block = SolidDXT5Block();
    // Declared outside the block so that the decompressed result can be compared with the driver's
    // own decoding further down.
    Pixel decompressed, decompressedSRGB;
    {
        // Holds until the end of this block; the check after it then sees the driver's real
        // support again.
        ForcedFormatSupport off(DXT5, false);
        const TextureID texture = NewTexture();
        LogCapture log;
        device->UploadTexture2D(texture, kTexDim2D, block.data(), 16, 4, 4, DXT5, 1, 0, 0, 0, 0);
        EXPECT_NE(log.Console().find("WARNING: DXT compressed texture format not supported, decompressing!\n"),
                  std::string::npos);
        decompressed = FetchTexel2D(Name(texture), 0, 2, 1);
        ExpectTexel(decompressed, 0, 130, 0, 128);

        // Colour space 1 stores it as sRGB, which the sampler turns back to linear.
        const TextureID srgb = NewTexture();
        device->UploadTexture2D(srgb, kTexDim2D, block.data(), 16, 4, 4, DXT5, 1, 0, 0, 0, 1);
        decompressedSRGB = FetchTexel2D(Name(srgb), 0, 2, 1);
        // Stored green 130 is 0.51 of full; the sRGB curve turns that into about 0.223, or 57 of
        // 255. Alpha is not on the curve and stays 128.
        ExpectTexel(decompressedSRGB, 0, 57, 0, 128, 2);
    }
    if (!gGraphicsCaps.supportsTextureFormat[DXT5])
        GTEST_SKIP() << "the driver has no DXT5";
    const TextureID texture = NewTexture();
    LogCapture log;
    GLCallTrace trace;
    device->UploadTexture2D(texture, kTexDim2D, block.data(), 16, 4, 4, DXT5, 1, 0, 0, 0, 0);
    // The block goes to GL as it is, in a single compressed upload.
    EXPECT_EQ(trace.Count("glCompressedTexImage2D"), 1);
    EXPECT_EQ(log.Console().find("decompressing"), std::string::npos);
    const Pixel native = FetchTexel2D(Name(texture), 0, 2, 1);
    ExpectTexel(native, decompressed.r, decompressed.g, decompressed.b, decompressed.a);
}

TEST_F(TextureUploadGLES30, PVRTCIsDecompressedAndSampledTexelForTexel)
{
    // With native support the upload would skip the decoder, and the comparison below would test
    // something else.
    ASSERT_FALSE(gGraphicsCaps.supportsTextureFormat[PVRTC_RGBA4]) << "llvmpipe has no PVRTC";
    // 8 x 8 at 4 bits per pixel: four blocks of varied bits.
    std::vector<uint8_t> data(32);
    // The bytes wrap at 256 (index 7 gives 270, stored as 14), which varies endpoints and indices
    // across the blocks.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 37 + 11);
    std::vector<uint8_t> expected(8 * 8 * 4);
    // The expected texels come from the project's own decoder, so this test checks that the upload
    // uses it and keeps the layout, not that the decoding is right.
    ASSERT_TRUE(DecompressNativeTextureFormat(PVRTC_RGBA4, 8, 8, data.data(), data.size(), 8, 8, expected.data()));

    const TextureID texture = NewTexture();
    LogCapture log;
    device->UploadTexture2D(texture, kTexDim2D, data.data(), int(data.size()), 8, 8, PVRTC_RGBA4, 1, 0, 0, 0, 0);
    EXPECT_NE(log.Console().find("WARNING: PVRTC compressed texture format not supported, decompressing!\n"),
              std::string::npos);
    // Steps of 3 visit columns and rows 0, 3 and 6, nine texels spread over the four blocks.
    for (int y = 0; y < 8; y += 3)
        for (int x = 0; x < 8; x += 3)
        {
            const uint8_t* e = &expected[(y * 8 + x) * 4];
            SCOPED_TRACE(testing::Message() << "texel " << x << "," << y);
            ExpectTexel(FetchTexel2D(Name(texture), 0, x, y), e[0], e[1], e[2], e[3], 0);
        }
}

TEST_F(TextureUploadGLES30, ARGB32IsConvertedWithAWarning)
{
    // Four texels in A, R, G, B order: 128, 1, 2, 3 must be sampled as red 1, green 2, blue 3,
    // alpha 128.
    const uint8_t argb[4 * 4] = {255, 10, 20, 30, 128, 1, 2, 3, 255, 10, 20, 30, 255, 10, 20, 30};
    const TextureID texture = NewTexture();
    LogCapture log;
    device->UploadTexture2D(texture, kTexDim2D, argb, sizeof(argb), 2, 2, ARGB32, 1, 0, 0, 0, 0);
    EXPECT_NE(log.Console().find("WARNING: no native support for texture format 5, converting to 4!\n"),
              std::string::npos);
    ExpectTexel(FetchTexel2D(Name(texture), 0, 0, 0), 10, 20, 30, 255, 0);
    ExpectTexel(FetchTexel2D(Name(texture), 0, 1, 0), 1, 2, 3, 128, 0);

    // A rectangle of one level goes through the same conversion.
    const uint8_t patch[4] = {7, 40, 50, 60};
    // Replaces the single texel at 1,1. Its neighbour at 0,1 is checked too, to show that the
    // rectangle does not spill over.
    device->UploadTextureSubData2D(texture, patch, 4, 0, 1, 1, 1, 1, ARGB32, 0);
    ExpectTexel(FetchTexel2D(Name(texture), 0, 1, 1), 40, 50, 60, 7, 0);
    ExpectTexel(FetchTexel2D(Name(texture), 0, 0, 1), 10, 20, 30, 255, 0);
}

// Blank sprites and other 32-bit BGRA pictures load with their channels put in RGBA order.
TEST_F(TextureUploadGLES30, BGRA32IsConvertedToRGBA)
{
    // Four texels in B, G, R, A order; the last, 60, 50, 40, 7, must come back as red 40, green
    // 50, blue 60, alpha 7.
    const uint8_t bgra[4 * 4] = {30, 20, 10, 255, 3, 2, 1, 128, 0, 0, 0, 0, 60, 50, 40, 7};
    const TextureID texture = NewTexture();
    LogCapture log;
    device->UploadTexture2D(texture, kTexDim2D, bgra, sizeof(bgra), 2, 2, BGRA32, 1, 0, 0, 0, 0);
    EXPECT_FALSE(log.Contains("cannot be uploaded"));
    ExpectTexel(FetchTexel2D(Name(texture), 0, 0, 0), 10, 20, 30, 255, 0);
    ExpectTexel(FetchTexel2D(Name(texture), 0, 1, 0), 1, 2, 3, 128, 0);
    ExpectTexel(FetchTexel2D(Name(texture), 0, 1, 1), 40, 50, 60, 7, 0);

    const uint8_t patch[4] = {90, 80, 70, 200};
    // The patch goes to column 0, row 1 and has to be reordered just as the full upload was.
    device->UploadTextureSubData2D(texture, patch, 4, 0, 0, 1, 1, 1, BGRA32, 0);
    ExpectTexel(FetchTexel2D(Name(texture), 0, 0, 1), 70, 80, 90, 200, 0);
}

TEST_F(TextureUploadGLES30, SubDataOfAnUnsupportedCompressedFormatIsDecompressed)
{
    std::vector<uint8_t> rgba(8 * 8 * 4, 0);
    const TextureID texture = NewTexture();
    device->UploadTexture2D(texture, kTexDim2D, rgba.data(), int(rgba.size()), 8, 8, RGBA32, 1, 0, 0, 0, 0);
    // Switched off after the RGBA32 texture exists, so that the DXT5 block has to be unpacked to
    // fit it.
    ForcedFormatSupport off(DXT5, false);
    const std::vector<uint8_t> block = SolidDXT5Block();
    // Covers columns and rows 4 to 7. Texel 5,6 is inside, while 3,3 touches the corner from
    // outside and must stay zero.
    device->UploadTextureSubData2D(texture, block.data(), 16, 0, 4, 4, 4, 4, DXT5, 0);
    ExpectTexel(FetchTexel2D(Name(texture), 0, 5, 6), 0, 130, 0, 128);
    ExpectTexel(FetchTexel2D(Name(texture), 0, 3, 3), 0, 0, 0, 0, 0);
}

TEST_F(TextureUploadGLES30, CompressedVolumesAreRefused)
{
    const std::vector<uint8_t> block = SolidDXT5Block();
    const TextureID texture = NewTexture();
    LogCapture log;
    GLCallTrace trace;
    device->UploadTexture3D(texture, block.data(), 16, 4, 4, 1, DXT5, 1, 0);
    EXPECT_EQ(log.CountContaining("Compressed 3D textures are not supported!"), 1u);
    // The refusal comes before any GL call, so the id is left without a GL texture.
    EXPECT_EQ(trace.Total(), 0) << trace.Describe();
    EXPECT_EQ(Name(texture), 0u);
}

TEST_F(TextureUploadGLES30, DeletingATextureForgetsItsUnitBinding)
{
    const uint8_t texel[4] = {1, 2, 3, 4};
    // Not taken from NewTexture, because the test deletes this id itself.
    const TextureID first = GfxDevice::CreateTextureID();
    device->UploadTexture2D(first, kTexDim2D, texel, 4, 1, 1, RGBA32, 1, 0, 0, 0, 0);
    device->SetTexture(kShaderFragment, 3, 3, first, kTexDim2D, 0.0f);
    const uint32_t name = Name(first);
    device->DeleteTexture(first);
    // The next texture is likely to get the same GL name; binding it on unit 3 must reach GL either way.
    const TextureID second = NewTexture();
    device->UploadTexture2D(second, kTexDim2D, texel, 4, 1, 1, RGBA32, 1, 0, 0, 0, 0);
    // Starts after the upload, whose own binds would otherwise be counted. If the device still
    // remembered the deleted name on unit 3, a reused name would look bound already and the count
    // would be 0.
    GLCallTrace trace;
    device->SetTexture(kShaderFragment, 3, 3, second, kTexDim2D, 0.0f);
    EXPECT_EQ(trace.Count("glBindTexture"), 1) << "names " << name << " then " << Name(second);
}

TEST(TextureFormatTableGLES30, RowsAndFamilyNames)
{
    EXPECT_EQ(GetTextureFormatInfoGLES30(RGBA32).srgbInternalFormat, uint32_t(GL_SRGB8_ALPHA8));
    // A converted format names the one it is turned into before upload; the kind without a GL form
    // is also the answer for a number as high as 99.
    EXPECT_EQ(GetTextureFormatInfoGLES30(BGR24).kind, kTexFormatConverted);
    EXPECT_EQ(int(GetTextureFormatInfoGLES30(BGR24).convertTo), int(RGB24));
    EXPECT_EQ(GetTextureFormatInfoGLES30(TextureFormat(20)).kind, kTexFormatNoGL);
    EXPECT_EQ(GetTextureFormatInfoGLES30(TextureFormat(99)).kind, kTexFormatNoGL);
    // GL has one internal format for both, since ASTC blocks carry alpha or not by themselves.
    EXPECT_EQ(GetTextureFormatInfoGLES30(ASTC_RGB_8x8).internalFormat, GetTextureFormatInfoGLES30(ASTC_RGBA_8x8).internalFormat);
    // The numbers probe the family ranges near their ends: 47 is still ETC2 and 48 is unknown, as
    // is the uncompressed format 4.
    const struct
    {
        int format;
        const char* family;
    } kFamilies[] = {{30, "PVRTC"}, {33, "PVRTC"}, {10, "DXT"}, {12, "DXT"}, {34, "ETC1"}, {35, "ATC"},
                     {36, "ATC"},   {41, "EAC"},   {44, "EAC"}, {45, "ETC2"}, {47, "ETC2"}, {48, "UNKNOWN"}, {4, "UNKNOWN"}};
    for (const auto& c : kFamilies)
        EXPECT_STREQ(GetCompressedFormatFamilyName(TextureFormat(c.format)), c.family) << c.format;
}
