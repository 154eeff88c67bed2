/*
 * Checks the texels, IDs and shader bindings of the builtin textures against values worked out in
 * the tests. Each test sets the device capabilities first, then runs InitBuiltinTextures, because
 * formats and the presence of a volume texture follow from those capabilities. Texels are then
 * read by name on the CPU side through one helper, while uploads and bindings are read from the
 * fixture's device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Tests/TextureTestEnvironment.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
using BuiltinTextureTest = TextureTest;

// Tries the 2D type first and then the volume, so a test can ask for any builtin by name without
// knowing its kind. A texture of neither kind gives nullptr.
const uint8_t* Pixels(const char* name)
{
    Texture* texture = FindBuiltinTexture(name);
    if (Texture2D* t2 = ObjectCast<Texture2D>(texture))
        return t2->GetRawImageData();
    if (Texture3D* t3 = ObjectCast<Texture3D>(texture))
        return t3->GetImageDataPointer();
    return nullptr;
}
} // namespace

TEST_F(BuiltinTextureTest, TexelsOfTheBuiltinTextures)
{
    caps.supportsAlpha16 = false;
    InitBuiltinTextures();
    // Counted after the first initialisation, so the second one must add no upload at all.
    size_t created = device.CountCalls("UploadTexture2D");
    InitBuiltinTextures();
    EXPECT_EQ(device.CountCalls("UploadTexture2D"), created);

    struct Constant
    {
        const char* name;
        uint8_t rgba[4];
    };
    for (const Constant& c : {Constant{"bump", {127, 127, 255, 127}}, Constant{"white", {255, 255, 255, 255}},
                              Constant{"black", {0, 0, 0, 0}}, Constant{"red", {255, 0, 0, 0}},
                              Constant{"gray", {127, 127, 127, 127}}, Constant{"default2D", {128, 128, 128, 128}}})
    {
        ASSERT_NE(Pixels(c.name), nullptr) << c.name;
        EXPECT_EQ(std::memcmp(Pixels(c.name), c.rgba, 4), 0) << c.name;
        // Byte 12 starts the fourth texel at 4 bytes each, which shows the fill went past the
        // first one.
        EXPECT_EQ(std::memcmp(Pixels(c.name) + 12, c.rgba, 4), 0) << c.name;
    }
    EXPECT_EQ(Pixels("grayscaleRamp")[4 * 200], 200);
    EXPECT_EQ(FindBuiltinTexture("grayscaleRamp")->GetWrapMode(), 1);

    // The first random rotation pixel from the fixed generator state.
    uint32_t x = 0, y = 1, z = 0x6C078966, w = 0x714ACB3F;
    // One xorshift step. With x = 0, t is 0 and w becomes 0x714ACB3F ^ 0xE29 = 0x714AC516. Its low
    // 23 bits, 4900118, over 2^23 give 0.584 of a turn, about 3.670 radians, so the cosine byte is
    // 17 and the sine byte 63.
    uint32_t t = x ^ (x << 11);
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    (void)y;
    (void)z;
    float a = 2.0f * 3.14159265358979f * float(w & 0x7FFFFF) / float(1 << 23);
    const uint8_t* rotation = Pixels("randomRotation");
    EXPECT_EQ(rotation[0], uint8_t(int(std::fmax(0.0f, 0.5f * std::cos(a) + 0.5f) * 255.0f + 0.5f)));
    EXPECT_EQ(rotation[3], rotation[0]);
    EXPECT_EQ(rotation[2], uint8_t(int(std::fmax(0.0f, 0.5f * std::sin(a) + 0.5f) * 255.0f + 0.5f)));

    const uint8_t* halo = Pixels("haloFalloff");
    // One byte a texel, 64 to a row: this is row 32, column 32.
    EXPECT_EQ(halo[32 * 64 + 32], 255);
    EXPECT_EQ(halo[0], 0);
    const uint8_t* attenuation = Pixels("lightAttenuation");
    EXPECT_EQ(attenuation[0], 255);
    EXPECT_EQ(attenuation[1023], 0);

    // Dither slices: slice 0 all 0, slice 15 all 255, slice 2 is 255 where the table is below 2.
    const uint8_t* dither = Pixels("ditherMask");
    ASSERT_NE(dither, nullptr);
    for (int j = 0; j < 16; ++j)
    {
        EXPECT_EQ(dither[j], 0);
        EXPECT_EQ(dither[15 * 16 + j], 255);
    }
    EXPECT_EQ(dither[2 * 16 + 0], 255); // T[0] = 0
    EXPECT_EQ(dither[2 * 16 + 10], 255); // T[10] = 1
    // The comparison is strict, so an entry equal to the slice number stays 0.
    EXPECT_EQ(dither[2 * 16 + 8], 0);   // T[8] = 2

    EXPECT_EQ(GetDefaultTextureID(5), GetDefaultTextureID(2));
    EXPECT_TRUE(GetDefaultTextureID(3).IsValid());
    EXPECT_TRUE(GetDefaultTextureID(4).IsValid());
    EXPECT_FALSE(GetDefaultTextureID(1).IsValid());
    EXPECT_EQ(GetBlackTextureID(), GetBlackTexture()->GetTextureID());
    // Bound to the device's entries: "grey" shows the gray texture, "_DitherMaskLOD" the volume.
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    EXPECT_EQ(values.GetTexEnv(4).m_TextureID, int(FindBuiltinTexture("gray")->GetTextureID().m_ID));
    EXPECT_EQ(values.GetTexEnv(12).m_TextureID, int(FindBuiltinTexture("ditherMask")->GetTextureID().m_ID));
    EXPECT_EQ(values.GetVector(90).x, 1.0f / 256.0f);
}

TEST_F(BuiltinTextureTest, SixteenBitAttenuationAndNoVolumes)
{
    caps.supportsAlpha16 = true;
    caps.has3DTextures = false;
    InitBuiltinTextures();
    const uint8_t* attenuation = Pixels("lightAttenuation");
    uint16_t first = 0, last = 0;
    // Copied out because the buffer is bytes: here an entry takes two, so entry 1023 starts at
    // byte 2046.
    std::memcpy(&first, attenuation, 2);
    std::memcpy(&last, attenuation + 2 * 1023, 2);
    EXPECT_EQ(first, 65535);
    // The tail is not quite zero at 16 bits; 7 of 65535 is about 0.03 of 255, which is why the
    // 8-bit table ends in 0.
    EXPECT_EQ(last, 7);
    EXPECT_FALSE(GetDefaultTextureID(3).IsValid());
    EXPECT_EQ(device.GetBuiltinParamValues().GetTexEnv(12).m_TextureID, 0);
    EXPECT_EQ(device.CountCalls("UploadTexture3D"), 0u);
}
