#pragma once

// A camera that fills the screen by itself keeps what it drew in a texture of its own. The next frame
// draws again only the rectangles where a renderer moved, changed, came or went, and copies the
// texture to the screen: a still scene costs one copy instead of every layer it stacks. A camera
// moved across the screen by whole pixels moves the kept pixels with it and draws again only what came
// into view, what changed, and what moved with the camera where nothing solid in front of it hides it.

#include <cstdint>

struct RenderLoop;
struct ActiveLights;
struct KeptFrame;

// Draws the camera's lists (clear included) through its kept frame; false, having drawn nothing, when
// the camera does not qualify or the frame changed nearly everywhere: the caller then draws as usual.
bool DrawThroughKeptFrame(RenderLoop& loop, const ActiveLights* lights, bool linear);
// Gives back the kept texture.
void DeleteKeptFrame(KeptFrame* frame);

// What the last frames of a camera did, for tests.
struct KeptFrameStats
{
    bool kept = false;       // the frame was drawn through the kept texture
    bool scrolled = false;   // the kept pixels moved with the camera by whole pixels
    int redrawnRects = 0;    // rectangles drawn again
    int64_t redrawnPixels = 0;
};
KeptFrameStats GetKeptFrameStats(const RenderLoop& loop);
