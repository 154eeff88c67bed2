/*
 * Draws the details around a camera from patch meshes cached per render mode, each mode with one
 * material made at construction. A Render call advances the wave clock and the frame counter, has
 * the prototypes rebuilt if needed, then looks up or builds the meshes of the patches it visits
 * and marks which are in range and in view. After that the marked meshes are handed to the
 * camera's intermediate renderers. Each lookup stamps its entry with the frame counter, and when
 * patches are collected, entries with an older stamp are destroyed at the end.
 */
#include "Runtime/Terrain/DetailRenderer.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/FrustumGeometry.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
constexpr int kHideAndDontSave = 13;

// Indexed by DetailRenderMode, so the order has to follow the enum.
const char* const kDetailShaderNames[kDetailRenderModeCount] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass"};

struct DetailPropertyIDs
{
    int cutoff, mainTex, maxDistanceSqr, cameraPosition, waveAndDistance, wavingTint, cameraRight, cameraUp;
    DetailPropertyIDs()
    {
        FastPropertyName name;
        cutoff = name.Init("_Cutoff");
        mainTex = name.Init("_MainTex");
        maxDistanceSqr = name.Init("_maxDistanceSqr");
        cameraPosition = name.Init("_CameraPosition");
        waveAndDistance = name.Init("_WaveAndDistance");
        wavingTint = name.Init("_WavingTint");
        cameraRight = name.Init("_CameraRight");
        cameraUp = name.Init("_CameraUp");
    }
};

const DetailPropertyIDs& PropertyIDs()
{
    static const DetailPropertyIDs ids;
    return ids;
}

Shader* FindDetailShader(const char* name)
{
    auto* mapper = static_cast<ScriptMapper*>(GetManagerPtrFromContext(ManagerContext::kScriptMapper));
    return mapper ? mapper->FindShader(EngineString(name)) : nullptr;
}

Vector3f NormalizeSafe(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f::zero;
}

void DestroyCachedMesh(CachedDetailPatch& entry)
{
    if (entry.mesh != nullptr)
        Object::DestroyObject(entry.mesh);
    entry.mesh = nullptr;
}

// The grid window of patches within the distance of the camera's offset r, clamped to the n x n grid.
// The bounds stay floats until they are clamped: a far camera, a huge distance or a terrain of no size
// would not fit an int.
void PatchWindow(const Vector3f& r, int n, const Vector3f& terrainSize, float detailDistance, int& minX, int& maxX,
                 int& minY, int& maxY)
{
    // The camera is rounded to the nearest patch border, and the + 1 in the reach makes up for
    // that. On a terrain 100 wide with 10 patches, r.x = 37 and a distance of 15 give cx = 4 and
    // ex = 3, so patches 1 to 7.
    const float cx = std::floor(r.x * float(n) / terrainSize.x + 0.5f);
    const float cy = std::floor(r.z * float(n) / terrainSize.z + 0.5f);
    const float ex = std::ceil(detailDistance * float(n) / terrainSize.x) + 1;
    const float ey = std::ceil(detailDistance * float(n) / terrainSize.z) + 1;
    // NaN, as from 0 / 0 on a terrain of no size, fails the first comparison and gives 0. A window
    // that lies off the grid collapses to the edge patches, which are left to the distance test in
    // Render.
    auto clampBound = [n](float v) { return v >= 0.0f ? (v < float(n - 1) ? int(v) : n - 1) : 0; };
    minX = clampBound(cx - ex);
    maxX = clampBound(cx + ex);
    minY = clampBound(cy - ey);
    maxY = clampBound(cy + ey);
}

// The camera's right and up, with up kept in the plane the camera looks across.
void CameraRightUp(Camera& camera, Vector3f& right, Vector3f& up)
{
    up = Vector3f(0, 1, 0);
    Vector3f back(0, 0, -1);
    if (Transform* transform = camera.GetGameObject().GetTransformComponent())
    {
        // World up is taken into the camera's space, loses its part along the view axis and is
        // taken back. A camera looking straight up or down has nothing left, so up and then right
        // come out as zero.
        Vector3f local = transform->InverseTransformDirection(Vector3f(0, 1, 0));
        local.z = 0;
        up = NormalizeSafe(transform->TransformDirection(local));
        back = transform->TransformDirection(Vector3f(0, 0, -1));
    }
    right = NormalizeSafe(Cross(back, up));
}

// One render mode's properties: the fade distance, the camera, the wave and the billboard axes.
void FillDetailBlock(MaterialPropertyBlock& block, DetailDatabase& details, int mode, float distanceSqr,
                     const Vector3f& r, float waveTime, const Vector3f& right, const Vector3f& up)
{
    const DetailPropertyIDs& ids = PropertyIDs();
    // Render reuses one block for all modes, so the previous mode's values are removed first.
    block.Clear();
    block.AddPropertyFloat(ids.maxDistanceSqr, distanceSqr);
    const float cameraPosition[4] = {r.x, r.y, r.z, 1.0f / distanceSqr};
    block.AddPropertyVector(ids.cameraPosition, cameraPosition);
    const float wave[4] = {waveTime, details.GetWavingGrassSpeed() * 0.4f,
                           mode == kDetailMeshLit ? 0.0f : details.GetWavingGrassAmount() * 6.0f, distanceSqr};
    block.AddPropertyVector(ids.waveAndDistance, wave);
    const ColorRGBAf& tint = details.GetWavingGrassTint();
    const float tintValues[4] = {tint.r, tint.g, tint.b, tint.a};
    block.AddPropertyColor(ids.wavingTint, tintValues);
    const float rightValues[4] = {right.x, right.y, right.z, 0};
    block.AddPropertyVector(ids.cameraRight, rightValues);
    const float upValues[4] = {up.x, up.y, up.z, 0};
    block.AddPropertyVector(ids.cameraUp, upValues);
}
} // namespace

// A lightmapIndex of -1 becomes 255 in the byte kept, and Render turns 255 back into -1.
DetailRenderer::DetailRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex)
    : m_TerrainData(terrainData), m_LightmapIndex(uint8_t(lightmapIndex)), m_Position(position)
{
    bool missed = false;
    for (int mode = 0; mode < kDetailRenderModeCount; ++mode)
    {
        Shader* shader = FindDetailShader(kDetailShaderNames[mode]);
        if (shader == nullptr)
        {
            shader = FindDetailShader("Diffuse");
            missed = true;
        }
        if (shader == nullptr)
            continue;
        m_Materials[mode] = Material::CreateMaterial(*shader, kHideAndDontSave);
        m_Materials[mode]->SetFloat(PropertyIDs().cutoff, 0.375f);
    }
    if (missed)
        LogMessage("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in "
                   "Graphics settings.",
                   0, __FILE__, __LINE__, kLogModeError, terrainData.GetInstanceID());
}

DetailRenderer::~DetailRenderer()
{
    ReleaseMeshes();
    for (auto& cache : m_Caches)
        cache.clear();
}

CachedDetailPatch& DetailRenderer::GetCachedPatch(int x, int y, int renderMode, float density)
{
    TerrainData* data = m_TerrainData;
    DetailDatabase& details = data->GetDetailDatabase();
    // Neither density nor terrain size is part of the key: an entry keeps the mesh it was built
    // with until it is dropped or released.
    const uint32_t key = uint32_t(x + y * details.GetPatchCount());
    CachedDetailPatch& entry = m_Caches[renderMode][key];
    if (!entry.built)
    {
        entry.mesh = details.CreatePatchMesh(x, y, m_TerrainSize, renderMode, density);
        // A null mesh is remembered as empty, so a patch without objects in this mode is not
        // counted again on each call.
        entry.empty = entry.mesh == nullptr;
        entry.x = x;
        entry.y = y;
        entry.built = true;
    }
    entry.lastUsedFrame = m_FrameCount;
    return entry;
}

void DetailRenderer::DropDirtyPatches()
{
    TerrainData* data = m_TerrainData;
    if (data == nullptr)
        return;
    const DetailDatabase& details = data->GetDetailDatabase();
    for (auto& cache : m_Caches)
        for (auto it = cache.begin(); it != cache.end();)
        {
            CachedDetailPatch& entry = it->second;
            // The grid may have shrunk since the entry was built, and PatchNeedsRebuild indexes
            // without a check, so the range test has to come first.
            const bool inGrid = entry.x < details.GetPatchCount() && entry.y < details.GetPatchCount();
            if (!inGrid || details.PatchNeedsRebuild(entry.x, entry.y))
            {
                DestroyCachedMesh(entry);
                it = cache.erase(it);
            }
            else
                ++it;
        }
}

// Destroys the materials too. The entries stay in the maps but count as unbuilt, so the next
// lookup builds their meshes again.
void DetailRenderer::ReleaseMeshes()
{
    for (Material*& material : m_Materials)
    {
        if (material != nullptr)
            Object::DestroyObject(material);
        material = nullptr;
    }
    for (auto& cache : m_Caches)
        for (auto& [key, entry] : cache)
        {
            entry.built = false;
            DestroyCachedMesh(entry);
        }
}

// Unlike ReleaseMeshes, this empties the maps and keeps the materials.
void DetailRenderer::ClearCache()
{
    for (auto& cache : m_Caches)
    {
        for (auto& [key, entry] : cache)
            DestroyCachedMesh(entry);
        cache.clear();
    }
}

void DetailRenderer::Render(Camera& camera, float detailDistance, int layer, float density, bool collectDetailPatches)
{
    // The vertex budget holds only up to a density of 1, as a higher one would scale the counts
    // past the room they were limited to.
    density = density < 0 ? 0.0f : std::min(1.0f, density);
    const DetailPropertyIDs& ids = PropertyIDs();
    TerrainData* data = m_TerrainData;
    if (data == nullptr)
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    // Time is added up in steps scaled by the strength, so changing the strength alters the pace
    // without a jump in the wave; it stands still outside play.
    if (TimeManager* time = GetTimeManagerPtr(); time != nullptr && IsPlaying())
        m_WaveTime += time->GetDeltaTime() * details.GetWavingGrassStrength() * 0.05f;
    // Counts calls, not displayed frames, and has to rise before the first lookup stamps an entry
    // with it.
    ++m_FrameCount;
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int n = details.GetPatchCount();
    if (n == 0)
        return;
    // Must come before any mesh is built or the atlas is fetched: the meshes copy prototype uvs in
    // atlas space, and a rebuild packs the atlas anew.
    details.RebuildPrototypesIfNeeded();
    for (Material* material : m_Materials)
        if (material != nullptr && material->HasProperty(ids.mainTex))
            material->SetTexture(ids.mainTex, details.GetAtlasTexture());

    const Vector3f r = camera.GetPosition() - m_Position;
    const float distanceSqr = detailDistance * detailDistance;
    int minX, maxX, minY, maxY;
    PatchWindow(r, n, m_TerrainSize, detailDistance, minX, maxX, minY, maxY);

    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
    Material* first = m_Materials[0];
    // Without billboard support the visits start at mode 1, so no billboard meshes are built.
    const bool billboards = first != nullptr && first->GetShader() != nullptr && first->GetShader()->IsSupported();

    auto visit = [&](int x, int y, bool outside) {
        if (details.PatchHasNoObjects(x, y))
            return;
        for (int mode = billboards ? 0 : 1; mode < kDetailRenderModeCount; ++mode)
        {
            // The lookup comes before the visibility tests, so a mesh is built even for a patch
            // that turns out to be unseen.
            CachedDetailPatch& entry = GetCachedPatch(x, y, mode, density);
            bool visible = !entry.empty && !outside;
            if (visible)
            {
                AABB bounds = entry.mesh->GetBounds();
                // Both r and the mesh bounds are relative to the terrain, so the distance is
                // tested before the bounds move into world space for the frustum planes.
                visible = CalculateSqrDistance(r, bounds) <= distanceSqr;
                bounds.m_Center += m_Position;
                visible = visible && IntersectAABBFrustum(bounds, planes);
            }
            entry.visible = visible;
        }
    };
    // Collecting visits only the window. Otherwise the whole grid is visited and its meshes are
    // kept, and a patch past the window's upper end is marked unseen.
    if (collectDetailPatches)
    {
        for (int y = minY; y <= maxY; ++y)
            for (int x = minX; x <= maxX; ++x)
                visit(x, y, false);
    }
    else
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                visit(x, y, y > maxY || x > maxX);

    Vector3f right, up;
    CameraRightUp(camera, right, up);
    Matrix4x4f matrix;
    // A translation is enough, as each object's rotation and scale are already in its vertices or
    // billboard corners.
    matrix.SetTranslate(m_Position);

    MaterialPropertyBlock block;
    for (int mode = 0; mode < kDetailRenderModeCount; ++mode)
    {
        Material* material = m_Materials[mode];
        if (material == nullptr)
            continue;
        FillDetailBlock(block, details, mode, distanceSqr, r, m_WaveTime, right, up);
        for (auto& [key, entry] : m_Caches[mode])
        {
            if (!entry.visible)
                continue;
            MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(
                matrix, entry.mesh, PPtr<Material>(material), layer, false, true, 0, &camera.GetIntermediateRenderers());
            renderer->SetPropertyBlock(block);
            renderer->SetLightmapIndex(m_LightmapIndex == 255 ? -1 : int(m_LightmapIndex));
        }
    }
    if (!collectDetailPatches)
        return;
    // Patches this frame did not visit go; they are built again when they come back.
    for (auto& cache : m_Caches)
        for (auto it = cache.begin(); it != cache.end();)
        {
            // Each lookup in this call stamped its entry with the current count, so a lower stamp
            // means the patch was left out this time.
            if (it->second.lastUsedFrame < m_FrameCount)
            {
                DestroyCachedMesh(it->second);
                it = cache.erase(it);
            }
            else
                ++it;
        }
}
