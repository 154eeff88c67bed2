/*
 * Builds the scenes of the engine tour and of the single-level video screen in code, and writes
 * them out as data files with the small test movie of the tour. One table drives the tour: its
 * rows give both the scene paths and the builders, so the two lists stay in the same order. A
 * TourBuild carries the shaders, meshes and scripts the level builders share, so it is filled
 * before the first builder runs. Objects are gathered in memory first, then references between
 * files are recorded, and only then is anything written to the folder. A failed step returns false
 * and skips the steps after it.
 */
#include "Tools/DataBuilder/TourLevels.h"

#include <cstdint>
#include <iterator>
#include <memory>

#include "Platform/VideoKit/VideoKit.h"
#include "Foundation/Logging/LogAssert.h"
#include "Game/Tour/TourBehaviours.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "ScriptApi/TerrainApi.h"
#include "Tools/DataBuilder/DataFile.h"
#include "Tools/DataBuilder/Tour/TourBuild.h"

using namespace TourData;

namespace
{
// One row of the tour. The name goes into the scene path only; the data file's name comes from the
// row's position. A builder that returns false ends the whole build.
struct TourLevel
{
    const char* name;
    bool (*build)(TourBuild& build, DataFile& level);
};
// Position matters: row 0 (Terrain) fills mainData, row 1 (Character) fills level0 with
// sharedassets1.assets, and the last, row 7 (Lights), fills level6 with sharedassets7.assets. A
// row put in the middle renames the files of the rows after it.
const TourLevel kTourLevels[] = {
    {"Terrain", &BuildTerrainLevel},
    {"Character", &BuildCharacterLevel},
    {"Physics", &BuildPhysicsLevel},
    {"Legacy", &BuildLegacyLevel},
    {"Procedural", &BuildProceduralLevel},
    {"Effects", &BuildEffectsLevel},
    {"Network", &BuildNetworkLevel},
    {"Lights", &BuildLightsLevel},
};
} // namespace

// Index i here is the level built from row i, so the first path is "Assets/Tour/Terrain.scene".
std::vector<std::string> TourLevelPaths()
{
    std::vector<std::string> paths;
    for (const TourLevel& level : kTourLevels)
        paths.push_back(std::string("Assets/Tour/") + level.name + ".scene");
    return paths;
}

bool WriteTourLevels(MadeObjects& scene, const std::string& folder, DataFile& resources, DataFile& mainData, DataFile& shared0,
                     PreloadData& preload0, Shader& treeLeaves)
{
    TourBuild build(scene, shared0, preload0);
    build.treeLeaves = &treeLeaves;
    // The chain stops at the first shader that can't be read, before a mesh, script or level is
    // made.
    if (!ReadShader(build, "Tour-Lit.shader", "Tour-Lit", build.litShader) ||
        !ReadShader(build, "Sample-VertexColor.shader", "Sample-VertexColor", build.vertexColorShader) ||
        !ReadShader(build, "Tour-Textured.shader", "Tour-Textured", build.texturedShader) ||
        !ReadShader(build, "Tour-Tint.shader", "Tour-Tint", build.tintShader) ||
        !ReadShader(build, "Tour-Projector.shader", "Tour-Projector", build.projectorShader))
        return false;
    build.cube = MakeCube(build);
    build.texturedCube = MakeTexturedCube(build);
    build.director = build.Script(Script::ClassOf<Tour::TourDirector>());
    build.flight = build.Script(Script::ClassOf<Tour::Flight>());
    build.rayProbe = build.Script(Script::ClassOf<Tour::RayProbe>());
    build.seeker = build.Script(Script::ClassOf<Tour::Seeker>());
    build.greeter = build.Script(Script::ClassOf<Tour::Greeter>());
    build.terrain = build.Script(Script::ClassOf<ZanthEngine::Terrain>());
    build.colorFilter = build.Script(Script::ClassOf<Tour::ColorFilter>());
    build.handover = build.Script(Script::ClassOf<Tour::Handover>());
    build.networkCube = build.Script(Script::ClassOf<Tour::NetworkCube>());
    build.cameraScreen = build.Script(Script::ClassOf<Tour::CameraScreen>());
    // The ten scripts are looked up first and checked together here, so the level builders can use
    // these pointers without a null test.
    if (build.networkCube == nullptr || build.cameraScreen == nullptr || build.director == nullptr || build.flight == nullptr || build.rayProbe == nullptr || build.seeker == nullptr || build.greeter == nullptr ||
        build.terrain == nullptr || build.colorFilter == nullptr || build.handover == nullptr)
        return false;

    // The first level goes into mainData; level N into "level<N-1>" with its preload list in
    // "sharedassets<N>.assets", which keeps shared0's assets loaded with it.
    std::vector<std::unique_ptr<DataFile>> levels, preloads;
    bool built = kTourLevels[0].build(build, mainData);
    // The loop ends at the first builder that fails. Levels and preloads grow in step, so
    // levels[i] and preloads[i] belong to the same row, i + 1.
    for (size_t i = 1; built && i < std::size(kTourLevels); ++i)
    {
        levels.push_back(std::make_unique<DataFile>("level" + std::to_string(i - 1), "level" + std::to_string(i - 1)));
        const std::string shared = "sharedassets" + std::to_string(i) + ".assets";
        preloads.push_back(std::make_unique<DataFile>(shared, shared));
        built = kTourLevels[i].build(build, *levels.back());
    }
    if (!built)
        return false;
    // Every level's preload list names all of shared0 (the levels' own objects are made first, so the
    // assets they added are in it too).
    for (auto& preload : preloads)
    {
        PreloadData* list = scene.Keep(Make<PreloadData>());
        for (Object* asset : build.assets)
            list->m_Assets.push_back(PPtr<Object>(asset));
        preload->Add(*list);
    }
    // Borrowed pointers: the DataFiles are owned by the two vectors through unique_ptr, so they
    // stay valid until the function returns. The order is mainData, level0, sharedassets1.assets,
    // level1, and so on.
    std::vector<DataFile*> written{&mainData};
    for (size_t i = 0; i < levels.size(); ++i)
        written.insert(written.end(), {levels[i].get(), preloads[i].get()});
    for (DataFile* file : written)
    {
        file->ReferTo(shared0);
        file->ReferTo(resources);
    }
    shared0.ReferTo(resources);
    // Once one Write fails the rest are skipped, the movie included; files written before it are
    // left in the folder.
    bool ok = resources.Write(folder) && shared0.Write(folder);
    for (DataFile* file : written)
        ok = ok && file->Write(folder);
    // The movie is written to the path ReplaceFile hands in, not straight to Screen.mp4.
    return ok && ReplaceFile(folder + "/Screen.mp4", [](const std::string& temporary) { return WriteTourScreenMovie(temporary); });
}

bool WriteTourScreenMovie(const std::string& path)
{
    // Nine frames round the colour wheel over a lower half going from black to white (the last one blue),
    // so which frame is shown is plain to see.
    VideoKit::MovieSpec spec;
    spec.width = 64;
    spec.height = 36;
    spec.framesPerSecond = 30;
    // Entry i here is the upper half of frame i and entry i of bottomColors its lower half, so
    // both lists need the same length. Nine frames at 30 a second last 0.3 seconds.
    spec.frameColors = {0xe04040, 0xe09040, 0xd0d040, 0x60d040, 0x40d0a0, 0x40a0e0, 0x5060e0, 0xa050e0, 0xe050b0};
    // The greys climb by 0x20 a channel from 0x10 to 0xf0 in eight frames; a ninth step would be
    // 0x110, past one byte, hence the blue.
    spec.bottomColors = {0x101010, 0x303030, 0x505050, 0x707070, 0x909090, 0xb0b0b0, 0xd0d0d0, 0xf0f0f0, 0x202060};
    std::string error;
    if (!VideoKit::WriteMovie(path, spec, &error))
    {
        ZANTH_LOG_ERROR("Could not write the screen's movie %s: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

std::vector<std::string> VideoLevelPaths() { return {"Assets/Tour/Video.scene"}; }

bool WriteVideoLevels(MadeObjects& scene, const std::string& folder, DataFile& resources, DataFile& mainData,
                      DataFile& shared0, PreloadData& preload0, Shader& spriteShader)
{
    // With one level and no table, everything in the scene goes into mainData and its assets
    // through the build, so no level or sharedassets files are made.
    TourBuild build(scene, shared0, preload0);
    build.cameraScreen = build.Script(Script::ClassOf<Tour::CameraScreen>());
    if (build.cameraScreen == nullptr)
        return false;
    // The screen: a flat box facing the camera, the camera's picture across its front.
    Material* screen = build.Asset(Make<Material>());
    screen->SetName("Screen");
    screen->SetShader(&spriteShader);
    FastPropertyName colour;
    colour.Init("_Color");
    // White here and in the vertex colours: a shader that multiplies them in leaves the picture's
    // own colours unchanged.
    screen->GetSavedProperties().m_Colors[colour] = ColorRGBAf(1, 1, 1, 1);
    AddCamera(build, mainData, Vector3f(0, 0, -5), Vector3f(0, 0, 0), ColorRGBAf(0.1f, 0.1f, 0.15f, 1));
    // A quad facing the camera, the picture's bottom row at its bottom.
    const Vector3f corners[4] = {{-1.6f, -0.9f, 0}, {1.6f, -0.9f, 0}, {1.6f, 0.9f, 0}, {-1.6f, 0.9f, 0}};
    const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const ColorRGBA32 white[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                  ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255)};
    // Both triangles run clockwise with x to the right and y up: bottom left, top right, bottom
    // right, then bottom left, top left, top right. Swapping two indices of a triangle turns it to
    // face the other way.
    const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    Mesh* mesh = build.Asset(Make<Mesh>());
    mesh->SetName("ScreenQuad");
    mesh->SetVertices(corners, 4);
    mesh->SetUv(0, uvs, 4);
    mesh->SetColors32(white, 4);
    mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->RecalculateBounds();
    GameObject& quad = AddObject(build, mainData, "Screen", Vector3f(0, 0, 0));
    build.scene.AddComponent<MeshFilter>(mainData, quad).SetSharedMesh(mesh);
    MeshRenderer& renderer = build.scene.AddComponent<MeshRenderer>(mainData, quad);
    // The slot count is set first, so that index 0 exists when the material goes in.
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(screen, 0);
    if (AddBehaviour(mainData, quad, *build.cameraScreen) == nullptr)
        return false;
    RenderSettings* settings = build.scene.Keep(Make<RenderSettings>());
    settings->m_AmbientLight = ColorRGBAf(1, 1, 1, 1);
    mainData.Add(*settings);
    mainData.ReferTo(shared0);
    mainData.ReferTo(resources);
    shared0.ReferTo(resources);
    return resources.Write(folder) && shared0.Write(folder) && mainData.Write(folder);
}

bool WriteVideoCameraMovie(const std::string& path)
{
    // Eight frames, each half in its own colour, so where and which frame is shown is plain to see.
    VideoKit::MovieSpec spec;
    spec.width = 64;
    spec.height = 36;
    spec.framesPerSecond = 30;
    // No colour occurs twice across the two lists, so either half alone tells which frame is
    // shown.
    spec.frameColors = {0xe02020, 0x20e020, 0x2020e0, 0xe0e020, 0x20e0e0, 0xe020e0, 0xf0f0f0, 0x808080};
    spec.bottomColors = {0x202020, 0xe08020, 0x8020e0, 0x20a060, 0xa06020, 0x2060a0, 0x606060, 0xe0e0e0};
    std::string error;
    if (!VideoKit::WriteMovie(path, spec, &error))
    {
        ZANTH_LOG_ERROR("Could not write the camera movie %s: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}
