/*
 * Hands a tree the wind at its place just before it is rendered. The will-render message reaches
 * Tree::OnWillRenderObject through a handler registered in InitializeClass; the method asks the
 * wind manager for the force over the renderer's world bounds, turns it into the tree's local
 * space and stores it as _Wind in the renderer's custom properties.
 */
#include "Runtime/Terrain/Tree.h"

#include "Runtime/Camera/WindZone.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
int WindPropertyID()
{
    // Initialised on the first call, which InitializeClass makes, so later frames only read the
    // id.
    static FastPropertyName name;
    static const int id = name.Init("_Wind");
    return id;
}

void HandleWillRenderObject(Object* receiver, int, MessageData&) { static_cast<Tree*>(receiver)->OnWillRenderObject(); }
} // namespace

void Tree::RegisterClass() { RegisterObjectClass<Tree>(kConcreteClass); }

Tree::Tree(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

Tree::~Tree() = default;

void Tree::InitializeClass()
{
    WindPropertyID();
    GameObject::RegisterMessageHandler(kClassID, kOnWillRenderObject, &HandleWillRenderObject, 0);
}

template<class TransferFunction>
void Tree::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Tree)

void Tree::OnWillRenderObject()
{
    GameObject* gameObject = GetGameObjectPtr();
    auto* renderer = gameObject ? static_cast<MeshRenderer*>(gameObject->FindComponentExactClassID(ClassID(MeshRenderer)))
                                : nullptr;
    if (renderer == nullptr)
        return;
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    const Vector4f wind = WindManager::GetInstance().ComputeWindForce(bounds);
    const Vector3f local = GetGameObject().GetTransform().InverseTransformDirection(Vector3f(wind.x, wind.y, wind.z));
    const float value[4] = {local.x, local.y, local.z, wind.w};
    MaterialPropertyBlock& block = renderer->GetOrCreateCustomProperties();
    // Emptied first so that _Wind does not pile up frame after frame; other custom properties on
    // this renderer are dropped as well.
    block.Clear();
    block.AddPropertyVector(WindPropertyID(), value);
    // Must follow the change, as the hash is computed from the block's contents.
    renderer->ComputeCustomPropertiesHash();
}
