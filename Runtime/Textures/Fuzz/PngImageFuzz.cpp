// PNG bytes from outside decoded into a texture.

#include <algorithm>
#include <string>
#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Runtime/Textures/Fuzz/FuzzEngineStart.h"
#include "Runtime/Textures/Fuzz/ImageDecodeFuzz.h"
#include "Runtime/Pixels/ImageCodecs.h"
#include "Runtime/Pixels/ImageReference.h"

void ZanthFuzzInitialize() { StartTexturesForFuzzing(); }

// The engine's own encoder output, whole, cut at several points and with single bytes flipped.
void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    for (TextureFormat format : {RGBA32, RGB24})
    {
        Image image(9, 7, format);
        // Bytes step by 5 and wrap at 256, so i = 52 gives 260 - 256 = 4, and the pixels are not
        // one flat colour.
        for (int i = 0; i < 9 * 7 * GetBytesFromTextureFormat(format); ++i)
            image.GetImageData()[i] = uint8_t(i * 5);
        DynamicArray<uint8_t> encoded(kMemTempAlloc);
        if (!ConvertImageToPNGBuffer(image, encoded))
            continue;
        std::vector<uint8_t> whole(encoded.begin(), encoded.end());
        std::string prefix = "f" + std::to_string(int(format)) + "-";
        seeds.Add(prefix + "whole", whole.data(), whole.size());
        // A PNG's signature ends at byte 8 and its header chunk at byte 33, so the first two cuts
        // fall on those borders; the others fall in the middle and one byte before the end.
        for (size_t cut : {size_t(8), size_t(33), whole.size() / 2, whole.size() - 1})
            seeds.Add(prefix + "cut-" + std::to_string(cut), whole.data(), std::min(cut, whole.size()));
        // The + 1 keeps the step above zero. A file of 200 bytes steps by 200 / 7 + 1 = 29, so
        // bytes 16, 45, 74 and so on to 190 are flipped, one in each seed.
        for (size_t at = 16; at < whole.size(); at += whole.size() / 7 + 1)
        {
            std::vector<uint8_t> flipped = whole;
            flipped[at] ^= 0xFF;
            seeds.Add(prefix + "flip-" + std::to_string(at), flipped.data(), flipped.size());
        }
    }
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    FuzzPNGDecode(data, size);
    return 0;
}
