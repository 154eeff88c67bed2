/*
 * Turns the alpha of a pixel block into closed outlines that run along pixel corners. Trace has
 * BuildCornerBitmap mark the corners of the solid pixels, then FindNextPath walks one boundary
 * after another and ErasePath flips its inside, which exposes the holes for later walks. Two
 * bitmaps carry this state: the working one is used up by the search, while the reference one
 * stays as Begin set it and tells outer boundaries from holes. Simplification waits until all
 * paths are gathered, since the automatic detail is computed from them together.
 */
#include "Runtime/Sprites/SpriteOutlineTracer.h"

#include <algorithm>
#include <cmath>

namespace
{
// The walk's neighbour order as (dx, dy).
const int kNeighbourX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// Starts at -x and turns through -y, +x and +y, which is counter-clockwise with row 0 at the
// bottom. ContourDirectionCode's result indexes both tables, so their order must stay in step with
// it.
const int kNeighbourY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

struct Corner
{
    int x, y;
    bool operator==(const Corner& o) const { return x == o.x && y == o.y; }
};

// Tries the eight neighbours of current in turn, beginning at the direction code of the last step,
// and takes the first set one. False means that the step has no code or that the corner stands
// alone.
bool NextContourPoint(const Bitmap& bitmap, Corner previous, Corner current, Corner& next)
{
    int code = ContourDirectionCode(previous.x, previous.y, current.x, current.y);
    if (code < 0)
        return false;
    for (int k = 0; k < 8; ++k)
    {
        int direction = (code + k) % 8;
        Corner candidate{current.x + kNeighbourX[direction], current.y + kNeighbourY[direction]};
        if (bitmap.Get(candidate.x, candidate.y))
        {
            next = candidate;
            return true;
        }
    }
    return false;
}

// 0x39D55555: the weight of the net area in the automatic detail.
const float kAutomaticDetailWeight = 0.000406901f;
} // namespace

// Bits are packed without padding between rows, so a row may start in mid-word: at width 5, (2, 6)
// is bit 32, the first of the second word. Negative sizes count as 0.
Bitmap::Bitmap(int width, int height) : m_Width(std::max(width, 0)), m_Height(std::max(height, 0))
{
    m_Words.assign((size_t(m_Width) * size_t(m_Height) + 31) / 32, 0u);
}

// Outside reads as clear, which lets the contour walk probe past the border without checks of its
// own.
bool Bitmap::Get(int x, int y) const
{
    if (!Inside(x, y))
        return false;
    size_t bit = size_t(x) + size_t(y) * size_t(m_Width);
    return (m_Words[bit >> 5] >> (bit & 31)) & 1u;
}

void Bitmap::Set(int x, int y)
{
    if (!Inside(x, y))
        return;
    size_t bit = size_t(x) + size_t(y) * size_t(m_Width);
    m_Words[bit >> 5] |= 1u << (bit & 31);
}

void Bitmap::Clear(int x, int y)
{
    if (!Inside(x, y))
        return;
    size_t bit = size_t(x) + size_t(y) * size_t(m_Width);
    m_Words[bit >> 5] &= ~(1u << (bit & 31));
}

void Bitmap::Toggle(int x, int y)
{
    if (!Inside(x, y))
        return;
    size_t bit = size_t(x) + size_t(y) * size_t(m_Width);
    m_Words[bit >> 5] ^= 1u << (bit & 31);
}

// Finds the lowest row first and the lowest x within it, so everything before the result is clear;
// FindNextPath relies on this to start its walk.
bool Bitmap::FindFirstSet(int& x, int& y) const
{
    for (size_t word = 0; word < m_Words.size(); ++word)
    {
        // Needed for more than speed: __builtin_ctz is undefined for 0.
        if (m_Words[word] == 0)
            continue;
        size_t bit = word * 32 + size_t(__builtin_ctz(m_Words[word]));
        x = int(bit % size_t(m_Width));
        y = int(bit / size_t(m_Width));
        return true;
    }
    return false;
}

Bitmap BuildCornerBitmap(const uint8_t* pixels, int width, int height, int alphaTolerance, int radius)
{
    // A block of w x h pixels has (w + 1) x (h + 1) corners.
    Bitmap corners(width + 1, height + 1);
    if (width <= 0 || height <= 0)
        return corners;
    size_t count = size_t(width) * size_t(height);
    std::vector<bool> solid(count);
    for (size_t i = 0; i < count; ++i)
        solid[i] = int(pixels[i * 4 + 3]) > alphaTolerance;

    if (radius != 0)
    {
        // City-block distance to the nearest solid pixel, in two sweeps.
        std::vector<uint32_t> distance(count);
        // Larger than any distance within the block, which is at most width + height - 2.
        const uint32_t far = uint32_t(width) + uint32_t(height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                size_t i = size_t(y) * width + x;
                if (solid[i])
                {
                    distance[i] = 0;
                    continue;
                }
                uint32_t d = far;
                if (y > 0)
                    d = std::min(d, distance[i - width] + 1);
                if (x > 0)
                    d = std::min(d, distance[i - 1] + 1);
                distance[i] = d;
            }
        // The first sweep carried distances from lower x and y; this one must run the other way,
        // so that the neighbours it reads are already final. In a row of five with only x = 3
        // solid, the first sweep leaves 6 6 6 0 1 and this one 3 2 1 0 1; radius 1 then makes x =
        // 2 to 4 solid.
        for (int y = height - 1; y >= 0; --y)
            for (int x = width - 1; x >= 0; --x)
            {
                size_t i = size_t(y) * width + x;
                uint32_t d = distance[i];
                if (y + 1 < height)
                    d = std::min(d, distance[i + width] + 1);
                if (x + 1 < width)
                    d = std::min(d, distance[i + 1] + 1);
                distance[i] = d;
            }
        for (size_t i = 0; i < count; ++i)
            solid[i] = distance[i] <= uint32_t(radius);
    }

    // Neighbouring pixels share corners, so a hole of a single pixel disappears: the solid pixels
    // around it set all four of its corners.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (solid[size_t(y) * width + x])
            {
                corners.Set(x, y);
                corners.Set(x + 1, y);
                corners.Set(x, y + 1);
                corners.Set(x + 1, y + 1);
            }
    return corners;
}

void SpriteOutlineTracer::Trace(const uint8_t* pixels, int width, int height, float detail, int alphaTolerance,
                                bool holeDetection, int radius, float offset)
{
    Begin(BuildCornerBitmap(pixels, width, height, alphaTolerance, radius));

    float netArea = 0;
    Boundary boundary;
    while (FindNextPath(boundary))
    {
        bool hole = boundary.sign == OutlinePath::kHole;
        if (hole && !holeDetection)
            continue;
        // In automatic mode, a hole under a quarter of the block is left filled: in a 64 x 64
        // block, one below 1024. Skipping is possible here because FindNextPath has already erased
        // it, and its area stays out of netArea.
        if (hole && detail < 0 && boundary.area < float(width) * float(height) * 0.25f)
            continue;
        m_Paths.emplace_back(boundary.points, width, height, boundary.sign, boundary.area, offset);
        netArea += hole ? -boundary.area : boundary.area;
    }

    // Must precede Simplify, as it counts the points the paths still have.
    if (detail < 0)
        detail = CalculateAutomaticDetail(m_Paths, kAutomaticDetailWeight, netArea);
    for (OutlinePath& path : m_Paths)
    {
        path.Simplify(detail);
        for (OutlinePoint& p : path.points)
        {
            p.x = std::floor(p.x + 0.5f);
            p.y = std::floor(p.y + 0.5f);
        }
    }
}

void SpriteOutlineTracer::Begin(const Bitmap& corners)
{
    m_Paths.clear();
    m_Reference = corners;
    m_Working = corners;
}

bool SpriteOutlineTracer::FindNextPath(Boundary& boundary)
{
    for (;;)
    {
        int x, y;
        if (!m_Working.FindFirstSet(x, y))
            return false;
        // A corner set in the working bitmap but clear in the reference was switched on by an
        // earlier ErasePath, so it lies in a hole.
        char sign = m_Reference.Get(x, y) ? OutlinePath::kOuter : OutlinePath::kHole;

        // A boundary visits each corner a bounded number of times; the cap keeps a malformed walk finite.
        const size_t maxSteps = size_t(m_Working.GetWidth()) * size_t(m_Working.GetHeight()) * 4 + 8;
        std::vector<Vector2f> points;
        // The corner to the left is clear, as FindFirstSet returned the first one in its row, so
        // the walk can begin as if it had come from there.
        Corner start{x, y}, current = start, previous{x - 1, y};
        float area = 0;
        for (size_t step = 0; step < maxSteps; ++step)
        {
            points.emplace_back(float(current.x), float(current.y));
            Corner next;
            if (!NextContourPoint(m_Working, previous, current, next))
                break;
            // One shoelace term per step; the closing step is added before the loop ends. The sign
            // of the sum gives the direction of the walk.
            area += (float(current.x) * float(next.y) - float(next.x) * float(current.y)) * 0.5f;
            if (next == start)
                break;
            previous = current;
            current = next;
        }
        // Comes before the size test, or a boundary that is too small would be found again without
        // end, and before the reversal, because erasing depends on the walk's order and its start
        // corner.
        ErasePath(points);
        if (std::fabs(area) < 4)
            continue;
        // Outer paths end up with positive area and holes with negative, so under the non-zero
        // winding rule a hole cancels the outline around it.
        if ((sign == OutlinePath::kOuter && area < 0) || (sign == OutlinePath::kHole && area > 0))
            std::reverse(points.begin(), points.end());
        boundary.points.swap(points);
        boundary.sign = sign;
        boundary.area = std::fabs(area);
        return true;
    }
}

// Flips the inside of the boundary in the working bitmap, row by row against the column of its first
// point, so that an outer boundary leaves its holes set to be found next.
void SpriteOutlineTracer::ErasePath(const std::vector<Vector2f>& points)
{
    size_t n = points.size();
    if (n == 0)
        return;
    int anchor = int(points[0].x);
    int lastRow = int(points[n - 1].y);
    size_t i = 0;
    while (i < n)
    {
        int column = int(points[i].x);
        int row = int(points[i].y);
        size_t j = i + 1;
        // Points in one row count as a single crossing: the largest x when coming from a lower
        // row, the smallest when coming from a higher one.
        for (; j < n && int(points[j].y) == row; ++j)
        {
            int x = int(points[j].x);
            if ((x > column && lastRow < row) || (x < column && lastRow > row))
                column = x;
        }
        int from = std::min(column, anchor), to = std::max(column, anchor);
        // Spans flipped twice cancel out. With the anchor at 2, a crossing at 8 flips 2 to 7 and
        // one at 4 flips 2 and 3 back, which leaves 4 to 7.
        for (int x = from; x < to; ++x)
            m_Working.Toggle(x, row);
        // The walk only touches this row and returns to the one it came from, which is no
        // crossing, so the flip is undone.
        if (j < n && lastRow != row && lastRow == int(points[j].y))
            for (int x = from; x < to; ++x)
                m_Working.Toggle(x, row);
        lastRow = row;
        i = j;
    }
    // The boundary's own corners are cleared whatever the flips did to them, so the search cannot
    // start on them again.
    for (const Vector2f& p : points)
        m_Working.Clear(int(p.x), int(p.y));
}

// Unites the boxes stored in the paths; without a path, bounds is left untouched.
bool SpriteOutlineTracer::GetBounds(Rectf& bounds) const
{
    if (m_Paths.empty())
        return false;
    float minX = m_Paths[0].minX, minY = m_Paths[0].minY, maxX = m_Paths[0].maxX, maxY = m_Paths[0].maxY;
    for (const OutlinePath& path : m_Paths)
    {
        minX = std::min(minX, path.minX);
        minY = std::min(minY, path.minY);
        maxX = std::max(maxX, path.maxX);
        maxY = std::max(maxY, path.maxY);
    }
    bounds = Rectf(minX, minY, maxX - minX, maxY - minY);
    return true;
}

// An outer path counts its points less two, a hole a flat 2. More area per counted point lowers
// the result: one outer path of 256 points and area 4096 gives 1 - 0.000406901 * 4096 / 254, about
// 0.993.
float CalculateAutomaticDetail(const std::vector<OutlinePath>& paths, float k, float netArea)
{
    float count = 0;
    for (const OutlinePath& path : paths)
        count += path.sign == OutlinePath::kHole ? 2.0f : float(path.points.size()) - 2.0f;
    // Also keeps the division below from meeting 0, as with no paths.
    if (count <= 0)
        return 1;
    float value = 1 - k * netArea / count;
    return value < 0 ? 0 : std::min(1.0f, value);
}
