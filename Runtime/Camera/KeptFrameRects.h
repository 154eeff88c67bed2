#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

struct AABB;
class Matrix4x4f;
struct RenderObjectData;

// The geometry of the kept frame's rectangles: where on the target a box or an opaque inside lies, how
// changed rectangles are merged, and the projection that draws a piece of the ring where it lies.
namespace keptframe
{
// Pixels [x0, x1) x [y0, y1) of the target, bottom-left origin.
struct PixelRect
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    int64_t Area() const { return Empty() ? 0 : int64_t(x1 - x0) * int64_t(y1 - y0); }
    bool Overlaps(const PixelRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool Touches(const PixelRect& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    PixelRect Union(const PixelRect& o) const
    {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
};

// The pixels a box can touch, a pixel wider on each side for the rasteriser's rounding; the whole
// target when part of it is behind the camera.
PixelRect ScreenRect(const AABB& box, const Matrix4x4f& worldToClip, int width, int height);

// Merges touching rectangles whose union adds little to them (an overlap drawn twice costs less than the
// corner of an L drawn once more), then the closest pairs down to the most a frame redraws.
void MergeRects(std::vector<PixelRect>& rects);

// Where an object surely hides what lies behind it: the pixels whose centres its opaque inside covers, a
// sprite's under a tint of alpha 1 that is one rectangle along the screen's axes (a fiftieth of a pixel
// in from its edges, for the rounding of its corners here and in the rasteriser); false where it has none.
bool OpaqueInside(const RenderObjectData& ro, const Matrix4x4f& worldToClip, int width, int height, PixelRect& inside);

// The projection that puts the screen's pixel (x, y) at the target's (x + sx, y + sy).
void ShiftProjection(const float* projection, int sx, int sy, int width, int height, float* shifted);
} // namespace keptframe
