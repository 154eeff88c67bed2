#pragma once

#include <cstring>
#include <vector>

#include "Runtime/Camera/RenderLoops/LightVolumeMeshes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Player/BuiltinResources.h"

// For tests and benchmarks: the built-in resource table filled, with the deferred path's light-volume
// meshes made at the instance ids of their rows (the other rows stay unloaded). Returns the meshes.
inline std::vector<Mesh*> InstallLightVolumeResources()
{
    struct ResourceIDs : IManagerFiles
    {
        InstanceID InstanceIDFromPathAndLocalID(const char*, int64_t localID) override
        {
            return InstanceID((1 << 28) + localID * 2);
        }
    } ids;
    SetIManagerFiles(&ids);
    BuiltinResourceTable& table = GetBuiltinResourceTable();
    table.Clear();
    table.RegisterResources();
    SetIManagerFiles(nullptr);
    std::vector<Mesh*> meshes;
    for (LightVolumeMesh kind : {LightVolumeMesh::Icosphere, LightVolumeMesh::Icosahedron, LightVolumeMesh::Pyramid})
        for (const BuiltinResource& row : table.GetResources())
            if (std::strcmp(row.name, GetLightVolumeMeshName(kind)) == 0)
            {
                auto* mesh = static_cast<Mesh*>(
                    Object::Produce(Mesh::kClassID, row.instanceID, kMemBaseObject, kCreateObjectDefault));
                FillLightVolumeMesh(*mesh, kind);
                meshes.push_back(mesh);
            }
    return meshes;
}
