/*
 * Starts the engine modules, creates the manager context once and replaces the input manager in
 * its slot on each call. The modules come first because the manager can be produced only after its
 * class is registered.
 */
#include "Runtime/Input/Tests/InputTestEnvironment.h"

#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Streaming/StreamingModule.h"

InputManager& MakeInputManagerForTests()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kStreamingModule,
                                                   &kPlayerModule, &kInputModule};
    StartEngineForTests(kModules);
    // A static initialiser runs once per process, so later calls keep the context.
    static const bool context = [] {
        InitializeManagerContext();
        return true;
    }();
    (void)context;
    // References from an earlier call dangle after this.
    if (Object* old = GetManagerPtrFromContext(ManagerContext::kInputManager))
        Object::DestroyObject(old);
    Object* made = Object::Produce(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    SetManagerPtrInContext(ManagerContext::kInputManager, made);
    return *static_cast<InputManager*>(made);
}
