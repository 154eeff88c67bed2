#include "Runtime/UI/UIModule.h"

#include "Foundation/Utilities/FramePhase.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/SceneHooks.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/UIBindings.h"

namespace
{
RectTransform* AsRect(Transform* transform)
{
    return IsRectTransformClass(transform) ? static_cast<RectTransform*>(transform) : nullptr;
}

// The scene graph's door to rect transforms.
class UISceneCanvas : public ISceneCanvas
{
public:
    void CaptureBeforeReparent(Transform* transform, float state[8]) override
    {
        if (RectTransform* rect = AsRect(transform))
            rect->CaptureForReparent(state);
    }
    void RestoreAfterReparent(Transform* transform, const float state[8]) override
    {
        if (RectTransform* rect = AsRect(transform))
            rect->RestoreAfterReparent(state);
    }
    void SetAnchoredPosition(Transform* transform, float x, float y) override
    {
        if (RectTransform* rect = AsRect(transform))
            rect->SetAnchoredPosition(Vector2f(x, y));
    }
};
UISceneCanvas gUISceneCanvas;

void RegisterUIClasses()
{
    RegisterModuleClass<CanvasRenderer>(&CanvasRenderer::InitializeClass);
    RegisterModuleClass<CanvasGroup>(&CanvasGroup::InitializeClass);
    RegisterModuleClass<RectTransform>(&RectTransform::InitializeClass);
    RegisterModuleClass<Canvas>(&Canvas::InitializeClass, nullptr, &Canvas::CleanupClass);
}

void StartupUI() { SetISceneCanvas(&gUISceneCanvas); }

void ShutdownUI()
{
    if (&GetISceneCanvas() == &gUISceneCanvas)
        SetISceneCanvas(nullptr);
    DestroyCanvasManager();
}

template<void (CanvasManager::*Step)()>
void RunCanvasStep()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        (manager->*Step)();
}

const FrameWork kUIFrameWork[] = {
    {FramePhase::kCanvasUpdate, &RunCanvasStep<&CanvasManager::UpdateCanvasRectTransforms>},
    {FramePhase::kCameraCanvasesUpdate, &RunCanvasStep<&CanvasManager::AlignCanvasesWithCameras>},
    {FramePhase::kWillRenderCanvases, &SendWillRenderCanvases},
    {FramePhase::kWorldSpaceCanvases, &RunCanvasStep<&CanvasManager::RenderWorldSpaceCanvases>},
    {FramePhase::kCameraSpaceCanvases, &RunCanvasStep<&CanvasManager::RenderCameraSpaceCanvases>},
    {FramePhase::kOverlayCanvases, &RunCanvasStep<&CanvasManager::RenderOverlays>},
};
} // namespace

const EngineModule kUIModule = {.name = "UI", .registerClasses = &RegisterUIClasses,
                                .registerInternalCalls = &RegisterUIInternalCalls, .startup = &StartupUI,
                                .shutdown = &ShutdownUI, .frameWork = kUIFrameWork};
