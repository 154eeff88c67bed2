/*
 * Keeps the table from shader input to source channel in step with its two masks and the direct
 * flag. Bind can only clear the flag; Unbind rebuilds it from the table.
 */
#include "Runtime/GfxDevice/ChannelBindings.h"

#include <cstring>

namespace
{
const int kDefaultTargets[kShaderChannelCount] = {kVertexCompVertex,    kVertexCompNormal,    kVertexCompColor,
                                                  kVertexCompTexCoord0, kVertexCompTexCoord1, kVertexCompTangent};
}

int GetDefaultTargetForSource(int source)
{
    return source >= 0 && source < kShaderChannelCount ? kDefaultTargets[source] : -1;
}

ChannelBindings::ChannelBindings() : m_TargetMask(0), m_SourceMask(0), m_IsDirect(true)
{
    std::memset(m_Channels, 0xFF, sizeof(m_Channels));
}

// The target must be 0 to 28 and the source below 32, since they index the table and shift a
// 32-bit mask. Bind(1, 3) sets target bit 3 and source bit 1 and stays direct; Bind(1, 2) does
// not, as normals default to 3.
void ChannelBindings::Bind(unsigned source, int target)
{
    if (target != 0)
    {
        m_Channels[target] = uint8_t(source);
        m_TargetMask |= 1u << target;
    }
    m_SourceMask |= 1u << source;
    if (m_IsDirect)
        m_IsDirect = source < unsigned(kShaderChannelCount) && kDefaultTargets[source] == target;
}

void ChannelBindings::Unbind(int target)
{
    m_TargetMask &= ~(1u << target);
    m_Channels[target] = 0xFF;
    RecalculateIsDirect();
}

void ChannelBindings::RecalculateIsDirect()
{
    m_IsDirect = true;
    for (int target = 0; target < kVertexCompCount && m_IsDirect; ++target)
    {
        uint8_t source = m_Channels[target];
        if (source == 0xFF)
            continue;
        m_IsDirect = source < kShaderChannelCount && kDefaultTargets[source] == target;
    }
}

bool operator==(const ChannelBindings& a, const ChannelBindings& b)
{
    // Compared field by field because the 38 bytes of members are followed by padding.
    return a.m_TargetMask == b.m_TargetMask && a.m_SourceMask == b.m_SourceMask && a.m_IsDirect == b.m_IsDirect &&
           std::memcmp(a.m_Channels, b.m_Channels, sizeof(a.m_Channels)) == 0;
}
