/*
 * Compares the JSON that typed requests produce with fixed expectations. The first test walks the
 * registry behind RequestKinds, builds each request bare and with its setters called, and checks
 * both against the table below; three helpers bring table text, attribute names and stored values
 * into comparable form. The later tests build single requests by hand and mostly compare whole
 * JSON strings, so the order of attributes matters there. No request is sent. One test changes the
 * process time zone for a moment and has to put it back before it ends.
 */
#include "Game/Backend/BackendRequests.h"
#include "Game/Backend/GSJson.h"
#include "Game/Backend/Tests/TypedKindsRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <sstream>

namespace
{
using typed_kinds_registry::RequestKinds;

// Every typed request as the service defines it: its answer class, and the attribute each setter
// writes with its kind (s text, n number, b boolean, d date text, o object, l list of texts).
struct ExpectedRequestKind
{
    // Looked up by the registry's kind name, and expected on the wire with a dot in front as the
    // "type" attribute.
    const char* name;
    // Compared as text with the registry's response name. Several requests may share one answer
    // class, as the social logins do with AuthenticationResponse.
    const char* response;
    // Items are "key:kind", parted by blanks. An empty text means that the fully set request still
    // carries nothing but its type.
    const char* attributes;
};
// Names must be unique, because the test loads the rows into a map and compares its size with the
// registry's. A row covers just the setters that the registry calls: SetEventKey,
// SetEventAttribute and SetScriptData exist but have no entry here, and other tests below exercise
// them. Adding a setter to the registry means adding its key to the row, or both the setter
// comparison and the attribute count fail.
const ExpectedRequestKind kExpectedRequestKinds[] = {
    {"AcceptChallengeRequest", "AcceptChallengeResponse", "challengeInstanceId:s message:s"},
    {"AccountDetailsRequest", "AccountDetailsResponse", ""},
    {"AnalyticsRequest", "AnalyticsResponse", "data:o end:b key:s start:b"},
    {"AroundMeLeaderboardRequest", "AroundMeLeaderboardResponse", "entryCount:n friendIds:l includeFirst:n includeLast:n leaderboardShortCode:s social:b teamIds:l teamTypes:l"},
    {"AuthenticationRequest", "AuthenticationResponse", "password:s userName:s"},
    {"BuyVirtualGoodsRequest", "BuyVirtualGoodResponse", "currencyType:n quantity:n shortCode:s"},
    {"ChangeUserDetailsRequest", "ChangeUserDetailsResponse", "displayName:s newPassword:s oldPassword:s"},
    {"ChatOnChallengeRequest", "ChatOnChallengeResponse", "challengeInstanceId:s message:s"},
    {"ConsumeVirtualGoodRequest", "ConsumeVirtualGoodResponse", "quantity:n shortCode:s"},
    {"CreateChallengeRequest", "CreateChallengeResponse", "accessType:s challengeMessage:s challengeShortCode:s currency1Wager:n currency2Wager:n currency3Wager:n currency4Wager:n currency5Wager:n currency6Wager:n endTime:d expiryTime:d maxAttempts:n maxPlayers:n minPlayers:n silent:b startTime:d usersToChallenge:l"},
    {"CreateTeamRequest", "CreateTeamResponse", "teamId:s teamName:s teamType:s"},
    {"DeclineChallengeRequest", "DeclineChallengeResponse", "challengeInstanceId:s message:s"},
    {"DeviceAuthenticationRequest", "AuthenticationResponse", ""},
    {"DismissMessageRequest", "DismissMessageResponse", "messageId:s"},
    {"DropTeamRequest", "DropTeamResponse", "ownerId:s teamId:s teamType:s"},
    {"EndSessionRequest", "EndSessionResponse", ""},
    {"FacebookConnectRequest", "AuthenticationResponse", "accessToken:s code:s errorOnSwitch:b"},
    {"GetChallengeRequest", "GetChallengeResponse", "challengeInstanceId:s message:s"},
    {"GetDownloadableRequest", "GetDownloadableResponse", "shortCode:s"},
    {"GetLeaderboardEntriesRequest", "GetLeaderboardEntriesResponse", "leaderboards:l player:s social:b teamTypes:l"},
    {"GetMessageRequest", "GetMessageResponse", "messageId:s"},
    {"GetMyTeamsRequest", "GetMyTeamsResponse", "ownedOnly:b teamTypes:l"},
    {"GetRunningTotalsRequest", "GetRunningTotalsResponse", "friendIds:l shortCode:s"},
    {"GetTeamRequest", "GetTeamResponse", "ownerId:s teamId:s teamType:s"},
    {"GetUploadUrlRequest", "GetUploadUrlResponse", "uploadData:o"},
    {"GetUploadedRequest", "GetUploadedResponse", "uploadId:s"},
    {"JoinChallengeRequest", "JoinChallengeResponse", "challengeInstanceId:s message:s"},
    {"JoinTeamRequest", "JoinTeamResponse", "ownerId:s teamId:s teamType:s"},
    {"LeaderboardDataRequest", "LeaderboardDataResponse", "challengeInstanceId:s entryCount:n friendIds:l includeFirst:n includeLast:n leaderboardShortCode:s offset:n social:b teamIds:l teamTypes:l"},
    {"LeaveTeamRequest", "LeaveTeamResponse", "ownerId:s teamId:s teamType:s"},
    {"ListAchievementsRequest", "ListAchievementsResponse", ""},
    {"ListChallengeRequest", "ListChallengeResponse", "entryCount:n offset:n shortCode:s state:s"},
    {"ListChallengeTypeRequest", "ListChallengeTypeResponse", ""},
    {"ListGameFriendsRequest", "ListGameFriendsResponse", ""},
    {"ListInviteFriendsRequest", "ListInviteFriendsResponse", ""},
    {"ListLeaderboardsRequest", "ListLeaderboardsResponse", ""},
    {"ListMessageRequest", "ListMessageResponse", "entryCount:n offset:n"},
    {"ListMessageSummaryRequest", "ListMessageSummaryResponse", "entryCount:n offset:n"},
    {"ListVirtualGoodsRequest", "ListVirtualGoodsResponse", ""},
    {"LogChallengeEventRequest", "LogChallengeEventResponse", "challengeInstanceId:s"},
    {"LogEventRequest", "LogEventResponse", ""},
    {"PushRegistrationRequest", "PushRegistrationResponse", "pushId:s"},
    {"RegistrationRequest", "RegistrationResponse", "displayName:s password:s userName:s"},
    {"SendFriendMessageRequest", "SendFriendMessageResponse", "friendIds:l message:s"},
    {"SocialLeaderboardDataRequest", "LeaderboardDataResponse", "challengeInstanceId:s entryCount:n friendIds:l includeFirst:n includeLast:n leaderboardShortCode:s offset:n social:b teamIds:l teamTypes:l"},
    {"TwitterConnectRequest", "AuthenticationResponse", "accessSecret:s accessToken:s errorOnSwitch:b"},
    {"WithdrawChallengeRequest", "WithdrawChallengeResponse", "challengeInstanceId:s message:s"},};

// Splits a row's attribute text into key and kind letter: "quantity:n shortCode:s" becomes
// {quantity: n, shortCode: s}. Empty text gives an empty map, and a key listed twice keeps its
// last letter.
std::map<std::string, char> TypedWireAttributes(const char* text)
{
    std::map<std::string, char> out;
    std::istringstream in(text);
    std::string item;
    // Extraction skips any run of blanks and never yields an empty item, so back() has a character
    // to read. That last character is taken as the kind, which limits kinds to one letter.
    while (in >> item)
        out[item.substr(0, item.find(':'))] = item.back();
    return out;
}

// Gives the table letter for a stored value, so that it can be compared with the row directly.
char TypedWireKindOf(const GSValue& v)
{
    switch (v.kind())
    {
    case GSValue::Kind::String:
        // Dates are stored as text, so the only way to tell them apart is to try parsing. A sample
        // for an 's' attribute must therefore not look like a date, or it would be reported as
        // 'd'.
        return GSData::ParseDate(v.AsString()) ? 'd' : 's';
    // The three number kinds share one letter, so the table test does not notice a change of
    // number width; the event test below checks Int64 explicitly.
    case GSValue::Kind::Int64:
    case GSValue::Kind::Int32:
    case GSValue::Kind::Double:
        return 'n';
    case GSValue::Kind::Bool:
        return 'b';
    case GSValue::Kind::Dict:
        return 'o';
    // The elements are not looked at: a list of numbers would also count as 'l'.
    case GSValue::Kind::List:
        return 'l';
    default:
        // No row uses this letter, so a value of an unexpected kind fails the comparison instead
        // of passing by chance.
        return '?';
    }
}

// Derives the setter name from the attribute key: "entryCount" becomes "SetEntryCount". Index 3 is
// the first character after "Set"; the cast keeps toupper within its allowed argument range.
std::string TypedWireSetterFor(const std::string& key)
{
    std::string name = "Set" + key;
    name[3] = char(std::toupper(static_cast<unsigned char>(name[3])));
    return name;
}

TEST(TypedRequestWire, EveryKindBareAndWithEverySetterMatchesTheServiceTable)
{
    // Holds pointers into the static table, which outlives the test.
    std::map<std::string, const ExpectedRequestKind*> expected;
    for (const ExpectedRequestKind& k : kExpectedRequestKinds)
        expected[k.name] = &k;
    // Equal counts, together with the name lookup in the loop, pair every row with a registry
    // entry as long as registry names are unique. A request added on one side only stops the test
    // here.
    ASSERT_EQ(RequestKinds().size(), expected.size());
    for (const auto& kind : RequestKinds())
    {
        // Adds the request name to any failure in this pass of the loop, since the assertions are
        // the same for every kind.
        SCOPED_TRACE(kind.name);
        // Has to be fatal and come before the lookup: operator[] would insert a null pointer for
        // an unknown name, and the next line dereferences it.
        ASSERT_TRUE(expected.count(kind.name));
        const ExpectedRequestKind& want = *expected[kind.name];
        EXPECT_EQ(kind.response, want.response);

        // Bare: only the class attribute (no platform here, so nothing device-filled either).
        std::shared_ptr<GSRequest> bare = kind.make(nullptr);
        EXPECT_EQ(bare->JSON(), "{\"type\":\"." + kind.name + "\"}");

        std::vector<std::string> setters;
        // Given a vector, make calls the setters and records their names in it; given null, as
        // above, it leaves the request bare.
        std::shared_ptr<GSRequest> full = kind.make(&setters);
        const std::map<std::string, char> attributes = TypedWireAttributes(want.attributes);
        std::set<std::string> wantSetters;
        for (const auto& [key, k] : attributes)
            wantSetters.insert(TypedWireSetterFor(key));
        // Comparing sets ignores the order of the calls and reports both a missing setter and one
        // that the row does not know.
        EXPECT_EQ(std::set<std::string>(setters.begin(), setters.end()), wantSetters);
        // The extra one is "type": DropTeamRequest has three attributes and so four entries. With
        // every expected key found below, the exact count rules out any stray attribute.
        ASSERT_EQ(full->BaseData()->size(), attributes.size() + 1);
        EXPECT_EQ(*full->GetString("type"), "." + kind.name);
        for (const auto& [key, k] : attributes)
        {
            const GSValue* v = full->Get(key);
            // Fatal, because the next check dereferences the pointer.
            ASSERT_NE(v, nullptr) << key;
            EXPECT_EQ(TypedWireKindOf(*v), k) << key;
        }
    }
}

// Negative numbers and false must be written like any other value, not dropped as defaults.
// Attributes follow "type" in the order of the setter calls.
TEST(TypedRequestWire, ValuesGoOutAsTheirKinds)
{
    CreateChallengeRequest r;
    r.SetAccessType("PUBLIC")
        .SetCurrency1Wager(-7)
        .SetSilent(false)
        .SetEndTime(typed_kinds_registry::kSampleDate)
        .SetUsersToChallenge({"u1", "u2"});
    EXPECT_EQ(r.JSONString(), R"({"type":".CreateChallengeRequest","accessType":"PUBLIC","currency1Wager":-7,"silent":false,)"
                              R"("endTime":"2026-06-17T01:45:36.250Z","usersToChallenge":["u1","u2"]})");
    // Request data given to a setter is nested as a JSON object under the setter's key, not merged
    // into the request.
    GSRequestData upload;
    upload.AddString("name", "maze");
    EXPECT_EQ(GetUploadUrlRequest().SetUploadData(upload).JSONString(),
              R"({"type":".GetUploadUrlRequest","uploadData":{"name":"maze"}})");
    // Both social logins write the same key.
    EXPECT_EQ(*FacebookConnectRequest().SetAccessToken("t").request->GetString("accessToken"), "t");
    EXPECT_EQ(*TwitterConnectRequest().SetAccessToken("t").request->GetString("accessToken"), "t");
    // A boolean setter writes a JSON boolean, unlike a bool event attribute, which goes out as the
    // number 1.
    EXPECT_EQ(FacebookConnectRequest().SetErrorOnSwitch(true).JSONString(),
              R"({"type":".FacebookConnectRequest","errorOnSwitch":true})");
}

TEST(TypedRequestWire, SettingAKeyAgainReplacesItInPlace)
{
    // entryCount is set first and last, so it keeps its first position with the value 20 while
    // offset stays second.
    ListMessageRequest r;
    r.SetEntryCount(10).SetOffset(5).SetEntryCount(20);
    EXPECT_EQ(r.JSONString(), R"({"type":".ListMessageRequest","entryCount":20,"offset":5})");

    // Object values follow the same rule: two SetScriptData calls leave a single scriptData key
    // holding the second object.
    GSRequestData first, second;
    first.AddString("v", "first");
    second.AddString("v", "second");
    AccountDetailsRequest a;
    a.SetScriptData(first).SetScriptData(second);
    EXPECT_EQ(a.JSONString(), R"({"type":".AccountDetailsRequest","scriptData":{"v":"second"}})");
}

TEST(TypedRequestWire, ALocalDateGoesAsUniversalTime)
{
    const char* old = std::getenv("TZ");
    // Copied because the text getenv returns may be overwritten by the setenv below. Afterwards
    // the old pointer serves only to tell an unset variable from an empty one, which the copy
    // alone cannot do.
    const std::string saved = old ? old : "";
    // Five hours behind universal time, no summer time.
    setenv("TZ", "EST5", 1);
    // Makes the C library read TZ again; the same call is needed after the variable is restored.
    tzset();
    using namespace std::chrono;
    // A local_time carries no zone, so its type is what makes the setter apply the current one:
    // 10:15:30.125 plus five hours is 15:15:30.125Z. The sys_days value passed to SetEndTime is
    // universal already and must stay at 10:00.
    const local_time<milliseconds> local = local_days{2026y / December / 17} + 10h + 15min + 30s + 125ms;
    CreateChallengeRequest r;
    r.SetStartTime(local).SetEndTime(sys_days{2026y / December / 17} + 10h);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    // Read after the old zone is back, so these texts also show that the conversion happens when
    // the setter is called, not when the value is read.
    EXPECT_EQ(*r.request->GetString("startTime"), "2026-12-17T15:15:30.125Z");
    EXPECT_EQ(*r.request->GetString("endTime"), "2026-12-17T10:00:00.000Z");
}

TEST(GameEventWire, EventKeyAndAttributesSitSideBySideAndALaterValueWins)
{
    GSRequestData maze;
    maze.AddString("mazeId", "m1");
    LogEventRequest r;
    // Event attributes sit at the top level next to eventKey. The second toTest value replaces the
    // empty text in the same place.
    r.SetEventKey("SaveMaze")
        .SetEventAttribute("maze", maze)
        .SetEventAttribute("toTest", std::string())
        .SetEventAttribute("toTest", "true");
    EXPECT_EQ(r.JSONString(), R"({"type":".LogEventRequest","eventKey":"SaveMaze","maze":{"mazeId":"m1"},"toTest":"true"})");

    // The nine overloads, the int widened to a 64-bit number.
    LogEventRequest all;
    // The cast comes before the shift because shifting an int by 40 is undefined. The result,
    // 1099511627776, does not fit in 32 bits, so a narrowed value would show. The "text" literal
    // matters too: a character pointer converts to bool more readily than to std::string, so it
    // must not end up as 1.
    all.SetEventAttribute("long", std::int64_t(1) << 40)
        .SetEventAttribute("int", 7)
        .SetEventAttribute("flag", true)
        .SetEventAttribute("text", "t")
        .SetEventAttribute("objects", std::vector<GSData>{maze})
        .SetEventAttribute("texts", std::vector<std::string>{"a"})
        .SetEventAttribute("longs", std::vector<std::int64_t>{1, 2})
        .SetEventAttribute("ints", std::vector<std::int32_t>{3});
    EXPECT_EQ(all.JSONString(), R"({"type":".LogEventRequest","long":1099511627776,"int":7,"flag":1,"text":"t",)"
                                R"("objects":[{"mazeId":"m1"}],"texts":["a"],"longs":[1,2],"ints":[3]})");
    EXPECT_EQ(all.request->Get("int")->kind(), GSValue::Kind::Int64);
    EXPECT_EQ(all.request->Get("flag")->kind(), GSValue::Kind::Int64);

    LogChallengeEventRequest c;
    c.SetEventKey("Move").SetChallengeInstanceId("c1");
    EXPECT_EQ(c.JSONString(), R"({"type":".LogChallengeEventRequest","eventKey":"Move","challengeInstanceId":"c1"})");
    // Checked at compile time; decltype does not evaluate the call, so no response is built.
    static_assert(std::is_same_v<decltype(c.BuildResponse(GSObject())), LogChallengeEventResponse>);
}

// Each generated class must write its eventKey without a SetEventKey call, and ahead of the
// attributes set afterwards.
TEST(GameEventWire, GeneratedEventClassesFixTheirKey)
{
    GSRequestData maze;
    maze.AddNumber("width", 14);
    // Each pair holds the produced JSON first and the expected JSON second, both as strings, so
    // the temporary requests may end with the initializer.
    const std::pair<std::string, std::string> cases[] = {
        {LogEventRequest_DeleteMaze().Set_mazeId("m1").JSONString(),
         R"({"type":".LogEventRequest","eventKey":"DeleteMaze","mazeId":"m1"})"},
        {LogEventRequest_GetMaze().Set_mazeId("m2").JSONString(),
         R"({"type":".LogEventRequest","eventKey":"GetMaze","mazeId":"m2"})"},
        {LogEventRequest_GetMazes().Set_userId("u").JSONString(),
         R"({"type":".LogEventRequest","eventKey":"GetMazes","userId":"u"})"},
        {LogEventRequest_GetPlayerDetails().Set_userId("u").JSONString(),
         R"({"type":".LogEventRequest","eventKey":"GetPlayerDetails","userId":"u"})"},
        {LogEventRequest_GetVersion().JSONString(), R"({"type":".LogEventRequest","eventKey":"GetVersion"})"},
        {LogEventRequest_SaveMaze().Set_maze(maze).JSONString(),
         R"({"type":".LogEventRequest","eventKey":"SaveMaze","maze":{"width":14}})"},
        {LogChallengeEventRequest_DeleteMaze().Set_mazeId("m1").SetChallengeInstanceId("c").JSONString(),
         R"({"type":".LogChallengeEventRequest","eventKey":"DeleteMaze","mazeId":"m1","challengeInstanceId":"c"})"},
        {LogChallengeEventRequest_GetVersion().JSONString(),
         R"({"type":".LogChallengeEventRequest","eventKey":"GetVersion"})"},
        {LogChallengeEventRequest_SaveMaze().Set_maze(maze).JSONString(),
         R"({"type":".LogChallengeEventRequest","eventKey":"SaveMaze","maze":{"width":14}})"},
    };
    for (const auto& [got, want] : cases)
        EXPECT_EQ(got, want);
    // The generated classes must keep the answer type of their family, plain event or challenge
    // event.
    static_assert(std::is_same_v<decltype(LogEventRequest_GetMaze().BuildResponse(GSObject())), LogEventResponse>);
    static_assert(std::is_same_v<decltype(LogChallengeEventRequest_GetMaze().BuildResponse(GSObject())),
                                 LogChallengeEventResponse>);
}
} // namespace
