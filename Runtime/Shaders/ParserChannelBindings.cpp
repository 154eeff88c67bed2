#include "Runtime/Shaders/ParserChannelBindings.h"

#include "Foundation/Strings/Format.h"
#include "Foundation/Strings/StringUtility.h"
#include "Runtime/Shaders/ShaderParseErrors.h"

namespace
{
const char* const kChannelNames[kShaderChannelCount] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT"};

// A source outside the mask's bits (an unknown channel name, -1) records no source bit.
void SetSourceBit(ParserChannelBindings& bindings, int source)
{
    if (source >= 0 && source < 32)
        bindings.sourceMask |= int32_t(1u << source);
}
}

void ParserChannelBindings::ResetChannelBindings(ParserChannelBindings& bindings)
{
    for (int32_t& s : bindings.source)
        s = -1;
    bindings.targetMask = 0;
    bindings.sourceMask = 0;
}

int GetShaderChannelFromName(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (StrICmp(name, kChannelNames[i]) == 0)
            return i;
    return -1;
}

bool IsValidChannelBinding(int source, int target, ShaderParseErrors& errors)
{
    if (target == 0 || (target >= 13 && target <= 28))
        return true;
    if ((source == 0 && target == 1) || (source == 1 && target == 3) || (source == 2 && target == 2))
        return true;
    if ((source == 3 || source == 4 || source == 5) && target >= 4 && target <= 12)
        return true;
    errors.AddError(Format("Invalid channel binding (%d to %d)", source, target).c_str(), 0, false);
    return false;
}

void SetChannelBinding(ParserChannelBindings& bindings, int source, int target, bool validate, ShaderParseErrors* errors)
{
    if (validate && errors && !IsValidChannelBinding(source, target, *errors))
        return;
    if (target > 0 && target < kShaderInputTargetCount)
    {
        bindings.source[target] = source;
        bindings.targetMask |= int32_t(1u << target);
    }
    SetSourceBit(bindings, source);
}

void MergeChannelBindings(ParserChannelBindings& destination, const ParserChannelBindings& source)
{
    for (int target = 0; target < kShaderInputTargetCount; ++target)
    {
        int channel = source.source[target];
        if (channel == -1)
            continue;
        if (target != 0)
        {
            destination.source[target] = channel;
            destination.targetMask |= int32_t(1u << target);
        }
        SetSourceBit(destination, channel & 0xFF);
    }
}
