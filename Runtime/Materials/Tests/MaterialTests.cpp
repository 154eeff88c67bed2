/*
 * Checks how a Material combines its shader's defaults with its saved properties into a property
 * sheet, and how later changes reach the saved values, the sheet and the per-pass cache. The
 * fixture makes one shader from text, and the tests make materials on it and list the objects to
 * destroy at the end. Values are read from both the saved properties and the sheet, because the
 * two can differ: colours are converted in the sheet, and undeclared properties exist there alone.
 * Other tests cover serialization, copies made for an owner, the default materials, and when
 * cached objects are released.
 */
#include <gtest/gtest.h>

#include "Foundation/Threads/ThreadSharedObject.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

using Prismol::PropertySheet;

namespace
{
int MaterialPropertyId(const char* name) { return FastPropertyName().Init(name); }

// "_Color" (a colour), "_Gloss" (a float, read by the pass's ZWrite) and "_MainTex" (a texture), two
// ALWAYS passes, queue "Geometry+1".
Shader* MakeShader(const char* name = "Test/Plain")
{
    Shader* shader = ProduceObject<Shader>();
    shader->SetScriptText(EngineString("Shader \"") + name +
                          "\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) _Gloss (\"g\", Float) = 0.5 "
                          "_MainTex (\"t\", 2D) = \"white\" {} } SubShader { Tags { \"Queue\" = \"Geometry+1\" } "
                          "Pass { ZWrite [_Gloss] } Pass { } } }");
    return shader;
}

class MaterialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartMaterialsTests();
        shader = MakeShader();
    }
    void TearDown() override
    {
        // The listed objects are destroyed before the shader the materials use. A test that
        // destroys a listed object itself must first take it off the list, or it would be
        // destroyed twice here.
        for (Object* object : created)
            Object::DestroyObject(object);
        Object::DestroyObject(shader);
    }
    Material* Make()
    {
        Material* material = Material::CreateMaterial(*shader, 0);
        created.push_back(material);
        return material;
    }

    Shader* shader = nullptr;
    std::vector<Object*> created;
};
} // namespace

TEST_F(MaterialTest, ASheetIsBuiltFromTheShaderDefaultsAndTheSavedValues)
{
    Material* material = Make();
    EXPECT_STREQ(material->GetName(), "Test/Plain");
    EXPECT_EQ(material->GetFloat(MaterialPropertyId("_Gloss")), 0.5f);
    // "_Gloss" is the one float the shader declares, so its default is the single saved entry.
    EXPECT_EQ(material->GetSavedProperties().m_Floats.size(), 1u);
    EXPECT_EQ(material->GetPassCount(), 2);
    EXPECT_EQ(material->GetActualRenderQueue(), 2001);
    material->SetCustomRenderQueue(0);
    // Zero counts as a real custom queue and does not fall back to the 2001 that the shader's
    // "Geometry+1" gives.
    EXPECT_EQ(material->GetActualRenderQueue(), 0);
    // The tag is written "Queue" in the shader, so the lookup ignores case. A tag that is not
    // there gives the caller's default, as the next check shows.
    EXPECT_EQ(material->GetTag("QUEUE", true, "none"), "Geometry+1");
    EXPECT_EQ(material->GetTag("RenderType", false, "none"), "none");

    // A property the shader does not declare lives in the sheet only, until the next build.
    material->SetFloat(MaterialPropertyId("_Undeclared"), 3.0f);
    EXPECT_EQ(material->GetFloat(MaterialPropertyId("_Undeclared")), 3.0f);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.size(), 1u);
    material->BuildProperties();
    // The rebuild starts from the shader's defaults and the saved values. The undeclared float was
    // in neither, so it reads as 0 again.
    EXPECT_EQ(material->GetFloat(MaterialPropertyId("_Undeclared")), 0.0f);

    // The state-property key follows the value of a property that render state reads.
    const uint32_t before = material->GetStatePropertyKey();
    EXPECT_NE(before, 0u);
    material->SetFloat(MaterialPropertyId("_Gloss"), 0.25f);
    EXPECT_NE(material->GetStatePropertyKey(), before);
    // Without properties the hash is 0, so the non-zero key above shows that "_Gloss" takes part
    // in it.
    EXPECT_EQ(ComputeStatePropertyHash(nullptr, 0, nullptr), 0u);
}

TEST_F(MaterialTest, ColoursAreSavedAsGivenAndLinearInTheSheetButAlphaIsNeverConverted)
{
    LinearColorSpaceScope linear;
    Material* material = Make();
    material->SetColor(MaterialPropertyId("_Color"), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    const ColorRGBAf& saved = material->GetSavedProperties().m_Colors.begin()->second;
    EXPECT_EQ(saved.r, 0.5f);
    const Vector4f& inSheet = material->GetProperties()->GetVector(MaterialPropertyId("_Color"));
    // The sRGB curve takes 0.5 to ((0.5 + 0.055) / 1.055)^2.4, about 0.214, while alpha stays 0.5.
    EXPECT_NEAR(inSheet.x, 0.214f, 0.001f);
    EXPECT_EQ(inSheet.w, 0.5f);
    ColorRGBAf back = material->GetColor(MaterialPropertyId("_Color"));
    // Reading converts the sheet's 0.214 back, so the caller sees the 0.5 it set, within rounding.
    EXPECT_NEAR(back.r, 0.5f, 0.001f);
    EXPECT_EQ(back.a, 0.5f);

    // One component at a time: above 1 the plain power, alpha as given.
    material->SetColorComponent(MaterialPropertyId("_Color"), 0, 2.0f);
    material->SetColorComponent(MaterialPropertyId("_Color"), 3, 0.25f);
    // 2^2.4 is about 5.278. The sRGB formula continued above 1 would give about 4.95, so the check
    // tells the two apart.
    EXPECT_NEAR(material->GetProperties()->GetVector(MaterialPropertyId("_Color")).x, 5.278f, 0.001f);
    EXPECT_EQ(material->GetProperties()->GetVector(MaterialPropertyId("_Color")).w, 0.25f);
    EXPECT_EQ(material->GetSavedProperties().m_Colors.begin()->second.a, 0.25f);
    EXPECT_EQ(material->GetColor(MaterialPropertyId("_Color")).a, 0.25f);

    // A vector that is not a colour is never converted.
    material->SetColor(MaterialPropertyId("_NotAColour"), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    // The shader does not declare this name as a colour, so the value reaches the sheet unchanged
    // even though it came through SetColor.
    EXPECT_EQ(material->GetProperties()->GetVector(MaterialPropertyId("_NotAColour")).x, 0.5f);
}

TEST_F(MaterialTest, MaterialsRoundTripWithSortedPropertiesKeywordsAndQueue)
{
    Material* material = Make();
    material->SetName("Round");
    material->EnableKeyword("ZANTH_TEST_A");
    material->EnableKeyword("ZANTH_TEST_B");
    // Enabling a keyword again must not add it twice: the list stays at two, in the order they
    // were first enabled.
    material->EnableKeyword("ZANTH_TEST_A");
    material->SetCustomRenderQueue(3100);
    material->SetFloat(MaterialPropertyId("_Gloss"), 0.75f);
    material->SetColor(MaterialPropertyId("_Color"), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    ASSERT_EQ(material->GetShaderKeywords().size(), 2u);

    std::vector<uint8_t> bytes = WriteObjectBytes(*material);
    Material* read = ProduceObject<Material>();
    created.push_back(read);
    ReadObjectBytes(*read, bytes);
    read->AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_STREQ(read->GetName(), "Round");
    // The shader is written as a reference, so reading gives back the same object and not a copy.
    EXPECT_EQ(read->GetShader(), shader);
    ASSERT_EQ(read->GetShaderKeywords().size(), 2u);
    EXPECT_EQ(read->GetShaderKeywords()[1], "ZANTH_TEST_B");
    EXPECT_EQ(read->GetKeywordMask().words[0] | read->GetKeywordMask().words[1],
              material->GetKeywordMask().words[0] | material->GetKeywordMask().words[1]);
    EXPECT_EQ(read->GetActualRenderQueue(), 3100);
    EXPECT_EQ(read->GetFloat(MaterialPropertyId("_Gloss")), 0.75f);
    EXPECT_FLOAT_EQ(read->GetColor(MaterialPropertyId("_Color")).b, 0.3f);
    // Equal bytes on a second write need a fixed order of the properties, not just equal values.
    EXPECT_EQ(WriteObjectBytes(*read), bytes);

    material->DisableKeyword("ZANTH_TEST_A");
    // Disabling a keyword that was not enabled changes nothing, so one name is left.
    material->DisableKeyword("ZANTH_TEST_MISSING");
    ASSERT_EQ(material->GetShaderKeywords().size(), 1u);
    EXPECT_EQ(material->GetShaderKeywords()[0], "ZANTH_TEST_B");
}

TEST_F(MaterialTest, AMaterialWithoutASheetWritesItsShadersDefaults)
{
    Material* material = Make();
    material->ReleaseProperties();
    material->GetSavedProperties().m_Floats.clear();
    // The returned bytes are ignored; what matters is the side effect. With no sheet and no saved
    // float, writing has to put the shader's 0.5 back among the saved properties.
    WriteObjectBytes(*material);
    ASSERT_EQ(material->GetSavedProperties().m_Floats.size(), 1u);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.begin()->second, 0.5f);
}

TEST_F(MaterialTest, InstancesAreMadeOncePerOwner)
{
    Material* shared = Make();
    shared->SetName("M");
    shared->SetFloat(MaterialPropertyId("_Gloss"), 0.9f);
    Object* owner = ProduceObject<Material>(); // any object can own a copy
    Object* otherOwner = ProduceObject<Material>();
    created.push_back(owner);
    created.push_back(otherOwner);

    Material* copy = Material::GetInstantiatedMaterial(shared, owner, false);
    created.push_back(copy);
    ASSERT_NE(copy, shared);
    EXPECT_STREQ(copy->GetName(), "M (Instance)");
    EXPECT_EQ(copy->GetOwnerInstanceID(), owner->GetInstanceID());
    EXPECT_EQ(copy->GetFloat(MaterialPropertyId("_Gloss")), 0.9f);
    // A material that already belongs to this owner is returned as it is, so repeated calls with
    // the copy do not pile up instances.
    EXPECT_EQ(Material::GetInstantiatedMaterial(copy, owner, false), copy);
    copy->SetFloat(MaterialPropertyId("_Gloss"), 0.1f);
    EXPECT_EQ(shared->GetFloat(MaterialPropertyId("_Gloss")), 0.9f); // the copy has its own sheet

    // Another owner gets a copy of the copy, and the suffix is added to a name that already has
    // one.
    Material* again = Material::GetInstantiatedMaterial(copy, otherOwner, false);
    created.push_back(again);
    EXPECT_STREQ(again->GetName(), "M (Instance) (Instance)");
    Material* fromShared = Material::GetInstantiatedMaterial(shared, owner, false);
    created.push_back(fromShared);
    // The earlier copy is not looked up: passing the shared material again makes a new instance. A
    // caller that wants one copy must keep it and pass it next time.
    EXPECT_NE(fromShared, copy);
}

TEST_F(MaterialTest, TheDefaultMaterialsAreHiddenAndMadeAgainAfterTheyAreDestroyed)
{
    Material* first = Material::GetDefaultDiffuseMaterial();
    EXPECT_EQ(first->GetHideFlags(), 13);
    EXPECT_EQ(Material::GetDefaultDiffuseMaterial(), first);
    const InstanceID firstID = first->GetInstanceID();
    Object::DestroyObject(first);
    Material* second = Material::GetDefaultDiffuseMaterial();
    ASSERT_NE(second, nullptr);
    // Instance IDs are compared, not pointers, because the new object could be given the address
    // of the destroyed one.
    EXPECT_NE(second->GetInstanceID(), firstID);
    EXPECT_EQ(Material::GetDefaultMaterial()->GetHideFlags(), 13);
    // No material given: the owner's copy of the default diffuse material.
    Material* copy = Material::GetInstantiatedMaterial(nullptr, second, false);
    created.push_back(copy);
    EXPECT_EQ(copy->GetOwnerInstanceID(), second->GetInstanceID());
}

TEST_F(MaterialTest, TexturesAreSavedButOnlyReachTheSheetOfAShaderWithAParsedForm)
{
    Material* material = Make();
    // Both a declared texture with nothing assigned and an undeclared name give null.
    EXPECT_EQ(material->GetTexture(MaterialPropertyId("_MainTex")), nullptr);
    EXPECT_EQ(material->GetTexture(MaterialPropertyId("_SheetOnly")), nullptr);
    material->SetTextureScale(MaterialPropertyId("_MainTex"), 2, 3);
    material->SetTextureOffset(MaterialPropertyId("_MainTex"), 0.5f, 0.25f);
    // Component 1 is the y scale: it replaces the 3 set above with 4 and leaves the x scale and
    // the offset alone.
    material->SetTextureScaleOffsetComponent(MaterialPropertyId("_MainTex"), 1, 4);
    const ZanthTexEnv& saved = material->GetSavedProperties().m_TexEnvs.begin()->second;
    EXPECT_EQ(saved.m_Scale.x, 2.0f);
    EXPECT_EQ(saved.m_Scale.y, 4.0f);
    EXPECT_EQ(saved.m_Offset.x, 0.5f);
    // The sheet holds scale and offset as a vector named after the texture with "_ST", and it must
    // follow the change too.
    EXPECT_EQ(material->GetProperties()->GetVector(MaterialPropertyId("_MainTex_ST")).y, 4.0f);
}

namespace
{
// A shared object that reports its destruction.
class Counted : public ThreadSharedObject
{
public:
    explicit Counted(int& destroyed) : m_Destroyed(destroyed) {}

private:
    // Private, so a test cannot delete the object directly; it goes away when its last reference
    // is released.
    ~Counted() override { ++m_Destroyed; }
    int& m_Destroyed;
};
} // namespace

TEST_F(MaterialTest, ThePerPassCacheIsReleasedByAChangeBeforeTheNextPassAndTheRecordsStay)
{
    Material* material = Make();
    material->SetPass(0, 0); // a new material is stale until its first pass
    int destroyed = 0;
    // Fills pass 1's record: two entries and both shared pointers, the cache holding the only references;
    // a third object is also held by the test.
    Counted* kept = new Counted(destroyed);
    // The record takes over the first reference of the objects made here, while the kept one needs
    // an AddRef for the cache's share. Old pointers are overwritten without a release, so this may
    // run only when the record is new or cleared.
    auto fill = [&]() {
        CachedPassRecord& record = material->GetCachedPassRecord(1);
        record.entries.assign(2, CachedPassEntry());
        record.entries[0].object = new Counted(destroyed);
        kept->AddRef();
        record.entries[1].object = kept;
        record.shared[0] = new Counted(destroyed);
        record.shared[1] = new Counted(destroyed);
    };
    fill();
    EXPECT_EQ(material->GetCachedPassRecordCount(), 2u) << "records up to the pass asked for";

    // Applying without a change keeps the cache.
    material->SetPass(0, 0);
    EXPECT_EQ(destroyed, 0);

    // A property change marks it stale; the next pass application releases every object once.
    material->SetFloat(MaterialPropertyId("_Gloss"), 0.75f);
    // The change only sets the mark; nothing is released until a pass is applied.
    EXPECT_TRUE(material->IsPropertiesStale());
    material->SetPass(0, 0);
    EXPECT_FALSE(material->IsPropertiesStale());
    // Applying pass 0 also clears pass 1's record. Three objects had no other holder and are
    // destroyed, while the kept one drops from two references to one.
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(kept->GetRefCount(), 1);
    const CachedPassRecord& record = material->GetCachedPassRecord(1);
    ASSERT_EQ(record.entries.size(), 2u) << "the entries stay, emptied";
    EXPECT_EQ(record.entries[0].object, nullptr);
    EXPECT_EQ(record.entries[1].object, nullptr);
    EXPECT_EQ(record.shared[0], nullptr);
    EXPECT_EQ(record.shared[1], nullptr);
    EXPECT_EQ(material->GetCachedPassRecordCount(), 2u);

    // Clearing twice releases nothing more; a new shader clears at once; destruction releases the rest.
    material->ClearCachedPassState();
    EXPECT_EQ(destroyed, 3);
    fill();
    material->SetShader(shader);
    // Setting even the same shader clears the cache, without waiting for a pass: 3 + 3 = 6.
    EXPECT_EQ(destroyed, 6);
    fill();
    Material* copy = Material::GetInstantiatedMaterial(material, shader, false);
    created.push_back(copy);
    // If the copy took over the pointers without references of its own, both materials would
    // release the same ones.
    EXPECT_EQ(copy->GetCachedPassRecordCount(), 0u) << "a copy's cache starts empty";
    // Taken off the list first, since TearDown would otherwise destroy the material a second time.
    created.erase(std::find(created.begin(), created.end(), material));
    Object::DestroyObject(material);
    EXPECT_EQ(destroyed, 9);
    EXPECT_EQ(kept->GetRefCount(), 1);
    kept->Release();
    // The nine cached objects are gone, and the test's own reference was the last one on the kept
    // object, the tenth.
    EXPECT_EQ(destroyed, 10);
}
