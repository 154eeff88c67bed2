#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// Small services of the core for the scripting interface and the engine modules.

// The shader property id of a script string's text; -1 for a null string.
int ScriptingPropertyToID(ScriptingStringPtr name);

// One queued GUI input event. Owns a copy of its command name.
struct InputEvent
{
    int32_t type = 11;
    float mousePosition[2] = {0, 0}; // pixels, y from the top of the screen
    float delta[2] = {0, 0};
    int32_t button = 0;
    int32_t modifiers = 0;
    float floatValue = 0;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;
    char* commandName = nullptr;

    InputEvent() = default;
    InputEvent(const InputEvent& other);
    // Copies first, then frees the old name, so that assigning an event to itself keeps its name.
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();
    // Replaces the command name with a copy (null clears it).
    void SetCommandName(const char* name);
};

// Makes every position unique (first occurrence kept, in order of first occurrence) and rewrites the
// indices to match; remap gets the new index of every old vertex. False when nothing was welded.
bool WeldVertices(DynamicArray<Vector3f>& positions, DynamicArray<uint16_t>& indices, DynamicArray<uint16_t>& remap);

// A native rendering plugin: two callbacks this player does not call, and its render-event callback.
struct NativePluginRecord
{
    void (*callback0)();
    void (*callback1)();
    void (*renderEvent)(int32_t eventID);
};
// The table of plugins (empty in this player).
DynamicArray<NativePluginRecord>& GetNativePlugins();
// Hands a render event to every plugin, bracketed by the device's plugin operations.
void CallPluginRenderEvents(int32_t eventID);
// The device's bracketing of plugin calls, filled by the graphics module (empty: no device).
struct PluginDeviceHooks
{
    void* (*getRealGfxDevice)();
    void (*beforePluginEvent)(void* device); // device operation 3
    void (*afterPluginEvent)(void* device);  // device operation 4
};
void SetPluginDeviceHooks(const PluginDeviceHooks& hooks);

// The platform code of this player (8) and its device type (1).
int32_t GetRuntimePlatform();
int32_t GetDeviceType();
// Whether the platform code is one of the web players (never here).
bool IsWebPlayerPlatform(int32_t platform);
