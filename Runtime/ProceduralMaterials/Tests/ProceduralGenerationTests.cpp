/*
 * Checks how image inputs get their pixels and how a texture's kept copy is uploaded again. One
 * test calls the material's input hook directly on its own thread and inspects the slot it fills,
 * the next sends an image input through the worker, and the last drops and recreates device
 * textures. The recording device supplies the bytes that were actually received. The procedural
 * system is shared, so the fixture drains its queues before and after each test to keep one test's
 * work out of the next.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Foundation/Testing/LogCapture.h"
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Platform/ProceduralKit/Testing/SamplePackages.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/ProceduralMaterials/Testing/ProceduralTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
SubstanceTextureRequest MakeImageRequest(int width, int height, uint8_t format)
{
    // The braces initialise the whole request, so the fields not set below hold no stray stack
    // values.
    SubstanceTextureRequest request{};
    request.width = width;
    request.height = height;
    request.format = format;
    request.mipCount = 1;
    return request;
}

class ProceduralGeneration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = &StartProceduralTests();
        FinishAllWork();
    }
    void TearDown() override
    {
        // Destroys first and drains after, so that whatever the destruction leaves queued is gone
        // before the next test starts.
        sample.Destroy();
        FinishAllWork();
    }
    RecordingGfxDevice* device = nullptr;
    SampleMaterial sample;
};
} // namespace

TEST_F(ProceduralGeneration, ImageInputsAnswerTheKitWithTheirTexturesPixels)
{
    // Left unwoken, the material is not queued for linking, so only this thread touches the slots
    // while they are inspected.
    sample = MakeSampleMaterial({.wake = false});
    Texture2D* picture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    picture->Reset();
    ASSERT_TRUE(picture->InitTexture(2, 2, TextureFormat(4), 0));
    // 2 × 2 pixels of 4 bytes make 16. One value everywhere keeps the later checks independent of
    // channel and row order.
    std::memset(picture->GetRawImageData(), 0x80, 16);
    SubstanceInput overlay;
    overlay.name = "overlay";
    overlay.internalType = kInternalImage;
    overlay.internalIndex = 5;
    // Copied before the overlay gets its texture below, so this input's reference stays unset;
    // copying later would give both the picture.
    SubstanceInput empty = overlay;
    empty.name = "empty";
    empty.internalIndex = 6;
    overlay.value.texture = PPtr<Texture2D>(picture);
    sample.material->GetInputs().push_back(overlay);
    sample.material->GetInputs().push_back(empty);
    // Gives each of the two image inputs a slot, in input order: slots[0] answers index 5 and
    // slots[1] index 6.
    sample.material->ResolveReferences(false);
    std::vector<TextureInputSlot>& slots = sample.material->GetTextureInputs();
    ASSERT_EQ(slots.size(), 2u);

    // A 16-bit RGBA request of 2 × 2: 32 bytes, each byte b as b × 257.
    sample.material->ApplyTextureInput(5, MakeImageRequest(2, 2, 16));
    ASSERT_NE(slots[0].buffer, nullptr);
    EXPECT_EQ(slots[0].descriptor->pixels, slots[0].buffer);
    EXPECT_EQ(slots[0].descriptor->width, 2);
    // 2 × 2 pixels of 4 channels are 16 values, and 0x80 × 257 = 128 × 257 = 32896 = 0x8080.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(slots[0].buffer[i], 0x8080) << i;
    Image* kept = slots[0].image;
    sample.material->ApplyTextureInput(5, MakeImageRequest(2, 2, 16));
    EXPECT_EQ(slots[0].image, kept); // the same size and format reuse the slot
    // 16-bit RGB: 6 bytes a pixel.
    sample.material->ApplyTextureInput(5, MakeImageRequest(2, 2, 24));
    // Three channels are left, so 2 × 2 × 3 = 12 values are checked.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(slots[0].buffer[i], 0x8080) << i;

    // No texture: transparent black of the requested size, no 16-bit copy for format 0.
    sample.material->ApplyTextureInput(6, MakeImageRequest(4, 2, 0));
    ASSERT_NE(slots[1].image, nullptr);
    EXPECT_EQ(slots[1].buffer, nullptr);
    // Without a 16-bit copy the descriptor points straight into the slot's image, so that image
    // must live as long as the kit reads the descriptor.
    EXPECT_EQ(slots[1].descriptor->pixels, slots[1].image->GetImageData());
    EXPECT_EQ(slots[1].image->GetWidth(), 4);
    for (int i = 0; i < 4 * 2 * 4; ++i)
        ASSERT_EQ(slots[1].image->GetImageData()[i], 0) << i;

    {
        LogCapture log;
        // Index 5 exists but format 3 is not accepted; format 0 is accepted but no slot has index
        // 9. Each call logs one message, and find() returning 0 means the message starts with the
        // text.
        sample.material->ApplyTextureInput(5, MakeImageRequest(2, 2, 3));
        sample.material->ApplyTextureInput(9, MakeImageRequest(2, 2, 0));
        ASSERT_EQ(log.Count(), 2u);
        EXPECT_EQ(log.Entries()[0].message.find("Failed to push Substance texture input : unsupported format"), 0u);
        EXPECT_EQ(log.Entries()[1].message.find("Failed to push Substance texture input"), 0u);
    }
    // Freeing drops the image but keeps the slot and its descriptor, so both can still be looked
    // at here.
    sample.material->FreeTextureInputs();
    EXPECT_EQ(slots[0].image, nullptr);
    EXPECT_NE(slots[0].descriptor, nullptr);
    // The sample's Destroy() covers only its own archive, material and two textures, so the
    // picture has to go by hand.
    Object::DestroyObject(picture);
}

TEST_F(ProceduralGeneration, AnImageInputReachesThePixelsThroughTheWorker)
{
    sample = MakeSampleMaterial({.wake = false});
    // The package is replaced before the material wakes, because waking queues the link that reads
    // the archive.
    const std::vector<uint8_t> bytes = ProceduralKit::WritePackage(ProceduralKit::MakeSamplePackage(true));
    sample.archive->SetPackageData(bytes.data(), bytes.size());
    SubstanceInput overlay;
    overlay.name = "overlay";
    overlay.internalType = kInternalImage;
    overlay.internalIdentifier = ProceduralKit::kSampleImageUID;
    overlay.internalIndex = 5;
    overlay.alteredTexturesUID = {ProceduralKit::kSampleDiffuseUID};
    sample.material->GetInputs().push_back(overlay);
    sample.material->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    FinishAllWork();
    // No picture: the overlay is transparent black and the multiply leaves nothing of the colour.
    const std::vector<uint8_t> pixels = UploadedPixels(*device, *sample.diffuse);
    ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
    // Steps a pixel at a time and leaves alpha out. The bytes are summed as int, so the sum is 0
    // only if all three are 0.
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(pixels[i] + pixels[i + 1] + pixels[i + 2], 0) << i;
    EXPECT_EQ(sample.diffuse->GetUploadState(), ProceduralTexture::kUploadGenerated);
}

// Mended: a kept copy holds the base level only, and now records only that level, so the baked upload
// never reads past it.
TEST_F(ProceduralGeneration, AKeptCopyOfAnOutputRecordsTheOneLevelItHolds)
{
    sample = MakeSampleMaterial({.flags = ProceduralMaterial::kFlagGenerateAllOutputs, .mipmaps = 1});
    FinishAllWork();
    // 16, 8, 4, 2 and 1 give five levels on the device, while the kept copy has only the base
    // level's 1024 bytes.
    EXPECT_EQ(sample.diffuse->GetMipCount(), 5);
    EXPECT_EQ(sample.diffuse->GetBakedData().size(), 16u * 16u * 4u);
    EXPECT_EQ(sample.diffuse->GetBakedParameters().mipLevels, 1);
    // With the device texture gone, recreating it has to use the kept copy. That leaves one level
    // instead of five, and the kept bytes are given up once uploaded.
    sample.diffuse->ReleaseDeviceTexture(false);
    sample.diffuse->RecreateDeviceTexture();
    EXPECT_EQ(sample.diffuse->GetUploadState(), ProceduralTexture::kUploadBaked);
    EXPECT_EQ(sample.diffuse->GetMipCount(), 1);
    EXPECT_TRUE(sample.diffuse->GetBakedData().empty());
    EXPECT_EQ(UploadedPixels(*device, *sample.diffuse).size(), 16u * 16u * 4u);

    // Kept pixels shorter than their parameters say are refused, not read past.
    ProceduralTexture& texture = *sample.height;
    // Ten bytes cannot fill a 16 × 16 level, so the recreation below must log once and not end in
    // the baked state.
    texture.SetBakedPixels(std::vector<uint8_t>(10, 0), TextureParameters{16, 16, 1, 4});
    texture.ReleaseDeviceTexture(false);
    LogCapture log;
    texture.RecreateDeviceTexture();
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_NE(texture.GetUploadState(), ProceduralTexture::kUploadBaked);
}
