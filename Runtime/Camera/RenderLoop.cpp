/*
 * Draws one camera's frame through state kept in a reusable RenderLoop. DoRenderLoop prepares that
 * state, builds the two object lists, then runs opaque objects, skybox, opaque-stage image filters
 * and transparent objects in that order, unless the kept frame already did the work. DrawList
 * picks the vertex-lit, forward or deferred loop for each list. Pool textures recorded along the
 * way stay with the loop until ReleaseTempBuffers, which has to run before the next
 * PrepareForCamera, since that resets the count without giving anything back.
 */
#include "Runtime/Camera/RenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/KeptFrame.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Camera/Skybox.h"
#include "Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

Vector4f ObjectLightmapST(const RenderObjectData& ro)
{
    // A batched object gets scale (1, 1) and offset (0, 0), which leaves its lightmap coordinates
    // as they are; using the node's values too would apply them twice.
    return ro.staticBatchIndex != 0 ? Vector4f(1, 1, 0, 0) : ro.node->lightmapST;
}

RenderLoop* CreateRenderLoop(Camera& camera)
{
    RenderLoop* loop = ZANTH_NEW(RenderLoop, kMemRenderer)();
    loop->camera = &camera;
    loop->self = loop;
    return loop;
}

void DeleteRenderLoop(RenderLoop* loop)
{
    if (loop == nullptr)
        return;
    // The loop holds the record of its pool textures, so they go back before it is deleted.
    loop->ReleaseTempBuffers();
    ZANTH_DELETE(loop, kMemRenderer);
}

void RenderLoop::PrepareForCamera(bool skip, bool replacement)
{
    viewMatrix = camera->GetWorldToCameraMatrix();
    cameraPosition = camera->GetPosition();
    // An image-effect texture is drawn whole; otherwise the camera's rect with its origin.
    RenderTexture* current = camera->GetCurrentRenderTarget();
    if (current != nullptr && current != camera->GetTargetTexture())
        renderRect = Rectf(0, 0, float(current->GetWidth()), float(current->GetHeight()));
    else
        renderRect = camera->GetCameraRect(false);
    // Mode 1 forces sorting for a perspective view, mode 2 for an orthographic one, and any other
    // value follows the camera's projection.
    switch (camera->GetTransparencySortMode())
    {
    case 1: sortOrthographic = false; break;
    case 2: sortOrthographic = true; break;
    default: sortOrthographic = camera->GetOrthographic(); break;
    }
    skipCameraRenderables = skip;
    hasReplacementShader = replacement;
    // The loop is reused, so both lists still hold the previous render's objects at this point.
    opaqueObjects.clear();
    transparentObjects.clear();
    tempBufferCount = 0;
}

void RenderLoop::AddTempBuffer(RenderTexture* texture)
{
    // Slots 0 to 7 are valid, so a ninth texture arrives with the count at 8 and must not be
    // stored.
    if (tempBufferCount >= kMaxTempBuffers)
    {
        // More than the deferred path ever records; give it back at once rather than lose it.
        ZANTH_LOG_ERROR("Too many temporary render textures in one camera render; releasing it now.");
        GetRenderBufferManager().ReleaseTempBuffer(texture);
        return;
    }
    tempBuffers[tempBufferCount++] = texture;
}

void RenderLoop::ReleaseTempBuffers()
{
    for (int i = 0; i < tempBufferCount; ++i)
        GetRenderBufferManager().ReleaseTempBuffer(tempBuffers[i]);
    // With the count at zero a second call does nothing, so DeleteRenderLoop can follow an earlier
    // release without returning a texture twice.
    tempBufferCount = 0;
}

Material* GetCameraSkyboxMaterial(Camera& camera)
{
    if (Material* own = GetCameraSkyboxComponentMaterial(camera))
        return own;
    RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? static_cast<Material*>(settings->m_SkyboxMaterial) : nullptr;
}

namespace
{
// Restores the device's wireframe mode and clears the loop's cull pointers however the loop ends.
struct RenderLoopScope
{
    RenderLoopScope(RenderLoop& loop, CameraCullRecord& record) : m_Loop(loop)
    {
        // Both pointers are borrowed from the caller's record and hold only while this scope
        // lives.
        loop.cullRecord = &record;
        loop.shadowCullData = record.shadowCullData;
        m_Wireframe = GetGfxDevice().GetWireframe();
    }
    ~RenderLoopScope()
    {
        m_Loop.cullRecord = nullptr;
        m_Loop.shadowCullData = nullptr;
        GetGfxDevice().SetWireframe(m_Wireframe);
    }
    RenderLoop& m_Loop;
    bool m_Wireframe;
};

// A vertex-lit camera draws both lists per vertex. A deferred camera lights its opaque objects through the
// light buffer and hands those without a deferred subshader, and its transparent list, to the forward loop;
// what the forward loop drew joins the depth textures the deferred loop made.
void DrawList(RenderLoop& loop, int renderingPath, RenderObjectDataList& list, bool opaque, const ActiveLights* lights,
              bool linear, bool clearFirst, PrePassOutputs& outputs)
{
    if (renderingPath == kRenderPathVertexLit)
    {
        DoForwardVertexRenderLoop(loop, list, opaque, lights, linear, clearFirst);
        return;
    }
    if (renderingPath == kRenderPathPrePass && opaque)
    {
        RenderObjectDataList leftovers(kMemTempAlloc);
        // This runs before the two calls below because they read what it leaves behind: the
        // objects it did not draw and the outputs.
        DoPrePassRenderLoop(loop, list, leftovers, outputs, lights, linear);
        DoForwardShaderRenderLoop(loop, leftovers, true, false, outputs.mainShadows, lights, linear, false);
        RenderForwardObjectsIntoDepthTextures(*loop.camera, outputs.depth, outputs.depthNormals, leftovers,
                                              outputs.separateDepth, true, true);
        return;
    }
    // Reached by both lists of a forward camera and by the transparent list of a deferred one.
    DoForwardShaderRenderLoop(loop, list, opaque, false, nullptr, lights, linear, clearFirst);
    if (renderingPath == kRenderPathPrePass)
        RenderForwardObjectsIntoDepthTextures(*loop.camera, outputs.depth, outputs.depthNormals, list,
                                              outputs.separateDepth, false, false);
}
} // namespace

void DoRenderLoop(RenderLoop& loop, int renderingPath, CameraCullRecord& cullRecord, bool skipCameraRenderables)
{
    // Declared first so that the early return below also clears the pointers and restores
    // wireframe.
    RenderLoopScope scope(loop, cullRecord);
    loop.PrepareForCamera(skipCameraRenderables, cullRecord.replacement.replacementShader != nullptr);
    BuildRenderObjects(loop, cullRecord);

    const bool linear = IsActiveColorSpaceLinear();
    const ActiveLights* lights = &cullRecord.activeLights;
    // A true result ends the render here: the object passes, skybox and filters below are all
    // skipped.
    if (renderingPath == kRenderPathForward && DrawThroughKeptFrame(loop, lights, linear))
        return;

    // The opaque range ends at 2501, the value where the transparent range later starts, so no
    // queue falls between them.
    loop.queueStart = 0;
    loop.queueEnd = kQueueTransparentFirst;
    // Shared by both DrawList calls: on the deferred path the transparent one adds to the depth
    // textures the opaque one left here.
    PrePassOutputs outputs;
    DrawList(loop, renderingPath, loop.opaqueObjects, true, lights, linear, true, outputs);

    // sRGB writing is on for the skybox alone, and only in linear colour space; it is switched off
    // before the filters run.
    GetGfxDevice().SetSRGBWrite(linear);
    loop.camera->RenderSkybox();
    GetGfxDevice().SetSRGBWrite(false);

    RenderImageFilters(loop, loop.camera->GetTargetTexture(), true);

    loop.queueStart = kQueueTransparentFirst;
    loop.queueEnd = kQueueLast;
    // clearFirst is false here, as the target already holds the opaque objects and the sky.
    DrawList(loop, renderingPath, loop.transparentObjects, false, lights, linear, false, outputs);
}
