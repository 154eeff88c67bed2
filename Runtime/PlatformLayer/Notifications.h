#pragma once

// Local and remote notifications. A scheduled local notification fires from the run loop's timer (once
// a frame) when its date has come: it then lands in the received list as a delivered one would.
// Registration for remote notifications has no push service here: it fails "not available" unless a
// test token was set. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

struct LocalNotificationRecord
{
    double fireDate = 0; // seconds since 1 January 2001 00:00:00 UTC
    bool hasAction = true;
    int32_t badgeNumber = 0;
};

// A value of a remote notification's payload: text, number, truth value or a dictionary.
struct PayloadValue;
typedef std::map<std::string, PayloadValue> PayloadDictionary;
struct PayloadValue
{
    std::variant<std::string, double, bool, std::shared_ptr<PayloadDictionary>> value;
    PayloadValue() = default;
    PayloadValue(const char* text) : value(std::string(text)) {}
    PayloadValue(std::string text) : value(std::move(text)) {}
    PayloadValue(double number) : value(number) {}
    PayloadValue(bool flag) : value(flag) {}
    PayloadValue(PayloadDictionary dictionary) : value(std::make_shared<PayloadDictionary>(std::move(dictionary))) {}
};

struct RemoteNotificationRecord
{
    std::string alertBody;
    bool showView = true;
    int32_t badgeNumber = 0;
    std::string soundName;
    std::unique_ptr<PayloadDictionary> userInfo; // every other top-level key; null when none
};

RemoteNotificationRecord ParseRemoteNotification(const PayloadDictionary& payload);

class NotificationCenterModel
{
public:
    void Schedule(const LocalNotificationRecord& notification) { m_Scheduled.push_back(notification); }
    // Moves every scheduled notification whose date has come into the received list.
    void FireDue(double nowSince2001);
    void QueueLocalNotification(const LocalNotificationRecord& notification) { m_ReceivedLocal.push_back(notification); }
    void QueueRemoteNotification(const PayloadDictionary& payload);

    // Registration: clears the token and error; answers from the test token, else fails "not available".
    void RegisterForRemoteNotifications(int types);
    void SetDeviceToken(const std::vector<uint8_t>& token);
    void SetRegistrationError(const char* description);
    void SetTestDeviceToken(const std::vector<uint8_t>& token) { m_TestToken = token; }

    const std::vector<uint8_t>* GetDeviceToken() const { return m_HasToken ? &m_Token : nullptr; }
    const std::string& GetRegistrationError() const { return m_Error; }
    int GetRegisteredTypes() const { return m_Types; }
    const std::vector<LocalNotificationRecord>& GetScheduled() const { return m_Scheduled; }
    const std::vector<LocalNotificationRecord>& GetReceivedLocal() const { return m_ReceivedLocal; }
    const std::vector<RemoteNotificationRecord>& GetReceivedRemote() const { return m_ReceivedRemote; }
    void Reset() { *this = NotificationCenterModel(); }

private:
    std::vector<LocalNotificationRecord> m_Scheduled;
    std::vector<LocalNotificationRecord> m_ReceivedLocal;
    std::vector<RemoteNotificationRecord> m_ReceivedRemote;
    std::vector<uint8_t> m_Token;
    std::vector<uint8_t> m_TestToken;
    bool m_HasToken = false;
    std::string m_Error;
    int m_Types = 0;
};

NotificationCenterModel& GetNotifications();
// The wall clock in seconds since 1 January 2001 UTC.
double SecondsSinceReferenceDate();
// The run loop's timer: fires the due local notifications.
void FireDueLocalNotifications();
void RegisterNotificationBindings();
