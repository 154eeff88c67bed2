// The typed vocabulary over loopback against the local backend server.

#include "Game/Backend/BackendMessages.h"
#include "Game/Backend/BackendRequests.h"
#include "Game/Backend/GS.h"
#include "Game/Wire/BackendProtocol.h"
#include "Game/Backend/Tests/TestPlatform.h"
#include "Game/Backend/Tests/TypedKindsRegistry.h"
#include "Tools/BackendServer/BackendServer.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <thread>

namespace BP = Corlith::BackendProtocol;

namespace
{
using Zanth::BackendServer;
namespace Msg = GemStack::Api::Messages;

class TypedLoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BackendServer::Options options;
        options.secret = "test-secret";
        options.log = [](const std::string&) {};
        options.record = true;
        server = std::make_unique<BackendServer>(std::move(options));
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        platform = std::make_shared<TestPlatform>();
        platform->serviceUrl = server->Url();
        platform->deviceId = "typed-device";
    }

    void TearDown() override
    {
        GSMessageHandler::_AllMessages = nullptr;
        for (const auto& kind : typed_kinds_registry::MessageKinds())
            kind.listen(nullptr);
        GS::ShutDown();
        if (platform)
        {
            GS::ForgetPlatform(platform.get());
            platform->DropPosted();
        }
    }

    void Start()
    {
        GS::Initialise(platform);
        GS::Reconnect(); // a session shut down earlier in this process left the pause switch on
        ASSERT_TRUE(platform->PumpUntil([] { return GS::Available(); }));
    }

    // Sends with one callback and runs the main thread until it has answered.
    template <typename Request>
    auto Roundtrip(Request&& request) -> decltype(request.BuildResponse(GSObject()))
    {
        using Response = decltype(request.BuildResponse(GSObject()));
        std::optional<Response> got;
        request.Send([&](Response r) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            got.emplace(r);
        });
        EXPECT_TRUE(platform->PumpUntil([&] { return got.has_value(); }));
        return got ? *got : Response(GSObject::Null());
    }

    // Logs the device in; its user id.
    std::string Login()
    {
        const AuthenticationResponse r = Roundtrip(DeviceAuthenticationRequest());
        EXPECT_FALSE(r.HasErrors()) << r.JSONString();
        return r.UserId() ? *r.UserId() : std::string();
    }

    std::thread::id mainThread = std::this_thread::get_id();
    std::unique_ptr<BackendServer> server;
    std::shared_ptr<TestPlatform> platform;
};

TEST_F(TypedLoopbackTest, DeviceLoginAccountDetailsAndANicknameChange)
{
    Start();
    const std::string userId = Login();
    ASSERT_FALSE(userId.empty());
    // The platform's four device attributes, in order.
    std::string login;
    for (const auto& f : server->Received())
        if (f.type == ".DeviceAuthenticationRequest")
            login = f.text;
    EXPECT_EQ(login.substr(0, login.find(",\"requestId\"")),
              R"({"type":".DeviceAuthenticationRequest","deviceId":"typed-device","deviceOS":"Linux",)"
              R"("deviceType":"Desktop","devicePlatform":"LinuxPlayer")");

    ASSERT_TRUE(server->SetAccountScriptData(userId, R"({"money":120,"title":"Novice"})"));
    EXPECT_FALSE(Roundtrip(ChangeUserDetailsRequest().SetDisplayName("Maze Maker")).HasErrors());
    const AccountDetailsResponse account = Roundtrip(AccountDetailsRequest());
    ASSERT_FALSE(account.HasErrors()) << account.JSONString();
    EXPECT_EQ(*account.UserId(), userId);
    EXPECT_EQ(*account.DisplayName(), "Maze Maker");
    EXPECT_EQ(account.ScriptData().GetInt("money"), 120);
    EXPECT_EQ(*account.ScriptData().GetString("title"), "Novice");
}

TEST_F(TypedLoopbackTest, FriendsTheInboxAndThePushToken)
{
    Start();
    // A second player, registered on this connection, then the device player again.
    const RegistrationResponse other =
        Roundtrip(RegistrationRequest().SetUserName("bea").SetPassword("secret words").SetDisplayName("Bea"));
    ASSERT_NE(other.UserId(), nullptr) << other.JSONString();
    const std::string friendId = *other.UserId();
    const std::string userId = Login();
    ASSERT_TRUE(server->AddGameFriends(userId, friendId));

    const ListGameFriendsResponse friends = Roundtrip(ListGameFriendsRequest());
    std::vector<std::string> ids, names;
    for (const auto& f : friends.Friends())
    {
        ids.push_back(*f.Id());
        names.push_back(*f.DisplayName());
    }
    EXPECT_EQ(ids, std::vector<std::string>{friendId});
    EXPECT_EQ(names, std::vector<std::string>{"Bea"});

    server->AddInboxMessage(userId, R"({"messageId":"m1","data":{"title":"Bea","buttonAction":"playMaze"}})");
    const ListMessageResponse inbox = Roundtrip(ListMessageRequest().SetEntryCount(10));
    std::vector<std::string> actions;
    for (const GSData& m : inbox.MessageList())
        actions.push_back(*m.GetObject("data").GetString("buttonAction"));
    EXPECT_EQ(actions, std::vector<std::string>{"playMaze"});
    EXPECT_TRUE(inbox.BaseData().ContainsKey("messageList"));

    EXPECT_FALSE(Roundtrip(PushRegistrationRequest().SetPushId("0a1bff")).HasErrors());
    EXPECT_EQ(server->PushTokenOf(userId), "0a1bff");
    const PushRegistrationResponse refused = Roundtrip(PushRegistrationRequest().SetPushId("0A:1B"));
    EXPECT_TRUE(refused.HasErrors());
    EXPECT_EQ(*refused.Errors().GetString("pushId"), "invalid");
    EXPECT_EQ(server->PushTokenOf(userId), "0a1bff");
}

TEST_F(TypedLoopbackTest, EventsReachTheirHandlerWithTheSessionsUserId)
{
    std::vector<std::string> seen;
    server->SetEventHandler("TestEvent", [&](const Zanth::EventCall& call) {
        seen.push_back(std::string(call.requestType) + "|" + std::string(call.userId) + "|" +
                       call.request.GetString("fromUserId") + "|" + std::to_string(std::int64_t(*call.request.GetNumber("count"))));
        Zanth::BackendJson::Value data = Zanth::BackendJson::Value::MakeObject();
        data.Set("echo", Zanth::BackendJson::Value(call.request.GetString("fromUserId")));
        Zanth::BackendJson::Value answer = Zanth::BackendJson::Value::MakeObject();
        answer.Set("scriptData", std::move(data));
        return answer;
    });
    Start();
    // Before a login nobody sends: the handler never runs.
    const LogEventResponse anonymous = Roundtrip(LogEventRequest().SetEventKey("TestEvent"));
    EXPECT_TRUE(anonymous.Errors().ContainsKey("authentication"));
    // A social login this server cannot check logs nobody in.
    const AuthenticationResponse social = Roundtrip(FacebookConnectRequest().SetAccessToken("token"));
    EXPECT_TRUE(social.Errors().ContainsKey("accessToken"));
    EXPECT_EQ(social.UserId(), nullptr);
    const std::string userId = Login();

    const LogEventResponse r = Roundtrip(
        LogEventRequest().SetEventKey("TestEvent").SetEventAttribute("fromUserId", "someone else").SetEventAttribute("count", 3));
    ASSERT_FALSE(r.HasErrors()) << r.JSONString();
    EXPECT_EQ(*r.ScriptData().GetString("echo"), "someone else");
    const LogChallengeEventResponse c = Roundtrip(
        LogChallengeEventRequest().SetEventKey("TestEvent").SetChallengeInstanceId("c1").SetEventAttribute("count", 4));
    EXPECT_EQ(*c.BaseData().GetString("type"), "LogChallengeEventResponse");
    EXPECT_EQ(seen, (std::vector<std::string>{"LogEventRequest|" + userId + "|someone else|3",
                                              "LogChallengeEventRequest|" + userId + "||4"}));

    const LogEventResponse unknown = Roundtrip(LogEventRequest().SetEventKey("NoSuchEvent"));
    EXPECT_TRUE(unknown.HasErrors());
    EXPECT_EQ(*unknown.Errors().GetString("eventKey"), "unknown");
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(TypedLoopbackTest, EveryKindIsAnsweredWithItsResponseType)
{
    Start();
    Login();
    std::map<std::string, std::string> answered;
    std::size_t pending = 0;
    for (const auto& kind : typed_kinds_registry::RequestKinds())
    {
        if (kind.name == "EndSessionRequest")
            continue; // it would end the session the others need; the session's own tests send it
        ++pending;
        kind.make(nullptr)->Send([&, name = kind.name](GSObject r) {
            answered[name] = r.Type() ? *r.Type() : "(none)";
            --pending;
        });
    }
    ASSERT_TRUE(platform->PumpUntil([&] { return pending == 0; }));
    for (const auto& kind : typed_kinds_registry::RequestKinds())
    {
        if (kind.name != "EndSessionRequest")
        {
            EXPECT_EQ(answered[kind.name], kind.response) << kind.name;
        }
    }
}

TEST_F(TypedLoopbackTest, CallbacksOfTheTypedSends)
{
    Start();
    Login();
    // Two callbacks and no error callback: a failure runs nothing.
    int successRuns = 0;
    LogEventRequest().SetEventKey("NoSuchEvent").Send([&](LogEventResponse) { ++successRuns; }, nullptr);
    // A null callback still sends.
    LogEventRequest().SetEventKey("SentWithoutCallback").Send(nullptr);
    // One callback hears the failure.
    const LogEventResponse failed = Roundtrip(LogEventRequest().SetEventKey("NoSuchEvent"));
    EXPECT_TRUE(failed.HasErrors());
    EXPECT_EQ(successRuns, 0);
    bool sentWithoutCallback = false;
    for (const auto& f : server->Received())
        sentWithoutCallback |= f.text.find("SentWithoutCallback") != std::string::npos;
    EXPECT_TRUE(sentWithoutCallback);

    // With an error callback, a success goes to the success callback only.
    int errors = 0, successes = 0;
    AccountDetailsRequest().Send([&](AccountDetailsResponse) { ++successes; }, [&](AccountDetailsResponse) { ++errors; });
    ASSERT_TRUE(platform->PumpUntil([&] { return successes == 1; }));
    EXPECT_EQ(errors, 0);
}

TEST_F(TypedLoopbackTest, ASilentServerGivesAnAnswerWithErrors)
{
    platform->set_RequestTimeoutSeconds(1);
    Start();
    server->SetAnswerMode(BackendServer::AnswerMode::Ignore, "AccountDetailsRequest");
    const AccountDetailsResponse silent = Roundtrip(AccountDetailsRequest());
    EXPECT_TRUE(silent.HasErrors());
    EXPECT_EQ(*silent.Errors().GetString(BP::kError), BP::kTimeout);

}

TEST_F(TypedLoopbackTest, ARequestStillUnsentAtItsDeadlineEndsInAnError)
{
    // No connection will do: the request waits in the queue until its own deadline.
    server->RefuseUpgrades(true);
    GS::Initialise(platform);
    GS::Reconnect();
    std::optional<AccountDetailsResponse> unsent;
    AccountDetailsRequest().Send([&](AccountDetailsResponse r) { unsent.emplace(r); }, 1);
    ASSERT_TRUE(platform->PumpUntil([&] { return unsent.has_value(); }));
    EXPECT_TRUE(unsent->HasErrors());
    EXPECT_EQ(*unsent->Errors().GetString(BP::kError), BP::kTimeout);
    EXPECT_TRUE(server->Received().empty());
}

TEST_F(TypedLoopbackTest, EveryTagPushedReachesItsClass)
{
    Start();
    const std::string userId = Login();
    std::map<std::string, std::string> heard; // class → its message's type
    std::vector<std::string> hooked;
    GSMessageHandler::_AllMessages = [&](const GSMessage& m) { hooked.push_back(*m.BaseData().GetString("type")); };
    for (const auto& kind : typed_kinds_registry::MessageKinds())
        kind.listen([&heard, name = kind.className](const GSMessage& m) {
            heard[name] = *m.BaseData().GetString("type");
        });
    for (const auto& kind : typed_kinds_registry::MessageKinds())
        EXPECT_TRUE(GSMessage::handlers().count(kind.tag)) << kind.tag;

    const std::vector<std::string> tags = BackendServer::PushFixtureTags();
    ASSERT_EQ(tags.size(), typed_kinds_registry::MessageKinds().size());
    for (const std::string& tag : tags)
        EXPECT_EQ(server->PushFixture(tag, userId), 1u) << tag;
    ASSERT_TRUE(platform->PumpUntil([&] { return heard.size() == tags.size(); }));
    for (const auto& kind : typed_kinds_registry::MessageKinds())
        EXPECT_EQ(heard[kind.className], kind.tag);
    EXPECT_EQ(hooked, tags);

    // The fixtures read through their classes: a script message with its code, a challenge, a rank.
    std::string extCode, challenger, data;
    std::optional<std::int64_t> won;
    Msg::ScriptMessage::Listener() = [&](const Msg::ScriptMessage& m) {
        extCode = *m.ExtCode();
        data = *m.Data().GetString("hello");
    };
    Msg::ChallengeWonMessage::Listener() = [&](const Msg::ChallengeWonMessage& m) {
        challenger = *m.Challenge().Challenger().Name();
        won = m.Currency1Won();
    };
    server->PushFixture("scriptMessage", userId);
    server->PushFixture("challengeWonMessage", userId);
    ASSERT_TRUE(platform->PumpUntil([&] { return won.has_value() && !extCode.empty(); }));
    EXPECT_EQ(extCode, "greeting");
    EXPECT_EQ(data, "world");
    EXPECT_EQ(challenger, "Ann");
    EXPECT_EQ(won, 250);
}

TEST_F(TypedLoopbackTest, AnUnknownTagAReplacedListenerAndAThrowingHook)
{
    Start();
    const std::string userId = Login();
    std::vector<std::string> log;
    GSMessageHandler::_AllMessages = [&](const GSMessage& m) {
        log.push_back("hook:" + *m.MessageId());
        if (*m.MessageId() == "boom")
            throw std::runtime_error("the hook failed");
    };
    Msg::FriendMessage::Listener() = [&](const Msg::FriendMessage& m) { log.push_back("first:" + *m.MessageId()); };
    Msg::FriendMessage::Listener() = [&](const Msg::FriendMessage& m) { log.push_back("second:" + *m.MessageId()); };
    server->Push(R"({"type":"neverHeardOfMessage","messageId":"odd"})", userId);
    server->Push(R"({"type":"friendMessage","messageId":"boom"})", userId);
    server->Push(R"({"type":"friendMessage","messageId":"next"})", userId);
    ASSERT_TRUE(platform->PumpUntil([&] { return log.size() == 4; }));
    EXPECT_EQ(log, (std::vector<std::string>{"hook:odd", "hook:boom", "hook:next", "second:next"}));
    bool logged = false;
    for (const std::string& line : platform->Log())
        logged |= line.find("the hook failed") != std::string::npos;
    EXPECT_TRUE(logged);
}
} // namespace
