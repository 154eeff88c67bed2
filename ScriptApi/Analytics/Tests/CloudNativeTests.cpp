/*
 * Checks the bundle reader against sample bundle folders, the property list parser against literal
 * XML, and the platform wrapper's helpers against known digests and formats. The bundle tests need
 * the folders under ZANTH_TEST_DATA_DIR, and their expected values must match the contents of
 * those folders. The parser and helper tests use no bundle folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ScriptApi/Analytics/CloudNative.h"
#include "ScriptApi/Analytics/PlatformWrapper.h"
#include "ScriptApi/Analytics/PropertyList.h"

using namespace ZanthEngine::Analytics;

namespace
{
std::string CloudNativeBundleFolder(const char* name) { return std::string(ZANTH_TEST_DATA_DIR) + "/Bundles/" + name; }
} // namespace

TEST(AnalyticsCloudNative, InstallModeFromTheEmbeddedProfile)
{
    // The last two rows expect no answer at all, which is different from "store", the answer that
    // an empty profile gives after the loop.
    const std::pair<const char*, std::optional<std::string>> kCases[] = {
        {"enterprise", "enterprise"}, {"adhoc", "adhoc"},  {"dev_release", "dev_release"},
        {"store", "store"},           {"noclose", std::nullopt}, {"absent", std::nullopt},
    };
    for (const auto& [folder, mode] : kCases)
    {
        CloudBundle bundle(CloudNativeBundleFolder(folder));
        EXPECT_EQ(bundle.GetAppInstallMode(), mode) << folder;
        // Read once: the answer holds for the rest of the process.
        EXPECT_EQ(bundle.GetAppInstallMode(), mode) << folder;
    }
    EXPECT_EQ(InstallModeOfProfile(ValueDictionary()), "store");
}

TEST(AnalyticsCloudNative, VersionAndIdentifierFromTheInformationList)
{
    CloudBundle both(CloudNativeBundleFolder("enterprise"));
    EXPECT_EQ(both.GetAppVersion(), "1.4.7");
    EXPECT_EQ(both.GetBundleIdentifier(), "com.corlith.maze");
    CloudBundle shortOnly(CloudNativeBundleFolder("adhoc"));
    EXPECT_EQ(shortOnly.GetAppVersion(), "2.0");
    // An identifier is a plain text that can be empty, whereas the version below can be absent
    // altogether.
    EXPECT_EQ(shortOnly.GetBundleIdentifier(), "");
    CloudBundle none(CloudNativeBundleFolder("store"));
    EXPECT_EQ(none.GetAppVersion(), std::nullopt);
}

TEST(AnalyticsCloudNative, PropertyListValuesAndFaults)
{
    // One input covers a negative integer, a real, an escaped "<", a boolean and an empty
    // dictionary, so nesting and each of these kinds are checked together.
    std::optional<Value> value = ParsePropertyList(
        "<plist><dict><key>a</key><integer>-7</integer><key>b</key><array><real>2.5</real><string>x &lt; "
        "y</string><false/></array><key>c</key><dict/></dict></plist>");
    ASSERT_TRUE(value);
    ValueDictionary expected;
    expected.Set("a", int64_t(-7));
    // The cast makes the expected value a 64-bit integer, the kind the parsed -7 is compared with.
    expected.Set("b", ValueList{2.5, "x < y", false});
    expected.Set("c", ValueDictionary());
    EXPECT_EQ(*value, Value(expected));
    // Each text breaks one rule: a key without a value, a letter after a number, a text where a
    // key belongs, an unknown element, an unknown entity and an unclosed array. The parser must
    // give nothing, not a partial result.
    for (const char* bad : {"<plist><dict><key>a</key></dict></plist>", "<plist><integer>1x</integer></plist>",
                            "<plist><dict><string>a</string></dict></plist>", "<plist><unknown/></plist>",
                            "<plist><string>a &bogus; b</string></plist>", "<plist><array>"})
        EXPECT_EQ(ParsePropertyList(bad), std::nullopt) << bad;
    // A very long run of opening brackets must end in a refusal, not in exhausted stack.
    EXPECT_EQ(ParsePropertyList(std::string(100000, '<')), std::nullopt);
}

TEST(AnalyticsCloudNative, SystemHelpers)
{
    BasePlatformWrapper wrapper;
    EXPECT_EQ(wrapper.Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(wrapper.Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // A sign error would show only on some draws, hence the many repeats.
    for (int i = 0; i < 1000; ++i)
        ASSERT_GE(wrapper.GetLongRandom(), 0);
    std::string guid = wrapper.NewGuid();
    // 32 digits and four hyphens make 36. This has to be an assertion that stops the test, because
    // the loop below indexes up to position 23.
    ASSERT_EQ(guid.size(), 36u);
    for (size_t at : {8u, 13u, 18u, 23u})
        EXPECT_EQ(guid[at], '-') << guid;
    EXPECT_NE(guid, wrapper.NewGuid());
    NativePlatformWrapper native;
    EXPECT_FALSE(native.get_isRootedOrJailbroken());
}
