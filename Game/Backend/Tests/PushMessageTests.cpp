#include "Game/Backend/BackendMessages.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
namespace Msg = GemStack::Api::Messages;

class PushMessageTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        GSMessageHandler::_AllMessages = nullptr;
        Msg::FriendMessage::Listener() = nullptr;
        Msg::ScriptMessage::Listener() = nullptr;
        Msg::ChallengeWonMessage::Listener() = nullptr;
        Msg::AchievementEarnedMessage::Listener() = nullptr;
        Msg::NewHighScoreMessage::Listener() = nullptr;
        Msg::UploadCompleteMessage::Listener() = nullptr;
        GSMessage::handlers().erase("scriptMessage_greeting");
    }

    static void Push(std::string_view json) { GSMessageHandler::HandleMessage(GSObject::FromJson(json)); }
};

TEST_F(PushMessageTest, TheHookHearsFirstAndTheListenerGetsAnotherObjectOverTheSameData)
{
    std::vector<std::string> order;
    const GSMessage* hookObject = nullptr;
    std::shared_ptr<GSDict> hookData;
    GSMessageHandler::_AllMessages = [&](const GSMessage& m) {
        order.push_back("hook");
        hookObject = &m;
        hookData = m.BaseData().BaseData();
        EXPECT_EQ(*m.MessageId(), "m1");
    };
    std::string who, fromId, message;
    Msg::FriendMessage::Listener() = [&](const Msg::FriendMessage& m) {
        order.push_back("listener");
        EXPECT_NE(static_cast<const GSMessage*>(&m), hookObject);
        EXPECT_EQ(m.BaseData().BaseData(), hookData);
        who = *m.Who();
        fromId = *m.FromId();
        message = *m.Message();
        EXPECT_EQ(m.Notification(), std::nullopt);
        EXPECT_EQ(m.Summary(), nullptr);
    };
    Push(R"({"type":"friendMessage","messageId":"m1","who":"Ann","fromId":"u2","message":"hi"})");
    EXPECT_EQ(order, (std::vector<std::string>{"hook", "listener"}));
    EXPECT_EQ(who + "|" + fromId + "|" + message, "Ann|u2|hi");
}

TEST_F(PushMessageTest, AnAssignedListenerReplacesTheOneBefore)
{
    int first = 0, second = 0;
    Msg::FriendMessage::Listener() = [&](const Msg::FriendMessage&) { ++first; };
    Msg::FriendMessage::Listener() = [&](const Msg::FriendMessage&) { ++second; };
    Push(R"({"type":"friendMessage"})");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(PushMessageTest, TheCompositeKeyComesBeforeThePlainTag)
{
    std::vector<std::string> heard;
    Msg::ScriptMessage::Listener() = [&](const Msg::ScriptMessage& m) {
        heard.push_back("script:" + (m.ExtCode() ? *m.ExtCode() : std::string("-")));
    };
    Push(R"({"type":"scriptMessage","extCode":"greeting","data":{"a":1}})");
    GSMessage::handlers()["scriptMessage_greeting"] = [&](const GSData& d) {
        heard.push_back("composite:" + std::to_string(*d.GetObject("data").GetInt("a")));
    };
    Push(R"({"type":"scriptMessage","extCode":"greeting","data":{"a":2}})");
    Push(R"({"type":"scriptMessage","extCode":"other"})");
    Push(R"({"type":"scriptMessage","extCode":5})"); // not a text: the empty code
    EXPECT_EQ(heard, (std::vector<std::string>{"script:greeting", "composite:2", "script:other", "script:-"}));
}

TEST_F(PushMessageTest, AnUnknownTagOrAClassWithoutListenerReachesOnlyTheHook)
{
    int hook = 0;
    GSMessageHandler::_AllMessages = [&](const GSMessage&) { ++hook; };
    Push(R"({"type":"unheardOfMessage"})");
    Push(R"({"type":"challengeIssuedMessage"})");
    EXPECT_EQ(hook, 2);
}

TEST_F(PushMessageTest, CurrenciesEarnedAreTextAndCurrenciesWonAreNumbers)
{
    std::optional<std::int64_t> won;
    bool earnedRead = false, earnedAbsent = false;
    Msg::ChallengeWonMessage::Listener() = [&](const Msg::ChallengeWonMessage& m) { won = m.Currency1Won(); };
    Msg::AchievementEarnedMessage::Listener() = [&](const Msg::AchievementEarnedMessage& m) {
        earnedRead = true;
        earnedAbsent = m.Currency1Earned() == nullptr;
        EXPECT_EQ(*m.Currency2Earned(), "25");
    };
    Push(R"({"type":"challengeWonMessage","currency1Won":250})");
    Push(R"({"type":"achievementEarnedMessage","currency1Earned":250,"currency2Earned":"25"})");
    EXPECT_EQ(won, 250);
    EXPECT_TRUE(earnedRead);
    EXPECT_TRUE(earnedAbsent);
}

TEST_F(PushMessageTest, NestedReadersOfMessages)
{
    std::optional<std::int64_t> percent, count;
    std::vector<std::string> passed;
    std::size_t top = 99;
    Msg::NewHighScoreMessage::Listener() = [&](const Msg::NewHighScoreMessage& m) {
        const Msg::NewHighScoreMessage::_LeaderboardRankDetails details = m.RankDetails();
        percent = details.GlobalFromPercent();
        count = details.GlobalCount();
        passed.clear();
        for (const auto& entry : details.FriendsPassed())
            passed.push_back(*entry.Id());
        for (const auto& entry : details.FriendsPassed()) // a second enumeration builds them again
            passed.push_back(*entry.Id());
        top = 0;
        for (const auto& entry : details.TopNPassed())
            top += entry.Rank().value_or(0);
    };
    Push(R"({"type":"newHighScoreMessage","rankDetails":{"globalFromPercent":12,
        "friendsPassed":[{"id":"a"},{"id":"b"},{"id":"c"}]}})");
    EXPECT_EQ(percent, 12);
    EXPECT_FALSE(count);
    EXPECT_EQ(passed, (std::vector<std::string>{"a", "b", "c", "a", "b", "c"}));
    EXPECT_EQ(top, 0u);
    Push(R"({"type":"newHighScoreMessage","rankDetails":{"topNPassed":[{"rank":1},{"rank":2},3]}})");
    EXPECT_EQ(top, 3u);

    std::string file, player;
    bool uploadDataPresent = true;
    Msg::UploadCompleteMessage::Listener() = [&](const Msg::UploadCompleteMessage& m) {
        const auto upload = m.UploadData();
        uploadDataPresent = !upload.BaseData().IsNull();
        file = upload.FileName() ? *upload.FileName() : "(absent)";
        player = upload.PlayerId() ? *upload.PlayerId() : "(absent)";
    };
    Push(R"({"type":"uploadCompleteMessage","uploadData":{"fileName":"maze.png","playerId":"p1"}})");
    EXPECT_EQ(file + "|" + player, "maze.png|p1");
    // An absent object: a reader over no data, which answers absent here.
    Push(R"({"type":"uploadCompleteMessage"})");
    EXPECT_FALSE(uploadDataPresent);
    EXPECT_EQ(file, "(absent)");
}

TEST_F(PushMessageTest, AnErrorInTheHookSkipsTheTypedHandOverOfThatMessageOnly)
{
    int listened = 0;
    Msg::FriendMessage::Listener() = [&](const Msg::FriendMessage&) { ++listened; };
    GSMessageHandler::_AllMessages = [](const GSMessage& m) {
        if (m.MessageId() && *m.MessageId() == "bad")
            throw std::runtime_error("hook failed");
    };
    EXPECT_THROW(Push(R"({"type":"friendMessage","messageId":"bad"})"), std::runtime_error);
    EXPECT_EQ(listened, 0);
    Push(R"({"type":"friendMessage","messageId":"good"})");
    EXPECT_EQ(listened, 1);
}
} // namespace
