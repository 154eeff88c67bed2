#pragma once

#include <vector>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Vector2.h"

class Sprite;

// A set of closed polygons; each path's closing edge from its last point back to the first is implied.
class Polygon2D
{
public:
    typedef DynamicArray<Vector2f> Path;

    Polygon2D() { Reset(); }

    // One path: the square of side 2 around the origin.
    void Reset();
    void SetPathCount(int count);
    // Replaces one path with a copy of the points; on an empty set, index 0 first makes an empty path.
    void SetPath(int index, const Vector2f* points, int count);

    int GetPathCount() const { return int(m_Paths.size()); }
    const Path& GetPath(int index) const { return m_Paths[index]; }
    Path& GetPath(int index) { return m_Paths[index]; }
    int GetPointCount(int index) const { return int(m_Paths[index].size()); }
    // Replaces the paths by the sprite's traced outline, moved by the offset.
    void GenerateFromSprite(const Sprite* sprite, Vector2f offset, float detail, int alphaTolerance, bool holeDetection);
    // Adds the offset to every point of every path.
    void Translate(Vector2f offset);

    static const char* GetTypeString() { return "Polygon2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }

private:
    std::vector<Path> m_Paths;
};
