#pragma once

#include "Foundation/Utilities/EngineModule.h"

// Meshes: the Mesh asset, its file form and its editing operations.
extern const EngineModule kMeshesModule;
