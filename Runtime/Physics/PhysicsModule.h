#pragma once

#include "Foundation/Utilities/EngineModule.h"

// 3D physics: the manager over the physics kit, materials, colliders, rigid bodies, constant forces,
// contact and trigger messages, mesh cooking and ray queries; installs the physics and raycast doors.
extern const EngineModule kPhysicsModule;

// The two doors, made and installed by the manager's class set-up and put back by its clean-up.
void CreatePhysicsModuleInterfaces();
void DestroyPhysicsModuleInterfaces();
