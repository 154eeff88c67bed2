/*
 * Checks how a material's saved values meet a shader's property sheet: defaults are added to the
 * saved set, saved values are assigned to the sheet, and the set is written to bytes and read
 * back. Sheets are addressed by integer index, while the saved maps are keyed by FastPropertyName,
 * hence the two small name helpers. No test draws, so the recording device is enough. Sheets from
 * MakeDefaults belong to the test, which releases them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Materials/SavedMaterialProperties.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

using Prismol::PropertySheet;

namespace
{
// The same name gives the same index each time, so tests can call this again instead of keeping
// the value.
int Id(const char* name) { return FastPropertyName().Init(name); }
FastPropertyName Key(const char* name)
{
    FastPropertyName key;
    key.Init(name);
    return key;
}

// A shader's defaults: a float, a colour, a plain vector and a texture with its "_ST" vector.
PropertySheet* MakeDefaults()
{
    PropertySheet* sheet = new PropertySheet();
    sheet->SetFloat(Id("_Gloss"), 0.25f);
    sheet->SetVector(Id("_Color"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    // _Color and _Wind hold the same numbers. Only this mark tells the colour from the plain
    // vector, which the linear test relies on.
    sheet->AddColorProperty(Id("_Color"));
    sheet->SetVector(Id("_Wind"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    sheet->GetOrCreateTexEnv(Id("_MainTex"));
    // Scale and offset also appear in the sheet as the vector _MainTex_ST, with the scale in x and
    // y.
    sheet->SetTextureScale(Id("_MainTex"), 2.0f, 3.0f);
    sheet->SetTextureOffset(Id("_MainTex"), 0.5f, 0.25f);
    return sheet;
}

class SavedMaterialPropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override { StartMaterialsTests(); }
};
} // namespace

TEST_F(SavedMaterialPropertiesTest, TheShadersDefaultsAreAddedOnceAndTextureVectorsAreNoColours)
{
    PropertySheet* defaults = MakeDefaults();
    ZanthPropertySheet saved;
    // GetFloat returns a reference and adds the entry when it is missing, so this assignment
    // creates the saved value.
    saved.GetFloat(Id("_Gloss")) = 0.75f; // a saved value is kept
    EXPECT_TRUE(saved.AddNewShaderProperties(*defaults));
    EXPECT_EQ(saved.GetFloat(Id("_Gloss")), 0.75f);
    EXPECT_EQ(saved.m_Colors.size(), 2u); // _Color and _Wind, not _MainTex_ST
    EXPECT_EQ(saved.m_Colors.count(Key("_MainTex_ST")), 0u);
    ASSERT_EQ(saved.m_TexEnvs.size(), 1u);
    const ZanthTexEnv& tex = saved.GetTexEnv(Id("_MainTex"));
    EXPECT_EQ(tex.m_Scale.x, 2.0f);
    EXPECT_EQ(tex.m_Scale.y, 3.0f);
    EXPECT_EQ(tex.m_Offset.x, 0.5f);
    EXPECT_EQ(tex.m_Offset.y, 0.25f);
    // The saved entry takes scale and offset from the defaults but refers to no texture.
    EXPECT_EQ(tex.m_Texture.GetInstanceID(), 0);
    // A second run finds every property already there, adds nothing and says so by returning
    // false.
    EXPECT_FALSE(saved.AddNewShaderProperties(*defaults));
    defaults->Release();
}

TEST_F(SavedMaterialPropertiesTest, AssigningTouchesOnlyDeclaredPropertiesAndLinearisesColourProperties)
{
    PropertySheet* sheet = MakeDefaults();
    ZanthPropertySheet saved;
    saved.GetColor(Id("_Color")) = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    saved.GetColor(Id("_Wind")) = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    saved.GetColor(Id("_Retired")) = ColorRGBAf(1, 0, 0, 1); // the shader no longer declares it
    saved.GetFloat(Id("_Gloss")) = 0.9f;
    ZanthTexEnv& tex = saved.GetTexEnv(Id("_MainTex"));
    tex.m_Scale = Vector2f(4, 5);
    {
        // The scope ends before the later assignment, which therefore runs in the project's former
        // colour space.
        LinearColorSpaceScope linear;
        saved.AssignToPropertySheet(*sheet);
    }
    // 0.5 in gamma space is ((0.5 + 0.055) / 1.055) ^ 2.4 in linear space, about 0.214. Alpha is
    // not converted, and neither is _Wind, which is not marked as a colour.
    EXPECT_NEAR(sheet->GetVector(Id("_Color")).x, 0.214f, 0.001f);
    EXPECT_EQ(sheet->GetVector(Id("_Color")).w, 0.5f);
    EXPECT_EQ(sheet->GetVector(Id("_Wind")).x, 0.5f);
    EXPECT_FALSE(sheet->HasProperty(Id("_Retired")));
    // Assigning skips the retired property but leaves it in the saved set.
    EXPECT_EQ(saved.m_Colors.count(Key("_Retired")), 1u);
    EXPECT_EQ(sheet->GetFloat(Id("_Gloss")), 0.9f);
    EXPECT_EQ(sheet->GetTexEnv(Id("_MainTex"))->m_Scale[0], 4.0f);
    EXPECT_EQ(sheet->GetVector(Id("_MainTex_ST")).x, 4.0f);

    // In gamma space the saved colour goes in as it is.
    saved.AssignToPropertySheet(*sheet);
    // 0.5 again and not 0.214: the linear assignment converted a copy and left the saved colour
    // alone.
    EXPECT_EQ(sheet->GetVector(Id("_Color")).x, 0.5f);
    sheet->Release();
}

TEST_F(SavedMaterialPropertiesTest, FilesListPropertiesByNameAndAReadKeepsTheFirstOfTwoEntries)
{
    // B is looked up first so that it gets the lower index. Index order and name order then
    // differ, and only a sort by name puts A first.
    const int b = Id("_SavedOrderB");
    const int a = Id("_SavedOrderA");
    ASSERT_LT(b, a);
    ZanthPropertySheet saved;
    saved.GetFloat(b) = 2.0f;
    saved.GetFloat(a) = 1.0f;
    saved.GetColor(a) = ColorRGBAf(1, 2, 3, 4);
    saved.GetTexEnv(b).m_Offset = Vector2f(7, 8);
    ASSERT_EQ(saved.SortFloatsByName()[0].first.index, a);

    std::vector<uint8_t> bytes = WriteValue(saved);
    // Texture map: count, then "_SavedOrderB" (length 12), texture pointer (file id, path id), scale, offset.
    const std::vector<uint8_t> head = {1, 0, 0, 0, 12, 0, 0, 0, '_', 'S', 'a', 'v', 'e', 'd', 'O', 'r', 'd', 'e', 'r', 'B'};
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(head.size())), head);

    ZanthPropertySheet read;
    ReadValue(read, bytes);
    EXPECT_EQ(read.GetFloat(a), 1.0f);
    EXPECT_EQ(read.GetFloat(b), 2.0f);
    EXPECT_EQ(read.GetColor(a).b, 3.0f);
    EXPECT_EQ(read.GetTexEnv(b).m_Offset.y, 8.0f);
    // Writing the values that were read gives the same bytes, so nothing is lost or reordered on
    // the way.
    EXPECT_EQ(WriteValue(read), bytes);

    // A float list naming one property twice: the first value read wins.
    ZanthPropertySheet one;
    one.GetFloat(a) = 1.0f;
    // 32 bytes: texture count 4, float count 4, one entry of 20 (length 4, name 12, value 4) and
    // colour count 4.
    std::vector<uint8_t> single = WriteValue(one);
    // The float map starts after the empty texture map (4 bytes): count 1, name, value.
    std::vector<uint8_t> entry(single.begin() + 8, single.end() - 4); // the entry without the colour count
    std::vector<uint8_t> twice(single.begin(), single.begin() + 4);
    // The count becomes 2, low byte first, and two entries of the same name follow.
    twice.insert(twice.end(), {2, 0, 0, 0});
    twice.insert(twice.end(), entry.begin(), entry.end());
    std::vector<uint8_t> second = entry;
    const float later = 9.0f;
    // The value is the last 4 bytes of the entry, so the second one says 9 where the first says 1.
    std::memcpy(&second[second.size() - 4], &later, 4);
    twice.insert(twice.end(), second.begin(), second.end());
    // An empty colour map closes the stream, which makes 4 + 4 + 20 + 20 + 4 = 52 bytes.
    twice.insert(twice.end(), {0, 0, 0, 0});
    ZanthPropertySheet duplicate;
    ReadValue(duplicate, twice);
    ASSERT_EQ(duplicate.m_Floats.size(), 1u);
    EXPECT_EQ(duplicate.GetFloat(a), 1.0f);
}
