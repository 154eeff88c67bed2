#pragma once

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/opengles/FixedFunctionGLES.h"

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GlslUniforms.h"

class BuiltinShaderParamValues;
class ConstantBuffersGLES;

// A linked program generated for one fixed-function key, with its reflected parameters.
class FixedFunctionProgramGLES
{
public:
    // Links the two compiled shaders with the engine's attribute locations; GetProgram is 0 on failure.
    FixedFunctionProgramGLES(uint32_t vertexShader, uint32_t fragmentShader, ConstantBuffersGLES& constantBuffers);
    ~FixedFunctionProgramGLES();
    FixedFunctionProgramGLES(const FixedFunctionProgramGLES&) = delete;
    FixedFunctionProgramGLES& operator=(const FixedFunctionProgramGLES&) = delete;

    // Binds the program and uploads its values from the device's built-in values.
    void ApplyFFGpuProgram(uint32_t& currentProgram, const BuiltinShaderParamValues& builtins,
                           ConstantBuffersGLES& constantBuffers);

    uint32_t GetProgram() const { return m_Program; }
    const GpuProgramParameters& GetParams() const { return m_Params; }
    UniformCache& GetUniformCache() { return m_Cache; }

private:
    uint32_t m_Program = 0;
    uint32_t m_VertexShader;
    uint32_t m_FragmentShader;
    GpuProgramParameters m_Params;
    UniformCache m_Cache;
};

// The process-wide caches from a fixed-function key to its linked program and compiled shaders. They only
// grow; ClearFixedFunctionProgramCacheGLES empties them (a lost context, the device's end).
struct FixedFunctionProgramCache
{
    std::map<FixedFunctionState, FixedFunctionProgramGLES*> programs;
    std::map<FixedFunctionState, uint32_t> vertexShaders;
    std::map<FixedFunctionState, uint32_t> fragmentShaders;
};
// The caches of the programs of a GLSL version (100 for OpenGL ES 2, 300 for OpenGL ES 3).
FixedFunctionProgramCache& GetFixedFunctionProgramCache(int glslVersion);
// Deletes every program and shader of the caches and empties them.
void ClearFixedFunctionProgramCacheGLES(FixedFunctionProgramCache& caches);
