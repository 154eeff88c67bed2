#include "Game/Backend/GemStackApi.h"

#include "Game/Backend/GS.h"
#include "Game/Backend/GSProtocol.h"
#include "Game/Backend/GSTypedResponse.h"
#include "Game/Backend/IGSPlatform.h"

#include <stdexcept>

namespace
{
struct Events
{
    int next = 1;
    std::vector<std::pair<int, GemStackApi::MessageHandler>> message;
    std::vector<std::pair<int, GemStackApi::AvailableHandler>> available;
};

Events& E()
{
    static Events e;
    return e;
}

GSValue StringList(const std::vector<std::string>& items)
{
    auto list = std::make_shared<GSList>();
    for (const std::string& s : items)
        list->push_back(GSValue(s));
    return GSValue(GSListRef{list, true});
}

GSValue Dict(const GSDictPtr& d)
{
    return GSValue(GSDictRef{d ? d : std::make_shared<GSDict>(), false});
}

std::string PlatformOS()
{
    auto p = GS::GSPlatform();
    return p ? p->get_DeviceOS() : std::string();
}

std::string PlatformDeviceId()
{
    auto p = GS::GSPlatform();
    return p ? p->get_DeviceId() : std::string();
}

// A sender over a new dictionary holding the kind text and then the pairs in order.
GemStackApi::S Make(const char* kind, std::initializer_list<std::pair<const char*, GSValue>> pairs)
{
    auto data = std::make_shared<GSDict>();
    data->Set(GSProtocol::kType, GSValue(kind));
    for (const auto& [k, v] : pairs)
        data->Set(k, v);
    return GemStackApi::getSender(data);
}
} // namespace

GemStackSender::GemStackSender(std::string_view requestType) : m_data(std::make_shared<GSDict>())
{
    m_data->Set(GSProtocol::kType, GSValue(std::string(GSProtocol::kTypePrefix) + std::string(requestType)));
}

GemStackSender::GemStackSender(GSDictPtr data) : m_data(data ? std::move(data) : std::make_shared<GSDict>()) {}

GemStackSender& GemStackSender::addParameter(std::string_view paramName, GSValue paramValue)
{
    if (!m_data->TryAdd(paramName, std::move(paramValue)))
        throw std::invalid_argument("an item with the same key has already been added: " + std::string(paramName));
    return *this;
}

GemStackSender& GemStackSender::addScriptData(std::string_view paramName, GSValue paramValue)
{
    std::lock_guard lock(m_scriptDataLock);
    if (m_scriptData->Contains(paramName))
        throw std::invalid_argument("an item with the same key has already been added: " + std::string(paramName));
    if (!m_data->Contains(GSProtocol::kScriptData))
        m_data->Set(GSProtocol::kScriptData, Dict(m_scriptData));
    m_scriptData->Set(paramName, std::move(paramValue));
    return *this;
}

CustomRequest GemStackSender::build()
{
    CustomRequest request(*m_data);
    request.SetScriptData(GSRequestData(GSData(m_scriptData)));
    return request;
}

GSDictPtr GemStackSender::send()
{
    CustomResponse response = build().Send();
    return response.JSONData();
}

void GemStackSender::sendAsync(std::function<void(GSDictPtr)> callback)
{
    build().Send([callback](CustomResponse response) {
        if (callback)
            callback(response.JSONData());
    });
}

int GemStackApi::SubscribeMessageReceived(MessageHandler handler)
{
    GSMessageHandler::_AllMessages = &GemStackApi::MessageReceived;
    int id = E().next++;
    E().message.emplace_back(id, std::move(handler));
    return id;
}

void GemStackApi::UnsubscribeMessageReceived(int subscription)
{
    std::erase_if(E().message, [&](const auto& p) { return p.first == subscription; });
}

int GemStackApi::SubscribeAvailable(AvailableHandler handler)
{
    int id = E().next++;
    E().available.emplace_back(id, std::move(handler));
    return id;
}

void GemStackApi::UnsubscribeAvailable(int subscription)
{
    std::erase_if(E().available, [&](const auto& p) { return p.first == subscription; });
}

void GemStackApi::MessageReceived(const GSMessage& message)
{
    auto handlers = E().message; // a handler may unsubscribe
    for (auto& [id, h] : handlers)
        if (h)
            h(nullptr, GemStackMessageReceivedEventArgs{message.JSONData()});
}

GSDictPtr GemStackApi::send(GSDictPtr data)
{
    return getSender(std::move(data))->send();
}

std::shared_ptr<GemStackSender> GemStackApi::getSender(GSDictPtr data)
{
    return std::make_shared<GemStackSender>(std::move(data));
}

void GemStackApi::DebugMsg(const std::string& message)
{
    if (auto p = GS::GSPlatform())
        p->DebugMsg(message);
}

void GemStackApi::beginDisconnect() { GS::Disconnect(); }
void GemStackApi::disconnect() { GS::Disconnect(); }
void GemStackApi::beginConnect() { GS::Reconnect(); }
void GemStackApi::connect() { GS::Reconnect(); }
void GemStackApi::beginLogout() { GS::Reset(); }
void GemStackApi::logout() { GS::Reset(); }
bool GemStackApi::isAuthenticated() { return GS::Authenticated(); }
bool GemStackApi::isAvailable() { return GS::Available(); }

using S = GemStackApi::S;

S GemStackApi::authenticationRequest(const std::string& userName, const std::string& password)
{
    return Make(".AuthenticationRequest", {{"userName", userName}, {"password", password}});
}
S GemStackApi::registrationRequest(const std::string& userName, const std::string& password, const std::string& displayName)
{
    return Make(".RegistrationRequest", {{"userName", userName}, {"password", password}, {"displayName", displayName}});
}
S GemStackApi::facebookConnectRequest(const std::string& accessToken)
{
    return Make(".FacebookConnectRequest", {{"accessToken", accessToken}});
}
S GemStackApi::pushRegistrationRequest(const std::string& pushId)
{
    return Make(".PushRegistrationRequest", {{"deviceOS", PlatformOS()}, {"pushId", pushId}});
}
S GemStackApi::listVirtualGoodsRequest() { return Make(".ListVirtualGoodsRequest", {}); }
S GemStackApi::buyVirtualGoodsRequest(const std::string& shortCode, int quantity, int currencyType)
{
    return Make(".BuyVirtualGoodsRequest", {{"shortCode", shortCode}, {"quantity", quantity}, {"currencyType", currencyType}});
}
S GemStackApi::endSessionRequest() { return Make(".EndSessionRequest", {}); }
S GemStackApi::logChallengeEventRequest(const std::string& eventKey, const std::string& challengeInstanceId)
{
    return Make(".LogChallengeEventRequest", {{"eventKey", eventKey}, {"challengeInstanceId", challengeInstanceId}});
}
S GemStackApi::logEventRequest(const std::string& eventKey) { return Make(".LogEventRequest", {{"eventKey", eventKey}}); }
S GemStackApi::listAchievementsRequest() { return Make(".ListAchievementsRequest", {}); }
S GemStackApi::listGameFriendsRequest() { return Make(".ListGameFriendsRequest", {}); }
S GemStackApi::listInviteFriendsRequest() { return Make(".ListInviteFriendsRequest", {}); }
S GemStackApi::listMessageRequest() { return Make(".ListMessageRequest", {}); }
S GemStackApi::dismissMessageRequest(const std::string& messageId)
{
    return Make(".DismissMessageRequest", {{"messageId", messageId}});
}
S GemStackApi::getMessageRequest(const std::string& messageId)
{
    return Make(".GetMessageRequest", {{"messageId", messageId}});
}
S GemStackApi::sendFriendMessageRequest(const std::vector<std::string>& friendIds, const std::string& message)
{
    return Make(".SendFriendMessageRequest", {{"friendIds", StringList(friendIds)}, {"message", message}});
}
S GemStackApi::startTimer(const std::string& key, GSDictPtr requestData)
{
    return Make(".AnalyticsRequest", {{"key", key}, {"start", true}, {"data", Dict(requestData)}});
}
S GemStackApi::endTimer(const std::string& key, GSDictPtr requestData)
{
    return Make(".AnalyticsRequest", {{"key", key}, {"end", true}, {"data", Dict(requestData)}});
}
S GemStackApi::analyse(const std::string& key, GSDictPtr requestData)
{
    return Make(".AnalyticsRequest", {{"key", key}, {"data", Dict(requestData)}});
}
S GemStackApi::listMessageSummaryRequest() { return Make(".ListMessageSummaryRequest", {}); }
S GemStackApi::createChallengeRequest(const std::vector<std::string>& usersToChallenge, const std::string& shortCode,
                                      GSDateTime endTime)
{
    return Make(".CreateChallengeRequest", {{"usersToChallenge", StringList(usersToChallenge)},
                                            {"challengeShortCode", shortCode},
                                            {"endTime", GSData::FormatDate(endTime)}});
}
S GemStackApi::listChallengeRequest(const std::string& state, const std::string& shortCode)
{
    return Make(".ListChallengeRequest", {{"state", state}, {"shortCode", shortCode}});
}
S GemStackApi::listChallengeTypeRequest() { return Make(".ListChallengeTypeRequest", {}); }
S GemStackApi::acceptChallengeRequest(const std::string& id, const std::string& message)
{
    return Make(".AcceptChallengeRequest", {{"challengeInstanceId", id}, {"message", message}});
}
S GemStackApi::declineChallengeRequest(const std::string& id, const std::string& message)
{
    return Make(".DeclineChallengeRequest", {{"challengeInstanceId", id}, {"message", message}});
}
S GemStackApi::withdrawChallengeRequest(const std::string& id, const std::string& message)
{
    return Make(".WithdrawChallengeRequest", {{"challengeInstanceId", id}, {"message", message}});
}
S GemStackApi::chatOnChallengeRequest(const std::string& id, const std::string& message)
{
    return Make(".ChatOnChallengeRequest", {{"challengeInstanceId", id}, {"message", message}});
}
S GemStackApi::getChallengeRequest(const std::string& id)
{
    return Make(".GetChallengeRequest", {{"challengeInstanceId", id}});
}
S GemStackApi::listLeaderboardsRequest() { return Make(".ListLeaderboardsRequest", {}); }
S GemStackApi::leaderboardDataRequest(const std::string& shortCode, int entryCount)
{
    return Make(".LeaderboardDataRequest", {{"leaderboardShortCode", shortCode}, {"entryCount", entryCount}});
}
S GemStackApi::socialLeaderboardDataRequest(const std::string& shortCode, int entryCount)
{
    return Make(".SocialLeaderboardDataRequest", {{"leaderboardShortCode", shortCode}, {"entryCount", entryCount}});
}
S GemStackApi::deviceAuthenticationRequest()
{
    return Make(".DeviceAuthenticationRequest", {{"deviceId", PlatformDeviceId()}, {"deviceOS", PlatformOS()}});
}
S GemStackApi::accountDetailsRequest() { return Make(".AccountDetailsRequest", {}); }
