// The share binding on the scene host: exclusions as codes, the compose sheet's answer reaching the
// named object's method through the native-to-script queue, and the data path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Corlith/Services/ActivityView.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ShareKit/ShareKit.h"
#include "Foundation/Testing/LogCapture.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// Outlives each test, so a test that counts answers clears it first.
std::vector<std::string> g_shareAnswers;

// ShareToService names its target by text, so the method name, its registration below and the
// "Shared" passed in the test must agree.
struct ShareAnswerProbe : ZE::ScriptBehaviour
{
    void Shared(System::String* result) { g_shareAnswers.emplace_back(Script::ToUTF8(result).c_str()); }
    ZANTH_MANAGED_CLASS(ShareAnswerProbe);
};

ZANTH_REGISTER(ShareAnswerProbe)
{
    c.Name("CorlithTests", "ShareAnswerProbe").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(Shared);
}
} // namespace

TEST(ActivityView, ExclusionsPassAsCodesAndAnImageNeverReadsPastItsBuffer)
{
    ShareKit::Sheets& sheets = ShareKit::Sheets::Get();
    // The sheets are shared through Get, so each test resets them before and after to keep its own
    // count.
    sheets.Reset();
    LogCapture quiet;
    const std::vector<UIActivityType> none;
    // 99 has no code and is expected to drop out, leaving Mail and AirDrop in their order.
    const std::vector<UIActivityType> some{UIActivityType::Mail, UIActivityType(99), UIActivityType::AirDrop};
    ActivityView::Share("all", "s", nullptr);
    ActivityView::Share("all again", "s", &none);
    ActivityView::Share("some", "subject", &some);
    const std::vector<uint8_t> picture{0x89, 'P', 'N', 'G'};
    // Claims 4000 bytes for a buffer of 4. The sheet must still show an image, and the log must
    // mention the wrong length.
    ActivityView::Share("picture", "s", picture, 4000, nullptr);
    // Fatal, because the lines below index up to entry 3.
    ASSERT_EQ(sheets.Shown().size(), 4u);
    EXPECT_TRUE(sheets.Shown()[0].excluded.empty());
    EXPECT_TRUE(sheets.Shown()[1].excluded.empty());
    EXPECT_EQ(sheets.Shown()[2].excluded, (std::vector<std::string>{"Mail", "AirDrop"}));
    EXPECT_EQ(sheets.Shown()[2].subject, "subject");
    EXPECT_TRUE(sheets.Shown()[3].hasImage);
    EXPECT_TRUE(quiet.Contains("image length of 4000"));
    sheets.Reset();
}

TEST(ActivityView, AComposeSheetAnswersTheNamedObjectAFrameLater)
{
    // The static runs the registration once per process, even if the test is repeated, and before
    // the host stands.
    static const bool registered = (Script::RegisterClass<ShareAnswerProbe>(SceneHost::TestImage()), true);
    (void)registered;
    g_shareAnswers.clear();
    ShareKit::Sheets& sheets = ShareKit::Sheets::Get();
    sheets.Reset();
    LogCapture quiet;
    SceneHost host;
    host.NewGameObject("Receiver")->AddComponent<ShareAnswerProbe>();

    // No service has been scripted since the reset, so Twitter is unavailable. The three frames
    // give a wrongly queued answer time to arrive.
    ActivityView::ShareToService("hi", socialService::Twitter, "No Twitter", "Receiver", "Shared");
    host.Frames(3);
    EXPECT_TRUE(g_shareAnswers.empty()) << "an unavailable service shows its alert and never answers";
    EXPECT_EQ(sheets.Shown().back().kind, "alert");

    // Makes Facebook available with a sheet that ends in a post; false further down makes it end
    // in a cancel.
    sheets.Script({int32_t(socialService::Facebook)}, true);
    ActivityView::ShareToService("posted", socialService::Facebook, "No Facebook", "Receiver", "Shared");
    EXPECT_TRUE(g_shareAnswers.empty()) << "the answer comes through the queue, not at once";
    // Waits at most three frames, so an answer that never comes fails the test instead of hanging
    // it.
    EXPECT_TRUE(host.FramesUntil([] { return !g_shareAnswers.empty(); }, 3));
    sheets.Script({int32_t(socialService::Facebook)}, false);
    ActivityView::ShareToService("not posted", socialService::Facebook, {0x89, 'P'}, 2, "No Facebook", "Receiver",
                                 "Shared");
    // The first answer is still in the list, so the second brings the size to 2.
    EXPECT_TRUE(host.FramesUntil([] { return g_shareAnswers.size() == 2; }, 3));
    EXPECT_EQ(g_shareAnswers, (std::vector<std::string>{ActivityView::POST_DONE, ActivityView::POS_CANCELLED}));
    sheets.Reset();
}

TEST(ActivityView, TheSpinnerAndTheDataPaths)
{
    ShareKit::Sheets& sheets = ShareKit::Sheets::Get();
    sheets.Reset();
    ActivityView::ProgressBarTweakInit(10, 20);
    ActivityView::InitProgressBar(10, 20);
    ActivityView::ShowProgressBar();
    EXPECT_TRUE(sheets.IsSpinnerShown());
    // One stop must clear both the spinner and the network indicator.
    ActivityView::ProgressBarTweakStop();
    EXPECT_FALSE(sheets.IsSpinnerShown());
    EXPECT_FALSE(sheets.IsNetworkActivityShown());
    sheets.Reset();

    SceneHost host;
    const std::string data = ActivityView::appDataPath();
    EXPECT_EQ(ActivityView::AppDataPath(), "file://" + data + (data.ends_with('/') ? "" : "/") + "AppData");
}
