/*
 * Builds the answers to an authenticated player's requests as JSON objects, without the type and
 * request id, which the session's framing adds afterwards. Custom events are passed on whole to
 * their handler, and the other answers are put together here from the store, from who is online,
 * or as fixed empty lists. What a request needs comes in through its PlayerRequestContext, so
 * nothing is kept here between two calls. A refusal is an ordinary answer with an error object in
 * it, not an exception.
 */
#include "Tools/BackendServer/ServerRequests.h"
#include "Tools/BackendServer/ServerTexts.h"

#include "Game/Wire/BackendProtocol.h"
#include "Tools/BackendServer/ServerEvents.h"

#include <algorithm>

namespace Zanth
{
namespace P = Corlith::BackendProtocol;
using BackendJson::Value;

namespace
{
// Takes the answer by value and returns it, so that a caller can refuse in one return; the error
// object holds the one pair of key and text.
Value Fail(Value answer, std::string_view key, std::string_view text)
{
    Value error = Value::MakeObject();
    error.Set(key, Value(text));
    answer.Set(P::kError, std::move(error));
    return answer;
}

bool IsLowerHex(std::string_view text)
{
    // Whole bytes only: "0a1f" passes, while "0a1" (odd length), "0A" (upper case) and an empty
    // text do not.
    return !text.empty() && text.size() % 2 == 0 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Value FriendEntry(const ServerStore::Player& player, bool online)
{
    // What this server has nothing to say about is sent as an empty list or object, not left out.
    Value entry = Value::MakeObject();
    entry.Set(P::kAchievements, Value::MakeArray());
    entry.Set(P::kDisplayName, Value(ServerTexts::Shown(player.displayName, Corlith::MazeLimits::kMaxDisplayNameLength)));
    entry.Set(P::kExternalIds, Value::MakeObject());
    entry.Set(P::kId, Value(player.userId));
    entry.Set(P::kOnline, Value(online));
    entry.Set(P::kVirtualGoodList, Value::MakeArray());
    return entry;
}
} // namespace

Value AnswerEvent(P::RequestType type, const Value& request, PlayerRequestContext& context)
{
    return context.events.Dispatch(P::NameOf(type), request, context.player.userId, context.player.id, context.store,
                                   context.session);
}

Value AnswerPushRegistration(const Value& request, PlayerRequestContext& context)
{
    Value answer = Value::MakeObject();
    // The token as the device gave it, in lower-case hexadecimal; anything else is refused.
    const std::string pushId = request.GetString(P::kPushId);
    if (!IsLowerHex(pushId))
        return Fail(std::move(answer), P::kPushId, "invalid");
    // The store holds one token a player, so a second device's registration replaces the first's.
    if (!context.store.SetPushToken(context.player.id, request.GetString(P::kDeviceOS), pushId))
        return Fail(std::move(answer), P::kStore, P::kStoreUnavailable);
    return answer;
}

Value AnswerGameFriends(PlayerRequestContext& context)
{
    Value friends = Value::MakeArray();
    // Friends are found by the player's row id, but presence is asked by user id.
    for (const ServerStore::Player& other : context.store.Friends(context.player.id))
        friends.Append(FriendEntry(other, context.online.Online(other.userId)));
    Value answer = Value::MakeObject();
    answer.Set(P::kFriends, std::move(friends));
    return answer;
}

Value AnswerEmptyList(std::string_view key)
{
    Value answer = Value::MakeObject();
    answer.Set(key, Value::MakeArray());
    return answer;
}

Value AnswerEmptyLeaderboard(const Value& request)
{
    Value answer = AnswerEmptyList(P::kData);
    answer.Set(P::kLeaderboardShortCode, Value(request.GetString(P::kLeaderboardShortCode)));
    return answer;
}
} // namespace Zanth
