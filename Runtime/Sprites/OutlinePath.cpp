/*
 * Turns the pixel staircase of a contour into a polygon and then thins it out vertex by vertex.
 * The constructor straightens and offsets the staircase, takes the bounds and stores the result in
 * polygon; Simplify starts from that copy, so it can be called repeatedly. Each round computes
 * normals, corner signs and costs for the vertices in workList, removes the cheapest one and
 * leaves its changed neighbours in workList for the next round. Inward corners are removed by
 * joining their neighbours, outward ones by pushing the neighbours out so that the corner stays
 * covered. Outer contours are clipped to the bounds at the end.
 */
#include "Runtime/Sprites/OutlinePath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
float Cross(Vector2f a, Vector2f b) { return a.x * b.y - a.y * b.x; }
float Dot(Vector2f a, Vector2f b) { return a.x * b.x + a.y * b.y; }
float Length(Vector2f a) { return std::sqrt(a.x * a.x + a.y * a.y); }

int32_t FloatBits(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Within ten units in the last place of each other (same sign assumed).
bool NearlyEqualUlps(float a, float b)
{
    // Neighbouring floats of one sign have consecutive bit patterns, so the difference counts
    // representable steps. It is taken in 64 bits because it could overflow 32.
    int64_t difference = int64_t(FloatBits(a)) - int64_t(FloatBits(b));
    return difference >= -10 && difference <= 10;
}

// The unit normal of the edge from a to b, or zero for an edge too short to have one.
Vector2f EdgeNormal(Vector2f a, Vector2f b)
{
    Vector2f d = a - b;
    float length = Length(d);
    if (length <= 1e-5f)
        return Vector2f(0, 0);
    // The normal points to the right of the direction of travel with y up: from (0,0) to (4,0) it
    // is (0,-1). That is outward for a counterclockwise contour.
    return Vector2f(-d.y / length, d.x / length);
}
} // namespace

int ContourDirectionCode(int previousX, int previousY, int currentX, int currentY)
{
    // Codes go round in steps of 45 degrees: +x is 1, +x+y is 2, +y is 3, and so on to -y as 7 and
    // +x-y as 0. Polygonize relies on this to find neighbouring directions. No movement lands on
    // the middle entry, -1.
    static const int kCodes[9] = {0, 1, 2, 7, -1, 3, 6, 5, 4};
    int ex = previousX - currentX;
    int ey = previousY - currentY;
    int index = (ex > 0 ? 7 : ex < 0 ? 1 : 4) - (ey > 0 ? 1 : ey < 0 ? -1 : 0);
    return kCodes[index];
}

OutlinePath::OutlinePath(const std::vector<Vector2f>& staircase, int width_, int height_, char sign_, float area_,
                         float offset)
    : width(width_), height(height_), sign(sign_), area(area_)
{
    points.reserve(staircase.size());
    for (Vector2f p : staircase)
        points.emplace_back(p.x, p.y);
    Polygonize(offset);
    // The bounds are taken after the offset, and the copy last, so Simplify starts from the offset
    // polygon.
    UpdateBounds();
    polygon = points;
}

int OutlinePath::Wrap(int index) const
{
    int n = int(points.size());
    // The remainder of a negative index is negative in C++: with 10 points, -1 stays -1 and
    // becomes 9. There must be at least one point.
    index %= n;
    return index < 0 ? index + n : index;
}

void OutlinePath::Polygonize(float offset)
{
    int n = int(points.size());
    // Too few points for a polygon; they stay as they are, without the offset.
    if (n < 3)
        return;

    // Cut the staircase where it stops running in one direction or its diagonal neighbour.
    std::vector<int> breaks{0};
    int base = -1;
    bool seen[8] = {};
    int seenCount = 0;
    for (int i = 1; i <= n; ++i)
    {
        const OutlinePoint& from = points[i - 1];
        const OutlinePoint& to = points[i % n];
        int code = ContourDirectionCode(int(from.x), int(from.y), int(to.x), int(to.y));
        if (code < 0)
            continue;
        if (!seen[code])
        {
            seen[code] = true;
            ++seenCount;
        }
        if (base < 0)
        {
            base = code;
            continue;
        }
        // The first step sets the base direction. Steps 1, 2, 1 stay together; a following 0 is
        // also a neighbour of 1 but is the third direction, so it ends the stretch.
        bool neighbouring = code == base || code == (base + 1) % 8 || code == (base + 7) % 8;
        if (!neighbouring || seenCount > 2)
        {
            breaks.push_back(i - 1);
            std::fill(std::begin(seen), std::end(seen), false);
            seenCount = 0;
            base = -1;
        }
    }

    std::vector<int> kept;
    for (size_t b = 0; b < breaks.size(); ++b)
        SplitStretch(breaks[b], b + 1 < breaks.size() ? breaks[b + 1] : 0, kept);

    std::vector<OutlinePoint> straight;
    straight.reserve(kept.size());
    for (int index : kept)
        straight.push_back(points[index]);
    points.swap(straight);

    // All normals are computed before any point moves, since each one reads the positions of both
    // neighbours.
    for (int i = 0; i < int(points.size()); ++i)
        ComputeVertexNormal(i);
    for (OutlinePoint& p : points)
    {
        p.x += offset * p.normalX;
        p.y += offset * p.normalY;
    }
}

// Keeps the ends of a stretch and, recursively, the point farthest from the chord while it is farther
// than half a pixel per unit of the chord's longer side. Iterative: the stack holds the pending ends.
void OutlinePath::SplitStretch(int first, int last, std::vector<int>& kept) const
{
    int n = int(points.size());
    std::vector<int> ends{last};
    while (!ends.empty())
    {
        int end = ends.back();
        // Adjacent points have nothing between them, so the end is accepted and becomes the start
        // of the next piece.
        if (end == first || end == (first + 1) % n)
        {
            kept.push_back(end);
            first = end;
            ends.pop_back();
            continue;
        }
        Vector2f start = points[first].Position();
        Vector2f d = points[end].Position() - start;
        float best = -1;
        int farthest = first;
        for (int k = first;; k = (k + 1) % n)
        {
            Vector2f p = points[k].Position() - start;
            // The cross product is the distance from the chord times the chord's length, which
            // spares a square root for each point.
            float distance = std::fabs(d.x * p.y - d.y * p.x);
            if (distance > best)
            {
                best = distance;
                farthest = k;
            }
            if (k == end)
                break;
        }
        // Dividing by the longer side would give the offset along the shorter axis. For a chord of
        // (8,2), the point (4,2) gives 8*2 - 2*4 = 8, above the limit of 4, so the stretch is
        // split there.
        if (best <= 0.5f * std::max(std::fabs(d.x), std::fabs(d.y)))
        {
            kept.push_back(end);
            first = end;
            ends.pop_back();
            continue;
        }
        // The farthest point is neither end, as both have distance 0, so the pieces keep shrinking
        // and the loop ends.
        ends.push_back(farthest);
    }
}

void OutlinePath::ComputeVertexNormal(int index)
{
    Vector2f p = points[Wrap(index - 1)].Position();
    Vector2f c = points[index].Position();
    Vector2f n = points[Wrap(index + 1)].Position();
    Vector2f sum = EdgeNormal(p, c) + EdgeNormal(c, n);
    float length = Length(sum);
    OutlinePoint& point = points[index];
    // Edges that fold back on each other have opposite normals that cancel out, leaving no
    // direction to normalise.
    if (length <= 1e-5f)
    {
        point.normalX = point.normalY = 0;
        return;
    }
    point.normalX = sum.x / length;
    point.normalY = sum.y / length;
}

void OutlinePath::UpdateBounds()
{
    if (points.empty())
    {
        minX = minY = maxX = maxY = 0;
        return;
    }
    minX = maxX = points[0].x;
    minY = maxY = points[0].y;
    for (const OutlinePoint& p : points)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Offset points may lie outside the image; the bounds may not, and ClipToBounds later cuts the
    // polygon to them.
    auto clampX = [this](float& v) { v = v < 0 ? 0 : v > float(width) ? float(width) : v; };
    auto clampY = [this](float& v) { v = v < 0 ? 0 : v > float(height) ? float(height) : v; };
    clampX(minX);
    clampX(maxX);
    clampY(minY);
    clampY(maxY);
}

void OutlinePath::ComputeCornerSign(int index)
{
    Vector2f p = points[Wrap(index - 1)].Position();
    Vector2f c = points[index].Position();
    Vector2f n = points[Wrap(index + 1)].Position();
    // Positive when C lies left of the line from P to N. With the filled side on the left that is
    // an inward corner, marked 1; an outward one is marked -1.
    float s = Cross(n - p, c - p);
    // A point exactly on the line is decided by the line's direction: P (0,0) and N (4,0) give 4
    // and thus -1, and the reverse gives 1.
    float tieBreak = p.y == n.y ? n.x - p.x : p.y - n.y;
    points[index].cornerSign = (s > 0 || (s == 0 && tieBreak < 0)) ? 1 : -1;
}

void OutlinePath::ComputeConcaveCost(int index)
{
    Vector2f p = points[Wrap(index - 1)].Position();
    Vector2f c = points[index].Position();
    Vector2f n = points[Wrap(index + 1)].Position();
    float d = Cross(n - p, c - p);
    int32_t bits = FloatBits(d);
    OutlinePoint& point = points[index];
    point.pushDistance = 0;
    // The cost is twice the area of the triangle P, C, N that joining P and N would fill: (0,0),
    // (2,1), (4,0) cost 4. A cost of -1 marks a vertex that can't be removed.
    point.removalCost = (d > 0 || d == 0 || (bits > 0 && bits <= 10)) ? d : -1;
}

void OutlinePath::ComputeConvexCost(int index)
{
    // The cost looks two points to either side, which needs five different points.
    if (points.size() < 5)
        return;
    OutlinePoint& point = points[index];
    const OutlinePoint& previous = points[Wrap(index - 1)];
    const OutlinePoint& next = points[Wrap(index + 1)];
    Vector2f p = previous.Position(), c = point.Position(), n = next.Position();
    Vector2f p2 = points[Wrap(index - 2)].Position(), n2 = points[Wrap(index + 2)].Position();
    Vector2f np = previous.Normal(), nn = next.Normal();

    auto refuse = [&point]() {
        point.removalCost = -1;
        point.pushDistance = 0;
    };
    float dot = Dot(np, nn);
    int32_t dotBits = FloatBits(dot);
    // The neighbours can only take over the corner if their normals are less than a right angle
    // apart and not practically the same.
    if (dot < 0 || (dotBits >= 0 && dotBits <= 10) || NearlyEqualUlps(dot, 1.0f))
        return refuse();

    // The push t that puts C on the line through P + t nP and N + t nN.
    float a = Cross(nn, np);
    float b = Cross(nn - np, c - p) - Cross(n - p, np);
    float k = Cross(p - n, c - p);
    float t;
    // With nearly parallel normals the square term vanishes and dividing by a would blow up, so
    // the linear equation b*t = k is solved instead.
    if (std::fabs(a) < 1e-5f)
    {
        if (std::fabs(b) <= 1e-5f)
            return refuse();
        t = k / b;
        if (t <= -1)
            t = -1;
    }
    else
    {
        float discriminant = b * b - 4 * a * k;
        if (discriminant < 0)
            return refuse();
        float q = std::sqrt(discriminant);
        float t1 = (b + q) * 0.5f / a;
        float t2 = (b - q) * 0.5f / a;
        // The smaller push is enough when both roots are positive; otherwise the larger is the
        // only one that can be.
        t = (t1 > 0 && t2 > 0) ? std::min(t1, t2) : std::max(t1, t2);
    }
    if (t < 0)
        return refuse();

    Vector2f pushedP = p + np * t;
    Vector2f pushedN = n + nn * t;
    // Twice the area that the pushed edges add, as four triangles: two beside the pushed P and two
    // beside the pushed N.
    point.removalCost = Cross(pushedP - p2, p - p2) + Cross(c - pushedP, p - pushedP) + Cross(pushedN - c, n - c) +
                        Cross(n2 - pushedN, n - pushedN);
    point.pushDistance = t;
}

int OutlinePath::FindCheapestVertex() const
{
    int cheapest = -1;
    float best = 0;
    for (int i = 0; i < int(points.size()); ++i)
    {
        const OutlinePoint& p = points[i];
        if (p.removalCost < 0)
            continue;
        // Includes what earlier removals passed on to this vertex, so the error doesn't pile up in
        // one place. On a tie the lowest index wins.
        float cost = p.accumulatedCost + p.removalCost;
        if (cheapest < 0 || cost < best)
        {
            cheapest = i;
            best = cost;
        }
    }
    return cheapest;
}

bool OutlinePath::RemoveCheapestVertex()
{
    int n = int(points.size());
    if (n < 5)
        return false;
    // A blocked candidate gets the cost -1 and the search goes on with the next cheapest, so n
    // attempts are enough to try every vertex.
    for (int attempt = 0; attempt < n; ++attempt)
    {
        int i = FindCheapestVertex();
        if (i < 0)
            return false;
        OutlinePoint& c = points[i];
        OutlinePoint& previous = points[Wrap(i - 1)];
        OutlinePoint& next = points[Wrap(i + 1)];
        float cost = c.accumulatedCost + c.removalCost;
        if (c.cornerSign < 0)
        {
            float t = c.pushDistance;
            Vector2f pushedP = previous.Position() + previous.Normal() * t;
            Vector2f pushedN = next.Position() + next.Normal() * t;
            // The edges at C go away with it, so they are not in the way of the new edges.
            if (SegmentIntersects(points[Wrap(i - 2)].Position(), pushedP, i) ||
                SegmentIntersects(pushedP, pushedN, i) || SegmentIntersects(pushedN, points[Wrap(i + 2)].Position(), i))
            {
                c.removalCost = -1;
                continue;
            }
            previous.x = pushedP.x;
            previous.y = pushedP.y;
            next.x = pushedN.x;
            next.y = pushedN.y;
            previous.accumulatedCost += cost;
            next.accumulatedCost += cost;
            // P and N have moved, which also changes the edges at the points beyond them, so all
            // four need new values.
            workList.insert(workList.end(), {Wrap(i - 2), Wrap(i - 1), Wrap(i + 1), Wrap(i + 2)});
        }
        else
        {
            // No point has to be ignored here: the edge P-C starts at the new segment's start and
            // C-N ends at its end, and SegmentIntersects skips both.
            if (SegmentIntersects(previous.Position(), next.Position()))
            {
                c.removalCost = -1;
                continue;
            }
            previous.accumulatedCost += cost;
            next.accumulatedCost += cost;
            workList.insert(workList.end(), {Wrap(i - 1), Wrap(i + 1)});
        }
        points.erase(points.begin() + i);
        // The erase shifts later points down by one. Removing 3 turns the entries 1, 2, 4, 5 into
        // 1, 2, 3, 4. The references to the points above are no longer valid from here on.
        for (int& index : workList)
            if (index > i)
                --index;
        return true;
    }
    return false;
}

void OutlinePath::Simplify(float detail)
{
    detail = std::clamp(detail, 0.0f, 1.0f);
    points = polygon;
    int n = int(points.size());
    int target = int(float(n) * (1 - detail));
    if (n >= 5)
    {
        target = std::max(target, 5);
        workList.resize(n);
        for (int i = 0; i < n; ++i)
            workList[i] = i;
        for (;;)
        {
            // Normals and signs come first for the whole list, because the convex cost in the
            // second loop reads the normals of its neighbours.
            for (int index : workList)
            {
                ComputeVertexNormal(index);
                ComputeCornerSign(index);
            }
            for (int index : workList)
            {
                if (points[index].cornerSign < 0)
                    ComputeConvexCost(index);
                else
                    ComputeConcaveCost(index);
            }
            workList.clear();
            int before = int(points.size());
            if (!RemoveCheapestVertex() || before <= target)
                break;
        }
        workList.clear();
    }
    // Pushing corners outward can carry an outer contour past its bounds.
    if (sign == kOuter)
        ClipToBounds();
}

bool OutlinePath::SegmentIntersects(Vector2f a, Vector2f b, int ignoredPoint) const
{
    int n = int(points.size());
    Vector2f d = b - a;
    for (int k = 1; k <= n; ++k)
    {
        int startIndex = k - 1, endIndex = k % n;
        if (startIndex == ignoredPoint || endIndex == ignoredPoint)
            continue;
        Vector2f start = points[startIndex].Position();
        Vector2f end = points[endIndex].Position();
        // Edges that share an end with the segment in this way meet it there by design and are not
        // counted.
        if (start == a || end == b || start == b || end == a)
            continue;
        Vector2f e = end - start;
        Vector2f w = a - start;
        float denominator = Cross(d, e);
        // Parallel segments are treated as not crossing, even when they overlap on one line.
        if (std::fabs(denominator) < 1e-5f)
            continue;
        // ua and ub are the crossing's positions along the segment and the edge. The segment
        // (0,0)-(4,0) and the edge (2,-1)-(2,3) give 0.5 and 0.25. Touching at an end counts as a
        // crossing.
        double ua = -double(Cross(w, e)) / double(denominator);
        double ub = double(Cross(d, w)) / double(denominator);
        if (ua >= 0 && ua <= 1 && ub >= 0 && ub <= 1)
            return true;
    }
    return false;
}

namespace
{
// One pass of polygon clipping against a half-plane x >= X, x <= X, y >= Y or y <= Y.
template<class Inside, class Crossing>
void ClipAgainst(std::vector<OutlinePoint>& points, Inside inside, Crossing crossing)
{
    std::vector<OutlinePoint> clipped;
    size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
    {
        const OutlinePoint& current = points[i];
        const OutlinePoint& next = points[(i + 1) % n];
        bool currentInside = inside(current), nextInside = inside(next);
        // Entering the half-plane adds the crossing and then the next point, staying inside adds
        // just the next point, and leaving adds just the crossing. The crossing always receives
        // the inside point first.
        if (nextInside)
        {
            if (!currentInside)
                clipped.push_back(crossing(next, current));
            clipped.push_back(OutlinePoint(next.x, next.y));
        }
        else if (currentInside)
            clipped.push_back(crossing(current, next));
    }
    points.swap(clipped);
}

OutlinePoint CrossVertical(const OutlinePoint& in, const OutlinePoint& out, float x)
{
    // One point is inside the limit and the other is not, so their x values differ and the divisor
    // isn't 0. From (2,2) to (-2,4) the slope is -0.5, and the crossing at x = 0 is (0,3).
    float m = (out.y - in.y) / (out.x - in.x);
    return OutlinePoint(x, (in.y - in.x * m) + m * x);
}

OutlinePoint CrossHorizontal(const OutlinePoint& in, const OutlinePoint& out, float y)
{
    float m = (out.y - in.y) / (out.x - in.x);
    // A vertical edge has no finite slope; it crosses at its own x.
    if (std::isinf(m) || std::isnan(m))
        return OutlinePoint(in.x, y);
    return OutlinePoint((y - (in.y - in.x * m)) / m, y);
}
} // namespace

void OutlinePath::ClipToBounds()
{
    // Each of the four passes works on the result of the one before, so a corner outside two
    // limits is cut twice.
    float x0 = minX, x1 = maxX, y0 = minY, y1 = maxY;
    ClipAgainst(points, [x0](const OutlinePoint& p) { return p.x >= x0; },
                [x0](const OutlinePoint& in, const OutlinePoint& out) { return CrossVertical(in, out, x0); });
    ClipAgainst(points, [x1](const OutlinePoint& p) { return p.x <= x1; },
                [x1](const OutlinePoint& in, const OutlinePoint& out) { return CrossVertical(in, out, x1); });
    ClipAgainst(points, [y0](const OutlinePoint& p) { return p.y >= y0; },
                [y0](const OutlinePoint& in, const OutlinePoint& out) { return CrossHorizontal(in, out, y0); });
    ClipAgainst(points, [y1](const OutlinePoint& p) { return p.y <= y1; },
                [y1](const OutlinePoint& in, const OutlinePoint& out) { return CrossHorizontal(in, out, y1); });
}
