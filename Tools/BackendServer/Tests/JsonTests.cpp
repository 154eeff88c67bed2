/*
 * Holds the JSON reader and writer to each other: texts go through Parse and come back through
 * Write, and the written form stands in for comparing values. Walk, ParseKeepingText and
 * ObjectMembers are measured against Parse, which decides whether a text is valid and what it
 * contains. Rebuilder turns the callbacks of a walk into a Value so that the walk can be compared
 * too. PeekStrings checks less of the text than Parse does, so its results come from a table
 * instead.
 */
#include "Tools/BackendServer/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Zanth::BackendJson
{
namespace
{
TEST(BackendJson, ValidTextsReadAndWriteBackCompactly)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"({"a":1,"b":[true,false,null],"c":"x"})", R"({"a":1,"b":[true,false,null],"c":"x"})"},
        {" { \"z\" : 1 , \"a\" : 2 } ", R"({"z":1,"a":2})"}, // member order kept
        {R"("\u00e9\ud83d\ude00\n\"\\\/")", "\"\xC3\xA9\xF0\x9F\x98\x80\\n\\\"\\\\/\""},
        {"[0.1,-5,1e20,1E-05,9007199254740993]", "[0.1,-5,1e+20,1e-05,9007199254740992]"},
        {"[-0,2.5e-3,123456789012]", "[0,0.0025,123456789012]"},
        {"[]", "[]"},
        {"{}", "{}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        std::string error;
        std::optional<Value> value = Parse(c.in, &error);
        ASSERT_TRUE(value) << error;
        EXPECT_EQ(Write(*value), c.out);
    }
}

TEST(BackendJson, InvalidTextsAreRefusedWithAReason)
{
    // Besides broken syntax, the list has texts refused for what they say: a high or low surrogate
    // without its partner, a repeated key, and 1e999, which is beyond the largest double.
    const char* cases[] = {
        "", " ", "{", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "[1,]", "[1 2]", "{a:1}", "tru", "nul", "01",
        "1.", "-", "+1", ".5", "1e", "\"abc", "\"\\q\"", "\"\\u00G0\"", "\"\\ud800\"", "\"\\udc00\"",
        "{\"a\":1,\"a\":2}", "{} x", "[1]]", "\"a\x01\"", "1e999",
    };
    for (const char* text : cases)
    {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(Parse(text, &error));
        EXPECT_FALSE(error.empty());
    }
    // A repeated key among many members, early and late, and the same members without the repeat.
    auto many = [](int count, int repeatOf) {
        std::string text = "{";
        for (int i = 0; i < count; ++i)
            text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        // The loop leaves a trailing comma, so this last member is needed for valid syntax.
        // many(2, 0) gives k0, k1, k0 and repeats a key; many(2, 2) gives k0, k1, k2 and does not.
        return text + "\"k" + std::to_string(repeatOf) + "\":0}";
    };
    for (const int count : {15, 16, 17, 40})
    {
        SCOPED_TRACE(count);
        EXPECT_FALSE(Parse(many(count, 0)));
        EXPECT_FALSE(Parse(many(count, count - 1)));
        EXPECT_TRUE(Parse(many(count, count)));
    }
}

// A walker that builds again what it is told: the values as Parse builds them when the walk tells
// every key, level, text and string in order.
class Rebuilder final : public BackendJson::Walker
{
public:
    // A key comes before its value and is only held here until Open or Scalar uses it. The level
    // is the number of containers open around it: in {"a":1} the key is at level 1, the object
    // itself at level 0.
    void Key(int level, const std::string& key) override
    {
        EXPECT_EQ(std::size_t(level), m_open.size());
        m_key = key;
    }
    void Open(int level, bool array) override
    {
        EXPECT_EQ(std::size_t(level), m_open.size());
        // The container keeps its own key, since keys inside it overwrite m_key. In {"a":{"b":1}}
        // m_key is "b" when the inner object closes, yet that object belongs under "a".
        m_open.push_back({array ? Value::MakeArray() : Value::MakeObject(), m_key});
    }
    void Close(int level, std::string_view text) override
    {
        // The closing container is still on the stack, hence one more than its level.
        ASSERT_EQ(std::size_t(level) + 1, m_open.size());
        auto [value, key] = std::move(m_open.back());
        m_open.pop_back();
        // The text handed over must be exactly the container's own: parsed alone, it has to equal
        // what the callbacks built piece by piece.
        const std::optional<Value> alone = Parse(text);
        ASSERT_TRUE(alone) << text;
        EXPECT_EQ(Write(*alone), Write(value));
        Place(std::move(value), key);
    }
    void Scalar(int level, std::string_view text, const std::string* string) override
    {
        EXPECT_EQ(std::size_t(level), m_open.size());
        std::optional<Value> value = Parse(text);
        ASSERT_TRUE(value) << text;
        // The string pointer is set for strings and null for numbers, true, false and null.
        EXPECT_EQ(string != nullptr, value->IsString());
        if (string)
        {
            EXPECT_EQ(*string, value->AsString());
        }
        Place(std::move(*value), m_key);
    }
    // Filled once the outermost value is complete, so it stays empty when a walk stops earlier.
    std::optional<Value> done;

private:
    // Puts a finished value into the innermost open container, or into done when none is open. The
    // key matters only for an object; in an array it may be left over from an earlier member and
    // is ignored.
    void Place(Value value, const std::string& key)
    {
        if (m_open.empty())
            done = std::move(value);
        else if (m_open.back().first.IsArray())
            m_open.back().first.Append(std::move(value));
        else
            m_open.back().first.AppendMember(key, std::move(value));
    }
    std::vector<std::pair<Value, std::string>> m_open;
    std::string m_key;
};

// Reading an object's members as text, walking a text and keeping one member as its text check
// exactly what Parse checks, at every depth, and a written value goes out as it stands.
TEST(BackendJson, MembersAsTextAreCheckedAsParseChecksThem)
{
    auto many = [](int count, int repeatOf) {
        std::string text = "{";
        for (int i = 0; i < count; ++i)
            text += "\"k" + std::to_string(i) + "\":{\"x\":" + std::to_string(i) + "},";
        return text + "\"k" + std::to_string(repeatOf) + "\":0}";
    };
    // No expected result is stored, as Parse decides for each text: many(40, 40) repeats nothing,
    // and MaxDepth brackets are accepted alone but gain a level inside the object put around them
    // below.
    const std::string values[] = {
        "1", "\"x\"", "[true,false,null]", "{\"a\":[1,{\"b\":\"\\ud83d\\ude00\"}]}", " -2.5e3 ", "{}", "[]",
        // refused
        "", "{", "[1,]", "01", "\"\\q\"", "\"\\ud800\"", "\"a\x01\"", "\"\x8D\x8D\"", "1e999", "{\"a\":1,\"a\":2}",
        "[{\"a\":1},{\"b\":{\"a\":1,\"a\":1}}]", many(15, 0), many(16, 15), many(17, 16), many(40, 3), many(40, 40),
        std::string(MaxDepth, '[') + std::string(MaxDepth, ']'), std::string(MaxDepth + 5, '[') + std::string(MaxDepth + 5, ']'),
    };
    // Each value is tried as the sole member, between two others with spaces around it, and bare
    // as the whole text.
    for (const std::string& value : values)
        for (const std::string& text : {"{\"v\":" + value + "}", "{\"a\":0, \"v\" :" + value + " ,\"z\":\"\"} ", value})
        {
            SCOPED_TRACE(text);
            const std::optional<Value> parsed = Parse(text);
            Rebuilder rebuilder;
            ASSERT_EQ(Walk(text, rebuilder), parsed.has_value());
            if (parsed)
            {
                ASSERT_TRUE(rebuilder.done);
                EXPECT_EQ(Write(*rebuilder.done), Write(*parsed));
            }
            const std::optional<Value> kept = ParseKeepingText(text, "v");
            ASSERT_EQ(kept.has_value(), parsed.has_value());
            // A bare value usually has no member "v", and then there is nothing kept to look at.
            if (kept && kept->IsObject() && parsed->Find("v"))
            {
                const Value* member = kept->Find("v");
                ASSERT_TRUE(member);
                // Only objects and arrays are kept as text; a scalar is still read into its own
                // kind.
                const bool container = member->GetKind() == Value::Kind::Written;
                EXPECT_EQ(container, parsed->Find("v")->IsObject() || parsed->Find("v")->IsArray());
                EXPECT_EQ(Write(*Parse(Write(*kept))), Write(*parsed));
            }
            std::string error;
            const std::optional<std::vector<TextMember>> members = ObjectMembers(text, &error);
            // Stricter than Parse in one respect: a valid array or scalar is refused too, as it
            // has no members.
            ASSERT_EQ(members.has_value(), parsed && parsed->IsObject()) << error;
            if (!members)
            {
                EXPECT_FALSE(error.empty());
                continue;
            }
            Value rebuilt = Value::MakeObject();
            for (const auto& [key, member] : *members)
            {
                const std::optional<Value> alone = Parse(member);
                ASSERT_TRUE(alone) << member;
                rebuilt.AppendMember(key, Value::MakeWritten(std::string(member)));
                EXPECT_EQ(Write(*alone), Write(*parsed->Find(key)));
            }
            EXPECT_EQ(Write(*Parse(Write(rebuilt))), Write(*parsed));
        }
    Value out = Value::MakeObject();
    out.Set("kept", Value::MakeWritten("[1, 2 ,{\"a\":\"\\u00e9\"}]"));
    out.Set("n", Value(3));
    EXPECT_EQ(Write(out), "{\"kept\":[1, 2 ,{\"a\":\"\\u00e9\"}],\"n\":3}");
}

// A frame is routed by its outer members before it is read whole: the strings found there are
// those Parse finds, a nested member of the same name is not taken, and a text that is no object
// is told apart.
TEST(BackendJson, PeekingFindsTheOuterStringsOnly)
{
    struct Case
    {
        std::string text;
        bool object;
        const char* type;
        const char* id;
    };
    const Case cases[] = {
        {R"({"type":".LogEventRequest","requestId":"r1","maze":{"type":"inner","x":[1,"]"]}})", true, ".LogEventRequest", "r1"},
        {R"({"maze":{"requestId":"inner","s":"}\"{"},"requestId":"r\u0032", "type" : ".A"})", true, ".A", "r2"},
        {R"({"type":5,"requestId":["r"]})", true, "", ""},
        {R"( { } )", true, "", ""},
        {R"({"a":tru,"type":".B"})", true, ".B", ""}, // the rest is not checked here
        {R"([{"type":".A"}])", false, "", ""},
        {R"("type")", false, "", ""},
        {R"({"type":".A")", false, ".A", ""},
        {R"({"type" ".A"})", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Filled beforehand so that a missing key shows: the strings must be emptied, not left as
        // they were.
        std::string type = "stale", id = "stale";
        EXPECT_EQ(PeekStrings(c.text, {{"type", &type}, {"requestId", &id}}), c.object);
        // When the text is no object the strings are not compared, so callers can count only on
        // the returned false.
        if (c.object)
        {
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(id, c.id);
        }
    }
}

TEST(BackendJson, NestingIsBounded)
{
    const std::string ok = std::string(MaxDepth, '[') + std::string(MaxDepth, ']');
    EXPECT_TRUE(Parse(ok));
    const std::string deep = std::string(MaxDepth + 1, '[') + std::string(MaxDepth + 1, ']');
    EXPECT_FALSE(Parse(deep));
    // About a million brackets, none closed: the limit has to stop the reader on the way in,
    // before the depth can use up the stack.
    const std::string huge(1 << 20, '[');
    EXPECT_FALSE(Parse(huge));
}

TEST(BackendJson, WriterEscapesControlsAndWritesNonFiniteAsNull)
{
    Value object = Value::MakeObject();
    // The length counts a, tab, b and the byte 0x01.
    object.Set("t", Value(std::string("a\tb\x01", 4)));
    object.Set("inf", Value(std::numeric_limits<double>::infinity()));
    object.Set("nan", Value(std::numeric_limits<double>::quiet_NaN()));
    // Setting an existing key replaces its value but keeps its place, so "t" is still written
    // first.
    object.Set("t", Value("replaced"));
    EXPECT_EQ(Write(object), R"({"t":"replaced","inf":null,"nan":null})");
    Value text(std::string("a\tb\x01", 4));
    EXPECT_EQ(Write(text), "\"a\\tb\\u0001\"");
}

TEST(BackendJson, GettersGiveNeutralValues)
{
    std::optional<Value> value = Parse(R"({"s":"x","n":2,"o":{}})");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->GetString("s"), "x");
    // A member of another type reads like a missing one, with no conversion of 2 to "2".
    EXPECT_EQ(value->GetString("n"), "");
    EXPECT_EQ(value->GetString("missing"), "");
    EXPECT_EQ(value->GetNumber("n"), 2.0);
    EXPECT_FALSE(value->GetNumber("s"));
    EXPECT_TRUE(value->Find("o")->IsObject());
    // Find may be called on a value that is no object and then finds nothing.
    EXPECT_FALSE(Value(1.0).Find("s"));
}
} // namespace
} // namespace Zanth::BackendJson
