#pragma once

#include "Runtime/Foundation/Testing/MemoryTestSetup.h"
#include "Runtime/Foundation/Utilities/ConstantString.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Textures/TexturesModule.h"

// Memory, the object model and the textures module's classes, once per fuzzing process (no device:
// decoding never needs one).
inline void StartTexturesForFuzzing()
{
    static const bool started = [] {
        EnsureEngineMemoryInitialized();
        CommonStringTable::Initialize();
        Object::StaticInitialize();
        RegisterCoreClasses();
        kTexturesModule.registerClasses();
        RegisterRemainingTableClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeCallbacks();
        Object::CallPostInitializeCallbacks();
        return true;
    }();
    (void)started;
}
