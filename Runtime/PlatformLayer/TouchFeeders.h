#pragma once

// Sources that post touches of their own once a frame, just before the touch tables are published (the
// scripted source of tests and play sessions). Each hears the input frame about to be published.

#include <cstdint>

class ITouchFeeder
{
public:
    virtual ~ITouchFeeder() = default;
    virtual void FeedTouches(uint32_t inputFrame) = 0;
};

// Feeders are fed in the order they were added; adding one twice adds it once.
void AddTouchFeeder(ITouchFeeder* feeder);
void RemoveTouchFeeder(ITouchFeeder* feeder);
void FeedTouchFeeders();
