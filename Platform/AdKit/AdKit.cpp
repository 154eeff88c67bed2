/*
 * Plays scripted rewarded videos to registered listeners through one shared instance. A request is
 * logged and turned at once into a queue of events, chosen by the scripted outcome; the listeners
 * hear nothing until DeliverEvents drains that queue. Listeners are held as raw pointers, so each
 * must be removed before it is destroyed.
 */
#include "Platform/AdKit/AdKit.h"

#include <algorithm>

namespace AdKit
{
RewardedVideos& RewardedVideos::Get()
{
    static RewardedVideos kit;
    return kit;
}

void RewardedVideos::ShowRewardedVideo(const std::string& location)
{
    m_Calls.push_back("show " + location);
    switch (m_Outcome)
    {
    case VideoOutcome::kFailsToLoad: m_Pending.push_back({Kind::kFail, location, 0}); break;
    case VideoOutcome::kWatched:
        m_Pending.push_back({Kind::kCache, location, 0});
        m_Pending.push_back({Kind::kDisplay, location, 0});
        // Only the completion carries the reward; the other events queue 0.
        m_Pending.push_back({Kind::kComplete, location, m_Reward});
        m_Pending.push_back({Kind::kClose, location, 0});
        m_Pending.push_back({Kind::kDismiss, location, 0});
        break;
    case VideoOutcome::kDismissed:
        m_Pending.push_back({Kind::kDisplay, location, 0});
        m_Pending.push_back({Kind::kClose, location, 0});
        m_Pending.push_back({Kind::kDismiss, location, 0});
        break;
    }
}

void RewardedVideos::AddListener(IRewardedVideoListener* listener)
{
    // Null and repeated registrations are ignored, so one RemoveListener is enough and no event is
    // heard twice.
    if (listener != nullptr && std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void RewardedVideos::RemoveListener(IRewardedVideoListener* listener)
{
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
}

// Affects later requests only: events already queued keep the outcome and reward they were made
// with.
void RewardedVideos::Script(VideoOutcome outcome, int reward)
{
    m_Outcome = outcome;
    m_Reward = reward;
}

// Drops the listeners too, along with the calls and undelivered events, and goes back to failing
// to load.
void RewardedVideos::Reset()
{
    *this = RewardedVideos();
}

void RewardedVideos::DeliverEvents()
{
    // A listener may ask for another video or leave while it hears one: the queue is swapped out first.
    std::vector<Event> events;
    // A video requested from a callback lands in the emptied m_Pending and waits for the next
    // delivery.
    events.swap(m_Pending);
    for (const Event& event : events)
    {
        // The copy keeps the iteration valid when a callback adds or removes listeners; one added
        // now hears the next event onwards.
        const std::vector<IRewardedVideoListener*> listeners = m_Listeners;
        for (IRewardedVideoListener* listener : listeners)
        {
            // A listener removed by an earlier callback may already be destroyed, so it is skipped
            // before its pointer is used.
            if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
                continue;
            switch (event.kind)
            {
            case Kind::kCache: listener->DidCacheRewardedVideo(event.location); break;
            case Kind::kDisplay: listener->DidDisplayRewardedVideo(event.location); break;
            case Kind::kComplete: listener->DidCompleteRewardedVideo(event.location, event.reward); break;
            case Kind::kClose: listener->DidCloseRewardedVideo(event.location); break;
            case Kind::kDismiss: listener->DidDismissRewardedVideo(event.location); break;
            case Kind::kFail:
                listener->DidFailToLoadRewardedVideo(event.location, "No ad network on this system");
                break;
            }
        }
    }
}
} // namespace AdKit
