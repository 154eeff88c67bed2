/*
 * Keeps the active cameras in two depth-ordered lists, on-screen and off-screen, and walks each
 * list to cull and then render its enabled cameras. Cameras are held by instance ID and resolved
 * at the moment of use, so a walk has to cope with an ID that yields no object. While a walk runs,
 * additions and removals go to pending lists and are replayed after it ends, so the walked list
 * keeps its shape. The free functions further down set per-object device state (world matrix,
 * lightmap inputs) and decide whether a pass may draw at the current quality level.
 */
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
RenderManager* gRenderManager = nullptr;

Camera* Resolve(InstanceID id) { return ObjectCast<Camera>(Object::IDToPointerNoLock(id)); }

void RemoveAll(RenderManager::CameraList& list, InstanceID id) { list.remove(id); }

// The cull record of one camera lives from its cull to the end of its render.
void CullAndRender(Camera& camera)
{
    CameraCullRecord record;
    if (camera.GetEnabled())
    {
        camera.Cull(record);
        // Asked a second time because the answer can change during the cull; a camera disabled by
        // then is not rendered.
        if (camera.GetEnabled())
            camera.Render(record, kRenderFlagSetRenderTarget);
    }
}
} // namespace

// Creates the manager on first use, whereas GetRenderManagerPtr returns null until it exists.
RenderManager& GetRenderManager()
{
    if (gRenderManager == nullptr)
        InitializeRenderManager();
    return *gRenderManager;
}

RenderManager* GetRenderManagerPtr() { return gRenderManager; }

void InitializeRenderManager()
{
    if (gRenderManager == nullptr)
        gRenderManager = ZANTH_NEW(RenderManager, kMemRenderer)();
}

void CleanupRenderManager()
{
    if (gRenderManager != nullptr)
        ZANTH_DELETE(gRenderManager, kMemRenderer);
    // Cleared so that a later GetRenderManager creates a new manager instead of returning the
    // deleted one.
    gRenderManager = nullptr;
}

Camera* RenderManager::GetCurrentCameraPtr() const { return Resolve(m_CurrentCamera); }

void RenderManager::SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera ? camera->GetInstanceID() : 0; }

void RenderManager::AddCamera(Camera* camera)
{
    InstanceID id = camera ? camera->GetInstanceID() : 0;
    if (m_InsideWalk)
    {
        // The latest request wins: a removal queued earlier in this walk is dropped. An ID queued
        // twice still ends up listed once, since the replayed AddCamera takes it out before
        // inserting it.
        RemoveAll(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    // Taking the camera out of both lists first makes a repeated add a move, which picks up a
    // changed depth or target texture.
    RemoveAll(m_Cameras, id);
    RemoveAll(m_OffScreenCameras, id);
    if (camera == nullptr)
        return;
    CameraList& list = camera->GetTargetTexture() != nullptr ? m_OffScreenCameras : m_Cameras;
    auto where = list.begin();
    // Stops at the first deeper camera, so equal depths keep the order in which they were added: a
    // new depth 1 among 0, 1, 2 goes just before the 2. IDs that do not resolve are passed over.
    for (; where != list.end(); ++where)
    {
        Camera* other = Resolve(*where);
        if (other != nullptr && other->GetDepth() > camera->GetDepth())
            break;
    }
    list.insert(where, id);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    InstanceID id = camera ? camera->GetInstanceID() : 0;
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    if (m_InsideWalk)
        m_CamerasToRemove.push_back(id);
    else
    {
        RemoveAll(m_Cameras, id);
        RemoveAll(m_OffScreenCameras, id);
    }
    if (id != 0 && m_CurrentCamera == id)
    {
        // Switching now would change the current camera in the middle of that camera's render.
        if (camera->IsRendering() || camera->IsCulling())
            m_RemovedWhileRendering = id;
        else
            SwitchCurrentCameraAwayFrom(id);
    }
}

// The front of the on-screen list takes over; with that list empty there is no current camera,
// even if off-screen ones exist.
void RenderManager::SwitchCurrentCameraAwayFrom(InstanceID)
{
    m_CurrentCamera = m_Cameras.empty() ? 0 : m_Cameras.front();
}

void RenderManager::CameraRenderEnded(Camera& camera)
{
    if (m_RemovedWhileRendering != camera.GetInstanceID())
        return;
    m_RemovedWhileRendering = 0;
    // If another camera was made current in the meantime, that choice stands.
    if (m_CurrentCamera == camera.GetInstanceID())
        SwitchCurrentCameraAwayFrom(m_CurrentCamera);
}

// Must run with m_InsideWalk false, otherwise AddCamera and RemoveCamera would just queue the same
// changes again.
void RenderManager::ApplyPendingCameraChanges()
{
    CameraList removals, additions;
    // Swapped into locals because the calls below edit both pending lists, which would otherwise
    // change under the loops.
    removals.swap(m_CamerasToRemove);
    additions.swap(m_CamerasToAdd);
    for (InstanceID id : removals)
        if (Camera* camera = Resolve(id))
            RemoveCamera(camera);
    for (InstanceID id : additions)
        if (Camera* camera = Resolve(id))
            AddCamera(camera);
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideWalk = true;
    // The viewport is shared state that can change while these cameras render, so the value from
    // before the walk is put back afterwards.
    RectInt savedViewport = m_CurrentViewport;
    for (InstanceID id : m_OffScreenCameras)
    {
        Camera* camera = Resolve(id);
        m_CurrentCamera = camera ? id : 0;
        if (camera != nullptr)
            CullAndRender(*camera);
    }
    m_CurrentViewport = savedViewport;
    // Cleared before the pending changes are applied, so that they reach the real lists.
    m_InsideWalk = false;
    ApplyPendingCameraChanges();
    // Without an on-screen camera nothing else would apply the removals queued while culling.
    GetScene().ApplyPendingRemovals();
}

void RenderManager::RenderCameras()
{
    if (m_ScreenCovered)
    {
        // A kept frame compares with what it drew last, so the frames skipped here cost it nothing.
        m_ScreenCovered = false;
        // The walk that normally ends by applying the queued changes is skipped, so they are
        // applied here.
        ApplyPendingCameraChanges();
        return;
    }
    m_InsideWalk = true;
    Scene& scene = GetScene();
    for (InstanceID id : m_Cameras)
    {
        Camera* camera = Resolve(id);
        // Begin and end stay paired for every ID in the list, including one that no longer
        // resolves.
        scene.BeginCameraRender();
        if (camera != nullptr)
        {
            m_CurrentCamera = id;
            CullAndRender(*camera);
        }
        else
            m_CurrentCamera = 0;
        scene.EndCameraRender();
    }
    m_InsideWalk = false;
    ApplyPendingCameraChanges();
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    // Cameras with an explicit aspect keep it, and off-screen cameras are not touched.
    for (InstanceID id : m_Cameras)
        if (Camera* camera = Resolve(id))
            if (camera->IsImplicitAspect())
                camera->ResetAspect();
}

void RenderManager::AddCameraRenderable(CameraRenderable* renderable, int queue)
{
    // The upper_bound hint places the entry after those of the same queue, so equal queues keep
    // registration order.
    m_Renderables.insert(m_Renderables.upper_bound(queue), {queue, renderable});
}

void RenderManager::RemoveCameraRenderable(CameraRenderable* renderable)
{
    // Drops every registration of this renderable, whatever its queue; erase returns the next
    // valid iterator.
    for (auto it = m_Renderables.begin(); it != m_Renderables.end();)
        it = it->second == renderable ? m_Renderables.erase(it) : std::next(it);
}

void FinishFrameRenderers() { Renderer::UpdatePendingRenderers(); }

void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType)
{
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(matrix.GetPtr());
    // For example, type 5 gives normalization 1 with the face flip on.
    device.SetNormalizationBackface(transformType & 3, (transformType & 4) != 0);
}

namespace
{
struct LightmapKeywords
{
    int lightmapOff = ShaderKeywords::Create("LIGHTMAP_OFF");
    int lightmapOn = ShaderKeywords::Create("LIGHTMAP_ON");
    int dirOff = ShaderKeywords::Create("DIRLIGHTMAP_OFF");
    int dirOn = ShaderKeywords::Create("DIRLIGHTMAP_ON");
};

const LightmapKeywords& GetLightmapKeywords()
{
    // Built on the first call, so the keywords are created once and their indices reused for each
    // object.
    static const LightmapKeywords keywords;
    return keywords;
}

// A name that is not a built-in texture parameter is ignored.
void BindBuiltinTexture(GfxDevice& device, const char* name, int textureID)
{
    int index = -1;
    if (IsBuiltinTexEnvParam(name, &index))
        device.GetBuiltinParamValues().GetTexEnv(index).SetTexture(textureID, 2, nullptr, nullptr);
}

int TextureIDOr(const PPtr<Texture2D>& texture, int fallback)
{
    Texture2D* resolved = texture;
    return resolved != nullptr ? int(resolved->GetTextureID().m_ID) : fallback;
}
} // namespace

bool SetupObjectLightmaps(const LightmapSettings& settings, int lightmapIndex, const Vector4f& st, int mode)
{
    const LightmapKeywords& keywords = GetLightmapKeywords();
    ShaderKeywordMask& mask = GetGlobalShaderKeywordMask();
    const DynamicArray<LightmapData>& lightmaps = settings.GetLightmaps();
    // With two lightmaps, indices 0 and 1 give an entry while -1 and 2 give null. An entry whose
    // main texture does not resolve is treated the same way below.
    const LightmapData* entry = lightmapIndex >= 0 && size_t(lightmapIndex) < lightmaps.size()
                                    ? &lightmaps[size_t(lightmapIndex)]
                                    : nullptr;
    Texture2D* first = entry != nullptr ? static_cast<Texture2D*>(entry->m_Lightmap) : nullptr;
    if (first == nullptr)
    {
        // The keyword mask is global, so both halves of each pair are written on every path;
        // otherwise the previous object's choice would carry over. Textures and scale-offset are
        // left as they were.
        mask.Enable(keywords.lightmapOff);
        mask.Enable(keywords.dirOff);
        mask.Disable(keywords.lightmapOn);
        mask.Disable(keywords.dirOn);
        return false;
    }
    mask.Enable(keywords.lightmapOn);
    mask.Disable(keywords.lightmapOff);
    const bool directional = settings.m_LightmapsMode == 2;
    mask.Enable(directional ? keywords.dirOn : keywords.dirOff);
    mask.Disable(directional ? keywords.dirOff : keywords.dirOn);

    GfxDevice& device = GetGfxDevice();
    // Stands in for a missing second or third lightmap, so the slot does not keep an earlier
    // object's texture.
    const int fallback = int(GetDefaultTextureID(2).m_ID);
    BindBuiltinTexture(device, "zanth_Lightmap", int(first->GetTextureID().m_ID));
    BindBuiltinTexture(device, "zanth_LightmapInd", TextureIDOr(entry->m_IndirectLightmap, fallback));
    BindBuiltinTexture(device, "zanth_LightmapThird", TextureIDOr(entry->m_ThirdLightmap, fallback));
    int index = -1;
    if (IsBuiltinVectorParam("zanth_LightmapST", &index))
        device.GetBuiltinParamValues().SetVector(index, st.x, st.y, st.z, st.w);
    if (mode == 1 && IsBuiltinMatrixParam("zanth_LightmapMatrix", &index))
    {
        Matrix4x4f m;
        m.SetIdentity();
        // Scale on the diagonal, offset in the last column: st (0.5, 0.5, 0.25, 0) takes (1, 1) to
        // (0.75, 0.5).
        m.Get(0, 0) = st.x;
        m.Get(1, 1) = st.y;
        m.Get(0, 3) = st.z;
        m.Get(1, 3) = st.w;
        device.GetBuiltinParamValues().SetMatrix(index, m.GetPtr());
    }
    return true;
}

bool GetSoftVegetation()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings, or with no levels defined, the answer is false; the empty test
    // comes before GetCurrent is asked for a level.
    return quality != nullptr && !quality->m_QualitySettings.empty() && quality->GetCurrent().softVegetation;
}

bool IsPassAllowedBySoftVegetation(int pass, const Material& material)
{
    Shader* shader = material.GetShader();
    SubShader* subShader = shader != nullptr ? shader->GetActiveSubShader() : nullptr;
    // With no active subshader, or a pass index out of range, there is no requirement to check and
    // the pass is allowed.
    if (subShader == nullptr || pass < 0 || pass >= subShader->GetPassCount())
        return true;
    const uint32_t requirements = uint32_t(subShader->GetPass(pass)->GetPassFlags(nullptr));
    // Any requirement left in the low 16 bits rejects the pass, and soft vegetation takes bit 0
    // out of the test. Flags 1 pass when it is on (mask 0xFFFE) and fail when it is off (0xFFFF);
    // flags 2 fail either way; higher bits are ignored.
    return (requirements & (0xFFFFu ^ (GetSoftVegetation() ? 1u : 0u))) == 0;
}
