/*
 * Keeps the plugin table, created at the first GetNativePlugins call, and passes render events to
 * its records in table order.
 */
#include "Runtime/Player/NativePlugins.h"

#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"

DynamicArray<NativePluginRecord>& GetNativePlugins()
{
    static DynamicArray<NativePluginRecord> plugins(kMemDynamicArray);
    return plugins;
}

void CallPluginRenderEvents(int32_t eventID)
{
    if (!HasGfxDevice())
        return;
    IGfxDevice& device = GetIGfxDevice();
    DynamicArray<NativePluginRecord>& plugins = GetNativePlugins();
    // The size is read anew each turn, so a record appended by a callback is still reached.
    for (size_t i = 0; i < plugins.size(); ++i)
    {
        if (plugins[i].renderEvent == nullptr)
            continue;
        device.BeforePluginEvent();
        plugins[i].renderEvent(eventID);
        device.AfterPluginEvent();
    }
}
