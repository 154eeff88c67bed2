// Reading a mesh from its file form, raw or compressed, then laying it out and uploading it to a
// recording device. Input: the bytes of one serialized mesh.

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"

// Runs the set-up that all inputs share. The device is static because its address is handed to
// SetGfxDevice and must stay valid for every later input.
void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                   &kMeshesModule};
    StartEngineForTests(kModules);
    static RecordingGfxDevice device;
    SetGfxDevice(&device);
}

namespace
{
// A small skinned quad pair with every channel.
void BuildSeedMesh(Mesh& mesh)
{
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5f}};
    const Vector3f normals[] = {{0, 0, 1}, {0, 0.6f, 0.8f}, {0, 0, -1}, {0.6f, 0, 0.8f}};
    const Vector4f tangents[] = {{1, 0, 0, 1}, {1, 0, 0, -1}, {0, 1, 0, 1}, {0, 0, 1, -1}};
    const Vector2f uv[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const ColorRGBA32 colors[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 9}};
    mesh.SetVertices(positions, 4);
    mesh.SetNormals(normals, 4);
    mesh.SetTangents(tangents, 4);
    mesh.SetUv(0, uv, 4);
    mesh.SetUv(1, uv, 4);
    mesh.SetColors32(colors, 4);
    // The two triangles share the edge between vertices 1 and 2; vertex 3 is raised by 0.5, so the
    // bounds have depth.
    const uint32_t indices[] = {0, 1, 2, 2, 1, 3};
    mesh.SetIndices(indices, 6, 0, kMeshTopologyTriangles, 0);
}
} // namespace

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    // Gives eight seeds: plain and skinned, each at mesh compression levels 0 to 3.
    for (int skinned = 0; skinned < 2; ++skinned)
        for (uint8_t level = 0; level <= 3; ++level)
        {
            Mesh* mesh = NewMeshObject();
            BuildSeedMesh(*mesh);
            if (skinned)
            {
                // One influence per vertex. Vertices 0 and 3 keep the default one, and bone
                // indices go up to 3 to match the four bind poses.
                mesh->GetSkin().assign(4, BoneInfluence());
                mesh->GetSkin()[1] = {{0.5f, 0.25f, 0.25f, 0}, {0, 1, 2, 0}};
                mesh->GetSkin()[2] = {{0.25f, 0.25f, 0.25f, 0.25f}, {3, 2, 1, 0}};
                mesh->GetBindPose().resize(4);
            }
            mesh->SetMeshCompression(level);
            // Levels 0, 1, 2, 3 pair with stream compression 0, 1, 2, 0, so each stream setting
            // occurs.
            mesh->SetStreamCompression(uint8_t(level % 3));
            const std::vector<uint8_t> bytes = WriteObjectBytes(*mesh);
            const std::string name = std::string(skinned ? "skinned" : "plain") + "-level-" + std::to_string(level);
            seeds.Add(name.c_str(), bytes.data(), bytes.size());
            DestroyObjectImmediate(mesh);
        }
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    Mesh* mesh = NewMeshObject();
    ReadObjectBytes(*mesh, data, size);
    // The flag decides which vertex formats Mesh::GetChannelsLayout picks. Going from true to
    // false makes the second pass convert data that the first may have stored in compressed
    // formats back to full precision.
    for (bool halves : {true, false})
    {
        gGraphicsCaps.has16BitFloatVertex = halves;
        mesh->AwakeFromLoad(kAwakeFromLoadQueue);
        mesh->GetSharedVBO(kVertexChannelsAll);
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        // AwakeFromLoad clears the skin caches, so these calls compute their results anew in both
        // passes instead of returning the first pass's.
        mesh->GetCachedBonesBounds();
        mesh->GetCachedSkin(2);
        mesh->RecalculateBounds();
    }
    DestroyObjectImmediate(mesh);
    return 0;
}
