#pragma once

#include "Foundation/Utilities/EngineModule.h"

// 2D physics: the settings manager and material, rigid bodies, colliders, joints, the fixed step with
// write-back and interpolation, contacts to scripts and the ray and point queries, over Box2D.
extern const EngineModule kPhysics2DModule;
