#pragma once

#include "Foundation/Utilities/EngineModule.h"

// Procedural materials: the package asset, the materials and textures generated from it, and the system
// whose worker links and generates them. Registers SubstanceArchive (whose class callbacks make and
// destroy the system), ProceduralMaterial and ProceduralTexture, and installs IProceduralMaterials.
extern const EngineModule kProceduralMaterialsModule;
