#include "Runtime/Terrain/Tree.h"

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
    static FastPropertyName name;
    static const int id = name.Init("_Wind");
    return id;
}

void HandleWillRenderObject(Object* receiver, int, MessageData&) { static_cast<Tree*>(receiver)->OnWillRenderObject(); }

// The summed wind of the scene's wind zones at a box; the engine has no wind zones, so there is none.
void ComputeWindForce(const AABB&, float wind[4]) { wind[0] = wind[1] = wind[2] = wind[3] = 0.0f; }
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
    float wind[4];
    ComputeWindForce(bounds, wind);
    const Vector3f local = GetGameObject().GetTransform().InverseTransformDirection(Vector3f(wind[0], wind[1], wind[2]));
    const float value[4] = {local.x, local.y, local.z, wind[3]};
    MaterialPropertyBlock& block = renderer->GetOrCreateCustomProperties();
    block.Clear();
    block.AddPropertyVector(WindPropertyID(), value);
    renderer->ComputeCustomPropertiesHash();
}
