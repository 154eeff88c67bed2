#pragma once

#include <cstdint>
#include <set>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"

class ChannelBindings;
class GpuProgramParameters;

// Implementation kinds of GPU programs.
enum
{
    kGpuProgramNone = -1,
    kGpuProgramGLSLES = 6, // the GLSL programs of the ES devices
};

// A native program object made from a program text.
class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // Binds the program and applies packed parameter values.
    virtual void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer) = 0;
    virtual bool IsSupported() const { return !m_NotSupported; }

    int GetImplType() const { return m_ImplType; }

    int32_t m_ImplType = kGpuProgramNone;
    bool m_NotSupported = false;
    bool m_Flag = false;
    int32_t m_Extra = 0;
};

// The GL program base: the program's source text.
class GpuProgramGL : public GpuProgram
{
public:
    const EngineString& GetSourceCode() const { return m_SourceCode; }

    EngineString m_SourceCode;
    uint32_t m_Words[4] = {0, 0, 0, 0};
};

// One error of a program text: a message, a line (-1 none) and two flags.
struct GpuProgramError
{
    EngineString message;
    int line = -1;
    bool warning = false;
    bool programError = false;
};

// The plain property ids a program reads and their total byte count.
struct GpuProgramPropertyUsage
{
    std::set<int> ids;
    int byteCount = 0;
};

// What the program factory fills for its caller; owns what it creates on demand.
class CreateGpuProgramOutput
{
public:
    CreateGpuProgramOutput() = default;
    ~CreateGpuProgramOutput();
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;

    GpuProgramParameters& CreateParams();
    DynamicArray<GpuProgramError>& CreateErrors();
    ChannelBindings& CreateChannels();
    GpuProgramParameters* GetParams() const { return m_Params; }
    DynamicArray<GpuProgramError>* GetErrors() const { return m_Errors; }
    ChannelBindings* GetChannels() const { return m_Channels; }
    // Hands the owned object to the caller (which deletes it).
    GpuProgramParameters* DetachParams();
    ChannelBindings* DetachChannels();
    void AddError(const char* message, int line = -1);

    uint32_t m_Flags = 0;
    GpuProgramParameters* m_Params = nullptr;
    DynamicArray<GpuProgramError>* m_Errors = nullptr;
    ChannelBindings* m_Channels = nullptr;
    GpuProgramPropertyUsage* m_PropertyUsage = nullptr; // supplied by the caller, not owned
};

// A back end's program builder: the ES module's builds GLSL ES programs from the text after its prefix,
// the Metal module's Metal programs from the whole text. The default builds none (null).
class IGpuProgramBuilder
{
public:
    virtual ~IGpuProgramBuilder() = default;
    virtual GpuProgram* Build(const EngineString& text, CreateGpuProgramOutput& output)
    {
        (void)text, (void)output;
        return nullptr;
    }
};
IGpuProgramBuilder& GetIGlslProgramBuilder();
void SetIGlslProgramBuilder(IGpuProgramBuilder* builder);
IGpuProgramBuilder& GetIMetalProgramBuilder();
void SetIMetalProgramBuilder(IGpuProgramBuilder* builder);

// The program factory: a program for the current device's kind, or null (with an error entry or a
// console line for texts it cannot use).
GpuProgram* CreateGpuProgram(const EngineString& text, CreateGpuProgramOutput& output);
// Whether the current device can run a program text.
bool CanUseGpuProgram(const char* text);
