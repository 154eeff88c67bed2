#pragma once

// The screens beside the main one: each external screen has a connection with its own surface record,
// made the first time the engine asks for the screen (its size, buffers or resolution); in a windowed
// run it also gets a window of its own, which shows what the screen presents. Screens come
// from the "-screens WxH,..." switch and from tests; handle 0 is the main screen, which the application
// controller's own record serves.

#include <memory>
#include <vector>

#include "Classes/DisplaySurface.h"

struct DisplayConnection
{
    int handle = 0;
    float screenWidth = 0;
    float screenHeight = 0;
    // A rendering resolution waits for the next present; (-1, -1) until one is asked for.
    bool needRecreateSurface = false;
    float requestedWidth = -1;
    float requestedHeight = -1;
    std::unique_ptr<ZanthDisplaySurfaceGLES> surface;
    // Its own window in a windowed run (0: none, the screen stays off-screen).
    int window = 0;
};

class DisplayManager
{
public:
    ~DisplayManager();
    // A screen there at launch: registered without surfaces. Answers its handle.
    int Connect(int width, int height);
    // A screen connected while running: registered, and the engine rebuilds its display list.
    int ScreenDidConnect(int width, int height);
    // A screen gone: the engine lets go of its buffers first, then its surfaces are freed and the engine
    // rebuilds its display list.
    void Disconnect(int handle);
    // Main screen included.
    int GetDisplayCount() const { return 1 + int(m_Connections.size()); }
    bool IsDisplayAvailable(int handle) const { return handle == 0 || Find(handle) != nullptr; }
    DisplayConnection* Find(int handle) const;
    // Screens in the order they connected, the main one (0) first; -1 past the end.
    int GetDisplayHandle(int index) const
    {
        return index == 0 ? 0 : index > 0 && index <= int(m_Connections.size()) ? m_Connections[size_t(index - 1)]->handle : -1;
    }
    // The engine's questions about an external screen (the first makes its surfaces).
    void GetDisplaySystemSize(int handle, int& width, int& height);
    void SetDisplayRenderingResolution(int handle, int width, int height);
    // The engine render surfaces the screen's cameras draw into (null for an unknown screen).
    void GetDisplayRenderingBuffers(int handle, void** color, void** depth);
    // After the main display presented: every external screen with surfaces presents, then applies a
    // resolution asked for since its last present.
    void Present();
    // Frees every external screen's surfaces (the context is still current).
    void DestroyAll();

private:
    void EnsureDisplayIsInited(DisplayConnection& connection);
    std::vector<std::unique_ptr<DisplayConnection>> m_Connections;
    int m_NextHandle = 1;
};
