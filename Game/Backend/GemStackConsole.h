#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>

class GSMessage;
class GSData;

// The immediate-mode controls the console draws with (the engine's automatic GUI layout fills it).
class IConsoleGui
{
public:
    virtual ~IConsoleGui() = default;
    virtual void Label(const std::string& text, int width, int height) = 0;
    // True when the button was pressed this frame.
    virtual bool Button(const std::string& caption, int width, int height) = 0;
    virtual std::string TextField(const std::string& text, int width, int height) = 0;
    virtual void BeginHorizontal() = 0;
    virtual void EndHorizontal() = 0;
    virtual void TextArea(int x, int y, int width, int height, const std::string& text) = 0;
};

// A console for trying the backend by hand: session state, buttons that send test requests and a
// scrolling log of the engine's log lines, pushed messages and what the answers held. Credentials
// are masked in every line; the test login's account comes from the settings and is never shown.
class GemStackConsole
{
public:
    static constexpr std::size_t kMaxLines = 31;
    static constexpr const char* logSeparator = "\n";

    // Hooks into the engine: the log line writer (the console's own lines about the blocking
    // buttons go through the engine log and come back through HandleLog).
    std::function<void(const std::string&)> engineLog;
    int itemHeight = 30;
    int itemWidth = 200;
    std::string fbToken = "accessToken";
    std::string dismissMessageId = "messageId";

    // Awake/Start: installs the all-messages listener.
    void Start();
    // One frame of controls on a screen of the given size.
    void OnGUI(IConsoleGui& gui, int screenWidth, int screenHeight);

    // From the engine's log (any thread).
    void HandleLog(const std::string& text);
    void HandleGemStackMessageReceived(const GSMessage& message);
    void ClearLog();
    // The lines, newest first, each followed by logSeparator.
    std::string Log() const;

    // The buttons' work.
    void DeviceAuthentication();
    void AccountDetails();
    void FacebookConnect();
    void ListAchievements();
    void ListGameFriends();
    void ListVirtualGoods();
    void ListChallengeTypes();
    void TestLogin();
    void Leaderboard();
    void ListMessages();
    void DismissMessage();
    void FacadeAccountDetails();

private:
    void AddList(const GSData& data, const char* listKey, const char* itemKey, const char* prefix);

    mutable std::mutex m_lock;
    std::deque<std::string> m_queue;
    std::string m_log;
};
