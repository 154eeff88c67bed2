/*
 * Holds the compiled variants of a program stage and picks the one that fits a set of keywords.
 * AddSubProgram fills the variant and mask arrays in step, GetSubProgram scores the masks on the
 * first request for a keyword set and answers later ones from a cache. The remaining functions
 * bind the vertex channels that textures need and turn light mode names into numbers.
 */
#include "Runtime/Materials/ShaderPrograms.h"

#include <strings.h>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/PropertySheet.h"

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

void BindTexGenChannel(ChannelBindings& channels, const Prismol::PropertySheet* sheet, int textureID, int stage)
{
    // Both values start at -1, so when the sheet has no generation for the texture it is treated
    // as a plain texture coordinate.
    int dimension = -1, texGen = -1;
    Prismol::PropertySheet::GetTexEnvInfo(sheet, textureID, &dimension, &texGen);
    // Every stage reads the same source, TexCoord0, into its own target: stage 2 fills
    // kVertexCompTexCoord0 + 2. Stages beyond the last component are not bound.
    if (texGen == 1 || texGen == 4 || texGen == 5)
        channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    else if (texGen != 2 && kVertexCompTexCoord0 + stage < kVertexCompCount)
        channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0 + stage);
}

namespace Prismol
{
Program::~Program()
{
    for (GpuProgramFogVariants* subProgram : m_SubPrograms)
    {
        // The device lets go of the variant first, while the object still exists.
        GetGfxDevice().DestroySubProgram(subProgram);
        delete subProgram;
    }
}

void Program::AddSubProgram(GpuProgramFogVariants* subProgram, const ShaderKeywordMask& keywords)
{
    m_HasSubPrograms = true;
    const bool anyProgram = GetGfxDevice().GetRenderer() == GfxDeviceRenderer(4);
    if (subProgram->IsSupported() || anyProgram)
    {
        m_SubPrograms.push_back(subProgram);
        m_KeywordMasks.push_back(MaskKey(keywords));
        // A new variant may beat one already cached, or replace a cached null, so earlier choices
        // are dropped.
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
        // Wanting A and B, a variant with A scores 1, one without keywords 0, and one with A, B
        // and C scores 2 - 16 = -14.
        const int score = CountBits(has & want) - 16 * CountBits(has & ~want);
        // The first variant is taken whatever its score, so a program with variants always yields
        // one, even when its score is negative.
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
    // A null result is cached as well, for a program that has an index but no variants.
    m_Cache.emplace(key, found);
    return found;
}

void Program::BindTextureChannels(ChannelBindings& channels, const PropertySheet* sheet) const
{
    for (GpuProgramFogVariants* subProgram : m_SubPrograms)
    {
        const DynamicArray<GpuProgramParameters::TextureParameter>& textures = subProgram->GetParameters(0)->GetTextureParams();
        for (size_t i = 0; i < textures.size(); ++i)
            BindTexGenChannel(channels, sheet, textures[i].m_Name, int(i));
    }
}

bool Program::UsesShadowKeywords()
{
    ShaderKeywordMask shadow;
    shadow.Enable(ShaderKeywords::Create("SHADOWS_DEPTH"));
    shadow.Enable(ShaderKeywords::Create("SHADOWS_SCREEN"));
    shadow.Enable(ShaderKeywords::Create("SHADOWS_CUBE"));
    // One shared bit is enough; the variant may have other keywords too.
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
