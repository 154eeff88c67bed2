// The answers to the session's own requests: signing up and in, the account, files and messages
// (the game's requests are ServerRequests'). Run on worker threads.
#include "Tools/BackendServer/ServerInternals.h"

#include <limits>

namespace Zanth
{
using T = P::RequestType;

namespace
{
Value Refused(std::string_view key, std::string_view text)
{
    Value answer = Value::MakeObject();
    answer.Set(P::kError, ErrorObject(key, text));
    return answer;
}
} // namespace

Value SessionBase::Authenticated(const ServerStore::Player& player, P::RequestType type, bool newPlayer, Identity& who)
{
    Value answer = Value::MakeObject();
    std::string token = m_impl.store.IssueToken(player.id, m_impl.Now());
    // Signed in only with a token that will open a session again.
    if (token.empty())
    {
        answer.Set(P::kError, ErrorObject(P::kAuthToken, "unavailable"));
        return answer;
    }
    who.player = player.id;
    who.userId = player.userId;
    who.memory = {};
    who.token = std::move(token);
    answer.Set(P::kType, Value(P::KindOf(type).answer));
    answer.Set(P::kAuthToken, Value(who.token));
    answer.Set(P::kDisplayName, Value(player.displayName));
    answer.Set(P::kNewPlayer, Value(newPlayer));
    answer.Set(P::kUserId, Value(player.userId));
    return answer;
}

Value SessionBase::Register(const Value& request, Identity& who)
{
    const std::string userName = request.GetString(P::kUserName);
    const std::string password = request.GetString(P::kPassword);
    if (userName.empty())
        return Refused(P::kUserName, "required");
    if (password.empty())
        return Refused(P::kPassword, "required");
    if (const std::string problem =
            ServerTexts::Problem(request.GetString(P::kDisplayName), Corlith::MazeLimits::kMaxDisplayNameLength);
        !problem.empty())
        return Refused(P::kDisplayName, problem);
    if (!m_impl.AdmitNewAccount(m_address))
        return Refused(P::kUserName, "too many new accounts from this address");
    std::optional<ServerStore::Player> player =
        m_impl.store.CreatePlayer(userName, password, request.GetString(P::kDisplayName), {});
    if (!player)
        return Refused(P::kUserName, "taken");
    return Authenticated(*player, T::RegistrationRequest, true, who);
}

Value SessionBase::LogIn(const Value& request, Identity& who)
{
    ServerStore& store = m_impl.store;
    const std::string userName = request.GetString(P::kUserName);
    ServerStore::Watch reads(store);
    std::optional<ServerStore::Player> player = store.PlayerByUserName(userName);
    // An unknown name is checked against no account, which costs the same hash as a wrong password.
    const bool matches = store.CheckPassword(player ? player->id : 0, request.GetString(P::kPassword));
    // A store that could not read the account says nothing of the password: no failure is counted.
    if (reads.Failed())
        return Refused(P::kStore, P::kStoreUnavailable);
    if (!matches)
    {
        m_impl.loginThrottle.Failed(m_address, userName, m_impl.Now());
        ++who.failedLogins;
        return Refused("details", "unrecognised");
    }
    m_impl.loginThrottle.Succeeded(m_address, userName);
    return Authenticated(*player, T::AuthenticationRequest, false, who);
}

Value SessionBase::LogInDevice(const Value& request, Identity& who)
{
    ServerStore& store = m_impl.store;
    const std::string deviceId = request.GetString(P::kDeviceId);
    if (deviceId.empty())
        return Refused(P::kDeviceId, "required");
    bool created = false;
    ServerStore::Watch reads(store);
    std::optional<ServerStore::Player> player = store.PlayerByDevice(deviceId);
    // Unread is not unknown: no second account is made for the device.
    if (reads.Failed())
        return Refused(P::kStore, P::kStoreUnavailable);
    if (!player)
    {
        if (!m_impl.AdmitNewAccount(m_address))
        {
            m_impl.Log("new accounts of " + m_address + " refused past maxNewAccountsPerAddress");
            return Refused(P::kDeviceId, "too many new accounts from this address");
        }
        player = store.CreatePlayer({}, {}, {}, deviceId);
        created = true;
    }
    if (!player)
        return Refused(P::kDeviceId, "unusable");
    return Authenticated(*player, T::DeviceAuthenticationRequest, created, who);
}

Value SessionBase::Answer(const std::string& name, const Value& request, Identity& who)
{
    ServerStore& store = m_impl.store;
    const std::optional<P::RequestType> type = P::FindRequestType(name);
    if (!type)
        return Refused(P::kType, "unknown request");
    // Everything but the ways in belongs to an authenticated player. A player's row is never removed and its id
    // and user id never change, so the session's login vouches for them; the row itself is read only
    // where its changeable fields are answered or checked (readRow).
    const auto asPlayer = [&](bool readRow, const auto& answer) -> Value {
        if (!who.player || who.userId.empty())
            return Refused("authentication", "required");
        std::optional<ServerStore::Player> player;
        if (readRow)
            player = store.PlayerById(who.player);
        else
        {
            player.emplace();
            player->id = who.player;
            player->userId = who.userId;
        }
        if (!player)
            return Refused("authentication", "required");
        return answer(*player);
    };
    const auto playerRequest = [&](const auto& answer) {
        return asPlayer(false, [&](const ServerStore::Player& player) {
            PlayerRequestContext context{store, player, m_impl.customEvents, m_impl, &who.memory};
            return answer(context);
        });
    };
    // Every kind of the protocol is a case, and there is no default: a new kind does not compile until its
    // answer here is decided.
    switch (*type)
    {
    // ---- the ways in, answered to anyone ----
    // This server cannot check a social network's access token, so it never logs in with one.
    case T::FacebookConnectRequest:
    case T::TwitterConnectRequest: return Refused(P::kAccessToken, "cannot be verified by this server");
    case T::RegistrationRequest: return Register(request, who);
    case T::AuthenticationRequest: return LogIn(request, who);
    case T::DeviceAuthenticationRequest: return LogInDevice(request, who);
    case T::EndSessionRequest:
        if (!who.token.empty())
            store.RevokeToken(who.token);
        who = Identity{0, {}, {}, who.failedLogins, {}};
        return Value::MakeObject();
    case T::GetDownloadableRequest: return Downloadable(request);
    // ---- the account, its files and its inbox ----
    case T::AccountDetailsRequest:
        return asPlayer(true, [&](const ServerStore::Player& player) { return AccountDetails(player); });
    case T::ChangeUserDetailsRequest:
        return asPlayer(true, [&](const ServerStore::Player& player) { return ChangeUserDetails(request, player, who); });
    case T::GetUploadUrlRequest:
        return asPlayer(false, [&](const ServerStore::Player& player) { return UploadUrl(request, player); });
    case T::GetUploadedRequest: return asPlayer(false, [&](const ServerStore::Player&) { return Uploaded(request); });
    case T::ListMessageRequest:
        return asPlayer(false, [&](const ServerStore::Player& player) { return ListMessages(request, player); });
    case T::DismissMessageRequest:
        return asPlayer(false, [&](const ServerStore::Player& player) {
            if (!store.DismissMessage(player.id, request.GetString(P::kMessageId)))
                return Refused(P::kMessageId, "invalid");
            return Value::MakeObject();
        });
    // ---- the game's requests ----
    case T::LogEventRequest:
    case T::LogChallengeEventRequest:
        return playerRequest([&](PlayerRequestContext& context) { return AnswerEvent(*type, request, context); });
    case T::PushRegistrationRequest:
        return playerRequest([&](PlayerRequestContext& context) { return AnswerPushRegistration(request, context); });
    case T::ListGameFriendsRequest:
        return playerRequest([&](PlayerRequestContext& context) { return AnswerGameFriends(context); });
    // What this server keeps none of, where the game reads a list: the list, empty.
    case T::ListAchievementsRequest:
        return playerRequest([](PlayerRequestContext&) { return AnswerEmptyList(P::kAchievementList); });
    case T::ListVirtualGoodsRequest:
        return playerRequest([](PlayerRequestContext&) { return AnswerEmptyList(P::kVirtualGoods); });
    case T::ListChallengeTypeRequest:
        return playerRequest([](PlayerRequestContext&) { return AnswerEmptyList(P::kChallengeTemplates); });
    case T::LeaderboardDataRequest:
    case T::SocialLeaderboardDataRequest:
    case T::AroundMeLeaderboardRequest:
        return playerRequest([&](PlayerRequestContext&) { return AnswerEmptyLeaderboard(request); });
    // What this server keeps none of and the game reads nothing of: an empty success.
    case T::AcceptChallengeRequest:
    case T::AnalyticsRequest:
    case T::BuyVirtualGoodsRequest:
    case T::ChatOnChallengeRequest:
    case T::ConsumeVirtualGoodRequest:
    case T::CreateChallengeRequest:
    case T::CreateTeamRequest:
    case T::DeclineChallengeRequest:
    case T::DropTeamRequest:
    case T::GetChallengeRequest:
    case T::GetLeaderboardEntriesRequest:
    case T::GetMessageRequest:
    case T::GetMyTeamsRequest:
    case T::GetRunningTotalsRequest:
    case T::GetTeamRequest:
    case T::JoinChallengeRequest:
    case T::JoinTeamRequest:
    case T::LeaveTeamRequest:
    case T::ListChallengeRequest:
    case T::ListInviteFriendsRequest:
    case T::ListLeaderboardsRequest:
    case T::ListMessageSummaryRequest:
    case T::SendFriendMessageRequest:
    case T::WithdrawChallengeRequest: return playerRequest([](PlayerRequestContext&) { return Value::MakeObject(); });
    }
    return Refused(P::kType, "unknown request");
}

Value SessionBase::Downloadable(const Value& request)
{
    const std::string shortCode = request.GetString(P::kShortCode);
    std::optional<ServerStore::File> file = m_impl.store.Downloadable(shortCode);
    if (!file || !m_impl.options.fileServer)
        return Refused(P::kShortCode, "invalid");
    Value answer = Value::MakeObject();
    answer.Set(P::kLastModified, Value(file->modified));
    answer.Set(P::kShortCode, Value(shortCode));
    answer.Set(P::kSize, Value(std::int64_t(file->bytes.size())));
    answer.Set(P::kUrl, Value(m_impl.FileBase() + "/files/" + PercentEncode(shortCode)));
    return answer;
}

Value SessionBase::AccountDetails(const ServerStore::Player& player)
{
    Value answer = Value::MakeObject();
    answer.Set(P::kAchievements, Value::MakeArray());
    answer.Set(P::kDisplayName, Value(player.displayName));
    answer.Set(P::kExternalIds, Value::MakeObject());
    if (std::optional<Value> data = BackendJson::Parse(player.scriptData); data && data->IsObject())
        answer.Set(P::kScriptData, std::move(*data));
    answer.Set(P::kUserId, Value(player.userId));
    answer.Set(P::kVirtualGoods, Value::MakeObject());
    return answer;
}

Value SessionBase::UploadUrl(const Value& request, const ServerStore::Player& player)
{
    if (!m_impl.options.fileServer)
        return Refused("upload", "unavailable");
    const Value* data = request.Find(P::kUploadData);
    const std::string slot = m_impl.store.CreateUploadSlot(player.id, data ? BackendJson::Write(*data) : "{}");
    Value answer = Value::MakeObject();
    answer.Set(P::kUrl, Value(m_impl.FileBase() + "/upload/" + slot));
    return answer;
}

Value SessionBase::Uploaded(const Value& request)
{
    const std::string uploadId = request.GetString(P::kUploadId);
    std::optional<ServerStore::File> file = m_impl.store.Upload(uploadId);
    if (!file)
        return Refused(P::kUploadId, "invalid");
    Value answer = Value::MakeObject();
    answer.Set(P::kSize, Value(std::int64_t(file->bytes.size())));
    answer.Set(P::kUrl, Value(m_impl.FileBase() + "/uploads/" + PercentEncode(uploadId)));
    return answer;
}

Value SessionBase::ListMessages(const Value& request, const ServerStore::Player& player)
{
    const std::int64_t count = request.GetInteger(P::kEntryCount, 50, 0, 200);
    const std::int64_t offset = request.GetInteger(P::kOffset, 0, 0, std::numeric_limits<std::int32_t>::max());
    Value list = Value::MakeArray();
    for (const std::string& text : m_impl.store.Messages(player.id, offset, count))
        if (std::optional<Value> message = BackendJson::Parse(text))
            list.Append(std::move(*message));
    Value answer = Value::MakeObject();
    answer.Set(P::kMessageList, std::move(list));
    return answer;
}

Value SessionBase::ChangeUserDetails(const Value& request, const ServerStore::Player& player, Identity& who)
{
    ServerStore& store = m_impl.store;
    const Value* displayName = request.Find(P::kDisplayName);
    if (displayName && !displayName->IsString())
        displayName = nullptr;
    // Every viewer's list shows the name under a button of its own: checked before anything changes.
    if (displayName)
        if (const std::string problem = ServerTexts::Problem(displayName->AsString(), Corlith::MazeLimits::kMaxDisplayNameLength);
            !problem.empty())
            return Refused(P::kDisplayName, problem);
    // Answered once kept. (No transaction around both: the password's hash would hold it.)
    auto notStored = [&](const char* what) {
        m_impl.Log(std::string(P::NameOf(T::ChangeUserDetailsRequest)) + " of " + player.userId + ": " + what +
                   " not stored");
        return Refused(P::kStore, P::kStoreUnavailable);
    };
    if (const Value* newPassword = request.Find(P::kNewPassword); newPassword && newPassword->IsString())
    {
        if (!store.CheckPassword(player.id, request.GetString(P::kOldPassword)) && !player.userName.empty())
            return Refused(P::kOldPassword, "incorrect");
        if (!store.SetPassword(player.id, newPassword->AsString(), who.token))
            return notStored("the password");
    }
    // Outside a transaction: the request's watch logs its reason.
    if (displayName && !store.SetDisplayName(player.id, displayName->AsString()))
        return Refused(P::kStore, P::kStoreUnavailable);
    return Value::MakeObject();
}
} // namespace Zanth
