/*
 * Checks that shaders are found by name through a ScriptMapper, including old names, duplicates of
 * one name, dependency lists and the default diffuse material. The fixture puts its mapper into
 * the manager context, because lookups such as FindDependencyShader are not handed a mapper and
 * reach it from there. Tests build shaders from a minimal text, register them by hand and compare
 * the returned pointers.
 */
#include <gtest/gtest.h>

#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/ObjectModel/ManagerContext.h"

namespace
{
class ScriptMapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartMaterialsTests();
        mapper = ProduceObject<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    }
    void TearDown() override
    {
        // The context entry goes first, so the destruction that follows cannot reach a mapper that
        // is already gone.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        Object::DestroyObject(mapper);
        for (Shader* shader : shaders)
            Object::DestroyObject(shader);
    }
    // Builds a shader and leaves its destruction to TearDown. It does not register it, so a test
    // decides the name and the order of the AddShader calls.
    Shader* Named(const char* name, int hideFlags = 0)
    {
        Shader* shader = ProduceObject<Shader>();
        shader->SetScriptText(EngineString("Shader \"") + name + "\" { SubShader { Pass { } } }");
        shader->SetHideFlags(hideFlags);
        shaders.push_back(shader);
        return shader;
    }

    ScriptMapper* mapper = nullptr;
    std::vector<Shader*> shaders;
};
} // namespace

TEST_F(ScriptMapperTest, OldNamesOfBuiltinShadersAreTranslated)
{
    Shader* transparent = Named("Transparent/Diffuse");
    mapper->AddShader(*transparent, "Transparent/Diffuse");
    // Nothing was registered as "Alpha/Diffuse"; the lookup succeeds only by translating it to
    // "Transparent/Diffuse".
    EXPECT_EQ(mapper->FindShader("Alpha/Diffuse"), transparent);
    EXPECT_EQ(mapper->FindShader("Transparent/Diffuse"), transparent);
    // The leading space is part of the old name: without it there is no entry and the result is
    // null.
    EXPECT_STREQ(FindRenamedShaderName(" Glossy"), "Specular");
    EXPECT_EQ(FindRenamedShaderName("Glossy"), nullptr);
    EXPECT_STREQ(FindRenamedShaderName("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"), "Nature/Terrain/Diffuse");
    EXPECT_EQ(mapper->FindShader("Nothing"), nullptr);
}

TEST_F(ScriptMapperTest, AHiddenUnsavedShaderIsTakenOnlyWhenItComesFirst)
{
    // Index order is the order of instance ids within one name.
    Shader* ordinary = Named("Twin");
    Shader* hidden = Named("Twin", 13);
    mapper->AddShader(*ordinary, "Twin");
    mapper->AddShader(*hidden, "Twin");
    EXPECT_EQ(mapper->FindShader("Twin"), ordinary);

    Shader* hiddenFirst = Named("Pair", 13);
    Shader* ordinaryLater = Named("Pair");
    mapper->AddShader(*hiddenFirst, "Pair");
    mapper->AddShader(*ordinaryLater, "Pair");
    // The shader with flags 0 wins here as well, although the hidden one was made and registered
    // before it.
    EXPECT_EQ(mapper->FindShader("Pair"), ordinaryLater);

    Shader* alone = Named("Alone", 13);
    mapper->AddShader(*alone, "Alone");
    // Flag 13 does not bar a shader from lookup: with no other holder of the name, the hidden one
    // is returned.
    EXPECT_EQ(mapper->FindShader("Alone"), alone);
}

TEST_F(ScriptMapperTest, TheMapperRoundTripsAndRepeatedShadersKeepTheirFirstName)
{
    Shader* a = Named("A");
    mapper->AddShader(*a, "A");
    // The second registration of the same shader is ignored, so "Other" must stay unknown in the
    // copy read back.
    mapper->AddShader(*a, "Other");
    std::vector<uint8_t> bytes = WriteObjectBytes(*mapper);
    ScriptMapper* read = ProduceObject<ScriptMapper>();
    ReadObjectBytes(*read, bytes);
    EXPECT_EQ(read->FindShader("A"), a);
    EXPECT_EQ(read->FindShader("Other"), nullptr);
    Object::DestroyObject(read);
}

TEST_F(ScriptMapperTest, DependencyLookupThroughTheListOrTheMapper)
{
    Shader* diffuse = Named("Transparent/Diffuse");
    mapper->AddShader(*diffuse, "Transparent/Diffuse");
    Shader* owner = Named("Owner");

    // Baked: only the list counts, with old names translated.
    EXPECT_EQ(FindDependencyShader(EngineString("Transparent/Diffuse"), owner->m_Dependencies, true), nullptr);
    owner->m_Dependencies.push_back(PPtr<Shader>(diffuse));
    // The list holds the shader by its current name and the query uses the old one, so translation
    // has to happen on this path too.
    EXPECT_EQ(FindDependencyShader(EngineString("Alpha/Diffuse"), owner->m_Dependencies, true), diffuse);

    // Not baked: the mapper finds it and the list records it once.
    owner->m_Dependencies.clear();
    EXPECT_EQ(FindDependencyShader(EngineString("Transparent/Diffuse"), owner->m_Dependencies, false), diffuse);
    // Repeating the lookup must not append a second entry, hence the size of 1 below.
    EXPECT_EQ(FindDependencyShader(EngineString("Transparent/Diffuse"), owner->m_Dependencies, false), diffuse);
    EXPECT_EQ(owner->m_Dependencies.size(), 1u);
}

TEST_F(ScriptMapperTest, TheDefaultDiffuseMaterialUsesTheShaderNamedDiffuse)
{
    Shader* diffuse = Named("Diffuse");
    mapper->AddShader(*diffuse, "Diffuse");
    Material* existing = Material::GetDefaultDiffuseMaterial();
    Object::DestroyObject(existing); // made again now that the mapper knows "Diffuse"
    Material* material = Material::GetDefaultDiffuseMaterial();
    EXPECT_EQ(material->GetShader(), diffuse);
    EXPECT_STREQ(material->GetName(), "Diffuse");
    EXPECT_EQ(material->GetHideFlags(), 13);
    // The getter hands out a shared material, so it must go before TearDown destroys the shader it
    // uses.
    Object::DestroyObject(material);
}
