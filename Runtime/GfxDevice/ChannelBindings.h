#pragma once

#include <cstdint>

#include "Runtime/Shaders/ParserChannelBindings.h"

// Source vertex channels: 0 position, 1 normal, 2 colour, 3 and 4 texture coordinates, 5 tangent.
enum ShaderChannel
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal,
    kShaderChannelColor,
    kShaderChannelTexCoord0,
    kShaderChannelTexCoord1,
    kShaderChannelTangent,
}; // six channels: kShaderChannelCount

// Shader inputs a source can feed: 0 none, 1 position, 2 colour, 3 normal, 5 and 6 texture coordinates,
// 7 tangent; the others up to 28 are further inputs.
enum VertexComponent
{
    kVertexCompNone = 0,
    kVertexCompVertex = 1,
    kVertexCompColor = 2,
    kVertexCompNormal = 3,
    kVertexCompTexCoord0 = 5,
    kVertexCompTexCoord1 = 6,
    kVertexCompTangent = 7,
    kVertexCompCount = 29
};

// Which source channel feeds which shader input.
class ChannelBindings
{
public:
    // Both masks 0, every target unbound, direct.
    ChannelBindings();

    // Source s feeds target t (t 0 records only the source and ends directness).
    void Bind(unsigned source, int target);
    // Target t loses its source; directness is recomputed.
    void Unbind(int target);
    // Direct when every bound target is fed by its default source.
    void RecalculateIsDirect();

    uint32_t GetTargetMask() const { return m_TargetMask; }
    uint32_t GetSourceMask() const { return m_SourceMask; }
    // The source of a target, 0xFF for none.
    uint8_t GetSourceForTarget(int target) const { return m_Channels[target]; }
    bool IsDirectlyWired() const { return m_IsDirect; }

    friend bool operator==(const ChannelBindings& a, const ChannelBindings& b);
    friend bool operator!=(const ChannelBindings& a, const ChannelBindings& b) { return !(a == b); }

    uint32_t m_TargetMask;
    uint32_t m_SourceMask;
    uint8_t m_Channels[kVertexCompCount];
    bool m_IsDirect;
};

// The default target of a source channel.
int GetDefaultTargetForSource(int source);
