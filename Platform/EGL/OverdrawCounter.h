#pragma once

// A debug mode that counts what a frame really draws: while it is on, every draw call made through the GL
// function table is made a second time into a stencil buffer of the counter's own, which adds one at each
// pixel the call rasterises (the call's own program, viewport, scissor and culling; no depth test, no
// colour). A colour blit counts one at each pixel it writes. Presenting the main surface ends the frame:
// the buffer is read back, summed and cleared. A render texture of the screen's size (a kept frame) counts
// at the same pixels as the screen, so a pixel redrawn in it and copied to the screen counts both.
// Clears are not counted; fragments a program discards (alpha testing) are not either. Off, nothing is
// wrapped and nothing costs. One GL thread; while a GLCallTrace is alive start and stop the counter inside
// it.
//
// The environment setting "ZANTH_COUNT_OVERDRAW=1" switches it on when the main context is made and logs
// each frame's figures.

#include <cstdint>

struct OverdrawFigures
{
    // The screen the frame was counted for, in pixels.
    int width = 0;
    int height = 0;
    // Every fragment counted, in the screen and in targets outside it.
    uint64_t fragments = 0;
    // Pixels of the screen by how many times they were drawn; the last counts 255 or more.
    uint32_t pixelsDrawn[256] = {};

    double FragmentsPerPixel() const;
    // The share (0 to 1) of the screen's pixels drawn more than that many times.
    double ShareDrawnMoreThan(int times) const;
};

// Starts counting from the next draw, on the current context; false (logged) when the context cannot
// read stencil back. Starting twice starts once.
bool StartCountingOverdraw();
// Puts the GL function table back and frees the counter's buffer.
void StopCountingOverdraw();
bool IsCountingOverdraw();
// Ends the frame counted so far: its figures become the last frame's and counting starts again at zero.
// PresentMainSurface calls it.
void FinishOverdrawFrame();
// The figures of the last frame finished, and how many frames were finished since counting started.
const OverdrawFigures& GetLastOverdrawFrame();
int GetCountedOverdrawFrames();
// "ZANTH_COUNT_OVERDRAW": unset or "0" off, "1" on; anything else is logged and leaves it off.
bool OverdrawCountingAskedByEnvironment();
// Starts counting when the environment asks, logging each frame's figures; the main context calls it once
// it is current.
void StartCountingOverdrawForEnvironment();
