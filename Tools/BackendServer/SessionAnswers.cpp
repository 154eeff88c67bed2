// The answers to the session's own requests: signing up and in, the account, files and messages
// (the game's requests are ServerRequests'). Run on worker threads.
#include "Tools/BackendServer/ServerInternals.h"

#include <limits>

namespace Zanth
{
Value SessionBase::Authenticated(const ServerStore::Player& player, std::string_view responseType, bool newPlayer,
                                 Identity& who)
{
    Value answer = Value::MakeObject();
    std::string token = m_impl.store.IssueToken(player.id, m_impl.Now());
    // Signed in only with a token that will open a session again.
    if (token.empty())
    {
        answer.Set(P::Error, ErrorObject(P::AuthToken, "unavailable"));
        return answer;
    }
    who.player = player.id;
    who.userId = player.userId;
    who.memory = {};
    who.token = std::move(token);
    answer.Set(P::Type, Value(responseType));
    answer.Set(P::AuthToken, Value(who.token));
    answer.Set(P::DisplayName, Value(player.displayName));
    answer.Set(P::NewPlayer, Value(newPlayer));
    answer.Set(P::UserId, Value(player.userId));
    return answer;
}

namespace
{
Value Failure(std::string_view key, std::string_view text)
{
    Value answer = Value::MakeObject();
    answer.Set(P::Error, ErrorObject(key, text));
    return answer;
}
} // namespace

Value SessionBase::Register(const Value& request, Identity& who)
{
    const std::string userName = request.GetString(P::UserName);
    const std::string password = request.GetString(P::Password);
    if (userName.empty())
        return Failure(P::UserName, "required");
    if (password.empty())
        return Failure(P::Password, "required");
    if (const std::string problem =
            ServerTexts::Problem(request.GetString(P::DisplayName), Corlith::MazeLimits::kMaxDisplayNameLength);
        !problem.empty())
        return Failure(P::DisplayName, problem);
    if (!m_impl.AdmitNewAccount(m_address))
        return Failure(P::UserName, "too many new accounts from this address");
    std::optional<ServerStore::Player> player =
        m_impl.store.CreatePlayer(userName, password, request.GetString(P::DisplayName), {});
    if (!player)
        return Failure(P::UserName, "taken");
    return Authenticated(*player, "RegistrationResponse", true, who);
}

Value SessionBase::SignIn(const Value& request, Identity& who)
{
    ServerStore& store = m_impl.store;
    const std::string userName = request.GetString(P::UserName);
    std::optional<ServerStore::Player> player = store.PlayerByUserName(userName);
    // An unknown name is checked against no account, which costs the same hash as a wrong password.
    if (!store.CheckPassword(player ? player->id : 0, request.GetString(P::Password)))
    {
        m_impl.loginThrottle.Failed(m_address, userName, m_impl.Now());
        ++who.failedLogins;
        return Failure("details", "unrecognised");
    }
    m_impl.loginThrottle.Succeeded(m_address, userName);
    return Authenticated(*player, "AuthenticationResponse", false, who);
}

Value SessionBase::SignInDevice(const Value& request, Identity& who)
{
    ServerStore& store = m_impl.store;
    const std::string deviceId = request.GetString(P::DeviceId);
    if (deviceId.empty())
        return Failure(P::DeviceId, "required");
    bool created = false;
    std::optional<ServerStore::Player> player = store.PlayerByDevice(deviceId);
    if (!player)
    {
        if (!m_impl.AdmitNewAccount(m_address))
        {
            m_impl.Log("new accounts of " + m_address + " refused past maxNewAccountsPerAddress");
            return Failure(P::DeviceId, "too many new accounts from this address");
        }
        player = store.CreatePlayer({}, {}, {}, deviceId);
        created = true;
    }
    if (!player)
        return Failure(P::DeviceId, "unusable");
    return Authenticated(*player, "AuthenticationResponse", created, who);
}

Value SessionBase::EndSession(Identity& who)
{
    if (!who.token.empty())
        m_impl.store.RevokeToken(who.token);
    who = Identity{0, {}, {}, who.failedLogins, {}};
    return Value::MakeObject();
}

Value SessionBase::DownloadableFile(const Value& request)
{
    const std::string shortCode = request.GetString(P::ShortCode);
    std::optional<ServerStore::File> file = m_impl.store.Downloadable(shortCode);
    if (!file || !m_impl.options.fileServer)
        return Failure(P::ShortCode, "invalid");
    Value answer = Value::MakeObject();
    answer.Set(P::LastModified, Value(file->modified));
    answer.Set(P::ShortCode, Value(shortCode));
    answer.Set(P::Size, Value(std::int64_t(file->bytes.size())));
    answer.Set(P::Url, Value(m_impl.FileBase() + "/files/" + PercentEncode(shortCode)));
    return answer;
}

Value SessionBase::Answer(const std::string& name, const Value& request, Identity& who)
{
    if (!ResponseTypeOf(name))
        return Failure(P::Type, "unknown request");
    // This server cannot check a social network's access token, so it never logs in with one.
    if (name == "FacebookConnectRequest" || name == "TwitterConnectRequest")
        return Failure("accessToken", "cannot be verified by this server");
    if (name == "RegistrationRequest")
        return Register(request, who);
    if (name == "AuthenticationRequest")
        return SignIn(request, who);
    if (name == "DeviceAuthenticationRequest")
        return SignInDevice(request, who);
    if (name == "EndSessionRequest")
        return EndSession(who);
    if (name == "GetDownloadableRequest")
        return DownloadableFile(request);

    // Everything below belongs to an authenticated player. A player's row is never removed and its id
    // and user id never change, so the session's login vouches for them; the row itself is read only
    // where its changeable fields are answered or checked.
    if (!who.player || who.userId.empty())
        return Failure("authentication", "required");
    std::optional<ServerStore::Player> player;
    if (name == "AccountDetailsRequest" || name == "ChangeUserDetailsRequest")
        player = m_impl.store.PlayerById(who.player);
    else
    {
        player.emplace();
        player->id = who.player;
        player->userId = who.userId;
    }
    if (!player)
        return Failure("authentication", "required");
    return AnswerPlayer(name, request, *player, who);
}

Value SessionBase::AnswerPlayer(const std::string& name, const Value& request, const ServerStore::Player& player,
                                Identity& who)
{
    ServerStore& store = m_impl.store;
    Value answer = Value::MakeObject();
    auto fail = [&](std::string_view key, std::string_view text) {
        answer.Set(P::Error, ErrorObject(key, text));
        return answer;
    };
    if (name == "AccountDetailsRequest")
    {
        answer.Set("achievements", Value::MakeArray());
        answer.Set(P::DisplayName, Value(player.displayName));
        answer.Set("externalIds", Value::MakeObject());
        if (std::optional<Value> data = BackendJson::Parse(player.scriptData); data && data->IsObject())
            answer.Set(P::ScriptData, std::move(*data));
        answer.Set(P::UserId, Value(player.userId));
        answer.Set("virtualGoods", Value::MakeObject());
        return answer;
    }
    if (name == "ChangeUserDetailsRequest")
    {
        const Value* displayName = request.Find(P::DisplayName);
        if (displayName && !displayName->IsString())
            displayName = nullptr;
        // Every viewer's list shows the name under a button of its own: checked before anything changes.
        if (displayName)
            if (const std::string problem = ServerTexts::Problem(displayName->AsString(), Corlith::MazeLimits::kMaxDisplayNameLength);
                !problem.empty())
                return fail(P::DisplayName, problem);
        // Answered once kept. (No transaction around both: the password's hash would hold it.)
        auto notStored = [&](const char* what) {
            m_impl.Log(name + " of " + player.userId + ": " + what + " not stored");
            return fail(P::Store, P::StoreUnavailable);
        };
        if (const Value* newPassword = request.Find(P::NewPassword); newPassword && newPassword->IsString())
        {
            if (!store.CheckPassword(player.id, request.GetString(P::OldPassword)) && !player.userName.empty())
                return fail(P::OldPassword, "incorrect");
            if (!store.SetPassword(player.id, newPassword->AsString(), who.token))
                return notStored("the password");
        }
        if (displayName && !store.SetDisplayName(player.id, displayName->AsString()))
            return notStored("the display name");
        return answer;
    }
    if (name == "GetUploadUrlRequest")
    {
        if (!m_impl.options.fileServer)
            return fail("upload", "unavailable");
        const Value* data = request.Find(P::UploadData);
        const std::string slot = store.CreateUploadSlot(player.id, data ? BackendJson::Write(*data) : "{}");
        answer.Set(P::Url, Value(m_impl.FileBase() + "/upload/" + slot));
        return answer;
    }
    if (name == "GetUploadedRequest")
    {
        const std::string uploadId = request.GetString(P::UploadId);
        std::optional<ServerStore::File> file = store.Upload(uploadId);
        if (!file)
            return fail(P::UploadId, "invalid");
        answer.Set(P::Size, Value(std::int64_t(file->bytes.size())));
        answer.Set(P::Url, Value(m_impl.FileBase() + "/uploads/" + PercentEncode(uploadId)));
        return answer;
    }
    if (name == "ListMessageRequest")
    {
        const std::int64_t count = request.GetInteger(P::EntryCount, 50, 0, 200);
        const std::int64_t offset = request.GetInteger(P::Offset, 0, 0, std::numeric_limits<std::int32_t>::max());
        Value list = Value::MakeArray();
        for (const std::string& text : store.Messages(player.id, offset, count))
            if (std::optional<Value> message = BackendJson::Parse(text))
                list.Append(std::move(*message));
        answer.Set(P::MessageList, std::move(list));
        return answer;
    }
    if (name == "DismissMessageRequest")
    {
        if (!store.DismissMessage(player.id, request.GetString(P::MessageId)))
            return fail(P::MessageId, "invalid");
        return answer;
    }
    PlayerRequestContext context{store, player, m_impl.customEvents,
                                 [this](std::string_view userId) { return m_impl.Online(userId); }, &who.memory};
    return AnswerPlayerRequest(name, request, context);
}
} // namespace Zanth
