#pragma once

#include "Game/Backend/GSData.h"
#include "Game/Backend/GSTypedRequest.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class GSMessage;

// The older, dictionary-based face of the backend client: one builder per request kind, session
// controls, two state queries and two events. Meant for the main thread.

using GSDictPtr = std::shared_ptr<GSDict>;

// One request under construction as a dictionary.
class GemStackSender
{
public:
    // type = the protocol's prefix followed by requestType.
    explicit GemStackSender(std::string_view requestType);
    // Uses this very dictionary as the request's attributes.
    explicit GemStackSender(GSDictPtr data);

    // Adds a pair; a name already present throws std::invalid_argument and changes nothing.
    GemStackSender& addParameter(std::string_view paramName, GSValue paramValue);
    GemStackSender& addScriptData(std::string_view paramName, GSValue paramValue);

    // The request as the typed layer sees it (a converted copy, with scriptData).
    CustomRequest build();
    // Blocking send: the response's live dictionary; null when no response came at all.
    GSDictPtr send();
    void sendAsync(std::function<void(GSDictPtr)> callback);
    void sendBackground(std::function<void(GSDictPtr)> callback) { sendAsync(std::move(callback)); }

    const GSDictPtr& data() const { return m_data; }

private:
    GSDictPtr m_data;
    GSDictPtr m_scriptData = std::make_shared<GSDict>();
    std::mutex m_scriptDataLock;
};

struct GemStackMessageReceivedEventArgs
{
    GSDictPtr Message;
};

struct GemStackAvailabilityEventArgs
{
    bool available = false;
};

class GemStackApi
{
public:
    using MessageHandler = std::function<void(void* sender, const GemStackMessageReceivedEventArgs&)>;
    using AvailableHandler = std::function<void(void* sender, const GemStackAvailabilityEventArgs&)>;

    // Subscribing installs the facade as the listener of every pushed message (replacing any
    // other). The result identifies the subscription for unsubscribing.
    static int SubscribeMessageReceived(MessageHandler handler);
    static void UnsubscribeMessageReceived(int subscription);
    static int SubscribeAvailable(AvailableHandler handler);
    static void UnsubscribeAvailable(int subscription);
    // The listener the message event installs.
    static void MessageReceived(const GSMessage& message);

    static GSDictPtr send(GSDictPtr data);
    static std::shared_ptr<GemStackSender> getSender(GSDictPtr data);
    static void DebugMsg(const std::string& message);

    static void beginDisconnect();
    static void disconnect();
    static void beginConnect();
    static void connect();
    static void beginLogout();
    static void logout();
    static bool isAuthenticated();
    static bool isAvailable();

    using S = std::shared_ptr<GemStackSender>;
    static S authenticationRequest(const std::string& userName, const std::string& password);
    static S registrationRequest(const std::string& userName, const std::string& password, const std::string& displayName);
    static S facebookConnectRequest(const std::string& accessToken);
    static S pushRegistrationRequest(const std::string& pushId);
    static S listVirtualGoodsRequest();
    static S buyVirtualGoodsRequest(const std::string& shortCode, int quantity, int currencyType);
    static S endSessionRequest();
    static S logChallengeEventRequest(const std::string& eventKey, const std::string& challengeInstanceId);
    static S logEventRequest(const std::string& eventKey);
    static S listAchievementsRequest();
    static S listGameFriendsRequest();
    static S listInviteFriendsRequest();
    static S listMessageRequest();
    static S dismissMessageRequest(const std::string& messageId);
    static S getMessageRequest(const std::string& messageId);
    static S sendFriendMessageRequest(const std::vector<std::string>& friendIds, const std::string& message);
    static S startTimer(const std::string& key, GSDictPtr requestData);
    static S endTimer(const std::string& key, GSDictPtr requestData);
    static S analyse(const std::string& key, GSDictPtr requestData);
    static S listMessageSummaryRequest();
    static S createChallengeRequest(const std::vector<std::string>& usersToChallenge, const std::string& shortCode,
                                    GSDateTime endTime);
    static S listChallengeRequest(const std::string& state, const std::string& shortCode);
    static S listChallengeTypeRequest();
    static S acceptChallengeRequest(const std::string& challengeInstanceId, const std::string& message);
    static S declineChallengeRequest(const std::string& challengeInstanceId, const std::string& message);
    static S withdrawChallengeRequest(const std::string& challengeInstanceId, const std::string& message);
    static S chatOnChallengeRequest(const std::string& challengeInstanceId, const std::string& message);
    static S getChallengeRequest(const std::string& challengeInstanceId);
    static S listLeaderboardsRequest();
    static S leaderboardDataRequest(const std::string& shortCode, int entryCount);
    static S socialLeaderboardDataRequest(const std::string& shortCode, int entryCount);
    static S deviceAuthenticationRequest();
    static S accountDetailsRequest();
};
