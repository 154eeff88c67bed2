/*
 * Checks the Metal shader text generated for fixed-function states. A set of representative states
 * is compared with stored files byte for byte, and each text is also compiled and searched for its
 * two entry points. The other tests look for single lines that must or must not appear for a given
 * stage, lighting, fog or alpha setting, and the last one covers an unsupported combiner. All
 * states start zeroed, so a test sets only the fields it is about.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Foundation/Testing/LogCapture.h"
#include "Platform/Metal/MetalRecording.h"
#include "Runtime/GfxDevice/metal/FixedFunctionMetal.h"

namespace
{
// Combiner words: source 0 in bits 16-17, source 1 in bits 0-1, the operation in 8-15, the scale on top.
constexpr uint32_t Combiner(uint32_t op, uint32_t source0, uint32_t source1, uint32_t scale = 1,
                            uint32_t modifier0 = 0, uint32_t modifier1 = 0)
{
    // Nothing is masked, so a source above 3 would spill into the modifier bits. Combiner(1, 1, 3)
    // gives 0x01010103: scale 1, texture as source 0, operation 1, primary colour as source 1.
    return (scale << 24) | (modifier0 << 18) | (source0 << 16) | (op << 8) | (modifier1 << 2) | source1;
}
constexpr uint32_t kModulateTexturePrimary = Combiner(1, 1, 3);
constexpr uint32_t kReplaceTexture = Combiner(0, 1, 0);
constexpr uint32_t kReplacePrevious = Combiner(0, 0, 0);
// Three-source lerp of texture and previous by the constant's alpha.
constexpr uint32_t kLerpByConstant = (1u << 24) | (1u << 16) | 0x8000u | (2u << 8) | 0;
// Comes to 0x02010603; the top byte is the scale of 2.
constexpr uint32_t kDot3TextureTimes2 = Combiner(6, 1, 3, 2);

// Clears the bytes directly, so a field that a test doesn't set is zero whatever the constructor
// does.
FixedFunctionState Empty()
{
    FixedFunctionState s;
    std::memset(static_cast<void*>(&s), 0, sizeof(s));
    return s;
}

struct GoldenCase
{
    // Also the name of the stored file, so renaming a case means renaming its .metal file.
    const char* name;
    FixedFunctionState state;
};

std::vector<GoldenCase> GoldenCases()
{
    std::vector<GoldenCase> cases;
    {
        FixedFunctionState s = Empty();
        s.stageCount = 1;
        s.colorCombiners[0] = s.alphaCombiners[0] = kModulateTexturePrimary;
        cases.push_back({"unlit_modulate", s});
    }
    {
        FixedFunctionState s = Empty();
        s.flags = FixedFunctionState::kLighting | FixedFunctionState::kSeparateSpecular | FixedFunctionState::kNormalBound;
        s.lightCount = 2;
        // Four bits per light, light 0 lowest, which makes this 0x21.
        s.lightTypes = 1 | (2 << 4); // directional, point
        s.fogMode = 3;
        cases.push_back({"lit_specular_two_lights_fog_exp2", s});
    }
    {
        FixedFunctionState s = Empty();
        s.flags = FixedFunctionState::kLighting | FixedFunctionState::kColorMaterialAmbientDiffuse |
                  FixedFunctionState::kNormalBound;
        s.lightCount = 1;
        s.lightTypes = 0; // spot
        s.fogMode = 1;
        s.alphaFunc = 2; // Less
        s.stageCount = 1;
        s.colorCombiners[0] = Combiner(1, 1, 0);
        s.alphaCombiners[0] = kReplaceTexture;
        s.texMatrixFlags = 1 | 2; // a projective texture matrix
        cases.push_back({"color_material_spot_linear_fog_alpha_less", s});
    }
    {
        FixedFunctionState s = Empty();
        s.stageCount = 2;
        s.texGen[0] = 1; // sphere map
        s.texGen[1] = 4; // cube reflection
        s.cubeStages = 2;
        // Two bits per stage: 1 gives stage 0 a matrix and 4 gives stage 1 one, neither of them
        // projective.
        s.texMatrixFlags = 1 | 4;
        s.colorCombiners[0] = s.alphaCombiners[0] = kModulateTexturePrimary;
        s.colorCombiners[1] = s.alphaCombiners[1] = Combiner(2, 0, 1);
        s.flags = FixedFunctionState::kNoVertexColor;
        s.fogMode = 2;
        s.alphaFunc = 1; // Never
        cases.push_back({"sphere_and_cube_reflection_fog_exp", s});
    }
    {
        FixedFunctionState s = Empty();
        s.stageCount = 3;
        s.texGen[0] = 2; // object-space linear: four coordinates, divided in the fragment program
        s.texMatrixFlags = 1;
        s.colorCombiners[0] = s.alphaCombiners[0] = kReplaceTexture;
        s.colorCombiners[1] = s.alphaCombiners[1] = kLerpByConstant;
        // Colour and alpha differ in this stage on purpose: the dot product goes to the colour,
        // while alpha passes on the previous result.
        s.colorCombiners[2] = kDot3TextureTimes2;
        s.alphaCombiners[2] = kReplacePrevious;
        s.alphaFunc = 6; // NotEqual
        cases.push_back({"object_linear_lerp_dot3", s});
    }
    return cases;
}

// A file that can't be opened gives an empty string, which the caller treats as a failure. Binary
// mode keeps line endings as they are, as the byte-for-byte comparison needs.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

TEST(FixedFunctionMetalText, GeneratedSourcesMatchTheKeptTextsByteForByte)
{
    // ZANTH_UPDATE_GOLDEN=1 writes the texts anew (then review them before keeping them).
    const bool update = std::getenv("ZANTH_UPDATE_GOLDEN") != nullptr;
    for (const GoldenCase& c : GoldenCases())
    {
        const std::string path = std::string(ZANTH_METAL_GOLDEN_DIR) + "/" + c.name + ".metal";
        const std::string text = GenerateMetalFixedFunctionSource(c.state);
        // The temporary stream is closed at the end of this statement, so the read below sees the
        // complete new file. In update mode the text is thus compared with what was just written.
        if (update)
            std::ofstream(path, std::ios::binary) << text;
        const std::string kept = ReadFile(path);
        // Ends the whole test at the first missing or empty file; a mere difference in text lets
        // the remaining cases run.
        ASSERT_FALSE(kept.empty()) << path;
        EXPECT_EQ(text, kept) << c.name;

        // The host device takes the text and finds both entry points in it.
        MTLRef<NSError> error;
        auto library = MTLCreateSystemDefaultDevice()->newLibraryWithSource(
            NSString::stringWithUTF8String(text.c_str()), nullptr, &error);
        // Has to be an assertion that stops the test, because the library is dereferenced next.
        ASSERT_NE(library, nullptr) << c.name;
        EXPECT_NE(library->newFunctionWithName(NSString::stringWithUTF8String(kMetalFFVertexEntry)), nullptr);
        EXPECT_NE(library->newFunctionWithName(NSString::stringWithUTF8String(kMetalFFFragmentEntry)), nullptr);
    }
}

TEST(FixedFunctionMetalText, AModulateStageReadsItsCoordinateAndWritesOneAssignment)
{
    FixedFunctionState s = Empty();
    s.stageCount = 1;
    s.colorCombiners[0] = s.alphaCombiners[0] = kModulateTexturePrimary;
    const std::string vertex = GenerateMetalFixedFunctionVertexSource(s);
    // Pins the numbering that the vertex layouts rely on: position 0, colour 1, first coordinate
    // 2. The input coordinate has three components, while the value handed to the fragment program
    // has two.
    EXPECT_NE(vertex.find("\tfloat4\tpos [[attribute(0)]];\n\tfloat4 color [[attribute(1)]];\n"
                          "\tfloat3 texcoord0 [[attribute(2)]];\n"),
              std::string::npos);
    EXPECT_NE(vertex.find("\tfloat2 texcoord0;\n"), std::string::npos);
    // The vertex half must be usable alone, with no trace of the fragment program.
    EXPECT_EQ(vertex.find("fragment"), std::string::npos);
    const std::string fragment = GenerateMetalFixedFunctionFragmentSource(s);
    EXPECT_NE(fragment.find("        color = (texture).rgba * (mtl_i.v_color).rgba;\n"), std::string::npos);

    // A stage reading only the previous result gets no coordinate, but its texture argument and block.
    s.stageCount = 2;
    s.colorCombiners[1] = s.alphaCombiners[1] = kReplacePrevious;
    const std::string two = GenerateMetalFixedFunctionSource(s);
    EXPECT_EQ(two.find("texcoord1"), std::string::npos);
    EXPECT_NE(two.find("texture2d<float> tex1 [[texture(1)]], sampler smp1 [[sampler(1)]],"), std::string::npos);
    EXPECT_NE(two.find("/* Combiner 1 */"), std::string::npos);
}

TEST(FixedFunctionMetalText, LightingWithoutColorMaterialTakesTheMaterialUniforms)
{
    FixedFunctionState s = Empty();
    s.flags = FixedFunctionState::kLighting | FixedFunctionState::kAllLightsDirectional;
    const std::string text = GenerateMetalFixedFunctionVertexSource(s);
    // With no colour material the lighting takes its colours from uniforms, so the vertex colour
    // must not even be declared.
    EXPECT_EQ(text.find("float4 color [[attribute"), std::string::npos);
    EXPECT_EQ(text.find("vertexColor"), std::string::npos);
    EXPECT_NE(text.find("\tfloat3 color = mtl_u.mat_emission.rgb + mtl_u.mat_ambient.rgb * mtl_u.lightmodel_ambient.rgb;"),
              std::string::npos);
    // The two spaces are part of the searched text. A check for absence also passes when the
    // spelling merely differs, so it has to follow the generator's spacing.
    EXPECT_EQ(text.find("eyePosition  ="), std::string::npos); // every light directional
}

TEST(FixedFunctionMetalText, FogModesAndAlphaTestsWriteTheirLines)
{
    struct Case
    {
        int fog, alpha;
        const char* present;
        const char* absent;
    };
    // Each row pairs a line that must appear with text that must not. Exponential fog uses
    // fogParams.y and not the z and w terms of linear fog. Alpha function 2 (less) discards on the
    // opposite condition, >=, and function 1 (never) discards without a condition.
    const Case cases[] = {
        {2, 0, "\tfloat _patchFog = mtl_u.fogParams.y * mtl_o.screen_pos.z;\n\tmtl_o.fogVar = float4(clamp (exp2(",
         "fogParams.z"},
        {1, 0, "\tmtl_o.fogVar = float4(clamp (mtl_u.fogParams.z * mtl_o.screen_pos.z + mtl_u.fogParams.w, 0.0, 1.0));\n",
         "_patchFog"},
        {0, 1, "\tmtl_o.fragData0 = color;", "if(color.a"},
        {0, 2, "    if(color.a >= mtl_u.alphaTestReference.a)\n        discard_fragment();\n", "fogVar"},
    };
    for (const Case& c : cases)
    {
        FixedFunctionState s = Empty();
        s.fogMode = uint8_t(c.fog);
        s.alphaFunc = uint8_t(c.alpha);
        const std::string text = GenerateMetalFixedFunctionSource(s);
        EXPECT_NE(text.find(c.present), std::string::npos) << c.fog << "/" << c.alpha;
        EXPECT_EQ(text.find(c.absent), std::string::npos) << c.fog << "/" << c.alpha;
        if (c.alpha == 1)
        {
            // The discard stands directly before the output write, with no test between them.
            EXPECT_NE(text.find("        discard_fragment();\n\tmtl_o.fragData0"), std::string::npos);
        }
    }
}

TEST(FixedFunctionMetalText, AnUnknownOperationLogsAndWritesOne)
{
    LogCapture log;
    std::string out;
    // Bit 15 with the operation index 2: operation 10, which no generated program supports.
    WriteMetalCombiner(out, 0, 0x8000u | (2u << 13) | (1u << 24), 1);
    // The fallback is still a valid assignment, so a program containing it stays well-formed.
    EXPECT_EQ(out, "        color.rgb = float3(1.0);\n");
    EXPECT_TRUE(log.Contains("Error: Unknown combiner operation 10"));
    FixedFunctionState s = Empty();
    s.stageCount = 1;
    // Bits 8-9 name the texture as the third source here. The unit still doesn't count as sampling
    // it, since the operation is unknown.
    s.colorCombiners[0] = s.alphaCombiners[0] = 0x8000u | (2u << 13) | (1u << 24) | (1u << 8);
    EXPECT_FALSE(MetalUnitSamplesTexture(s, 0));
}
} // namespace
