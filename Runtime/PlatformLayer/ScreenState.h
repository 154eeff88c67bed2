#pragma once

// The screen as the shell reports it: the surface's size and orientation, the size the engine renders
// at, and the game's requests, whose shape always follows the orientation (a portrait orientation has no
// wide request, a landscape one no tall request; equal sides fit both).
struct PlatformScreenState
{
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    int width = 0;
    int height = 0;
    int requestedWidth = -1;
    int requestedHeight = -1;
    // 1 portrait, 2 upside down, 3 landscape left, 4 landscape right; requests may be 5 (automatic).
    int orientation = 0;
    int requestedOrientation = 0;
};

bool SizeContradictsOrientation(int width, int height, int orientation);
// A resolution request: stored as asked when a side is 0 or less, else turned to fit the requested
// orientation (the current one under automatic rotation).
void RequestScreenResolution(PlatformScreenState& state, int width, int height);
void RequestScreenOrientation(PlatformScreenState& state, int orientation);
// The shell's report: the orientation is corrected by the surface's shape, a pending request turned to
// fit it, and the engine's size is the request or the surface.
void SetSurfaceSizeAndOrientation(PlatformScreenState& state, int width, int height, int orientation);
// What the main surface renders at after a rebuild.
void SetRenderedScreenSize(PlatformScreenState& state, int width, int height);

// The process's screen state and the engine entries that read and write it.
PlatformScreenState& GetPlatformScreenState();
void ZanthRequestRenderingResolution(int width, int height);
void ZanthGetRenderingResolution(int& width, int& height);
void ZanthGetScreenSize(int& width, int& height);
