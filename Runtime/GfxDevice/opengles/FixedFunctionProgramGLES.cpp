/*
 * Links a compiled vertex and fragment shader into one GL program, reflects its uniforms into a
 * parameter list and builds an upload cache from that list. A failed link leaves program 0 and no
 * parameters. Applying binds the program first, then resets the constant buffer binds and uploads
 * the values, because GL writes uniforms into whichever program is current.
 */
#include "Runtime/GfxDevice/opengles/FixedFunctionProgramGLES.h"

#include <cstdio>

#include "Platform/EGL/GLFunctions.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GLESStateCaches.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Foundation/Utilities/FrameCosts.h"

namespace
{
const struct
{
    const char* name;
    int location;
} kAttributeLocations[] = {
    {"_glesVertex", 0},          {"_glesColor", 1},           {"_glesNormal", 2},
    {"_glesMultiTexCoord0", 3},  {"_glesMultiTexCoord1", 4},  {"_glesMultiTexCoord2", 5},
    {"_glesMultiTexCoord3", 6},  {"_glesMultiTexCoord4", 7},  {"_glesMultiTexCoord5", 8},
    {"_glesMultiTexCoord6", 9},  {"_glesMultiTexCoord7", 10},
};
} // namespace

FixedFunctionProgramGLES::FixedFunctionProgramGLES(uint32_t vertexShader, uint32_t fragmentShader,
                                                   ConstantBuffersGLES& constantBuffers)
    : m_VertexShader(vertexShader), m_FragmentShader(fragmentShader)
{
    FrameCostScope cost(FrameCost::kProgramBuild);
    m_Program = gGL.glCreateProgram();
    // GL reads these bindings at link time, so they must be set before glLinkProgram. Locations
    // the driver does not offer are skipped.
    for (const auto& attribute : kAttributeLocations)
        if (attribute.location < gGraphicsCaps.gles.maxAttributes)
            gGL.glBindAttribLocation(m_Program, GLuint(attribute.location), attribute.name);
    gGL.glAttachShader(m_Program, vertexShader);
    gGL.glAttachShader(m_Program, fragmentShader);
    gGL.glLinkProgram(m_Program);
    GLint linked = 0;
    gGL.glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        LogGLSLError(m_Program, 2, nullptr);
        gGL.glDeleteProgram(m_Program);
        m_Program = 0;
        return;
    }
    // glUniform1i writes to the current program, so this one is bound for the setup. The former
    // one is put back afterwards, which keeps the devices' cached program names true.
    GLint previous = 0;
    gGL.glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    gGL.glUseProgram(m_Program);
    ReflectGLSLUniforms(m_Program, m_Params, nullptr, false);
    // Sampler u_samplerN reads texture unit N; one the linker dropped has location -1 and is
    // skipped.
    for (int unit = 0; unit < 8; ++unit)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "u_sampler%d", unit);
        const GLint location = gGL.glGetUniformLocation(m_Program, name);
        if (location >= 0)
            gGL.glUniform1i(location, unit);
    }
    gGL.glUseProgram(GLuint(previous));
    m_Params.MakeReady();
    for (const GpuProgramParameters::ConstantBuffer& buffer : m_Params.GetConstantBuffers())
        constantBuffers.SetCBInfo(buffer.m_Name, buffer.m_Size);
    m_Cache.Create(m_Params, -1, -1);
}

FixedFunctionProgramGLES::~FixedFunctionProgramGLES()
{
    if (m_Program)
    {
        // Devices forget the name before GL is free to hand it out again.
        NotifyGLProgramDeleted(m_Program);
        gGL.glDeleteProgram(m_Program);
    }
    m_Cache.Destroy();
}

void FixedFunctionProgramGLES::ApplyFFGpuProgram(uint32_t& currentProgram, const BuiltinShaderParamValues& builtins,
                                                 ConstantBuffersGLES& constantBuffers)
{
    UseGLProgram(currentProgram, m_Program);
    constantBuffers.ResetBinds();
    UploadGLSLUniforms(m_Cache, m_Params, &builtins, nullptr);
}
