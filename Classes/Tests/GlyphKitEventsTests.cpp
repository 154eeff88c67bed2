// The kit's change events (order, duplicates, removal) and its comparison helpers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/GlyphKit/GlyphKitEvents.h"
#include "ScriptApi/Quaternion.h"

namespace
{
using namespace GlyphKit;

// The handlers are plain functions that get their target as void*, so they write to this log
// instead of capturing one.
struct GlyphKitEventsLog
{
    std::vector<std::string> lines;
};
void GlyphKitEventsFirst(void* target, bool changed, GlyphTextFont*)
{
    static_cast<GlyphKitEventsLog*>(target)->lines.push_back(changed ? "first" : "first unchanged");
}
void GlyphKitEventsSecond(void* target, bool, GlyphTextFont*)
{
    static_cast<GlyphKitEventsLog*>(target)->lines.push_back("second");
}

TEST(GlyphKitEvents, HandlersRunInOrderOncePerRegistrationAndLeaveOneAtATime)
{
    GlyphKitEventsLog log, other;
    auto& event = GlyphKit_EventManager::FONT_PROPERTY_EVENT;
    GlyphKit_EventManager::ON_FONT_PROPERTY_CHANGED(true, nullptr); // nobody listens: nothing happens
    event.Add(&log, &GlyphKitEventsFirst);
    event.Add(&log, &GlyphKitEventsSecond);
    event.Add(&log, &GlyphKitEventsFirst);
    GlyphKit_EventManager::ON_FONT_PROPERTY_CHANGED(true, nullptr);
    // The same function and target added twice is called twice, in the order of adding.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"first", "second", "first"}));

    log.lines.clear();
    event.Remove(&log, &GlyphKitEventsFirst);
    event.Remove(&other, &GlyphKitEventsSecond); // another target: not the same handler
    GlyphKit_EventManager::ON_FONT_PROPERTY_CHANGED(false, nullptr);
    // Remove takes out one registration, the earliest match: first, second, first becomes second,
    // first. The false flag shows as "first unchanged".
    EXPECT_EQ(log.lines, (std::vector<std::string>{"second", "first unchanged"}));
    // The event is a static shared by the whole process, so the test must take out what it added.
    // A handler left behind would write to a dead log.
    event.Remove(&log, &GlyphKitEventsFirst);
    event.Remove(&log, &GlyphKitEventsSecond);
    EXPECT_EQ(event.Count(), 0u);
}

TEST(GlyphKitEvents, ComparisonsTruncateAndIgnoreAlphaWhereAsked)
{
    const char16_t chars[] = {u'a', u'b', 0, u'c'};
    // Reading stops at the first zero, so the 'c' behind it is not reached even though the length
    // is 4.
    EXPECT_EQ(GlyphKit_ExtensionMethods::ArrayToString(chars, 4), u"ab");
    EXPECT_EQ(GlyphKit_ExtensionMethods::ArrayToString(chars, 0), u"");
    EXPECT_EQ(GlyphKit_ExtensionMethods::ArrayToString(nullptr, 3), u"");

    struct Case
    {
        Vector3 a, b;
        int32_t accuracy;
        bool same;
    };
    // Each component is multiplied by the accuracy and cut to an integer. At 1, 1.5 and 1.2 both
    // give 1. At 10 they give 15 and 12. Cutting goes toward zero, so -0.5 and 0.5 both give 0,
    // and 20.1 and 20.9 both give 20.
    const Case cases[] = {
        {Vector3(1.5f, 0, 0), Vector3(1.2f, 0, 0), 1, true},
        {Vector3(1.5f, 0, 0), Vector3(1.2f, 0, 0), 10, false},
        {Vector3(-0.05f, 0, 0), Vector3(0.05f, 0, 0), 10, true},
        {Vector3(0, 0, 2.01f), Vector3(0, 0, 2.09f), 10, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlyphKit_ExtensionMethods::Compare(c.a, c.b, c.accuracy), c.same) << c.a.x << " " << c.accuracy;
    // w gives 10 against 5.
    EXPECT_FALSE(GlyphKit_ExtensionMethods::Compare(ZanthEngine::Quaternion(0, 0, 0, 1), ZanthEngine::Quaternion(0, 0, 0, 0.5f), 10));

    EXPECT_TRUE(GlyphKit_ExtensionMethods::CompareRGB(Color32(1, 2, 3, 4), Color32(1, 2, 3, 5)));
    EXPECT_FALSE(GlyphKit_ExtensionMethods::Compare(Color32(1, 2, 3, 4), Color32(1, 2, 3, 5)));
    EXPECT_TRUE(GlyphKit_ExtensionMethods::CompareRGB(Color(1, 0.5f, 0, 1), Color(1, 0.5f, 0, 0)));
    EXPECT_FALSE(GlyphKit_ExtensionMethods::Compare(Color(1, 0.5f, 0, 1), Color(1, 0.5f, 0, 0)));
    // An empty list gives -1, which is no valid index.
    EXPECT_EQ(GlyphKit_ExtensionMethods::FindInstanceID({}, nullptr), -1);
}
} // namespace
