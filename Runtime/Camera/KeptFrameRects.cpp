/*
 * Turns boxes, opaque quads and pixel offsets into whole-pixel rectangles and projections on the
 * target. ScreenRect errs outward, so a redraw misses nothing a box touches, while OpaqueInside
 * errs inward, so nothing visible is taken for hidden. MergeRects then trades a little extra area
 * for fewer rectangles, and ShiftProjection moves a drawing by whole pixels. The functions share
 * no changing state, and matrices are read column by column, with x, y, z, w in consecutive
 * floats.
 */
#include "Runtime/Camera/KeptFrameRects.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace keptframe
{
namespace
{
// More rectangles than this are merged: each costs a pass over the objects it touches, but a union of
// far-apart sparkles redraws every layer stacked between them, which costs far more.
constexpr size_t kMaxRects = 16;

// A box on the screen, in pixels: its least and greatest x and y.
struct PixelBox
{
    float x0, y0, x1, y1;
};

// The pixels whose centres lie inside a box.
PixelRect CentresInside(const PixelBox& b, int width, int height)
{
    // Pixel i has its centre at i + 0.5, so a box from 2.3 to 5.6 gives ceil(1.8) = 2 and
    // floor(5.1) + 1 = 6: pixels 2 to 5. Clamping comes before the cast because converting an
    // out-of-range float to int is undefined.
    PixelRect r;
    r.x0 = std::max(0, int(std::ceil(std::max(b.x0 - 0.5f, -1.0f))));
    r.y0 = std::max(0, int(std::ceil(std::max(b.y0 - 0.5f, -1.0f))));
    r.x1 = std::min(width, int(std::floor(std::min(b.x1 - 0.5f, float(width)))) + 1);
    r.y1 = std::min(height, int(std::floor(std::min(b.y1 - 0.5f, float(height)))) + 1);
    return r;
}
} // namespace

PixelRect ScreenRect(const AABB& box, const Matrix4x4f& worldToClip, int width, int height)
{
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (int corner = 0; corner < 8; ++corner)
    {
        const float x = box.m_Center.x + ((corner & 1) ? box.m_Extent.x : -box.m_Extent.x);
        const float y = box.m_Center.y + ((corner & 2) ? box.m_Extent.y : -box.m_Extent.y);
        const float z = box.m_Center.z + ((corner & 4) ? box.m_Extent.z : -box.m_Extent.z);
        const float* m = worldToClip.GetPtr();
        const float cx = m[0] * x + m[4] * y + m[8] * z + m[12];
        const float cy = m[1] * x + m[5] * y + m[9] * z + m[13];
        const float cw = m[3] * x + m[7] * y + m[11] * z + m[15];
        // At or behind the camera plane the divide by w would mirror or blow up the corner, so the
        // whole target is taken. The negated test catches NaN too.
        if (!(cw > 1e-6f))
            return {0, 0, width, height};
        const float px = (cx / cw * 0.5f + 0.5f) * float(width);
        const float py = (cy / cw * 0.5f + 0.5f) * float(height);
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
    // Corners that came out NaN leave the starting bounds inverted, which the first two tests
    // catch. The limits keep later casts to int in range.
    if (!(minX <= maxX) || !(minY <= maxY) || maxX < -1e6f || minX > 1e6f || maxY < -1e6f || minY > 1e6f)
        return {0, 0, width, height};
    PixelRect r;
    // A span from 10.4 to 20.2 becomes 9 to 22, end excluded. A box wholly off the target ends up
    // with x1 <= x0 or y1 <= y0, which is Empty.
    r.x0 = std::max(0, int(std::floor(std::max(minX, -2.0f))) - 1);
    r.y0 = std::max(0, int(std::floor(std::max(minY, -2.0f))) - 1);
    r.x1 = std::min(width, int(std::ceil(std::min(maxX, float(width) + 2.0f))) + 1);
    r.y1 = std::min(height, int(std::ceil(std::min(maxY, float(height) + 2.0f))) + 1);
    return r;
}

void MergeRects(std::vector<PixelRect>& rects)
{
    // The pair searches below grow at least with the square of the count, so a long list collapses
    // to one rectangle.
    if (rects.size() > 256)
    {
        PixelRect all = rects[0];
        for (const PixelRect& r : rects)
            all = all.Union(r);
        rects.assign(1, all);
        return;
    }
    // A grown rectangle may now touch one it was already compared with, so passes repeat until
    // none merges.
    for (bool merged = true; merged;)
    {
        merged = false;
        // A pair merges when the area the union adds is at most a quarter of the union. Two 10x10
        // squares side by side add 0 and merge; a 10x100 and a 100x10 forming an L add 9000 of
        // 11000 and stay apart.
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                if (rects[i].Touches(rects[j]) &&
                    4 * (rects[i].Union(rects[j]).Area() - rects[i].Area() - rects[j].Area()) <= rects[i].Union(rects[j]).Area())
                {
                    rects[i] = rects[i].Union(rects[j]);
                    rects.erase(rects.begin() + std::ptrdiff_t(j));
                    merged = true;
                    // The erase moved the next rectangle into slot j, so that slot is tested
                    // again.
                    --j;
                }
    }
    while (rects.size() > kMaxRects)
    {
        size_t bestI = 0, bestJ = 1;
        int64_t bestGrowth = INT64_MAX;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
            {
                // Negative when the two overlap, since the shared part is counted twice.
                const int64_t growth = rects[i].Union(rects[j]).Area() - rects[i].Area() - rects[j].Area();
                if (growth < bestGrowth)
                    bestGrowth = growth, bestI = i, bestJ = j;
            }
        rects[bestI] = rects[bestI].Union(rects[bestJ]);
        // bestJ is greater than bestI, so the erase leaves the merged rectangle in place.
        rects.erase(rects.begin() + std::ptrdiff_t(bestJ));
    }
}

bool OpaqueInside(const RenderObjectData& ro, const Matrix4x4f& worldToClip, int width, int height, PixelRect& inside)
{
    static const int colorID = FastPropertyName().Init("_Color");
    BaseRenderer::OpaqueCover cover;
    if (ro.material == nullptr || ro.material->GetColor(colorID).a != 1.0f || !ro.node->renderer->GetOpaqueCover(cover) ||
        cover.vertexCount != 4 || cover.indexCount != 6)
        return false;
    const float* w = ro.node->worldMatrix.GetPtr();
    const float* m = worldToClip.GetPtr();
    float xs[4], ys[4];
    PixelBox c{1e30f, 1e30f, -1e30f, -1e30f};
    for (uint32_t v = 0; v < 4; ++v)
    {
        float p[3], q[3];
        std::memcpy(p, cover.positions + size_t(v) * cover.stride, sizeof p);
        for (int k = 0; k < 3; ++k)
            q[k] = w[k] * p[0] + w[4 + k] * p[1] + w[8 + k] * p[2] + w[12 + k];
        // There is no divide by w, so this is the screen position only under a projection that
        // gives w = 1, an orthographic one.
        xs[v] = (m[0] * q[0] + m[4] * q[1] + m[8] * q[2] + m[12] + 1.0f) * 0.5f * float(width);
        ys[v] = (m[1] * q[0] + m[5] * q[1] + m[9] * q[2] + m[13] + 1.0f) * 0.5f * float(height);
        c.x0 = std::min(c.x0, xs[v]), c.x1 = std::max(c.x1, xs[v]);
        c.y0 = std::min(c.y0, ys[v]), c.y1 = std::max(c.y1, ys[v]);
    }
    // Each corner on a corner of the box round them: a rectangle along the screen's axes.
    for (uint32_t v = 0; v < 4; ++v)
        if ((std::fabs(xs[v] - c.x0) > 0.01f && std::fabs(xs[v] - c.x1) > 0.01f) ||
            (std::fabs(ys[v] - c.y0) > 0.01f && std::fabs(ys[v] - c.y1) > 0.01f))
            return false;
    constexpr float kIn = 0.02f;
    // An edge at 10.5 runs through the centre of pixel 10; moved in to 10.52, it leaves that pixel
    // out.
    inside = CentresInside({c.x0 + kIn, c.y0 + kIn, c.x1 - kIn, c.y1 - kIn}, width, height);
    return !inside.Empty();
}

void ShiftProjection(const float* projection, int sx, int sy, int width, int height, float* shifted)
{
    // Clip space is 2 units wide, so 100 pixels of 800 are 0.25. Adding that times the w row makes
    // the shift survive the divide by w.
    const float tx = 2.0f * float(sx) / float(width), ty = 2.0f * float(sy) / float(height);
    for (int c = 0; c < 4; ++c)
    {
        shifted[4 * c] = projection[4 * c] + tx * projection[4 * c + 3];
        shifted[4 * c + 1] = projection[4 * c + 1] + ty * projection[4 * c + 3];
        shifted[4 * c + 2] = projection[4 * c + 2];
        shifted[4 * c + 3] = projection[4 * c + 3];
    }
}
} // namespace keptframe
