/*
 * Finds a local box for a game object by trying its sources in order: an enabled renderer on an
 * active object first, then the shared mesh of its mesh filter.
 */
#include "Runtime/Renderers/ObjectBounds.h"

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Renderers/MeshFilter.h"

bool GetObjectLocalAABB(GameObject& gameObject, AABB& bounds)
{
    if (auto* renderer = static_cast<Renderer*>(gameObject.FindComponentDerivedFrom(ClassID(Renderer))))
        if (renderer->GetEnabled() && gameObject.IsActive())
        {
            // Brings the renderer's local box up to date before it is read from the transform
            // info.
            renderer->UpdateLocalAABB();
            bounds = renderer->GetTransformInfo().localAABB;
            return true;
        }
    if (auto* filter = static_cast<MeshFilter*>(gameObject.FindComponentExactClassID(ClassID(MeshFilter))))
        if (Mesh* mesh = filter->GetSharedMesh())
        {
            bounds = mesh->GetBounds();
            return true;
        }
    bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return false;
}
