#include <gtest/gtest.h>

#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Runtime/UI/UIModule.h"
#include "ScriptApi/EventSystems/EventSystemsModule.h"
#include "ScriptApi/UICollections/UICollectionsModule.h"
#include "ScriptApi/Tests/Behaviours/ScriptTestEnvironment.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"
#include "ScriptApi/UI/UIGraphicsModule.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The engine's test list plus textures, sprites, meshes (the canvas batches), input (the screen), the GUI bindings (offsets), the canvases, the event system, the UI collections and this module, started through its descriptor.
    static const EngineModule* const kUIGraphicsTestModules[] = {&kTexturesModule, &kSpritesModule, &kMeshesModule, &kInputModule, &kIMGUIModule, &kUIModule, &kEventSystemsModule, &kUICollectionsModule,
                                                                  &kUIGraphicsModule};
    StartScriptEngineForTests(kUIGraphicsTestModules);
    UITests::RegisterUITestScripts();
    return RUN_ALL_TESTS();
}
