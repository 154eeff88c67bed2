// Replays a fuzz target without a fuzzer: first the seeds its own function makes, then every file named
// on the command line or found below a folder named there (the inputs that once broke the reader).
//   zanth_fuzz_<name>_replay [--write-seeds <folder>] [file or folder ...]
// With --write-seeds the seeds are written as files and nothing is run.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"

namespace
{
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RunOne(const std::vector<uint8_t>& bytes)
{
    // A copy of exactly the input's size, so a read past its end shows under the address sanitizer.
    std::vector<uint8_t> exact(bytes);
    exact.shrink_to_fit();
    ZanthFuzzOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
}
} // namespace

int main(int argc, char** argv)
{
    ZanthFuzzInitialize();
    FuzzSeeds seeds;
    ZanthFuzzSeeds(seeds);
    if (argc >= 3 && std::strcmp(argv[1], "--write-seeds") == 0)
    {
        if (!WriteFuzzSeeds(seeds, argv[2]))
        {
            std::fprintf(stderr, "could not write the seeds into %s\n", argv[2]);
            return 1;
        }
        std::printf("wrote %zu seeds into %s\n", seeds.All().size(), argv[2]);
        return 0;
    }
    QuietFuzzLogging();
    for (const FuzzSeeds::Seed& seed : seeds.All())
        RunOne(seed.bytes);

    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i)
    {
        std::error_code error;
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path, error))
        {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        }
        else if (std::filesystem::exists(path, error))
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files)
        RunOne(ReadWholeFile(file));
    std::printf("replayed %zu seeds and %zu inputs\n", seeds.All().size(), files.size());
    return 0;
}
