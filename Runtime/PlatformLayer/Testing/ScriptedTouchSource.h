#pragma once

// Touches posted by frame, for tests and scripted play sessions. Positions are screen pixels with y
// from the top (the source's view is the screen, one point a pixel). Scheduled touches are posted just
// before the touch tables of that frame are published; each frame's touches go out as one event, in
// the order they were added, with every finger down as the event's touches.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/PlatformLayer/TouchFeeders.h"
#include "Runtime/PlatformLayer/TouchInput.h"

struct ScriptedTouch
{
    int finger = 0; // any number naming one finger while it is down
    int phase = kTouchBegan;
    float x = 0;
    float y = 0;
    int tapCount = 1;
};

class ScriptedTouchSource : public ITouchFeeder
{
public:
    // A source over a view of the given size; it registers itself as a feeder and its view as the main
    // view (the previous main view comes back with its destruction).
    ScriptedTouchSource(float width, float height);
    ~ScriptedTouchSource() override;

    // Frames count from the source's creation: frame 0 is the next one published.
    void At(uint32_t frame, const ScriptedTouch& touch);
    // Posts one touch event now (between frames), as a platform event would come.
    void Post(const std::vector<ScriptedTouch>& touches);
    // The timestamp of the coming events, in seconds (advances by 1/60 every frame unless set).
    void SetTime(double seconds) { m_Time = seconds; }
    // The identity a finger's touch has while it is down (for the view tests).
    const TouchView& GetView() const { return m_View; }
    // Posts into another view (a registered one, or an unregistered view of the given id).
    void SetEventView(const TouchView* view) { m_EventView = view; }

    void FeedTouches(uint32_t inputFrame) override;

private:
    struct Finger
    {
        float last[2] = {0, 0};
        char identity = 0; // its address is the touch's identity
    };

    TouchView m_View;
    const TouchView* m_EventView = nullptr;
    const TouchView* m_PreviousMainView = nullptr;
    uint32_t m_FirstFrame = 0;
    bool m_Started = false;
    double m_Time = 0;
    std::multimap<uint32_t, ScriptedTouch> m_Schedule;
    std::map<int, Finger*> m_Down;
    std::vector<Finger*> m_Fingers;
};
