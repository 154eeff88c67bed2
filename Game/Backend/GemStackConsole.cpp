#include "Game/Backend/GemStackConsole.h"

#include "Game/Backend/GS.h"
#include "Game/Backend/GSTypedRequest.h"
#include "Game/Backend/GSTypedResponse.h"
#include "Game/Backend/GemStackApi.h"
#include "Game/Backend/GemStackSettings.h"
#include "Game/Backend/GemStackUtil.h"
#include "Game/Backend/IGSPlatform.h"
#include "Game/Wire/BackendProtocol.h"

namespace BP = Corlith::BackendProtocol;

namespace
{
constexpr const char* kConsoleLeaderboardCode = "HIGH_SCORE";
constexpr const char* kConsoleScoreKey = "SCORE";

std::string Bool(bool b) { return b ? "True" : "False"; }

std::string StringOr(const std::string* s) { return s ? *s : std::string(); }
} // namespace

void GemStackConsole::Start()
{
    GSMessageHandler::_AllMessages = [this](const GSMessage& m) { HandleGemStackMessageReceived(m); };
}

void GemStackConsole::HandleLog(const std::string& text)
{
    std::string line = GemStackUtil::MaskCredentials(text);
    std::lock_guard lock(m_lock);
    if (m_queue.size() >= kMaxLines)
        m_queue.pop_front();
    m_queue.push_back(std::move(line));
    m_log.clear();
    for (auto it = m_queue.rbegin(); it != m_queue.rend(); ++it)
        m_log += *it + logSeparator;
}

void GemStackConsole::HandleGemStackMessageReceived(const GSMessage& message)
{
    HandleLog("Message: " + message.JSONString());
}

void GemStackConsole::ClearLog()
{
    std::lock_guard lock(m_lock);
    m_queue.clear();
    m_log.clear();
}

std::string GemStackConsole::Log() const
{
    std::lock_guard lock(m_lock);
    return m_log;
}

void GemStackConsole::AddList(const GSData& data, const char* listKey, const char* itemKey, const char* prefix)
{
    auto list = data.GetObjectList(listKey);
    if (!list)
        return;
    for (const GSValue& v : *list)
        if (v.IsDict())
            HandleLog(prefix + StringOr(GSData(v.AsDict().dict).GetString(itemKey)));
}

// The console's requests travel exactly as their typed requests do: the request type is the class
// name and the attributes are the setters' keys.
void GemStackConsole::DeviceAuthentication()
{
    CustomRequest r(BP::NameOf(BP::RequestType::DeviceAuthenticationRequest));
    if (auto p = GS::GSPlatform())
    {
        r.AddString(BP::kDeviceId, p->get_DeviceId());
        r.AddString(BP::kDeviceOS, p->get_DeviceOS());
        r.AddString(BP::kDeviceType, p->get_DeviceType());
        r.AddString(BP::kDevicePlatform, p->get_Platform());
    }
    r.Send([this](CustomResponse response) {
        HandleLog("JSON: " + response.JSONString()); // masked by HandleLog
        HandleLog("Errors: " + Bool(response.HasErrors()));
        HandleLog("UserId: " + StringOr(response.BaseData().GetString(BP::kUserId)));
    });
}

void GemStackConsole::AccountDetails()
{
    CustomRequest(BP::NameOf(BP::RequestType::AccountDetailsRequest)).Send([this](CustomResponse response) {
        HandleLog("Account UserId: " + StringOr(response.BaseData().GetString(BP::kUserId)));
    });
}

void GemStackConsole::FacebookConnect()
{
    CustomRequest r(BP::NameOf(BP::RequestType::FacebookConnectRequest));
    r.AddString(BP::kAccessToken, fbToken);
    r.Send([this](CustomResponse response) {
        HandleLog("Connect errors: " + Bool(response.HasErrors()));
        HandleLog("Connect UserId: " + StringOr(response.BaseData().GetString(BP::kUserId)));
    });
}

void GemStackConsole::ListAchievements()
{
    CustomRequest(BP::NameOf(BP::RequestType::ListAchievementsRequest)).Send([this](CustomResponse r) {
        AddList(r.BaseData(), BP::kAchievements, BP::kShortCode, "Achievement: ");
    });
}

void GemStackConsole::ListGameFriends()
{
    CustomRequest(BP::NameOf(BP::RequestType::ListGameFriendsRequest)).Send([this](CustomResponse r) {
        AddList(r.BaseData(), BP::kFriends, BP::kDisplayName, "Friend: ");
    });
}

void GemStackConsole::ListVirtualGoods()
{
    CustomRequest(BP::NameOf(BP::RequestType::ListVirtualGoodsRequest)).Send([this](CustomResponse r) {
        AddList(r.BaseData(), BP::kVirtualGoods, "description", "Good: ");
    });
}

void GemStackConsole::ListChallengeTypes()
{
    CustomRequest(BP::NameOf(BP::RequestType::ListChallengeTypeRequest)).Send([this](CustomResponse r) {
        AddList(r.BaseData(), BP::kChallengeTemplates, BP::kChallengeShortCode, "Challenge type: ");
    });
}

void GemStackConsole::TestLogin()
{
    std::shared_ptr<GemStackSettings> settings = GemStackSettings::Instance();
    if (!settings || settings->consoleTestAccount.empty())
    {
        if (engineLog)
            engineLog("Test login: no test account in the settings");
        return;
    }
    CustomRequest r(BP::NameOf(BP::RequestType::AuthenticationRequest));
    r.AddString(BP::kUserName, settings->consoleTestAccount);
    r.AddString(BP::kPassword, settings->consoleTestAccount);
    CustomResponse response = r.Send();
    if (engineLog)
        engineLog(response.HasErrors() || response.BaseData().IsNull() ? "Test login failed" : "Test login done");
}

void GemStackConsole::Leaderboard()
{
    CustomRequest r(BP::NameOf(BP::RequestType::LeaderboardDataRequest));
    r.AddString(BP::kLeaderboardShortCode, kConsoleLeaderboardCode);
    r.AddNumber(BP::kEntryCount, 10);
    CustomResponse response = r.Send();
    if (!engineLog)
        return;
    if (response.HasErrors() || response.BaseData().IsNull())
    {
        engineLog("Leaderboard failed");
        return;
    }
    engineLog("Leaderboard: LeaderboardDataResponse");
    if (auto rows = response.BaseData().GetObjectList(BP::kData))
        for (const GSValue& v : *rows)
        {
            if (!v.IsDict())
                continue;
            GSData row(v.AsDict().dict);
            auto rank = row.GetLong("rank");
            auto score = row.GetLong(kConsoleScoreKey);
            engineLog("Rank: " + (rank ? std::to_string(*rank) : std::string()) + " Name: " +
                      StringOr(row.GetString(BP::kUserName)) + " Score: " + (score ? std::to_string(*score) : std::string()));
        }
}

void GemStackConsole::ListMessages()
{
    CustomRequest(BP::NameOf(BP::RequestType::ListMessageRequest)).Send([this](CustomResponse r) {
        AddList(r.BaseData(), BP::kMessageList, BP::kMessageId, "Message id: ");
    });
}

void GemStackConsole::DismissMessage()
{
    CustomRequest r(BP::NameOf(BP::RequestType::DismissMessageRequest));
    r.AddString(BP::kMessageId, dismissMessageId);
    r.Send([this](CustomResponse response) { HandleLog("Dismiss errors: " + Bool(response.HasErrors())); });
}

void GemStackConsole::FacadeAccountDetails()
{
    GemStackApi::accountDetailsRequest()->send();
}

void GemStackConsole::OnGUI(IConsoleGui& gui, int screenWidth, int screenHeight)
{
    const int w = itemWidth, h = itemHeight;
    gui.Label(GS::Available() ? "Available" : "Not available", w, h);
    gui.Label(GS::Authenticated() ? "Authenticated" : "Not authenticated", w, h);
    if (gui.Button("Clear log", w, h))
        ClearLog();
    if (gui.Button("Reset", w, h))
        GS::Reset();
    if (GS::Available())
    {
        if (gui.Button("Disconnect", w, h))
            GS::Disconnect();
    }
    else if (gui.Button("Reconnect", w, h))
        GS::Reconnect();
    if (gui.Button("Device authentication", w, h))
        DeviceAuthentication();
    if (gui.Button("Account details (facade)", w, h))
        FacadeAccountDetails();
    if (gui.Button("Account details", w, h))
        AccountDetails();
    gui.BeginHorizontal();
    if (gui.Button("Facebook connect", w, h))
        FacebookConnect();
    fbToken = gui.TextField(fbToken, w, h);
    gui.EndHorizontal();
    if (gui.Button("Achievements", w, h))
        ListAchievements();
    if (gui.Button("Game friends", w, h))
        ListGameFriends();
    if (gui.Button("Virtual goods", w, h))
        ListVirtualGoods();
    if (gui.Button("Challenge types", w, h))
        ListChallengeTypes();
    if (gui.Button("Test login", w, h))
        TestLogin();
    if (gui.Button("Leaderboard", w, h))
        Leaderboard();
    if (gui.Button("Messages", w, h))
        ListMessages();
    gui.BeginHorizontal();
    if (gui.Button("Dismiss message", w, h))
        DismissMessage();
    dismissMessageId = gui.TextField(dismissMessageId, w, h);
    gui.EndHorizontal();
    gui.TextArea(420, 5, screenWidth - 425, screenHeight - 10, Log());
}
