/*
 * Keeps an ordered list of feeder pointers it does not own and passes each one the current input
 * frame number.
 */
#include "Runtime/PlatformLayer/TouchFeeders.h"

#include <algorithm>
#include <vector>

#include "Runtime/PlatformLayer/TouchInput.h"

namespace
{
std::vector<ITouchFeeder*>& Feeders()
{
    static std::vector<ITouchFeeder*> feeders;
    return feeders;
}
} // namespace

void AddTouchFeeder(ITouchFeeder* feeder)
{
    if (std::find(Feeders().begin(), Feeders().end(), feeder) == Feeders().end())
        Feeders().push_back(feeder);
}

void RemoveTouchFeeder(ITouchFeeder* feeder)
{
    Feeders().erase(std::remove(Feeders().begin(), Feeders().end(), feeder), Feeders().end());
}

void FeedTouchFeeders()
{
    const uint32_t frame = GetInputFrameCount();
    // Walks a copy, so feeders may add or remove during the pass; one removed midway is still
    // called and must stay alive.
    const std::vector<ITouchFeeder*> feeders = Feeders();
    for (ITouchFeeder* feeder : feeders)
        feeder->FeedTouches(frame);
}
