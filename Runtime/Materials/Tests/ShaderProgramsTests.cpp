/*
 * Checks how a Program chooses among its compiled variants by keyword mask, and what a variant
 * keeps from compiling its text. Mask turns names into a keyword set, Variant compiles one of two
 * fixed texts, and AddSubProgram joins the two for later GetSubProgram calls. The fixture starts
 * the recording device first because making a variant compiles at once. Parsing light mode names
 * needs no device and is tested without the fixture.
 */
#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPrograms.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"

namespace
{
// Program texts the recording device compiles: "#error" fails, "uniform" lines are its parameters.
const char* const kGoodText = "!!GLES3\n#version 300 es\nuniform lowp vec4 _Color;\nuniform highp mat4 _Frame;\n"
                              "uniform sampler2D _MainTex;\nvoid main() {}\n";
const char* const kBrokenText = "!!GLES3\n#version 300 es\n#error no such function\nvoid main() {}\n";

// Create has to give one keyword the same bit on each call, since masks built separately here are
// matched against each other.
ShaderKeywordMask Mask(std::initializer_list<const char*> names)
{
    ShaderKeywordMask mask;
    for (const char* name : names)
        mask.Enable(ShaderKeywords::Create(name));
    return mask;
}

// The tests never delete the result themselves; they hand it to AddSubProgram. Passing false gives
// a variant whose compile fails.
GpuProgramFogVariants* Variant(bool supported = true)
{
    return new GpuProgramFogVariants(EngineString(supported ? kGoodText : kBrokenText), nullptr);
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
    // The variant abc matches two keywords but also needs KW_C, which was not requested, and that
    // costs more than both matches earn.
    EXPECT_EQ(program->GetSubProgram(Mask({"KW_A", "KW_B"})), a); // 1 beats -14 and 0
    EXPECT_EQ(program->GetSubProgram(Mask({"KW_A", "KW_B", "KW_C"})), abc);
    // No variant has KW_D, so the one without keywords wins over those whose keywords are absent.
    EXPECT_EQ(program->GetSubProgram(Mask({"KW_D"})), none);
    // An earlier request is repeated after others, so a remembered choice must belong to its own
    // mask.
    EXPECT_EQ(program->GetSubProgram(Mask({"KW_A", "KW_B"})), a);
    EXPECT_TRUE(program->IsValid());
    EXPECT_FALSE(program->UsesShadowKeywords());

    // Ties keep the earlier variant.
    Prismol::Program* tied = new Prismol::Program(-1, 0);
    GpuProgramFogVariants* first = Variant();
    tied->AddSubProgram(first, Mask({"KW_A"}));
    // Each variant matches one of the two requested keywords, so only the order of adding can
    // decide.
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
    // Two variants were added and none counts, because those that failed to compile are not kept.
    EXPECT_EQ(program->GetSubProgramCount(), 0);
    program->Release();

    Prismol::Program* shadows = new Prismol::Program(-1, 0);
    shadows->AddSubProgram(Variant(), Mask({"SHADOWS_SCREEN"}));
    EXPECT_TRUE(shadows->UsesShadowKeywords());
    shadows->Release();
}

TEST_F(ShaderProgramsTest, AVariantTakesTheParametersAndErrorsOfItsCompiledText)
{
    DynamicArray<GpuProgramError> errors;
    // An entry from before the compile shows the two outcomes: success leaves it in place, failure
    // replaces it.
    errors.push_back(GpuProgramError{"earlier", 3, false, false});
    GpuProgramPropertyUsage usage;
    GpuProgramFogVariants good(EngineString(kGoodText), &errors, &usage);
    ASSERT_TRUE(good.IsSupported());
    const GpuProgramParameters& params = *good.GetParameters(0);
    // The two values are _Color and _Frame; the sampler is listed among the textures instead.
    EXPECT_EQ(params.GetValueParams().size(), 2u);
    ASSERT_EQ(params.GetTextureParams().size(), 1u);
    EXPECT_EQ(params.GetTextureParams()[0].m_Name, FastPropertyName().Init("_MainTex"));
    EXPECT_EQ(usage.byteCount, 16 + 68 + 80);
    EXPECT_EQ(good.GetParameters(3), good.GetParameters(0)) << "one set for every fog mode";
    ASSERT_EQ(errors.size(), 1u) << "a clean compile keeps the caller's errors";

    GpuProgramFogVariants broken(EngineString(kBrokenText), &errors);
    EXPECT_FALSE(broken.IsSupported());
    // Still one entry, now with the new message: the list was replaced and not extended.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "#error no such function");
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
    // Builds the combined mask anew on each call, so a keyword switched on the material takes
    // effect at the next lookup. The global mask is copied first and stays unchanged.
    auto applied = [&] {
        ShaderKeywordMask wanted = global;
        wanted.words[0] |= material->GetKeywordMask().words[0];
        wanted.words[1] |= material->GetKeywordMask().words[1];
        return program->GetSubProgram(wanted);
    };
    // The detailed variant also needs KW_DETAIL, which is off at this point, so the variant with
    // the exact match wins.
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
    // Created after the valid names were parsed, so the single entry counted below comes from
    // "Sideways".
    LogCapture log;
    // An unknown name gives 0, the mode for always, and is reported.
    EXPECT_EQ(ParseLightMode("Sideways"), 0);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("Invalid lightMode: Sideways"), std::string::npos);
}
