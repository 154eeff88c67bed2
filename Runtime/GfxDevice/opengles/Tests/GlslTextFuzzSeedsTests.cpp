/*
 * Reads the entries of the seed folder as raw bytes and hands them to FuzzGlslText, then makes one
 * call with no text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/GfxDevice/opengles/Fuzz/GlslTextFuzz.h"

namespace
{
// The fuzzer's seeds run through the same entry in every test run.
TEST(GlslTextFuzzSeeds, EverySeedRunsThrough)
{
    const std::filesystem::path folder = ZANTH_GLES_FUZZ_SEEDS;
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        FuzzGlslText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++seeds;
    }
    // A folder with too few files would let the loop pass while testing little.
    EXPECT_GE(seeds, 4);
    FuzzGlslText(nullptr, 0);
}
} // namespace
