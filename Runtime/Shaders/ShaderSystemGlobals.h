#pragma once

class TexEnv;
namespace Prismol { class PropertySheet; }

// The shader system's process-wide state: the global property sheet with the values set for all shaders,
// one default texture entry per dimension, the maximum shader LOD, and the name registries.

// Creates the global sheet and the six default entries once; sets the maximum LOD to the largest int.
void InitShaderSystemGlobals();
// Releases the global sheet and the default entries, then clears the registries.
void CleanupShaderSystemGlobals();
// Clears the property-name, tag and keyword registries.
void CleanupShaderRegistries();

// The global sheet (created on first use).
Prismol::PropertySheet& GetGlobalProperties();
// The default entry of a dimension 0-5 (no texture, both dimensions equal to the index).
TexEnv& GetDefaultTexEnv(int dimension);

int GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLOD(int lod);

// The fog mode of passes that set none of their own (0 off, 1 linear, 2 exponential, 3 exponential
// squared); the scene's render settings write it when they load.
int GetGlobalFogMode();
void SetGlobalFogMode(int mode);
