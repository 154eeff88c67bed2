/*
 * Renders the same text into two dynamic fonts, one with sub-image uploads enabled and one
 * without, and expects the GPU to sample the same alpha from both textures. The upload path hangs
 * on a flag in the global graphics caps, so the test sets it before making each font and TearDown
 * puts it back to true. The GLES device is shared by the whole process and selected again for each
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles/Testing/TexelFetch.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/Tests/TextTestEnvironment.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
GfxDevice* StartTextGLES()
{
    // The static initialiser runs once per process, so a failed start stays null and is not
    // retried. Later calls only select the device again, which they must because TearDown leaves
    // none selected.
    static GfxDevice* device = []() -> GfxDevice* {
        if (!EnsureTestGLContext())
            return nullptr;
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        LogCapture quiet;
        return InitializeGfxDevice() ? &GetGfxDevice() : nullptr;
    }();
    if (device != nullptr)
        SetGfxDevice(device);
    return device;
}

class FontTexturePixels : public TextTest
{
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, though TearDown still runs.
        ASSERT_NE(StartTextGLES(), nullptr);
    }
    void TearDown() override
    {
        gGraphicsCaps.hasTextureSubImageUpload = true;
        // The base tears down while the device is still selected; clearing it first would leave
        // that step without one.
        TextTest::TearDown();
        SetGfxDevice(nullptr);
    }
    // The alpha of every texel of the texture's top-left corner, as the GPU samples it.
    std::vector<int> Corner(Font& font, int size)
    {
        const uint32_t name = uint32_t(TextureIdMap::QueryNativeTexture(font.GetTexture()->GetTextureID()));
        std::vector<int> alpha;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                alpha.push_back(FetchTexel2D(name, 0, x, y).a);
        return alpha;
    }
};
} // namespace

TEST_F(FontTexturePixels, SubImageUploadsAndMemoryCopiesLeaveTheSamePixels)
{
    const std::string text = "Hello, glyphs!";
    const std::vector<uint16_t> units(text.begin(), text.end());

    gGraphicsCaps.hasTextureSubImageUpload = true;
    Font& direct = MakeDynamicFont("DejaVuSans.ttf", 16);
    ASSERT_TRUE(direct.EnsureCharactersCached(units.data(), int(units.size()), 0, 0, {}));
    EXPECT_TRUE(dynamic_cast<Texture2D*>(direct.GetTexture())->IsDeviceUploadsOnly());

    gGraphicsCaps.hasTextureSubImageUpload = false;
    Font& copied = MakeDynamicFont("DejaVuSans.ttf", 16);
    ASSERT_TRUE(copied.EnsureCharactersCached(units.data(), int(units.size()), 0, 0, {}));
    EXPECT_TRUE(dynamic_cast<Texture2D*>(copied.GetTexture())->IsReadable());

    const std::vector<int> a = Corner(direct, 48), b = Corner(copied, 48);
    int ink = 0;
    for (int value : a)
        ink += value > 128;
    // Two blank corners would also compare equal, so this proves glyphs were drawn.
    EXPECT_GT(ink, 50);
    EXPECT_EQ(a, b);

    // The texture's own re-upload leaves the device's glyphs alone.
    gGraphicsCaps.hasTextureSubImageUpload = true;
    dynamic_cast<Texture2D*>(direct.GetTexture())->Apply(false, false);
    EXPECT_EQ(Corner(direct, 48), a);
}
