/*
 * Gathers platform touch events in a working table and turns it once a frame into the snapshot
 * that the getters read. ProcessTouchEvents frees finished slots, matches touches to slots and
 * sums their movement; UpdateTouchPhases ages the slots that got no event, copies the table and
 * advances the input frame. Each slot carries the frame it was last written in, and that stamp
 * decides whether it starts afresh, settles or counts as current. Finger ids are assigned only by
 * ResetTouches, so a reset has to come before the first event.
 */
#include "Runtime/PlatformLayer/TouchInput.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/PlatformLayer/TouchMouse.h"
#include "Runtime/PlatformLayer/ScreenSize.h"

namespace
{
TouchSlot gWorking[kMaxTouches];
TouchSlot gPublished[kMaxTouches];
uint32_t gWorkingCount = 0;
uint32_t gPublishedCount = 0;
uint32_t gInputFrame = 0;
// Borrowed, not owned: the view must outlive its use here or be replaced through SetMainTouchView.
const TouchView* gMainView = nullptr;
std::set<const void*> gIgnoredViews;
std::set<const void*> gMainViewViews;

bool IsEnd(int phase) { return phase == kTouchEnded || phase == kTouchCanceled; }

// The count is one past the highest occupied slot, not the number of touches: with slots 0 and 3
// in use it is 4, and loops must skip the free slots between.
void RecountWorking()
{
    gWorkingCount = 0;
    for (uint32_t i = kMaxTouches; i-- > 0;)
        if (gWorking[i].nativeTouch != nullptr)
        {
            gWorkingCount = i + 1;
            break;
        }
}

TouchSlot* FindSlot(const void* identity)
{
    for (uint32_t i = 0; i < gWorkingCount; ++i)
    {
        TouchSlot& slot = gWorking[i];
        if (slot.nativeTouch != identity || IsEnd(slot.pendingPhase))
            continue;
        // An end written in this frame is not published yet. A new touch that reuses the identity
        // takes another slot, so the end is not overwritten.
        if (slot.frame >= gInputFrame && IsEnd(slot.touch.phase))
            continue;
        return &slot;
    }
    for (uint32_t i = 0; i < kMaxTouches; ++i)
        if (gWorking[i].nativeTouch == nullptr)
        {
            gWorking[i].nativeTouch = identity;
            gWorkingCount = std::max(gWorkingCount, i + 1);
            return &gWorking[i];
        }
    return nullptr; // all slots taken: the touch is dropped
}

// The frame number advances right after publishing, so a slot stamped 7 is current while
// gInputFrame is 8.
bool IsCurrent(const TouchSlot& slot) { return slot.frame + 1 == gInputFrame; }
} // namespace

void SetMainTouchView(const TouchView* view) { gMainView = view; }

const TouchView* GetMainTouchView() { return gMainView; }

void ProcessTouchEvents(const PlatformTouch* touches, int count, const void* const* allTouches, int allCount)
{
    const uint32_t frame = gInputFrame;
    // Ended slots are freed here, on the next event after their frame, not in the frame step.
    // Until then they stay in the tables with an old stamp, which IsCurrent filters out.
    for (uint32_t i = 0; i < gWorkingCount; ++i)
    {
        TouchSlot& slot = gWorking[i];
        if (slot.frame < frame && slot.nativeTouch != nullptr && IsEnd(slot.touch.phase))
            slot.nativeTouch = nullptr;
    }
    RecountWorking();

    const ScreenPixelSize screen = GetScreenPixelSize();
    for (int t = 0; t < count; ++t)
    {
        const PlatformTouch& touch = touches[t];
        const void* viewId = touch.view != nullptr ? touch.view->id : nullptr;
        if (gIgnoredViews.count(viewId) != 0)
            continue;
        const TouchView* view =
            gMainViewViews.count(viewId) != 0 && gMainView != nullptr ? gMainView : touch.view;
        // A view without size has no pixel positions: the touch is skipped rather than made non-finite.
        if (view == nullptr || !(view->width > 0) || !(view->height > 0))
            continue;
        TouchSlot* slot = FindSlot(touch.identity);
        if (slot == nullptr)
            continue;

        TouchRecord& record = slot->touch;
        const int phase = touch.phase;
        // A begin, or the slot's first event in this frame, restarts the sums; later events of the
        // frame add to them. Only a begin resets the timestamp, so other events measure time from
        // the one before.
        if (phase == kTouchBegan || slot->frame < frame)
        {
            if (phase == kTouchBegan)
                slot->timestamp = float(touch.timestamp);
            record.positionDelta[0] = record.positionDelta[1] = 0;
            record.timeDelta = 0;
            record.tapCount = 0;
            record.phase = phase;
            slot->pendingPhase = 0;
        }
        else if (IsEnd(phase))
        {
            // A touch that begins and ends in frame 5 is published as begun in 5; the held end
            // follows in 6. Overwriting the phase at once would hide the begin from scripts.
            if (record.phase == kTouchBegan)
                slot->pendingPhase = phase;
            else
                record.phase = phase;
        }
        else if (phase == kTouchMoved && record.phase == kTouchStationary)
            record.phase = kTouchMoved;

        // Scales points to screen pixels and flips y to count from the bottom. In a 100 by 200
        // view on a 200 by 400 screen, (25, 50) becomes (50, 300).
        auto toPixels = [&](const float* location, float* pixels) {
            pixels[0] = location[0] / view->width * float(screen.width);
            pixels[1] = (1.0f - location[1] / view->height) * float(screen.height);
        };
        float previous[2];
        toPixels(touch.location, record.position);
        toPixels(touch.previousLocation, previous);
        record.rawPosition[0] = touch.location[0];
        record.rawPosition[1] = touch.location[1];
        record.positionDelta[0] += record.position[0] - previous[0];
        record.positionDelta[1] += record.position[1] - previous[1];
        record.tapCount = touch.tapCount;
        // A timestamp older than the slot's last one adds 0, so timeDelta cannot shrink.
        const float dt = float(touch.timestamp - double(slot->timestamp));
        record.timeDelta = std::max(0.0f, record.timeDelta + std::max(0.0f, dt));
        slot->timestamp = float(std::max(0.0, touch.timestamp));
        slot->frame = frame;
    }

    // A tracked touch absent from the event's full list will get no end of its own, so it is
    // cancelled rather than left down. Slots that already have an end, even a held one, are
    // exempt.
    for (uint32_t i = 0; i < gWorkingCount; ++i)
    {
        TouchSlot& slot = gWorking[i];
        if (slot.nativeTouch == nullptr || IsEnd(slot.touch.phase) || IsEnd(slot.pendingPhase))
            continue;
        if (std::find(allTouches, allTouches + allCount, slot.nativeTouch) != allTouches + allCount)
            continue;
        slot.touch.phase = kTouchCanceled;
        ZANTH_LOG_ERROR("Stale touch detected!");
    }
}

void UpdateTouchPhases()
{
    const uint32_t frame = gInputFrame;
    if (gWorkingCount == 0)
        gPublishedCount = 0;
    else
    {
        auto settles = [frame](const TouchSlot& slot) {
            return slot.nativeTouch != nullptr && slot.frame < frame && !IsEnd(slot.touch.phase);
        };
        // Held ends must be released before the stationary pass: the new stamp makes settles()
        // false, so the second pass does not turn the end into a stationary touch.
        for (uint32_t i = 0; i < gWorkingCount; ++i)
        {
            TouchSlot& slot = gWorking[i];
            if (settles(slot) && slot.pendingPhase != 0)
            {
                slot.touch.phase = slot.pendingPhase;
                slot.pendingPhase = 0;
                slot.touch.positionDelta[0] = slot.touch.positionDelta[1] = 0;
                slot.frame = frame;
            }
        }
        for (uint32_t i = 0; i < gWorkingCount; ++i)
        {
            TouchSlot& slot = gWorking[i];
            if (settles(slot))
            {
                slot.touch.phase = kTouchStationary;
                slot.touch.positionDelta[0] = slot.touch.positionDelta[1] = 0;
                slot.frame = frame;
            }
        }
        gPublishedCount = gWorkingCount;
        std::copy(gWorking, gWorking + gWorkingCount, gPublished);
    }
    // Must come after the copy and before the mouse step, which reads the touches through
    // IsCurrent and would find none under the old number.
    gInputFrame = frame + 1;
    SimulateMouseWithTouches();
}

uint32_t GetTouchCount()
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < gPublishedCount; ++i)
        if (IsCurrent(gPublished[i]))
            ++count;
    return count;
}

// Slots that are not current are skipped in the numbering: if only slots 0 and 2 are current,
// index 1 gives slot 2. When it returns false, the output is left untouched.
bool GetTouch(uint32_t index, TouchRecord& touch)
{
    for (uint32_t i = 0; i < gPublishedCount; ++i)
    {
        if (!IsCurrent(gPublished[i]))
            continue;
        if (index-- == 0)
        {
            touch = gPublished[i].touch;
            return true;
        }
    }
    return false;
}

uint32_t GetActiveTouchCount()
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < gPublishedCount; ++i)
        if (gPublished[i].nativeTouch != nullptr && !IsEnd(gPublished[i].touch.phase))
            ++count;
    return count;
}

void RegisterViewForTouches(const void* view, int mode)
{
    // Removing first keeps a view in at most one set, so registering again with another mode
    // switches it.
    UnregisterViewForTouches(view);
    if (mode == 0)
        gIgnoredViews.insert(view);
    else if (mode == 1)
        gMainViewViews.insert(view);
}

void UnregisterViewForTouches(const void* view)
{
    gIgnoredViews.erase(view);
    gMainViewViews.erase(view);
}

// The published slots keep their contents but are hidden by the zero count. View registrations and
// the main view survive a reset.
void ResetTouches()
{
    gWorkingCount = 0;
    gPublishedCount = 0;
    for (int i = 0; i < kMaxTouches; ++i)
    {
        TouchSlot& slot = gWorking[i];
        slot.touch.fingerId = i;
        slot.nativeTouch = nullptr;
        slot.frame = 0;
        slot.touch.phase = kTouchCanceled;
        slot.pendingPhase = 0;
    }
}

void ResetInputState()
{
    gInputFrame = 1;
    ResetTouches();
}

void ShutdownTouches() { ResetTouches(); }

uint32_t GetInputFrameCount() { return gInputFrame; }
