// libFuzzer entry: JPEG bytes into a texture. Built with the fuzzing flags; the engine is started once.
#include "Runtime/Textures/Fuzz/ImageDecodeFuzz.h"
#include "Runtime/Textures/Fuzz/FuzzEngineStart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTexturesForFuzzing();
    FuzzJPEGDecode(data, size);
    return 0;
}
