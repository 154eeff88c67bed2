#pragma once

#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/PPtr.h"

class Mesh;

// Holds the mesh a game object shows and hands it to the object's mesh renderer.
class MeshFilter : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(MeshFilter, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit MeshFilter(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MeshFilter() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    void SetSharedMeshObject(Mesh* mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Gives the renderer the mesh when its own differs (after load, and when a component is added).
    void AssignMeshToRenderers();

private:
    PPtr<Mesh> m_Mesh;
};
