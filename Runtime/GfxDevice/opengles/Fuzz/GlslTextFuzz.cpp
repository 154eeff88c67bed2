// A GLSL program text from a shader asset through every text step the programs apply before GL sees it:
// block extraction, fog patching in every mode and form, precision insertion.

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Runtime/GfxDevice/opengles/GlslFogPatch.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

void ZanthFuzzInitialize() { EnsureEngineMemoryInitialized(); }

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    seeds.Add("gles3-program", "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nvoid main() { gl_Position = "
                               "_glesVertex; }\n#endif\n#ifdef FRAGMENT\nout lowp vec4 _glesFragColor;\nvoid main() { "
                               "_glesFragColor = vec4(1.0); }\n#endif\n");
    seeds.Add("gles2-program", "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvarying vec4 v;\nvoid main(){gl_Position="
                               "_glesVertex;v=_glesVertex;}\n#endif\n#ifdef FRAGMENT\nvarying vec4 v;\nvoid main(){"
                               "gl_FragData[0]=v;}\n#endif\n");
    // Three conditionals open and one closes, so the VERTEX block is still two levels deep when
    // the text ends.
    seeds.Add("unterminated-blocks", "#ifdef VERTEX\n#if A\n#ifdef B\n#endif\nvoid main(){gl_Position=vec4(0.0);}");
    // The fragment block comes first and closes two more braces than it opens, while gl_Position
    // stands alone without an assignment.
    seeds.Add("position-without-statement",
              "#ifdef FRAGMENT\nvoid main(){gl_FragColor=vec4(1.0);}}}\n#endif\n#ifdef VERTEX\ngl_Position\n#endif\n");
    // Here the directives share one line with the code, and main has no parentheses.
    seeds.Add("directives-only", "#version\n#ifdef VERTEX #endif #ifdef FRAGMENT main { gl_FragColor } #endif");
}

// The fragment block is taken from what the vertex extraction left over. Text outside both blocks
// is put in front of each stage, as a shared #version line needs.
int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    const EngineString text(reinterpret_cast<const char*>(data), size);
    EngineString vertexBlock, fragmentBlock, rest, remainder;
    ExtractShaderBlock(vertexBlock, "VERTEX", text, &rest);
    ExtractShaderBlock(fragmentBlock, "FRAGMENT", rest, &remainder);
    const EngineString vertexText = remainder + vertexBlock;
    const EngineString fragmentText = remainder + fragmentBlock;
    (void)GetGLSLVersion(vertexText);
    (void)InsertFragmentPrecision(fragmentText, true);
    // Three modes in two forms give six runs. Each starts from fresh copies, so no patch works on
    // the output of another.
    for (int mode = 1; mode <= 3; ++mode)
        for (bool colorForm : {false, true})
        {
            EngineString vertex = vertexText, fragment = fragmentText;
            (void)HasRoomForFogVaryings(vertex, 8);
            (void)PatchGLSLFog(vertex, fragment, mode, colorForm);
        }
    // Results are dropped, since an input shows a problem by crashing or by a sanitizer report.
    return 0;
}
