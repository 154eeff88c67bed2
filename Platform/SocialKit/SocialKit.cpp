/*
 * Stands in for two social kits that work alike: a call is recorded, a login is settled at once
 * from the scripted outcome, and its event waits in a queue until DeliverEvents. The token or
 * signed-in flag therefore changes before the listeners hear of it. Twitter must be initialised
 * before a login can succeed, while Facebook's login does not look at Init. Listeners are held as
 * bare pointers and never deleted here, so one must be removed before it is destroyed.
 */
#include "Platform/SocialKit/SocialKit.h"

#include <algorithm>

#include "Foundation/Logging/LogMessage.h"

namespace SocialKit
{
namespace
{
template<class Listener>
void RemoveFrom(std::vector<Listener*>& listeners, Listener* listener)
{
    // std::remove only moves the kept pointers forward; erase then cuts the leftover tail. A
    // listener that is not in the list changes nothing.
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

template<class Listener>
void AddTo(std::vector<Listener*>& listeners, Listener* listener)
{
    // With duplicates refused, a listener added twice hears an event once and a single removal is
    // enough.
    if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}
} // namespace

Facebook& Facebook::Get()
{
    static Facebook kit;
    return kit;
}

void Facebook::Init()
{
    m_Calls.emplace_back("init");
}

void Facebook::Login()
{
    m_Calls.emplace_back("login");
    if (m_Outcome == LoginOutcome::kSucceeds)
    {
        // Copied from the scripted token, so Logout can clear the session and a later login still
        // opens the same one.
        m_AccessToken = m_ScriptedToken;
        m_SessionValid = true;
        m_Pending.push_back({true, {}});
    }
    else
        m_Pending.push_back({false, "No Facebook service on this system"});
}

void Facebook::Logout()
{
    m_Calls.emplace_back("logout");
    m_AccessToken.clear();
    m_SessionValid = false;
}

void Facebook::ShowPostComposer(const std::string& message, const std::string& imagePath, const std::string& link)
{
    m_Calls.push_back("post " + message + "|" + imagePath + "|" + link);
    PrintConsole("Facebook post (not sent on this system): %s\n", message.c_str());
}

void Facebook::AddListener(IFacebookListener* listener) { AddTo(m_Listeners, listener); }
void Facebook::RemoveListener(IFacebookListener* listener) { RemoveFrom(m_Listeners, listener); }

void Facebook::Script(LoginOutcome outcome, const std::string& accessToken)
{
    m_Outcome = outcome;
    m_ScriptedToken = accessToken;
}

// The listener list goes with the rest, so listeners must be added again after a reset.
void Facebook::Reset()
{
    *this = Facebook();
}

void Facebook::DeliverEvents()
{
    // Listeners may log in again or leave while they hear an event: the queue is swapped out first.
    std::vector<Event> events;
    // A login made inside a callback lands in the emptied queue and is heard at the next delivery,
    // so a listener that retries on each failure cannot keep this loop running forever.
    events.swap(m_Pending);
    for (const Event& event : events)
    {
        // Callbacks may change m_Listeners, which would invalidate a loop over it. A listener
        // added during one event starts with the next.
        const std::vector<IFacebookListener*> listeners = m_Listeners;
        for (IFacebookListener* listener : listeners)
        {
            // An earlier callback may have removed this listener and destroyed it, so the pointer
            // is looked up in the live list before it is used.
            if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
                continue;
            if (event.opened)
                listener->SessionOpened();
            else
                listener->LoginFailed(event.error);
        }
    }
}

Twitter& Twitter::Get()
{
    static Twitter kit;
    return kit;
}

void Twitter::Init(const std::string& consumerKey, const std::string& consumerSecret)
{
    // The consumer pair is a secret of the game's: it is never written to the calls or the log.
    (void)consumerKey, (void)consumerSecret;
    m_Initialised = true;
    m_Calls.emplace_back("init");
}

void Twitter::ShowLoginDialog()
{
    m_Calls.emplace_back("login");
    // A scripted success is not enough without Init; the failure text below tells the two cases
    // apart.
    if (m_Outcome == LoginOutcome::kSucceeds && m_Initialised)
    {
        m_LoggedIn = true;
        m_Credentials = m_ScriptedResponse;
        m_Pending.push_back({true, "Twitter login succeeded"});
    }
    else
        m_Pending.push_back({false, m_Initialised ? "No Twitter service on this system" : "Twitter is not initialised"});
}

void Twitter::Logout()
{
    m_Calls.emplace_back("logout");
    m_LoggedIn = false;
    m_Credentials.clear();
}

void Twitter::ShowTweetComposer(const std::string& status, const std::string& imagePath, const std::string& link)
{
    m_Calls.push_back("tweet " + status + "|" + imagePath + "|" + link);
    PrintConsole("Tweet (not sent on this system): %s\n", status.c_str());
}

void Twitter::AddListener(ITwitterListener* listener) { AddTo(m_Listeners, listener); }
void Twitter::RemoveListener(ITwitterListener* listener) { RemoveFrom(m_Listeners, listener); }

void Twitter::Script(LoginOutcome outcome, const std::string& tokenResponse)
{
    m_Outcome = outcome;
    m_ScriptedResponse = tokenResponse;
}

void Twitter::Reset()
{
    *this = Twitter();
}

void Twitter::DeliverEvents()
{
    std::vector<Event> events;
    events.swap(m_Pending);
    for (const Event& event : events)
    {
        // The copy and the lookup below guard against listeners changing the list, as in
        // Facebook's delivery.
        const std::vector<ITwitterListener*> listeners = m_Listeners;
        for (ITwitterListener* listener : listeners)
        {
            if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
                continue;
            if (event.succeeded)
                listener->LoginSucceeded(event.text);
            else
                listener->LoginFailed(event.text);
        }
    }
}
} // namespace SocialKit
