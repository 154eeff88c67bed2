#include "Runtime/GfxDevice/opengles/Fuzz/GlslTextFuzz.h"

#include "Runtime/GfxDevice/opengles/GlslFogPatch.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

void FuzzGlslText(const uint8_t* data, size_t size)
{
    const EngineString text(reinterpret_cast<const char*>(data), size);
    EngineString vertexBlock, fragmentBlock, rest, remainder;
    ExtractShaderBlock(vertexBlock, "VERTEX", text, &rest);
    ExtractShaderBlock(fragmentBlock, "FRAGMENT", rest, &remainder);
    const EngineString vertexText = remainder + vertexBlock;
    const EngineString fragmentText = remainder + fragmentBlock;
    (void)GetGLSLVersion(vertexText);
    (void)SkipGLSLPreamble(fragmentText, 0);
    (void)InsertFragmentPrecision(fragmentText, true);
    for (int mode = 1; mode <= 3; ++mode)
        for (bool colorForm : {false, true})
        {
            EngineString vertex = vertexText, fragment = fragmentText;
            (void)HasRoomForFogVaryings(vertex, 8);
            (void)PatchGLSLFog(vertex, fragment, mode, colorForm);
        }
}

#ifdef ZANTH_FUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGlslText(data, size);
    return 0;
}
#endif
