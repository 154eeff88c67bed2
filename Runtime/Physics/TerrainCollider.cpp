/*
 * Builds a height-field shape from terrain data that is reached through the terrain manager, plus
 * static capsules for the trees while playing. CreateShape starts with Cleanup, makes the shape,
 * links this collider to the data and then adds the trees; Cleanup undoes all of it. The link is
 * remembered by instance ID, apart from the chosen data, so the old link can be dropped after the
 * choice has changed.
 */
#include "Runtime/Physics/TerrainCollider.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Logging/LogAssert.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsKitConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Serialize/ObjectTransfer.h"

using namespace PhysicsKit;

namespace
{
// Lower bound for a tree capsule's radius and height, which keeps both above zero.
constexpr float kMinSize = 1e-5f;
// The sample value that stands for the full height scale: with a scale of 600, a sample of 16383
// lies at 300.
constexpr float kMaxHeightSample = 32766.0f;
constexpr int kTerrainWillBeDestroyed = 256;

void HandleTerrainChanged(Object* receiver, int, MessageData& data)
{
    static_cast<TerrainCollider*>(receiver)->TerrainChanged(data.GetInt());
}

// The same mapping Rigidbody uses for its actor: bit 0 gives 2 and wins over bit 1, which gives 1.
uint16_t StaticActorGroup(uint32_t supportedMessages)
{
    return (supportedMessages & 1u) ? 2 : (supportedMessages & 2u) ? 1 : 0;
}
} // namespace

// ID 0 means no terrain data, so no lookup is made.
Object* TerrainDataPPtr::Get() const { return id != 0 ? InstanceIDToObject(id) : nullptr; }

template<class TransferFunction>
void TerrainDataPPtr::Transfer(TransferFunction& transfer)
{
    TransferPPtrInstanceID(id, transfer);
}

void TerrainCollider::RegisterClass() { RegisterObjectClass<TerrainCollider>(kConcreteClass); }

void TerrainCollider::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTerrainChanged, &HandleTerrainChanged, kMessageParamInt);
}

TerrainCollider::~TerrainCollider()
{
    ReleaseTreeColliders();
    Unlink();
}

template<class TransferFunction>
void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_TerrainData, "m_TerrainData");
    transfer.Transfer(m_CreateTreeColliders, "m_CreateTreeColliders");
}
ZANTH_IMPLEMENT_OBJECT_TRANSFER(TerrainCollider)

void TerrainCollider::SetTerrainData(Object* terrainData)
{
    // Null is stored as ID 0. CreateShape then cleans up and stops, so passing null removes the
    // shape, the trees and the link.
    const InstanceID id = terrainData != nullptr ? terrainData->GetInstanceID() : 0;
    if (id == m_TerrainData.id)
        return;
    m_TerrainData.id = id;
    CreateShape(nullptr);
}

void TerrainCollider::TerrainChanged(int flags)
{
    // Only the notice that the data goes: its height field and trees go with it.
    if (flags == kTerrainWillBeDestroyed)
        Cleanup();
}

void TerrainCollider::CreateShape(Rigidbody* ignored)
{
    Cleanup();
    Object* data = m_TerrainData.Get();
    TerrainColliderInfo info;
    // Missing data or a missing height field leaves the collider without a shape, as the old one
    // is already gone.
    if (data == nullptr || !GetITerrainManager().GetTerrainColliderInfo(data, info) || info.heightField == nullptr)
        return;
    KitShapeDesc desc;
    desc.type = KitShapeType::kHeightField;
    desc.heightField = static_cast<KitHeightField*>(info.heightField);
    desc.heightScale = info.scale[1] / kMaxHeightSample;
    desc.rowScale = info.scale[0];
    desc.columnScale = info.scale[2];
    // Only the part of the index above its low seven bits goes here: index 300 gives 2.
    desc.materialIndexHighBits = uint16_t(uint32_t(info.defaultMaterialIndex) >> 7);
    desc.holeMaterial = 1;
    desc.meshFlags = kMeshSmoothSphereCollisions;
    // Walks x, y and z as three floats in a row. A size of zero gives 1 instead of a division by
    // zero, so (500, 0, 250) becomes (0.002, 1, 0.004).
    for (int i = 0; i < 3; ++i)
        (&m_InverseTerrainSize.x)[i] = info.size[i] != 0 ? 1.0f / info.size[i] : 1.0f;
    FinalizeCreate(desc, true, ignored);
    if (m_Shape == nullptr)
        return;
    Unlink();
    GetITerrainManager().LinkTerrainCollider(data, this, true);
    // Kept separately because SetTerrainData overwrites m_TerrainData.id before Cleanup runs, and
    // Unlink must still reach the former data.
    m_LinkedData = data->GetInstanceID();
    if (m_CreateTreeColliders && IsPlaying())
        CreateTreeColliders();
}

// Makes one static actor with one capsule for each tree whose prefab has a capsule collider; other
// trees are passed over. The loop ends when the terrain manager has no tree at the index.
void TerrainCollider::CreateTreeColliders()
{
    KitScene* scene = GetMainPhysicsScene();
    Object* data = m_TerrainData.Get();
    TerrainColliderInfo info;
    if (scene == nullptr || data == nullptr || !GetITerrainManager().GetTerrainColliderInfo(data, info))
        return;
    const Vector3f p = GetGameObject().GetTransform().GetPosition();
    const Vector3f size(info.size[0], info.size[1], info.size[2]);
    PhysicMaterial* material = m_Material;
    // Falls back to material index 0 without a material or a positive index.
    const uint16_t materialIndex = material != nullptr && material->GetMaterialIndex() > 0 ? uint16_t(material->GetMaterialIndex()) : 0;
    TerrainTreeInfo tree;
    for (int i = 0; GetITerrainManager().GetTreeInfo(data, i, tree); ++i)
    {
        GameObject* prefab = tree.prefab != nullptr ? ObjectCast<GameObject>(tree.prefab) : nullptr;
        CapsuleCollider* capsule = prefab != nullptr ? prefab->QueryComponent<CapsuleCollider>() : nullptr;
        if (capsule == nullptr)
            continue;
        const float w = tree.widthScale, h = tree.heightScale;
        const float r = std::fabs(w) * capsule->m_Radius;
        KitShapeDesc shape;
        shape.type = KitShapeType::kCapsule;
        shape.radius = std::max(kMinSize, r);
        // The kit's height leaves out the two end caps. Radius 0.5 and height 2 at width scale 2
        // and height scale 3 give r = 1 and 6 - 2 = 4. A capsule wider than tall would go negative
        // and gets the minimum.
        shape.height = std::max(kMinSize, std::max(kMinSize, std::fabs(capsule->m_Height * h)) - 2.0f * r);
        shape.group = uint16_t(prefab->GetLayer());
        shape.materialIndex = materialIndex;
        shape.userData = this;
        const Vector3f& c = capsule->m_Center;
        KitActorDesc actor;
        // Tree positions are fractions of the terrain size: 0.5 on a terrain 500 wide at x = 100
        // gives 350, plus the scaled capsule centre.
        actor.globalPose.position = ToKit(Vector3f(tree.position[0] * size.x + p.x + c.x * w, tree.position[1] * size.y + p.y + c.y * h,
                                                   tree.position[2] * size.z + p.z + c.z * w));
        actor.group = StaticActorGroup(GetGameObject().GetSupportedMessages());
        actor.shapes.push_back(shape);
        KitActor* made = scene->CreateActor(actor);
        // One failure gives up on all trees, so the terrain does not end up with part of them
        // solid.
        if (made == nullptr || made->GetShapeCount() == 0)
        {
            ZANTH_LOG_ERROR_FOR(GetInstanceID(), "Could not create tree colliders. Maybe there are more Trees then PhysX can handle?");
            ReleaseTreeColliders();
            return;
        }
        m_TreeShapes.push_back(made->GetShape(0));
    }
}

void TerrainCollider::ReleaseTreeColliders()
{
    KitScene* scene = GetMainPhysicsScene();
    // Each tree shape has an actor of its own, so releasing that actor removes the shape with it.
    // The pointers are dropped afterwards even when there is no scene.
    if (scene != nullptr)
        for (KitShape* shape : m_TreeShapes)
            scene->ReleaseActor(shape->GetActor());
    m_TreeShapes.clear();
}

void TerrainCollider::Unlink()
{
    if (m_LinkedData == 0)
        return;
    // Looked up by ID because the data may be gone by now; then there is nothing to tell and only
    // the ID is cleared.
    if (Object* data = Object::IDToPointerNoLock(m_LinkedData))
        GetITerrainManager().LinkTerrainCollider(data, this, false);
    m_LinkedData = 0;
}

void TerrainCollider::Cleanup()
{
    Collider::Cleanup();
    ReleaseTreeColliders();
    Unlink();
}

void TerrainCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    if (m_Shape != nullptr)
        FetchPoseFromTransform();
}

void TerrainCollider::FetchPoseFromTransform()
{
    // Terrains are neither turned nor scaled: only the position counts.
    if (m_Shape == nullptr || m_Shape->GetActor().IsDynamic())
        return;
    const Vector3f position = GetGameObject().GetTransform().GetPosition();
    m_Shape->SetGlobalPose(MakeKitPose(position, Quaternionf::identity()));
}
