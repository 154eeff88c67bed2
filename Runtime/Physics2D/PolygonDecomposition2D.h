#pragma once

#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"

class Polygon2D;

// True when Box2D's polygon construction takes the points: 3 to 8 of them, at least 3 left after
// welding points closer than 0.05, a convex hull of 3 or more with no edge of zero length, and a
// positive finite area.
bool ValidatePolygon2D(const Vector2f* points, int count);

// The convex parts of a decomposition, in the tessellator's order.
struct ConvexDecomposition2D
{
    std::vector<std::vector<Vector2f>> polygons;
    bool partsDropped = false; // some tessellated part was refused by the validation
};

// The paths (points mapped through the matrix into body space) tessellated with the odd winding rule
// and merged into convex polygons of at most 8 vertices. A path with a non-finite point or one farther
// than 1000000 from the origin contributes nothing.
void DecomposePolygon2D(const Polygon2D& polygon, const Matrix4x4f& matrix, ConvexDecomposition2D& out);
