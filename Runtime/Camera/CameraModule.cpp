/*
 * Connects the camera code to the engine: it registers the classes, supplies the objects behind
 * several engine interfaces and hooks the camera steps into the frame. StartupCamera creates the
 * managers and then hands out pointers to the file's static interface objects; ShutdownCamera
 * withdraws them before it releases what they use. Within a frame, the table at the end maps
 * phases to functions that render the cameras and afterwards clear the draws that last one frame.
 * Most calls look up the current camera or manager at that moment and do nothing or return false
 * when there is none.
 */
#include "Runtime/Camera/CameraModule.h"

#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoop.h"
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Pipeline.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Lighting/LightDecorations.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/RawDrawing.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/ModuleInterfaces/GfxDeviceInterface.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

namespace
{
// These hooks tie the scene's creation and cleanup to the SceneSettings class, so the scene lives
// as long as that registration.
void InitializeSceneClass() { InitializeScene(); }
void CleanupSceneClass() { CleanupScene(); }

void RegisterCameraClasses()
{
    // The hooks are passed in the order initialise, post-initialise, cleanup. A class that needs
    // cleanup but no middle step passes nullptr in between, as SceneSettings does.
    RegisterModuleClass<Renderer>(&Renderer::InitializeClass, &Renderer::PostInitializeClass, &Renderer::CleanupClass);
    RegisterModuleClass<LODGroup>(&LODGroup::InitializeClass);
    RegisterModuleClass<SceneSettings>(&InitializeSceneClass, nullptr, &CleanupSceneClass);
    RegisterModuleClass<OcclusionArea>();
    RegisterModuleClass<OcclusionPortal>();
    RegisterModuleClass<Pipeline>();
    RegisterModuleClass<Skybox>();
    RegisterModuleClass<WindZone>();
    RegisterModuleClass<Projector>(&Projector::InitializeClass);
    RegisterModuleClass<Flare>();
    RegisterModuleClass<Halo>(&Halo::InitializeClass);
    RegisterModuleClass<LensFlare>(&LensFlare::InitializeClass);
    RegisterModuleClass<FlareLayer>();
    RegisterModuleClass<HaloLayer>();
    RegisterModuleClass<HaloManager>();
    RegisterModuleClass<Camera>(&Camera::InitializeClass);
    RegisterModuleClass<GraphicsSettings>(&GraphicsSettings::InitializeClass, nullptr, &GraphicsSettings::CleanupClass);
}

// What the player asks of the cameras outside the frame phases.
class CameraRendering : public IRendering
{
public:
    void GetWindowRect(int& x, int& y, int& width, int& height) override
    {
        const Rectf& rect = GetRenderManager().GetWindowRect();
        // Each value is cut toward zero on its own: a width of 799.6 becomes 799.
        x = int(rect.x), y = int(rect.y), width = int(rect.width), height = int(rect.height);
    }
    bool GetCurrentCameraPixelRect(int rect[4]) override
    {
        RenderManager* manager = GetRenderManagerPtr();
        Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
        // On false the caller's array is left untouched, so the result must be checked before the
        // rectangle is read.
        if (camera == nullptr)
            return false;
        const RectInt pixels = RectfToRectInt(camera->GetCameraRect(true));
        rect[0] = pixels.x, rect[1] = pixels.y, rect[2] = pixels.width, rect[3] = pixels.height;
        return true;
    }
    // Raw mesh draws of scripts and effects use the view of the camera being rendered.
    bool GetCurrentCameraView(float outMatrix[16]) override
    {
        RenderManager* manager = GetRenderManagerPtr();
        Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
        if (camera == nullptr)
            return false;
        // Copies the 16 floats in the matrix's own storage order; the caller's buffer must have
        // room for all of them.
        std::memcpy(outMatrix, camera->GetWorldToCameraMatrix().GetPtr(), sizeof(float) * 16);
        return true;
    }
    // Grab passes copy the current camera's render rectangle and size their texture by its pixel rectangle.
    bool GetGrabPassCamera(GrabPassCamera& out) override
    {
        RenderManager* manager = GetRenderManagerPtr();
        Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
        if (camera == nullptr)
            return false;
        const Rectf pixels = camera->GetCameraRect(true);
        out.pixelWidth = pixels.width;
        out.pixelHeight = pixels.height;
        // The whole intermediate target when the camera renders into one, else its pixel rectangle.
        RenderTexture* current = camera->GetCurrentRenderTarget();
        // A camera drawing straight into its target texture does not count as having an
        // intermediate target. With an intermediate of 800 by 600 the rectangle is 0, 0, 800, 600
        // whatever the camera's viewport; otherwise it is the camera's own rectangle.
        const Rectf render = current != nullptr && current != camera->GetTargetTexture()
                                 ? Rectf(0, 0, float(current->GetWidth()), float(current->GetHeight()))
                                 : camera->GetCameraRect(false);
        const RectInt whole = RectfToRectInt(render);
        out.renderRect[0] = whole.x;
        out.renderRect[1] = whole.y;
        out.renderRect[2] = whole.width;
        out.renderRect[3] = whole.height;
        // The size is taken from the destination, so out.projection must not be larger than the
        // matrix.
        std::memcpy(out.projection, camera->GetProjectionMatrix().GetPtr(), sizeof(out.projection));
        out.hdr = camera->GetHDR();
        return true;
    }
    // The pool destroyed its textures: the grab passes' ones are gone too.
    void ClearGrabPassTextures() override { Pass::ResetGrabTextures(); }
    void AddImageFilter(Component* camera, const ImageFilter& filter) override
    {
        // A component that is not a camera, or none at all, is ignored. The filter goes into the
        // camera's own render loop, the same object RenderCameraThroughLoop draws with.
        if (Camera* target = ObjectCast<Camera>(camera))
            target->GetRenderLoop().imageFilters.AddImageFilter(filter);
    }
    void RemoveImageFilter(Component* camera, const ImageFilter& filter) override
    {
        if (Camera* target = ObjectCast<Camera>(camera))
            target->GetRenderLoop().imageFilters.RemoveImageFilter(filter);
    }
    // Takes effect through the shared LOD manager, which CustomCull asks for each camera's LOD
    // masks. The manager exists from StartupCamera to ShutdownCamera, the span in which this
    // interface is registered.
    void SetLODBias(float bias) override { GetLODGroupManager().lodBias = bias; }
    void SetMaximumLODLevel(int level) override { GetLODGroupManager().maximumLODLevel = level; }
};
CameraRendering gCameraRendering;

// Lights' halos go to the scene's halo manager, their flares to the flare manager.
class CameraLightDecorations : public ILightDecorations
{
public:
    int AddHalo() override
    {
        HaloManager* manager = GetHaloManagerPtr();
        // Without a halo manager the handle is 0, and later updates or deletes are dropped for as
        // long as there is no manager.
        return manager != nullptr ? manager->AddHalo() : 0;
    }
    void UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layers) override
    {
        if (HaloManager* manager = GetHaloManagerPtr())
            manager->UpdateHalo(handle, position, color, size, layers);
    }
    void DeleteHalo(int handle) override
    {
        if (HaloManager* manager = GetHaloManagerPtr())
            manager->DeleteHalo(handle);
    }
    // Resolves the id to an object; an id that leads to no flare gives null and so false.
    bool IsFlare(int32_t flare) override { return static_cast<Flare*>(PPtr<Flare>(flare)) != nullptr; }
    int AddFlare() override { return GetFlareManager().AddFlare(); }
    void UpdateFlare(int index, int32_t flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, float fadeSpeed, uint32_t layers, uint32_t ignoreLayers) override
    {
        GetFlareManager().UpdateFlare(index, flare, position, directional, brightness, color, fadeSpeed, layers,
                                      ignoreLayers);
    }
    void DeleteFlare(int index) override { GetFlareManager().DeleteFlare(index); }
};
CameraLightDecorations gLightDecorations;

// Every camera draws through its own render loop, by the camera's rendering path.
void RenderCameraThroughLoop(Camera& camera, CameraCullRecord& record)
{
    // The path is read at draw time, so a camera whose rendering path changes needs no new
    // registration.
    DoRenderLoop(camera.GetRenderLoop(), camera.GetRenderingPath(), record, false);
}

// The sky of the camera's Skybox component, else of the render settings.
class CameraSky : public ICameraSkybox
{
public:
    void DrawSky(Camera& camera) override { RenderSkybox(GetCameraSkyboxMaterial(camera), camera); }
};
CameraSky gCameraSky;

// The managers are created before any interface is handed out, because calls such as SetLODBias
// reach them at once. The interface pointers refer to static objects, so nobody has to free them.
void StartupCamera()
{
    CreateLODGroupManager();
    InitializeIntermediateRenderers();
    SetIRendering(&gCameraRendering);
    SetILightDecorations(&gLightDecorations);
    SetIBatchRendering(&GetRendererBatching());
    SetICameraRenderLoop(CameraRenderLoopOf<&RenderCameraThroughLoop>());
    SetICameraSkybox(&gCameraSky);
}

// Interfaces are withdrawn first, so that no call can arrive through them while the materials and
// managers behind them go. The two managers are then cleaned up in the reverse of their creation
// order.
void ShutdownCamera()
{
    SetIBatchRendering(nullptr);
    SetICameraRenderLoop(nullptr);
    SetICameraSkybox(nullptr);
    SetIRendering(nullptr);
    SetILightDecorations(nullptr);
    ReleaseHaloMaterial();
    ReleaseFlareMaterial();
    CleanupIntermediateRenderers();
    CleanupLODGroupManager();
}

void NotifyVisibilityChanges()
{
    // Without a render manager the scene's visibility notifications are skipped as well, not just
    // the clearing of the cover.
    if (RenderManager* cameras = GetRenderManagerPtr())
    {
        GetScene().NotifyVisibilityChanges();
        // a cover said before the frame was drawn is not this frame's
        cameras->ClearScreenCovered();
    }
}

// A cover said for a frame that drew nothing (batch mode, a lost device) is not the next frame's.
void EndCameraFrame()
{
    // Cleared even when there is no render manager. CustomCull reads this shared list for each
    // camera, so clearing it before the last camera has culled would make the draws vanish from
    // the later ones.
    ClearSceneIntermediateRenderers();
    if (RenderManager* cameras = GetRenderManagerPtr())
        cameras->ClearScreenCovered();
}

// Without a device the camera steps do nothing.
void RenderOffscreenCameras()
{
    // The manager is looked up through the pointer form first, since a frame can run before one
    // exists or after it has gone.
    if (HasGfxDevice() && GetRenderManagerPtr() != nullptr)
        GetRenderManager().RenderOffscreenCameras();
}

void RenderCameras()
{
    if (HasGfxDevice() && GetRenderManagerPtr() != nullptr)
        GetRenderManager().RenderCameras();
}

// Pairs each phase with the function to run in it. Work that later cameras still need must not
// move to a phase before kCameras has finished.
const FrameWork kCameraFrameWork[] = {
    {FramePhase::kVisibilityChanges, &NotifyVisibilityChanges},
    {FramePhase::kOffscreenCameras, &RenderOffscreenCameras},
    {FramePhase::kCameras, &RenderCameras},
    {FramePhase::kRenderersFinish, &FinishFrameRenderers},
    // The scene's one-frame draws go once every camera has rendered.
    {FramePhase::kReleaseFrameObjects, &EndCameraFrame},
};
} // namespace

// The module's entry point for the engine. The functions above are private to this file, so a new
// step takes part only if it is reached from one of these fields or from the frame table.
const EngineModule kCameraModule = {.name = "Camera", .registerClasses = &RegisterCameraClasses,
                                    .startup = &StartupCamera, .shutdown = &ShutdownCamera,
                                    .frameWork = kCameraFrameWork};
