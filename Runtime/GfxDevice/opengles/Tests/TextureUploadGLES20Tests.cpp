/*
 * Uploads textures with UploadTextureLevelsGLES20 on a plain GL context, without a device, and
 * reads the texels back. The fixture edits the global capability table to steer each test towards
 * native upload, conversion or decompression, and puts the table back afterwards. The upload goes
 * to whichever texture is bound, so the fixture binds one before the test runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/EGL/GLCallTrace.h"
#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/TextureUploadGLES20.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles/Testing/TexelFetch.h"

namespace
{
class TextureUploadGLES2 : public GLContextTest
{
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        // The capabilities are global, so the whole structure is saved before tests change it.
        savedCaps = gGraphicsCaps;
        gGraphicsCaps.hasMipMaxLevel = true;
        gGraphicsCaps.maxTextureSize = 4096;
        // Claims support for these format numbers whatever the driver reports; tests switch single
        // ones off to reach the fallbacks.
        for (int format : {1, 3, 4, 7, 12, 13})
            gGraphicsCaps.supportsTextureFormat[format] = true;
        gGL.glGenTextures(1, &texture);
        gGL.glBindTexture(GL_TEXTURE_2D, texture);
    }
    void TearDown() override
    {
        gGL.glDeleteTextures(1, &texture);
        gGraphicsCaps = savedCaps;
    }
    // Returns the number of data bytes the upload went through, skipped levels included. The
    // optional output receives the number of levels given to GL.
    int64_t Upload(TextureFormat format, int width, int height, int mips, int skip, const std::vector<uint8_t>& data,
                   int* levels = nullptr)
    {
        const TextureUploadGLES20 upload{GL_TEXTURE_2D, format, 0, width, height, mips, skip, true};
        return UploadTextureLevelsGLES20(upload, data.data(), int64_t(data.size()), levels);
    }
    GraphicsCaps savedCaps;
    GLuint texture = 0;
};

void ExpectGles2Texel(const Pixel& p, int r, int g, int b, int a)
{
    EXPECT_NEAR(p.r, r, 1);
    EXPECT_NEAR(p.g, g, 1);
    EXPECT_NEAR(p.b, b, 1);
    EXPECT_NEAR(p.a, a, 1);
}

// A DXT5 block of one colour: alpha endpoint 0 with every alpha index 0, colour endpoint 0 with every index 0.
void AppendSolidDXT5(std::vector<uint8_t>& data, uint8_t alpha, uint16_t rgb565)
{
    // Eight alpha bytes come before eight colour bytes, and the 565 colour is stored low byte
    // first: 0xF800 becomes 0x00, 0xF8.
    uint8_t block[16] = {alpha, 0, 0, 0, 0, 0, 0, 0, uint8_t(rgb565 & 0xFF), uint8_t(rgb565 >> 8), 0, 0, 0, 0, 0, 0};
    data.insert(data.end(), block, block + 16);
}
} // namespace

TEST_F(TextureUploadGLES2, SkippedLevelsShiftTheChainAndSetTheMaxLevel)
{
    std::vector<uint8_t> data;
    for (int level = 0; level < 10; ++level)
        for (int i = 0; i < (512 >> level) * (512 >> level); ++i)
            data.insert(data.end(), {uint8_t(level * 20), uint8_t(255 - level * 20), uint8_t(level), 255});
    GLCallTrace trace;
    int levels = 0;
    // The two skipped levels are still counted as read, so the result is the full data size.
    EXPECT_EQ(Upload(RGBA32, 512, 512, 10, 2, data, &levels), int64_t(data.size()));
    EXPECT_EQ(levels, 8);
    EXPECT_EQ(trace.Count("glTexImage2D"), 8);
    GLint maxLevel = 0;
    gGL.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    // Eight levels are numbered 0 to 7. Without this limit GL would expect the chain to go on by
    // its default and could treat the texture as incomplete.
    EXPECT_EQ(maxLevel, 7);
    int width = 0, height = 0;
    FetchLevelSize2D(texture, 0, width, height);
    EXPECT_EQ(width, 128);
    // Level 0 now holds data level 2: 2 * 20 = 40, 255 - 40 = 215, and 2. Level 7 holds data level
    // 9: 180, 75, 9.
    ExpectGles2Texel(FetchTexel2D(texture, 0, 3, 3), 40, 215, 2, 255);
    ExpectGles2Texel(FetchTexel2D(texture, 7, 0, 0), 180, 75, 9, 255);
}

TEST_F(TextureUploadGLES2, LevelsOverTheSizeLimitAreLeftOut)
{
    // The 8 x 8 level exceeds this limit, so the texture starts with the 4 x 4 one and has three
    // levels.
    gGraphicsCaps.maxTextureSize = 4;
    std::vector<uint8_t> data((8 * 8 + 4 * 4 + 2 * 2 + 1) * 4, 255);
    int levels = 0;
    Upload(RGBA32, 8, 8, 4, 0, data, &levels);
    EXPECT_EQ(levels, 3);
    int width = 0, height = 0;
    FetchLevelSize2D(texture, 0, width, height);
    EXPECT_EQ(width, 4);
}

TEST_F(TextureUploadGLES2, DXT5WithoutS3TCDecompressesToTheRightColours)
{
    gGraphicsCaps.supportsTextureFormat[DXT5] = false;
    // A 5 x 5 image: four blocks, so the decoded rows must be packed to the level's width.
    std::vector<uint8_t> data;
    // Green in 0x0400 is 32 of 63; widening it to eight bits gives 32 * 4 + 2 = 130.
    AppendSolidDXT5(data, 128, 0x0400); // green 130
    AppendSolidDXT5(data, 255, 0xF800); // red
    AppendSolidDXT5(data, 255, 0x001F); // blue
    AppendSolidDXT5(data, 64, 0xFFFF);  // white
    LogCapture log;
    Upload(DXT5, 5, 5, 1, 0, data);
    EXPECT_NE(log.Console().find("WARNING: DXT texture format is not supported, decompressing texture\n"),
              std::string::npos);
    EXPECT_EQ(log.Console().find("swapping"), std::string::npos);
    // The four texels come from four different blocks. Blocks decode to 8 x 8, so rows not cut
    // down to 5 texels would shift the colours from the second row on.
    ExpectGles2Texel(FetchTexel2D(texture, 0, 1, 2), 0, 130, 0, 128);
    ExpectGles2Texel(FetchTexel2D(texture, 0, 4, 0), 255, 0, 0, 255);
    ExpectGles2Texel(FetchTexel2D(texture, 0, 0, 4), 0, 0, 255, 255);
    ExpectGles2Texel(FetchTexel2D(texture, 0, 4, 4), 255, 255, 255, 64);
}

TEST_F(TextureUploadGLES2, FormatsWithoutGLFormConvertThroughTheBlitter)
{
    // ARGB32 bytes A, R, G, B become RGBA32.
    const std::vector<uint8_t> argb = {200, 10, 20, 30};
    EXPECT_EQ(ChooseUploadFormatGLES20(ARGB32), RGBA32);
    Upload(ARGB32, 1, 1, 1, 0, argb);
    ExpectGles2Texel(FetchTexel2D(texture, 0, 0, 0), 10, 20, 30, 200);
    // A supported format goes as it is; a compressed one the driver lacks falls back to RGBA32.
    EXPECT_EQ(ChooseUploadFormatGLES20(RGB565), RGB565);
    gGraphicsCaps.supportsTextureFormat[34] = false;
    EXPECT_EQ(ChooseUploadFormatGLES20(TextureFormat(34)), RGBA32);
}

TEST_F(TextureUploadGLES2, ShortDataStopsWithAnError)
{
    // Level 0 takes 4 * 4 * 4 = 64 bytes; the 3 left over cannot fill level 1, which needs 16. The
    // result counts the 64 bytes used.
    std::vector<uint8_t> data(4 * 4 * 4 + 3, 7);
    LogCapture log;
    int levels = 0;
    EXPECT_EQ(Upload(RGBA32, 4, 4, 3, 0, data, &levels), 64);
    EXPECT_EQ(levels, 1);
    EXPECT_EQ(log.CountContaining("Texture data ends before level 1!"), 1u);
}
