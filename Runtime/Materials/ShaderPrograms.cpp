#include "Runtime/Materials/ShaderPrograms.h"

#include <strings.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

namespace
{
uint64_t MaskKey(const ShaderKeywordMask& mask)
{
    return uint64_t(mask.words[0]) | (uint64_t(mask.words[1]) << 32);
}

int CountBits(uint64_t value)
{
    return __builtin_popcountll(value);
}
} // namespace

GpuProgramFogVariants::GpuProgramFogVariants(const EngineString& source, DynamicArray<GpuProgramError>* errors,
                                             GpuProgramPropertyUsage* usage)
{
    CreateGpuProgramOutput output;
    output.m_PropertyUsage = usage;
    if (IsGfxDevice())
        m_Program = GetGfxDevice().CreateGpuProgram(source, output);
    // Each fog mode is its own device program when the output says so, each with its own parameters.
    CreateParameterSets(output.m_Flags == 1);
    if (GpuProgramParameters* params = output.GetParams())
        *m_Params[0] = *params;
    if (ChannelBindings* channels = output.GetChannels())
        m_Channels = *channels;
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
    {
        if (IsGfxDevice())
            GetUncheckedGfxDevice().DestroyGpuProgram(m_Program);
        else
            delete m_Program;
    }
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

namespace Prismol
{
Program::~Program()
{
    for (GpuProgramFogVariants* subProgram : m_SubPrograms)
    {
        if (IsGfxDevice())
            GetUncheckedGfxDevice().DestroySubProgram(subProgram);
        delete subProgram;
    }
}

void Program::AddSubProgram(GpuProgramFogVariants* subProgram, const ShaderKeywordMask& keywords)
{
    m_HasSubPrograms = true;
    const bool anyProgram = IsGfxDevice() && GetGfxDevice().GetRenderer() == GfxDeviceRenderer(4);
    if (subProgram->IsSupported() || anyProgram)
    {
        m_SubPrograms.push_back(subProgram);
        m_KeywordMasks.push_back(MaskKey(keywords));
        m_Cache.clear();
    }
    else
    {
        m_Failed = true;
        delete subProgram;
    }
}

int Program::FindBestSubProgram(const ShaderKeywordMask& wanted) const
{
    const uint64_t want = MaskKey(wanted);
    int best = -1;
    int bestScore = 0;
    for (size_t i = 0; i < m_KeywordMasks.size(); ++i)
    {
        const uint64_t has = m_KeywordMasks[i];
        const int score = CountBits(has & want) - 16 * CountBits(has & ~want);
        if (best == -1 || score > bestScore)
        {
            best = int(i);
            bestScore = score;
        }
    }
    return best;
}

GpuProgramFogVariants* Program::GetSubProgram(const ShaderKeywordMask& wanted)
{
    if (m_SubPrograms.empty() && m_Index == -1)
        return nullptr;
    const uint64_t key = MaskKey(wanted);
    auto cached = m_Cache.find(key);
    if (cached != m_Cache.end())
        return cached->second;
    const int best = FindBestSubProgram(wanted);
    GpuProgramFogVariants* found = best >= 0 ? m_SubPrograms[size_t(best)] : nullptr;
    m_Cache.emplace(key, found);
    return found;
}

bool Program::UsesShadowKeywords()
{
    ShaderKeywordMask shadow;
    shadow.Enable(ShaderKeywords::Create("SHADOWS_DEPTH"));
    shadow.Enable(ShaderKeywords::Create("SHADOWS_SCREEN"));
    shadow.Enable(ShaderKeywords::Create("SHADOWS_CUBE"));
    for (uint64_t mask : m_KeywordMasks)
        if (mask & MaskKey(shadow))
            return true;
    return false;
}
} // namespace Prismol

int ParseLightMode(const char* value)
{
    static const char* const kLightModes[] = {"ALWAYS",      "VERTEX",      "VERTEXLM",     "VERTEXLMRGBM",
                                              "FORWARDBASE", "FORWARDADD",  "PREPASSBASE",  "PREPASSFINAL",
                                              "SHADOWCASTER", "SHADOWCOLLECTOR"};
    for (int i = 0; i < 10; ++i)
        if (strcasecmp(value, kLightModes[i]) == 0)
            return i;
    ZANTH_LOG_ERROR("Invalid lightMode: %s", value);
    return 0;
}
