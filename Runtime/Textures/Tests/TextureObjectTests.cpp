/*
 * Checks 2D, cube, volume, sparse and render textures against a recording device, so an upload is
 * judged by its recorded arguments and data. The usual path is to make an object, give it storage
 * with InitTexture, clear the recorded calls, trigger one action and compare argument strings with
 * the texture id cut off. Refused input is checked through captured log messages and the state
 * left behind. Serialization tests write an object to bytes, sometimes alter them, and read them
 * into a second object. Filtering mode, master limit and upload queue are shared between textures,
 * so earlier calls in a test affect later ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Tests/TextureTestEnvironment.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
// Recorded arguments of a call without its leading texture id.
std::string WithoutID(const std::string& args)
{
    // Cuts behind the first separator, so "7, 2, 64" becomes "2, 64". Arguments without a
    // separator give an empty string.
    size_t comma = args.find(", ");
    return comma == std::string::npos ? "" : args.substr(comma + 2);
}

std::vector<std::string> UploadsOf(const RecordingGfxDevice& device)
{
    std::vector<std::string> out;
    // Keeps the order of the calls, so a test expecting two uploads also fixes which comes first
    // unless it sorts the list.
    for (const auto& call : device.GetCalls("UploadTexture2D"))
        out.push_back(WithoutID(call.args));
    return out;
}

// "name:type:flags" of the tree's children.
std::vector<std::string> Fields(Object& object)
{
    TypeTree tree;
    TypeTreeGenerateTransfer transfer(tree, 0, &object, 0);
    object.TransferTypeTree(transfer);
    std::vector<std::string> out;
    // Lists direct children only, so a nested struct such as the texture settings is one entry.
    // The mask keeps bits 1 and 16 of the flags; a child with other bits set still prints 0, 1, 16
    // or 17.
    for (const TypeTree& child : tree.m_Children)
        out.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str() + ":" +
                      std::to_string(child.m_MetaFlag & 0x11));
    return out;
}

struct FakeTexEnvOwner
{
    TexEnv entry;
};
} // namespace

// ---------- texture base ----------

TEST_F(TextureTest, SettersReachTheDeviceOnlyOnChange)
{
    Texture2D* texture = Make<Texture2D>();
    texture->InitTexture(4, 4, RGBA32, 0, 1);
    device.ClearCalls();
    // These five values are the ones the texture already has, so each setter has to compare before
    // it calls the device. The second group changes one value per setter and gives one device call
    // each, five in all.
    texture->SetFilterMode(1);
    texture->SetWrapMode(0);
    texture->SetMipBias(0.0f);
    texture->SetLightmapFormat(0);
    texture->SetColorSpace(0);
    EXPECT_EQ(device.CountCalls("SetTextureParams"), 0u);
    texture->SetFilterMode(2);
    texture->SetWrapMode(1);
    texture->SetMipBias(0.5f);
    texture->SetLightmapFormat(3);
    texture->SetColorSpace(1);
    EXPECT_EQ(device.CountCalls("SetTextureParams"), 5u);
}

TEST_F(TextureTest, AnisotropyByModeFilterAndLevel)
{
    Texture2D* texture = Make<Texture2D>();
    texture->InitTexture(4, 4, RGBA32, 0, 1);
    struct Case
    {
        int mode, filter, aniso, expected;
    };
    // Mode 0 gives 1 whatever the level, and so does filter 0 in any mode. Mode 1 uses the
    // texture's own level held to 1 to 16, so 20 becomes 16 and 0 becomes 1. Mode 2 also lifts low
    // levels to 9: 3 becomes 9, while 12 stays 12.
    const Case cases[] = {{2, 1, 3, 9}, {1, 1, 20, 16}, {0, 2, 8, 1}, {1, 0, 8, 1}, {2, 0, 8, 1}, {1, 1, 0, 1},
                          {2, 2, 12, 12}, {1, 2, 4, 4}};
    for (const Case& c : cases)
    {
        // Forced, because a row may repeat the mode of the row before. The call can reach live
        // textures itself, so the record is cleared after it and before ApplySettings.
        Texture::SetAnisotropicFilteringMode(c.mode, true);
        // Written straight into the settings, past the setters, so nothing reaches the device
        // until ApplySettings runs.
        texture->GetSettings().m_FilterMode = c.filter;
        texture->GetSettings().m_Aniso = c.aniso;
        device.ClearCalls();
        texture->ApplySettings();
        auto params = device.GetCalls("SetTextureParams");
        ASSERT_EQ(params.size(), 1u);
        // id, dimension, filter, wrap, aniso, mips, colour space
        EXPECT_EQ(WithoutID(params[0].args), "2, " + std::to_string(c.filter) + ", 0, " + std::to_string(c.expected) +
                                                 ", false, 0")
            << c.mode << " " << c.filter << " " << c.aniso;
    }
    // The same mode without force reapplies nothing; every live texture is reached otherwise.
    device.ClearCalls();
    // The last row of the table left mode 1 in place, so this is no change, while the switch to
    // mode 0 below is one.
    Texture::SetAnisotropicFilteringMode(1, false);
    EXPECT_EQ(device.CountCalls("SetTextureParams"), 0u);
    Texture::SetAnisotropicFilteringMode(0, false);
    EXPECT_GE(device.CountCalls("SetTextureParams"), 1u);
    LogCapture log;
    // Limits outside 1 to 16 are reported but still stored, which is why 0 and 17 are read back
    // below.
    Texture::SetUserAnisoLimits(0, 17);
    EXPECT_TRUE(log.Contains("gUserMinAniso < 1"));
    EXPECT_TRUE(log.Contains("gUserMaxAniso > 16"));
    int minimum = 0, maximum = 0;
    Texture::GetUserAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 17);
}

TEST_F(TextureTest, TextureEntriesFollowTheTextureAndAreDetached)
{
    Texture2D* texture = Make<Texture2D>();
    texture->InitTexture(8, 4, RGBA32, 0, 1);
    FakeTexEnvOwner a, b, c;
    // The three entries take user slots 0, 1 and 2 in this order. Removing the first one moves the
    // entry from slot 2 into slot 0, so its stored index must be updated or its own later removal
    // would hit the wrong slot.
    a.entry.SetTexture(int(texture->GetTextureID().m_ID), 2, texture, nullptr);
    b.entry.SetTexture(int(texture->GetTextureID().m_ID), 2, texture, nullptr);
    c.entry.SetTexture(int(texture->GetTextureID().m_ID), 2, texture, nullptr);
    EXPECT_EQ(texture->GetTexEnvUserCount(), 3);
    a.entry.RemoveFromTexture();
    // The last entry moved into the removed slot and knows it.
    EXPECT_EQ(c.entry.m_UserIndex, 0);
    EXPECT_EQ(c.entry.m_Texture, texture);
    // A changed mip bias is copied into the entries still attached, including the one that was
    // moved.
    texture->SetMipBias(1.5f);
    EXPECT_EQ(b.entry.m_MipBias, 1.5f);
    EXPECT_EQ(c.entry.m_MipBias, 1.5f);
    texture->DetachAllTexEnvUsers();
    EXPECT_EQ(texture->GetTexEnvUserCount(), 0);
    EXPECT_EQ(b.entry.m_Texture, nullptr);
    EXPECT_EQ(c.entry.m_Texture, nullptr);

    // With a single user the removed slot is also the last one, so the move has no other entry to
    // work on and the count must end at 0.
    FakeTexEnvOwner only;
    only.entry.SetTexture(int(texture->GetTextureID().m_ID), 2, texture, nullptr);
    only.entry.RemoveFromTexture();
    EXPECT_EQ(texture->GetTexEnvUserCount(), 0);
    EXPECT_EQ(only.entry.m_Texture, nullptr);
}

TEST_F(TextureTest, MasterTextureLimitReloadsOnChangeAndSkipsTopLevels)
{
    Texture2D* mipped = Make<Texture2D>();
    mipped->InitTexture(4, 4, RGBA32, Texture2D::kMipMapFlag, 1); // 3 levels
    Texture2D* single = Make<Texture2D>();
    single->InitTexture(4, 4, RGBA32, 0, 1);
    // Both need a device texture before the limit changes, otherwise there would be nothing to
    // release in the count below.
    mipped->Apply(false, false);
    single->Apply(false, false);
    device.ClearCalls();
    // The limit is already 0, so nothing is reloaded even though the second argument is true.
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_EQ(device.CountCalls("UploadTexture2D"), 0u);
    Texture::SetMasterTextureLimit(2, true);
    // Both are released and uploaded again: 3 levels skip 2, 1 level skips 0.
    EXPECT_EQ(device.CountCalls("DeleteTexture"), 2u);
    std::vector<std::string> uploads = UploadsOf(device);
    ASSERT_EQ(uploads.size(), 2u);
    // The order in which live textures are reloaded is not part of the test. As text "2, 64" sorts
    // before "2, 84", which puts the single level first.
    std::sort(uploads.begin(), uploads.end());
    // The second number is the byte count: 4 x 4 x 4 = 64 for one level, and 64 + 16 + 4 = 84 for
    // three. The eighth is the number of skipped levels, held to one less than the level count so
    // that one level is left to upload.
    EXPECT_EQ(uploads[0], "2, 64, 4, 4, 4, 1, 1, 0, 0, 0");
    EXPECT_EQ(uploads[1], "2, 84, 4, 4, 4, 3, 1, 2, 0, 0");
}

// ---------- Texture2D ----------

TEST_F(TextureTest, InitTextureLimitsAndStorage)
{
    LogCapture log;
    Texture2D* texture = Make<Texture2D>();
    // 10000 is the largest accepted edge, so 10001 is refused, as is a negative one.
    EXPECT_TRUE(texture->InitTexture(10000, 1, Alpha8, 0, 1));
    EXPECT_FALSE(texture->InitTexture(10001, 1, Alpha8, 0, 1));
    EXPECT_FALSE(texture->InitTexture(1, -1, Alpha8, 0, 1));
    EXPECT_EQ(log.CountContaining("Texture has out of range width / height"), 2u);
    EXPECT_FALSE(texture->InitTexture(4, 4, TextureFormat(15), 0, 1));
    EXPECT_TRUE(log.Contains("TextureFormat is invalid!"));
    // The refused calls in between left the texture as the first successful call made it.
    EXPECT_EQ(texture->GetWidth(), 10000);
    // Fresh storage is filled with 0xCD.
    EXPECT_TRUE(texture->InitTexture(4, 4, RGBA32, Texture2D::kMipMapFlag, 1));
    // Levels of 4 x 4, 2 x 2 and 1 x 1 at four bytes a pixel take 64 + 16 + 4 = 84 bytes, so index
    // 83 is the last byte.
    EXPECT_EQ(texture->GetCompleteImageSize(), 84);
    EXPECT_EQ(texture->GetRawImageData()[83], 0xCD);
}

// Upload decisions over the capability table.
TEST_F(TextureTest, UploadDecisionsOverTheCapabilities)
{
    struct Case
    {
        const char* name;
        int npot;
        bool compressedPOT;
        int width, height;
        TextureFormat format;
        bool mips;
        int lightmapFormat;
        std::vector<std::string> uploads; // without the id
        // Expected size of the main device texture and the wrap mode after the upload. The wrap
        // mode can differ from the one before: a texture uploaded at its own non-power-of-two size
        // under restricted support is set to 1.
        int glWidth, glHeight, wrap;
    };
    // 100 x 60 x 4 is 24000 bytes and 128 x 64 x 4 is 32768. With mips, 128 x 64 has 8 levels of
    // 10923 pixels together, or 43692 bytes; 100 x 60 halves with rounding down (50 x 30, 25 x 15,
    // 12 x 7, 6 x 3, 3 x 1, 1 x 1) to 7 levels and 31924 bytes. The ETC2 row decodes 6 x 6 to 144
    // bytes, while its 8 x 8 copy holds four blocks of 8 bytes.
    const Case cases[] = {
        {"npot restricted, no mips: own size, clamp", 1, false, 100, 60, RGBA32, false, 0,
         {"2, 24000, 100, 60, 4, 1, 1, 0, 0, 0"}, 100, 60, 1},
        {"npot restricted, mips: stretched 128x64 and padded 128x64", 1, false, 100, 60, RGBA32, true, 0,
         {"2, 43692, 128, 64, 4, 8, 1, 0, 0, 0", "2, 43692, 128, 64, 4, 8, 1, 0, 0, 0"}, 128, 64, 0},
        {"DXT1 4x4 with power-of-two compressed sizes", 1, true, 4, 4, DXT1, false, 0,
         {"2, 8, 4, 4, 10, 1, 1, 0, 0, 0"}, 4, 4, 0},
        {"ETC2 6x6: decoded 6x6 main and an 8x8 block copy", 1, true, 6, 6, ETC2_RGB, false, 0,
         {"2, 144, 6, 6, 4, 1, 1, 0, 0, 0", "2, 32, 8, 8, 45, 1, 1, 0, 0, 0"}, 8, 8, 1},
        {"padded image only for usage mode 6", 1, false, 100, 60, RGBA32, true, 6,
         {"2, 43692, 128, 64, 4, 8, 1, 0, 6, 0"}, 128, 64, 0},
        {"no npot support: both stretched", 0, false, 100, 60, RGBA32, false, 0,
         {"2, 32768, 128, 64, 4, 1, 1, 0, 0, 0", "2, 32768, 128, 64, 4, 1, 1, 0, 0, 0"}, 128, 64, 0},
        {"full npot: own size with mips", 2, false, 100, 60, RGBA32, true, 0,
         {"2, 31924, 100, 60, 4, 7, 1, 0, 0, 0"}, 100, 60, 0},
    };
    for (const Case& c : cases)
    {
        // A row sets just two capabilities, so the rest go back to their defaults first and
        // nothing carries over from the previous row.
        caps = TextureCaps();
        caps.npotLevel = c.npot;
        caps.compressedNeedsPowerOfTwo = c.compressedPOT;
        Texture2D* texture = Make<Texture2D>();
        // This value appears as the ninth upload argument, and 6 makes the upload leave out the
        // stretched image. It is set before the calls are cleared, so its own device call does not
        // count.
        texture->SetLightmapFormat(c.lightmapFormat);
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, c.format, c.mips ? Texture2D::kMipMapFlag : 0, 1)) << c.name;
        device.ClearCalls();
        texture->ApplyKeepMips();
        EXPECT_EQ(UploadsOf(device), c.uploads) << c.name;
        EXPECT_EQ(texture->GetGLWidth(), c.glWidth) << c.name;
        EXPECT_EQ(texture->GetGLHeight(), c.glHeight) << c.name;
        EXPECT_EQ(texture->GetWrapMode(), c.wrap) << c.name;
        // The padded copy has its own id only when two images were uploaded; with one upload both
        // getters return the same id.
        EXPECT_EQ(texture->GetUnstretchedTextureID() != texture->GetTextureID(), c.uploads.size() == 2) << c.name;
        Object::DestroyObject(texture);
    }
}

// The padded copy of a compressed texture moves whole 4x4 blocks; where the format's image size is less
// than those blocks (ETC below a multiple of 4, PVRTC at any size) it reads the stored bytes only and
// writes inside the padded image.
TEST_F(TextureTest, PaddedCompressedUploadReadsNoFurtherThanTheData)
{
    struct Case
    {
        const char* name;
        int npot;
        bool compressedPOT;
        int width, height;
        TextureFormat format;
        size_t dataBytes, paddedBytes;
    };
    // At 4 bits a pixel 6 x 6 needs 18 bytes, but covering it takes 2 x 2 blocks of 8 bytes, 32 in
    // all. Likewise 12 x 8 needs 48 bytes and the padded 16 x 8 needs 64.
    const Case cases[] = {
        {"ETC2 6x6: 18 bytes, two block rows of 16", 1, true, 6, 6, ETC2_RGB, 18, 32},
        {"PVRTC 12x8 read from a file: 48 bytes, padded to 16x8 of 64", 0, false, 12, 8, PVRTC_RGB4, 48, 64},
    };
    for (const Case& c : cases)
    {
        caps = TextureCaps();
        caps.npotLevel = c.npot;
        caps.compressedNeedsPowerOfTwo = c.compressedPOT;
        Texture2D* made = Make<Texture2D>();
        ASSERT_TRUE(made->InitTexture(c.width, c.height, c.format, 0, 1)) << c.name;
        ASSERT_EQ(size_t(made->GetCompleteImageSize()), c.dataBytes) << c.name;
        // The texture under test is filled by reading, as a loaded one would be, so its pixels
        // come from the written bytes and not from InitTexture.
        const std::vector<uint8_t> bytes = WriteObjectBytes(*made);
        Texture2D* texture = Make<Texture2D>();
        ReadObjectBytes(*texture, bytes);
        texture->ApplyKeepMips();
        // Without a separate id the lookup below would find the main image, and the byte counts
        // would say nothing about the padded copy.
        ASSERT_NE(texture->GetUnstretchedTextureID(), texture->GetTextureID()) << c.name;
        const RecordingGfxDevice::UploadedTexture* padded = device.FindTexture(texture->GetUnstretchedTextureID());
        ASSERT_NE(padded, nullptr) << c.name;
        ASSERT_EQ(padded->data.size(), c.paddedBytes) << c.name;
        // The stored bytes (fresh storage is 0xCD) and zeros after them, nothing from past the data.
        EXPECT_EQ(size_t(std::count(padded->data.begin(), padded->data.end(), 0xCD)), c.dataBytes) << c.name;
        EXPECT_EQ(size_t(std::count(padded->data.begin(), padded->data.end(), 0)), c.paddedBytes - c.dataBytes)
            << c.name;
        Object::DestroyObject(texture);
        Object::DestroyObject(made);
    }
}

TEST_F(TextureTest, ANonReadableTextureDropsItsPixelsAfterUpload)
{
    LogCapture log;
    Texture2D* texture = Make<Texture2D>();
    texture->SetName("Stone");
    texture->InitTexture(4, 4, RGBA32, 0, 1);
    texture->SetPixel(0, 1, 1, ColorRGBAf(1, 0, 0, 1));
    // The second argument gives up the pixels once they are uploaded. From then on the size reads
    // 0 and the data pointer is null.
    texture->Apply(false, true);
    EXPECT_EQ(texture->GetCompleteImageSize(), 0);
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    // GetPixel without pixels logs the message and still returns a colour, so callers get a value
    // and not a failure.
    EXPECT_EQ(texture->GetPixel(0, 1, 1).r, 1.0f);
    EXPECT_TRUE(log.Contains("Texture 'Stone' is not readable"));
    // The same missing data makes a new upload stop with a message, since there is nothing to
    // send.
    texture->ApplyKeepMips();
    EXPECT_TRUE(log.Contains("No Texture memory available to upload"));
    // Not reloadable any more: reload requests leave its device texture alone.
    device.ClearCalls();
    texture->ReleaseDeviceTexture(false);
    texture->RecreateDeviceTexture();
    EXPECT_TRUE(device.GetCalls().empty());
}

TEST_F(TextureTest, PixelAccessChecksAndMessages)
{
    LogCapture log;
    Texture2D* texture = Make<Texture2D>();
    texture->InitTexture(4, 4, RGBA32, Texture2D::kMipMapFlag, 1);
    texture->SetPixel(0, 2, 3, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    ColorRGBAf c = texture->GetPixel(0, 2, 3);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);

    // One image means index 0 is the only valid one. These five calls pass index 1, which comes
    // first in the single-pixel methods and last in the block methods, and each names itself in
    // its message.
    texture->SetPixel(1, 0, 0, c);
    texture->GetPixel(1, 0, 0);
    texture->GetPixelBilinear(1, 0, 0);
    ColorRGBAf out[4];
    texture->SetPixels(0, 0, 1, 1, 1, out, 0, 1);
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 0, out, 1));
    for (const char* op : {"SetPixel", "GetPixel", "GetPixelBilinear", "SetPixels", "GetPixels"})
        EXPECT_TRUE(log.Contains(std::string(op) + " called on an undefined image (valid values are 0 - 0")) << op;
    // A 4 x 4 texture has levels 0 to 2, so level 3 is the first invalid one.
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 3, out, 0));
    EXPECT_TRUE(log.Contains("Invalid mip level"));

    // Whole mip 1 (2 x 2) written and read back.
    ColorRGBAf block[4] = {{0, 0, 1, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}};
    // The fifth argument is the number of colours supplied, here 2 x 2 = 4, followed by the
    // source, the level and the image index. Comparing green is enough to detect a wrong order
    // along a row, as it alternates 0, 1, 0, 1.
    texture->SetPixels(0, 0, 2, 2, 4, block, 1, 0);
    ColorRGBAf back[4];
    ASSERT_TRUE(texture->GetPixels(0, 0, 2, 2, 1, back, 0));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back[i].g, block[i].g);

    Texture2D* unread = Make<Texture2D>();
    // An empty block succeeds even on a texture without storage, so the size test has to come
    // before the checks on data.
    EXPECT_TRUE(unread->GetPixels(0, 0, 0, 4, 0, out, 0)); // width 0: nothing to do

    Texture2D* compressed = Make<Texture2D>();
    compressed->InitTexture(4, 4, DXT5, 0, 1);
    compressed->SetPixel(0, 0, 0, c);
    EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
    // The target format is refused before anything is resized, so the width stays 4.
    EXPECT_FALSE(texture->ResizeWithFormat(8, 8, DXT1, false));
    EXPECT_TRUE(log.Contains("Can't resize to a compressed texture format"));
    EXPECT_EQ(texture->GetWidth(), 4);
    uint8_t rgba[64];
    // The buffer has room for 4 x 4 x 4 = 64 bytes. The fill value shows afterwards whether the
    // refused copy wrote to its start.
    std::memset(rgba, 7, sizeof(rgba));
    Texture2D* dxt1 = Make<Texture2D>();
    dxt1->InitTexture(4, 4, DXT1, 0, 1);
    EXPECT_FALSE(dxt1->CopyLevelToRGBA32(0, rgba));
    EXPECT_EQ(rgba[0], 7);
}

TEST_F(TextureTest, ReadPixelsClipsAndRefuses)
{
    LogCapture log;
    Texture2D* texture = Make<Texture2D>();
    texture->InitTexture(64, 64, RGB24, 0, 1);
    device.BeginFrame();
    // Target column 64 lies just past the last column, 63, so the call is refused and no readback
    // is recorded.
    texture->ReadPixels(0, 0, 0, 10, 10, 64, 0, false, false);
    EXPECT_TRUE(log.Contains("Trying to read pixels out of bounds"));
    texture->ReadPixels(0, -10, 0, 50, 8, 0, 0, false, false);
    auto reads = device.GetCalls("ReadbackImage");
    ASSERT_EQ(reads.size(), 1u);
    // A source starting at -10 loses its first 10 columns: 50 - 10 = 40 are read from column 0,
    // and the target column stays 0.
    EXPECT_EQ(reads[0].args, "0, 0, 40, 8, 0, 0");
    Texture2D* rgba = Make<Texture2D>();
    rgba->InitTexture(8, 8, RGBA32, 0, 1);
    // RGB24 was accepted above, whereas RGBA32 is refused with a message although its pixels can
    // be set directly.
    rgba->ReadPixels(0, 0, 0, 8, 8, 0, 0, false, false);
    EXPECT_TRUE(log.Contains("Unsupported image format - the texture needs to be ARGB32 or RGB24"));
    device.EndFrame();
}

// ---------- cube maps and volumes ----------

TEST_F(TextureTest, CubemapSizesFacesAndUpload)
{
    LogCapture log;
    Cubemap* cube = Make<Cubemap>();
    EXPECT_FALSE(cube->InitTexture(64, 32, RGBA32, 0, 6));
    EXPECT_TRUE(log.Contains("Cubemap faces must be square"));
    EXPECT_FALSE(cube->InitTexture(48, 48, RGBA32, 0, 6));
    EXPECT_TRUE(log.Contains("Texture has non-power of two size"));
    // The image count passed is 1, but the cube stores 6 whatever the caller asks for.
    ASSERT_TRUE(cube->InitTexture(4, 4, RGBA32, Texture2D::kMipMapFlag, 1));
    EXPECT_EQ(cube->GetImageCount(), 6);
    Texture::SetMasterTextureLimit(2, false);
    device.ClearCalls();
    cube->ApplyKeepMips();
    auto uploads = device.GetCalls("UploadTextureCube");
    ASSERT_EQ(uploads.size(), 1u);
    // data bytes, face bytes, edge, format, all 3 levels (no skipping), flags, colour space
    EXPECT_EQ(WithoutID(uploads[0].args), "504, 84, 4, 4, 3, 1, 0");
    EXPECT_EQ(cube->GetWrapMode(), 1);
}

// A cube whose image count is not 6 is refused before the device reads six faces of it.
TEST_F(TextureTest, ACubemapWithoutSixImagesIsNotUploaded)
{
    LogCapture log;
    Cubemap* cube = Make<Cubemap>();
    // The qualified call goes past the cube's own InitTexture, which would have set the count to
    // 6, and leaves a square cube with two images.
    cube->Texture2D::InitTexture(4, 4, RGBA32, Texture2D::kMipMapFlag, 2);
    device.ClearCalls();
    cube->ApplyKeepMips();
    EXPECT_EQ(device.CountCalls("UploadTextureCube"), 0u);
    EXPECT_TRUE(log.Contains("GetGLWidth() != GetGLHeight() || m_ImageCount != 6"));
    // Rebuilding mips walks the faces too, so it has a check and a message of its own.
    cube->RebuildMipMap();
    EXPECT_TRUE(log.Contains("Cubemap must have 6 faces"));
}

TEST_F(TextureTest, Texture3DInitialisation)
{
    LogCapture log;
    Texture3D* volume = Make<Texture3D>();
    EXPECT_TRUE(volume->InitTexture(16, 16, 16, Alpha8, false));
    EXPECT_EQ(volume->GetDataSize(), 4096u);
    EXPECT_TRUE(volume->InitTexture(16, 16, 16, Alpha8, true));
    // Each level halves all three edges: 4096 + 512 + 64 + 8 + 1 = 4681 bytes, so index 4680 is
    // the last one.
    EXPECT_EQ(volume->GetDataSize(), 4681u);
    EXPECT_EQ(volume->GetImageDataPointer()[4680], 0xCD);
    EXPECT_FALSE(volume->InitTexture(16, 16, 12, Alpha8, false));
    EXPECT_TRUE(log.Contains("Texture3D has non-power of two size"));
    EXPECT_FALSE(volume->InitTexture(2048, 1, 1, Alpha8, false));
    EXPECT_TRUE(log.Contains("Texture3D has out of range width / height / depth"));
    EXPECT_FALSE(volume->InitTexture(4, 4, 4, DXT1, false));
    EXPECT_FALSE(volume->InitTexture(4, 4, 4, RGBAHalf, false));
    // Both the compressed and the half-float format are refused with the same message, hence the
    // count of 2.
    EXPECT_EQ(log.CountContaining("Invalid texture format for Texture3D"), 2u);
    EXPECT_TRUE(volume->InitTexture(1, 1, 0, RGBA32, false));
    // A depth of 0 is accepted and stored as one slice: 1 x 1 x 1 x 4 = 4 bytes.
    EXPECT_EQ(volume->GetDataSize(), 4u);
    // Without volume support Upload reports failure through its result. The capability is restored
    // before the upload that has to succeed.
    caps.has3DTextures = false;
    EXPECT_FALSE(volume->Upload(false));
    caps.has3DTextures = true;
    device.ClearCalls();
    EXPECT_TRUE(volume->Upload(false));
    EXPECT_EQ(device.CountCalls("UploadTexture3D"), 1u);
}

// ---------- serialization ----------

TEST_F(TextureTest, Texture2DRoundTripWithItsTypeTree)
{
    Texture2D* source = Make<Texture2D>();
    source->SetName("Grass");
    source->InitTexture(4, 2, RGBA32, Texture2D::kMipMapFlag, 1);
    // Levels of 4 x 2, 2 x 1 and 1 x 1 give 44 bytes. The pattern wraps past 255 but repeats no
    // value within them, so a shifted or swapped byte shows up in the comparison.
    for (int i = 0; i < source->GetCompleteImageSize(); ++i)
        source->GetRawImageData()[i] = uint8_t(i * 7);
    source->GetSettings().m_FilterMode = 2;
    source->GetSettings().m_WrapMode = 1;
    source->SetStoredColorSpace(1);
    Texture2D* target = Make<Texture2D>();
    ReadObjectBytes(*target, WriteObjectBytes(*source));
    EXPECT_STREQ(target->GetName(), "Grass");
    EXPECT_EQ(target->GetWidth(), 4);
    EXPECT_EQ(target->GetHeight(), 2);
    EXPECT_TRUE(target->HasMipMaps());
    EXPECT_EQ(target->GetCompleteImageSize(), source->GetCompleteImageSize());
    EXPECT_EQ(std::memcmp(target->GetRawImageData(), source->GetRawImageData(), size_t(source->GetCompleteImageSize())), 0);
    EXPECT_EQ(target->GetSettings().m_FilterMode, 2);
    EXPECT_EQ(target->GetColorSpace(), 1);
    EXPECT_EQ(target->GetGLWidth(), 4);
    // Fixes the names, types, flags and order of the stored fields. Adding, renaming or moving a
    // field in the transfer code has to be matched here.
    EXPECT_EQ(Fields(*target),
              (std::vector<std::string>{"m_Name:string:1", "m_Width:int:16", "m_Height:int:16",
                                        "m_CompleteImageSize:int:16", "m_TextureFormat:int:1", "m_MipMap:bool:16",
                                        "m_IsReadable:bool:0", "m_ReadAllowed:bool:16", "m_ImageCount:int:16",
                                        "m_TextureDimension:int:1", "m_TextureSettings:GLTextureSettings:0",
                                        "m_LightmapFormat:int:0", "m_ColorSpace:int:0", "image data:TypelessData:1"}));
}

// Sizes read from a file are checked against the byte count before anything uses them.
TEST_F(TextureTest, StoredSizesThatDisagreeWithTheirDataAreRefused)
{
    LogCapture log;
    Texture2D* source = Make<Texture2D>();
    source->InitTexture(4, 4, RGBA32, 0, 1);
    std::vector<uint8_t> bytes = WriteObjectBytes(*source);
    // m_Width sits right after the empty name (4 bytes of length).
    int32_t huge = 4096;
    // The width becomes 4096 while the stored byte count is still 64. That size would need 4096 x
    // 4 x 4 = 65536 bytes, so trusting it would lead reads far past the data.
    std::memcpy(bytes.data() + 4, &huge, 4);
    Texture2D* target = Make<Texture2D>();
    ReadObjectBytes(*target, bytes);
    EXPECT_EQ(target->GetRawImageData(), nullptr);
    // The whole size is reset along with the data, so later code does not see a large width
    // without pixels.
    EXPECT_EQ(target->GetWidth(), 0);
    EXPECT_TRUE(log.Contains("Texture data size does not match its size and format"));
    target->AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_TRUE(log.Contains("No Texture memory available to upload"));
    // Column 3000 would lie inside the altered width, yet the call returns a colour without
    // touching any storage.
    EXPECT_EQ(target->GetPixel(0, 3000, 3).r, 1.0f);
}

TEST_F(TextureTest, CubemapVolumeSparseAndRenderTextureRoundTrips)
{
    Cubemap* cube = Make<Cubemap>();
    cube->InitTexture(2, 2, RGB24, 0, 6);
    // Any known id would do, since only the stored id is compared after reading. The cube's own is
    // at hand.
    cube->m_SourceTextures[3] = PPtr<Texture2D>(cube->GetInstanceID());
    Cubemap* cubeBack = Make<Cubemap>();
    ReadObjectBytes(*cubeBack, WriteObjectBytes(*cube));
    EXPECT_EQ(cubeBack->GetImageCount(), 6);
    EXPECT_EQ(cubeBack->GetCompleteImageSize(), 12);
    ASSERT_EQ(cubeBack->m_SourceTextures.size(), 6u);
    EXPECT_EQ(cubeBack->m_SourceTextures[3].GetInstanceID(), cube->GetInstanceID());
    EXPECT_EQ(Fields(*cubeBack).back(), "m_SourceTextures:vector:0");

    Texture3D* volume = Make<Texture3D>();
    volume->InitTexture(4, 2, 2, Alpha8, true);
    // Levels of 16, 2 and 1 bytes make 19 in all, so each byte holds its own index without
    // wrapping.
    for (uint32_t i = 0; i < volume->GetDataSize(); ++i)
        volume->GetImageDataPointer()[i] = uint8_t(i);
    Texture3D* volumeBack = Make<Texture3D>();
    ReadObjectBytes(*volumeBack, WriteObjectBytes(*volume));
    EXPECT_EQ(volumeBack->GetDepth(), 2);
    ASSERT_EQ(volumeBack->GetDataSize(), volume->GetDataSize());
    EXPECT_EQ(std::memcmp(volumeBack->GetImageDataPointer(), volume->GetImageDataPointer(), volume->GetDataSize()), 0);
    EXPECT_EQ(Fields(*volumeBack),
              (std::vector<std::string>{"m_Name:string:1", "m_Width:int:16", "m_Height:int:16", "m_Depth:int:16",
                                        "m_Format:unsigned int:16", "m_MipMap:bool:16", "m_DataSize:unsigned int:16",
                                        "m_TextureSettings:GLTextureSettings:0", "image data:TypelessData:1"}));
    // A volume whose stored size is not its description's is dropped.
    std::vector<uint8_t> bytes = WriteObjectBytes(*volume);
    int32_t depth = 512;
    // The depth follows the empty name's length, the width and the height, at 4 + 4 + 4 = 12. The
    // altered 4 x 2 x 512 volume no longer matches the stored size.
    std::memcpy(bytes.data() + 12, &depth, 4);
    LogCapture log;
    // Read into a volume that already holds pixels, so the null pointer below shows that its old
    // data is not kept either.
    ReadObjectBytes(*volumeBack, bytes);
    EXPECT_EQ(volumeBack->GetImageDataPointer(), nullptr);

    SparseTexture* sparse = Make<SparseTexture>();
    sparse->m_Width = 512;
    sparse->m_MipCount = 4;
    SparseTexture* sparseBack = Make<SparseTexture>();
    ReadObjectBytes(*sparseBack, WriteObjectBytes(*sparse));
    EXPECT_EQ(sparseBack->m_Width, 512);
    // A sparse texture has no stored mip flag; the answer follows from the level count of 4.
    EXPECT_TRUE(sparseBack->HasMipMaps());
    EXPECT_EQ(Fields(*sparseBack),
              (std::vector<std::string>{"m_Name:string:1", "m_Width:int:0", "m_Height:int:0", "m_MipCount:int:0",
                                        "m_Format:unsigned int:0", "m_ColorSpace:int:0",
                                        "m_TextureSettings:GLTextureSettings:0"}));
    device.ClearCalls();
    // Recreating a sparse texture makes no device call, unlike a texture that holds its own
    // pixels.
    sparseBack->RecreateDeviceTexture();
    EXPECT_TRUE(device.GetCalls().empty());

    RenderTexture* rt = Make<RenderTexture>();
    rt->SetWidth(64);
    rt->SetAntiAliasing(4);
    rt->SetColorFormat(2);
    RenderTexture* rtBack = Make<RenderTexture>();
    ReadObjectBytes(*rtBack, WriteObjectBytes(*rt));
    EXPECT_EQ(rtBack->GetWidth(), 64);
    EXPECT_EQ(rtBack->GetAntiAliasing(), 4);
    EXPECT_EQ(rtBack->GetColorFormat(), 2);
    EXPECT_EQ(Fields(*rtBack),
              (std::vector<std::string>{"m_Name:string:1", "m_Width:int:0", "m_Height:int:0", "m_AntiAliasing:int:0",
                                        "m_DepthFormat:int:0", "m_ColorFormat:int:0", "m_MipMap:bool:0",
                                        "m_GenerateMips:bool:0", "m_SRGB:bool:0",
                                        "m_TextureSettings:GLTextureSettings:0"}));
}

TEST_F(TextureTest, ATextureDestroyedWhileQueuedForUploadLeavesTheQueue)
{
    Texture2D* kept = Make<Texture2D>();
    kept->InitTexture(4, 4, RGBA32, 0, 1);
    Texture2D* doomed = Make<Texture2D>();
    doomed->InitTexture(8, 8, RGBA32, 0, 1);
    kept->AwakeFromLoadThreaded();
    doomed->AwakeFromLoadThreaded();
    // The queue refers to textures by the time it is processed, so a destroyed one must take
    // itself out first. Otherwise processing would reach a deleted object.
    Object::DestroyObject(doomed);
    Texture2D::ProcessUploadQueue();
    EXPECT_EQ(device.CountCalls("UploadTexture2D"), 1u);
    EXPECT_EQ(kept->GetUploadCount(), 1u);
}

TEST_F(TextureTest, QueuedUploadsReloadsAndGlobalProperties)
{
    Texture2D* first = Make<Texture2D>();
    first->InitTexture(4, 4, RGBA32, 0, 1);
    Texture2D* second = Make<Texture2D>();
    second->InitTexture(8, 8, RGBA32, 0, 1);
    first->AwakeFromLoadThreaded();
    second->AwakeFromLoadThreaded();
    // Waking on the threaded path only queues the textures; the device is first called by
    // ProcessUploadQueue. Processing also empties the queue, so the second call below uploads
    // nothing more.
    EXPECT_EQ(device.CountCalls("UploadTexture2D"), 0u);
    Texture2D::ProcessUploadQueue();
    EXPECT_EQ(device.CountCalls("UploadTexture2D"), 2u);
    EXPECT_EQ(Texture::FindTextureByID(first->GetTextureID()), first);
    Texture2D::ProcessUploadQueue();
    EXPECT_EQ(device.CountCalls("UploadTexture2D"), 2u);

    // Reloading detaches entries, releases and uploads again.
    FakeTexEnvOwner user;
    user.entry.SetTexture(int(first->GetTextureID().m_ID), 2, first, nullptr);
    device.ClearCalls();
    Texture::ReloadAll(true, true, false);
    EXPECT_EQ(user.entry.m_Texture, nullptr);
    // These are lower bounds because the reload covers every live texture, not just the two made
    // here.
    EXPECT_GE(device.CountCalls("DeleteTexture"), 2u);
    EXPECT_GE(device.CountCalls("UploadTexture2D"), 2u);

    int property = 1234;
    SetTextureGlobalProperty(first, property);
    // The reload had detached the earlier entry, so the one user counted here is the global
    // property's entry.
    EXPECT_EQ(first->GetTexEnvUserCount(), 1);
}

// After a lost context the device's reload reaches the textures module through its door: every texture
// is uploaded again and every render texture released, to be made again when next used.
TEST_F(TextureTest, ALostContextUploadsEveryTextureAgainAndReleasesTheRenderTextures)
{
    Texture2D* texture = Make<Texture2D>();
    texture->InitTexture(4, 4, RGBA32, 0, 1);
    texture->Apply(false, false);
    RenderTexture* target = Make<RenderTexture>();
    target->Reset();
    target->SetWidth(16);
    target->SetHeight(16);
    target->AwakeFromLoad(kAwakeFromLoadQueue);
    // The target has to exist on the device first, or finding it not created after the reload
    // would prove nothing.
    ASSERT_TRUE(target->Create());
    device.ClearCalls();

    ReloadGraphicsResources(kReloadTextures | kReloadRenderTextures);
    // The exact count relies on no 2D texture being left alive by an earlier test, which the
    // fixture's TearDown takes care of.
    EXPECT_EQ(device.CountCalls("UploadTexture2D"), 1u);
    EXPECT_FALSE(target->IsCreated());
    device.ClearCalls();
    ReloadGraphicsResources(kReloadShaders);
    EXPECT_EQ(device.CountCalls("UploadTexture2D"), 0u) << "another kind leaves the textures alone";
}
