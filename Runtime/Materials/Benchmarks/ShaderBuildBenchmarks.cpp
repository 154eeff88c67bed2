// The cost of building the runtime shader of a shader text (subshader, pass state, two program
// variants compiled on the recording device, validation) beside parsing the same text alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Shaders/ParserShader.h"
#include "Runtime/Shaders/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderParseErrors.h"

namespace
{
// One stage pair of a "!!GLES3" program; the tinted one has two more uniforms.
std::string Program(bool tinted)
{
    // Both stages share one text and are told apart by the VERTEX and FRAGMENT defines. The
    // escaped quotes at the start and end belong to the result, because the program sits in the
    // shader text as a quoted string.
    std::string text = "\"!!GLES3\n#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                       "in mediump vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n"
                       "uniform highp vec4 _MainTex_ST;\nout mediump vec2 uv;\nvoid main() {\n"
                       "  uv = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n"
                       "  gl_Position = glstate_matrix_mvp * _glesVertex;\n}\n#endif\n#ifdef FRAGMENT\n"
                       "uniform sampler2D _MainTex;\nuniform lowp vec4 _Color;\n";
    // These declarations and the mix line further down go together: the body of the tinted variant
    // uses both uniforms.
    if (tinted)
        text += "uniform lowp vec4 _Tint;\nuniform mediump float _TintAmount;\n";
    text += "in mediump vec2 uv;\nout lowp vec4 _glesFragColor;\nvoid main() {\n"
            "  lowp vec4 c = texture(_MainTex, uv) * _Color;\n";
    if (tinted)
        text += "  c.rgb = mix(c.rgb, _Tint.rgb, _TintAmount);\n";
    return text + "  _glesFragColor = c;\n}\n#endif\n\"";
}

// About 80 lines: properties, one subshader with tags and one pass with its state and a program of
// two variants (plain and keyword "TINT_ON").
const std::string& ShaderText()
{
    // Built once on the first call and then shared by reference, so assembling the text is not
    // repeated. The blend factors in square brackets name the properties declared above them,
    // which makes the pass state depend on material values.
    static const std::string text =
        "Shader \"Bench/TwoVariants\" {\n"
        "  Properties {\n"
        "    _MainTex (\"Base\", 2D) = \"white\" {}\n"
        "    _Color (\"Colour\", Color) = (1, 1, 1, 1)\n"
        "    _Tint (\"Tint\", Color) = (1, 0.5, 0, 1)\n"
        "    _TintAmount (\"Tint amount\", Range(0, 1)) = 0.5\n"
        "    _SrcBlend (\"Source blend\", Float) = 5\n"
        "    _DstBlend (\"Destination blend\", Float) = 10\n"
        "  }\n"
        "  SubShader {\n"
        "    Tags { \"Queue\" = \"Transparent\" \"IgnoreProjector\" = \"True\" \"RenderType\" = \"Transparent\" }\n"
        "    LOD 200\n"
        "    Pass {\n"
        "      Name \"BASE\"\n"
        "      Tags { \"LightMode\" = \"Always\" }\n"
        "      Cull Off\n"
        "      ZWrite Off\n"
        "      ZTest LEqual\n"
        "      Blend [_SrcBlend] [_DstBlend]\n"
        "      ColorMask RGB\n"
        "      Program \"vp\" {\n"
        "        SubProgram \"gles3 \" {\n" + Program(false) + "\n        }\n"
        "        SubProgram \"gles3 \" {\n"
        "          Keywords { \"TINT_ON\" }\n" + Program(true) + "\n        }\n"
        "      }\n"
        "    }\n"
        "  }\n"
        "  Fallback Off\n"
        "}\n";
    return text;
}

// Each benchmark calls this before its timed loop, and the library may run a benchmark function
// several times while it settles on an iteration count, so it has to bear repeated calls.
void StartEngine()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                   &kMeshesModule, &kMaterialsModule};
    StartEngineForTests(kModules);
    // A function-local static, so repeated calls install the same device again instead of creating
    // another. It is never deleted and lasts as long as the process.
    static RecordingGfxDevice* device = new RecordingGfxDevice();
    SetGfxDevice(device);
}

void BM_ParseShaderTextAlone(benchmark::State& state)
{
    StartEngine();
    const std::string& text = ShaderText();
    for (auto _ : state)
    {
        // A new error list for each iteration, so nothing carries over from one parse to the next.
        ShaderParseErrors errors;
        ParserShader* tree = ParseShaderTextToTree(text.c_str(), text.size(), kShaderRendererGLES30, errors);
        benchmark::DoNotOptimize(tree);
        // Freeing the tree is part of the measured time; leaving it out would let memory grow by
        // one tree per iteration.
        DestroyParserShader(tree);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseShaderTextAlone);

// What a shader asset does with its text on load: parse, build, validate and choose its subshader.
void BM_BuildRuntimeShaderOfText(benchmark::State& state)
{
    StartEngine();
    // Converted once outside the loop, so that the copy into an engine string is not measured.
    const EngineString text(ShaderText().c_str());
    // One shader object takes the text again and again, so from the second iteration on the time
    // is that of setting text on a shader that already has some.
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    for (auto _ : state)
    {
        shader->SetScriptText(text);
        // A text that fails to build would give a meaningless time. SkipWithError only marks the
        // run, so the loop must be left explicitly.
        if (!shader->IsSupported())
        {
            state.SkipWithError("the shader did not build");
            break;
        }
    }
    // Counted in the same way as in the parse benchmark, so the two rates can be compared
    // directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["lines"] = double(std::count(ShaderText().begin(), ShaderText().end(), '\n'));
    Object::DestroyObject(shader);
}
BENCHMARK(BM_BuildRuntimeShaderOfText);
} // namespace
