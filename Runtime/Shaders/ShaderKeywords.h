#pragma once

#include <cstdint>

enum
{
    kMaxShaderKeywords = 64,
    kBuiltinShaderKeywordCount = 19,
};

// The registry of shader keyword names: each name gets a small index once, the 19 built-in keywords
// ("SPOT" 0 to "HDR_LIGHT_PREPASS_ON" 18) first.
namespace ShaderKeywords
{
// The index of a keyword (case-sensitive), registered on first use; 64 when all 64 are taken.
int Create(const char* name);
// Frees the registry; the next Create makes it again with the built-ins first.
void Cleanup();
}

// A set of keywords: bit i for the keyword of index i, as two 32-bit words (low word bits 0 to 31).
struct ShaderKeywordMask
{
    uint32_t words[2] = {0, 0};

    // Sets the bit of a keyword index; 64 and above set nothing.
    void Enable(int index)
    {
        if (index >= 0 && index < kMaxShaderKeywords)
            words[index >> 5] |= 1u << (index & 31);
    }
    // Clears the bit of a keyword index; 64 and above clear nothing.
    void Disable(int index)
    {
        if (index >= 0 && index < kMaxShaderKeywords)
            words[index >> 5] &= ~(1u << (index & 31));
    }
    // True when the bit of a keyword index is set.
    bool IsEnabled(int index) const
    {
        return index >= 0 && index < kMaxShaderKeywords && (words[index >> 5] & (1u << (index & 31))) != 0;
    }
    void Reset() { words[0] = words[1] = 0; }
};

// The keywords enabled for the draws to come (renderers set theirs, materials add their own for a pass);
// program variants are chosen against it.
ShaderKeywordMask& GetGlobalShaderKeywordMask();
