#pragma once

#include <cstdint>

// Draws a movie frame's GL texture over a view of a framebuffer: the view cleared to the background, the
// picture centred by the scaling mode (0 its own size, 1 fitted, 2 filling, 3 stretched). False, with
// only the background drawn, when there is no frame.
bool DrawVideoFrame(intptr_t texture, int width, int height, unsigned framebuffer, int viewWidth, int viewHeight,
                    const float background[4], int scalingMode);
