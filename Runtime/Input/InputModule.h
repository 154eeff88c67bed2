#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The input manager class, the Input, Screen and keyboard bindings, the window's keys and wheel, and the
// frame's input evaluation (Input) and clearing (InputNewFrame).
extern const EngineModule kInputModule;
