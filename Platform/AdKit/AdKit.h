#pragma once

// Our own layer for the ad network kit the game shows rewarded videos with. This system has no ad
// network: asking for a video at a placement fails to load it. Tests script a video's life (shown,
// watched to the end or not) and read the calls. Events are queued and reach the listeners when the
// frame delivers them, on the main thread, as the kit's own callbacks would.

#include <string>
#include <vector>

namespace AdKit
{
// The kit's named placement the game's shop uses.
inline constexpr const char* kLocationStore = "Store";

// The seven events of a rewarded video; each does nothing unless overridden.
class IRewardedVideoListener
{
public:
    virtual ~IRewardedVideoListener() = default;
    virtual void DidDisplayRewardedVideo(const std::string& location) { (void)location; }
    virtual void DidCacheRewardedVideo(const std::string& location) { (void)location; }
    virtual void DidClickRewardedVideo(const std::string& location) { (void)location; }
    virtual void DidCloseRewardedVideo(const std::string& location) { (void)location; }
    virtual void DidDismissRewardedVideo(const std::string& location) { (void)location; }
    virtual void DidCompleteRewardedVideo(const std::string& location, int reward) { (void)location, (void)reward; }
    virtual void DidFailToLoadRewardedVideo(const std::string& location, const std::string& error)
    {
        (void)location, (void)error;
    }
};

// How a scripted video goes.
enum class VideoOutcome
{
    kFailsToLoad,
    kWatched,   // fetched, displayed, completed with the reward, closed and dismissed
    kDismissed, // displayed, closed and dismissed early: no completion
};

class RewardedVideos
{
public:
    static RewardedVideos& Get();

    void ShowRewardedVideo(const std::string& location);
    void AddListener(IRewardedVideoListener* listener);
    void RemoveListener(IRewardedVideoListener* listener);

    // Tests: how the next videos go and the reward the kit reports with a completion.
    void Script(VideoOutcome outcome, int reward);
    // "show <location>" for every request, in order.
    const std::vector<std::string>& Calls() const { return m_Calls; }
    void Reset();

    void DeliverEvents();

private:
    enum class Kind
    {
        kCache,
        kDisplay,
        kComplete,
        kClose,
        kDismiss,
        kFail,
    };
    struct Event
    {
        Kind kind;
        std::string location;
        int reward;
    };
    VideoOutcome m_Outcome = VideoOutcome::kFailsToLoad;
    int m_Reward = 0;
    std::vector<std::string> m_Calls;
    std::vector<IRewardedVideoListener*> m_Listeners;
    std::vector<Event> m_Pending;
};
} // namespace AdKit
