/*
 * Draws one submesh from a mesh's shared device buffer with a pass's channel bindings, where
 * DrawMeshRaw leaves the choice of submesh to GetSubMeshClamped.
 */
#include "Runtime/Meshes/MeshDrawing.h"

#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/Mesh.h"

const SubMesh& GetSubMeshClamped(const Mesh& mesh, int subsetIndex)
{
    // Static, so the reference returned for a mesh without submeshes stays valid after the call.
    static const SubMesh kEmpty;
    const int count = int(mesh.GetSubMeshCount());
    if (count == 0)
        return kEmpty;
    if (subsetIndex < 0)
        subsetIndex = 0;
    // With 3 submeshes, index 7 gives submesh 2.
    return mesh.GetSubMesh(uint32_t(subsetIndex < count ? subsetIndex : count - 1));
}

void DrawMeshRaw(const ChannelBindings& channels, Mesh& mesh, int subsetIndex)
{
    if (mesh.GetSubMeshCount() == 0)
        return;
    VBO* vbo = mesh.GetSharedVBO(channels.GetSourceMask());
    if (vbo == nullptr)
        return;
    const SubMesh& submesh = GetSubMeshClamped(mesh, subsetIndex);
    vbo->DrawVBO(channels, submesh.firstByte, submesh.indexCount, GfxPrimitiveType(submesh.topology),
                 submesh.firstVertex, submesh.vertexCount);
}
