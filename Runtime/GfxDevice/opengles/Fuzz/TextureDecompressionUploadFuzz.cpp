// Compressed level data from a texture file through the software decoding the device uses for formats the
// driver cannot sample: one format selector byte, width and height bytes, then the block data.

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Runtime/GfxDevice/opengles/TextureUploadGLES30.h"

namespace
{
const TextureFormat kFormats[] = {DXT1,       DXT3,     DXT5,     PVRTC_RGB2, PVRTC_RGBA2, PVRTC_RGB4, PVRTC_RGBA4,
                                  ETC_RGB4,   ATC_RGB4, ETC2_RGB, ETC2_RGBA1, ETC2_RGBA8,  EAC_R};
}

void ZanthFuzzInitialize() { EnsureEngineMemoryInitialized(); }

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    std::vector<uint8_t> dxt5 = {2, 4, 4, 128, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x04, 0, 0, 0, 0, 0, 0};
    seeds.Add("dxt5-block", dxt5.data(), dxt5.size());
    std::vector<uint8_t> pvrtc(3 + 32);
    pvrtc[0] = 6;
    pvrtc[1] = pvrtc[2] = 8;
    for (size_t i = 3; i < pvrtc.size(); ++i)
        pvrtc[i] = uint8_t(i * 37 + 11);
    seeds.Add("pvrtc-8x8", pvrtc.data(), pvrtc.size());
    const uint8_t truncated[] = {0, 13, 7, 1, 2, 3};
    seeds.Add("dxt1-truncated-odd-size", truncated, sizeof(truncated));
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const TextureFormat format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
    const int width = 1 + data[1] % 64, height = 1 + data[2] % 64;
    const int rw = (width + 3) & ~3, rh = (height + 3) & ~3;
    std::vector<uint8_t> rgba(size_t(rw) * size_t(rh) * 4);
    (void)DecompressToRGBA32GLES30(format, width, height, data + 3, int64_t(size - 3), rw, rh, rgba.data());
    return 0;
}
