/*
 * Exercises the disk cache of generated procedural textures: writing it, restoring from it and
 * refusing damaged files. The fixture puts the application root in a temporary folder, selects a
 * download cache there and builds sample materials that carry the same hash, so a later material
 * meets the files an earlier one left. The tests tell a restored output from a generated one by
 * the cached flag, the file sizes and the uploaded pixels. The last test needs no fixture and
 * feeds byte arrays straight to the parser.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Foundation/Testing/TemporaryFolder.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Platform/ProceduralKit/Testing/SamplePackages.h"
#include "Runtime/ProceduralMaterials/ProceduralOutputCache.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/ProceduralMaterials/Testing/ProceduralTestSupport.h"
#include "Runtime/Streaming/DownloadCache.h"

using namespace ProceduralKit;

namespace
{
// A download cache in a temporary folder for the test's lifetime.
class OutputCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = &StartProceduralTests();
        FinishAllWork();
        // A ninth sample would reallocate the vector and leave the earlier references dangling;
        // the longest test here makes four.
        samples.reserve(8); // Make hands out references
        // The current cache is released before the root changes, and the folder is selected after
        // it, so "Shared" is set up under the temporary root.
        ReleaseDownloadCache();
        SetApplicationFolderRoot(root.Path());
        GetDownloadCache().SelectFolder("Shared", 1ull << 30, false);
        GetDownloadCache().GetCurrent()->WaitForScan();
    }
    void TearDown() override
    {
        // Goes from the last sample to the first, because all of them share the first one's
        // archive. With four samples, 3, 2 and 1 have the pointer cleared before Destroy, and
        // sample 0 goes last with the archive still set.
        for (size_t i = samples.size(); i-- > 0;)
        {
            if (i > 0)
                samples[i].archive = nullptr; // the first one's, destroyed with it
            samples[i].Destroy();
        }
        // Outstanding work is finished before the cache is released and the root is reset.
        FinishAllWork();
        ReleaseDownloadCache();
        SetApplicationFolderRoot("");
    }
    // Creates a sample with the given load behaviour and waits for its work, so the files and
    // flags can be checked as soon as it returns. The fixed hash is what makes successive samples
    // share one cache folder. The first call passes a null archive and later calls pass on the one
    // the first sample holds.
    SampleMaterial& Make(int32_t behavior)
    {
        SampleOptions options;
        options.behavior = behavior;
        options.hash = 42;
        options.archive = samples.empty() ? nullptr : samples.front().archive;
        samples.push_back(MakeSampleMaterial(options));
        FinishAllWork();
        return samples.back();
    }
    // Each output has its own file in the material's folder, named by the output's UID.
    std::string FileOf(const SampleMaterial& sample, uint32_t uid)
    {
        return std::string(GetOutputCacheFolder(*sample.material)) + "/" + std::to_string(uid) + ".cache";
    }

    TemporaryFolder root;
    RecordingGfxDevice* device = nullptr;
    std::vector<SampleMaterial> samples;
};
} // namespace

TEST_F(OutputCache, FirstRunWritesSecondRestoresAndADamagedFileIsGeneratedAgain)
{
    SampleMaterial& first = Make(ProceduralMaterial::kLoadLinkEarlyCached);
    const std::string folder(GetOutputCacheFolder(*first.material));
    EXPECT_EQ(std::filesystem::path(folder).filename(), "42000000000000000");
    EXPECT_TRUE(std::filesystem::exists(folder + "/__info"));
    const std::string diffuseFile = FileOf(first, kSampleDiffuseUID);
    ASSERT_TRUE(std::filesystem::exists(diffuseFile));
    EXPECT_TRUE(std::filesystem::exists(FileOf(first, kSampleHeightUID)));
    // The flag marks a material that saved its outputs in this run, which is why the restored one
    // below must not have it.
    EXPECT_TRUE(first.material->HasFlag(ProceduralMaterial::kFlagOutputsCached));
    const auto fullSize = std::filesystem::file_size(diffuseFile);
    // A 24-byte header and 16x16 pixels of 4 bytes: 24 + 1024 = 1048.
    EXPECT_EQ(fullSize, 24u + 16u * 16u * 4u);

    // Restored without computing: nothing is saved again, the pixels are the same.
    SampleMaterial& second = Make(ProceduralMaterial::kLoadLinkEarlyCached);
    EXPECT_FALSE(second.material->HasFlag(ProceduralMaterial::kFlagOutputsCached));
    EXPECT_EQ(second.diffuse->GetUploadState(), ProceduralTexture::kUploadGenerated);
    EXPECT_EQ(UploadedPixels(*device, *second.diffuse), UploadedPixels(*device, *first.diffuse));
    // A restore must also leave no input waiting to be applied, just as a real computation would.
    for (SubstanceInput& input : second.material->GetInputs())
        EXPECT_EQ(input.flags & kInputNeedsApply, 0u);

    // A short file is deleted and the output generated and written again.
    std::filesystem::resize_file(diffuseFile, fullSize - 100);
    // The file is now 948 bytes: its header is whole but 100 bytes of pixels are gone. The check
    // on the size below shows that it was written anew at 1048.
    SampleMaterial& third = Make(ProceduralMaterial::kLoadLinkEarlyCached);
    EXPECT_TRUE(third.material->HasFlag(ProceduralMaterial::kFlagOutputsCached));
    EXPECT_EQ(std::filesystem::file_size(diffuseFile), fullSize);
    EXPECT_EQ(UploadedPixels(*device, *third.diffuse), KitPixels(kSampleDiffuseUID));

    // A file of another layout version is refused and replaced in the same way.
    {
        // Opening for both reading and writing keeps the rest of the file, so only the four
        // version bytes at offset 4 change. The inner scope closes the stream, which puts the
        // bytes in the file before the next material reads it.
        std::fstream file(diffuseFile, std::ios::in | std::ios::out | std::ios::binary);
        const uint32_t version = 7;
        file.seekp(4);
        file.write(reinterpret_cast<const char*>(&version), 4);
    }
    SampleMaterial& fourth = Make(ProceduralMaterial::kLoadLinkEarlyCached);
    EXPECT_TRUE(fourth.material->HasFlag(ProceduralMaterial::kFlagOutputsCached));
    EXPECT_EQ(UploadedPixels(*device, *fourth.diffuse), KitPixels(kSampleDiffuseUID));
}

// The output is still generated and uploaded; only the info file and the cached flag must be
// missing.
TEST_F(OutputCache, AMaterialThatDoesNotCacheNeverTouchesTheCache)
{
    SampleMaterial& plain = Make(ProceduralMaterial::kLoadLinkEarly);
    EXPECT_EQ(plain.diffuse->GetUploadState(), ProceduralTexture::kUploadGenerated);
    EXPECT_FALSE(std::filesystem::exists(std::string(GetOutputCacheFolder(*plain.material)) + "/__info"));
    EXPECT_FALSE(plain.material->HasFlag(ProceduralMaterial::kFlagOutputsCached));
}

// Builds one valid file in memory, then changes one byte or cuts the length for each case, so a
// refusal can be traced to a single field.
TEST(OutputCacheFile, RefusesWhatItsRecordDoesNotDescribe)
{
    StartProceduralTests();
    // The file is 24 + 64 = 88 bytes. The header has the magic at 0, the version at 4, the two
    // sides at 12 and 14, the mip count at 18 and the data size at 20.
    std::vector<uint8_t> good(24 + 4 * 4 * 4, 0x5A);
    const uint32_t magic = kOutputCacheMagic, version = kOutputCacheVersion, bytes = 64;
    const uint16_t side = 4;
    std::memcpy(good.data(), &magic, 4);
    std::memcpy(good.data() + 4, &version, 4);
    std::memset(good.data() + 8, 0, 12);
    std::memcpy(good.data() + 12, &side, 2);
    std::memcpy(good.data() + 14, &side, 2);
    good[18] = 1;
    std::memcpy(good.data() + 20, &bytes, 4);
    struct Case
    {
        const char* name;
        size_t at;
        int value; // -1: cut to `at`
        bool ok;
    };
    // The first case writes the byte that is already there, which checks that the untouched file
    // is accepted. The sizes 65 and 63 lie just either side of the true 64; 80 bytes cut into the
    // pixels and 10 into the header.
    const Case cases[] = {{"as written", 0, 'Z', true},     {"magic", 0, 'Y', false},  {"version", 4, 2, false},
                          {"size too large", 20, 65, false}, {"size too small", 20, 63, false}, {"short", 80, -1, false},
                          {"no header", 10, -1, false},     {"mip count beyond the chain", 18, 3, false}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> file = good;
        if (c.value < 0)
            file.resize(c.at);
        else
            file[c.at] = uint8_t(c.value);
        // Zeroed first, so that the buffer test below is meaningful when the parser refuses the
        // file without setting one.
        SubstanceOutput output{};
        EXPECT_EQ(ParseOutputCacheBytes(file.data(), file.size(), TextureFormat(4), output), c.ok) << c.name;
        if (output.buffer)
            SubstanceSystem::OnFree(output.buffer);
    }
}
