#include "Tools/BackendServer/ServerRequests.h"
#include "Tools/BackendServer/ServerTexts.h"

#include "Tools/BackendServer/BackendProtocol.h"
#include "Tools/BackendServer/ServerEvents.h"

#include <algorithm>
#include <map>

namespace Zanth
{
namespace P = BackendProtocol;
using BackendJson::Value;

namespace
{
// Every typed request kind of the client and the type it is answered with.
const std::map<std::string_view, std::string_view, std::less<>> kResponseTypes = {
    {"AcceptChallengeRequest", "AcceptChallengeResponse"},
    {"AccountDetailsRequest", "AccountDetailsResponse"},
    {"AnalyticsRequest", "AnalyticsResponse"},
    {"AroundMeLeaderboardRequest", "AroundMeLeaderboardResponse"},
    {"AuthenticationRequest", "AuthenticationResponse"},
    {"BuyVirtualGoodsRequest", "BuyVirtualGoodResponse"},
    {"ChangeUserDetailsRequest", "ChangeUserDetailsResponse"},
    {"ChatOnChallengeRequest", "ChatOnChallengeResponse"},
    {"ConsumeVirtualGoodRequest", "ConsumeVirtualGoodResponse"},
    {"CreateChallengeRequest", "CreateChallengeResponse"},
    {"CreateTeamRequest", "CreateTeamResponse"},
    {"DeclineChallengeRequest", "DeclineChallengeResponse"},
    {"DeviceAuthenticationRequest", "AuthenticationResponse"},
    {"DismissMessageRequest", "DismissMessageResponse"},
    {"DropTeamRequest", "DropTeamResponse"},
    {"EndSessionRequest", "EndSessionResponse"},
    {"FacebookConnectRequest", "AuthenticationResponse"},
    {"GetChallengeRequest", "GetChallengeResponse"},
    {"GetDownloadableRequest", "GetDownloadableResponse"},
    {"GetLeaderboardEntriesRequest", "GetLeaderboardEntriesResponse"},
    {"GetMessageRequest", "GetMessageResponse"},
    {"GetMyTeamsRequest", "GetMyTeamsResponse"},
    {"GetRunningTotalsRequest", "GetRunningTotalsResponse"},
    {"GetTeamRequest", "GetTeamResponse"},
    {"GetUploadUrlRequest", "GetUploadUrlResponse"},
    {"GetUploadedRequest", "GetUploadedResponse"},
    {"JoinChallengeRequest", "JoinChallengeResponse"},
    {"JoinTeamRequest", "JoinTeamResponse"},
    {"LeaderboardDataRequest", "LeaderboardDataResponse"},
    {"LeaveTeamRequest", "LeaveTeamResponse"},
    {"ListAchievementsRequest", "ListAchievementsResponse"},
    {"ListChallengeRequest", "ListChallengeResponse"},
    {"ListChallengeTypeRequest", "ListChallengeTypeResponse"},
    {"ListGameFriendsRequest", "ListGameFriendsResponse"},
    {"ListInviteFriendsRequest", "ListInviteFriendsResponse"},
    {"ListLeaderboardsRequest", "ListLeaderboardsResponse"},
    {"ListMessageRequest", "ListMessageResponse"},
    {"ListMessageSummaryRequest", "ListMessageSummaryResponse"},
    {"ListVirtualGoodsRequest", "ListVirtualGoodsResponse"},
    {"LogChallengeEventRequest", "LogChallengeEventResponse"},
    {"LogEventRequest", "LogEventResponse"},
    {"PushRegistrationRequest", "PushRegistrationResponse"},
    {"RegistrationRequest", "RegistrationResponse"},
    {"SendFriendMessageRequest", "SendFriendMessageResponse"},
    {"SocialLeaderboardDataRequest", "LeaderboardDataResponse"},
    {"TwitterConnectRequest", "AuthenticationResponse"},
    {"WithdrawChallengeRequest", "WithdrawChallengeResponse"},};

Value Fail(Value answer, std::string_view key, std::string_view text)
{
    Value error = Value::MakeObject();
    error.Set(key, Value(text));
    answer.Set(P::Error, std::move(error));
    return answer;
}

bool IsLowerHex(std::string_view text)
{
    return !text.empty() && text.size() % 2 == 0 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Value FriendEntry(const ServerStore::Player& player, bool online)
{
    Value entry = Value::MakeObject();
    entry.Set("achievements", Value::MakeArray());
    entry.Set(P::DisplayName, Value(ServerTexts::Shown(player.displayName, Corlith::MazeLimits::kMaxDisplayNameLength)));
    entry.Set("externalIds", Value::MakeObject());
    entry.Set("id", Value(player.userId));
    entry.Set("online", Value(online));
    entry.Set("virtualGoodList", Value::MakeArray());
    return entry;
}
} // namespace

std::optional<std::string_view> ResponseTypeOf(std::string_view requestType)
{
    const auto it = kResponseTypes.find(requestType);
    if (it == kResponseTypes.end())
        return std::nullopt;
    return it->second;
}

Value AnswerPlayerRequest(std::string_view name, const Value& request, PlayerRequestContext& context)
{
    Value answer = Value::MakeObject();
    if (name == "LogEventRequest" || name == "LogChallengeEventRequest")
        return context.events.Dispatch(name, request, context.player.userId, context.player.id, context.store,
                                       context.session);
    if (name == "PushRegistrationRequest")
    {
        // The token as the device gave it, in lower-case hexadecimal; anything else is refused.
        const std::string pushId = request.GetString("pushId");
        if (!IsLowerHex(pushId))
            return Fail(std::move(answer), "pushId", "invalid");
        if (!context.store.SetPushToken(context.player.id, request.GetString(P::DeviceOS), pushId))
            return Fail(std::move(answer), P::Store, P::StoreUnavailable);
        return answer;
    }
    if (name == "ListGameFriendsRequest")
    {
        Value friends = Value::MakeArray();
        for (const ServerStore::Player& other : context.store.Friends(context.player.id))
            friends.Append(FriendEntry(other, context.online && context.online(other.userId)));
        answer.Set("friends", std::move(friends));
        return answer;
    }
    if (name == "ListAchievementsRequest")
        answer.Set("achievementList", Value::MakeArray());
    else if (name == "ListVirtualGoodsRequest")
        answer.Set("virtualGoods", Value::MakeArray());
    else if (name == "ListChallengeTypeRequest")
        answer.Set("challengeTemplates", Value::MakeArray());
    else if (name == "LeaderboardDataRequest" || name == "SocialLeaderboardDataRequest" ||
             name == "AroundMeLeaderboardRequest")
    {
        answer.Set("data", Value::MakeArray());
        answer.Set("leaderboardShortCode", Value(request.GetString("leaderboardShortCode")));
    }
    return answer;
}
} // namespace Zanth
