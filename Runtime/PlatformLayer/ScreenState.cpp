#include "Runtime/PlatformLayer/ScreenState.h"

#include <utility>

#include "Foundation/Logging/LogMessage.h"

namespace
{
bool IsPortrait(int orientation)
{
    return orientation == 1 || orientation == 2;
}

bool IsLandscape(int orientation)
{
    return orientation == 3 || orientation == 4;
}

// A request with a side of 0 or less is no request wherever the state is read.
bool HasRequest(const PlatformScreenState& state)
{
    return state.requestedWidth > 0 && state.requestedHeight > 0;
}

void FitRequest(PlatformScreenState& state, int orientation)
{
    if (state.requestedWidth > 0 && state.requestedHeight > 0 &&
        SizeContradictsOrientation(state.requestedWidth, state.requestedHeight, orientation))
        std::swap(state.requestedWidth, state.requestedHeight);
}
} // namespace

bool SizeContradictsOrientation(int width, int height, int orientation)
{
    return (IsPortrait(orientation) && height < width) || (IsLandscape(orientation) && width < height);
}

void RequestScreenResolution(PlatformScreenState& state, int width, int height)
{
    state.requestedWidth = width;
    state.requestedHeight = height;
    if (width <= 0 || height <= 0)
        return;
    FitRequest(state, state.requestedOrientation == 5 ? state.orientation : state.requestedOrientation);
}

void RequestScreenOrientation(PlatformScreenState& state, int orientation)
{
    state.requestedOrientation = orientation;
    FitRequest(state, orientation);
}

void SetSurfaceSizeAndOrientation(PlatformScreenState& state, int width, int height, int orientation)
{
    state.surfaceWidth = width;
    state.surfaceHeight = height;
    if (IsPortrait(orientation) && height < width)
        orientation = orientation == 1 ? 3 : 4;
    else if (IsLandscape(orientation) && width < height)
        orientation = orientation == 3 ? 2 : 1;
    state.orientation = orientation;
    FitRequest(state, orientation);
    state.width = HasRequest(state) ? state.requestedWidth : width;
    state.height = HasRequest(state) ? state.requestedHeight : height;
}

void SetRenderedScreenSize(PlatformScreenState& state, int width, int height)
{
    state.width = width;
    state.height = height;
}

PlatformScreenState& GetPlatformScreenState()
{
    static PlatformScreenState state;
    return state;
}

void ZanthRequestRenderingResolution(int width, int height)
{
    PrintConsole("Requesting Resolution: %ux%u\n", unsigned(width), unsigned(height));
    RequestScreenResolution(GetPlatformScreenState(), width, height);
}

void ZanthGetRenderingResolution(int& width, int& height)
{
    const PlatformScreenState& state = GetPlatformScreenState();
    width = HasRequest(state) ? state.requestedWidth : state.width;
    height = HasRequest(state) ? state.requestedHeight : state.height;
}

void ZanthGetScreenSize(int& width, int& height)
{
    const PlatformScreenState& state = GetPlatformScreenState();
    width = state.surfaceWidth;
    height = state.surfaceHeight;
}
