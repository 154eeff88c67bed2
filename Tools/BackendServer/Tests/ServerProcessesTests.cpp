// Two server programs on one PostgreSQL database serve as one: a login, a maze, a message and a tip
// cross from one process to the other.
#include "Foundation/Testing/TemporaryFolder.h"
#include "Game/Wire/BackendProtocol.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerStore.h"
#include "Tools/BackendServer/Testing/PostgresServer.h"
#include "Tools/BackendServer/Testing/RawClient.h"
#include "Tools/BackendServer/Testing/ServerProgram.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace Zanth::ServerProcessesTests
{
namespace P = Corlith::BackendProtocol;
using BackendJson::Value;
using Testing::RawClient;
using Testing::ServerProgram;

constexpr const char* kSecret = "processes-secret";

// Builds the attributes of a LogEventRequest. The text must be a valid JSON object, as the parsed
// value is used without a check.
Value Event(const char* key, const char* attributes)
{
    std::optional<Value> event = BackendJson::Parse(attributes);
    event->Set("eventKey", Value(key));
    return *event;
}

// The answer of one request id, pushed messages passed over.
std::optional<Value> AnswerOf(RawClient& client, const std::string& requestId)
{
    // The bound ends the search if other frames keep coming without the wanted answer.
    for (int i = 0; i < 16; ++i)
    {
        std::optional<Value> frame = client.ReadJson();
        // A failed read is returned as well, so the caller sees an empty result both then and when
        // the bound is reached.
        if (!frame || frame->GetString(P::kRequestId) == requestId)
            return frame;
    }
    return std::nullopt;
}

TEST(BackendServerProcesses, TwoProcessesOnOneDatabaseServeAsOne)
{
    Testing::PostgresServer& postgres = Testing::PostgresServer::Shared();
    ASSERT_TRUE(postgres.Running()) << postgres.Error();
    // The process id in the name keeps test runs going on at the same time out of each other's
    // database.
    const std::string database = postgres.NewDatabase("processes" + std::to_string(getpid()));
    ASSERT_FALSE(database.empty());
    // Removed however the test ends.
    const TemporaryFolder temporary;
    ASSERT_FALSE(temporary.Path().empty());
    const std::string& folder = temporary.Path();
    std::ofstream(folder + "/secret") << kSecret << "\n";
    const std::vector<std::string> arguments{"--secret-file", folder + "/secret", "--database", database};
    // Both get the same secret and database, so the ports they listen on are what tells them apart
    // below.
    ServerProgram one(ZANTH_BACKEND_SERVER_EXE, arguments), two(ZANTH_BACKEND_SERVER_EXE, arguments);
    ASSERT_NE(one.Port(), 0) << one.Printed();
    ASSERT_NE(two.Port(), 0) << two.Printed();

    auto login = [&](RawClient& client, std::uint16_t port, const char* device) {
        // EXPECT rather than ASSERT, because a lambda that returns a value cannot use ASSERT. A
        // failed login ends in an object without a token instead.
        EXPECT_TRUE(client.Connect(port) && client.Handshake(kSecret));
        Value attributes = Value::MakeObject();
        attributes.Set("deviceId", Value(device));
        std::optional<Value> answer = client.Call("DeviceAuthenticationRequest", "login", attributes);
        return answer ? *answer : Value::MakeObject();
    };
    // A login on one opens a session on the other.
    RawClient annOnOne;
    const Value ann = login(annOnOne, one.Port(), "ann-device");
    const std::string token = ann.GetString(P::kAuthToken);
    ASSERT_FALSE(token.empty());
    RawClient annOnTwo;
    ASSERT_TRUE(annOnTwo.Connect(two.Port()));
    // Presents the token from the first process instead of logging in; getting the same token back
    // shows that the second one found the session in the database.
    std::optional<Value> resumed = annOnTwo.Handshake(kSecret, token);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->GetString(P::kAuthToken), token) << BackendJson::Write(*resumed);

    // A maze saved through one is listed by the other.
    ASSERT_TRUE(annOnOne.Call("LogEventRequest", "save",
                              Event("SaveMaze", R"({"maze":{"mazeId":"shared","title":"Shared","width":8,"height":8}})")));
    ASSERT_TRUE(annOnOne.Call("LogEventRequest", "publish", Event("PublishMaze", R"({"mazeId":"shared"})")));
    std::optional<Value> listed = annOnTwo.Call("LogEventRequest", "list", Event("GetMazes", R"({"publishedOnly":"1"})"));
    ASSERT_TRUE(listed);
    // Find gives null for a missing member, so each step is checked before the next.
    const Value* mazes = listed->Find("scriptData") ? listed->Find("scriptData")->Find("mazes") : nullptr;
    ASSERT_TRUE(mazes && mazes->Elements().size() == 1u) << BackendJson::Write(*listed);
    EXPECT_EQ(mazes->Elements()[0].GetString("mazeId"), "shared");

    // A message sent through one is pushed by the other.
    RawClient beaOnTwo;
    // Bea has to be connected before the message is sent, and to the process Ann does not send
    // through.
    const Value bea = login(beaOnTwo, two.Port(), "bea-device");
    Value message = Event("SendMessage", R"({"messageText":"hello"})");
    message.Set("userId", Value(bea.GetString(P::kUserId)));
    std::optional<Value> sent = annOnOne.Call("LogEventRequest", "send", message);
    ASSERT_TRUE(sent && !sent->Find(P::kError)) << (sent ? BackendJson::Write(*sent) : "");
    std::optional<Value> pushed = beaOnTwo.ReadJson();
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->GetString(P::kType), "scriptMessage");

    // One tip through both at once counts once.
    RawClient beaOnOne;
    // A second connection for the same player, opened with her token, so that she can tip through
    // both processes.
    ASSERT_TRUE(beaOnOne.Connect(one.Port()) && beaOnOne.Handshake(kSecret, bea.GetString(P::kAuthToken)));
    const Value tip = Event("TipMaze", R"({"mazeId":"shared","rating":3})");
    // SendRequest does not wait for the answer as Call does, so both tips are under way before
    // either answer is read.
    ASSERT_TRUE(beaOnOne.SendRequest("LogEventRequest", "tip-one", tip));
    ASSERT_TRUE(beaOnTwo.SendRequest("LogEventRequest", "tip-two", tip));
    std::optional<Value> first = AnswerOf(beaOnOne, "tip-one"), second = AnswerOf(beaOnTwo, "tip-two");
    ASSERT_TRUE(first && second);
    // Comparing the two for inequality demands exactly one error, and leaves open which process
    // wins.
    EXPECT_NE(first->Find(P::kError) == nullptr, second->Find(P::kError) == nullptr)
        << BackendJson::Write(*first) << "\n" << BackendJson::Write(*second);
    // Both servers end before the store is opened here, so what is read below is what they left in
    // the database.
    EXPECT_EQ(one.Stop(), 0);
    EXPECT_EQ(two.Stop(), 0);

    ServerStore store;
    ASSERT_TRUE(store.Open(database, nullptr));
    std::optional<ServerStore::Player> tipper = store.PlayerByDevice("bea-device");
    ASSERT_TRUE(tipper);
    // Counts by adding the comparison, which is 1 for a tip and 0 for another change.
    std::size_t tips = 0;
    for (const ServerStore::MoneyChange& change : store.MoneyLog(tipper->id))
        tips += change.event == "TipMaze";
    EXPECT_EQ(tips, 1u);
    // The rating of 3 gives 3 coins; a tip counted twice would have left 6.
    EXPECT_EQ(store.MazeById("shared")->uncollectedCoins, 3);
}
} // namespace Zanth::ServerProcessesTests
