// The runtime shader built from shader texts on the recording device: state keys, UsePass and fallbacks,
// and raw mesh drawing.

#include <gtest/gtest.h>

#include <string>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/RawDrawing.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace
{
int BuildPropertyId(const char* name) { return FastPropertyName().Init(name); }

// Owns what a test creates. A mapper is installed by the fixture only once Registered has been
// called; tests that use Text alone leave the pointer null.
class ShaderBuild : public ::testing::Test
{
protected:
    void SetUp() override { device = &StartMaterialsTests(); }
    void TearDown() override
    {
        if (mapper)
        {
            SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
            Object::DestroyObject(mapper);
        }
        // Objects go in creation order, so a shader is destroyed before the materials made from
        // it, and a base shader before the shaders that share its passes.
        for (Object* object : created)
            Object::DestroyObject(object);
    }
    // Setting the text also builds the runtime form, so callers can query support, subshaders and
    // passes right after this returns.
    Shader* Text(const std::string& text)
    {
        Shader* shader = ProduceObject<Shader>();
        shader->SetScriptText(EngineString(text.c_str()));
        created.push_back(shader);
        return shader;
    }
    // The shader is registered under its declared name for lookups of other shaders.
    Shader* Registered(const std::string& text)
    {
        if (mapper == nullptr)
        {
            mapper = ProduceObject<ScriptMapper>();
            SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        }
        // The text is built before the shader is added, so a shader is not yet in the mapper while
        // its own text is parsed. Shaders it names in UsePass or Fallback must be registered
        // earlier.
        Shader* shader = Text(text);
        mapper->AddShader(*shader, shader->GetName());
        return shader;
    }
    Material* MaterialFor(Shader& shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        created.push_back(material);
        return material;
    }

    RecordingGfxDevice* device = nullptr;
    ScriptMapper* mapper = nullptr;
    std::vector<Object*> created;
};

TEST_F(ShaderBuild, PropertyBoundStateFollowsTheMaterialsValues)
{
    Shader* shader = Text("Shader \"Test/State\" { Properties { _Src (\"s\", Float) = 1 _Dst (\"d\", Float) = 0 "
                          "_ZW (\"z\", Float) = 1 _Cull (\"c\", Float) = 2 }\n"
                          "SubShader { Pass { Blend [_Src] [_Dst] ZWrite [_ZW] Cull [_Cull] } } }");
    ASSERT_TRUE(shader->IsSupported());
    const PassState& state = shader->GetActiveSubShader()->GetPass(0)->GetState();
    // All four bound names are declared in Properties, so the device states can be selected by the
    // material's key instead of being evaluated again for each draw.
    EXPECT_FALSE(state.HashesPerDraw());
    EXPECT_EQ(shader->GetParsedForm()->stateProperties.size(), 4u);

    Material* material = MaterialFor(*shader);
    // Taken before any setter runs, so this is the key of the declared defaults 1, 0, 1 and 2. It
    // is compared again with a fresh material at the end.
    const uint32_t first = material->GetStatePropertyKey();
    material->SetFloat(BuildPropertyId("_ZW"), 0.5f); // a fraction counts as on
    material->SetPass(0, 0);
    EXPECT_TRUE(device->GetDepthState()->sourceState.depthWrite);
    material->SetFloat(BuildPropertyId("_ZW"), 0);
    // Cull 0 means off; the default of 2 means back, which the second material still shows below.
    material->SetFloat(BuildPropertyId("_Cull"), 0);
    material->SetFloat(BuildPropertyId("_Src"), 12.7f); // clamped to the last factor
    material->SetFloat(BuildPropertyId("_Dst"), -3);    // and to the first
    EXPECT_NE(material->GetStatePropertyKey(), first);
    // The setters change the material only. The device sees the new states once the pass is set
    // again.
    material->SetPass(0, 0);
    EXPECT_FALSE(device->GetDepthState()->sourceState.depthWrite);
    EXPECT_EQ(device->GetRasterState()->sourceState.cullMode, kCullOff);
    EXPECT_EQ(device->GetBlendState()->sourceState.srcBlend, kBlendOneMinusSrcAlpha);
    EXPECT_EQ(device->GetBlendState()->sourceState.dstBlend, kBlendZero);

    // Another material keeps its own key and states.
    Material* other = MaterialFor(*shader);
    // Keys come from values and not from the identity of the material: a new one with untouched
    // defaults gets the same key as the first had.
    EXPECT_EQ(other->GetStatePropertyKey(), first);
    other->SetPass(0, 0);
    EXPECT_TRUE(device->GetDepthState()->sourceState.depthWrite);
    EXPECT_EQ(device->GetRasterState()->sourceState.cullMode, kCullBack);
}

TEST_F(ShaderBuild, AStateValueOfAnUndeclaredPropertyIsEvaluatedPerDraw)
{
    Shader* shader = Text("Shader \"Test/PerDraw\" { SubShader { Pass { ZWrite [_NotDeclared] Offset 0, [_NotDeclared] } } }");
    const PassState& state = shader->GetActiveSubShader()->GetPass(0)->GetState();
    // No declared property backs the name, so no material key can cover it and the pass has to
    // read the value at each draw.
    EXPECT_TRUE(state.HashesPerDraw());
    Material* material = MaterialFor(*shader);
    // The value is put straight into the property sheet, as the shader declares no property of
    // this name. For the offset, 1.9 is cut to 1 and not rounded to 2; for ZWrite, anything like
    // 1.9 counts as on.
    material->GetProperties()->SetFloat(BuildPropertyId("_NotDeclared"), 1.9f);
    material->SetPass(0, 0);
    EXPECT_TRUE(device->GetDepthState()->sourceState.depthWrite);
    EXPECT_EQ(device->GetRasterState()->sourceState.depthBias, 1);
    material->GetProperties()->SetFloat(BuildPropertyId("_NotDeclared"), 0);
    // The same material and pass are set again with only the sheet changed, which shows that the
    // earlier result was not reused.
    material->SetPass(0, 0);
    EXPECT_FALSE(device->GetDepthState()->sourceState.depthWrite);
}

TEST_F(ShaderBuild, StencilOfTheGeneralSideFollowsCulling)
{
    Shader* shader = Text("Shader \"Test/Stencil\" { SubShader { Pass { Cull Back Stencil { Ref 1 Comp Equal Pass Replace } } } }");
    // This pass binds no state to a property, and its ready-made states are found under key 0.
    const PassState::DeviceStates* states = shader->GetActiveSubShader()->GetPass(0)->GetState().FindDeviceStates(0);
    ASSERT_NE(states, nullptr);
    const GfxStencilState& stencil = states->stencil->sourceState;
    EXPECT_TRUE(stencil.stencilEnable);
    // With Cull Back only front faces are drawn, so the Comp and Pass given without a side apply
    // to the front. The back keeps the neutral pair, always and keep.
    EXPECT_EQ(stencil.stencilFuncFront, kFuncEqual);
    EXPECT_EQ(stencil.stencilPassOpFront, kStencilOpReplace);
    EXPECT_EQ(stencil.stencilFuncBack, kFuncAlways);
    EXPECT_EQ(stencil.stencilPassOpBack, kStencilOpKeep);
}

TEST_F(ShaderBuild, UsePassSharesNamedPassesAndBadTextsDropTheirSubshader)
{
    // Two passes carry the same name on purpose: UsePass takes every match, which gives the count
    // of 2 below, and leaves "OTHER" out.
    Shader* base = Registered("Shader \"Test/Base\" { SubShader { Pass { Name \"SHADOW\" } Pass { Name \"SHADOW\" } Pass { Name \"OTHER\" } } }");
    Pass* shared = base->GetActiveSubShader()->GetPass(0);
    // The messages are logged while the text is parsed, so the capture has to exist before the
    // next shader is built.
    LogCapture log;
    // The last slash separates shader and pass, so "Test/Base/SHADOW" splits into "Test/Base" and
    // "SHADOW". The second entry has an empty shader part, the third has no slash, and the fourth
    // differs in case from the declared pass name. Each of these three loses its subshader,
    // leaving one.
    Shader* user = Registered("Shader \"Test/User\" {\n"
                              "SubShader { UsePass \"Test/Base/SHADOW\" }\n"
                              "SubShader { UsePass \"/SHADOW\" }\n"
                              "SubShader { UsePass \"NoSlash\" }\n"
                              "SubShader { UsePass \"Test/Base/shadow\" } }");
    ASSERT_TRUE(user->IsSupported());
    ASSERT_EQ(user->GetParsedForm()->subShaders.size(), 1u);
    SubShader& sub = *user->GetParsedForm()->subShaders[0];
    EXPECT_EQ(sub.GetPassCount(), 2);
    EXPECT_EQ(sub.GetPass(0), shared);
    // One reference belongs to the base's subshader and one to the user's, so the pass outlives
    // whichever shader is destroyed first.
    EXPECT_EQ(shared->GetRefCount(), 2);
    EXPECT_TRUE(log.Contains("UsePass: unable to separate shader/passname part in '/SHADOW'"));
    EXPECT_TRUE(log.Contains("UsePass: unable to separate shader/passname part in 'NoSlash'"));
    // Two passes were taken and the base was named again by the failed "shadow" entry, yet the
    // dependency is listed once.
    ASSERT_EQ(user->m_Dependencies.size(), 1u);
    EXPECT_EQ(user->m_Dependencies[0].GetInstanceID(), base->GetInstanceID());
}

TEST_F(ShaderBuild, FallbacksAppendCopiesAndWarn)
{
    Shader* base = Registered("Shader \"Test/Fallback\" { SubShader { LOD 100 Pass { } Pass { } } }");
    Shader* user = Registered("Shader \"Test/WithFallback\" { SubShader { LOD 300 Pass { } } Fallback \"Test/Fallback\" }");
    // The shader's own subshader with LOD 300 stays at index 0; the one from the fallback follows
    // at index 1 and keeps its LOD of 100.
    ASSERT_EQ(user->GetParsedForm()->subShaders.size(), 2u);
    SubShader& copy = *user->GetParsedForm()->subShaders[1];
    EXPECT_EQ(copy.GetLOD(), 100);
    // The pass pointers are equal: the appended subshader shares the fallback's passes and does
    // not duplicate them.
    EXPECT_EQ(copy.GetPass(0), base->GetActiveSubShader()->GetPass(0));

    LogCapture log;
    Shader* self = Registered("Shader \"Test/Self\" { SubShader { Pass { } } Fallback \"Test/Self\" }");
    EXPECT_TRUE(self->IsSupported());
    // A shader naming itself as fallback has the name cleared and is reported once, while its own
    // subshader keeps it supported.
    EXPECT_TRUE(self->GetParsedForm()->fallbackName.empty());
    EXPECT_EQ(log.CountContaining("can't fallback to the same shader name 'Test/Self'"), 1u);
    Registered("Shader \"Test/Missing\" { SubShader { Pass { } } Fallback \"Test/Nowhere\" }");
    EXPECT_NE(log.Console().find("Shader 'Test/Missing': fallback shader 'Test/Nowhere' not found\n"), std::string::npos);

    // Nothing runs and the text switched its fallback off: no report, the error shader stands in.
    LogCapture quiet;
    Shader* none = Registered("Shader \"Test/None\" { Fallback Off }");
    EXPECT_FALSE(none->IsSupported());
    // This must be checked before the next shader is built, because that one logs the very message
    // into the same capture.
    EXPECT_FALSE(quiet.Contains("No subshaders can run on this graphics card"));
    // Just as empty as the shader before, but without "Fallback Off", so here the report is
    // expected.
    Shader* noneWarned = Registered("Shader \"Test/NoneWarned\" { }");
    EXPECT_FALSE(noneWarned->IsSupported());
    EXPECT_TRUE(quiet.Contains("No subshaders can run on this graphics card"));
}

TEST_F(ShaderBuild, RawDrawingClampsTheSubmeshAndDrawsNothingWithoutOne)
{
    Mesh* mesh = ProduceObject<Mesh>();
    created.push_back(mesh);
    mesh->Reset();
    mesh->SetSubMeshCount(0);
    ChannelBindings channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    VBO* vbo = device->CreateVBO();
    // Clears earlier calls, so the counts below cover only the raw draws.
    device->ClearCalls();
    DrawSubmeshRaw(*vbo, *mesh, channels, 0);
    EXPECT_EQ(device->CountCalls("VBO::DrawVBO"), 0u) << "a mesh without submeshes has no record to read";

    const Vector3f vertices[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->SetVertices(vertices, 4);
    // The submeshes have different index counts, 3 and 6, so the recorded arguments tell which of
    // them was drawn.
    const uint16_t first[3] = {0, 1, 2}, second[6] = {0, 2, 3, 0, 1, 2};
    mesh->SetSubMeshCount(2);
    mesh->SetIndices(first, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->SetIndices(second, 6, 1, kMeshTopologyTriangles, kMeshIndices16Bit);
    // Submesh 7 of a mesh with two is clamped to the last, index 1. Its six indices appear as ",
    // 6, " in the recorded call. The draw before recorded nothing, so one call is expected in
    // total.
    DrawSubmeshRaw(*vbo, *mesh, channels, 7);
    std::vector<RecordingGfxDevice::Call> draws = device->GetCalls("VBO::DrawVBO");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NE(draws[0].args.find(", 6, "), std::string::npos) << draws[0].args;
    device->DeleteVBO(vbo);

    // A scale of 2 differs from the identity, so a view matrix reset to identity instead of being
    // restored would be noticed.
    const float before[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    device->SetViewMatrix(before);
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device->SetWorldMatrix(world);
    device->ClearCalls();
    // Submesh -1 stands for all of them, hence two draws. The matrix moves by 5 along x, and both
    // device matrices must be back to their former values afterwards.
    DrawMeshWithMatrix(channels, *mesh, matrix, -1, 0);
    EXPECT_EQ(device->CountCalls("VBO::DrawVBO"), 2u) << device->Dump();
    EXPECT_EQ(std::vector<float>(device->GetViewMatrix(), device->GetViewMatrix() + 16), std::vector<float>(before, before + 16));
    EXPECT_EQ(std::vector<float>(device->GetWorldMatrix(), device->GetWorldMatrix() + 16), std::vector<float>(world, world + 16));
}
TEST_F(ShaderBuild, ShadowKeysFollowOnlyTheValuesTheShadowProgramsRead)
{
    // The program's only uniform is _ShadowBias, so of the two declared properties just this one
    // may influence the caster key.
    const std::string program = "\"!!GLES3\n#version 300 es\nuniform highp vec4 _ShadowBias;\nvoid main() {}\n\"";
    Shader* shader = Text("Shader \"Test/Shadows\" { Properties { _ShadowBias (\"b\", Vector) = (0, 0, 0, 0)\n"
                          "_Other (\"o\", Float) = 1 }\n SubShader { Pass { }\n"
                          "Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Program \"vp\" { SubProgram \"gles3 \" {\n" +
                          program + "\n} } } } }");
    ASSERT_TRUE(shader->IsSupported());
    ASSERT_NE(shader->GetShaderWideShadowCasterPass(), nullptr);
    Material* a = MaterialFor(*shader);
    Material* b = MaterialFor(*shader);
    // Zero is the key of a missing pass, as the collector shows next; an existing caster pass
    // gives a nonzero key even with all-default values.
    EXPECT_NE(a->GetShadowCasterKey(), 0u);
    EXPECT_EQ(a->GetShadowCollectorKey(), 0u) << "no collector pass";
    EXPECT_EQ(a->GetShadowCasterKey(), b->GetShadowCasterKey()) << "equal values, equal keys";

    const uint32_t before = a->GetShadowCasterKey();
    a->SetFloat(BuildPropertyId("_Other"), 5);
    EXPECT_EQ(a->GetShadowCasterKey(), before) << "a value the program does not read";
    a->SetColor(BuildPropertyId("_ShadowBias"), ColorRGBAf(0.5f, 0, 0, 0));
    EXPECT_NE(a->GetShadowCasterKey(), before);
    // Going back to the old value brings back the old key, so the key depends on current values
    // and not on how often they were edited.
    a->SetColor(BuildPropertyId("_ShadowBias"), ColorRGBAf(0, 0, 0, 0));
    EXPECT_EQ(a->GetShadowCasterKey(), before);
}

TEST_F(ShaderBuild, ChannelsFollowLightingStagesAndDeclaredBindings)
{
    // Defaults: vertex, normal for lighting, colour for colour material; a plain stage reads its texture
    // coordinate, a reflection stage the normal.
    Shader* fixed = Text("Shader \"Test/Channels\" { Properties { _MainTex (\"t\", 2D) = \"white\" {}\n"
                         "_Cube (\"c\", Cube) = \"\" { TexGen CubeReflect } }\n"
                         "SubShader { Pass { Lighting On ColorMaterial AmbientAndDiffuse\n"
                         "SetTexture [_Cube] { combine texture } SetTexture [_MainTex] { combine texture * previous } } } }");
    ASSERT_TRUE(fixed->IsSupported());
    Material* material = MaterialFor(*fixed);
    Pass* pass = fixed->GetActiveSubShader()->GetPass(0);
    // Stage 0 samples _Cube by reflection and needs the normal, so texture coordinate 0 has no
    // bit. Stage 1 samples _MainTex and reads the coordinate of its own stage, which gives the bit
    // for coordinate 0 plus 1.
    const uint32_t expected = (1u << kVertexCompVertex) | (1u << kVertexCompNormal) | (1u << kVertexCompColor) |
                              (1u << (kVertexCompTexCoord0 + 1));
    EXPECT_EQ(pass->GetChannels(material->GetProperties()), expected);

    // Declared bindings without a vertex program: the all-coordinates target fans out to the stages
    // without coordinate generation, and the vertex is bound.
    Shader* bound = Text("Shader \"Test/Bound\" { Properties { _MainTex (\"t\", 2D) = \"white\" {} }\n"
                         "SubShader { Pass { BindChannels { Bind \"texcoord\", texcoord Bind \"color\", color }\n"
                         "SetTexture [_MainTex] { combine texture } } } }");
    ASSERT_TRUE(bound->IsSupported());
    Pass* boundPass = bound->GetActiveSubShader()->GetPass(0);
    const uint32_t mask = boundPass->GetChannels(MaterialFor(*bound)->GetProperties());
    // The pass has a single texture stage, so the fan-out of "texcoord" sets coordinate 0 only.
    // The vertex bit is there although the text has no Bind for it.
    EXPECT_EQ(mask, (1u << kVertexCompVertex) | (1u << kVertexCompColor) | (1u << kVertexCompTexCoord0));
    EXPECT_EQ(boundPass->GetChannels().GetSourceForTarget(kVertexCompTexCoord0), kShaderChannelTexCoord0);
}
} // namespace
