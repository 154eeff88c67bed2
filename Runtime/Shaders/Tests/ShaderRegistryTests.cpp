/*
 * Checks the registries that turn names into numbers (property IDs, built-in parameters, keywords,
 * tags) and the small records the shader parser fills with them. The registries are shared by the
 * process and outlive a test, so tests that expect fixed keyword or tag numbers clear them first,
 * while plain property IDs are compared with an ID fetched at the start. Program records are
 * filled through free functions such as AddVectorBinding, whose target depends on whether a
 * constant buffer has been added before.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ParsedProgramRecord.h"
#include "Runtime/Shaders/ParserShader.h"
#include "Runtime/Shaders/ScriptingPropertyID.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderParseErrors.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// Looks the name up and registers it if it is new, so merely asking for an ID can use up the next
// number.
int ID(const char* name)
{
    FastPropertyName property;
    return property.Init(name);
}

TEST(FastPropertyName, PlainNamesCountUpAndSurviveCleanup)
{
    // Other code may have registered names earlier, so the test takes whatever number comes and
    // counts on from there.
    int first = ID("_RegistryTestA");
    EXPECT_GE(first, 0);
    EXPECT_EQ(ID("_RegistryTestB"), first + 1);
    EXPECT_EQ(ID("_RegistryTestA"), first);
    EXPECT_EQ(ID("_registrytesta"), first + 2); // names are case-sensitive
    EXPECT_STREQ(FastPropertyName::GetName(first), "_RegistryTestA");
    EXPECT_STREQ(FastPropertyName::GetName(-1), "<noninit>");
    // The highest index that leaves the two table bits clear. An index nobody has registered gives
    // the same placeholder as -1 and isn't an error.
    EXPECT_STREQ(FastPropertyName::GetName(0x3FFFFFFF), "<noninit>");
    FastPropertyName::Cleanup();
    EXPECT_STREQ(FastPropertyName::GetName(first), "<noninit>");
    // Cleanup forgets the names but not the count: after first, first + 1 and first + 2 the next
    // ID is first + 3. An ID kept from before therefore can't come to mean a different name.
    EXPECT_EQ(ID("_RegistryTestC"), first + 3);
    EXPECT_EQ(FastPropertyName().GetIndex(), -1);
}

TEST(FastPropertyName, ANullScriptStringHasNoPropertyID) { EXPECT_EQ(ScriptingPropertyToID(nullptr), -1); }

TEST(FastPropertyName, BuiltinNamesCarryTheirTableTag)
{
    // An ID of a built-in name is its table index plus a tag in the two highest bits: 01 for
    // vectors, 10 for matrices and 11 for texture environments. Plain names have neither bit.
    EXPECT_EQ(ID("zanth_FogColor"), 76 | 0x40000000);
    EXPECT_EQ(ID("glstate_light2_position"), 10 | 0x40000000);
    // Two names share entry 10, and the way back gives the table's main name, not the alias that
    // was asked for.
    EXPECT_STREQ(FastPropertyName::GetName(10 | 0x40000000), "zanth_LightPosition2");
    // The matrix tag sets the sign bit, so valid IDs can be negative. Test for -1 and not for
    // values below zero.
    EXPECT_EQ(ID("zanth_World2Shadow0"), int(5 | 0x80000000u));
    EXPECT_STREQ(FastPropertyName::GetName(int(5 | 0x80000000u)), "_World2Shadow");
    EXPECT_EQ(ID("bump"), int(7 | 0xC0000000u));
    EXPECT_LT(ID("glstate_matrix_mvp"), 0x40000000); // per-draw names are plain properties here
}

TEST(FastPropertyName, NameHashIsTheLow28BitsOfCrc32)
{
    EXPECT_EQ(FastPropertyName::HashName(""), 0u);
    // 0xCBF43926 is the standard CRC-32 check value for these nine digits; without its top four
    // bits it is 0x0BF43926.
    EXPECT_EQ(FastPropertyName::HashName("123456789"), 0xCBF43926u & 0x0FFFFFFFu);
    int id = ID("_HashedName");
    EXPECT_EQ(FastPropertyName::FindByNameHash(FastPropertyName::HashName("_HashedName")), id);
    // Hashing a name doesn't register it, so the search finds nothing.
    EXPECT_EQ(FastPropertyName::FindByNameHash(FastPropertyName::HashName("_NeverRegisteredName")), -1);
}

TEST(BuiltinShaderParams, TablesAndAliases)
{
    // A value that is no table index, so a lookup that fails to write its result is noticed.
    int index = -7;
    EXPECT_TRUE(IsBuiltinVectorParam("glstate_light2_position", &index));
    EXPECT_EQ(index, 10);
    EXPECT_STREQ(GetBuiltinVectorParamName(117), "_glesFogParams");
    EXPECT_STREQ(GetBuiltinVectorParamName(85), "white_TexelSize");
    EXPECT_TRUE(IsBuiltinMatrixParam("zanth_World2Shadow", &index));
    EXPECT_EQ(index, 5);
    index = -7;
    EXPECT_FALSE(IsBuiltinMatrixParam("glstate_matrix_mvp", &index));
    EXPECT_EQ(index, -7); // untouched on failure
    EXPECT_TRUE(IsBuiltinPerDrawMatrixParam("_glesNormalMatrix", &index));
    EXPECT_EQ(index, 14);
    // The index pointer may be null when only the yes or no matters. The next line shows that the
    // tables are separate: a per-draw name isn't found among the vectors.
    EXPECT_TRUE(IsBuiltinPerDrawExtraParam("zanth_Scale", nullptr));
    EXPECT_FALSE(IsBuiltinVectorParam("zanth_Scale", nullptr));
    EXPECT_FALSE(IsBuiltinTexEnvParam("White", nullptr));
    EXPECT_TRUE(IsBuiltinTexEnvParam("zanth_RandomRotation16", &index));
    EXPECT_EQ(index, 13);
    ReleaseBuiltinParamTables();
    EXPECT_TRUE(IsBuiltinVectorParam("_Time", &index)); // rebuilt on demand
    EXPECT_EQ(index, 63);
}

TEST(ShaderKeywords, BuiltinsFirstThenUserKeywordsUpToSixtyFour)
{
    // The numbers below hold only for a registry with nothing in it but the built-ins.
    ShaderKeywords::Cleanup();
    EXPECT_EQ(ShaderKeywords::Create("SHADOWS_SCREEN"), 7);
    // The last built-in. They take 0 to 18, so user keywords run from 19 to 63.
    EXPECT_EQ(ShaderKeywords::Create("HDR_LIGHT_PREPASS_ON"), 18);
    EXPECT_EQ(ShaderKeywords::Create("spot"), 19); // case-sensitive: a new keyword
    // spot took 19, so KW_1 gets 20 and KW_44 gets 63, the last place.
    for (int i = 1; i < 45; ++i)
        EXPECT_EQ(ShaderKeywords::Create(("KW_" + std::to_string(i)).c_str()), 19 + i);
    // 64 is the answer for a full registry and no usable bit number. The second call shows that
    // the refused name wasn't stored, and the line after it that existing names are still found.
    EXPECT_EQ(ShaderKeywords::Create("ONE_TOO_MANY"), 64);
    EXPECT_EQ(ShaderKeywords::Create("ONE_TOO_MANY"), 64);
    EXPECT_EQ(ShaderKeywords::Create("KW_44"), 63);

    // a keyword list naming a full registry leaves the later names' bits unset
    ParserSubProgram program;
    DynamicArray<EngineString> names;
    names.push_back(EngineString("KW_44"));
    names.push_back(EngineString("ONE_TOO_MANY"));
    names.push_back(EngineString("SPOT"));
    SetSubProgramKeywords(program, names);
    // SPOT is keyword 0 and sets bit 0 of the first word. KW_44 is 63, which is bit 31 of the
    // second word, or 0x80000000. ONE_TOO_MANY has no place and sets nothing.
    EXPECT_EQ(program.keywords.words[0], 1u);
    EXPECT_EQ(program.keywords.words[1], 0x80000000u);
    ShaderKeywords::Cleanup();
    EXPECT_EQ(ShaderKeywords::Create("fresh"), 19);
    ShaderKeywords::Cleanup();
}

TEST(ShaderTags, IdsInOrderOfFirstUseIgnoringCase)
{
    CleanupShaderTags();
    EXPECT_EQ(GetShaderTagID("Queue"), 0);
    EXPECT_EQ(GetShaderTagID("RenderType"), 1);
    EXPECT_EQ(GetShaderTagID("QUEUE"), 0);
    // The spelling used first is the one kept; the later QUEUE found the entry without changing
    // it.
    EXPECT_STREQ(GetShaderTagName(0), "Queue");
    EXPECT_STREQ(GetShaderTagName(5), "<unknown tag>");
    CleanupShaderTags();
    // Unlike property IDs, tags count from 0 again after a cleanup: RenderType was 1 and is now 0.
    // A tag ID must not be kept across this call.
    EXPECT_EQ(GetShaderTagID("RenderType"), 0);
}

TEST(ParserChannelBindings, ValidationAndMerging)
{
    // One list collects the messages of all the calls, so the empty() check covers the four valid
    // bindings together.
    ShaderParseErrors errors;
    EXPECT_TRUE(IsValidChannelBinding(0, 1, errors));
    EXPECT_TRUE(IsValidChannelBinding(4, 12, errors));
    EXPECT_TRUE(IsValidChannelBinding(2, 13, errors));
    EXPECT_TRUE(IsValidChannelBinding(1, 0, errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(IsValidChannelBinding(0, 3, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.begin()->message, "Invalid channel binding (0 to 3)");
    // The check isn't told a line, so the error carries 0.
    EXPECT_EQ(errors.begin()->line, 0);

    ParserChannelBindings bindings;
    SetChannelBinding(bindings, 2, 0, true, &errors); // target 0 records only the source
    EXPECT_EQ(bindings.targetMask, 0);
    EXPECT_EQ(bindings.sourceMask, 1 << 2);
    SetChannelBinding(bindings, 0, 3, true, &errors); // invalid: no change
    EXPECT_EQ(bindings.source[3], -1);
    // an unknown channel name on a generic attribute binds without a source bit
    SetChannelBinding(bindings, GetShaderChannelFromName("nonsense"), 13, true, &errors);
    // An unknown name gives channel -1, for which there is no bit to set. The mask still holds
    // only channel 2 from the first call.
    EXPECT_EQ(bindings.sourceMask, 1 << 2);
    EXPECT_EQ(GetShaderChannelFromName("texcoord1"), 4);
    // any case; a name that only starts or ends like one, or differs in a letter, is none
    const std::pair<const char*, int> names[] = {
        {"Vertex", 0}, {"NORMAL", 1}, {"color", 2}, {"TexCoord", 3}, {"TEXCOORD1", 4}, {"tangent", 5},
        {"", -1}, {"vertexx", -1}, {"vertez", -1}, {"normax", -1}, {"texcoord2", -1}, {"texcoord10", -1},
        {"texcoord1texcoord1", -1}, {"texcoord\x11", -1}, {"vErTeX", 0}, {"colo", -1}, {"tangens", -1}, {"c0lor", -1}, {"texco0rd", -1}};
    for (const auto& [name, channel] : names)
        EXPECT_EQ(GetShaderChannelFromName(name), channel) << name;

    ParserChannelBindings destination;
    SetChannelBinding(destination, 3, 5, false, nullptr);
    ParserChannelBindings source;
    SetChannelBinding(source, 4, 5, false, nullptr);
    SetChannelBinding(source, 0, 1, false, nullptr);
    MergeChannelBindings(destination, source);
    // On a shared target the merged-in binding wins: target 5 changes from channel 3 to channel 4.
    // The masks are only joined, so the source mask keeps bit 3 although target 5 no longer uses
    // it: 8 + 16 + 1 = 25.
    EXPECT_EQ(destination.source[5], 4);
    EXPECT_EQ(destination.source[1], 0);
    EXPECT_EQ(destination.targetMask, (1 << 5) | (1 << 1));
    EXPECT_EQ(destination.sourceMask, (1 << 3) | (1 << 4) | (1 << 0));
}

TEST(ParsedProgramRecord, FreshRecordAndConstantBufferBindings)
{
    ParsedProgramRecord record;
    for (int32_t source : record.channels.source)
        EXPECT_EQ(source, -1);
    EXPECT_EQ(record.channels.targetMask | record.channels.sourceMask, 0);
    EXPECT_EQ(record.keywords.words[0] | record.keywords.words[1], 0u);
    // These are the places a record has before it needs to grow; the next test goes past them on
    // purpose.
    EXPECT_GE(record.vectorParams.capacity(), 8u);
    EXPECT_GE(record.matrixParams.capacity(), 4u);
    EXPECT_GE(record.textureParams.capacity(), 4u);

    // The order of the calls decides where a binding goes. With no constant buffer yet, _Own lands
    // in the record itself. After "second" is added, vectors and matrices go to that newest
    // buffer, and "first" stays empty. AddNameValue still writes to the record's own list.
    AddVectorBinding(record, kShaderParamFloat, 0, 4, "_Own");
    AddConstantBuffer(record, "first", 16);
    AddConstantBuffer(record, "second", 32);
    AddVectorBinding(record, kShaderParamInt, 1, 2, "_InSecond");
    AddMatrixBinding(record, kShaderParamHalf, 2, "_M", 3);
    record.AddNameValue(3, "_Buffer");
    EXPECT_EQ(record.vectorParams.size(), 1u);
    EXPECT_TRUE(record.constantBuffers[0].vectorParams.empty());
    ASSERT_EQ(record.constantBuffers[1].vectorParams.size(), 1u);
    EXPECT_EQ(record.constantBuffers[1].vectorParams[0].name, "_InSecond");
    EXPECT_EQ(record.constantBuffers[1].matrixParams[0].values[2], 3);
    EXPECT_EQ(record.bufferParams[0].value, 3);

    EXPECT_TRUE(IsTargetPointer64Bit(24));
    EXPECT_FALSE(IsTargetPointer64Bit(23));
    EXPECT_FALSE(IsTargetPointer64Bit(-2));
}

// Every list outgrows the room it starts in and keeps its entries in order; a program slot's list too.
TEST(ParsedProgramRecord, ListsOutgrowTheirRoomKeepingEveryEntry)
{
    ParsedProgramRecord record;
    // Too long for the usual short-string storage, so growing a list has to carry over names with
    // memory of their own.
    const std::string longName(40, 'n');
    // Eleven entries exceed the starting room of 8 and 4 that the record promises. This loop must
    // run before the one that adds constant buffers, or the bindings would go into a buffer
    // instead of the record.
    for (int i = 0; i < 11; ++i)
    {
        const std::string name = longName + std::to_string(i);
        AddVectorBinding(record, kShaderParamFloat, i, 4, name.c_str());
        AddMatrixBinding(record, kShaderParamFloat, i, name.c_str(), 4);
        AddTextureBinding(record, i, name.c_str(), 2, i);
        record.AddNameValue(i, name.c_str());
        AddConstantBufferBind(record, name.c_str(), i);
    }
    for (int b = 0; b < 5; ++b)
    {
        AddConstantBuffer(record, ("buffer" + std::to_string(b)).c_str(), 16 * b);
        AddVectorBinding(record, kShaderParamInt, b, 2, ("in" + std::to_string(b)).c_str());
    }
    // The three lists have the same type, so one loop can check them through pointers.
    for (const auto* list : {&record.vectorParams, &record.matrixParams, &record.textureParams})
    {
        ASSERT_EQ(list->size(), 11u);
        for (int i = 0; i < 11; ++i)
        {
            EXPECT_EQ(std::string_view((*list)[i].name), longName + std::to_string(i));
            // A texture's unit is its first value; a vector's or matrix's register index its second.
            EXPECT_EQ((*list)[i].values[list == &record.textureParams ? 0 : 1], i);
        }
    }
    ASSERT_EQ(record.bufferParams.size(), 11u);
    EXPECT_EQ(record.bufferParams[10].value, 10);
    ASSERT_EQ(record.constantBufferBinds.size(), 11u);
    EXPECT_EQ(std::string_view(record.constantBufferBinds[7].name), longName + "7");
    ASSERT_EQ(record.constantBuffers.size(), 5u);
    for (int b = 0; b < 5; ++b)
    {
        EXPECT_EQ(std::string_view(record.constantBuffers[b].name), "buffer" + std::to_string(b));
        EXPECT_EQ(record.constantBuffers[b].size, 16 * b);
        ASSERT_EQ(record.constantBuffers[b].vectorParams.size(), 1u);
        EXPECT_EQ(std::string_view(record.constantBuffers[b].vectorParams[0].name), "in" + std::to_string(b));
    }

    // The list holds plain pointers and doesn't own the programs, which is why the loop at the end
    // destroys them one by one.
    ParserSubProgramList list;
    std::vector<ParserSubProgram*> made;
    for (int i = 0; i < 9; ++i)
    {
        made.push_back(CreateParserSubProgram());
        list.push_back(made.back());
    }
    ASSERT_EQ(list.size(), 9u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(list[i], made[i]);
    for (ParserSubProgram* program : list)
        DestroyParserSubProgram(program);
}

TEST(ParserProperty, SpecialAttributesBecomeFlagsInAnyCase)
{
    DynamicArray<EngineString> attributes;
    attributes.push_back(EngineString("hideininspector"));
    attributes.push_back(EngineString("Space"));
    attributes.push_back(EngineString("PERRENDERERDATA"));
    ParserProperty property("_P", "desc", kParserPropertyFloat, attributes);
    // Each of the two special attributes sets one bit, and 3 is both together. Only Space is left
    // in the list.
    EXPECT_EQ(property.flags, 3);
    ASSERT_EQ(property.attributes.size(), 1u);
    EXPECT_EQ(property.attributes[0], "Space");
    // No texture default was given, so this is the dimension a property starts with.
    EXPECT_EQ(property.textureDefault.dimension, 5);
}

TEST(CGProgram, ClassIdentityAndEmptyNames)
{
    CGProgram program;
    EXPECT_EQ(program.GetClassID(), 109);
    EXPECT_EQ(CGProgram::kBaseClassID, 49);
    EXPECT_STREQ(CGProgram::GetClassName(), "CGProgram");
    EXPECT_TRUE(program.GetScriptClassName().empty());
    // The script text must come back unchanged, exactly as it was set.
    program.SetScript("void main() {}");
    EXPECT_EQ(program.GetScript(), "void main() {}");
}
}
