/*
 * Checks the sheet records, compose answers and spinner flags that the shared Sheets object keeps
 * after each kind of call. That object lives as long as the process, so each test resets it on
 * entry and on exit to keep sheets, scripts and spinner state out of the next one. LogCapture is
 * held in the tests whose calls print.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Platform/ShareKit/ShareKit.h"
#include "Foundation/Testing/LogCapture.h"

namespace
{
TEST(ShareKit, ShareSheetsSkipUnknownExclusionsAndNeverOfferAnEmptyItem)
{
    ShareKit::Sheets& sheets = ShareKit::Sheets::Get();
    sheets.Reset();
    LogCapture quiet;
    // The unknown 99 sits between two known codes, so the result shows that it is skipped and does
    // not end the list.
    const int32_t codes[] = {ShareKit::kMail, 99, ShareKit::kAirDrop};
    sheets.ShareOnlyText("look", "subject", codes, 3);
    sheets.ShareOnlyText("all", "s", nullptr, 0);
    const uint8_t png[] = {0x89, 'P', 'N', 'G'};
    sheets.ShareImgUseBytes(nullptr, nullptr, png, 4, nullptr, 0);
    // Of the four calls this one leaves no record: the call before it had no text either, but its
    // picture was enough.
    sheets.ShareOnlyText("", nullptr, nullptr, 0);
    ASSERT_EQ(sheets.Shown().size(), 3u) << "an empty share is not offered";
    EXPECT_EQ(sheets.Shown()[0].excluded, (std::vector<std::string>{"Mail", "AirDrop"}));
    EXPECT_EQ(sheets.Shown()[0].subject, "subject");
    EXPECT_TRUE(sheets.Shown()[1].excluded.empty());
    EXPECT_TRUE(sheets.Shown()[2].hasImage);
    sheets.Reset();
}

TEST(ShareKit, ComposeSheetsAnswerTheNamedObjectOnlyWhenTheServiceIsThere)
{
    ShareKit::Sheets& sheets = ShareKit::Sheets::Get();
    sheets.Reset();
    LogCapture quiet;
    // The reset left no service available, so even the valid code kTwitter ends in an alert.
    sheets.ShareMessageToService("hi", ShareKit::kTwitter, "No Twitter", "Result", "Shared");
    EXPECT_EQ(sheets.Shown().back().kind, "alert");
    EXPECT_EQ(sheets.Shown().back().text, "No Twitter");
    EXPECT_TRUE(sheets.TakeResults().empty()) << "no sheet, no answer";

    sheets.Script({ShareKit::kTwitter, ShareKit::kFacebook}, true);
    sheets.ShareMessageToService("hi", ShareKit::kTwitter, "No Twitter", "Result", "Shared");
    sheets.ShareMessageToService("hi", ShareKit::kFacebook, "", nullptr, "Shared");
    // Only the first of these three calls can report: the second has a null object name and the
    // third is refused for its code.
    sheets.ShareMessageToService("hi", 7, "Unknown", "Result", "Shared");
    std::vector<ShareKit::ComposeResult> results = sheets.TakeResults();
    ASSERT_EQ(results.size(), 1u) << "without both names nothing is reported";
    EXPECT_EQ(results[0].objectName, "Result");
    EXPECT_EQ(results[0].methodName, "Shared");
    EXPECT_EQ(results[0].text, "Done");
    EXPECT_EQ(sheets.Shown().back().kind, "alert") << "a code outside 0-3 is no service";
    sheets.Script({ShareKit::kFacebook}, false);
    // The queue was emptied above, so index 0 below is this call's answer. Null picture bytes do
    // not stop the compose sheet.
    sheets.ShareImgToService("pic", nullptr, 0, ShareKit::kFacebook, "", "Result", "Shared");
    EXPECT_EQ(sheets.TakeResults()[0].text, "Cancelled");
    sheets.Reset();
}

TEST(ShareKit, OneSpinnerThatHidingSwitchesOffWithTheNetworkMark)
{
    ShareKit::Sheets& sheets = ShareKit::Sheets::Get();
    sheets.Reset();
    sheets.ShowProgressBar();
    EXPECT_FALSE(sheets.IsSpinnerShown()) << "none made yet";
    sheets.InitProgressBar(10, 20);
    // Two spinners are made with no hide between them; the single hide below must clear both
    // flags.
    sheets.InitProgressBar(30, 40);
    EXPECT_TRUE(sheets.IsNetworkActivityShown());
    sheets.ShowProgressBar();
    EXPECT_TRUE(sheets.IsSpinnerShown());
    sheets.HideProgressBar();
    EXPECT_FALSE(sheets.IsSpinnerShown());
    EXPECT_FALSE(sheets.IsNetworkActivityShown()) << "the second spinner strands nothing";
    sheets.Reset();
}
} // namespace
