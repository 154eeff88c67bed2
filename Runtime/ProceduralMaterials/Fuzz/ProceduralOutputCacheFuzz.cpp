// The reader of procedural output cache files over any bytes, for the formats procedural textures have.

#include <cstring>

#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Runtime/ProceduralMaterials/ProceduralOutputCache.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

void ZanthFuzzInitialize() { EnsureEngineMemoryInitialized(); }

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    // A header of 24 bytes, 16 for the 2 x 2 level and 4 for the 1 x 1 level: 44 in all, of which
    // the last 20 are the pixel size stored at offset 20.
    std::vector<uint8_t> file(24 + 2 * 2 * 4 + 4, 0x33);
    const uint32_t magic = kOutputCacheMagic, version = kOutputCacheVersion, bytes = 20;
    const uint16_t side = 2;
    std::memcpy(file.data(), &magic, 4);
    std::memcpy(file.data() + 4, &version, 4);
    // Clears offsets 8 to 19 first, as the sides and the level count are then written inside that
    // range.
    std::memset(file.data() + 8, 0, 12);
    std::memcpy(file.data() + 12, &side, 2);
    std::memcpy(file.data() + 14, &side, 2);
    file[18] = 2;
    std::memcpy(file.data() + 20, &bytes, 4);
    seeds.Add("rgba-2x2-two-levels", file.data(), file.size());
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    for (int format : {4, 32, 33})
    {
        // Zeroed for each format, so no buffer carries over; an accepted file's buffer is released
        // here.
        SubstanceOutput output{};
        if (ParseOutputCacheBytes(data, size, TextureFormat(format), output))
            SubstanceSystem::OnFree(output.buffer);
    }
    return 0;
}
