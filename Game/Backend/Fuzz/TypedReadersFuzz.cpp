/*
 * Parses one input as a backend object, reads it through several typed responses, then hands the
 * same object to the message dispatch. The readers are applied whatever the object's type says, so
 * they also meet missing and wrongly typed fields. No value is compared with an expected one: a
 * run fails only by crashing or by an exception that escapes.
 */
#include "Foundation/Testing/Fuzz/FuzzTarget.h"

#include "Game/Backend/BackendMessages.h"
#include "Game/Backend/BackendResponses.h"
#include "Game/Backend/GSJson.h"

#include <string_view>

namespace
{
namespace Msg = GemStack::Api::Messages;

// Gives each value read a use. It is not reset between inputs, and nothing checks the total.
std::size_t fuzzTypedReadersSink = 0;

// Null means an absent string and adds 0; otherwise the string itself is read for its length.
void Touch(const std::string* s) { fuzzTypedReadersSink += s ? s->size() : 0; }
// Only presence counts: an optional holding 0 or an empty list still adds 1.
template <typename T>
void Touch(const std::optional<T>& v) { fuzzTypedReadersSink += v ? 1 : 0; }

void ReadChallenge(const GSReaders::_Challenge& c)
{
    Touch(c.ChallengeId());
    Touch(c.EndDate());
    Touch(c.Currency1Wager());
    // Read without a presence check, so the nested reader has to cope with a challenge that has no
    // challenger, as in the challengeWonMessage seed.
    Touch(c.Challenger().Name());
    for (const auto& p : c.Accepted())
        Touch(p.Id());
    for (const auto& t : c.TurnCount())
        Touch(t.Count());
}
} // namespace

// One received answer or pushed message, read through the typed responses, their nested readers and
// lists, and the message classes with listeners that read them.
int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    GSObject object = GSObject::Null();
    try
    {
        object = GSObject::FromJson(std::string_view(reinterpret_cast<const char*>(data), size));
    }
    catch (const GSJsonError&)
    {
        return 0;
    }
    if (object.IsNull())
        return 0;

    const AccountDetailsResponse account(object);
    Touch(account.Achievements());
    Touch(account.Location().Latitide());
    Touch(account.Currency1());
    for (const auto& f : ListGameFriendsResponse(object).Friends())
    {
        Touch(f.Id());
        Touch(f.VirtualGoods());
        Touch(f.Online());
    }
    for (const auto& c : ListChallengeResponse(object).ChallengeInstances())
        ReadChallenge(c);
    for (const GSData& m : ListMessageResponse(object).MessageList())
        Touch(m.GetString("messageId"));
    for (const auto& e : LeaderboardDataResponse(object).Data())
        Touch(e.GetNumberValue("score"));
    Touch(GetDownloadableResponse(object).LastModified());
    Touch(CreateTeamResponse(object).Team().Owner().DisplayName());

    // The listeners outlive this call and are set again for each input, so they capture nothing.
    Msg::ChallengeWonMessage::Listener() = [](const Msg::ChallengeWonMessage& m) {
        ReadChallenge(m.Challenge());
        Touch(m.Currency1Won());
        Touch(m.LeaderboardData().Rank());
    };
    Msg::NewHighScoreMessage::Listener() = [](const Msg::NewHighScoreMessage& m) {
        for (const auto& e : m.RankDetails().FriendsPassed())
            Touch(e.When());
        Touch(m.RankDetails().GlobalFromPercent());
    };
    Msg::ScriptMessage::Listener() = [](const Msg::ScriptMessage& m) { Touch(m.ExtCode()); };
    GSMessageHandler::_AllMessages = [](const GSMessage& m) { Touch(m.MessageId()); };
    // Called directly, unlike in GS::ProcessReceivedItem, which catches what a handler throws:
    // here an exception reaches the fuzzer.
    GSMessageHandler::HandleMessage(object);
    return 0;
}

void ZanthFuzzInitialize() {}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    // Several seeds mix in wrong types on purpose: 5 among the friends, 2 among the accepted, 7 as
    // a team's owner.
    const char* texts[] = {
        R"({"userId":"u","achievements":["a",1],"location":{"latitide":1.5},"currency1":3})",
        R"({"friends":[{"id":"a","virtualGoodList":["g"],"online":true},5,{"id":"b"}]})",
        R"({"challengeInstances":[{"challengeId":"c","endDate":"2026-12-17T01:45:36.250Z","accepted":[{"id":"p"},2],"turnCount":[{"count":"3"}],"challenger":{"name":"n"}}]})",
        R"({"messageList":[{"messageId":"m"}],"data":[{"score":4}],"lastModified":"bad date"})",
        R"({"type":"challengeWonMessage","challenge":{"endDate":"2026-12-17T01:45:36.2Z"},"currency1Won":250})",
        R"({"type":"newHighScoreMessage","rankDetails":{"friendsPassed":[{"when":"w"}],"globalFromPercent":12}})",
        R"({"type":"scriptMessage","extCode":"x","team":{"owner":7}})",
    };
    int i = 0;
    for (const char* t : texts)
        seeds.Add("seed" + std::to_string(i++), t);
}
