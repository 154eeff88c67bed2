// The libFuzzer entry points of a fuzz target. With ZANTH_FUZZ_WRITE_SEEDS=<folder> in the environment the
// program writes its seeds there and exits (scripts/fuzz makes the starting corpus so).

#include <cstdio>
#include <cstdlib>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ZanthFuzzInitialize();
    if (const char* folder = std::getenv("ZANTH_FUZZ_WRITE_SEEDS"))
    {
        FuzzSeeds seeds;
        ZanthFuzzSeeds(seeds);
        const bool written = WriteFuzzSeeds(seeds, folder);
        std::printf("wrote %zu seeds into %s\n", seeds.All().size(), folder);
        std::exit(written ? 0 : 1);
    }
    QuietFuzzLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ZanthFuzzOneInput(data, size);
}
