// Shader text through the whole front end: the first byte picks the renderer, the rest is the text.

#include <fstream>
#include <sstream>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Runtime/Shaders/ParserShader.h"
#include "Runtime/Shaders/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderParseErrors.h"

// Engine memory is set up before the seeds and inputs below build or parse anything.
void ZanthFuzzInitialize() { EnsureEngineMemoryInitialized(); }

namespace
{
void AddShader(FuzzSeeds& seeds, const char* name, int renderer, const std::string& text)
{
    // The renderer becomes one leading byte, which ZanthFuzzOneInput splits off again.
    seeds.Add(name, std::string(1, char(renderer)) + text);
}
} // namespace

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    std::ifstream fixture(std::string(ZANTH_SOURCE_DIR) + "/Runtime/Shaders/Tests/Data/FullFeature.shader",
                          std::ios::binary);
    std::stringstream text;
    // When the fixture cannot be opened no characters are copied and text stays empty, so both
    // full-feature seeds shrink to their renderer byte.
    text << fixture.rdbuf();
    AddShader(seeds, "full-feature-gles20", kShaderRendererGLES20, text.str());
    AddShader(seeds, "full-feature-gles30", kShaderRendererGLES30, text.str());
    AddShader(seeds, "small", kShaderRendererGLES20,
              "Shader \"Small\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n"
              "SubShader { Pass { SetTexture [_MainTex] { combine texture * primary } } }\n"
              "Fallback \"Diffuse\" }\n");
    AddShader(seeds, "directives", kShaderRendererGLES20,
              "#LINE 40\nShader \"D\" {\n#warning look\nSubShader { UsePass \"Other/BASE\" GrabPass { \"_Grab\" } }\n}\n");
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    // Without a first byte there is no renderer to read, and size - 1 below would wrap to a huge
    // length.
    if (size == 0)
        return 0;
    ShaderParseErrors errors;
    // The remainder keeps the renderer within 0 to 19, so a first byte of 23 picks 3. The text is
    // passed with its length because nothing here adds a terminating zero.
    ParserShader* shader = ParseShaderTextToTree(reinterpret_cast<const char*>(data + 1), size - 1, data[0] % 20, errors);
    DestroyParserShader(shader);
    return 0;
}
