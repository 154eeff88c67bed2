/*
 * Parses shader text with ParseShaderTextToTree and checks the tree, the messages and the memory
 * use that result. Most tests build a Parsed, which parses in its constructor and destroys the
 * tree in its destructor, then walk from the shader through subshaders and passes to state,
 * texture stages and sub-programs. Property names, tags and keywords live in registries shared by
 * the whole process, so expectations look up IDs by name instead of writing numbers down. The
 * closing tests turn to the allocator under the tree and compare byte counts and returned
 * addresses.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "Foundation/Memory/BaseAllocator.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ParserPass.h"
#include "Runtime/Shaders/ParserShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderTestHelpers.h"

using Prismol::ParserBasePass;
using Prismol::ParserGrabPass;
using Prismol::ParserPass;
using Prismol::ParserUsePass;

namespace
{
// Init registers a name it hasn't met and otherwise returns the existing index, so this yields the
// same ID the parser stored for that name, whichever of the two asked first.
int ID(const char* name)
{
    FastPropertyName property;
    return property.Init(name);
}

// Tag IDs ignore case and are handed out on first use, so asking for a tag the parser has met
// gives the parser's ID.
int Tag(const char* name)
{
    return GetShaderTagID(name);
}

// Binary mode keeps line endings and bytes as they are on disk. A file that can't be opened gives
// an empty string and no exception, which then shows up as a failed parse.
std::string ReadFixture(const char* name)
{
    std::ifstream file(std::string(ZANTH_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Parses a text and owns the tree.
struct Parsed
{
    // The explicit size lets a text with zero bytes inside reach the parser whole. The tree has a
    // single owner: keep a Parsed as a local and don't copy it, since a copy would destroy the
    // same tree a second time.
    explicit Parsed(const std::string& text, int renderer = kShaderRendererGLES20)
        : shader(ParseShaderTextToTree(text.data(), text.size(), renderer, errors))
    {
    }
    // Also runs after a failed parse, when shader is null.
    ~Parsed() { DestroyParserShader(shader); }

    // Must stay declared before shader: members are built in declaration order, and the
    // initializer of shader already hands errors to the parser.
    ShaderParseErrors errors;
    ParserShader* shader;
};

// The cast is unchecked, so the index must be that of a normal pass. Grab and use passes sit in
// the same list under the base type and have to be cast to their own types.
ParserPass& NormalPass(ParserSubShader& subShader, size_t index)
{
    return static_cast<ParserPass&>(*subShader.passes[index]);
}

// A state value is either a number with id -1 or a reference to a property. For a reference the
// number is 0 and id holds the property's ID, as with _ZTestMode further down.
void ExpectValue(const ParserValue& value, float expected, int id = -1)
{
    EXPECT_FLOAT_EQ(value.val, expected);
    EXPECT_EQ(value.id, id);
}

TEST(ShaderParser, FullFeatureShaderParsesToTheExpectedTree)
{
    // Keywords have 64 places for the whole process. Starting from the built-ins alone makes sure
    // FOO_ON gets a bit, whatever earlier tests registered.
    ShaderKeywords::Cleanup();
    Parsed parsed(ReadFixture("FullFeature.shader"));
    // ASSERT leaves the test here on failure, before the null tree would be dereferenced, and
    // prints the parser's messages as the reason.
    ASSERT_NE(parsed.shader, nullptr) << testing::PrintToString(ListErrors(parsed.errors));
    EXPECT_TRUE(parsed.errors.empty()) << testing::PrintToString(ListErrors(parsed.errors));
    ParserShader& shader = *parsed.shader;

    EXPECT_EQ(shader.name, "Corlith/FullFeature");
    EXPECT_EQ(shader.fallback, "Diffuse");
    EXPECT_FALSE(shader.fallbackOff);
    EXPECT_EQ(shader.customEditor, "FullFeatureEditor");
    ASSERT_EQ(shader.dependencies.size(), 1u);
    EXPECT_EQ(shader.dependencies[0].first, "BaseShader");
    EXPECT_EQ(shader.dependencies[0].second, "Corlith/Base");

    // properties
    ASSERT_EQ(shader.properties.size(), 10u);
    const ParserProperty* p = shader.properties.data();
    EXPECT_EQ(p[0].name, "_Color");
    EXPECT_EQ(p[0].description, "Main Color");
    EXPECT_EQ(p[0].type, kParserPropertyColor);
    EXPECT_FLOAT_EQ(p[0].defaultValue[2], 0.25f);
    EXPECT_EQ(p[1].type, kParserPropertyVector);
    // The two special attributes turn into flags and leave the attribute list, so this list is
    // empty. Others, such as the Header on the next property, stay as text with their arguments.
    EXPECT_EQ(p[1].flags, kParserPropertyHideInInspector);
    EXPECT_TRUE(p[1].attributes.empty());
    EXPECT_FLOAT_EQ(p[1].defaultValue[3], 1.0f); // three numbers get w = 1
    EXPECT_EQ(p[2].type, kParserPropertyVector); // a Float with a vector default
    EXPECT_EQ(p[2].flags, kParserPropertyPerRendererData);
    ASSERT_EQ(p[2].attributes.size(), 1u);
    EXPECT_EQ(p[2].attributes[0], "Header(Look)");
    EXPECT_EQ(p[3].type, kParserPropertyRange);
    // A range uses three slots of the default: the value itself first, then its lower and upper
    // limits.
    EXPECT_FLOAT_EQ(p[3].defaultValue[0], 0.078125f);
    EXPECT_FLOAT_EQ(p[3].defaultValue[1], 0.01f);
    EXPECT_FLOAT_EQ(p[3].defaultValue[2], 1.0f);
    EXPECT_EQ(p[4].type, kParserPropertyFloat);
    EXPECT_EQ(p[4].attributes[0], "Toggle(FOO_ON)");
    EXPECT_EQ(p[5].type, kParserPropertyFloat);
    EXPECT_FLOAT_EQ(p[5].defaultValue[0], 3.0f);
    EXPECT_EQ(p[6].type, kParserPropertyTexture);
    EXPECT_EQ(p[6].textureDefault.defaultName, "white");
    EXPECT_EQ(p[6].textureDefault.dimension, 2);
    EXPECT_EQ(p[6].textureDefault.texGenMode, 4);
    EXPECT_EQ(p[6].textureDefault.matrixName, "_MainMatrix");
    EXPECT_EQ(p[7].textureDefault.dimension, 4); // the declaration's dimension wins over the block's
    EXPECT_EQ(p[7].textureDefault.defaultName, "");
    EXPECT_EQ(p[8].textureDefault.dimension, 3);
    EXPECT_EQ(p[8].textureDefault.texGenMode, 0);

    // one subshader from inside the category, with the category's and its own tags
    ASSERT_EQ(shader.subShaders.size(), 1u);
    ParserSubShader& sub = *shader.subShaders[0];
    EXPECT_EQ(sub.LOD, 200);
    EXPECT_EQ(sub.tags.size(), 3u);
    // The lower-case spelling finds the entry because tag IDs ignore case. A missing tag makes
    // at() throw, which fails the test, while operator[] would quietly insert an entry.
    EXPECT_EQ(sub.tags.at(Tag("queue")), Tag("Transparent"));
    EXPECT_EQ(sub.tags.at(Tag("RenderType")), Tag("Opaque"));
    EXPECT_EQ(sub.tags.at(Tag("LightMode")), Tag("Always"));
    ASSERT_EQ(sub.passes.size(), 4u);
    // The kinds are checked before the static casts below rely on them.
    EXPECT_EQ(sub.passes[0]->kind, Prismol::kParserPassNormal);
    EXPECT_EQ(sub.passes[1]->kind, Prismol::kParserPassNormal);
    EXPECT_EQ(sub.passes[2]->kind, Prismol::kParserPassGrab);
    EXPECT_EQ(sub.passes[3]->kind, Prismol::kParserPassUse);

    // the fixed-function pass
    const ParserState& s = NormalPass(sub, 0).state;
    EXPECT_EQ(s.name, "BASE");
    EXPECT_EQ(s.tags.at(Tag("Queue")), Tag("Transparent")); // a pass does not override an inherited tag
    ExpectValue(s.depthWrite, 0);                             // from the category
    ExpectValue(s.blendSource, 5);
    ExpectValue(s.blendDestination, 10);
    ExpectValue(s.blendSourceAlpha, 5);
    ExpectValue(s.blendDestinationAlpha, 10);
    // A property reference: the number stays 0 and the ID names the property that supplies the
    // value.
    ExpectValue(s.depthTest, 0, ID("_ZTestMode"));
    ExpectValue(s.cullMode, 1);
    // The default mask is 15, four bits set; 14 is the same mask without its lowest bit.
    ExpectValue(s.colorMask, 14);
    ExpectValue(s.alphaTestFunction, 5);
    ExpectValue(s.alphaTestReference, 0.5f);
    ExpectValue(s.offsetFactor, -1);
    ExpectValue(s.offsetUnits, -1);
    EXPECT_TRUE(s.lighting);
    EXPECT_TRUE(s.separateSpecular);
    EXPECT_EQ(s.diffuse.propertyID, ID("_Color"));
    ExpectValue(s.ambient.components[3], 1);
    // A colour written as numbers keeps propertyID -1 and stores each component as a value of its
    // own, while diffuse above refers to a property instead.
    EXPECT_EQ(s.ambient.propertyID, -1);
    ExpectValue(s.shininess, 0, ID("_Shininess"));
    EXPECT_EQ(s.fogMode, 1);
    ExpectValue(s.fogStart, 1);
    ExpectValue(s.fogEnd, 100);
    // -1 shows that the pass replaced the default, which would be the ID of zanth_FogColor.
    EXPECT_EQ(s.fogColor.propertyID, -1);
    ExpectValue(s.fogDensity, 0, ID("zanth_FogDensity")); // untouched: the global fog property
    ExpectValue(s.stencilReference, 2);
    ExpectValue(s.stencilCompare, 8);
    ExpectValue(s.stencilPass, 2);
    ExpectValue(s.stencilZFailBack, 6);
    ExpectValue(s.stencilReadMask, 255);
    // source is indexed by target and holds the channel bound to it, and each mask has one bit per
    // index in use. Channel 0 (vertex) on target 1 and channel 3 (texcoord) on target 5 give a
    // targetMask of 2 + 32 = 34 and a sourceMask of 1 + 8 = 9.
    EXPECT_EQ(s.channelBindings.source[1], 0);
    EXPECT_EQ(s.channelBindings.source[5], 3);
    EXPECT_EQ(s.channelBindings.targetMask, (1 << 1) | (1 << 5));
    EXPECT_EQ(s.channelBindings.sourceMask, (1 << 0) | (1 << 3));
    EXPECT_EQ(s.colorMaterialMode, 2);

    const DynamicArray<ParserTextureStage>& stages = NormalPass(sub, 0).stages;
    ASSERT_EQ(stages.size(), 2u);
    EXPECT_EQ(stages[0].textureProperty, ID("_MainTex"));
    EXPECT_TRUE(stages[0].hasConstantColor);
    EXPECT_EQ(stages[0].constantColorID, ID("_Color"));
    // The top byte carries the scale: 2 for this doubled stage, 1 in the three other combiners
    // checked here.
    EXPECT_EQ(stages[0].colorCombiner, 0x02010103u); // texture * primary, doubled
    EXPECT_EQ(stages[0].alphaCombiner, 0x01050004u);
    // -1 stands for a stage without a texture matrix; the second stage has one and stores its
    // property ID.
    EXPECT_EQ(stages[0].matrixProperty, -1);
    EXPECT_EQ(stages[1].colorCombiner, 0x01000302u); // previous + - constant
    EXPECT_EQ(stages[1].alphaCombiner, 0x010C8107u); // one - previous lerp(texture) primary, alpha forms
    EXPECT_EQ(stages[1].matrixProperty, ID("_MainMatrix"));
    EXPECT_FALSE(stages[1].hasConstantColor);

    // the program pass: the gles sub-program only
    ParserPass& programPass = NormalPass(sub, 1);
    EXPECT_EQ(programPass.state.name, "PROGRAM");
    // The first pass set its cull mode to 1. Finding the default here shows that a pass's own
    // state doesn't leak into the pass after it.
    ExpectValue(programPass.state.cullMode, 2); // default
    // Slot 1 holds the vertex programs, slot 2 the fragment programs and slot 3 the "gp" ones. A
    // slot is a pointer to a list and stays null when the pass has no program of that type, so it
    // must be checked before it is dereferenced.
    ASSERT_NE(programPass.programs.slots[1], nullptr);
    ASSERT_NE(programPass.programs.slots[2], nullptr);
    EXPECT_EQ(programPass.programs.slots[3], nullptr);
    ASSERT_EQ(programPass.programs.slots[1]->size(), 1u);
    const ParserSubProgram& vp = *(*programPass.programs.slots[1])[0];
    EXPECT_EQ(vp.text, "!!GLES\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }");
    // The parse has already registered FOO_ON, so Create only returns its number here. A name that
    // was new at this point would get a fresh number whose bit isn't set.
    EXPECT_TRUE(vp.keywords.IsEnabled(ShaderKeywords::Create("FOO_ON")));
    EXPECT_TRUE(vp.keywords.IsEnabled(7)); // SHADOWS_SCREEN
    EXPECT_EQ(vp.channels.source[1], 0);
    EXPECT_EQ(vp.channels.source[5], 3);
    ASSERT_EQ(vp.matrixParams.size(), 1u);
    EXPECT_EQ(vp.matrixParams[0].name, "glstate_matrix_mvp");
    EXPECT_EQ(vp.matrixParams[0].values[2], 4);
    // values holds the type, then the register index, then the component count for a vector or the
    // row count for a matrix.
    ASSERT_EQ(vp.vectorParams.size(), 3u);
    EXPECT_EQ(vp.vectorParams[0].name, "_Color");
    EXPECT_EQ(vp.vectorParams[0].values[2], 4);
    EXPECT_EQ(vp.vectorParams[1].values[2], 1); // Float: one component
    EXPECT_EQ(vp.vectorParams[2].values[0], kShaderParamHalf);
    EXPECT_EQ(vp.vectorParams[2].values[2], 2);
    ASSERT_EQ(vp.constantBuffers.size(), 1u);
    EXPECT_EQ(vp.constantBuffers[0].name, "$Globals");
    EXPECT_EQ(vp.constantBuffers[0].size, 64);
    // Parameters that follow a constant buffer belong to that buffer. This vector and the matrix
    // below are therefore missing from the program's own lists, which keep their three vectors and
    // one matrix.
    ASSERT_EQ(vp.constantBuffers[0].vectorParams.size(), 1u);
    EXPECT_EQ(vp.constantBuffers[0].vectorParams[0].values[2], 3);
    ASSERT_EQ(vp.constantBuffers[0].matrixParams.size(), 1u);
    EXPECT_EQ(vp.constantBuffers[0].matrixParams[0].values[1], 16);
    EXPECT_EQ(vp.constantBuffers[0].matrixParams[0].values[2], 3);
    ASSERT_EQ(vp.constantBufferBinds.size(), 1u);
    EXPECT_EQ(vp.constantBufferBinds[0].value, 0);
    ASSERT_EQ(vp.bufferParams.size(), 1u);
    EXPECT_EQ(vp.bufferParams[0].name, "_Data");
    EXPECT_EQ(vp.bufferParams[0].value, 2);
    ASSERT_EQ(vp.textureParams.size(), 2u);
    EXPECT_EQ(vp.textureParams[0].values[0], 0); // unit
    EXPECT_EQ(vp.textureParams[0].values[1], 2); // dimension
    EXPECT_EQ(vp.textureParams[0].values[2], 1); // sampler
    EXPECT_EQ(vp.textureParams[1].name, "_Cube");
    EXPECT_EQ(vp.textureParams[1].values[0], 1);
    EXPECT_EQ(vp.textureParams[1].values[1], 4);
    EXPECT_EQ(vp.textureParams[1].values[2], 1);
    EXPECT_EQ((*programPass.programs.slots[2])[0]->text, "!!GLES fragment");

    const ParserGrabPass& grab = static_cast<const ParserGrabPass&>(*sub.passes[2]);
    EXPECT_EQ(grab.name, "GRAB");
    EXPECT_EQ(grab.textureName, "_GrabTex");
    // The subshader says Transparent under Queue, yet the grab pass holds Overlay. The inherited
    // tag doesn't win here, as it did in the normal pass above.
    EXPECT_EQ(grab.tags.at(Tag("Queue")), Tag("Overlay"));
    // A use pass keeps the whole path as its name; the parser doesn't split it into shader and
    // pass.
    EXPECT_EQ(static_cast<const ParserUsePass&>(*sub.passes[3]).name, "Corlith/Other/SHADOW");
    ShaderKeywords::Cleanup();
}

// The fixture is the one used above, where the GLES 2.0 renderer kept a single vertex sub-program.
// These two renderers filter nothing out by API name, so the second one stays as well, in text
// order.
TEST(ShaderParser, RenderersWithoutANameKeepEverySubProgram)
{
    for (int renderer : {kShaderRendererGLES30, kShaderRendererMetal})
    {
        Parsed parsed(ReadFixture("FullFeature.shader"), renderer);
        ASSERT_NE(parsed.shader, nullptr);
        ParserPass& pass = NormalPass(*parsed.shader->subShaders[0], 1);
        ASSERT_EQ(pass.programs.slots[1]->size(), 2u);
        EXPECT_EQ((*pass.programs.slots[1])[1]->text, "skipped");
    }
}

TEST(ShaderParser, BlockStructureRules)
{
    // An empty shader is valid, unlike an empty SubShader, which the error cases below list as a
    // syntax error.
    Parsed empty("Shader \"Empty\" { }");
    ASSERT_NE(empty.shader, nullptr);
    EXPECT_TRUE(empty.shader->properties.empty());
    EXPECT_TRUE(empty.shader->subShaders.empty());

    // Tags and LOD between passes change the subshader and the passes that follow.
    Parsed between("Shader \"S\" { SubShader { Tags { A = B A = C } Pass { } LOD 7 Tags { D = E } ZTest On "
                   "Pass { AlphaTest On 0.5 Blend Off } } Fallback Off }");
    ASSERT_NE(between.shader, nullptr);
    ParserSubShader& sub = *between.shader->subShaders[0];
    EXPECT_EQ(sub.LOD, 7);
    EXPECT_EQ(sub.tags.at(Tag("A")), Tag("C")); // later value within one block
    EXPECT_EQ(sub.tags.at(Tag("D")), Tag("E"));
    // A pass starts from the state gathered up to its own place in the text. This one was closed
    // before LOD 7 and the second Tags block, so it keeps LOD 0 and the single tag A.
    EXPECT_EQ(NormalPass(sub, 0).state.LOD, 0);
    EXPECT_EQ(NormalPass(sub, 0).state.tags.size(), 1u);
    const ParserState& second = NormalPass(sub, 1).state;
    EXPECT_EQ(second.LOD, 7);
    // "On" for a depth or alpha test is stored as comparison 4, which is also the default depth
    // test.
    ExpectValue(second.depthTest, 4);
    ExpectValue(second.alphaTestFunction, 4);
    ExpectValue(second.alphaTestReference, 0.5f);
    // "Blend Off" is stored as source factor 1 and destination factor 0, which writes the source
    // unchanged.
    ExpectValue(second.blendSource, 1);
    ExpectValue(second.blendDestinationAlpha, 0);
    // "Fallback Off" sets a flag of its own, so it can't be confused with a fallback shader of
    // that name.
    EXPECT_TRUE(between.shader->fallbackOff);

    // Categories nest; their subshaders join the root in text order.
    Parsed nested("Shader \"N\" { Category { Cull Off Category { SubShader { Pass { } } } SubShader { Pass { Cull Back } } } "
                  "SubShader { UsePass \"NoSlash\" } }");
    ASSERT_NE(nested.shader, nullptr) << testing::PrintToString(ListErrors(nested.errors));
    // The inner category closes first, so its subshader comes first and takes Cull Off (0) from
    // two levels up. The next one also sits under Cull Off, but its pass says Cull Back (2), and
    // for state the pass wins. The third comes from the root.
    ASSERT_EQ(nested.shader->subShaders.size(), 3u);
    ExpectValue(NormalPass(*nested.shader->subShaders[0], 0).state.cullMode, 0);
    ExpectValue(NormalPass(*nested.shader->subShaders[1], 0).state.cullMode, 2);
    // a use-pass name without a slash is left for the runtime build to report
    EXPECT_EQ(static_cast<const ParserUsePass&>(*nested.shader->subShaders[2]->passes[0]).name, "NoSlash");
    EXPECT_TRUE(nested.errors.empty());
}

TEST(ShaderParser, DefaultPassStateTakesFogFromTheGlobalProperties)
{
    Parsed parsed("Shader \"F\" { SubShader { Pass { } } }");
    ASSERT_NE(parsed.shader, nullptr);
    const ParserState& s = NormalPass(*parsed.shader->subShaders[0], 0).state;
    // -1 means that the text chose no fog mode; an explicit choice, as in the full-feature shader,
    // gives a mode such as 1.
    EXPECT_EQ(s.fogMode, -1);
    ExpectValue(s.fogStart, 0, ID("zanth_FogStart"));
    ExpectValue(s.fogEnd, 0, ID("zanth_FogEnd"));
    EXPECT_EQ(s.fogColor.propertyID, ID("zanth_FogColor"));
    // The two highest bits of an ID name the built-in table it comes from, and 01 is the vector
    // table. The cast to unsigned keeps the mask clear of the sign bit.
    EXPECT_EQ(unsigned(s.fogColor.propertyID) & 0xC0000000u, 0x40000000u); // a built-in vector
    ExpectValue(s.depthTest, 4);
    ExpectValue(s.depthWrite, 1);
    ExpectValue(s.cullMode, 2);
    ExpectValue(s.colorMask, 15);
    ExpectValue(s.color.components[3], 1);
    ExpectValue(s.stencilCompareBack, 8);
    ExpectValue(s.stencilWriteMask, 255);
    EXPECT_EQ(s.gpuProgramID, -1);
    EXPECT_EQ(s.channelBindings.targetMask, 0);
}

TEST(ShaderParser, ByteOrderMarkIsSkippedOnlyWhenWhole)
{
    // A hex escape runs on for as long as hex digits follow. It ends here only because S isn't
    // one; a text starting with a letter from A to F would be drawn into the escape.
    Parsed bom("\xEF\xBB\xBFShader \"B\" { }");
    EXPECT_NE(bom.shader, nullptr);
    Parsed onlyBom("\xEF\xBB\xBF");
    EXPECT_EQ(onlyBom.shader, nullptr);
    EXPECT_EQ(ListErrors(onlyBom.errors), std::vector<std::string>{"E 1: Parse error: syntax error"});
    // Two of the three bytes aren't a mark, so they stay in the text and the parser stumbles over
    // them.
    Parsed partial("\xEF\xBBShader \"B\" { }");
    EXPECT_EQ(partial.shader, nullptr);
}

// parses and errors are separate because some mistakes are reported while the tree is still
// delivered. The strings have the form of ListErrors: E or W for error or warning, the line, then
// the message.
struct ErrorCase
{
    const char* text;
    bool parses;
    std::vector<std::string> errors;
};

// Empty on purpose: it only ties the parameter type to the suite name.
class ShaderParserErrors : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(ShaderParserErrors, GiveTheExactMessagesInOrder)
{
    Parsed parsed(GetParam().text);
    // Both checks are EXPECT and neither looks into the tree, so a wrong result and wrong messages
    // show up together in one run.
    EXPECT_EQ(parsed.shader != nullptr, GetParam().parses);
    EXPECT_EQ(ListErrors(parsed.errors), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ShaderParserErrors,
    testing::Values(
        ErrorCase{"Shader \"x\" {\nSubShader { Pass { } }", false, {"E 2: Parse error: syntax error"}},
        ErrorCase{"Shader \"x\" {\nSubShader { Pass {\n Program \"vp\" { }\n Program \"vp\" { SubProgram { \"a\" } }\n} } }",
                  true, {"E 4: Shader program of type 'vp' already exists"}},
        ErrorCase{"Shader \"x\" {\nSubShader { Pass {\n Program \"xx\" { }\n ZWrite On\n} } }", true, {"E 3: Shader program had errors"}},
        // errors before warnings, then by line, whatever the order they were found in
        ErrorCase{"Shader \"x\" {\n#warning first\nSubShader { Pass {\n Program \"xx\" { }\n Program \"fp\" { }\n Program \"fp\" { }\n"
                  "BindChannels { Bind \"vertex\", normal }\n} } }\n#error last\n",
                  true, {"E 0: Invalid channel binding (0 to 3)", "E 4: Shader program had errors",
                         "E 6: Shader program of type 'fp' already exists", "E 9: last", "W 2: first"}},
        ErrorCase{"Shader \"x\" { SubShader { } }", false, {"E 1: Parse error: syntax error"}},
        ErrorCase{"Shader \"x\" { }\n}", false, {"E 2: Parse error: syntax error"}},
        ErrorCase{"Shader \"x\" { Properties { _T (\"t\", 2D) = \"white\"\n _C (\"c\", Color) = (1,1,1,1) } }", false, {"E 2: Parse error: syntax error"}},
        // a Bind after a SubProgram texture binding meets the texture block's keywords
        ErrorCase{"Shader \"x\" { SubShader { Pass { Program \"vp\" { SubProgram { SetTexture [_A] 2D Bind \"vertex\" Vertex } } } } }",
                  false, {"E 1: Parse error: syntax error"}},
        // lexer errors end the token stream
        ErrorCase{"Shader \"x\" {\n/* open", false, {"E 2: Parse error: Block comment not closed (EOF in comment)", "E 2: Parse error: syntax error"}},
        ErrorCase{"Shader \"x", false, {"E 1: Parse error: syntax error"}},
        ErrorCase{"Shader \"x\" { SubShader { Pass { ZTest On SetTexture [_A] } } }", false, {"E 1: Parse error: syntax error"}}));

TEST(ShaderParser, DeepNestingIsRefusedAsMemoryExhausted)
{
    std::string text = "Shader \"deep\" {";
    // The braces are never closed. The parser's stack limit is reached before the end of the text,
    // so the message is about memory and not about syntax.
    for (int i = 0; i < 5000; ++i)
        text += " Category {";
    Parsed deep(text);
    EXPECT_EQ(deep.shader, nullptr);
    EXPECT_EQ(ListErrors(deep.errors), std::vector<std::string>{"E 1: Parse error: memory exhausted"});

    // 300 levels stay below the limit, so the refusal above comes from the depth and not from
    // nesting as such.
    std::string fine = "Shader \"fine\" {";
    for (int i = 0; i < 300; ++i)
        fine += " Category { ZWrite Off";
    fine += " SubShader { Pass { } }";
    for (int i = 0; i < 300; ++i)
        fine += " }";
    fine += " }";
    Parsed shallow(fine);
    ASSERT_NE(shallow.shader, nullptr);
    // ZWrite Off has to come down through all 300 categories, which checks that state is still
    // inherited at depth.
    ExpectValue(NormalPass(*shallow.shader->subShaders[0], 0).state.depthWrite, 0);
}

TEST(ShaderParser, HostileTextFailsCleanly)
{
    // huge numbers saturate where they become integers
    Parsed huge("Shader \"h\" { SubShader { LOD " + std::string(400, '9') + " Pass { GpuProgramID -" + std::string(400, '9') + " } } }");
    ASSERT_NE(huge.shader, nullptr);
    // 400 nines are beyond even the range of a double, about 1.8e308, so the value has to be
    // clamped and can't simply be converted. The lowest int below is written as a subtraction
    // because 2147483648 doesn't fit in an int before the minus sign applies.
    EXPECT_EQ(huge.shader->subShaders[0]->LOD, 2147483647);
    EXPECT_EQ(NormalPass(*huge.shader->subShaders[0], 0).state.gpuProgramID, -2147483647 - 1);

    // pseudo-random bytes, then the same after a valid start
    std::string noise;
    // A fixed seed makes the same bytes on each run, so a failure can be repeated. Unsigned
    // arithmetic wraps by definition, which the generator relies on.
    unsigned seed = 12345;
    for (int i = 0; i < 20000; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after short
        // periods.
        noise += char(seed >> 16);
    }
    // The three texts meet the noise in different parser states: at the very start, inside a
    // shader and inside a pass, where half-built nodes have to be cleaned up.
    for (const std::string& text : {noise, "Shader \"n\" { " + noise, "Shader \"n\" { SubShader { Pass { " + noise})
    {
        Parsed parsed(text);
        EXPECT_EQ(parsed.shader, nullptr);
        // A null tree must come with at least one error, so that a caller can say why there is no
        // shader.
        EXPECT_TRUE(parsed.errors.HasErrors());
    }

    // a text too large for the scan buffer is refused as a parse error
    ShaderParseErrors errors;
    // The size claims 2^40 bytes while the literal has only a few, so the refusal has to come from
    // the size, before the text is read through.
    EXPECT_EQ(ParseShaderTextToTree("Shader", size_t(1) << 40, 8, errors), nullptr);
    EXPECT_EQ(ListErrors(errors).at(0), "E 1: Parse error: bad buffer in yy_scan_bytes()");
}

// An OpenGL ES program carries both stages in its vertex text: a stage of Metal programs only is kept for
// Metal and is no stage at all elsewhere; a stage that also has another program stays.
TEST(ShaderParser, AStageOfMetalProgramsOnlyExistsOnlyForMetal)
{
    // "vp" and "gp" each have a "gles " sub-program beside the Metal one, in opposite orders, and
    // "fp" has Metal alone. Slots 1 and 3 must therefore exist for each renderer and slot 2 for
    // Metal only, and the order within a block must not matter.
    const std::string text = "Shader \"M\" { SubShader { Pass {\n"
                             "Program \"vp\" { SubProgram \"gles \" { \"!!GLES\" } SubProgram \"metal \" { \"metal_vs\" } }\n"
                             "Program \"fp\" { SubProgram \"metal \" { \"metal_fs\" } }\n"
                             "Program \"gp\" { SubProgram \"metal \" { \"metal_fs\" } SubProgram \"gles \" { \"!!GLES\" } }\n"
                             "} } }";
    for (int renderer : {kShaderRendererGLES20, kShaderRendererGLES30, kShaderRendererMetal})
    {
        // Adds the renderer's number to failure messages, which would otherwise look alike for
        // each round of the loop.
        SCOPED_TRACE(renderer);
        Parsed parsed(text, renderer);
        ASSERT_NE(parsed.shader, nullptr) << testing::PrintToString(ListErrors(parsed.errors));
        ParserPass& pass = NormalPass(*parsed.shader->subShaders[0], 0);
        EXPECT_NE(pass.programs.slots[1], nullptr);
        EXPECT_EQ(pass.programs.slots[2] != nullptr, renderer == kShaderRendererMetal);
        EXPECT_NE(pass.programs.slots[3], nullptr);
    }
}

TEST(ShaderParseDriver, SubProgramRendererFilter)
{
    struct Case
    {
        int renderer;
        const char* api;
        bool excluded;
    };
    // The name includes its trailing space: renderer 8 accepts "gles " but not "glesdesktop ",
    // which a match on the first four letters would let through. The string may list several APIs,
    // as in "d3d9 gles ", and one match is enough. A null string excludes nothing.
    const Case cases[] = {
        {8, "glesdesktop ", true}, {10, "gles ", true}, {8, "gles ", false}, {8, "d3d9 gles ", false},
        {8, nullptr, false}, {11, "d3d9", false}, {16, "opengl", false}, {0, "opengl", false}, {2, "d3d9", true},
        {4, "anything", false},
    };
    // Streaming a null char pointer is undefined, so a null name is printed as a word.
    for (const Case& c : cases)
        EXPECT_EQ(IsSubProgramExcluded(c.renderer, c.api), c.excluded) << c.renderer << " " << (c.api ? c.api : "null");
}
}

namespace
{
// Bytes held by every allocator of the memory manager.
size_t HeldBytes()
{
    MemoryManager& manager = GetMemoryManager();
    // The fallback allocator may or may not also be in the manager's list. It is counted here and
    // skipped in the loop, so its bytes enter the sum exactly once.
    size_t bytes = manager.GetFallbackAllocator()->GetAllocatedMemorySize();
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        if (manager.GetAllocatorAt(i) != manager.GetFallbackAllocator())
            bytes += manager.GetAllocatorAt(i)->GetAllocatedMemorySize();
    return bytes;
}
} // namespace

// The tree's nodes live in memory the tree owns: a parse and its tree's end, whole or failed, hand back
// every byte, and nodes made apart from a parse come from the heap one by one.
TEST(ParserNodeMemory, ATreeAndItsNodesGoAtOnce)
{
    const std::string whole = ReadFixture("FullFeature.shader");
    // Cut short inside the program pass: the open pass, its program slots and the block states go too.
    const std::string cut = whole.substr(0, whole.find("SubProgram \"d3d11\""));
    // Pointers let the check below tell the cut text from the whole one by address.
    for (const std::string* text : {&whole, &cut})
    {
        // The first parse registers the names the text uses, for good.
        {
            // Names registered by a parse stay allocated after its tree is gone. Without this
            // round the first measured parse would seem to leak them.
            Parsed warm(*text);
        }
        const size_t before = HeldBytes();
        {
            Parsed parsed(*text);
            // The cut text gives no tree, so the destructor has nothing to release there and the
            // parser must have freed its half-built nodes itself.
            EXPECT_EQ(parsed.shader == nullptr, text == &cut);
        }
        // Stands outside the inner block so that the tree and the error list are both gone before
        // the bytes are counted.
        EXPECT_EQ(HeldBytes(), before);
    }

    const size_t before = HeldBytes();
    // No arena is set here, so this node and the memory its binding needs come from the heap, and
    // one destroy call has to return both.
    ParserSubProgram* apart = CreateParserSubProgram();
    AddVectorBinding(*apart, kShaderParamFloat, 0, 4, "_Color");
    EXPECT_GT(HeldBytes(), before);
    DestroyParserSubProgram(apart);
    EXPECT_EQ(HeldBytes(), before);
}

TEST(ParserNodeMemory, NodesGivenBackAreReusedByTheirSize)
{
    ParserNodeArena arena;
    // AllocateParserNode takes no arena argument; it uses the one set here.
    SetParserNodeArena(&arena);
    void* small = AllocateParserNode(40, kMemShader);
    void* record = AllocateParserNode(1500, kMemShader);
    // Larger than a quarter of a block: a block of its own.
    void* large = AllocateParserNode(0x10000, kMemShader);
    for (void* node : {small, record, large})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % 16, 0u);
    // Writes each byte asked for, so a large node with too little room would spill into its
    // neighbours.
    std::memset(large, 0xAB, 0x10000);
    FreeParserNode(small, kMemShader);
    FreeParserNode(record, kMemShader);
    // Freed nodes are found again by size. 1500 leads back to record, and 33 and 40 both round up
    // to 48, so the request for 33 gets small. That place is then taken again, and the next
    // request for 40 must go elsewhere.
    EXPECT_EQ(AllocateParserNode(1500, kMemShader), record);
    EXPECT_EQ(AllocateParserNode(33, kMemShader), small) << "sizes round up to 16 bytes";
    EXPECT_NE(AllocateParserNode(40, kMemShader), small);
    // Has to happen before arena leaves scope, or later nodes would be taken from an arena that no
    // longer exists.
    SetParserNodeArena(nullptr);
}
