#pragma once

// The screen in pixels as the touch tables and the mouse measure it: the screen manager's size, or,
// before there is one, the main touch view's (one point a pixel).
struct ScreenPixelSize
{
    int width = 0;
    int height = 0;
};

ScreenPixelSize GetScreenPixelSize();
