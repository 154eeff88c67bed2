/*
 * Keeps one record per carving obstacle and turns changes among them into tile rebuilds. Update
 * polls the records, notes the boxes that changed obstacles leave behind, and walks the mesh's
 * slots, restoring and recutting the tiles whose padded box meets a new or an abandoned one.
 * Bounds queued by RemoveObstacle stay in m_RemovedBounds between updates, so a removal shows in
 * the mesh only after the next Update that is given both a mesh and a tile set.
 */
#include "Runtime/NavMesh/NavMeshCarveScheduler.h"

#include <algorithm>
#include <cmath>

#include "Runtime/NavMesh/NavMeshCarving.h"

namespace
{
MinMaxAABB OrientedBoxBounds(const Matrix4x4f& matrix, const Vector3f& halfExtents)
{
    MinMaxAABB bounds;
    // Bits 0, 1 and 2 of corner pick the signs of x, y and z: corner 5 is (+x, -y, +z).
    for (int corner = 0; corner < 8; ++corner)
        bounds.Encapsulate(matrix.MultiplyPoint3(Vector3f((corner & 1) ? halfExtents.x : -halfExtents.x,
                                                          (corner & 2) ? halfExtents.y : -halfExtents.y,
                                                          (corner & 4) ? halfExtents.z : -halfExtents.z)));
    return bounds;
}

// Strict on every axis: boxes that only share a face do not overlap.
bool Overlap(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int k = 0; k < 3; ++k)
    {
        // Compares the distance of the centres with the sum of the half sizes: [0, 2] and [2, 4]
        // lie 2 apart with halves adding up to 2, so they miss. The negated test makes a NaN count
        // as a miss.
        const float centre = (a.m_Min[k] + a.m_Max[k]) * 0.5f - (b.m_Min[k] + b.m_Max[k]) * 0.5f;
        const float halves = (a.m_Max[k] - a.m_Min[k]) * 0.5f + (b.m_Max[k] - b.m_Min[k]) * 0.5f;
        if (!(std::fabs(centre) < halves))
            return false;
    }
    return true;
}

MinMaxAABB TileBox(const NavTileHeader& header)
{
    // BuildCarveHull widens each obstacle sideways by this radius, so an obstacle standing just
    // beside the tile can still cut it.
    const float r = header.walkableRadius;
    return MinMaxAABB(Vector3f(header.bmin.x - r, header.bmin.y, header.bmin.z - r),
                      Vector3f(header.bmax.x + r, header.bmax.y + r, header.bmax.z + r));
}

// Sorted by position, then larger boxes first, so the cut does not depend on the order obstacles came in.
bool CutsBefore(const NavCarveRecord* a, const NavCarveRecord* b)
{
    const float ax = a->matrix.Get(0, 3), bx = b->matrix.Get(0, 3);
    if (ax != bx)
        return ax < bx;
    const float az = a->matrix.Get(2, 3), bz = b->matrix.Get(2, 3);
    if (az != bz)
        return az < bz;
    const float ay = a->matrix.Get(1, 3), by = b->matrix.Get(1, 3);
    if (ay != by)
        return ay < by;
    return SqrMagnitude(a->halfExtents) > SqrMagnitude(b->halfExtents);
}
} // namespace

void NavCarveScheduler::AddObstacle(INavCarveObstacle* obstacle, int& handle)
{
    handle = int(m_Records.size());
    NavCarveRecord record;
    // The matrix stays zero until the first FillCarveData; if the record is gathered before that,
    // BuildCarveHull rejects its zero-length axes.
    record.matrix = Matrix4x4f();
    for (int i = 0; i < 16; ++i)
        record.matrix.m_Data[i] = 0.0f;
    record.halfExtents = Vector3f(0, 0, 0);
    record.bounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    record.obstacle = obstacle;
    m_Records.push_back(record);
}

void NavCarveScheduler::RemoveObstacle(int& handle)
{
    if (handle < 0 || handle >= int(m_Records.size()))
        return;
    m_RemovedBounds.push_back(m_Records[size_t(handle)].bounds);
    // The last record fills the hole and its obstacle is told the new index, without which its own
    // handle would go stale. If the removed record was the last one, handle now equals the size
    // and nobody is told.
    m_Records[size_t(handle)] = m_Records.back();
    m_Records.pop_back();
    if (handle < int(m_Records.size()))
        m_Records[size_t(handle)].obstacle->SetCarveHandle(handle);
    handle = -1;
}

bool NavCarveScheduler::Update(dtNavMesh* mesh, const uint8_t* tileSet, size_t tileSetSize)
{
    if (!mesh || !tileSet)
        return false;
    std::vector<const NavCarveRecord*> changed;
    for (NavCarveRecord& record : m_Records)
        if (record.obstacle->HasChanged())
        {
            // Must be queued before the new bounds overwrite it, or the tiles under the old place
            // would keep their cut.
            m_RemovedBounds.push_back(record.bounds);
            record.obstacle->FillCarveData(record.matrix, record.halfExtents);
            record.bounds = OrientedBoxBounds(record.matrix, record.halfExtents);
            // These pointers hold only while m_Records is not resized, so the obstacle callbacks
            // must not add or remove obstacles.
            changed.push_back(&record);
        }
    if (changed.empty() && m_RemovedBounds.empty())
        return false;

    int replaced = 0;
    std::vector<const NavCarveRecord*> gathered;
    std::vector<Matrix4x4f> matrices;
    std::vector<Vector3f> halves;
    for (int i = 0; i < mesh->maxTiles; ++i)
    {
        const dtMeshTile* tile = TileAtIndex(mesh, i);
        if (!tile->header)
            continue;
        const MinMaxAABB box = TileBox(*tile->header);
        const bool byChange =
            std::any_of(changed.begin(), changed.end(), [&](const NavCarveRecord* r) { return Overlap(r->bounds, box); });
        if (!byChange && std::none_of(m_RemovedBounds.begin(), m_RemovedBounds.end(),
                                      [&](const MinMaxAABB& removed) { return Overlap(removed, box); }))
            continue;
        gathered.clear();
        // Unchanged obstacles are gathered too, because restoring the tile wipes out their cuts as
        // well.
        for (const NavCarveRecord& record : m_Records)
            if (Overlap(record.bounds, box))
                gathered.push_back(&record);
        std::sort(gathered.begin(), gathered.end(), CutsBefore);
        if (NavFailed(RestoreTileFromSet(mesh, tileSet, tileSetSize, i)))
            continue;
        ++replaced;
        const dtMeshTile* restored = TileAtIndex(mesh, i);
        if (gathered.empty() || !restored->header)
            continue;
        matrices.clear();
        halves.clear();
        for (const NavCarveRecord* record : gathered)
        {
            matrices.push_back(record->matrix);
            halves.push_back(record->halfExtents);
        }
        CarveTile(mesh, restored, int(gathered.size()), matrices.data(), halves.data());
    }
    m_RemovedBounds.clear();
    return replaced > 0;
}
