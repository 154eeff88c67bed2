// A Metal program text from a shader asset: compiled by the layer (its entry points found by name), its
// interface read (uniform members, textures, vertex inputs) and its fog variants patched and compiled.

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Platform/Metal/MetalRecording.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalGlobals.h"

// No GfxDeviceMetal is constructed in this target, so the device and the descriptor class table,
// which its constructor would put in the globals, are set by hand. Engine memory comes first
// because what follows, including the engine string built for each input, may allocate from it.
void ZanthFuzzInitialize()
{
    EnsureEngineMemoryInitialized();
    GetMetalGlobals().device = MTLCreateSystemDefaultDevice();
    LoadMetalClasses(&MTLFrameworkBundle());
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    seeds.Add("vertex-program",
              "metal_vs\n#include <metal_stdlib>\nusing namespace metal;\nstruct xlatMtlShaderInput {\n  float4 "
              "_glesVertex [[attribute(0)]];\n  float4 _glesColor [[attribute(2)]];\n};\nstruct xlatMtlShaderOutput "
              "{\n  float4 gl_Position [[position]];\n};\nstruct xlatMtlShaderUniform {\n  float4x4 glstate_matrix_mvp;\n"
              "  half4 _Color;\n};\nvertex xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], "
              "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])\n{\n  xlatMtlShaderOutput _mtl_o;\n  "
              "_mtl_o.gl_Position = _mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex;\n  return _mtl_o;\n}\n");
    seeds.Add("fragment-program",
              "metal_fs\n#include <metal_stdlib>\nusing namespace metal;\nstruct xlatMtlShaderInput {\n  float2 uv;\n};\n"
              "struct xlatMtlShaderOutput {\n  half4 _glesFragData_0 [[color(0)]];\n};\nstruct xlatMtlShaderUniform {\n"
              "  float _Cutoff;\n};\nfragment xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], "
              "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]], texture2d<half> _MainTex [[texture(0)]], sampler "
              "_mtlsmp__MainTex [[sampler(0)]])\n{\n  xlatMtlShaderOutput _mtl_o;\n  _mtl_o._glesFragData_0 = "
              "_MainTex.sample(_mtlsmp__MainTex, _mtl_i.uv);\n  return _mtl_o;\n}\n");
    // Indices too large for their types: the texture index and the first attribute index exceed 64
    // bits, and 4294967297 is 2^32 + 1, which would become 1 if it were cut to 32 bits.
    seeds.Add("huge-units", "metal_fs\ntexture2d<half> t [[texture(99999999999999999999)]]\nfloat4 v "
                            "[[attribute(88888888888888888888)]] _glesVertex [[attribute(4294967297)]]");
    // Has a stage prefix like the full programs, but its function is called other instead of
    // xlatMtlMain.
    seeds.Add("no-entry", "metal_vs\nvertex void other() {}\n");
    // Stops right after the underscore, where the longer seeds go on with vs or fs.
    seeds.Add("short", "metal_");
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    // Built from pointer and length because the fuzz data has no terminating zero and may hold
    // zero bytes in the middle.
    const EngineString text(reinterpret_cast<const char*>(data), size);
    CreateGpuProgramOutput output;
    GpuProgramMetal* program = CreateGpuProgramMetal(text, &output);
    for (int fogMode = 1; fogMode <= 3; ++fogMode)
        (void)program->GetFunctionForFog(fogMode);
    // Each input frees its own program, so nothing piles up over a long run.
    delete program;
    return 0;
}
