#include "Runtime/Shaders/ParserChannelBindings.h"

#include "Foundation/Strings/Format.h"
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
    // The names differ in length or first letter except TEXCOORD and TEXCOORD1; a longer name is none.
    size_t length = 0;
    while (length < 10 && name[length] != '\0')
        ++length;
    int candidate;
    switch (length)
    {
    case 5: candidate = 2; break;
    case 6: candidate = (name[0] | 0x20) == 'v' ? 0 : 1; break;
    case 7: candidate = 5; break;
    case 8: candidate = 3; break;
    case 9: candidate = 4; break;
    default: return -1;
    }
    // Setting the case bit makes a letter lower case and matches only the letter in either case; the
    // one digit (TEXCOORD1's last) is compared as it is.
    const char* const expected = kChannelNames[candidate];
    for (size_t i = 0; i < length; ++i)
    {
        const char e = expected[i];
        const char c = name[i];
        if (e >= 'A' ? char(c | 0x20) != char(e | 0x20) : c != e)
            return -1;
    }
    return candidate;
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
