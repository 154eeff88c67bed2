#pragma once

// Decides once a frame which tiles carving obstacles touch and rebuilds them: a tile is put back from
// the baked tile set and then cut by every obstacle over it, never carved on top of an earlier cut, so
// a tile depends only on the obstacles over it and not on their history.

#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/NavMesh/NavMesh.h"

// What the scheduler asks of a carving obstacle.
class INavCarveObstacle
{
public:
    virtual ~INavCarveObstacle() = default;
    // Whether the obstacle must be cut again (moved or resized past its thresholds, or forced).
    virtual bool HasChanged() { return false; }
    // The box to cut: its local-to-world matrix and half extents, remembered as the last cut.
    virtual void FillCarveData(Matrix4x4f& matrix, Vector3f& halfExtents)
    {
        matrix.SetIdentity();
        halfExtents = Vector3f(0, 0, 0);
    }
    virtual void SetCarveHandle(int handle) { (void)handle; }
};

struct NavCarveRecord
{
    Matrix4x4f matrix;
    Vector3f halfExtents;
    MinMaxAABB bounds;
    INavCarveObstacle* obstacle;
};

class NavCarveScheduler
{
public:
    // The handle is the record's index; the obstacle's next change makes the next update cut it.
    void AddObstacle(INavCarveObstacle* obstacle, int& handle);
    // The bounds it covered are rebuilt by the next update; the last record takes the freed slot.
    void RemoveObstacle(int& handle);
    // Rebuilds the touched tiles of the mesh from its tile set; true when a tile was replaced. Without a
    // mesh nothing happens and the bounds left behind wait for the next update.
    bool Update(dtNavMesh* mesh, const uint8_t* tileSet, size_t tileSetSize);

    const std::vector<NavCarveRecord>& Records() const { return m_Records; }

private:
    std::vector<NavCarveRecord> m_Records;
    std::vector<MinMaxAABB> m_RemovedBounds;
};
