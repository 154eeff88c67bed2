#pragma once

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GpuProgram.h"

class GpuProgram;
struct GpuProgramPropertyUsage;
class GpuProgramParameters;

// One compiled variant of a program stage: the device program with a parameter set per fog mode (four
// distinct sets when each fog mode is its own device program, else one shared set) and its channels.
class GpuProgramFogVariants
{
public:
    // Compiles the source on the current device; the output's errors replace the caller's when any.
    GpuProgramFogVariants(const EngineString& source, DynamicArray<GpuProgramError>* errors,
                          GpuProgramPropertyUsage* usage = nullptr);
    // Adopts a program made elsewhere, with one empty parameter set.
    explicit GpuProgramFogVariants(GpuProgram* program);
    ~GpuProgramFogVariants();
    GpuProgramFogVariants(const GpuProgramFogVariants&) = delete;
    GpuProgramFogVariants& operator=(const GpuProgramFogVariants&) = delete;

    GpuProgram* GetGpuProgram() const { return m_Program; }
    GpuProgramParameters* GetParameters(int fogMode) const { return m_Params[fogMode & 3]; }
    const ChannelBindings& GetChannels() const { return m_Channels; }
    ChannelBindings& GetChannels() { return m_Channels; }
    bool IsSupported() const;

private:
    void CreateParameterSets(bool perFogMode);

    GpuProgramParameters* m_Params[4] = {nullptr, nullptr, nullptr, nullptr};
    ChannelBindings m_Channels;
    GpuProgram* m_Program = nullptr;
};
