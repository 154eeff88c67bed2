#pragma once

#include <vector>

#include "Runtime/Math/Vector2.h"

// One point of a traced outline; the cost fields belong to the simplifier.
struct OutlinePoint
{
    float x = 0, y = 0;
    float normalX = 0, normalY = 0;
    int cornerSign = 0;       // +1: dents into the solid area, -1: sticks out of it
    float accumulatedCost = 0; // area already added around the point by earlier removals
    float removalCost = 0;     // area the removal of the point adds; below 0: not removable
    float pushDistance = 0;    // how far a convex removal pushes the two neighbours outward

    OutlinePoint() = default;
    OutlinePoint(float x_, float y_) : x(x_), y(y_) {}
    Vector2f Position() const { return Vector2f(x, y); }
    Vector2f Normal() const { return Vector2f(normalX, normalY); }
};

// One traced boundary of a pixel block, in pixel units of that block.
class OutlinePath
{
public:
    static constexpr char kOuter = '+';
    static constexpr char kHole = '-';

    // Builds the path from a traced staircase: its points are cut into straight pieces and pushed
    // `offset` pixels along their normals.
    OutlinePath(const std::vector<Vector2f>& staircase, int width, int height, char sign, float area, float offset);

    // Removes the share `detail` of the polygon's points (0: at most one, 1: down to four or five) by
    // removals that only ever grow the solid area; an outer path is then clipped to its box.
    void Simplify(float detail);
    // Does the segment a-b cross an edge of the current points? Edges that share an end point with the
    // segment are not counted, nor the edges that start or end at point `ignoredPoint`.
    bool SegmentIntersects(Vector2f a, Vector2f b, int ignoredPoint = -1) const;
    void ClipToBounds();
    void ComputeVertexNormal(int index);
    void UpdateBounds();

    std::vector<OutlinePoint> points;
    int width, height;
    char sign;
    float area;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::vector<OutlinePoint> polygon; // the points right after polygonizing: every simplification starts here
    std::vector<int> workList;

private:
    void Polygonize(float offset);
    void SplitStretch(int first, int last, std::vector<int>& kept) const;
    void ComputeCornerSign(int index);
    void ComputeConcaveCost(int index);
    void ComputeConvexCost(int index);
    int FindCheapestVertex() const;
    bool RemoveCheapestVertex();
    int Wrap(int index) const;
};

// The direction code (0..7, in the tracer's neighbour order) of the neighbour that follows `previous`
// around `current`; -1 when the two are equal.
int ContourDirectionCode(int previousX, int previousY, int currentX, int currentY);
