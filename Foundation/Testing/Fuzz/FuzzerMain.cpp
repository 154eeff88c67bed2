// The libFuzzer entry points of a fuzz target. With ZANTH_FUZZ_WRITE_SEEDS=<folder> in the environment the
// program writes its seeds there and exits (scripts/fuzz makes the starting corpus so).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <sanitizer/lsan_interface.h>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"

// The script runtime's collector, in the targets that link it (weak: the driver links into every target).
extern "C" __attribute__((weak)) int GC_is_heap_ptr(const void*);
extern "C" __attribute__((weak)) void* GC_least_plausible_heap_addr;
extern "C" __attribute__((weak)) void* GC_greatest_plausible_heap_addr;

namespace
{
// The leak checker does not scan the collector's heap, where managed objects hold the only references to
// their native records: the heap's blocks are handed to it as root regions after every input. The blocks
// are looked at each time, not only when the heap's size changes: the blocks after the first of a free
// stretch read as outside the heap, and an object allocated there later leaves the size as it was.
class CollectorHeapRoots
{
public:
    void Update()
    {
        if (&GC_is_heap_ptr == nullptr || &GC_least_plausible_heap_addr == nullptr || &GC_greatest_plausible_heap_addr == nullptr)
            return;
        const uintptr_t low = uintptr_t(GC_least_plausible_heap_addr) & ~(kBlock - 1);
        const uintptr_t high = uintptr_t(GC_greatest_plausible_heap_addr);
        m_Found.clear();
        uintptr_t runStart = 0;
        for (uintptr_t block = low; block < high; block += kBlock)
        {
            const bool inHeap = GC_is_heap_ptr(reinterpret_cast<const void*>(block)) != 0;
            if (inHeap && runStart == 0)
                runStart = block;
            else if (!inHeap && runStart != 0)
            {
                m_Found.emplace_back(runStart, block - runStart);
                runStart = 0;
            }
        }
        if (runStart != 0)
            m_Found.emplace_back(runStart, high - runStart);
        if (m_Found == m_Regions)
            return;
        for (const auto& [begin, size] : m_Regions)
            __lsan_unregister_root_region(reinterpret_cast<const void*>(begin), size);
        m_Regions.swap(m_Found);
        for (const auto& [begin, size] : m_Regions)
            __lsan_register_root_region(reinterpret_cast<const void*>(begin), size);
    }

private:
    // The collector's heap block.
    static constexpr uintptr_t kBlock = 4096;
    std::vector<std::pair<uintptr_t, size_t>> m_Regions;
    std::vector<std::pair<uintptr_t, size_t>> m_Found;
};

CollectorHeapRoots s_CollectorHeapRoots;
} // namespace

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
    s_CollectorHeapRoots.Update();
    return 0;
}

// libFuzzer looks for leaks right after an input returns, so the roots are brought up to date before.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int result = ZanthFuzzOneInput(data, size);
    s_CollectorHeapRoots.Update();
    return result;
}
