#include <gtest/gtest.h>

#include "ScriptApi/Analytics/Json.h"

using namespace ZanthEngine::Analytics;

namespace
{
// Sets the members in the order given, so the result can stand for a parsed object.
ValueDictionary JsonTestsDictionary(std::initializer_list<std::pair<const char*, Value>> members)
{
    ValueDictionary table;
    for (const auto& [key, value] : members)
        table.Set(key, value);
    return table;
}
} // namespace

TEST(AnalyticsJson, ReadsIntegersApartFromDoubles)
{
    Value value = Json::Deserialize("[1, 2.5, -3, 1e5, 9223372036854775808, 1.x]");
    const ValueList* list = value.AsList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 6u);
    EXPECT_EQ(*(*list)[0].AsInteger(), 1);
    EXPECT_EQ(*(*list)[1].AsDouble(), 2.5);
    EXPECT_EQ(*(*list)[2].AsInteger(), -3);
    // An exponent without a point, an out-of-range integer and a bad number all read as 0.
    EXPECT_EQ(*(*list)[3].AsInteger(), 0);
    // This is one more than the largest signed 64-bit integer.
    EXPECT_EQ(*(*list)[4].AsInteger(), 0);
    // The point makes 1.x a double although it cannot be read, so its 0 is a double too.
    EXPECT_EQ(*(*list)[5].AsDouble(), 0.0);
}

TEST(AnalyticsJson, LaterDuplicateReplacesKeepingFirstPosition)
{
    // The text after the closing brace is ignored and does not spoil the value.
    Value value = Json::Deserialize(R"({"a":1,"b":true,"a":2} trailing)");
    ASSERT_NE(value.AsDictionary(), nullptr);
    EXPECT_EQ(*value.AsDictionary(), JsonTestsDictionary({{"a", 2}, {"b", true}}));
    EXPECT_EQ(Json::Serialize(value), R"({"a":2,"b":true})");
}

TEST(AnalyticsJson, MalformedStructureReadsAsEmpty)
{
    const char* const kCases[] = {
        R"({"a" 1})", "[1, 2", R"({"a":1)", "", "nonsense", "[:]", "{,}x", R"("never closed)",
    };
    for (const char* text : kCases)
    {
        // Three cases keep something: "[:]" becomes a list of one empty value, "{,}" an empty
        // dictionary, and an unclosed string keeps the text read so far. The others come out
        // empty.
        Value value = Json::Deserialize(text);
        if (std::string_view(text) == "[:]")
            EXPECT_EQ(value, Value(ValueList{Value()})) << text;
        else if (std::string_view(text) == "{,}x")
            EXPECT_EQ(value, Value(ValueDictionary())) << text;
        else if (std::string_view(text) == R"("never closed)")
            EXPECT_EQ(value, Value("never closed")) << text;
        else
            EXPECT_TRUE(value.IsEmpty()) << text;
    }
    EXPECT_TRUE(Json::Deserialize(std::nullopt).IsEmpty());
    // Deep nesting ends as an empty value, not a spent stack.
    EXPECT_TRUE(Json::Deserialize(std::string(100000, '[')).IsEmpty());
}

TEST(AnalyticsJson, StringEscapes)
{
    EXPECT_EQ(Json::Deserialize(R"("\u0041\q")"), Value("A"));
    EXPECT_EQ(Json::Deserialize(R"("\"\\\/\b\f\n\r\t")"), Value("\"\\/\b\f\n\r\t"));
    // The escapes d83d and de00 are two halves of one character and must be joined into a single
    // sequence of four UTF-8 bytes.
    EXPECT_EQ(Json::Deserialize(R"("\u00e9\ud83d\ude00")"), Value("\xC3\xA9\xF0\x9F\x98\x80"));
    // A backslash at the very end of the text is dropped.
    EXPECT_EQ(Json::Deserialize("\"end\\"), Value("end"));
    // Fewer than four digits, or one that is not hexadecimal, throws, so callers that read stored
    // text have to catch it.
    EXPECT_THROW(Json::Deserialize(R"("\u00)"), JsonError);
    EXPECT_THROW(Json::Deserialize(R"("\u00g1")"), JsonError);
}

TEST(AnalyticsJson, WritesEscapesAndNoSpaces)
{
    EXPECT_EQ(Json::Serialize(Value("a\tb\xC3\xA9/\"")), R"("a\tb\u00e9/\"")");
    EXPECT_EQ(Json::Serialize(Value("\xF0\x9F\x98\x80")), R"("\ud83d\ude00")");
    Value nested = ValueDictionary(JsonTestsDictionary(
        {{"z", ValueList{1, 2.5, ValueList{}}}, {"a", ValueDictionary()}, {"m", nullptr}, {"f", false}}));
    // The members stand in the order they were set, z before a, and are not sorted.
    EXPECT_EQ(Json::Serialize(nested), R"({"z":[1,2.5,[]],"a":{},"m":null,"f":false})");
    // Text that is not UTF-8 and numbers that are not finite cannot be written.
    EXPECT_EQ(Json::Serialize(ValueList{Value("\xFF")}), std::nullopt);
    // A single value that cannot be written costs the whole text, as the list above shows.
    EXPECT_EQ(Json::Serialize(Value(std::numeric_limits<double>::infinity())), std::nullopt);
}

TEST(AnalyticsJson, RoundTrips)
{
    // 2.0 has to be written with a point, or it would come back as an integer; 1e300 needs one as
    // well, since an exponent without a point reads as 0. The two integers are the ends of the
    // 64-bit range.
    const Value kCases[] = {
        Value(2.0), Value(1e300), Value(-0.5), Value(0.1), Value(int64_t(INT64_MIN)), Value(int64_t(INT64_MAX)),
        Value("\x01\x7F\xE2\x82\xAC\\\"\n"),
        ValueDictionary(JsonTestsDictionary({{"k", ValueList{true, nullptr, "x", 3}}, {"\xC3\xA9", 1.25}})),
    };
    for (const Value& value : kCases)
    {
        std::optional<std::string> text = Json::Serialize(value);
        ASSERT_TRUE(text);
        EXPECT_EQ(Json::Deserialize(*text), value) << *text;
    }
}
