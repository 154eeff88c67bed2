#pragma once

// What the session program's screen mode measures: frame times, the share of the process's processor
// time the rasteriser threads take, and a plain OpenGL ES baseline that draws the screen's visible sprites
// once each.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SpriteRenderer;

namespace PlaySessionMeasure
{
// Median, 99th percentile and longest of frame times (milliseconds).
struct FrameStats
{
    double median = 0;
    double p99 = 0;
    double longest = 0;
};
FrameStats Summarize(std::vector<double> milliseconds);

// Processor time (nanoseconds) of the whole process, and of its rasteriser threads.
struct ProcessorTimes
{
    uint64_t process = 0;
    uint64_t rasteriser = 0;
};
ProcessorTimes ReadProcessorTimes();

// A sprite's rectangle on the screen, in pixels from the bottom left.
struct ScreenRect
{
    float x0, y0, x1, y1;
    // the renderer's game object, for the dump of what covers the screen most
    std::string name;
};
// Every sprite renderer in the scene as the on-screen cameras that see its layer show it, clipped to
// the screen (width x height pixels); the ones off the screen are left out.
std::vector<ScreenRect> VisibleSpriteRects(int width, int height);
// The object's name and its sprite's (an animation's frame number left out): the groups the counts go by,
// so that the maze's pieces show layer by layer (floor, walls, wall edges...).
std::string GroupNameOf(::SpriteRenderer& renderer);
// The rectangles' area over the screen's: how many times each pixel is drawn on average, at the least.
double SpriteOverdraw(const std::vector<ScreenRect>& rects, int width, int height);
// Prints the names whose rectangles cover most of the screen, summed by name.
void PrintLargestSprites(const std::vector<ScreenRect>& rects, int width, int height);

// The overdraw counted while the screen is held (a mean over the frames), and of a frame its cameras draw
// whole (their kept frames drawn again and copied), with the fragments a pixel of that frame each group
// of sprite renderers of one group draws (the largest groups by their rectangles) and the canvases draw,
// found by drawing the frame without them.
struct CountedOverdraw
{
    bool counted = false;
    double held = 0, heldAbove2 = 0, heldAbove4 = 0; // fragments a pixel; shares of pixels (0 to 1)
    double whole = 0, wholeAbove2 = 0, wholeAbove4 = 0;
    std::vector<std::pair<std::string, double>> groups;
};
// Counts with the frame function running one frame of the session, heldFrames of them, then a few more
// for the whole frame and each group; the scene is left as it was.
CountedOverdraw CountOverdraw(const std::function<void()>& frame, int heldFrames, int width, int height,
                              std::size_t groups);
void PrintCountedGroups(const CountedOverdraw& counted);

// Draws the rectangles with one textured, blended draw call a frame into the screen's own frame
// buffer, presented the way the player presents (its present hook is taken off for good), and
// returns each frame's time; empty when the program could not be made.
std::vector<double> RunPlainBaseline(const std::vector<ScreenRect>& rects, int width, int height, int frames);
} // namespace PlaySessionMeasure
