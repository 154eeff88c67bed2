/*
 * Gives shader keyword names small stable indices and holds the global mask that uses those
 * indices as bits. Create builds the registry on first use, then hashes the name to a slot and
 * returns the index found there or adds the name. Cleanup drops the registry but leaves the mask
 * as it is.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/EngineString.h"

namespace
{
// Position here decides the index, so reordering changes mask bits: LIGHTMAP_ON is entry 13 and
// therefore bit 13.
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF", "SHADOWS_DEPTH",
    "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE", "LIGHTMAP_OFF",
    "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_ON", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON",
};

// The names by index, found by hash: every sub-program of a parse looks its keywords up.
struct KeywordRegistry
{
    // At most 64 of the 128 slots fill up, so the probe in Find always reaches a match or an empty
    // slot.
    static constexpr size_t kSlots = 2 * kMaxShaderKeywords; // a power of two, never full

    EngineString names[kMaxShaderKeywords];
    int count = 0;
    uint8_t slots[kSlots] = {}; // 1 + the index of the name hashed there, 0 empty

    // The slot holding the name's index, else the empty slot where it would go.
    size_t Find(const char* name, size_t length) const
    {
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < length; ++i)
            hash = (hash ^ (unsigned char)name[i]) * 16777619u;
        for (size_t slot = hash & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1))
        {
            if (slots[slot] == 0)
                return slot;
            const EngineString& known = names[slots[slot] - 1];
            if (known.size() == length && std::memcmp(known.data(), name, length) == 0)
                return slot;
        }
    }

    int Add(size_t slot, const char* name, size_t length)
    {
        names[count].assign(name, length);
        // The count is raised before it is stored: the first name puts 1 in its slot and gets
        // index 0.
        slots[slot] = uint8_t(++count);
        return count - 1;
    }
};

KeywordRegistry* gKeywords = nullptr;
}

int ShaderKeywords::Create(const char* name)
{
    if (gKeywords == nullptr)
    {
        gKeywords = ZANTH_NEW(KeywordRegistry, kMemShader)();
        for (const char* builtin : kBuiltinKeywords)
            gKeywords->Add(gKeywords->Find(builtin, std::strlen(builtin)), builtin, std::strlen(builtin));
    }
    if (name == nullptr)
        name = "";
    const size_t length = std::strlen(name);
    const size_t slot = gKeywords->Find(name, length);
    if (gKeywords->slots[slot] != 0)
        return gKeywords->slots[slot] - 1;
    // Tested after the lookup, so names already registered still resolve when the registry is
    // full.
    if (gKeywords->count >= kMaxShaderKeywords)
        return kMaxShaderKeywords;
    return gKeywords->Add(slot, name, length);
}

// Names beyond the built-ins are numbered in order of registration, so indices kept from before
// this call may not match later ones.
void ShaderKeywords::Cleanup()
{
    ZANTH_DELETE(gKeywords, kMemShader);
    gKeywords = nullptr;
}

ShaderKeywordMask& GetGlobalShaderKeywordMask()
{
    static ShaderKeywordMask mask;
    return mask;
}
