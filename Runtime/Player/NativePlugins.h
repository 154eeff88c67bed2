#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"

// A native rendering plugin: two callbacks this player does not call, and its render-event callback.
struct NativePluginRecord
{
    void (*callback0)();
    void (*callback1)();
    void (*renderEvent)(int32_t eventID);
};
// The table of plugins (empty in this player).
DynamicArray<NativePluginRecord>& GetNativePlugins();
// Hands a render event to every plugin, each call bracketed by the device's plugin steps; nothing
// without a device.
void CallPluginRenderEvents(int32_t eventID);
