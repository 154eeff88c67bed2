/*
 * Checks how the typed getters read dictionaries and how data changes kind when it goes through
 * JSON text. Getters answer absent, as nullopt, nullptr or a null object, when a value is missing,
 * of another kind or out of range. Data built in memory keeps the kinds it was given, while data
 * read from text holds doubles and nested views, so some values can be read only after a round
 * trip. Request data shares its dictionary with its source, and CopyOf separates the two.
 */
#include "Game/Backend/GSData.h"
#include "Game/Backend/GSJson.h"

#include <gtest/gtest.h>

namespace
{
// Uses EXPECT because a fatal assertion cannot be used in a function that returns a value; a text
// that does not parse comes back as a null object.
GSObject Received(const char* json)
{
    GSObject o = GSObject::FromJson(json);
    EXPECT_FALSE(o.IsNull()) << json;
    return o;
}

TEST(GSData, NumericGettersRoundHalvesAwayFromZeroAndGiveAbsentOutOfRange)
{
    GSObject o = Received(R"({"a":2.5,"b":-2.5,"big":3000000000,"huge":1e30,"s":"5","f":0.1})");
    // Rounding halves to the even neighbour would give 2 and -2 here.
    EXPECT_EQ(o.GetInt("a"), 3);
    EXPECT_EQ(o.GetInt("b"), -3);
    // Server data never throws: out of range is absent.
    EXPECT_EQ(o.GetInt("big"), std::nullopt);
    EXPECT_EQ(o.GetLong("big"), 3000000000LL);
    EXPECT_EQ(o.GetLong("huge"), std::nullopt);
    EXPECT_EQ(o.GetNumber("big"), 3000000000LL);
    EXPECT_EQ(o.GetInt("s"), std::nullopt);
    EXPECT_EQ(o.GetString("a"), nullptr);
    // The value is narrowed to float before it is returned as a double, so it differs from the 0.1
    // that GetDouble gives.
    EXPECT_EQ(o.GetFloat("f"), double(0.1f));
    EXPECT_EQ(o.GetDouble("f"), 0.1);
    EXPECT_EQ(o.GetInt("missing"), std::nullopt);
    EXPECT_EQ(o.GetBoolean("a"), std::nullopt);
    EXPECT_EQ(*o.GetString("s"), "5");
}

TEST(GSData, Int32RangeEdges)
{
    // The range counts after rounding: 2147483647.6 becomes 2147483648, one above the largest
    // int32, and -2147483648.6 becomes -2147483649, one below the smallest.
    GSObject o = Received(R"({"max":2147483647,"over":2147483647.6,"min":-2147483648,"under":-2147483648.6})");
    EXPECT_EQ(o.GetInt("max"), 2147483647);
    EXPECT_EQ(o.GetInt("over"), std::nullopt);
    EXPECT_EQ(o.GetInt("min"), -2147483647 - 1);
    EXPECT_EQ(o.GetInt("under"), std::nullopt);
    // This is 2^63, one more than the largest 64-bit signed integer.
    EXPECT_EQ(Received(R"({"x":9223372036854775808})").GetLong("x"), std::nullopt);
}

TEST(GSData, StoredKindsOtherThanDoubleReadAsAbsentUntilTheyTravel)
{
    GSRequestData d;
    // Only "d" is stored as a double. The int32, the typed list and the child object read as
    // absent below until the text has been written and read again.
    d.AddNumber("i", std::int32_t(7)).AddNumber("d", 7.0).AddNumberList("l", std::vector<std::int64_t>{1, 2});
    GSRequestData child;
    child.AddString("k", "v");
    d.AddObject("o", child);
    EXPECT_EQ(d.GetInt("i"), std::nullopt);
    EXPECT_EQ(d.GetInt("d"), 7);
    EXPECT_EQ(d.GetLongList("l"), std::nullopt);
    EXPECT_TRUE(d.GetObject("o").IsNull());
    GSObject back = GSObject::FromJson(d.JSON());
    EXPECT_EQ(back.GetInt("i"), 7);
    EXPECT_EQ(back.GetLongList("l"), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(*back.GetObject("o").GetString("k"), "v");
    // AddObject stores the live dictionary.
    child.AddString("k2", "w");
    // The key k2 was added to the child after AddObject and still shows up, so changing a child
    // later also changes its parent.
    EXPECT_EQ(d.JSON(), R"({"i":7,"d":7,"l":[1,2],"o":{"k":"v","k2":"w"}})");
}

TEST(GSData, ListGettersSkipOtherKinds)
{
    GSObject o = Received(R"({"l":[1,"x",2.6,null],"s":["a",1,"b"]})");
    // The text and the null are skipped without leaving a gap, and 2.6 rounds to 3, so four
    // elements give two. Positions in the result therefore need not match those in the source.
    EXPECT_EQ(o.GetIntList("l"), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(o.GetStringList("s"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(o.GetDoubleList("l"), (std::vector<double>{1, 2.6}));
    EXPECT_EQ(o.GetStringList("missing"), std::nullopt);
    // GetObjectList does no such filtering and keeps all three elements.
    EXPECT_EQ(o.GetObjectList("s")->size(), 3u);
}

TEST(GSData, AddReplacesAndTheTextHoldsTheKeyOnce)
{
    GSRequestData d;
    d.AddString("a", "1").AddString("b", "2").AddString("a", "3");
    EXPECT_EQ(d.BaseData()->size(), 2u);
    // The second "a" replaces the value but keeps the first place.
    EXPECT_EQ(d.JSON(), R"({"a":"3","b":"2"})");
}

TEST(GSData, RequestDataSharesAndObjectCopies)
{
    GSData base;
    GSRequestData shared(base);
    shared.AddString("x", "1");
    EXPECT_EQ(*base.GetString("x"), "1");
    // The copy holds "x" from before, but from here on neither side sees what is added to the
    // other.
    GSObject copy = GSObject::CopyOf(base);
    copy.AddString("y", "2");
    shared.AddString("z", "3");
    EXPECT_FALSE(base.ContainsKey("y"));
    EXPECT_FALSE(copy.ContainsKey("z"));
}

TEST(GSData, FromJsonGivesObjectsOnlyWithNestedViews)
{
    EXPECT_TRUE(GSObject::FromJson("[1,2]").IsNull());
    EXPECT_TRUE(GSObject::FromJson("\"x\"").IsNull());
    GSObject o = Received(R"({"type":".XResponse","n":{"m":{"k":1}},"l":[{"a":1}]})");
    EXPECT_EQ(*o.Type(), ".XResponse");
    EXPECT_EQ(o.GetObject("n").GetObject("m").GetInt("k"), 1);
    // A dictionary inside a list stays as the reader made it.
    EXPECT_FALSE((*o.GetObjectList("l"))[0].AsDict().view);
}

TEST(GSData, DatesTravelInUniversalTimeAndBadTextIsAbsent)
{
    using namespace std::chrono;
    GSDateTime t = sys_days(year(2026) / 12 / 17) + hours(1) + minutes(45) + seconds(38) + milliseconds(120);
    GSRequestData d;
    d.AddDate("d", t);
    EXPECT_EQ(d.JSON(), R"({"d":"2026-12-17T01:45:38.120Z"})");
    GSObject back = GSObject::FromJson(d.JSON() );
    EXPECT_EQ(back.GetDate("d"), t);
    // Month 13 has the right form but is no date, "yesterday" has the wrong form, and 5 is not
    // text.
    GSObject bad = Received(R"({"a":"2026-13-01T00:00:00.000Z","b":"yesterday","c":5})");
    EXPECT_EQ(bad.GetDate("a"), std::nullopt);
    EXPECT_EQ(bad.GetDate("b"), std::nullopt);
    EXPECT_EQ(bad.GetDate("c"), std::nullopt);
    // Dates the clock cannot hold (about 1677 to 2262) are absent too, never overflowed.
    GSObject far = Received(R"({"a":"1013-12-17T01:45:36.250Z","b":"9999-12-31T23:59:59.999Z",)"
                            R"("c":"1678-01-01T00:00:00.000Z","d":"2262-04-11T00:00:00.000Z"})");
    EXPECT_EQ(far.GetDate("a"), std::nullopt);
    EXPECT_EQ(far.GetDate("b"), std::nullopt);
    // Both dates lie just inside the range. A 64-bit count of nanoseconds from 1970 runs out late
    // on 2262-04-11, so midnight of that day still fits.
    EXPECT_EQ(GSData::FormatDate(*far.GetDate("c")), "1678-01-01T00:00:00.000Z");
    EXPECT_EQ(GSData::FormatDate(*far.GetDate("d")), "2262-04-11T00:00:00.000Z");
}

TEST(GSData, NullViewGivesAbsentEverywhere)
{
    GSObject n = GSObject::Null();
    EXPECT_EQ(n.GetString("a"), nullptr);
    EXPECT_EQ(n.GetInt("a"), std::nullopt);
    EXPECT_FALSE(n.ContainsKey("a"));
    EXPECT_EQ(n.Type(), nullptr);
}
} // namespace
