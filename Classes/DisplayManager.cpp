/*
 * Keeps the records of the external screens and takes each from connecting through presenting to
 * teardown. Connecting makes no GL surface; the first question about a screen's size, buffers or
 * resolution does, and Present passes over screens that have none. A new resolution is noted at
 * once but applied at the end of that screen's next present. The GL objects are freed by
 * Disconnect and DestroyAll, not by the destructor.
 */
#include "Classes/DisplayManager.h"

#include <string>

#include "Platform/EGL/EGLDisplayContext.h"
#include "Foundation/Logging/LogMessage.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/PlatformLayer/DeferredScriptEvents.h"
#include "Runtime/PlatformLayer/PlatformLayer.h"
#include "Runtime/PlatformLayer/ScreenState.h"

DisplayManager::~DisplayManager()
{
    // Without a context the GL names are gone with it; only the records go.
    m_Connections.clear();
}

int DisplayManager::Connect(int width, int height)
{
    auto connection = std::make_unique<DisplayConnection>();
    // Numbers are not reused, so a handle kept after its screen has gone finds nothing instead of
    // a later screen.
    connection->handle = m_NextHandle++;
    connection->screenWidth = float(width);
    connection->screenHeight = float(height);
    // A windowed run shows the screen in a window of its own from the start; it stays black until the
    // engine draws to the screen.
    const std::string title = "Corlith screen " + std::to_string(connection->handle);
    connection->window = CreateScreenWindow(width, height, title.c_str());
    if (connection->window != 0)
        PrintConsole("External screen %d shown in a window (%dx%d)\n", connection->handle, width, height);
    m_Connections.push_back(std::move(connection));
    // The local pointer is empty after the move, so the handle is read back from the list.
    return m_Connections.back()->handle;
}

int DisplayManager::ScreenDidConnect(int width, int height)
{
    const int handle = Connect(width, height);
    ZanthUpdateDisplayList();
    return handle;
}

void DisplayManager::Disconnect(int handle)
{
    for (size_t i = 0; i < m_Connections.size(); ++i)
    {
        DisplayConnection& connection = *m_Connections[i];
        if (connection.handle != handle)
            continue;
        if (connection.surface)
        {
            // The engine finishes its work on the screen and lets its cameras go before the buffers do.
            ZanthScreenDidDisconnect(connection.surface->engineColorBuffer, connection.surface->engineDepthBuffer);
            DestroySurfaceGLES(*connection.surface);
        }
        if (connection.window != 0)
            DestroyScreenWindow(connection.window);
        // This destroys the record that the reference above names and shifts the later indexes, so
        // the loop cannot go on. The display list is rebuilt afterwards, when the screen is no
        // longer counted.
        m_Connections.erase(m_Connections.begin() + long(i));
        ZanthUpdateDisplayList();
        return;
    }
}

DisplayConnection* DisplayManager::Find(int handle) const
{
    // The vector holds pointers, so a record stays at its address while other screens come and go;
    // the result is valid until its own screen is disconnected.
    for (const std::unique_ptr<DisplayConnection>& connection : m_Connections)
        if (connection->handle == handle)
            return connection.get();
    return nullptr;
}

void DisplayManager::EnsureDisplayIsInited(DisplayConnection& connection)
{
    if (connection.surface && connection.surface->systemFB != 0)
        return;
    if (!connection.surface)
    {
        connection.surface = std::make_unique<ZanthDisplaySurfaceGLES>();
        connection.surface->api = GetSelectedRenderingAPI();
    }
    RenderingSurfaceParams params;
    params.msaaSampleCount = 0;
    // A size of -1 asks for the screen's own size, so a 1920 x 1080 screen starts with a 1920 x
    // 1080 target.
    params.renderWidth = -1;
    params.renderHeight = -1;
    params.use32bitColor = ZanthUse32BitDisplayBuffer();
    params.use24bitDepth = ZanthUse24BitDepthBuffer();
    RecreateSurfaceGLES(*connection.surface, params, connection.screenWidth, connection.screenHeight);
}

void DisplayManager::GetDisplaySystemSize(int handle, int& width, int& height)
{
    // Zeros are the answer for an unknown handle and also for 0, since the main screen has no
    // record here.
    width = height = 0;
    DisplayConnection* connection = Find(handle);
    if (connection == nullptr)
        return;
    EnsureDisplayIsInited(*connection);
    width = int(connection->surface->systemWidth);
    height = int(connection->surface->systemHeight);
}

void DisplayManager::GetDisplayRenderingBuffers(int handle, void** color, void** depth)
{
    // Either pointer may be null when the caller wants just one buffer.
    if (color != nullptr)
        *color = nullptr;
    if (depth != nullptr)
        *depth = nullptr;
    DisplayConnection* connection = Find(handle);
    if (connection == nullptr)
        return;
    EnsureDisplayIsInited(*connection);
    if (color != nullptr)
        *color = connection->surface->engineColorBuffer;
    if (depth != nullptr)
        *depth = connection->surface->engineDepthBuffer;
}

void DisplayManager::SetDisplayRenderingResolution(int handle, int width, int height)
{
    if (handle == 0)
    {
        // The main screen's resolution is the screen manager's request.
        ZanthRequestRenderingResolution(width, height);
        return;
    }
    DisplayConnection* connection = Find(handle);
    if (connection == nullptr)
        return;
    EnsureDisplayIsInited(*connection);
    // The present buffers keep their size until Present rebuilds them; a second request before
    // that replaces the first.
    connection->requestedWidth = float(width);
    connection->requestedHeight = float(height);
    connection->needRecreateSurface = true;
}

void DisplayManager::Present()
{
    for (const std::unique_ptr<DisplayConnection>& connection : m_Connections)
    {
        if (!connection->surface)
            continue;
        ZanthDisplaySurfaceGLES& surface = *connection->surface;
        // Only the main screen takes screenshots; an external screen has no window of its own here.
        PreparePresentGLES(surface, nullptr, nullptr);
        // Shown before the rebuild below, which may replace the buffers behind this frame.
        if (connection->window != 0)
            PresentScreenWindow(connection->window, surface.systemFB, int(surface.systemWidth), int(surface.systemHeight));
        if (!connection->needRecreateSurface)
            continue;
        RenderingSurfaceParams params;
        // Sample count and formats are taken from the surface as it stands, so the request does
        // not alter them.
        params.msaaSampleCount = surface.msaaSamples;
        params.renderWidth = int(connection->requestedWidth);
        params.renderHeight = int(connection->requestedHeight);
        params.use32bitColor = surface.use32bitColor != 0;
        params.use24bitDepth = surface.use24bitDepth != 0;
        RecreateSurfaceGLES(surface, params, connection->screenWidth, connection->screenHeight);
        connection->needRecreateSurface = false;
        // The size really chosen is written back: a request of -1 x -1 on a 1280 x 720 screen
        // leaves 1280 x 720 here.
        connection->requestedWidth = float(surface.targetWidth);
        connection->requestedHeight = float(surface.targetHeight);
    }
}

void DisplayManager::DestroyAll()
{
    // Unlike Disconnect, this neither tells the engine that a screen has gone nor rebuilds the
    // display list.
    for (const std::unique_ptr<DisplayConnection>& connection : m_Connections)
    {
        if (connection->surface)
            DestroySurfaceGLES(*connection->surface);
        if (connection->window != 0)
            DestroyScreenWindow(connection->window);
    }
    m_Connections.clear();
}
