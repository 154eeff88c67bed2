/*
 * Checks what typed response readers return when a key is present, absent, null or of another
 * kind. CannedAnswer parses a JSON text into a GSObject, a response or nested reader is laid over
 * it, and its getters are compared with the text. Readers look at the answer's own data instead of
 * a copy, and some tests rely on this: they change the answer afterwards and expect the getters or
 * a running enumeration to notice.
 */
#include "Game/Backend/BackendRequests.h"
#include "Game/Backend/BackendResponses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Uses EXPECT because gtest's fatal assertions need a function returning void. Text that fails to
// parse is reported with its content, and the test goes on with the object it got.
GSObject CannedAnswer(std::string_view json)
{
    GSObject o = GSObject::FromJson(json);
    EXPECT_TRUE(o) << json;
    return o;
}

// An item without an id is listed as "(null)", so it can be told from an item that the enumeration
// skipped.
std::vector<std::string> CannedFriendIds(const GSEnumerable<ListGameFriendsResponse::_Player>& friends)
{
    std::vector<std::string> ids;
    for (const auto& f : friends)
        ids.push_back(f.Id() ? *f.Id() : "(null)");
    return ids;
}

TEST(TypedResponseReaders, EveryKindReadsItsKeyAndNothingElse)
{
    const GSObject data = CannedAnswer(R"({"challengeId":"c1","currency1Wager":2.6,"endDate":"2026-12-17T01:45:36.250Z",
        "challenger":{"id":"p1","name":"Ann"},"accepted":[{"id":"p2"}],"nextPlayer":5,"maxTurns":"9",
        "startDate":17,"state":null})");
    GSReaders::_Challenge c(data);
    EXPECT_EQ(*c.ChallengeId(), "c1");
    EXPECT_EQ(c.Currency1Wager(), 3); // numbers arrive as doubles and round
    EXPECT_EQ(c.EndDate(), GSData::ParseDate("2026-12-17T01:45:36.250Z"));
    EXPECT_EQ(*c.Challenger().Name(), "Ann");
    EXPECT_EQ(c.Accepted().begin()->Id() ? *c.Accepted().begin()->Id() : "", "p2");
    // Another kind under the key is absent, never converted.
    EXPECT_EQ(c.NextPlayer(), nullptr);
    // Text "9" is not read as a number and, below, the number 17 is not read as a date. A JSON
    // null looks the same as a missing key.
    EXPECT_FALSE(c.MaxTurns());
    EXPECT_FALSE(c.StartDate());
    EXPECT_EQ(c.State(), nullptr);
    EXPECT_FALSE(c.Currency2Wager());

    // The number 1 is dropped from achievements while its neighbours keep their order.
    // VirtualGoods reads virtualGoodList here, and the entry under virtualGoods is there to expose
    // a reader using the wrong key.
    const GSObject player = CannedAnswer(R"({"online":"true","achievements":["a",1,"b"],"virtualGoodList":["g"],
        "externalIds":{"FB":"x"},"virtualGoods":["wrong key"]})");
    ListGameFriendsResponse::_Player p(player);
    EXPECT_FALSE(p.Online());
    EXPECT_EQ(p.Achievements(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(p.VirtualGoods(), std::vector<std::string>{"g"});
    EXPECT_EQ(*p.ExternalIds().GetString("FB"), "x");
    // Text in place of the list gives no list at all.
    EXPECT_FALSE(ListGameFriendsResponse::_Player(CannedAnswer(R"({"achievements":"a"})")).Achievements());

    // _PlayerTurnCount.Count is text; a _Location's coordinates are decimals.
    EXPECT_EQ(*GSReaders::_PlayerTurnCount(CannedAnswer(R"({"count":"3"})")).Count(), "3");
    EXPECT_EQ(GSReaders::_PlayerTurnCount(CannedAnswer(R"({"count":3})")).Count(), nullptr);
    EXPECT_DOUBLE_EQ(*GSReaders::_Location(CannedAnswer(R"({"latitide":59.5})")).Latitide(), 59.5);
}

TEST(TypedResponseReaders, TheKeysThatBreakTheNameRule)
{
    // Both spellings of each key are present with different contents, so a getter that reads the
    // wrong one returns a visibly wrong value. ListAchievementsResponse takes achievementList,
    // AccountDetailsResponse takes achievements.
    const GSObject answer = CannedAnswer(R"({"achievementList":[{"name":"first","earned":true}],"achievements":["x"],
        "virtualGoods":[{"shortCode":"hat"}],"virtualGoodList":["y"]})");
    const ListAchievementsResponse achievements(answer);
    ASSERT_EQ(achievements.Achievements().begin()->Name() != nullptr, true);
    EXPECT_EQ(*achievements.Achievements().begin()->Name(), "first");
    EXPECT_EQ(achievements.Achievements().begin()->Earned(), true);
    const AccountDetailsResponse account(answer);
    EXPECT_EQ(account.Achievements(), std::vector<std::string>{"x"});
    EXPECT_FALSE(account.VirtualGoods()); // an object getter: the list under the key is another kind
    EXPECT_EQ(*ListVirtualGoodsResponse(answer).VirtualGoods().begin()->ShortCode(), "hat");
}

TEST(TypedResponseReaders, AbsentObjectsGiveReadersOverNoDataAndAbsentListsAreEmpty)
{
    // The location key is missing and friends holds a number, so one answer covers both an absent
    // object and a list of the wrong kind.
    const GSObject answer = CannedAnswer(R"({"userId":"u1","friends":7})");
    const AccountDetailsResponse account(answer);
    // The nested reader exists even without data, so calls can be chained without a check; absence
    // shows only at the final value.
    const AccountDetailsResponse::_Location location = account.Location();
    EXPECT_TRUE(location.BaseData().IsNull());
    EXPECT_EQ(location.City(), nullptr);
    EXPECT_FALSE(location.Latitide());
    EXPECT_FALSE(location.HasErrors());
    EXPECT_TRUE(ListGameFriendsResponse(answer).Friends().begin() == ListGameFriendsResponse(answer).Friends().end());
    EXPECT_TRUE(CannedFriendIds(ListGameFriendsResponse(CannedAnswer("{}")).Friends()).empty());
    // A response over no data (a blocking send that got nothing) answers absent too.
    const AuthenticationResponse none(GSObject::Null());
    EXPECT_EQ(none.UserId(), nullptr);
    EXPECT_FALSE(none.HasErrors());
    EXPECT_EQ(none.SwitchSummary().Id(), nullptr);
}

TEST(TypedResponseReaders, ListsSkipNonObjectsAndBuildNewReadersOnEveryEnumeration)
{
    // Six items, two of them objects: just "a" and "c" may come out.
    const GSObject answer = CannedAnswer(R"({"friends":[{"id":"a","externalIds":{"FB":"f"}},5,"b",null,[1],{"id":"c"}]})");
    const ListGameFriendsResponse response(answer);
    const auto friends = response.Friends();
    EXPECT_EQ(CannedFriendIds(friends), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(CannedFriendIds(friends), (std::vector<std::string>{"a", "c"}));

    // Readers of two enumerations are distinct objects, views over the item's data; objects nested
    // in an item read as objects.
    auto first = friends.GetEnumerator();
    auto second = friends.GetEnumerator();
    // Current has an item only after a successful MoveNext.
    ASSERT_TRUE(first.MoveNext());
    ASSERT_TRUE(second.MoveNext());
    // The addresses of the readers differ, yet the data beneath them is the same object.
    EXPECT_NE(&first.Current(), &second.Current());
    EXPECT_EQ(first.Current().BaseData().BaseData(), second.Current().BaseData().BaseData());
    EXPECT_EQ(*first.Current().ExternalIds().GetString("FB"), "f");

    // A getter reads its key on every call.
    answer.BaseData()->Set("friends", GSValue::MakeList({GSValue::MakeDict()}));
    EXPECT_EQ(CannedFriendIds(response.Friends()), std::vector<std::string>{"(null)"});
}

TEST(TypedResponseReaders, AnEnumerationRefusesResetAndFailsOnAChangedList)
{
    const GSObject answer = CannedAnswer(R"({"friends":[{"id":"a"},{"id":"b"}]})");
    auto e = ListGameFriendsResponse(answer).Friends().GetEnumerator();
    // The refusal leaves the enumerator usable: the MoveNext after it still succeeds.
    EXPECT_THROW(e.Reset(), GSNotSupportedError);
    ASSERT_TRUE(e.MoveNext());
    // Appending between two steps must make the next one throw, although "b" is still waiting in
    // the list.
    answer.GetObjectList("friends")->push_back(GSValue::MakeDict());
    EXPECT_THROW(e.MoveNext(), GSCollectionChangedError);

    // A new enumerator accepts the longer list. Once it has reached the end, further MoveNext
    // calls keep returning false.
    auto done = ListGameFriendsResponse(answer).Friends().GetEnumerator();
    while (done.MoveNext())
    {
    }
    EXPECT_FALSE(done.MoveNext());
    auto disposed = ListGameFriendsResponse(answer).Friends().GetEnumerator();
    ASSERT_TRUE(disposed.MoveNext());
    // Disposing ends the enumeration early, with items still left.
    disposed.Dispose();
    EXPECT_FALSE(disposed.MoveNext());
}

TEST(TypedResponseReaders, MessageListItemsAndTheBaseAccessors)
{
    const GSObject answer = CannedAnswer(R"({"type":"ListMessageResponse","requestId":"1_2",
        "messageList":[{"messageId":"m1","data":{"title":"Ann"}},3,{"messageId":"m2"}],
        "scriptData":{"k":1},"error":{"eventKey":"unknown"}})");
    // MessageList yields plain GSData items and skips the 3, just as the typed lists do.
    const ListMessageResponse response(answer);
    std::vector<std::string> ids;
    for (const GSData& item : response.MessageList())
        ids.push_back(*item.GetString("messageId"));
    EXPECT_EQ(ids, (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(*response.MessageList().begin()->GetObject("data").GetString("title"), "Ann");
    EXPECT_EQ(*response.RequestId(), "1_2");
    EXPECT_EQ(response.ScriptData().GetInt("k"), 1);
    // The "error" object in the answer makes HasErrors true, and Errors returns that object.
    EXPECT_TRUE(response.HasErrors());
    EXPECT_EQ(*response.Errors().GetString("eventKey"), "unknown");
    EXPECT_EQ(response.BaseData().BaseData(), answer.BaseData());

    // Rank has its own getter, while other columns are fetched by their exact key. Asking for the
    // text column NAME as a number gives absent.
    const GSObject leaderboard = CannedAnswer(R"({"data":[{"rank":1,"SCORE":12,"NAME":"x"}]})");
    const auto entry = *LeaderboardDataResponse(leaderboard).Data().begin();
    EXPECT_EQ(entry.Rank(), 1);
    EXPECT_EQ(entry.GetNumberValue("SCORE"), 12);
    EXPECT_EQ(*entry.GetStringValue("NAME"), "x");
    EXPECT_FALSE(entry.GetNumberValue("NAME"));
}
} // namespace
