/*
 * Holds and edits a set of closed point loops, filled by hand through path counts and copied
 * points, or taken whole from a sprite's traced outline. A path index must already exist before
 * its points can be set, except index 0 on an empty set.
 */
#include "Runtime/Sprites/Polygon2D.h"

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Sprites/Sprite.h"

void Polygon2D::Reset()
{
    m_Paths.resize(1);
    Path& path = m_Paths[0];
    path = Path(kMemDynamicArray);
    path.reserve(4);
    path.push_back(Vector2f(-1, -1));
    path.push_back(Vector2f(-1, 1));
    path.push_back(Vector2f(1, 1));
    path.push_back(Vector2f(1, -1));
}

void Polygon2D::SetPathCount(int count)
{
    // A negative count empties the set; paths that survive a resize keep their points.
    m_Paths.resize(size_t(count < 0 ? 0 : count), Path(kMemDynamicArray));
}

void Polygon2D::SetPath(int index, const Vector2f* points, int count)
{
    if (index == 0 && m_Paths.empty())
        m_Paths.emplace_back(kMemDynamicArray);
    if (index < 0 || index >= int(m_Paths.size()))
    {
        ZANTH_LOG_ERROR("Failed setting path. Index is out of bounds.");
        return;
    }
    Path& path = m_Paths[index];
    // A count of zero or less leaves the path in place but empty.
    path.assign(points, points + (count > 0 ? count : 0));
}

void Polygon2D::Translate(Vector2f offset)
{
    for (Path& path : m_Paths)
        for (Vector2f& point : path)
            point = point + offset;
}

void Polygon2D::GenerateFromSprite(const Sprite* sprite, Vector2f offset, float detail, int alphaTolerance,
                                   bool holeDetection)
{
    // Without a sprite the set stays empty; the default square does not come back.
    m_Paths.clear();
    if (sprite == nullptr)
        return;
    std::vector<OutlinePoints> paths;
    sprite->GenerateOutline(detail, alphaTolerance, holeDetection, paths, 0);
    m_Paths.assign(paths.begin(), paths.end());
    if (offset != Vector2f(0, 0))
        Translate(offset);
}
