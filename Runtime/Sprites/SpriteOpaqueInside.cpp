#include "Runtime/Sprites/SpriteOpaqueInside.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace
{
struct Edge
{
    float ax, ay, bx, by;
};

// The mesh's outline: the edges of its triangles that no other triangle shares, in texel space.
std::vector<Edge> BoundaryEdges(const SpriteOpaqueInsideRequest& request)
{
    const std::vector<SpriteVertex>& vertices = *request.meshVertices;
    const std::vector<uint16_t>& indices = *request.meshIndices;
    std::map<std::pair<uint16_t, uint16_t>, int> uses;
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        for (int k = 0; k < 3; ++k)
        {
            uint16_t a = indices[t + size_t(k)], b = indices[t + size_t((k + 1) % 3)];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    const Vector4f& uv = request.uvTransform;
    std::vector<Edge> edges;
    for (const auto& [edge, count] : uses)
    {
        if (count != 1 || edge.second >= vertices.size())
            continue;
        const Vector3f& a = vertices[edge.first].pos;
        const Vector3f& b = vertices[edge.second].pos;
        edges.push_back({uv.x * a.x + uv.y, uv.z * a.y + uv.w, uv.x * b.x + uv.y, uv.z * b.y + uv.w});
    }
    return edges;
}

// Whether the segment meets the closed box (Liang-Barsky clipping).
bool SegmentMeetsBox(const Edge& e, float x0, float y0, float x1, float y1)
{
    float t0 = 0, t1 = 1;
    const float dx = e.bx - e.ax, dy = e.by - e.ay;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {e.ax - x0, x1 - e.ax, e.ay - y0, y1 - e.ay};
    for (int i = 0; i < 4; ++i)
    {
        if (p[i] == 0)
        {
            if (q[i] < 0)
                return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

// The largest rectangle of set cells (x, y, width, height); area 0 when none is set.
void LargestRectangle(const std::vector<uint8_t>& cells, int w, int h, int& rx, int& ry, int& rw, int& rh)
{
    rx = ry = rw = rh = 0;
    std::vector<int> heights(size_t(w) + 1, 0), stack;
    int64_t best = 0;
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
            heights[size_t(x)] = cells[size_t(y) * size_t(w) + size_t(x)] ? heights[size_t(x)] + 1 : 0;
        stack.clear();
        for (int x = 0; x <= w; ++x)
        {
            const int height = x < w ? heights[size_t(x)] : 0;
            while (!stack.empty() && heights[size_t(stack.back())] >= height)
            {
                const int top = heights[size_t(stack.back())];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                const int64_t area = int64_t(top) * (x - left);
                if (area > best)
                {
                    best = area;
                    rx = left, rw = x - left, rh = top, ry = y - top + 1;
                }
            }
            stack.push_back(x);
        }
    }
}
} // namespace

void BuildSpriteOpaqueInside(const uint8_t* pixels, int textureWidth, int textureHeight,
                             const SpriteOpaqueInsideRequest& request)
{
    std::vector<SpriteVertex>& outVertices = *request.outVertices;
    std::vector<uint16_t>& outIndices = *request.outIndices;
    outVertices.clear();
    outIndices.clear();
    const Vector4f& uv = request.uvTransform;
    if (pixels == nullptr || request.meshVertices == nullptr || request.meshIndices == nullptr || uv.x == 0 || uv.z == 0)
        return;
    int x0, y0, x1, y1;
    CalculateSpritePixelRect(textureWidth, textureHeight, request.rect, x0, y0, x1, y1);
    const int w = x1 - x0, h = y1 - y0;
    if (w < 3 || h < 3)
        return;
    // A texel as a bilinear sample reads it, (x, y) from the rectangle's corner: the texture's own beside
    // the rectangle, and past the texture's edge the one its wrap mode reads.
    auto opaque = [&](int x, int y) {
        int tx = x0 + x, ty = y0 + y;
        if (tx < 0 || tx >= textureWidth || ty < 0 || ty >= textureHeight)
        {
            if (request.wrapMode == kSpriteTextureClamp)
                tx = std::clamp(tx, 0, textureWidth - 1), ty = std::clamp(ty, 0, textureHeight - 1);
            else if (request.wrapMode == kSpriteTextureRepeat)
                tx = (tx % textureWidth + textureWidth) % textureWidth, ty = (ty % textureHeight + textureHeight) % textureHeight;
            else
                return false;
        }
        return pixels[(size_t(ty) * size_t(textureWidth) + size_t(tx)) * 4 + 3] == 255;
    };

    // Texels whose 3 x 3 neighbourhood is opaque: a bilinear sample within half a texel of such a texel
    // reads none but them. The rectangle's outer texels count too, by what lies beside them.
    std::vector<uint8_t> cells(size_t(w) * size_t(h), 0);
    const int stride = w + 2;
    std::vector<uint8_t> rowOpaque(size_t(stride) * size_t(h + 2));
    for (int y = -1; y <= h; ++y)
        for (int x = -1; x <= w; ++x)
            rowOpaque[size_t(y + 1) * size_t(stride) + size_t(x + 1)] = opaque(x, y) ? 1 : 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            bool all = true;
            for (int dy = 0; dy <= 2 && all; ++dy)
                for (int dx = 0; dx <= 2 && all; ++dx)
                    all = rowOpaque[size_t(y + dy) * size_t(stride) + size_t(x + dx)] != 0;
            cells[size_t(y) * size_t(w) + size_t(x)] = all ? 1 : 0;
        }

    // ... and which the mesh covers with a margin: no outline edge comes near the texel and its centre
    // is inside (an odd number of outline edges to its right). An edge along the rectangle's own side
    // has the mesh on the texel's side only: it bounds the texels beside it without cutting them.
    const std::vector<Edge> edges = BoundaryEdges(request);
    const float margin = 1.0f / 64.0f;
    const auto alongSide = [&](const Edge& e) {
        const auto at = [margin](float a, float b, int side) {
            return std::fabs(a - float(side)) < margin && std::fabs(b - float(side)) < margin;
        };
        return at(e.ax, e.bx, x0) || at(e.ax, e.bx, x1) || at(e.ay, e.by, y0) || at(e.ay, e.by, y1);
    };
    std::vector<const Edge*> band;
    for (int y = 0; y < h; ++y)
    {
        const float by0 = float(y0 + y) - margin, by1 = float(y0 + y + 1) + margin;
        band.clear();
        for (const Edge& e : edges)
            if (std::max(e.ay, e.by) >= by0 && std::min(e.ay, e.by) <= by1)
                band.push_back(&e);
        for (int x = 0; x < w; ++x)
        {
            uint8_t& cell = cells[size_t(y) * size_t(w) + size_t(x)];
            if (!cell)
                continue;
            const float bx0 = float(x0 + x) - margin, bx1 = float(x0 + x + 1) + margin;
            const float cx = float(x0 + x) + 0.5f, cy = float(y0 + y) + 0.5f;
            int crossings = 0;
            for (const Edge* e : band)
            {
                if (!alongSide(*e) && SegmentMeetsBox(*e, bx0, by0, bx1, by1))
                {
                    crossings = -1;
                    break;
                }
                if ((e->ay > cy) != (e->by > cy) && e->ax + (cy - e->ay) / (e->by - e->ay) * (e->bx - e->ax) > cx)
                    ++crossings;
            }
            if (crossings < 0 || crossings % 2 == 0)
                cell = 0;
        }
    }

    for (int r = 0; r < kMaxOpaqueInsideRects; ++r)
    {
        int rx, ry, rw, rh;
        LargestRectangle(cells, w, h, rx, ry, rw, rh);
        if (int64_t(rw) * rh < kMinOpaqueInsideTexels)
            break;
        for (int y = ry; y < ry + rh; ++y)
            std::fill_n(cells.begin() + std::ptrdiff_t(size_t(y) * size_t(w) + size_t(rx)), rw, uint8_t(0));
        const float X0 = float(x0 + rx), X1 = float(x0 + rx + rw), Y0 = float(y0 + ry), Y1 = float(y0 + ry + rh);
        const uint16_t base = uint16_t(outVertices.size());
        for (int corner = 0; corner < 4; ++corner)
        {
            const float X = (corner & 1) ? X1 : X0, Y = (corner & 2) ? Y1 : Y0;
            outVertices.push_back(SpriteVertex{Vector3f((X - uv.y) / uv.x, (Y - uv.w) / uv.z, 0), Vector2f(0, 0)});
        }
        for (uint16_t i : {0, 1, 2, 2, 1, 3})
            outIndices.push_back(uint16_t(base + i));
    }
}
