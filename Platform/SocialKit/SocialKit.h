#pragma once

// Our own layer for the two social network kits the game links accounts and posts with. This system
// has no social service: a login fails with the kit's failure event, there is never a session or a
// signed-in account, and a composer is only logged. Tests script a kit's answers and read the calls
// it was given. Events are queued and reach the listeners when the frame delivers them, on the main
// thread, as the kits' own callbacks would.

#include <string>
#include <vector>

namespace SocialKit
{
// What a game screen hears of a kit; each event does nothing unless overridden.
class IFacebookListener
{
public:
    virtual ~IFacebookListener() = default;
    virtual void SessionOpened() {}
    virtual void LoginFailed(const std::string& error) { (void)error; }
};

class ITwitterListener
{
public:
    virtual ~ITwitterListener() = default;
    virtual void LoginSucceeded(const std::string& text) { (void)text; }
    virtual void LoginFailed(const std::string& text) { (void)text; }
};

// How a scripted login ends.
enum class LoginOutcome
{
    kFails,
    kSucceeds,
};

class Facebook
{
public:
    static Facebook& Get();

    void Init();
    // The session's token; empty without a session.
    const std::string& GetAccessToken() const { return m_AccessToken; }
    bool IsSessionValid() const { return m_SessionValid; }
    void Login();
    void Logout();
    void ShowPostComposer(const std::string& message, const std::string& imagePath, const std::string& link);

    void AddListener(IFacebookListener* listener);
    void RemoveListener(IFacebookListener* listener);

    // Tests: the token a successful login opens, and how the next logins end.
    void Script(LoginOutcome outcome, const std::string& accessToken);
    // Every call, in order ("init", "login", "logout", "post <message>|<image>|<link>").
    const std::vector<std::string>& Calls() const { return m_Calls; }
    // Back to no session, no listeners' pending events, nothing scripted.
    void Reset();

    // The frame's delivery of queued events.
    void DeliverEvents();

private:
    struct Event
    {
        bool opened;
        std::string error;
    };
    std::string m_AccessToken;
    bool m_SessionValid = false;
    LoginOutcome m_Outcome = LoginOutcome::kFails;
    std::string m_ScriptedToken;
    std::vector<std::string> m_Calls;
    std::vector<IFacebookListener*> m_Listeners;
    std::vector<Event> m_Pending;
};

class Twitter
{
public:
    static Twitter& Get();

    void Init(const std::string& consumerKey, const std::string& consumerSecret);
    bool IsLoggedIn() const { return m_LoggedIn; }
    void ShowLoginDialog();
    void Logout();
    void ShowTweetComposer(const std::string& status, const std::string& imagePath, const std::string& link);

    void AddListener(ITwitterListener* listener);
    void RemoveListener(ITwitterListener* listener);

    // The signed-in account's OAuth token response ("name=value" pairs joined by "&"); empty when
    // signed out. It holds the access secret, so it stays in the kit's memory and is never written to
    // the preferences file or the log.
    const std::string& GetTokenResponse() const { return m_Credentials; }
    // Tests: how the next logins end and the token response a success keeps.
    void Script(LoginOutcome outcome, const std::string& tokenResponse);
    const std::vector<std::string>& Calls() const { return m_Calls; }
    void Reset();

    void DeliverEvents();

private:
    struct Event
    {
        bool succeeded;
        std::string text;
    };
    bool m_LoggedIn = false;
    bool m_Initialised = false;
    LoginOutcome m_Outcome = LoginOutcome::kFails;
    std::string m_ScriptedResponse;
    std::string m_Credentials;
    std::vector<std::string> m_Calls;
    std::vector<ITwitterListener*> m_Listeners;
    std::vector<Event> m_Pending;
};
} // namespace SocialKit
