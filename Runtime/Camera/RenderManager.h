#pragma once

#include <list>
#include <map>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/ObjectModel/Object.h"

class Camera;

// Something the render loops draw at a render queue (projectors, halos); owned by its registrant.
class CameraRenderable
{
public:
    virtual ~CameraRenderable() = default;
    virtual void RenderRenderable(Camera& camera) = 0;
};

// Knows every active camera: those drawing to the screen and those drawing into a render texture, each
// list in depth order. Changes made while a list is walked (a camera enabled from OnPostRender) wait
// until the walk ends.
class RenderManager
{
public:
    typedef std::list<InstanceID> CameraList;
    typedef std::multimap<int, CameraRenderable*> Renderables;

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void RenderOffscreenCameras();
    void RenderCameras();
    // Something opaque drawn after the cameras hides the whole screen this frame (a scene change's
    // cover): the cameras that draw into the screen skip this frame's drawing, which nobody would see.
    // Holds for this frame's RenderCameras only (the frame's start and end clear it), so a cover says it
    // again each frame it stands.
    void SetScreenCoveredThisFrame() { m_ScreenCovered = true; }
    bool IsScreenCoveredThisFrame() const { return m_ScreenCovered; }
    void ClearScreenCovered() { m_ScreenCovered = false; }
    void ApplyPendingCameraChanges();
    void SetWindowRect(const Rectf& rect);
    const Rectf& GetWindowRect() const { return m_WindowRect; }

    Camera* GetCurrentCameraPtr() const;
    InstanceID GetCurrentCameraID() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera);
    // Called when a camera's render ends: a current camera removed meanwhile is replaced now.
    void CameraRenderEnded(Camera& camera);
    const RectInt& GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const RectInt& viewport) { m_CurrentViewport = viewport; }

    const CameraList& GetOnscreenCameras() const { return m_Cameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffScreenCameras; }
    bool IsInsideWalk() const { return m_InsideWalk; }

    void AddCameraRenderable(CameraRenderable* renderable, int queue);
    void RemoveCameraRenderable(CameraRenderable* renderable);
    const Renderables& GetRenderables() const { return m_Renderables; }

private:
    void SwitchCurrentCameraAwayFrom(InstanceID id);

    InstanceID m_CurrentCamera = 0;
    CameraList m_Cameras;
    CameraList m_OffScreenCameras;
    CameraList m_CamerasToAdd;
    CameraList m_CamerasToRemove;
    bool m_InsideWalk = false;
    bool m_ScreenCovered = false;
    // The current camera was removed while it rendered; replaced when its render ends.
    InstanceID m_RemovedWhileRendering = 0;
    Rectf m_WindowRect{0, 0, 128, 128};
    RectInt m_CurrentViewport{0, 0, 128, 128};
    Renderables m_Renderables;
};

RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();
void InitializeRenderManager();
void CleanupRenderManager();

// The end-of-frame renderer step: every renderer's queued scene registration.
void FinishFrameRenderers();
// World matrix, normalization (type bits 0 and 1) and front-face flip (bit 2) on the current device.
void SetupObjectMatrix(const Matrix4x4f& matrix, int transformType);

class LightmapSettings;
class Material;
struct Vector4f;
// Lightmap keywords, textures and scale-offset of one object (mode 1 also sets "zanth_LightmapMatrix");
// false, with the "off" keywords, when the index names no lightmap.
bool SetupObjectLightmaps(const LightmapSettings& settings, int lightmapIndex, const Vector4f& lightmapST, int mode);
// The current quality level's soft vegetation.
bool GetSoftVegetation();
// A pass that needs soft vegetation is drawn only while the quality level has it.
bool IsPassAllowedBySoftVegetation(int pass, const Material& material);
