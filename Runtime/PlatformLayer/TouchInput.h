#pragma once

// The engine's touch tables. Touch events only write a working table; once a frame UpdateTouchPhases
// settles the phases, publishes a snapshot that scripts read for the whole frame, and derives the mouse
// from it. Main thread only; fixed tables, no allocation per touch.

#include <cstdint>

#include "Runtime/ModuleInterfaces/InputInterface.h"

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

inline constexpr int kMaxTouches = 128;

// A view that delivers touches: its identity and its size in points.
struct TouchView
{
    const void* id = nullptr;
    float width = 0;
    float height = 0;
};

// One platform touch as an event reports it: its identity (stable while the finger is down), the view
// it is in, its phase, its location and previous location in that view (points, y from the top), its
// tap count and timestamp (seconds).
struct PlatformTouch
{
    const void* identity = nullptr;
    const TouchView* view = nullptr;
    int phase = kTouchBegan;
    float location[2] = {0, 0};
    float previousLocation[2] = {0, 0};
    int tapCount = 1;
    double timestamp = 0;
};

// One slot of a table: the script-visible touch, then the table's bookkeeping.
struct TouchSlot
{
    TouchRecord touch;
    const void* nativeTouch = nullptr; // null: a free slot; never dereferenced
    uint32_t frame = 0;
    float timestamp = 0;
    int32_t pendingPhase = 0; // an end held back when it came in the frame of the begin
};

// The main view, in which touches of views of the main-view set are measured.
void SetMainTouchView(const TouchView* view);
const TouchView* GetMainTouchView();

// One touch event: the changed touches and every touch of the event (identities).
void ProcessTouchEvents(const PlatformTouch* touches, int count, const void* const* allTouches, int allCount);
// The frame step: settles and publishes, advances the input frame, then synthesizes the mouse.
void UpdateTouchPhases();

// Current published touches; GetTouch counts current slots in slot order.
uint32_t GetTouchCount();
bool GetTouch(uint32_t index, TouchRecord& touch);
// Published slots still down (neither ended nor cancelled), whatever frame they were published in.
uint32_t GetActiveTouchCount();

// Mode 0: the view's touches are ignored; mode 1: measured in the main view; other modes: neither.
void RegisterViewForTouches(const void* view, int mode);
void UnregisterViewForTouches(const void* view);

void ResetTouches();
// After graphics start: input frame 1 and empty tables.
void ResetInputState();
void ShutdownTouches();
uint32_t GetInputFrameCount();
