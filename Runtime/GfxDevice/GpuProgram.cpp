/*
 * Sorts a program text by its prefix and hands it to the builder that fits the current renderer.
 * Classify finds the kind; CreateGpuProgram and CanUseGpuProgram each compare it with the renderer
 * on their own, so a new kind has to be handled in both. The builder slots are shared by the whole
 * program, and the GLES3 and GLES kinds use the same one. CreateGpuProgramOutput collects the
 * results, makes each part on first request and deletes what was not detached.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstdio>
#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Utilities/DoorSlot.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

namespace
{
DoorSlot<IGpuProgramBuilder> gGlslBuilder;
DoorSlot<IGpuProgramBuilder> gMetalBuilder;

const char* const kDesktopPrefixes[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL"};
const char* const kOtherPlatformPrefixes[] = {
    "vs_1_1",     "vs_2_0",     "vs_3_0",      "ps_2_0",      "ps_3_0", "vs_4_0_level_9", "ps_4_0_level_9",
    "vs_dx11",    "vs_4_0",     "vs_5_0",      "ps_dx11",     "ps_4_0", "ps_5_0",         "gs_4_0",
    "gs_5_0",     "hs_5_0",     "ds_5_0",      "vs_360",      "ps_360", "sce_vp_rsx",     "sce_fp_rsx",
    "agal_vs",    "agal_ps",    "sce_vp_psp2", "sce_fp_psp2", "sce_vs", "sce_ps",         "sce_hs",
    "sce_ds",     "sce_gs"};

// The kinds of program text, by prefix.
enum ProgramKind
{
    kKindDesktop,
    kKindGLES3,
    kKindGLES,
    kKindATI,
    kKindOtherPlatform,
    kKindMetal,
    kKindError,
    kKindEmpty,
    kKindUnknown,
};

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

ProgramKind Classify(const char* text)
{
    for (const char* prefix : kDesktopPrefixes)
        if (StartsWith(text, prefix))
            return kKindDesktop;
    // Tested before "!!GLES", which is the start of this prefix and would claim these texts as
    // well.
    if (StartsWith(text, "!!GLES3"))
        return kKindGLES3;
    if (StartsWith(text, "!!GLES"))
        return kKindGLES;
    if (StartsWith(text, "!!ATIfs1.0"))
        return kKindATI;
    for (const char* prefix : kOtherPlatformPrefixes)
        if (StartsWith(text, prefix))
            return kKindOtherPlatform;
    if (StartsWith(text, "metal_vs") || StartsWith(text, "metal_fs"))
        return kKindMetal;
    // Compared whole, unlike the prefixes: "!!error" followed by more text ends up as
    // kKindUnknown.
    if (std::strcmp(text, "!!error") == 0)
        return kKindError;
    if (text[0] == '\0')
        return kKindEmpty;
    return kKindUnknown;
}

GfxDeviceRenderer CurrentRenderer()
{
    return GetGfxDevice().GetRenderer();
}

bool IsES2(GfxDeviceRenderer kind)
{
    return kind == kGfxRendererOpenGLES20 || kind == kGfxRendererOpenGLES20Desktop;
}

const char kATIMessage[] = "@TODO: found ATIfs1.0 shader; those are not supported anymore\n";
}

IGpuProgramBuilder& GetIGlslProgramBuilder() { return gGlslBuilder.Get(); }
void SetIGlslProgramBuilder(IGpuProgramBuilder* builder) { gGlslBuilder.Set(builder); }
IGpuProgramBuilder& GetIMetalProgramBuilder() { return gMetalBuilder.Get(); }
void SetIMetalProgramBuilder(IGpuProgramBuilder* builder)
{
    gMetalBuilder.Set(builder);
}

// A detached object is null here, so it is left to its new owner.
CreateGpuProgramOutput::~CreateGpuProgramOutput()
{
    delete m_Params;
    delete m_Errors;
    delete m_Channels;
}

// Later calls return the same object. GetParams stays null as long as nobody has asked for
// parameters, which lets a caller tell "none" from "empty".
GpuProgramParameters& CreateGpuProgramOutput::CreateParams()
{
    if (m_Params == nullptr)
        m_Params = new GpuProgramParameters();
    return *m_Params;
}

DynamicArray<GpuProgramError>& CreateGpuProgramOutput::CreateErrors()
{
    if (m_Errors == nullptr)
        m_Errors = new DynamicArray<GpuProgramError>();
    return *m_Errors;
}

ChannelBindings& CreateGpuProgramOutput::CreateChannels()
{
    if (m_Channels == nullptr)
        m_Channels = new ChannelBindings();
    return *m_Channels;
}

// Clearing the pointer passes the ownership on; a CreateParams after this makes a new object.
GpuProgramParameters* CreateGpuProgramOutput::DetachParams()
{
    GpuProgramParameters* params = m_Params;
    m_Params = nullptr;
    return params;
}

ChannelBindings* CreateGpuProgramOutput::DetachChannels()
{
    ChannelBindings* channels = m_Channels;
    m_Channels = nullptr;
    return channels;
}

void CreateGpuProgramOutput::AddError(const char* message, int line)
{
    GpuProgramError error;
    error.message = message;
    error.line = line;
    CreateErrors().push_back(error);
}

// Returns null unless a builder delivers a program. Texts meant for another renderer end without a
// message, the ATI and error kinds print to the console, and the empty and unknown kinds add an
// entry to output.
GpuProgram* CreateGpuProgram(const EngineString& text, CreateGpuProgramOutput& output)
{
    GfxDeviceRenderer kind = CurrentRenderer();
    switch (Classify(text.c_str()))
    {
    case kKindDesktop:
    case kKindOtherPlatform:
        return nullptr;
    case kKindGLES3:
        if (kind == kGfxRendererOpenGLES30)
            return gGlslBuilder.Get().Build(EngineString(text.c_str() + 7), output);
        return nullptr;
    case kKindGLES:
        if (IsES2(kind))
            return gGlslBuilder.Get().Build(EngineString(text.c_str() + 6), output);
        return nullptr;
    case kKindATI:
        PrintConsole("%s", kATIMessage);
        return nullptr;
    case kKindMetal:
        if (kind == kGfxRendererMetal)
            return gMetalBuilder.Get().Build(text, output);
        return nullptr;
    case kKindError:
        PrintConsole("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    case kKindEmpty:
        output.AddError("Empty program string");
        return nullptr;
    case kKindUnknown:
    {
        char message[64];
        // The precision takes at most 10 characters of the text, so the message is at most 43 long
        // and fits the buffer with its terminator.
        std::snprintf(message, sizeof(message), "Unrecognized program string: %.10s ...", text.c_str());
        output.AddError(message);
        return nullptr;
    }
    }
    return nullptr;
}

bool CanUseGpuProgram(const char* text)
{
    GfxDeviceRenderer kind = CurrentRenderer();
    // The null renderer accepts any text, even one the other renderers would refuse.
    if (kind == kGfxRendererNull)
        return true;
    // A null text is treated as an empty one and gets true.
    switch (Classify(text ? text : ""))
    {
    case kKindDesktop:
    case kKindOtherPlatform: return false;
    case kKindGLES3: return kind == kGfxRendererOpenGLES30;
    case kKindGLES: return IsES2(kind);
    case kKindATI: PrintConsole("%s", kATIMessage); return false;
    case kKindMetal: return kind == kGfxRendererMetal;
    // Error, empty and unknown texts answer true although CreateGpuProgram returns null for them,
    // so true does not promise a program.
    default: return true;
    }
}
