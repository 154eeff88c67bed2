#include "Game/Backend/GSData.h"
#include "Game/Backend/GSJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
GSValue Parse(const std::string& s) { return GSJson::From(s); }

TEST(GSJson, CompactObjectReadsAndWritesBackUnchanged)
{
    const std::string text = R"({"a":1,"b":[true,false,null],"c":"x"})";
    GSValue v = Parse(text);
    ASSERT_TRUE(v.IsDict());
    const GSDict& d = *v.AsDict().dict;
    ASSERT_TRUE(d.Find("a")->IsDouble());
    EXPECT_EQ(d.Find("a")->AsDouble(), 1.0);
    const GSList& b = *d.Find("b")->AsList().list;
    ASSERT_EQ(b.size(), 3u);
    EXPECT_TRUE(b[0].AsBool());
    EXPECT_FALSE(b[1].AsBool());
    EXPECT_TRUE(b[2].IsNull());
    EXPECT_EQ(d.Find("c")->AsString(), "x");
    EXPECT_EQ(GSJson::To(v), text);
}

TEST(GSJson, DuplicateKeyKeepsFirstPlaceAndLaterValue)
{
    GSValue v = Parse(R"({"a":1,"b":2,"a":3})");
    EXPECT_EQ(GSJson::To(v), R"({"a":3,"b":2})");
}

// The lenient cases: what each text reads as, written back by the writer ("<error>" for the codec's
// error).
TEST(GSJson, LenientReadingTable)
{
    struct Case
    {
        const char* text;
        const char* expect;
    } cases[] = {
        {R"({"a":1}xyz)", R"({"a":1})"},
        {"[1,,2,]", "[1,2]"},
        {R"({,"a":1,})", R"({"a":1})"},
        {R"({"a" 1})", "null"},
        {R"({"a":x})", R"({"a":null})"},
        {"[x]", "null"},
        {R"({"a":1 )", "null"},
        {R"({"a":1)", "<error>"},
        {"", "<error>"},
        {"   ", "null"},
        {R"("abc)", R"("abc")"},
        {R"("\u00e9")", R"("\u00e9")"},
        {R"("\ud83d\ude00")", R"("\ud83d\ude00")"},
        {R"("a\qb")", R"("ab")"},
        {R"("\u00G9")", "<error>"},
        {R"("\u00)", "<error>"},
        {"9007199254740993", "9.00719925474099E+15"},
        {"[1]", "[1]"},
        {"{\"a\":[1]}", "{\"a\":[1]}"},
        // A stray colon is taken (it used to loop forever inside an array).
        {"[:]", "[null]"},
        {"[1,:,2]", "[1,null,2]"},
        {"{\"a\"::}", "<error>"},
        {":", "null"},
        // Permissive numbers in the invariant culture; a word that is no number reads as 0.
        {"[-5,1.5e3,-,1.2.3,5-]", "[-5,1500,0,0,-5]"},
    };
    for (const Case& c : cases)
    {
        std::string got;
        try
        {
            got = GSJson::To(Parse(c.text));
        }
        catch (const GSJsonError&)
        {
            got = "<error>";
        }
        EXPECT_EQ(got, c.expect) << "text: " << c.text;
    }
}

TEST(GSJson, BigIntegerLosesPrecisionOnTheWayIn)
{
    EXPECT_EQ(Parse("9007199254740993").AsDouble(), 9007199254740992.0);
}

TEST(GSJson, KeepIntegersModeBoxesWholeNumbersAs64Bit)
{
    const GSValue v = GSJson::From(R"({"id":9007199254740993,"n":-4,"f":2.5,"e":1e3,"big":99999999999999999999})",
                                   GSJson::Numbers::KeepIntegers);
    const GSDict& d = *v.AsDict().dict;
    EXPECT_EQ(d.Find("id")->kind(), GSValue::Kind::Int64);
    EXPECT_EQ(d.Find("id")->AsInt64(), 9007199254740993LL);
    EXPECT_EQ(d.Find("n")->AsInt64(), -4);
    // fractions, exponents and integers past 64 bits still read as doubles
    EXPECT_EQ(d.Find("f")->AsDouble(), 2.5);
    EXPECT_EQ(d.Find("e")->AsDouble(), 1000.0);
    EXPECT_EQ(d.Find("big")->kind(), GSValue::Kind::Double);
    EXPECT_EQ(GSJson::To(v), R"({"id":9007199254740993,"n":-4,"f":2.5,"e":1000,"big":1E+20})");
}

TEST(GSJson, SurrogatePairEscapesGiveOneCharacter)
{
    EXPECT_EQ(Parse(R"("\ud83d\ude00")").AsString(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Parse(R"("\u00e9")").AsString(), "\xC3\xA9");
}

TEST(GSJson, DeepNestingRaisesTheErrorInsteadOfOverflowingTheStack)
{
    std::string deep(GSJson::kMaxDepth, '[');
    EXPECT_NO_THROW(Parse(deep + std::string(GSJson::kMaxDepth, ']')));
    std::string tooDeep(100000, '[');
    EXPECT_THROW(Parse(tooDeep), GSJsonError);
    std::string objects;
    for (int i = 0; i < 100000; ++i)
        objects += "{\"a\":";
    EXPECT_THROW(Parse(objects), GSJsonError);
}

TEST(GSJson, WriterEscapes)
{
    EXPECT_EQ(GSJson::To(GSValue("q\"t\t\xC3\xA9/")), R"("q\"t\t\u00e9/")");
    EXPECT_EQ(GSJson::To(GSValue(std::string("\x01\x7f", 2))), R"("\u0001\u007f")");
    EXPECT_EQ(GSJson::To(GSValue("\xF0\x9F\x98\x80")), R"("\ud83d\ude00")");
    // A stray byte that is no UTF-8 is written as the replacement character.
    EXPECT_EQ(GSJson::To(GSValue("a\xFF")), R"("a\ufffd")");
}

// Keys with bytes that are no UTF-8 read as the text they write as, so two of them that both write as
// U+FFFD are one member (the later value wins, as for a repeated key) and the text round-trips.
TEST(GSJson, TextsThatAreNotUtf8ReadAsTheyWrite)
{
    for (GSJson::Numbers numbers : {GSJson::Numbers::Doubles, GSJson::Numbers::KeepIntegers})
    {
        const GSValue read = GSJson::From("{\"\xFF\":1,\"a\xFE\xC3\xA9\":[\"\xE2\x82\"],\"\xFE\":2}", numbers);
        const std::string once = GSJson::To(read);
        EXPECT_EQ(once, R"({"\ufffd":2,"a\ufffd\u00e9":["\ufffd\ufffd"]})");
        EXPECT_EQ(GSJson::To(GSJson::From(once, numbers)), once);
    }
    // A negative zero writes as "-0", which reads back as the same double, not as the integer 0.
    EXPECT_EQ(GSJson::To(GSJson::From("[-0.0,-0,0]", GSJson::Numbers::KeepIntegers)), "[-0,-0,0]");
}

TEST(GSJson, NumberFormatsTable)
{
    struct Case
    {
        GSValue value;
        const char* expect;
    } cases[] = {
        {GSValue(0.1), "0.1"},
        {GSValue(1e20), "1E+20"},
        {GSValue(0.00001), "1E-05"},
        {GSValue(0.0001), "0.0001"},
        {GSValue(1.0 / 3.0f), "0.333333333333333"},
        {GSValue(1.0f / 3.0f), "0.3333333"},
        {GSValue(-5L), "-5"},
        {GSValue(42), "42"},
        {GSValue(123456789012345.0), "123456789012345"},
        {GSValue(1234567890123456.0), "1.23456789012346E+15"},
        {GSValue(1e100), "1E+100"},
        {GSValue(-2.5), "-2.5"},
        {GSValue(100.0), "100"},
        {GSValue(1e7f), "1E+07"},
        {GSValue(18446744073709551615ull), "18446744073709551615"},
        // JSON has no text for these: null, never an unreadable word.
        {GSValue(std::numeric_limits<double>::infinity()), "null"},
        {GSValue(std::nan("")), "null"},
        {GSValue(-std::numeric_limits<float>::infinity()), "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GSJson::To(c.value), c.expect);
}

TEST(GSJson, ViewInsideADictionaryIsWrittenAsItsDictionary)
{
    GSRequestData child;
    child.AddString("k", "v");
    GSValue outer = GSValue::MakeDict();
    outer.AsDict().dict->Set("child", child.AsValue());
    outer.AsDict().dict->Set("bytes", GSValue(std::make_shared<GSBytes>(GSBytes{1, 2})));
    EXPECT_EQ(GSJson::To(outer), R"({"child":{"k":"v"},"bytes":[1,2]})");
}

TEST(GSJson, LargeObjectReadsInReasonableTime)
{
    std::string text = "{";
    for (int i = 0; i < 50000; ++i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k7\":-1}";
    GSValue v = Parse(text);
    ASSERT_TRUE(v.IsDict());
    EXPECT_EQ(v.AsDict().dict->size(), 50000u);
    EXPECT_EQ(v.AsDict().dict->Find("k7")->AsDouble(), -1.0);
    EXPECT_EQ(v.AsDict().dict->Find("k49999")->AsDouble(), 49999.0);
}
} // namespace
