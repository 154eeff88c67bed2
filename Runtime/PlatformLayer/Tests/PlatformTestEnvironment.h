#pragma once

#include <map>
#include <vector>

#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/Player/InputEvent.h"

// An input part that keeps what the platform layer writes, and a GUI part that keeps the queued events;
// both installed while alive, with fresh touch tables and mouse state.
class RecordingPlatformInput : public IInput
{
public:
    void SetKeyState(int code, bool down) override
    {
        keys[code] = down;
        ++keyChanges;
    }
    void SetMousePosition(float x, float y) override
    {
        mouse[0] = x;
        mouse[1] = y;
    }
    void SetMouseDelta(float x, float y) override
    {
        delta[0] = x;
        delta[1] = y;
    }
    bool GetSimulateMouseWithTouches() override { return simulate; }
    bool Key(int code) const
    {
        auto it = keys.find(code);
        return it != keys.end() && it->second;
    }

    std::map<int, bool> keys;
    int keyChanges = 0;
    float mouse[2] = {-1, -1};
    float delta[2] = {0, 0};
    bool simulate = true;
};

class RecordingPlatformGUI : public IGUI
{
public:
    void QueueEvent(const InputEvent& event) override { events.push_back(event); }
    std::vector<InputEvent> events;
};

// Starts the engine once for the module's tests: foundation, object model (with the manager context),
// streaming, the player and the platform layer.
void StartPlatformEngineForTests();
// The screen the touches are measured against: the screen manager's size when the engine made one.
void SetTestScreenSize(int width, int height);

struct PlatformInputRecorders
{
    RecordingPlatformInput input;
    RecordingPlatformGUI gui;
    PlatformInputRecorders();
    ~PlatformInputRecorders();
};
