/*
 * Turns the stored tile bytes into a runtime mesh, a query on it and, where needed, a height
 * query. Loading fills the two arrays, then AwakeFromLoad calls Create, which first clears
 * whatever an earlier call built. The height query points at this object's heightmap array, so the
 * two live and go together. When this asset is the one the scene's settings name, the finished
 * mesh is handed to the manager.
 */
#include "Runtime/Navigation/NavMeshAsset.h"

#include <type_traits>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
constexpr int kQueryNodes = 2048;
}

void NavMesh::RegisterClass() { RegisterObjectClass<NavMesh>(kConcreteClass); }

NavMesh::NavMesh(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

NavMesh::~NavMesh() { Destroy(); }

template<class TransferFunction>
void NavMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MeshData, "m_MeshData");
    transfer.Align();
    // With a resource image the stream holds a count and an offset in place of the array, so the
    // ordinary transfer must be skipped.
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
        if (transfer.GetCachedReader().HasActiveResourceImage())
        {
            ReadHeightmapsFromImage(transfer.GetCachedReader());
            return;
        }
    transfer.Transfer(m_Heightmaps, "m_Heightmaps");
}

void NavMesh::ReadHeightmapsFromImage(CachedBlockReader& reader)
{
    int32_t count = 0, offset = 0;
    reader.Read(count);
    reader.Read(offset);
    // Emptied before the checks, so a refused or missing block leaves no heightmaps from an
    // earlier read.
    m_Heightmaps.clear_dealloc();
    if (count == 0)
        return;
    // The bytes are used in place as HeightmapData, so the offset must suit its alignment: with an
    // alignment of 4, offset 8 passes and 6 is refused.
    if (count < 0 || offset < 0 || size_t(offset) % alignof(HeightmapData) != 0)
    {
        ZANTH_LOG_ERROR("NavMesh heightmaps refused: %d of them at offset %d of the resource image", count, offset);
        return;
    }
    // The elements stay in the image, which outlives the objects read from its file.
    const uint8_t* data = reader.FetchResourceImageData(size_t(offset), size_t(count) * sizeof(HeightmapData));
    if (!data)
        return;
    auto* first = reinterpret_cast<HeightmapData*>(const_cast<uint8_t*>(data));
    m_Heightmaps.assign_external(first, first + count);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(NavMesh)

void NavMesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Create();
    // Managers wake before assets: when the scene's settings already started the crowd on this asset,
    // the rebuild above took it off, so it goes back onto the new mesh.
    const NavMeshSettings* settings = GetNavMeshSettingsPtr();
    NavMeshManager* manager = GetNavMeshManager();
    // A failed Create leaves m_Mesh null, and then the manager is not given anything.
    if (settings && manager && settings->GetNavMeshAsset() == this && m_Mesh)
        manager->LoadNavMesh(m_Mesh, m_HeightQuery);
}

void NavMesh::Destroy()
{
    // The crowd leaves this mesh before it is freed.
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->OnNavMeshDestroyed(m_Mesh);
    DestroyNavMesh(m_Mesh);
    m_Mesh = nullptr;
    DestroyNavMeshQuery(m_Query);
    m_Query = nullptr;
    if (m_HeightQuery)
    {
        // The object was built by placement new in NavAlloc memory, so the destructor is called by
        // hand and the memory goes back through NavFree.
        m_HeightQuery->~HeightMeshQuery();
        NavFree(m_HeightQuery);
        m_HeightQuery = nullptr;
    }
}

void NavMesh::Create()
{
    Destroy();
    if (m_MeshData.empty())
        return;
    m_Mesh = CreateNavMesh();
    if (!m_Mesh || NavFailed(LoadTileSet(m_Mesh, m_MeshData.data(), m_MeshData.size())))
    {
        ZANTH_LOG_ERROR("Creating NavMesh failed");
        Destroy();
        return;
    }
    // A set without tiles counts as no mesh and is dropped without an error.
    if (m_Mesh->maxTiles == 0)
    {
        Destroy();
        return;
    }
    m_Query = CreateNavMeshQuery(m_Mesh, kQueryNodes);
    if (!m_Query)
    {
        ZANTH_LOG_ERROR("Creating NavMesh failed");
        Destroy();
        return;
    }
    const dtMeshTile* first = TileAtIndex(m_Mesh, 0);
    // An empty first slot has no sizes to offer, so unit extents are used and no height query is
    // set up.
    if (!first->header)
    {
        m_QueryExtents = Vector3f(1, 1, 1);
        return;
    }
    const NavTileHeader& header = *first->header;
    m_QueryExtents = Vector3f(header.walkableRadius, header.walkableHeight, header.walkableRadius);
    // Only a baked height mesh or terrains need more than the detail triangles.
    if ((header.flags[0] & 1) || !m_Heightmaps.empty())
    {
        if (!m_HeightQuery)
        {
            void* memory = NavAlloc(sizeof(HeightMeshQuery));
            // Running out of memory here costs only the height query; the mesh and its query stay
            // in use.
            if (!memory)
                return;
            m_HeightQuery = new (memory) HeightMeshQuery();
        }
        // The probe starts slightly above the climb height: a climb of 0.4 gives a range of 0.42.
        m_HeightQuery->Init(&m_Heightmaps, 1.05f * header.walkableClimb);
        m_Query->SetHeightQuery(m_HeightQuery);
    }
    else
        m_Query->SetHeightQuery(nullptr);
}
