/*
 * Feeds the fuzzing entry points with their built-in seeds and with input files kept in a folder,
 * so known inputs run as ordinary tests. Each entry takes raw bytes and returns 0, and a crash
 * would end the test program.
 */
#include "Game/Backend/Fuzz/BackendFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
using Entry = int (*)(const uint8_t*, size_t);

void ReplayFolder(const std::string& name, Entry entry)
{
    std::filesystem::path folder = std::filesystem::path(ZANTH_BACKEND_FUZZ_SEEDS_DIR) / name;
    int count = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder))
    {
        std::ifstream in(file.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being read as a function
        // declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << file.path();
        ++count;
    }
    // An empty folder would otherwise pass without having tested anything.
    EXPECT_GT(count, 0);
}

// Prefix lengths go up in steps of 1 + size / 16, so a seed gives at most 16 of them: 100 bytes
// give steps of 7, from 0 to 98. Their results are ignored, since a cut input only has to be
// survived.
void ReplaySeeds(const std::vector<std::string>& seeds, Entry entry)
{
    for (const std::string& s : seeds)
    {
        EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(s.data()), s.size()), 0);
        // Every prefix too: inputs cut short are the common case.
        for (std::size_t n = 0; n < s.size(); n += 1 + s.size() / 16)
            entry(reinterpret_cast<const uint8_t*>(s.data()), n);
    }
}

TEST(BackendFuzzReplay, JsonSeedsAndKeptInputs)
{
    ReplaySeeds(GSJsonFuzzSeeds(), &GSJsonFuzzOneInput);
    ReplayFolder("json", &GSJsonFuzzOneInput);
}

TEST(BackendFuzzReplay, WebSocketFrameSeedsAndKeptInputs)
{
    ReplaySeeds(WebSocketFrameFuzzSeeds(), &WebSocketFrameFuzzOneInput);
    // The seed is picked by position, so the order of the seed list matters here and for index 2
    // below. The message count is that of the latest input alone, as it is 1 again after the
    // second one.
    std::string two = WebSocketFrameFuzzSeeds()[1];
    WebSocketFrameFuzzOneInput(reinterpret_cast<const uint8_t*>(two.data()), two.size());
    EXPECT_EQ(WebSocketFrameFuzzMessages(), 1); // one text message, then a ping and a close
    std::string fragmented = WebSocketFrameFuzzSeeds()[2];
    WebSocketFrameFuzzOneInput(reinterpret_cast<const uint8_t*>(fragmented.data()), fragmented.size());
    EXPECT_EQ(WebSocketFrameFuzzMessages(), 1);
    ReplayFolder("frame", &WebSocketFrameFuzzOneInput);
}
} // namespace
