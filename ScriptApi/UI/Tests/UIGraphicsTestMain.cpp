#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Runtime/UI/UIModule.h"
#include "ScriptApi/EventSystems/EventSystemsModule.h"
#include "ScriptApi/IMGUI/ScriptIMGUIModule.h"
#include "ScriptApi/UICollections/UICollectionsModule.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/UI/Tests/UIPixelTarget.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"
#include "ScriptApi/UI/ScriptUIModule.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The engine's test list plus what draws (device, textures, sprites, meshes, materials, fonts, cameras
    // and renderers), 3D physics (the physics raycaster's colliders), input (the screen), the GUI bindings
    // (offsets) and script GUI (the copy buffer), the canvases, the event system, the UI collections, the
    // animators (the animation transition) and this module, started through its descriptor.
    static const EngineModule* const kUIGraphicsTestModules[] = {
        &kGfxDeviceModule, &kTexturesModule, &kGfxOpenGLESModule, &kSpritesModule, &kMeshesModule,
        &kMaterialsModule, &kTextModule,     &kLightingModule, &kCameraModule,  &kRenderersModule, &kPhysicsModule,
        &kInputModule,     &kIMGUIModule,    &kScriptIMGUIModule, &kUIModule,       &kEventSystemsModule, &kUICollectionsModule,
        &kAnimationModule, &kScriptUIModule};
    StartScriptEngineForTests(kUIGraphicsTestModules);
    UITests::RegisterUITestScripts();
    UITests::TestDevice();
    return RUN_ALL_TESTS();
}
