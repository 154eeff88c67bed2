/*
 * Checks how app settings are read from JSON, first from text through ParseAppInfo and then from
 * disk through LoadAppInfo. The parser reports failure by its result and an error text, while the
 * loader returns an AppInfo either way, so its failures show only as default values and a log
 * entry.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Classes/AppInfo/AppInfo.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"

namespace
{
TEST(AppInfo, TheKnownKeysAreReadAndAWrongKindIsRefused)
{
    AppInfo info;
    std::string error;
    ASSERT_TRUE(ParseAppInfo("{\"UIStatusBarHidden\": false, \"UIStatusBarStyle\": \"UIStatusBarStyleBlackOpaque\","
                             " \"UISupportedInterfaceOrientations\": [\"UIInterfaceOrientationLandscapeLeft\"],"
                             " \"Zanth_LoadingActivityIndicatorStyle\": 2, \"UILaunchStoryboardName\": \"LaunchScreen\","
                             " \"Other\": [1]}",
                             info, error))
        << error;
    EXPECT_FALSE(info.statusBarHidden);
    EXPECT_EQ(info.statusBarStyle, 1);
    EXPECT_FALSE(info.portrait || info.portraitUpsideDown || info.landscapeRight);
    EXPECT_TRUE(info.landscapeLeft);
    EXPECT_EQ(info.loadingIndicatorStyle, 2);
    EXPECT_EQ(info.launchStoryboardName, "LaunchScreen");

    // In order: two values of the wrong kind, a top level that is no object, text cut off after a
    // key, and empty text.
    const char* refused[] = {"{\"UIStatusBarHidden\": \"yes\"}", "{\"UISupportedInterfaceOrientations\": 4}",
                             "[1, 2]", "{\"UILaunchStoryboardName\": ", ""};
    for (const char* text : refused)
    {
        EXPECT_FALSE(ParseAppInfo(text, info, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        // The same info is passed in each time, so a refusal must reset it: the first pass starts
        // with statusBarHidden false, portrait false and indicator style 2 from the successful
        // parse.
        EXPECT_TRUE(info.statusBarHidden && info.portrait && info.loadingIndicatorStyle == -1) << "the defaults";
    }
}

TEST(AppInfo, TheSampleFileReadsBackAndABrokenOneIsSaidAndGivesTheDefaults)
{
    AppInfo sample;
    std::string error;
    ASSERT_TRUE(ParseAppInfo(SampleAppInfoJson(), sample, error)) << error;
    EXPECT_TRUE(sample.portrait && sample.portraitUpsideDown && sample.landscapeLeft && sample.landscapeRight);
    EXPECT_EQ(sample.loadingIndicatorStyle, 0) << "the large white indicator turns over the launch picture";

    TemporaryFolder folder;
    EXPECT_EQ(LoadAppInfo(folder.Path("missing.json")).loadingIndicatorStyle, -1);
    const std::string broken = folder.Path("Info.json");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadAppInfo opens it.
    std::ofstream(broken) << "{\"Zanth_LoadingActivityIndicatorStyle\": [";
    // Set up after the missing.json load, so the single entry expected below belongs to the broken
    // file.
    LogCapture capture;
    const AppInfo info = LoadAppInfo(broken);
    EXPECT_EQ(info.loadingIndicatorStyle, -1);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.Entries()[0].message.find("cannot be read"), std::string::npos);
}
} // namespace
