/*
 * Compiles a program text through the current device and keeps the program with four parameter
 * pointers, one per fog mode. The pointers are either four separate objects or one object four
 * times, and the destructor has to cope with both.
 */
#include "Runtime/GfxDevice/GpuProgramFogVariants.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

GpuProgramFogVariants::GpuProgramFogVariants(const EngineString& source, DynamicArray<GpuProgramError>* errors,
                                             GpuProgramPropertyUsage* usage)
{
    CreateGpuProgramOutput output;
    output.m_PropertyUsage = usage;
    m_Program = GetGfxDevice().CreateGpuProgram(source, output);
    // Each fog mode is its own device program when the output says so, each with its own parameters.
    CreateParameterSets(output.m_Flags == 1);
    // Copied, because output deletes its own objects when the constructor ends. Only set 0 is
    // filled here; separate sets for modes 1 to 3 start out as newly made.
    if (GpuProgramParameters* params = output.GetParams())
        *m_Params[0] = *params;
    if (ChannelBindings* channels = output.GetChannels())
        m_Channels = *channels;
    // Without new errors the caller's list keeps its old content.
    if (errors != nullptr && output.GetErrors() != nullptr && !output.GetErrors()->empty())
    {
        errors->clear();
        for (const GpuProgramError& error : *output.GetErrors())
            errors->push_back(error);
    }
}

GpuProgramFogVariants::GpuProgramFogVariants(GpuProgram* program) : m_Program(program)
{
    CreateParameterSets(false);
}

void GpuProgramFogVariants::CreateParameterSets(bool perFogMode)
{
    m_Params[0] = new GpuProgramParameters();
    for (int i = 1; i < 4; ++i)
        m_Params[i] = perFogMode ? new GpuProgramParameters() : m_Params[0];
}

GpuProgramFogVariants::~GpuProgramFogVariants()
{
    if (m_Program != nullptr)
        GetGfxDevice().DestroyGpuProgram(m_Program);
    // Deletes each distinct set once: when shared, index 0 is deleted and 1 to 3 are found equal
    // to it.
    for (int i = 0; i < 4; ++i)
    {
        bool seen = false;
        for (int j = 0; j < i; ++j)
            seen |= m_Params[j] == m_Params[i];
        if (!seen)
            delete m_Params[i];
    }
}

bool GpuProgramFogVariants::IsSupported() const
{
    return m_Program != nullptr && m_Program->IsSupported();
}
