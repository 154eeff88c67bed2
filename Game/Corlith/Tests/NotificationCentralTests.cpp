// The inbox bar on the scene host against the local server: unread counts and the badge, the reply
// going to the sender of the message opened (even after a reload), the maze and replay actions, a
// failing list retried every second, overlapping loads, and rating missions from replays.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/NotificationCentral.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Game/Backend/GSValue.h"
#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Game/GlyphKit/Testing/GlyphKitTestEngine.h"
#include "Game/Wire/MazeLimits.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/InputField.h"
#include "ScriptApi/UIApi.h"
#include "Tools/BackendServer/BackendServer.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// Builds one inbox entry as JSON text. The arguments are pasted in as they are, so they must not
// hold characters that JSON would need escaped. Without a regarding argument the regardingId key
// is still there, with an empty text.
std::string InboxMessage(const std::string& id, int date, const std::string& from, const std::string& action,
                         const std::string& regarding = "")
{
    return R"({"messageId":")" + id + R"(","data":{"title":"From )" + from + R"(","date":)" + std::to_string(date) +
           R"(,"messageText":"hello","buttonAction":")" + action + R"(","fromUserId":")" + from + R"(","regardingId":")" +
           regarding + R"("}})";
}

// Sets up a canvas, a logged-in player and the local server for one inbox test. Messages go to the
// server through Add, Open then creates the bar and waits for its first load, and after a later
// Refresh a test waits with Loaded.
struct InboxScene
{
    InboxScene()
    {
        // The player's statics and the preferences outlive a scene, so a read time left by one
        // test would change the unread count of the next.
        PlayerRecord::ResetStatics();
        ZE::PlayerPrefs::DeleteAll();
        canvas = host.MakeCanvas();
        host.NewGameObject("EventSystem")->AddComponent<ZE::EventSystems::EventSystem>();
        PlayerRecord::userId = host.UserId();
        PlayerRecord::userDisplayName = "Ann";
        SceneManager::Preload(); // as the game's start-up does
    }
    // The destructor's body runs before the members are destroyed, so the statics are reset while
    // the scene host still exists.
    ~InboxScene() { PlayerRecord::ResetStatics(); }
    void Add(const std::string& json) { host.Server().AddInboxMessage(host.UserId(), json); }
    // The bar under the canvas, its first load done.
    NotificationCentral* Open(std::size_t expectedMessages)
    {
        auto* copy = ZE::Object::Instantiate<ZE::GameObject>(ZE::Resources::Load<ZE::GameObject>(Script::NewString("MessageInbox")));
        copy->get_transform()->SetParent(canvas->get_transform(), false);
        // The bar must be set before Loaded runs, because its condition reads it each frame.
        bar = copy->GetComponent<NotificationCentral>();
        EXPECT_TRUE(Loaded(expectedMessages));
        return bar;
    }
    bool Loaded(std::size_t messages)
    {
        return host.FramesUntil([&] {
            // A loading cell counts as a cell too, so the table matches only once that cell has
            // gone. The check compares counts alone and cannot tell a fresh list from an old one
            // of the same length.
            return bar->Messages().size() == messages && bar->table->CellCount() == int32_t(messages) &&
                   host.Server().HeldCount() == 0;
        }, 600);
    }
    std::size_t ListRequests()
    {
        std::size_t n = 0;
        // Counts over everything the server has received since it started, so a test that wants
        // the requests of one step has to subtract the count from before it.
        for (const auto& frame : host.Server().Received())
            n += frame.type.find("ListMessageRequest") != std::string::npos;
        return n;
    }
    // The index of the loaded message whose key holds that text.
    int32_t IndexWith(const char* key, const std::string& value) const
    {
        for (std::size_t i = 0; i < bar->Messages().size(); ++i)
            if (const GSValue* v = bar->Messages()[i]->Find(key); v != nullptr && v->IsString() && v->AsString() == value)
                return int32_t(i);
        return -1;
    }
    ZE::GameObject* TopDialog() const
    {
        ZE::Transform* t = canvas->get_transform();
        // The last child of the canvas is the one added latest. While no dialog is open this is
        // the bar itself.
        return t->GetChild(t->get_childCount() - 1)->get_gameObject();
    }
    static std::string Label(GlyphKit::GlyphTextUI* label)
    {
        // A label that has no text yet reads as empty instead of passing a null string on.
        return label->get_text() != nullptr ? std::string(Script::ToUTF8(label->get_text()).c_str()) : std::string();
    }
    SceneHost host{{.backend = true}};
    ZE::GameObject* canvas;
    NotificationCentral* bar = nullptr;
};
} // namespace

TEST(MessageInbox, CountsMessagesNewerThanTheReadTimeAndShowsTheBadge)
{
    InboxScene scene;
    scene.Add(InboxMessage("m1", 100, "bea", "reply"));
    scene.Add(InboxMessage("m2", 200, "cal", ""));
    scene.Add(InboxMessage("m3", 300, "dan", "followBack"));
    scene.Add(R"({"messageId":"m4"})"); // no data: skipped
    scene.Add(InboxMessage("m5", 50, "eve", "watchReplay", "r5"));
    scene.Add(InboxMessage("m6", 50, "fay", "playMaze", "maze6"));
    scene.Add(InboxMessage("m7", 50, "gus", "openReplay", "r7")); // no step of the inbox's
    // Only the message dated 300 is newer than 200; the one dated exactly 200 counts as read,
    // which leaves one unread.
    ZE::PlayerPrefs::SetInt(Script::NewString(kInboxReadTimePreference), 200);
    NotificationCentral* bar = scene.Open(6);
    EXPECT_EQ(InboxScene::Label(bar->unreadLabel), std::string("1") + InboxTexts::kUnreadSuffix);
    EXPECT_FALSE(bar->badge->hidden);

    ZE::PlayerPrefs::SetInt(Script::NewString(kInboxReadTimePreference), 400);
    bar->Refresh();
    // The bar already holds six messages, so Loaded(6) could be met by the old list; the pause
    // gives the reload time to run first.
    scene.host.Seconds(0.2f);
    ASSERT_TRUE(scene.Loaded(6));
    EXPECT_TRUE(bar->badge->hidden) << "everything older than the read time";
    // a message without an action it can take has an invisible button; the others say what they do
    std::vector<std::string> captions;
    int invisible = 0;
    for (int32_t i = 0; i < bar->table->CellCount(); ++i)
    {
        NotificationCell* cell = bar->table->CellAt(i)->GetComponent<NotificationCell>();
        // The two buttons that vanish are those of m2, whose action is empty, and m7, whose action
        // the inbox does not handle.
        if (cell->buttonImage->get_color().a == 0.0f)
            ++invisible;
        else
            captions.push_back(InboxScene::Label(cell->buttonText));
    }
    EXPECT_EQ(invisible, 2);
    // Three messages share the date 50, so the captions are compared sorted and not in the table's
    // order.
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<std::string>{"Follow back", "Play maze", "Reply", "Watch replay"}));

    // toggling stores the read time and hides the tab's badge
    ZE::PlayerPrefs::DeleteAll();
    // The preferences were just deleted, so the key found after this press can only have been
    // stored by it.
    bar->BarButton();
    EXPECT_FALSE(bar->hidden);
    EXPECT_TRUE(ZE::PlayerPrefs::HasKey(Script::NewString(kInboxReadTimePreference)));
    // The slide takes time, so the position is read after 0.4 s: 0 is open, and minus the list's
    // height is closed.
    scene.host.Seconds(0.4f);
    EXPECT_EQ(Script::As<ZE::RectTransform>(bar->get_transform())->get_anchoredPosition().y, 0.0f) << "slid up";
    bar->BarButton();
    scene.host.Seconds(0.4f);
    EXPECT_EQ(Script::As<ZE::RectTransform>(bar->get_transform())->get_anchoredPosition().y, -InboxLayout::kListHeight)
        << "and down: only the tab shows";
}

// A long message (a tip's thanks, or as long as the server keeps) is read whole in its cell: the cell
// grows to its words and the cells under it follow; a short one keeps the cell's own height.
TEST(MessageInbox, ALongMessageIsShownWholeInATallerCell)
{
    InboxScene scene;
    auto* font = ZE::ScriptableObject::CreateInstance<GlyphKit::GlyphTextFont>();
    GlyphKit::Testing::FillGridFont(font, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ._,:!\"'");
    // The font has to be in place under the default path before Open creates the labels, so that
    // they have glyphs to measure their text with.
    scene.host.AddResource(GlyphKit::defaultFontAssetPath, font);
    // In a raw string the backslashes stay, so the quotes around the title are already escaped
    // when the text is pasted into the JSON below.
    const std::string tip = R"(I solved your maze \"Ann's Tower\" and tipped 3 coins. Watch how I did it!)";
    // One unbroken run of letters gives the wrapping no space to break at, which makes it the
    // hardest text to fit as well as the longest.
    const std::string longest(MazeLimits::kMaxInboxTextLength, 'w');
    scene.Add(R"({"messageId":"m1","data":{"title":"From bea","date":300,"messageText":")" + tip + R"("}})");
    scene.Add(R"({"messageId":"m2","data":{"title":"From cal","date":200,"messageText":"hello"}})");
    scene.Add(R"({"messageId":"m3","data":{"title":"From dan","date":100,"messageText":")" + longest + R"("}})");
    NotificationCentral* bar = scene.Open(3);
    std::vector<float> heights, tops;
    for (int32_t i = 0; i < 3; ++i)
    {
        ZE::GameObject* cell = bar->table->CellAt(i);
        GlyphKit::GlyphTextUI* text = cell->GetComponent<NotificationCell>()->messageText;
        // Lays the text out now, so the truncation read next belongs to the current text and cell
        // size.
        text->ForceMeshUpdate();
        EXPECT_FALSE(text->get_isTextTruncated()) << "message " << i << " is cut";
        auto* rect = Script::As<ZE::RectTransform>(cell->get_transform());
        heights.push_back(rect->get_rect().get_height());
        // The position is taken as the cell's centre with y growing upwards, so half the height
        // above it is the top edge.
        tops.push_back(rect->get_anchoredPosition().y + rect->get_rect().get_height() / 2);
        // The title stays at the cell's top.
        auto* title = Script::As<ZE::RectTransform>(cell->GetComponent<NotificationCell>()->titleText->get_transform());
        // The title stays 28 below the top edge: at the plain height of 140 that is 70 - 42, and
        // in a cell 200 high its y would have to be 72.
        EXPECT_FLOAT_EQ(heights.back() / 2 - title->get_anchoredPosition().y, 70.0f - 42.0f) << "message " << i;
    }
    for (int32_t i = 0; i < 3; ++i)
    {
        // The short message is found by its text, so this check does not depend on the order of
        // the cells.
        const bool shortOne = InboxScene::Label(bar->table->CellAt(i)->GetComponent<NotificationCell>()->messageText) == "hello";
        if (shortOne)
            EXPECT_EQ(heights[std::size_t(i)], 140.0f);
        else
            EXPECT_GT(heights[std::size_t(i)], 140.0f) << "message " << i;
    }
    // Each cell starts below the one above it.
    EXPECT_LE(tops[1], tops[0] - heights[0]);
    EXPECT_LE(tops[2], tops[1] - heights[1]);
}

TEST(MessageInbox, AReplyGoesToTheSenderOfTheMessageOpenedEvenAfterAReload)
{
    InboxScene scene;
    scene.Add(InboxMessage("m1", 100, "bea", "reply"));
    NotificationCentral* bar = scene.Open(1);
    bar->IndexedButton(nullptr, 0);
    ZE::GameObject* dialog = scene.TopDialog();
    ASSERT_NE(dialog->GetComponent<DialogTextInput>(), nullptr);
    EXPECT_EQ(LabelOf(ChildNamed(dialog, "TitleLabel")), InboxTexts::kReplyCaption);
    // a push makes the inbox reload while the player types: index 0 is someone else's message now
    scene.Add(InboxMessage("m0", 150, "eve", "reply"));
    bar->Refresh();
    scene.host.Seconds(0.2f);
    ASSERT_TRUE(scene.Loaded(2));
    // Makes sure that index 0 really changed hands; otherwise a reply that looked its sender up by
    // index would pass as well.
    ASSERT_NE(bar->Messages()[0]->Find("fromUserId")->AsString(), "bea");

    ChildNamed(dialog, "EntryField")->GetComponent<ZE::UI::InputField>()->set_text(Script::NewString("hi"));
    dialog->GetComponent<DialogTextInput>()->Submit();
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("SendMessage").size() == 1; }));
    const auto sent = scene.host.Events("SendMessage")[0];
    EXPECT_EQ(sent.Text("userId"), "bea");
    // The typed text is sent wrapped in quotation marks.
    EXPECT_EQ(sent.Text("messageText"), "\"hi\"");
    // The reply carries the reply action and the player's id as its sender, so the receiver can
    // answer it in turn.
    EXPECT_EQ(sent.Text("buttonAction"), "reply");
    EXPECT_EQ(sent.Text("regardingId"), "");
    EXPECT_EQ(sent.Text("fromUserId"), scene.host.UserId());

    // only spaces: nothing is sent
    bar->IndexedButton(nullptr, 0);
    ZE::GameObject* blank = scene.TopDialog();
    ChildNamed(blank, "EntryField")->GetComponent<ZE::UI::InputField>()->set_text(Script::NewString("   "));
    blank->GetComponent<DialogTextInput>()->Submit();
    // There is no event to wait for when nothing is sent, so some frames pass in which a wrongly
    // sent message would show up in the count.
    scene.host.Frames(30);
    EXPECT_EQ(scene.host.Events("SendMessage").size(), 1u);
}

TEST(MessageInbox, PlayingAMazeOpensItUnlessANewerGameMadeIt)
{
    InboxScene scene;
    PlayerRecord::appVersion = 3;
    scene.Add(InboxMessage("m1", 100, "bea", "playMaze", "maze9"));
    scene.Add(InboxMessage("m2", 100, "bea", "reply")); // no use here, but it must not act
    scene.Add(R"({"messageId":"m3","data":{"buttonAction":"reply"}})"); // a reply without a sender
    scene.Add(R"({"messageId":"m4","data":{"buttonAction":"dance","regardingId":"x"}})");
    NotificationCentral* bar = scene.Open(4);
    // The bar is already a child of the canvas, so the test compares with this count and not with
    // zero.
    const int32_t dialogsBefore = scene.canvas->get_transform()->get_childCount();
    bar->IndexedButton(nullptr, scene.IndexWith("buttonAction", "dance"));
    for (std::size_t i = 0; i < bar->Messages().size(); ++i)
        if (!bar->Messages()[i]->Contains("fromUserId"))
            bar->IndexedButton(nullptr, int32_t(i)); // the reply without a sender, and the unknown action
    EXPECT_EQ(scene.canvas->get_transform()->get_childCount(), dialogsBefore) << "no action, nothing happens";

    const int32_t play = scene.IndexWith("regardingId", "maze9");
    // The maze's version 4 is above the player's 3, so the update message must appear and
    // currentMaze must stay unset.
    scene.host.AnswerEvent("GetMaze", R"({"maze":{"mazeId":"maze9","appVersion":4}})");
    bar->IndexedButton(nullptr, play);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("GetMaze").size() == 1; }));
    ASSERT_TRUE(scene.host.FramesUntil([&] { return LabelOf(ChildNamed(scene.TopDialog(), "MessageLabel")) == InboxTexts::kUpdateMessage; }));
    EXPECT_EQ(scene.host.Events("GetMaze")[0].Text("mazeId"), "maze9");
    EXPECT_EQ(PlayerRecord::currentMaze, nullptr);

    // Now the versions are equal, which is the highest one that may still be played.
    scene.host.AnswerEvent("GetMaze", R"({"maze":{"mazeId":"maze9","appVersion":3}})");
    // Both flags start out true so that finding them false afterwards shows that playing the maze
    // cleared them.
    PlayerRecord::testing = PlayerRecord::publishing = true;
    bar->IndexedButton(nullptr, play);
    ASSERT_TRUE(scene.host.FramesUntil([&] { return !scene.host.SceneLoads().empty(); }));
    EXPECT_EQ(scene.host.SceneLoads().back(), "Solve");
    ASSERT_NE(PlayerRecord::currentMaze, nullptr);
    EXPECT_FALSE(PlayerRecord::testing);
    EXPECT_FALSE(PlayerRecord::publishing);
}

TEST(MessageInbox, AFailingListIsRetriedEverySecondAndOverlappingLoadsDoNotDuplicate)
{
    InboxScene scene;
    scene.Add(InboxMessage("m1", 100, "bea", "reply"));
    scene.Add(InboxMessage("m2", 100, "cal", "reply"));
    scene.host.Server().SetAnswerMode(Zanth::BackendServer::AnswerMode::Hold, "ListMessageRequest");
    // The bar is made by hand because Open waits for a finished load, which cannot come while the
    // server holds the answers.
    auto* copy = ZE::Object::Instantiate<ZE::GameObject>(ZE::Resources::Load<ZE::GameObject>(Script::NewString("MessageInbox")));
    copy->get_transform()->SetParent(scene.canvas->get_transform(), false);
    scene.bar = copy->GetComponent<NotificationCentral>();
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.ListRequests() == 1; }));
    // The second load starts while the first is still unanswered, so two answers are now under way
    // for one table.
    scene.bar->Refresh();
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.ListRequests() == 2; }));
    // Answering is switched on before the held answers go out, so later list requests are answered
    // normally.
    scene.host.Server().SetAnswerMode(Zanth::BackendServer::AnswerMode::Answer, "ListMessageRequest");
    scene.host.Server().ReleaseHeld();
    ASSERT_TRUE(scene.Loaded(2));
    // Leaves time for the older answer to add its messages a second time, if it were not dropped.
    scene.host.Frames(30);
    EXPECT_EQ(scene.bar->table->CellCount(), 2) << "the older answer is dropped, the loading cell went once";
    EXPECT_EQ(scene.bar->Messages().size(), 2u);

    // a list that fails: the loading cell stays and the load comes again each second
    scene.host.Server().SetResponder("ListMessageRequest", [](const Zanth::BackendServer::Request&) {
        return std::string(R"({"error":{"list":"down"}})");
    });
    const std::size_t before = scene.ListRequests();
    const float start = ZE::Time::get_time();
    scene.bar->Refresh();
    // The refresh asks once and each retry comes a second after a failure, so the third request
    // cannot arrive before 2 s have passed.
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.ListRequests() - before >= 3; }, 1200));
    EXPECT_GE(ZE::Time::get_time() - start, 2.0f) << "a second between tries";
    EXPECT_EQ(scene.bar->table->CellCount(), 1) << "the loading cell";
}

TEST(MessageInbox, ReplaysOfThePlayersMazesCreditRatingMissions)
{
    // The mission needs five ratings: 5 just meets it and 4 falls one short, while the rating of
    // 3.5 is above the required 3 both times.
    for (int ratingCount : {5, 4})
    {
        InboxScene scene;
        scene.host.LoadCatalogue(R"({"items": {}, "missions": [[{"type": "collectPrizes", "count": 9},
            {"type": "mazeRating", "rating": 3, "ratingCount": 5}]]})");
        // The player's level and missions are set after the scene is built, because its
        // constructor resets the statics.
        PlayerRecord::lvl = 1;
        PlayerRecord::missionsCompleted = {0, 0};
        // The answer is prepared before Open, since loading the inbox asks for the replay's maze
        // by itself, without a button being pressed.
        scene.host.AnswerEvent("GetReplayMaze", R"({"maze":{"rating":3.5,"ratingCount":)" + std::to_string(ratingCount) + "}}");
        scene.Add(InboxMessage("m1", 100, "bea", "watchReplay", "replay4"));
        scene.Open(1);
        ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("GetReplayMaze").size() == 1; }));
        // The credit is given only after the answer has come back, and in the case of 4 ratings
        // there is no change to wait for.
        scene.host.Frames(20);
        EXPECT_EQ(scene.host.Events("GetReplayMaze")[0].Text("replayId"), "replay4");
        EXPECT_EQ(PlayerRecord::missionsCompleted, (std::vector<int32_t>{0, ratingCount == 5 ? 1 : 0})) << ratingCount;
    }
}
