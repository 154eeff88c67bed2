/*
 * Feeds a table of fixed-function settings through the whole path to a linked program. Each case
 * becomes texture units and inputs, BuildFixedFunctionState turns these into a key, and the two
 * generators write GLSL from the key. The driver then compiles both texts, and
 * FixedFunctionProgramGLES links them if both compile. No text is compared here: the driver's
 * verdict is the test.
 */
#include <gtest/gtest.h>

#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionGLES.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GLESStateCaches.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"

namespace
{
// The cases fill this by position, so a field moved or inserted here shifts the values of each
// case.
struct KeyCase
{
    const char* name;
    bool lighting;
    bool separateSpecular;
    int colorMaterial;
    int lightCount;
    // 0 is a spot light, 1 a directional and 2 a point light; only the first lightCount entries
    // matter.
    int lightTypes[4];
    int fogMode;
    int alphaFunc;
    int stages;
    // One mode per stage; among those used, 1 is sphere map, 2 object space and 4 cube reflection.
    int texGen[2];
    bool cube[2];
    bool matrix[2];
    bool noVertexColor;
};

class FixedFunctionCompile : public GLES30DeviceTest
{
};

// Every shape of key the generator knows gives texts the driver compiles and links.
TEST_F(FixedFunctionCompile, GeneratedProgramsLink)
{
    // Empty or short braces leave the remaining entries zero, so {1, 2} for the light types means
    // 1, 2, 0, 0.
    const KeyCase cases[] = {
        {"unlit colour", false, false, 0, 0, {}, 0, 0, 0, {}, {}, {}, false},
        {"constant colour", false, false, 0, 0, {}, 0, 0, 0, {}, {}, {}, true},
        {"two directional", true, false, 0, 2, {1, 1}, 0, 0, 0, {}, {}, {}, false},
        {"spot point specular", true, true, 2, 3, {0, 2, 1}, 0, 0, 0, {}, {}, {}, false},
        {"emission material, no lights", true, false, 1, 0, {}, 0, 0, 0, {}, {}, {}, false},
        {"linear fog", false, false, 0, 0, {}, 1, 0, 1, {0}, {}, {}, false},
        {"exp2 fog, alpha greater", false, false, 0, 0, {}, 3, 5, 1, {0}, {}, {}, false},
        {"alpha never", false, false, 0, 0, {}, 0, 1, 1, {0}, {}, {}, false},
        {"sphere map and object space", false, false, 0, 0, {}, 2, 0, 2, {1, 2}, {}, {}, false},
        {"cube reflection", true, false, 0, 1, {2}, 0, 0, 1, {4}, {true}, {}, false},
        {"cube without matrix", false, false, 0, 0, {}, 0, 0, 1, {0}, {true}, {}, false},
        {"projected matrix", false, false, 0, 0, {}, 0, 0, 2, {0, 3}, {}, {true, false}, false},
    };
    ConstantBuffersGLES constantBuffers;
    for (const KeyCase& c : cases)
    {
        TextureUnitState units[2];
        // Both units are always filled in, also for cases with fewer stages; stageCount decides
        // how many the key takes from them.
        for (int i = 0; i < 2; ++i)
        {
            units[i].colorCombiner = units[i].alphaCombiner = 0x01010100u; // texture times previous
            units[i].textureTarget = c.cube[i] ? 4 : 2;
            units[i].SetTexGen(c.texGen[i]);
            // A case with a matrix gets a projected one, so this table covers no plain matrix.
            units[i].identityMatrix = !c.matrix[i];
            units[i].projectedMatrix = c.matrix[i];
        }
        FixedFunctionInputs inputs;
        inputs.lighting = c.lighting;
        inputs.separateSpecular = c.separateSpecular;
        inputs.colorMaterial = c.colorMaterial;
        inputs.lightCount = c.lightCount;
        inputs.lightTypes = c.lightTypes;
        inputs.fogMode = c.fogMode;
        inputs.alphaFunc = c.alphaFunc;
        inputs.stageCount = c.stages;
        inputs.units = units;
        inputs.noVertexColor = c.noVertexColor;
        FixedFunctionState key;
        BuildFixedFunctionState(inputs, key);
        EngineString vertex, fragment;
        // Both texts are for the same GLSL version, as ES 3.00 shaders do not link with ES 1.00
        // ones.
        GenerateFixedFunctionVertexGLSL(vertex, key, 300);
        GenerateFixedFunctionFragmentGLSL(fragment, key, 300);

        // A fresh capture for each case: the first entry is shown for a vertex failure and the
        // last for a fragment failure, with the generated text after it.
        LogCapture log;
        const GLuint vs = gGL.glCreateShader(GL_VERTEX_SHADER);
        const GLuint fs = gGL.glCreateShader(GL_FRAGMENT_SHADER);
        const bool vertexOk = CompileGLSLShader(vs, 0, vertex.c_str());
        const bool fragmentOk = CompileGLSLShader(fs, 1, fragment.c_str());
        EXPECT_TRUE(vertexOk) << c.name << "\n" << (log.Count() ? log.Entries()[0].message : "") << vertex;
        EXPECT_TRUE(fragmentOk) << c.name << "\n" << (log.Count() ? log.Entries().back().message : "") << fragment;
        // Linking is tried only when both shaders compiled, so one bad text does not give a
        // second, misleading failure.
        if (vertexOk && fragmentOk)
        {
            FixedFunctionProgramGLES program(vs, fs, constantBuffers);
            EXPECT_NE(program.GetProgram(), 0u) << c.name;
        }
        // Runs for failed shaders too, after the program object has gone out of scope.
        gGL.glDeleteShader(vs);
        gGL.glDeleteShader(fs);
    }
}
} // namespace
