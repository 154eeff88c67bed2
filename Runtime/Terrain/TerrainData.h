#pragma once

#include <set>

#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeDatabase.h"

class GameObject;

// Bits of the "OnTerrainChanged" message.
enum TerrainChangedFlags
{
    kTerrainNoChange = 0,
    kTerrainHeightmap = 1,
    kTerrainTreeInstances = 2,
    kTerrainDelayedHeightmapUpdate = 4,
    kTerrainFlushEverythingImmediately = 8,
    kTerrainRemoveDirtyDetailsImmediately = 16,
    kTerrainWillBeDestroyed = 256,
};

// The asset one or more terrains are made of: heightmap, splat, detail and tree databases, and the game
// objects that use it, told of every change through "OnTerrainChanged". Registering the class makes
// the terrain manager.
class TerrainData : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(TerrainData, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit TerrainData(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~TerrainData() override;

    static void InitializeClass();
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void CheckConsistency() override;

    bool HasUser(GameObject* user) const;
    void AddUser(GameObject* user);
    int RemoveUser(GameObject* user);
    // Sends "OnTerrainChanged" with the flags to every user that still exists, in ascending id order,
    // then to the game objects of the linked colliders that are not users themselves.
    void NotifyUsers(int flags);
    // The terrain colliders made from this data (listed while they have a shape).
    void LinkCollider(Object* collider, bool link);

    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    TreeDatabase& GetTreeDatabase() { return m_TreeDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }

private:
    SplatDatabase m_SplatDatabase;
    TreeDatabase m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    std::set<InstanceID> m_Users;
    std::set<InstanceID> m_Colliders;
};
