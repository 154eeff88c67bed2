/*
 * Checks what a shader makes of its text: the active subshader, the subshader serving each render
 * path, queue and tags, and what survives writing, reading and a device reload. SubShaderText
 * composes the subshaders, Build wraps them into a shader and parses it at once, and the tests
 * then read or alter the parsed form. Shaders are destroyed by the test that built them, and the
 * global LOD limit is shared state that has to be put back.
 */
#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// The position is the light mode number that the tests pass to SubShaderText, for example 4 for
// ForwardBase, so the order must not change.
const char* const kLightModes[] = {"Always", "Vertex", "VertexLM", "VertexLMRGBM", "ForwardBase",
                                   "ForwardAdd", "PrePassBase", "PrePassFinal", "ShadowCaster", "ShadowCollector"};

// A subshader of the text: its LOD, extra tags and one pass per light mode.
std::string SubShaderText(int lod, std::vector<int> lightModes, const std::string& tags = "")
{
    std::string text = "SubShader { LOD " + std::to_string(lod) + " Tags { " + tags + " }";
    for (int mode : lightModes)
        text += std::string(" Pass { Tags { \"LightMode\" = \"") + kLightModes[mode] + "\" } }";
    return text + " }";
}

// A shader asset built from its text (destroyed by the caller).
Shader* Build(const std::string& subShaders, const char* extra = "")
{
    Shader* shader = ProduceObject<Shader>();
    shader->SetScriptText(EngineString(("Shader \"Test\" { " + subShaders + " " + extra + " }").c_str()));
    return shader;
}

class ShaderTest : public ::testing::Test
{
protected:
    void SetUp() override { StartMaterialsTests(); }
};
} // namespace

TEST(ShaderQueueNames, NamesWithOffsetsInAnyCase)
{
    struct Case
    {
        const char* text;
        bool ok;
        int queue;
    };
    // Offsets are added to the named queue: "geometry-10" is 2000 - 10 = 1990, and a blank works
    // like a plus, so "AlphaTest 5" is 2455. In "Geometryx" the rest is no offset and the whole
    // name is refused.
    const Case cases[] = {
        {"Transparent+1", true, 3001}, {"geometry-10", true, 1990}, {"OVERLAY", true, 4000},
        {"Background", true, 1000},    {"AlphaTest 5", true, 2455}, {"Geometryx", false, 0},
        {"Opaque", false, 0},          {"", false, 0},
    };
    for (const Case& c : cases)
    {
        int queue = 0;
        EXPECT_EQ(ParseQueueName(c.text, queue), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(queue, c.queue) << c.text;
        }
    }
}

TEST_F(ShaderTest, SubshadersAreChosenByLodLimitAndRenderPath)
{
    // Above the limit: still active subshader 0, no render path served.
    {
        Shader* shader = Build(SubShaderText(300, {4}));
        ParsedShader& parsed = *shader->GetParsedForm();
        // The limit is changed after parsing, so the choice has to be made again by hand. LOD 300
        // exceeds 200 and no subshader qualifies.
        parsed.maximumLOD = 200;
        parsed.ChooseSubShaders();
        EXPECT_EQ(parsed.activeSubShader, 0);
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(parsed.subShaderIndexPerPath[slot], -1) << slot;
        Object::DestroyObject(shader);
    }
    // Forward only, then forward and deferred: deferred gives way to the smaller forward index.
    {
        Shader* shader = Build(SubShaderText(100, {4}) + SubShaderText(100, {4, 6}));
        // Slot 2 is forward and slot 3 deferred. Subshader 0 already serves forward, while
        // deferred could only use subshader 1, so deferred is dropped.
        EXPECT_EQ(shader->GetParsedForm()->subShaderIndexPerPath[2], 0);
        EXPECT_EQ(shader->GetParsedForm()->subShaderIndexPerPath[3], -1);
        Object::DestroyObject(shader);
    }
    // Lightmapped vertex-lit is never cleared; an ALWAYS-only subshader serves vertex-lit and forward.
    {
        Shader* shader = Build(SubShaderText(100, {0}) + SubShaderText(100, {2}));
        const ParsedShader& parsed = *shader->GetParsedForm();
        // The value 5 is bits 0 and 2, in line with slots 0 and 2, which this subshader serves.
        // Slot 1 goes to the second subshader with its VertexLM pass.
        EXPECT_EQ(parsed.subShaders[0]->GetLightModeFlags(), 5);
        EXPECT_EQ(parsed.subShaderIndexPerPath[0], 0);
        EXPECT_EQ(parsed.subShaderIndexPerPath[1], 1);
        EXPECT_EQ(parsed.subShaderIndexPerPath[2], 0);
        Object::DestroyObject(shader);
    }
    // The global limit: the first subshader within it is active.
    {
        // Set before Build because the choice is made during parsing: 400 is over the limit of
        // 250, 200 is within it.
        SetGlobalMaximumShaderLOD(250);
        Shader* shader = Build(SubShaderText(400, {4}) + SubShaderText(200, {4}));
        EXPECT_EQ(shader->GetActiveSubShaderIndex(), 1);
        // The limit applies to every shader, so it is lifted again before other tests run. The
        // check above is an EXPECT, so a failure there still reaches this line.
        SetGlobalMaximumShaderLOD(0x7FFFFFFF);
        Object::DestroyObject(shader);
    }
}

TEST_F(ShaderTest, QueueAndProjectorComeFromTheActiveSubshadersTags)
{
    Shader* shader = Build(SubShaderText(100, {0}, "\"Queue\" = \"Transparent+1\" \"IgnoreProjector\" = \"True\"") +
                           SubShaderText(100, {0}, "\"RenderType\" = \"Opaque\""));
    ParsedShader& parsed = *shader->GetParsedForm();
    EXPECT_EQ(parsed.renderQueue, 3001);
    EXPECT_EQ(parsed.subShaders[0]->GetRenderQueue(), 3001);
    EXPECT_TRUE(parsed.ignoreProjector);
    // With true only the active subshader is searched, and it has no RenderType. With false the
    // others count too, and the second one supplies "Opaque".
    EXPECT_EQ(parsed.GetTag(GetShaderTagID("RenderType"), true), -1);
    EXPECT_EQ(parsed.GetTag(GetShaderTagID("RenderType"), false), GetShaderTagID("Opaque"));
    Object::DestroyObject(shader);

    LogCapture log;
    Shader* unknown = Build(SubShaderText(100, {0}, "\"Queue\" = \"Nowhere\""));
    // An unknown queue name leaves the subshader at -1, meaning none set, and the shader itself at
    // 2000.
    EXPECT_EQ(unknown->GetParsedForm()->renderQueue, 2000);
    EXPECT_EQ(unknown->GetParsedForm()->subShaders[0]->GetRenderQueue(), -1);
    EXPECT_TRUE(log.Contains("Undefined Queue: 'Nowhere'"));
    Object::DestroyObject(unknown);
}

TEST_F(ShaderTest, AShaderIsAlwaysWrittenAsBakedAndKeepsItsDependencies)
{
    Shader* shader = ProduceObject<Shader>();
    Shader* other = ProduceObject<Shader>();
    shader->SetScriptText("Shader \"A\" {}");
    shader->m_Dependencies.push_back(PPtr<Shader>(other));
    EXPECT_FALSE(shader->m_ShaderIsBaked);
    std::vector<uint8_t> bytes = WriteObjectBytes(*shader);
    Shader* read = ProduceObject<Shader>();
    ReadObjectBytes(*read, bytes);
    // The source still had the flag off when it was written, so the value comes from the writing
    // and not from the object.
    EXPECT_TRUE(read->m_ShaderIsBaked);
    EXPECT_EQ(read->GetScript(), "Shader \"A\" {}");
    ASSERT_EQ(read->m_Dependencies.size(), 1u);
    EXPECT_EQ(read->m_Dependencies[0].GetInstanceID(), other->GetInstanceID());
    // The text has no subshader, so the copy cannot be supported even though it was read in full.
    EXPECT_FALSE(read->IsSupported());
    Object::DestroyObject(shader);
    Object::DestroyObject(other);
    Object::DestroyObject(read);
}

TEST_F(ShaderTest, TheDevicesShaderReloadParsesEveryShaderAgain)
{
    Shader* shader = Build(SubShaderText(100, {4}, "\"Queue\" = \"Transparent\""));
    ASSERT_TRUE(shader->IsSupported());
    // A changed parsed form that only a new parse of the text can undo.
    shader->GetParsedForm()->renderQueue = 1;

    // The kinds are combined as bits; with the shader bit absent, the altered queue must survive.
    ReloadGraphicsResources(kReloadTextures | kReloadRenderTextures);
    EXPECT_EQ(shader->GetParsedForm()->renderQueue, 1) << "other kinds leave shaders alone";

    ReloadGraphicsResources(kReloadShaders);
    ASSERT_TRUE(shader->IsSupported());
    // The parsed form is fetched again through the shader, since a pointer from before the reload
    // may be stale. The queue is 3000 once more, from the "Transparent" tag.
    EXPECT_EQ(shader->GetParsedForm()->renderQueue, 3000);
    Object::DestroyObject(shader);
}
