#pragma once

#include <cstdint>
#include <unordered_map>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Threads/ThreadSharedObject.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/GfxDevice/GpuProgramFogVariants.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace Prismol
{
class PropertySheet;
// The variants of one program stage for different keyword sets; the variant for a keyword set is
// chosen by score once and cached.
class Program : public ThreadSharedObject
{
public:
    Program(int index, int kind) : m_Index(index), m_Kind(kind) {}

    void Reserve(int count)
    {
        m_SubPrograms.reserve(size_t(count));
        m_KeywordMasks.reserve(size_t(count));
    }
    // The flags the pass build ORs into the pass's flags word (none are defined for variants yet).
    int GetVariantFlags() const { return 0; }
    int GetSlot() const { return m_Kind; }
    // Appends a supported variant with its keywords; an unsupported one is destroyed and fails the program.
    void AddSubProgram(GpuProgramFogVariants* subProgram, const ShaderKeywordMask& keywords);
    // The variant for the wanted keywords (cached); null for a program without variants.
    GpuProgramFogVariants* GetSubProgram(const ShaderKeywordMask& wanted);
    // The index of the best variant: one point per wanted keyword it has, minus 16 per keyword it has
    // that is not wanted; the first of the highest wins. -1 when there are none.
    int FindBestSubProgram(const ShaderKeywordMask& wanted) const;
    bool IsValid() const { return (m_HasSubPrograms || m_Index != -1) && !m_Failed; }
    // Whether any variant is one of the shadow keywords' variants.
    bool UsesShadowKeywords();
    // Binds the texture coordinates the texture parameters of every variant need: coordinate
    // generation 1, 4 and 5 read the normal, 2 nothing, others the texture coordinate of their index.
    void BindTextureChannels(ChannelBindings& channels, const PropertySheet* sheet) const;
    int GetSubProgramCount() const { return int(m_SubPrograms.size()); }
    GpuProgramFogVariants* GetSubProgramAt(int i) const { return m_SubPrograms[size_t(i)]; }

protected:
    ~Program() override;

private:
    DynamicArray<GpuProgramFogVariants*> m_SubPrograms;
    DynamicArray<uint64_t> m_KeywordMasks;
    std::unordered_map<uint64_t, GpuProgramFogVariants*> m_Cache;
    int m_Index;
    int m_Kind;
    bool m_HasSubPrograms = false;
    bool m_Failed = false;
};
} // namespace Prismol

// The channel a texture of a stage (or a program's texture of that index) reads, by the coordinate
// generation of its entry in the sheet.
void BindTexGenChannel(ChannelBindings& channels, const Prismol::PropertySheet* sheet, int textureID, int stage);

// The light mode of a "LIGHTMODE" tag value, ignoring case (0 "ALWAYS" ... 9 "SHADOWCOLLECTOR"); an
// unknown value logs "Invalid lightMode: " with it and gives 0.
int ParseLightMode(const char* value);
