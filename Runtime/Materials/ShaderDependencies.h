#pragma once

#include <vector>

#include "Foundation/Memory/StlAllocator.h"
#include "Runtime/ObjectModel/PPtr.h"

class Shader;

// The shaders a shader uses (fallback, dependencies, used passes), stored with the shader asset.
typedef std::vector<PPtr<Shader>, StlAllocator<PPtr<Shader>, kMemShader>> ShaderDependencies;
