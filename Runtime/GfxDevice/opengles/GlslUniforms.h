#pragma once

#include <cstdint>
#include <vector>

class GpuProgramParameters;
class BuiltinShaderParamValues;
class ConstantBuffersGLES;
struct GpuProgramPropertyUsage;

// Records the uniforms and uniform blocks of a linked, current program in the parameters. Samplers get
// texture units in order (and are registered) only when registerSamplers is set.
void ReflectGLSLUniforms(uint32_t program, GpuProgramParameters& params, GpuProgramPropertyUsage* usage,
                         bool registerSamplers);
// The built-in parameter name a GLSL uniform name stands for, or null.
const char* TranslateGLSLBuiltinName(const char* name);

// The last value sent to each uniform location of one program variant; a value equal to it sends nothing.
class UniformCache
{
public:
    // Sized for the parameters' locations and the two fog locations (-1 when absent).
    void Create(const GpuProgramParameters& params, int fogColorLocation, int fogParamsLocation);
    void Destroy() { m_Slots.clear(); }
    // type 0 float, 1 int, 2 bool; dim 1 to 4 (others do nothing).
    void SetValue(int type, int location, const float values[4], int dim);
    int GetSize() const { return int(m_Slots.size()); }

private:
    struct Slot
    {
        uint32_t words[4];
    };
    std::vector<Slot> m_Slots;
};

// Uploads every value of the main parameter list: from the packed buffer (the cursor moves on) or, without
// one, from the built-in values. Values kept in uniform blocks go to the constant buffers when given.
void UploadGLSLUniforms(UniformCache& cache, const GpuProgramParameters& params, const BuiltinShaderParamValues* builtins,
                        const uint8_t** packedCursor, ConstantBuffersGLES* constantBuffers = nullptr);
// glUniformMatrix4fv of one matrix, not transposed.
void UploadGLSLMatrix4(int location, const float m[16]);
