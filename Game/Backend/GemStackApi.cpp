#include "Game/Backend/GemStackApi.h"

#include "Game/Backend/GS.h"
#include "Game/Wire/BackendProtocol.h"
#include "Game/Backend/GSTypedResponse.h"
#include "Game/Backend/IGSPlatform.h"

#include <stdexcept>

namespace BP = Corlith::BackendProtocol;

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

// A sender over a new dictionary holding the type's kind text and then the pairs in order.
GemStackApi::S Make(BP::RequestType type, std::initializer_list<std::pair<std::string_view, GSValue>> pairs)
{
    auto data = std::make_shared<GSDict>();
    data->Set(BP::kType, GSValue(BP::kTypePrefix + std::string(BP::NameOf(type))));
    for (const auto& [k, v] : pairs)
        data->Set(k, v);
    return GemStackApi::getSender(data);
}
} // namespace

GemStackSender::GemStackSender(std::string_view requestType) : m_data(std::make_shared<GSDict>())
{
    m_data->Set(BP::kType, GSValue(std::string(BP::kTypePrefix) + std::string(requestType)));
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
    if (!m_data->Contains(BP::kScriptData))
        m_data->Set(BP::kScriptData, Dict(m_scriptData));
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
    return Make(BP::RequestType::AuthenticationRequest, {{BP::kUserName, userName}, {BP::kPassword, password}});
}
S GemStackApi::registrationRequest(const std::string& userName, const std::string& password, const std::string& displayName)
{
    return Make(BP::RequestType::RegistrationRequest, {{BP::kUserName, userName}, {BP::kPassword, password}, {BP::kDisplayName, displayName}});
}
S GemStackApi::facebookConnectRequest(const std::string& accessToken)
{
    return Make(BP::RequestType::FacebookConnectRequest, {{BP::kAccessToken, accessToken}});
}
S GemStackApi::pushRegistrationRequest(const std::string& pushId)
{
    return Make(BP::RequestType::PushRegistrationRequest, {{BP::kDeviceOS, PlatformOS()}, {BP::kPushId, pushId}});
}
S GemStackApi::listVirtualGoodsRequest() { return Make(BP::RequestType::ListVirtualGoodsRequest, {}); }
S GemStackApi::buyVirtualGoodsRequest(const std::string& shortCode, int quantity, int currencyType)
{
    return Make(BP::RequestType::BuyVirtualGoodsRequest, {{BP::kShortCode, shortCode}, {BP::kQuantity, quantity}, {BP::kCurrencyType, currencyType}});
}
S GemStackApi::endSessionRequest() { return Make(BP::RequestType::EndSessionRequest, {}); }
S GemStackApi::logChallengeEventRequest(const std::string& eventKey, const std::string& challengeInstanceId)
{
    return Make(BP::RequestType::LogChallengeEventRequest, {{BP::kEventKey, eventKey}, {BP::kChallengeInstanceId, challengeInstanceId}});
}
S GemStackApi::logEventRequest(const std::string& eventKey) { return Make(BP::RequestType::LogEventRequest, {{BP::kEventKey, eventKey}}); }
S GemStackApi::listAchievementsRequest() { return Make(BP::RequestType::ListAchievementsRequest, {}); }
S GemStackApi::listGameFriendsRequest() { return Make(BP::RequestType::ListGameFriendsRequest, {}); }
S GemStackApi::listInviteFriendsRequest() { return Make(BP::RequestType::ListInviteFriendsRequest, {}); }
S GemStackApi::listMessageRequest() { return Make(BP::RequestType::ListMessageRequest, {}); }
S GemStackApi::dismissMessageRequest(const std::string& messageId)
{
    return Make(BP::RequestType::DismissMessageRequest, {{BP::kMessageId, messageId}});
}
S GemStackApi::getMessageRequest(const std::string& messageId)
{
    return Make(BP::RequestType::GetMessageRequest, {{BP::kMessageId, messageId}});
}
S GemStackApi::sendFriendMessageRequest(const std::vector<std::string>& friendIds, const std::string& message)
{
    return Make(BP::RequestType::SendFriendMessageRequest, {{BP::kFriendIds, StringList(friendIds)}, {BP::kMessage, message}});
}
S GemStackApi::startTimer(const std::string& key, GSDictPtr requestData)
{
    return Make(BP::RequestType::AnalyticsRequest, {{BP::kKey, key}, {BP::kStart, true}, {BP::kData, Dict(requestData)}});
}
S GemStackApi::endTimer(const std::string& key, GSDictPtr requestData)
{
    return Make(BP::RequestType::AnalyticsRequest, {{BP::kKey, key}, {BP::kEnd, true}, {BP::kData, Dict(requestData)}});
}
S GemStackApi::analyse(const std::string& key, GSDictPtr requestData)
{
    return Make(BP::RequestType::AnalyticsRequest, {{BP::kKey, key}, {BP::kData, Dict(requestData)}});
}
S GemStackApi::listMessageSummaryRequest() { return Make(BP::RequestType::ListMessageSummaryRequest, {}); }
S GemStackApi::createChallengeRequest(const std::vector<std::string>& usersToChallenge, const std::string& shortCode,
                                      GSDateTime endTime)
{
    return Make(BP::RequestType::CreateChallengeRequest, {{BP::kUsersToChallenge, StringList(usersToChallenge)},
                                            {BP::kChallengeShortCode, shortCode},
                                            {BP::kEndTime, GSData::FormatDate(endTime)}});
}
S GemStackApi::listChallengeRequest(const std::string& state, const std::string& shortCode)
{
    return Make(BP::RequestType::ListChallengeRequest, {{BP::kState, state}, {BP::kShortCode, shortCode}});
}
S GemStackApi::listChallengeTypeRequest() { return Make(BP::RequestType::ListChallengeTypeRequest, {}); }
S GemStackApi::acceptChallengeRequest(const std::string& id, const std::string& message)
{
    return Make(BP::RequestType::AcceptChallengeRequest, {{BP::kChallengeInstanceId, id}, {BP::kMessage, message}});
}
S GemStackApi::declineChallengeRequest(const std::string& id, const std::string& message)
{
    return Make(BP::RequestType::DeclineChallengeRequest, {{BP::kChallengeInstanceId, id}, {BP::kMessage, message}});
}
S GemStackApi::withdrawChallengeRequest(const std::string& id, const std::string& message)
{
    return Make(BP::RequestType::WithdrawChallengeRequest, {{BP::kChallengeInstanceId, id}, {BP::kMessage, message}});
}
S GemStackApi::chatOnChallengeRequest(const std::string& id, const std::string& message)
{
    return Make(BP::RequestType::ChatOnChallengeRequest, {{BP::kChallengeInstanceId, id}, {BP::kMessage, message}});
}
S GemStackApi::getChallengeRequest(const std::string& id)
{
    return Make(BP::RequestType::GetChallengeRequest, {{BP::kChallengeInstanceId, id}});
}
S GemStackApi::listLeaderboardsRequest() { return Make(BP::RequestType::ListLeaderboardsRequest, {}); }
S GemStackApi::leaderboardDataRequest(const std::string& shortCode, int entryCount)
{
    return Make(BP::RequestType::LeaderboardDataRequest, {{BP::kLeaderboardShortCode, shortCode}, {BP::kEntryCount, entryCount}});
}
S GemStackApi::socialLeaderboardDataRequest(const std::string& shortCode, int entryCount)
{
    return Make(BP::RequestType::SocialLeaderboardDataRequest, {{BP::kLeaderboardShortCode, shortCode}, {BP::kEntryCount, entryCount}});
}
S GemStackApi::deviceAuthenticationRequest()
{
    return Make(BP::RequestType::DeviceAuthenticationRequest, {{BP::kDeviceId, PlatformDeviceId()}, {BP::kDeviceOS, PlatformOS()}});
}
S GemStackApi::accountDetailsRequest() { return Make(BP::RequestType::AccountDetailsRequest, {}); }
