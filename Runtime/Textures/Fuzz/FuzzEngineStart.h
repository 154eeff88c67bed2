#pragma once

#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Textures/TexturesModule.h"

// The engine with the textures module, once per process (no device: decoding never needs one).
inline void StartTexturesForFuzzing()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kTexturesModule};
    StartEngineForTests(kModules);
}
