#include "Runtime/PlatformLayer/Testing/ScriptedTouchSource.h"

ScriptedTouchSource::ScriptedTouchSource(float width, float height)
{
    m_View.id = &m_View;
    m_View.width = width;
    m_View.height = height;
    m_PreviousMainView = GetMainTouchView();
    SetMainTouchView(&m_View);
    AddTouchFeeder(this);
}

ScriptedTouchSource::~ScriptedTouchSource()
{
    RemoveTouchFeeder(this);
    SetMainTouchView(m_PreviousMainView);
    for (Finger* finger : m_Fingers)
        delete finger;
}

void ScriptedTouchSource::At(uint32_t frame, const ScriptedTouch& touch) { m_Schedule.emplace(frame, touch); }

void ScriptedTouchSource::Post(const std::vector<ScriptedTouch>& touches)
{
    std::vector<PlatformTouch> changed;
    for (const ScriptedTouch& scripted : touches)
    {
        Finger*& finger = m_Down[scripted.finger];
        const bool began = finger == nullptr;
        if (began)
        {
            // A finger gets a fresh identity every time it lands, as platform touches do.
            finger = new Finger;
            m_Fingers.push_back(finger);
            finger->last[0] = scripted.x;
            finger->last[1] = scripted.y;
        }
        PlatformTouch touch;
        touch.identity = &finger->identity;
        touch.view = m_EventView != nullptr ? m_EventView : &m_View;
        touch.phase = scripted.phase;
        touch.location[0] = scripted.x;
        touch.location[1] = scripted.y;
        touch.previousLocation[0] = finger->last[0];
        touch.previousLocation[1] = finger->last[1];
        touch.tapCount = scripted.tapCount;
        touch.timestamp = m_Time;
        finger->last[0] = scripted.x;
        finger->last[1] = scripted.y;
        changed.push_back(touch);
    }
    std::vector<const void*> all;
    for (const auto& [id, finger] : m_Down)
        all.push_back(&finger->identity);
    ProcessTouchEvents(changed.data(), int(changed.size()), all.data(), int(all.size()));
    for (const ScriptedTouch& scripted : touches)
        if (scripted.phase == kTouchEnded || scripted.phase == kTouchCanceled)
            m_Down.erase(scripted.finger);
}

void ScriptedTouchSource::FeedTouches(uint32_t inputFrame)
{
    if (!m_Started)
    {
        m_Started = true;
        m_FirstFrame = inputFrame;
    }
    const uint32_t frame = inputFrame - m_FirstFrame;
    auto [begin, end] = m_Schedule.equal_range(frame);
    std::vector<ScriptedTouch> touches;
    for (auto it = begin; it != end; ++it)
        touches.push_back(it->second);
    if (!touches.empty())
        Post(touches);
    m_Time += 1.0 / 60.0;
}
