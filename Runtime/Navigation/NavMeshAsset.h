#pragma once

// The navigation mesh asset: a scene's baked tile set, the terrains it was baked over, and the runtime
// mesh, query and height query made from them when it loads.

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshQuery.h"
#include "Runtime/ObjectModel/NamedObject.h"

class CachedBlockReader;

class NavMesh : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(NavMesh, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit NavMesh(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~NavMesh() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Rebuilds the runtime mesh, query and height query from the stored tile set; a set that does not
    // load logs "Creating NavMesh failed" and leaves none.
    void Create();
    void Destroy();

    dtNavMesh* GetInternalNavMesh() const { return m_Mesh; }
    dtNavMeshQuery* GetQuery() const { return m_Query; }
    const HeightMeshQuery* GetHeightQuery() const { return m_HeightQuery; }
    const Vector3f& GetQueryExtents() const { return m_QueryExtents; }

    DynamicArray<uint8_t> m_MeshData{kMemNavigation};
    DynamicArray<HeightmapData> m_Heightmaps{kMemNavigation};

private:
    // The heightmaps where the file keeps them in its resource image: a count and an offset, the array
    // referring to the image's memory.
    void ReadHeightmapsFromImage(CachedBlockReader& reader);

    Vector3f m_QueryExtents{1, 1, 1};
    dtNavMesh* m_Mesh = nullptr;
    dtNavMeshQuery* m_Query = nullptr;
    HeightMeshQuery* m_HeightQuery = nullptr;
};
