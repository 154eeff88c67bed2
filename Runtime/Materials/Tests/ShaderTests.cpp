#include <gtest/gtest.h>

#include "Runtime/Foundation/Testing/LogCapture.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
ShaderSubShaderRecord SubShader(int lod, std::vector<int> lightModes)
{
    ShaderSubShaderRecord record;
    record.LOD = lod;
    record.passLightModes = std::move(lightModes);
    return record;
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
        ParsedShader parsed;
        parsed.maximumLOD = 200;
        parsed.subShaders.push_back(SubShader(300, {4}));
        parsed.ChooseSubShaders();
        EXPECT_EQ(parsed.activeSubShader, 0);
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(parsed.subShaderIndexPerPath[slot], -1) << slot;
    }
    // Forward only, then forward and deferred: deferred gives way to the smaller forward index.
    {
        ParsedShader parsed;
        parsed.subShaders.push_back(SubShader(100, {4}));
        parsed.subShaders.push_back(SubShader(100, {4, 6}));
        parsed.ChooseSubShaders();
        EXPECT_EQ(parsed.subShaderIndexPerPath[2], 0);
        EXPECT_EQ(parsed.subShaderIndexPerPath[3], -1);
    }
    // Lightmapped vertex-lit is never cleared; an ALWAYS-only subshader serves vertex-lit and forward.
    {
        ParsedShader parsed;
        parsed.subShaders.push_back(SubShader(100, {0}));
        parsed.subShaders.push_back(SubShader(100, {2}));
        parsed.ChooseSubShaders();
        EXPECT_EQ(parsed.subShaders[0].renderPathFlags, 5);
        EXPECT_EQ(parsed.subShaderIndexPerPath[0], 0);
        EXPECT_EQ(parsed.subShaderIndexPerPath[1], 1);
        EXPECT_EQ(parsed.subShaderIndexPerPath[2], 0);
    }
    // The global limit: the first subshader within it is active.
    {
        SetGlobalMaximumShaderLOD(250);
        ParsedShader parsed;
        parsed.subShaders.push_back(SubShader(400, {4}));
        parsed.subShaders.push_back(SubShader(200, {4}));
        parsed.ChooseSubShaders();
        EXPECT_EQ(parsed.activeSubShader, 1);
        SetGlobalMaximumShaderLOD(0x7FFFFFFF);
    }
}

TEST_F(ShaderTest, QueueAndProjectorComeFromTheActiveSubshadersTags)
{
    ParsedShader parsed;
    parsed.subShaders.push_back(SubShader(100, {0}));
    parsed.subShaders[0].tags[GetShaderTagID("Queue")] = GetShaderTagID("Transparent+1");
    parsed.subShaders[0].tags[GetShaderTagID("IgnoreProjector")] = GetShaderTagID("True");
    parsed.subShaders.push_back(SubShader(100, {0}));
    parsed.subShaders[1].tags[GetShaderTagID("RenderType")] = GetShaderTagID("Opaque");
    parsed.ChooseSubShaders();
    EXPECT_EQ(parsed.renderQueue, 3001);
    EXPECT_TRUE(parsed.ignoreProjector);
    EXPECT_EQ(parsed.GetTag(GetShaderTagID("RenderType"), true), -1);
    EXPECT_EQ(parsed.GetTag(GetShaderTagID("RenderType"), false), GetShaderTagID("Opaque"));

    parsed.subShaders[0].tags[GetShaderTagID("Queue")] = GetShaderTagID("Nowhere");
    LogCapture log;
    parsed.ChooseSubShaders();
    EXPECT_EQ(parsed.renderQueue, 2000);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("Undefined Queue: 'Nowhere'"), std::string::npos);
}

TEST_F(ShaderTest, AShaderIsAlwaysWrittenAsBakedAndKeepsItsDependencies)
{
    Shader* shader = ProduceObject<Shader>();
    Shader* other = ProduceObject<Shader>();
    shader->SetScriptText("Shader \"A\" {}");
    shader->m_Dependencies.push_back(PPtr<Shader>(other));
    EXPECT_FALSE(shader->m_ShaderIsBaked);
    std::vector<uint8_t> bytes = WriteObject(*shader);
    Shader* read = ProduceObject<Shader>();
    ReadObject(*read, bytes);
    EXPECT_TRUE(read->m_ShaderIsBaked);
    EXPECT_EQ(read->GetScript(), "Shader \"A\" {}");
    ASSERT_EQ(read->m_Dependencies.size(), 1u);
    EXPECT_EQ(read->m_Dependencies[0].GetInstanceID(), other->GetInstanceID());
    EXPECT_FALSE(read->IsSupported());
    Object::DestroyObject(shader);
    Object::DestroyObject(other);
    Object::DestroyObject(read);
}
