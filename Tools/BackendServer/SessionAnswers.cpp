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
    // The ways in, answered to anyone.
    switch (*type)
    {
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
    case T::GetDownloadableRequest:
    {
        const std::string shortCode = request.GetString(P::kShortCode);
        std::optional<ServerStore::File> file = store.Downloadable(shortCode);
        if (!file || !m_impl.options.fileServer)
            return Refused(P::kShortCode, "invalid");
        Value answer = Value::MakeObject();
        answer.Set(P::kLastModified, Value(file->modified));
        answer.Set(P::kShortCode, Value(shortCode));
        answer.Set(P::kSize, Value(std::int64_t(file->bytes.size())));
        answer.Set(P::kUrl, Value(m_impl.FileBase() + "/files/" + PercentEncode(shortCode)));
        return answer;
    }
    default: break;
    }

    // Everything below belongs to an authenticated player. A player's row is never removed and its id
    // and user id never change, so the session's login vouches for them; the row itself is read only
    // where its changeable fields are answered or checked.
    if (!who.player || who.userId.empty())
        return Refused("authentication", "required");
    std::optional<ServerStore::Player> player;
    if (*type == T::AccountDetailsRequest || *type == T::ChangeUserDetailsRequest)
        player = store.PlayerById(who.player);
    else
    {
        player.emplace();
        player->id = who.player;
        player->userId = who.userId;
    }
    if (!player)
        return Refused("authentication", "required");
    return AnswerPlayer(*type, request, *player, who);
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

Value SessionBase::AnswerPlayer(P::RequestType type, const Value& request, const ServerStore::Player& player,
                                Identity& who)
{
    ServerStore& store = m_impl.store;
    Value answer = Value::MakeObject();
    switch (type)
    {
    case T::AccountDetailsRequest:
        answer.Set(P::kAchievements, Value::MakeArray());
        answer.Set(P::kDisplayName, Value(player.displayName));
        answer.Set(P::kExternalIds, Value::MakeObject());
        if (std::optional<Value> data = BackendJson::Parse(player.scriptData); data && data->IsObject())
            answer.Set(P::kScriptData, std::move(*data));
        answer.Set(P::kUserId, Value(player.userId));
        answer.Set(P::kVirtualGoods, Value::MakeObject());
        return answer;
    case T::ChangeUserDetailsRequest: return ChangeUserDetails(request, player, who);
    case T::GetUploadUrlRequest:
    {
        if (!m_impl.options.fileServer)
            return Refused("upload", "unavailable");
        const Value* data = request.Find(P::kUploadData);
        const std::string slot = store.CreateUploadSlot(player.id, data ? BackendJson::Write(*data) : "{}");
        answer.Set(P::kUrl, Value(m_impl.FileBase() + "/upload/" + slot));
        return answer;
    }
    case T::GetUploadedRequest:
    {
        const std::string uploadId = request.GetString(P::kUploadId);
        std::optional<ServerStore::File> file = store.Upload(uploadId);
        if (!file)
            return Refused(P::kUploadId, "invalid");
        answer.Set(P::kSize, Value(std::int64_t(file->bytes.size())));
        answer.Set(P::kUrl, Value(m_impl.FileBase() + "/uploads/" + PercentEncode(uploadId)));
        return answer;
    }
    case T::ListMessageRequest:
    {
        const std::int64_t count = request.GetInteger(P::kEntryCount, 50, 0, 200);
        const std::int64_t offset = request.GetInteger(P::kOffset, 0, 0, std::numeric_limits<std::int32_t>::max());
        Value list = Value::MakeArray();
        for (const std::string& text : store.Messages(player.id, offset, count))
            if (std::optional<Value> message = BackendJson::Parse(text))
                list.Append(std::move(*message));
        answer.Set(P::kMessageList, std::move(list));
        return answer;
    }
    case T::DismissMessageRequest:
        if (!store.DismissMessage(player.id, request.GetString(P::kMessageId)))
            return Refused(P::kMessageId, "invalid");
        return answer;
    default: break;
    }
    PlayerRequestContext context{store, player, m_impl.customEvents, m_impl, &who.memory};
    return AnswerPlayerRequest(type, request, context);
}
} // namespace Zanth
