/*
 * Keeps a mesh reference and passes it on to the MeshRenderer of the same game object. The mesh is
 * handed over after loading, when a component is added to the object and when code sets a new
 * mesh, so it does not matter which of the two components arrives first.
 */
#include "Runtime/Renderers/MeshFilter.h"

#include "Runtime/AssetFiles/TransferUtility.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The reference shows in the inspector's object field rather than as a plain pointer.
constexpr TransferMetaFlags kMeshReferenceFlags = 0x800;

// Which component was added is ignored: AssignMeshToRenderers looks the renderer up itself and
// does nothing if there is none.
void HandleDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderers();
}
} // namespace

void MeshFilter::RegisterClass() { RegisterObjectClass<MeshFilter>(kConcreteClass); }

MeshFilter::MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

MeshFilter::~MeshFilter() = default;

void MeshFilter::InitializeClass()
{
    RegisterNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &HandleDidAddComponent, ClassID(Component));
}

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kMeshReferenceFlags);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(MeshFilter)

void MeshFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AssignMeshToRenderers();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    // The lookup is by exact class, which is what makes the cast valid. Without a game object or a
    // renderer the mesh is only stored, for a later AssignMeshToRenderers to deliver.
    if (GameObject* gameObject = GetGameObjectPtr())
        if (auto* renderer = static_cast<MeshRenderer*>(gameObject->FindComponentExactClassID(ClassID(MeshRenderer))))
            renderer->SetSharedMesh(m_Mesh);
}

void MeshFilter::SetSharedMeshObject(Mesh* mesh)
{
    SetSharedMesh(PPtr<Mesh>(mesh));
}

void MeshFilter::AssignMeshToRenderers()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // This runs whenever a component is added, so a renderer that already has the mesh is left
    // alone.
    if (auto* renderer = static_cast<MeshRenderer*>(gameObject->FindComponentExactClassID(ClassID(MeshRenderer))))
        if (renderer->GetSharedMesh() != m_Mesh)
            renderer->SetSharedMesh(m_Mesh);
}
