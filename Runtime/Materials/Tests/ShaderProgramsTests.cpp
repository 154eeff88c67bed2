#include <gtest/gtest.h>

#include "Runtime/Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPrograms.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"

namespace
{
class FakeProgram : public GpuProgram
{
public:
    explicit FakeProgram(bool supported) { m_NotSupported = !supported; }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

ShaderKeywordMask Mask(std::initializer_list<const char*> names)
{
    ShaderKeywordMask mask;
    for (const char* name : names)
        mask.Enable(ShaderKeywords::Create(name));
    return mask;
}

GpuProgramFogVariants* Variant(bool supported = true)
{
    return new GpuProgramFogVariants(new FakeProgram(supported));
}

class ShaderProgramsTest : public ::testing::Test
{
protected:
    void SetUp() override { StartMaterialsTests(); }
};
} // namespace

TEST_F(ShaderProgramsTest, TheVariantWithTheBestKeywordScoreIsChosenAndCached)
{
    Prismol::Program* program = new Prismol::Program(-1, 0);
    EXPECT_EQ(program->GetSubProgram(Mask({})), nullptr);
    GpuProgramFogVariants* a = Variant();
    GpuProgramFogVariants* abc = Variant();
    GpuProgramFogVariants* none = Variant();
    program->AddSubProgram(a, Mask({"KW_A"}));
    program->AddSubProgram(abc, Mask({"KW_A", "KW_B", "KW_C"}));
    program->AddSubProgram(none, Mask({}));
    EXPECT_EQ(program->GetSubProgram(Mask({"KW_A", "KW_B"})), a); // 1 beats -14 and 0
    EXPECT_EQ(program->GetSubProgram(Mask({"KW_A", "KW_B", "KW_C"})), abc);
    EXPECT_EQ(program->GetSubProgram(Mask({"KW_D"})), none);
    EXPECT_EQ(program->GetSubProgram(Mask({"KW_A", "KW_B"})), a);
    EXPECT_TRUE(program->IsValid());
    EXPECT_FALSE(program->UsesShadowKeywords());

    // Ties keep the earlier variant.
    Prismol::Program* tied = new Prismol::Program(-1, 0);
    GpuProgramFogVariants* first = Variant();
    tied->AddSubProgram(first, Mask({"KW_A"}));
    tied->AddSubProgram(Variant(), Mask({"KW_B"}));
    EXPECT_EQ(tied->GetSubProgram(Mask({"KW_A", "KW_B"})), first);
    tied->Release();
    program->Release();
}

TEST_F(ShaderProgramsTest, AProgramWhoseVariantsAllFailedIsNotValid)
{
    Prismol::Program* program = new Prismol::Program(-1, 0);
    program->AddSubProgram(Variant(false), Mask({}));
    program->AddSubProgram(Variant(false), Mask({"KW_A"}));
    EXPECT_FALSE(program->IsValid());
    EXPECT_EQ(program->GetSubProgramCount(), 0);
    program->Release();

    Prismol::Program* shadows = new Prismol::Program(-1, 0);
    shadows->AddSubProgram(Variant(), Mask({"SHADOWS_SCREEN"}));
    EXPECT_TRUE(shadows->UsesShadowKeywords());
    shadows->Release();
}

TEST_F(ShaderProgramsTest, AMaterialsKeywordsOnTopOfTheGlobalOnesSelectTheVariant)
{
    Prismol::Program* program = new Prismol::Program(-1, 0);
    GpuProgramFogVariants* plain = Variant();
    GpuProgramFogVariants* fogged = Variant();
    GpuProgramFogVariants* detailed = Variant();
    program->AddSubProgram(plain, Mask({}));
    program->AddSubProgram(fogged, Mask({"KW_GLOBAL_FOG"}));
    program->AddSubProgram(detailed, Mask({"KW_GLOBAL_FOG", "KW_DETAIL"}));

    Material* material = ProduceObject<Material>();
    ShaderKeywordMask global = Mask({"KW_GLOBAL_FOG"});
    auto applied = [&] {
        ShaderKeywordMask wanted = global;
        wanted.words[0] |= material->GetKeywordMask().words[0];
        wanted.words[1] |= material->GetKeywordMask().words[1];
        return program->GetSubProgram(wanted);
    };
    EXPECT_EQ(applied(), fogged);
    material->EnableKeyword("KW_DETAIL");
    EXPECT_EQ(applied(), detailed);
    material->DisableKeyword("KW_DETAIL");
    EXPECT_EQ(applied(), fogged);
    Object::DestroyObject(material);
    program->Release();
}

TEST(ShaderLightModes, NamesIgnoreCaseAndUnknownOnesAreAlways)
{
    EXPECT_EQ(ParseLightMode("forwardbase"), 4);
    EXPECT_EQ(ParseLightMode("ShadowCollector"), 9);
    LogCapture log;
    EXPECT_EQ(ParseLightMode("Sideways"), 0);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("Invalid lightMode: Sideways"), std::string::npos);
}
