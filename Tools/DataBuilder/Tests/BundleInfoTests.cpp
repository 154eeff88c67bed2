#include <gtest/gtest.h>

#include "Game/Wire/AnalyticsTexts.h"
#include "ScriptApi/Analytics/PropertyList.h"
#include "Tools/DataBuilder/BundleInfo.h"

// The bundle's property list reads back with the analytics client's own reader, with the values the
// client takes from it.
TEST(BundleInfo, ThePropertyListNamesTheVersionIdentifierAndTheLocalServersEndpoints)
{
    namespace A = ZanthEngine::Analytics;
    std::optional<A::Value> plist = A::ParsePropertyList(SampleInfoPlist());
    ASSERT_TRUE(plist && plist->AsDictionary());
    auto text = [&](const char* key) {
        const A::Value* value = plist->AsDictionary()->Find(key);
        return value && value->AsString() ? *value->AsString() : std::string("(none)");
    };
    EXPECT_EQ(text("CFBundleVersion"), "1");
    EXPECT_EQ(text("CFBundleShortVersionString"), "0.1");
    EXPECT_EQ(text("CFBundleIdentifier"), "org.corlith.Corlith");
    EXPECT_EQ(text(A::Texts::kBundleConfigEndPointKey), "http://127.0.0.1:8788/analytics/config");
    EXPECT_EQ(text(A::Texts::kBundleEventsEndPointKey), "http://127.0.0.1:8788/analytics/events");
}

// A second user's run on the same machine moves the analytics port with its backend port.
TEST(BundleInfo, TheAnalyticsEndpointsFollowTheGivenPort)
{
    const std::string plist = SampleInfoPlist(9790);
    EXPECT_NE(plist.find("http://127.0.0.1:9790/analytics/config"), std::string::npos) << plist;
    EXPECT_NE(plist.find("http://127.0.0.1:9790/analytics/events"), std::string::npos) << plist;
    EXPECT_EQ(plist.find("8788"), std::string::npos) << plist;
}
