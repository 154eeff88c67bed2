// The fuzz targets' seeds run as ordinary tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

int FuzzBackendInbound(const std::uint8_t* data, std::size_t size);
int FuzzBackendMultipart(const std::uint8_t* data, std::size_t size);

namespace
{
// Each file of the folder is one whole input, read as raw bytes and given to the target once. The
// target must return 0; a crash ends the test program.
void Replay(const char* folder, int (*target)(const std::uint8_t*, std::size_t))
{
    const std::filesystem::path path = std::filesystem::path(ZANTH_FUZZ_SEEDS_DIR) / folder;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path))
    {
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        const std::string data = bytes.str();
        // Names the seed file in a failure, which the loop alone would not show.
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(target(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 0);
        ++count;
    }
    // An empty folder would otherwise pass without running the target at all.
    EXPECT_GT(count, 0u);
}

TEST(BackendServerFuzzSeeds, Inbound) { Replay("Inbound", FuzzBackendInbound); }
TEST(BackendServerFuzzSeeds, Multipart) { Replay("Multipart", FuzzBackendMultipart); }
} // namespace
