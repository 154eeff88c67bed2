#include "Runtime/Camera/CameraModule.h"

#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/Pipeline.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

namespace
{
void InitializeSceneClass() { InitializeScene(); }
void CleanupSceneClass() { CleanupScene(); }

void RegisterCameraClasses()
{
    RegisterModuleClass<Renderer>(&Renderer::InitializeClass, &Renderer::PostInitializeClass, &Renderer::CleanupClass);
    RegisterModuleClass<LODGroup>(&LODGroup::InitializeClass);
    RegisterModuleClass<SceneSettings>(&InitializeSceneClass, nullptr, &CleanupSceneClass);
    RegisterModuleClass<OcclusionArea>();
    RegisterModuleClass<OcclusionPortal>();
    RegisterModuleClass<Pipeline>();
}

void StartupCamera() { CreateLODGroupManager(); }
void ShutdownCamera() { CleanupLODGroupManager(); }

void NotifyVisibilityChanges() { GetScene().NotifyVisibilityChanges(); }

const FrameWork kCameraFrameWork[] = {
    {FramePhase::kVisibilityChanges, &NotifyVisibilityChanges},
};
} // namespace

const EngineModule kCameraModule = {"Camera",       &RegisterCameraClasses, nullptr, &StartupCamera, &ShutdownCamera,
                                    kCameraFrameWork, int(sizeof(kCameraFrameWork) / sizeof(kCameraFrameWork[0]))};
