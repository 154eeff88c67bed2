#pragma once

#include <cstdint>

class ShaderParseErrors;

enum
{
    kShaderChannelCount = 6,   // source vertex channels: VERTEX 0 to TANGENT 5
    kShaderInputTargetCount = 29, // shader input targets 0 (none) to 28
};

// Which source vertex channel feeds each shader input, as the parser builds it from Bind lines.
struct ParserChannelBindings
{
    int32_t source[kShaderInputTargetCount]; // by target; -1 unbound
    int32_t targetMask = 0;                  // bit t for every bound target other than 0
    int32_t sourceMask = 0;                  // bit s for every source used

    ParserChannelBindings() { ResetChannelBindings(*this); }
    // All targets unbound, both masks 0.
    static void ResetChannelBindings(ParserChannelBindings& bindings);
};

// The source channel named (ignoring case) "VERTEX" 0, "NORMAL" 1, "COLOR" 2, "TEXCOORD" 3, "TEXCOORD1" 4,
// "TANGENT" 5; -1 for any other name.
int GetShaderChannelFromName(const char* name);

// True when source may feed target; otherwise adds "Invalid channel binding (%d to %d)" at line 0.
bool IsValidChannelBinding(int source, int target, ShaderParseErrors& errors);
// Binds source to target (target 0 records only the source); with validate set an invalid pair changes nothing.
void SetChannelBinding(ParserChannelBindings& bindings, int source, int target, bool validate, ShaderParseErrors* errors);
// Copies every bound target of source into destination, replacing what destination had there.
void MergeChannelBindings(ParserChannelBindings& destination, const ParserChannelBindings& source);
