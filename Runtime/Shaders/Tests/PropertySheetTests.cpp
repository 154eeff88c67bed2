/*
 * Drives property sheets, their texture entries and the static lookups, with FakeTexture acting as
 * the texture and recording which entries use it. Assigning a texture makes the sheet derive the
 * "_TexelSize" and "_ST" vectors, so several checks read those vectors back and not the entry.
 * Property names, the global sheet, the built-in values and the default texture ids are shared by
 * the whole process. Tests that write built-in values or a default texture id therefore set them
 * back to zero, while the values put in the global sheet stay under names no other test here uses.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ParserShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Shaders/TexEnv.h"

using Prismol::PropertySheet;

namespace
{
// Gives the registered id of a name; for a built-in name such as "_Time" the id also holds a
// built-in index, which kShaderPropBuiltinIndexMask extracts.
int Id(const char* name)
{
    return FastPropertyName().Init(name);
}

// A texture as entries see it, keeping its user list.
class FakeTexture : public ShaderTexture
{
public:
    FakeTexture(int id, int dimension, int width, int height) : m_ID(id), m_Dim(dimension), m_W(width), m_H(height) {}
    // A texture that goes detaches the entries still using it.
    ~FakeTexture()
    {
        // Needed where the texture is declared after the sheet and so destroyed first: the entries
        // must not keep a pointer to it when the sheet is released.
        for (TexEnv* user : users)
            if (user)
            {
                user->m_Texture = nullptr;
                user->m_UserIndex = -1;
            }
    }
    int GetShaderTextureID() const override { return m_ID; }
    int GetShaderTextureDimension() const override { return m_Dim; }
    float GetShaderTexelSizeX() const override { return 1.0f / float(m_W); }
    float GetShaderTexelSizeY() const override { return 1.0f / float(m_H); }
    int GetShaderTextureWidth() const override { return m_W; }
    int GetShaderTextureHeight() const override { return m_H; }
    float GetShaderUVScaleX() const override { return m_UV[0]; }
    float GetShaderUVScaleY() const override { return m_UV[1]; }
    float GetShaderMipBias() const override { return 0.0f; }
    int AddTexEnvUser(TexEnv* user) override
    {
        users.push_back(user);
        return int(users.size()) - 1;
    }
    // Blanks the slot instead of erasing it, so the indices held by other entries stay right.
    void RemoveTexEnvUser(int index) override { users[size_t(index)] = nullptr; }
    int LiveUsers() const
    {
        int n = 0;
        for (TexEnv* u : users)
            n += u != nullptr;
        return n;
    }

    std::vector<TexEnv*> users;
    float m_UV[2] = {1.0f, 1.0f};

private:
    int m_ID, m_Dim, m_W, m_H;
};

// Releases a sheet at the end of a test.
struct SheetRef
{
    PropertySheet* sheet = new PropertySheet();
    // A SheetRef must not be copied, as both copies would release the same sheet.
    ~SheetRef() { sheet->Release(); }
    PropertySheet* operator->() { return sheet; }
};

Vector4f V(const float* p)
{
    return Vector4f(p[0], p[1], p[2], p[3]);
}
}

TEST(PropertySheet, VectorComponentAndArrayPlacement)
{
    SheetRef s;
    s->SetVectorComponent(Id("_V"), 2, 5.0f);
    EXPECT_EQ(s->GetVector(Id("_V")), Vector4f(0, 0, 5, 0));

    float values[20];
    for (int i = 0; i < 20; ++i)
        values[i] = float(i);
    int a = Id("_Arr"), b = Id("_Other");
    // _Arr takes floats 0-15 of the buffer and _Other 16-17. Four values fit in the room of _Arr
    // and reuse it; twenty do not, so they go to the end at 18, the old 16 stay as a gap and the
    // buffer grows to 38.
    s->SetArray(a, 16, values);
    s->SetArray(b, 2, values);
    s->SetArray(a, 4, values + 10);
    int count = 0;
    const float* stored = s->GetArray(a, &count);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(stored, s->GetFloatBuffer().data()); // same place: the old room was big enough
    EXPECT_EQ(stored[0], 10.0f);
    s->SetArray(a, 20, values);
    stored = s->GetArray(a, &count);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(stored - s->GetFloatBuffer().data(), 18); // moved to the end; the buffer never compacts
    EXPECT_EQ(s->GetFloatBuffer().size(), 16u + 2u + 20u);
}

TEST(PropertySheet, HasPropertyIgnoresColourMarks)
{
    SheetRef s;
    s->AddColorProperty(Id("_Tint"));
    EXPECT_TRUE(s->IsColorProperty(Id("_Tint")));
    EXPECT_FALSE(s->HasProperty(Id("_Tint")));
    s->SetFloat(Id("_Tint"), 1.0f);
    EXPECT_TRUE(s->HasProperty(Id("_Tint")));
}

TEST(PropertySheet, TextureEntryLinksItsScaleOffsetAndTexelSizeVectors)
{
    SheetRef s;
    int mainTex = Id("_MainTex");
    s->SetVector(Id("_MainTex_ST"), Vector4f(2, 2, 0.5f, 0.5f)); // existing values stay
    PropertySheet::TexEnvEntry& entry = s->GetOrCreateTexEnv(mainTex);
    EXPECT_EQ(V(entry.scaleOffset), Vector4f(2, 2, 0.5f, 0.5f));
    EXPECT_EQ(s->GetVector(Id("_MainTex_TexelSize")), Vector4f(1, 1, 1, 1));
    // The entry points straight at the vector kept in the sheet's map, so both show the same
    // numbers.
    EXPECT_EQ(entry.scaleOffset, &s->GetVectorsMap().at(Id("_MainTex_ST")).x);

    FakeTexture texture(21, 2, 4, 8);
    texture.m_UV[0] = 0.5f;
    s->SetTexture(mainTex, &texture);
    EXPECT_EQ(s->GetVector(Id("_MainTex_TexelSize")), Vector4f(0.25f, 0.125f, 4, 8));
    // "_ST" becomes UV scale times scale, and the offset; the entry's own scale and offset are 1 and 0.
    EXPECT_EQ(s->GetVector(Id("_MainTex_ST")), Vector4f(0.5f, 1, 0, 0));
    // x is UV scale 0.5 times 2 = 1, y is 1 times 3 = 3.
    s->SetTextureScale(mainTex, 2, 3);
    EXPECT_EQ(s->GetVector(Id("_MainTex_ST")), Vector4f(1, 3, 0, 0));
    s->SetTextureOffset(mainTex, 0.25f, 0.75f);
    EXPECT_EQ(s->GetVector(Id("_MainTex_ST")), Vector4f(1, 3, 0.25f, 0.75f));

    s->SetTexture(mainTex, nullptr);
    EXPECT_EQ(s->GetVector(Id("_MainTex_TexelSize")), Vector4f(1, 1, 1, 1));
}

TEST(PropertySheet, BuiltinTexelSizeNameWritesTheDeviceValue)
{
    SheetRef s;
    int prop = Id("_LightTextureB0");
    int builtin = -1;
    ASSERT_TRUE(IsBuiltinVectorParam("_LightTextureB0_TexelSize", &builtin));
    FakeTexture texture(30, 2, 16, 2);
    s->SetTexture(prop, &texture);
    EXPECT_EQ(GetBuiltinParamValues().GetVector(builtin), Vector4f(1.0f / 16, 0.5f, 16, 2));
    // The value went to the shared built-in values, so the sheet gets no vector of that name.
    EXPECT_EQ(s->GetVectorsMap().count(Id("_LightTextureB0_TexelSize")), 0u);
    GetBuiltinParamValues().SetVector(builtin, 0, 0, 0, 0);
}

TEST(PropertySheet, DimensionMismatchIsLoggedAndTheTextureStays)
{
    SheetRef s;
    int cube = Id("_Cube");
    s->GetOrCreateTexEnv(cube).texEnv->m_DeclaredDimension = 4;
    FakeTexture flat(40, 2, 4, 4);
    LogCapture log;
    // The mismatch only logs: the 2D texture is assigned to the cubemap property all the same, as
    // its id 40 shows.
    TexEnv* entry = s->SetTexture(cube, &flat);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match");
    EXPECT_EQ(entry->m_TextureID, 40);

    int any = Id("_Any");
    s->SetTexture(any, &flat); // declared "any": never a message
    EXPECT_EQ(log.Count(), 1u);
}

TEST(PropertySheet, CopiesAreIndependentAndRegisterWithTheTexture)
{
    // Outlives both sheets, so its user list can be checked after each release.
    FakeTexture texture(50, 2, 2, 2);
    int mainTex = Id("_MainTex");
    PropertySheet* copy;
    {
        SheetRef source;
        source->SetFloat(Id("_F"), 3.0f);
        source->SetTexture(mainTex, &texture);
        copy = new PropertySheet(*source.sheet);
        EXPECT_EQ(texture.LiveUsers(), 2);
        // Would also change the source if the copied entry still pointed at the source's "_ST"
        // vector.
        copy->SetTextureScale(mainTex, 4, 4);
        EXPECT_EQ(source->GetVector(Id("_MainTex_ST")), Vector4f(1, 1, 0, 0));
        EXPECT_EQ(copy->GetVector(Id("_MainTex_ST")), Vector4f(4, 4, 0, 0));
        EXPECT_NE(copy->GetTexEnv(mainTex), source->GetTexEnv(mainTex));
        EXPECT_EQ(copy->GetTexEnv(mainTex)->m_OwnerSheet, copy);
        EXPECT_EQ(copy->GetFloat(Id("_F")), 3.0f);
    }
    // The source was released with the block above, which took its entry off the list.
    EXPECT_EQ(texture.LiveUsers(), 1);
    copy->Release();
    EXPECT_EQ(texture.LiveUsers(), 0);
}

TEST(PropertySheet, LookupChainSheetGlobalBuiltinDefault)
{
    SheetRef s;
    PropertySheet& global = GetGlobalProperties();
    int local = Id("_LocalOnly"), both = Id("_Both"), globalOnly = Id("_GlobalOnly"), missing = Id("_Missing");
    int builtin = Id("_Time");
    s->SetFloat(local, 1.0f);
    s->SetFloat(both, 2.0f);
    global.SetFloat(both, 20.0f);
    global.SetFloat(globalOnly, 30.0f);
    // A float lookup of a built-in vector reads its x, here 7.
    GetBuiltinParamValues().SetVector(builtin & kShaderPropBuiltinIndexMask, 7, 8, 9, 10);

    struct Case
    {
        int id;
        float value;
        PropertySource source;
    };
    // _Both is set in both sheets and gives 2, not the global 20. A name set nowhere gives 0 from
    // the default, and id -1, no name at all, also gives 0 but with a source of its own.
    const Case cases[] = {
        {local, 1.0f, kPropertySourceSheet},        {both, 2.0f, kPropertySourceSheet},
        {globalOnly, 30.0f, kPropertySourceGlobal}, {builtin, 7.0f, kPropertySourceBuiltin},
        {-1, 0.0f, kPropertySourceNoName},          {missing, 0.0f, kPropertySourceDefault},
    };
    for (const Case& c : cases)
    {
        PropertySource source = kPropertySourceSheet;
        EXPECT_EQ(*PropertySheet::FindFloat(s.sheet, c.id, &source), c.value) << FastPropertyName::GetName(c.id);
        EXPECT_EQ(source, c.source) << FastPropertyName::GetName(c.id);
    }

    // A matrix of only 4 floats is no matrix: falls through to the identity with 16 floats.
    float four[4] = {1, 2, 3, 4};
    s->SetArray(Id("_Short"), 4, four);
    int count = 0;
    PropertySource source;
    const float* m = PropertySheet::FindMatrix(s.sheet, Id("_Short"), 16, &count, &source);
    EXPECT_EQ(source, kPropertySourceDefault);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[1], 0.0f);

    // Buffers: a zero handle does not count as set.
    s->SetBuffer(Id("_Buf"), 0);
    global.SetBuffer(Id("_Buf"), 9);
    EXPECT_EQ(*PropertySheet::FindBuffer(s.sheet, Id("_Buf"), &source), 9u);
    EXPECT_EQ(source, kPropertySourceGlobal);
    GetBuiltinParamValues().SetVector(builtin & kShaderPropBuiltinIndexMask, 0, 0, 0, 0);
}

TEST(PropertySheet, TextureLookupMatchesDimension)
{
    SheetRef s;
    int tex = Id("_Flat");
    FakeTexture flat(60, 2, 2, 2);
    s->SetTexture(tex, &flat);
    PropertySource source;
    // The entry holds a 2D texture, so a request for dimension 4 gets the default entry of 4,
    // while requests for 5 and 2 get the sheet's entry.
    TexEnv* found = PropertySheet::FindTexEnv(s.sheet, tex, 4, &source);
    EXPECT_EQ(found, &GetDefaultTexEnv(4));
    EXPECT_EQ(source, kPropertySourceDefault);
    EXPECT_EQ(PropertySheet::FindTexEnv(s.sheet, tex, 5, &source), s->GetTexEnv(tex));
    EXPECT_EQ(source, kPropertySourceSheet);
    EXPECT_EQ(PropertySheet::FindTexEnv(s.sheet, tex, 2, &source), s->GetTexEnv(tex));
}

TEST(TexEnv, ScaleAndOffsetKeepTheIdentityFlagOnlyWhenUntouched)
{
    TexEnv e;
    // A difference of about 5e-7 counts as 1: the stored scale is exactly 1 and the flag stays.
    e.SetScale(1.0000005f, 1.0f);
    EXPECT_TRUE(e.m_IdentityMatrix);
    EXPECT_EQ(e.m_Scale[0], 1.0f);
    e.SetScale(2.0f, 1.0f);
    EXPECT_FALSE(e.m_IdentityMatrix);
    EXPECT_EQ(e.m_Matrix[0], 2.0f);

    TexEnv f;
    f.SetOffset(0.5f, 0.0f);
    // The flag is not worked out again from the matrix: going back to 0 leaves an identity matrix
    // with the flag still off.
    f.SetOffset(0.0f, 0.0f);
    EXPECT_FALSE(f.m_IdentityMatrix);
    EXPECT_EQ(f.m_Matrix[12], 0.0f);
}

TEST(TexEnv, PrepareDataFallsBackAndAppliesUVScale)
{
    TexEnv::SetDefaultTextureID(kTexEnvDimAny, 77);
    TexEnv e;
    TexEnvData data;
    e.PrepareData(Id("_P"), -1, nullptr, data);
    EXPECT_EQ(data.textureID, 77);
    EXPECT_EQ(data.flags & kTexEnvFlagDimensionMask, 2);
    EXPECT_TRUE(data.flags & kTexEnvFlagIdentityMatrix);
    TexEnv::SetDefaultTextureID(kTexEnvDimAny, 0);

    // The UV scale goes into the matrix diagonal, 0.5 times the entry's scale of 1, which ends the
    // identity flag.
    e.SetUVScale(0.5f, 1.0f);
    e.PrepareData(Id("_P"), -1, nullptr, data);
    EXPECT_EQ(data.matrix[0], 0.5f);
    EXPECT_EQ(data.matrix[5], 1.0f);
    EXPECT_FALSE(data.flags & kTexEnvFlagIdentityMatrix);
}

TEST(TexEnv, DefaultNameShowsTheBuiltinTextureWhenNothingIsAssigned)
{
    ParserTextureDefault def;
    def.defaultName = "white";
    def.dimension = 2;
    TexEnv e(def);
    EXPECT_EQ(e.m_DefaultTextureProperty, int(0xC0000000u)); // built-in texture 0
    // Set after e was built, so the 88 can only reach e through the SetTexture call.
    GetBuiltinParamValues().GetTexEnv(0).m_EffectiveTextureID = 88;
    e.SetTexture(0, 0, nullptr, nullptr);
    EXPECT_EQ(e.m_EffectiveTextureID, 88);
    GetBuiltinParamValues().GetTexEnv(0).m_EffectiveTextureID = 0;
}

TEST(FastPropertyName, HashLookupLastMatchInNameOrderWins)
{
    // These two names share the low 28 bits of their CRC-32.
    ASSERT_EQ(FastPropertyName::HashName("_Prop3985819"), FastPropertyName::HashName("_Prop4420602"));
    // Registered first, yet found: "_Prop4420602" sorts after "_Prop3985819", and name order
    // decides, not the order of registration.
    int later = Id("_Prop4420602");
    Id("_Prop3985819");
    EXPECT_EQ(FastPropertyName::FindByNameHash(FastPropertyName::HashName("_Prop3985819")), later);
}

TEST(PropertySheet, DeviceIdTexturesAndSamplingChangesMarkTheOwner)
{
    SheetRef s;
    PropertySheetOwnerState owner;
    s->SetOwnerState(&owner);
    int target = Id("_CameraTarget");
    // Takes a device id with width, height, texel size and UV scale in place of a texture object;
    // the vectors are derived from these numbers.
    TexEnv* entry = s->SetTextureWithSize(target, 500, 64, 32, 1.0f / 64, 1.0f / 32, 0.5f, 1.0f);
    EXPECT_EQ(entry->m_EffectiveTextureID, 500);
    EXPECT_EQ(s->GetVector(Id("_CameraTarget_TexelSize")), Vector4f(1.0f / 64, 1.0f / 32, 64, 32));
    EXPECT_EQ(s->GetVector(Id("_CameraTarget_ST")), Vector4f(0.5f, 1, 0, 0));
    EXPECT_EQ(owner.changed, 1); // the UV scale changed sampling
    int dimension = 0, texGen = 0;
    PropertySheet::GetTexEnvInfo(s.sheet, target, &dimension, &texGen);
    EXPECT_EQ(dimension, 2);
    EXPECT_EQ(texGen, 0);
    PropertySheet::GetTexEnvInfo(s.sheet, Id("_NoSuchTexture"), &dimension, &texGen);
    EXPECT_EQ(dimension, -1);

    owner.changed = 0;
    entry->SetMipBias(-0.5f);
    EXPECT_EQ(owner.changed, 1);
    // Id 0 means no texture, so the texel size goes back to ones although zeros are passed.
    s->SetTextureWithSize(target, 0, 0, 0, 0, 0, 1, 1);
    EXPECT_EQ(s->GetVector(Id("_CameraTarget_TexelSize")), Vector4f(1, 1, 1, 1));
    // The owner is destroyed before the sheet, so the sheet must let go of it first.
    s->SetOwnerState(nullptr);

    // The hash of float values follows the values the lookups find.
    int ids[2] = {Id("_H0"), Id("_H1")};
    uint32_t before = HashPropertyValues(s.sheet, ids, 2);
    // Neither name is set at first, so both hash as the default 0; 2.0 in the second changes the
    // result.
    s->SetFloat(ids[1], 2.0f);
    EXPECT_NE(HashPropertyValues(s.sheet, ids, 2), before);
}
