/*
 * Keeps the terrain asset in step with what was built from it. After loading, the databases
 * refresh their derived data and the users are told to drop what they cached. Users and colliders
 * are held as instance ids, so one that no longer exists resolves to null and is skipped when a
 * message goes out.
 */
#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Terrain/TerrainManager.h"

void TerrainData::RegisterClass() { RegisterObjectClass<TerrainData>(kConcreteClass); }

// The detail database is given the address of the tree database, so m_TreeDatabase must stay
// declared before it: members are built in declaration order and destroyed in reverse.
TerrainData::TerrainData(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SplatDatabase(this), m_TreeDatabase(this), m_DetailDatabase(this, &m_TreeDatabase),
      m_Heightmap(this)
{
}

TerrainData::~TerrainData()
{
    // Every terrain hears of the end before any member is torn down.
    NotifyUsers(kTerrainWillBeDestroyed);
}

void TerrainData::InitializeClass() { CreateTerrainManager(); }

void TerrainData::CleanupClass() { DestroyTerrainManager(); }

template<class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase");
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase");
    transfer.Transfer(m_Heightmap, "m_Heightmap");
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(TerrainData)

void TerrainData::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Prototypes are refreshed before the flush message, so renderers made afterwards start from
    // current data. Physics and the base map follow once the old renderers are gone.
    Super::AwakeFromLoad(mode);
    m_SplatDatabase.AfterLoad(mode);
    m_DetailDatabase.SetDirty();
    if (mode & 2)
        m_DetailDatabase.RebuildPrototypesIfNeeded();
    m_TreeDatabase.RefreshPrototypes();
    NotifyUsers(kTerrainFlushEverythingImmediately);
    m_Heightmap.RefreshPhysics();
    if (mode & 2)
        m_SplatDatabase.PrepareBaseMapForUse();
    else
        m_SplatDatabase.RegenerateBaseMapIfDirty();
}

void TerrainData::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    m_SplatDatabase.RegenerateBaseMap(false);
    m_DetailDatabase.SetDirty();
    m_DetailDatabase.BuildAtlasOnLoadingThread();
}

void TerrainData::CheckConsistency()
{
    Super::CheckConsistency();
    m_TreeDatabase.ValidateTrees();
}

bool TerrainData::HasUser(GameObject* user) const { return m_Users.count(user ? user->GetInstanceID() : 0) != 0; }

void TerrainData::AddUser(GameObject* user) { m_Users.insert(user ? user->GetInstanceID() : 0); }

// Returns 1 when the user was listed and 0 when it was not. A null user counts as id 0 here, as in
// AddUser and HasUser.
int TerrainData::RemoveUser(GameObject* user) { return int(m_Users.erase(user ? user->GetInstanceID() : 0)); }

void TerrainData::NotifyUsers(int flags)
{
    // A copy: a receiver may register or unregister itself while it hears the message.
    const std::set<InstanceID> users = m_Users;
    for (InstanceID id : users)
    {
        GameObject* gameObject = PPtr<GameObject>(id);
        if (gameObject == nullptr)
            continue;
        MessageData data;
        data.SetInt(flags);
        gameObject->SendMessageAny(kOnTerrainChanged, data);
    }
    const std::set<InstanceID> colliders = m_Colliders;
    for (InstanceID id : colliders)
    {
        auto* collider = static_cast<Component*>(PPtr<Component>(id));
        GameObject* gameObject = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
        // An object already told as a user is not told again for its collider. With users 10 and
        // 20 and colliders on objects 20 and 40, the message goes to 10, 20 and then 40. The
        // copied set decides, so a user that unregistered during the first loop still counts.
        if (gameObject == nullptr || users.count(gameObject->GetInstanceID()) != 0)
            continue;
        MessageData data;
        data.SetInt(flags);
        gameObject->SendMessageAny(kOnTerrainChanged, data);
    }
}

// Linking twice keeps one entry, and unlinking a collider that is not listed does nothing.
void TerrainData::LinkCollider(Object* collider, bool link)
{
    if (collider == nullptr)
        return;
    if (link)
        m_Colliders.insert(collider->GetInstanceID());
    else
        m_Colliders.erase(collider->GetInstanceID());
}
