/*
 * Resolves a shader property id to the value a draw should use, falling through from one source to
 * the next until a usable one turns up. The Find methods return a pointer into the storage that
 * holds the value, or to a default when no source has it, so callers never get null. An optional
 * out argument receives which source answered. Texture lookups add a dimension test and a fallback
 * property named by the entry, and the hash at the end is built on the float lookup.
 */
#include <cstring>

#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Shaders/TexEnv.h"

// The chain every draw reads through: the sheet, the global sheet, the device's built-in values, the
// fixed default.

namespace Prismol
{
namespace
{
const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const Vector4f kDefaultVector(0, 0, 0, 0);
const float kDefaultFloat = 0.0f;
const uint32_t kDefaultBuffer = 0;

inline bool IsBuiltinID(int id)
{
    // As uint32_t, -1 is 0xFFFFFFFF and would pass the range test, so the no-name id is excluded
    // by hand.
    return uint32_t(id) >= uint32_t(kShaderPropBuiltinVector) && id != -1;
}
inline int BuiltinIndex(int id)
{
    return id & kShaderPropBuiltinIndexMask;
}
inline void Report(PropertySource* out, PropertySource source)
{
    if (out)
        *out = source;
}

// A found array value of at least wanted floats (when wanted is at most 16).
const float* FindArrayIn(const PropertySheet& sheet, int id, int wanted, int* outCount)
{
    int count = 0;
    const float* values = sheet.GetArray(id, &count);
    // A short array counts as missing only for up to 16 wanted floats: 12 stored for 16 wanted
    // gives null and the search goes on, while 20 stored for 32 wanted is accepted with a count of
    // 20. On null, outCount is left untouched.
    if (values == nullptr || (wanted <= 16 && count < wanted))
        return nullptr;
    *outCount = count < wanted ? count : wanted;
    return values;
}

// An entry with texture id 0 fails for every dimension, so lookups pass over it as if it were
// absent. A null candidate is accepted and fails too.
bool Matches(const TexEnv* candidate, int dimension)
{
    return candidate && candidate->m_TextureID != 0 &&
           (dimension == kTexEnvDimAny || dimension == candidate->m_Dimension);
}
}

// The result points at the stored value itself, not at a copy. A null sheet is allowed and skips
// straight to the global sheet.
const float* PropertySheet::FindFloat(const PropertySheet* sheet, int id, PropertySource* source)
{
    if (id == -1)
    {
        Report(source, kPropertySourceNoName);
        return &kDefaultFloat;
    }
    if (IsBuiltinID(id))
    {
        Report(source, kPropertySourceBuiltin);
        // A built-in read as a float is the x component of the built-in vector at that index.
        return &GetBuiltinParamValues().GetVector(BuiltinIndex(id)).x;
    }
    if (sheet)
    {
        Floats::const_iterator it = sheet->m_Floats.find(id);
        if (it != sheet->m_Floats.end())
        {
            Report(source, kPropertySourceSheet);
            return &it->second;
        }
    }
    const PropertySheet& global = GetGlobalProperties();
    Floats::const_iterator it = global.m_Floats.find(id);
    if (it != global.m_Floats.end())
    {
        Report(source, kPropertySourceGlobal);
        return &it->second;
    }
    Report(source, kPropertySourceDefault);
    return &kDefaultFloat;
}

const Vector4f* PropertySheet::FindVector(const PropertySheet* sheet, int id, PropertySource* source)
{
    if (id == -1)
    {
        Report(source, kPropertySourceNoName);
        return &kDefaultVector;
    }
    if (IsBuiltinID(id))
    {
        Report(source, kPropertySourceBuiltin);
        return &GetBuiltinParamValues().GetVector(BuiltinIndex(id));
    }
    if (sheet)
    {
        Vectors::const_iterator it = sheet->m_Vectors.find(id);
        if (it != sheet->m_Vectors.end())
        {
            Report(source, kPropertySourceSheet);
            return &it->second;
        }
    }
    const PropertySheet& global = GetGlobalProperties();
    Vectors::const_iterator it = global.m_Vectors.find(id);
    if (it != global.m_Vectors.end())
    {
        Report(source, kPropertySourceGlobal);
        return &it->second;
    }
    Report(source, kPropertySourceDefault);
    return &kDefaultVector;
}

// The count written is how many floats may be read at the returned pointer: with 4 wanted and 16
// stored it is 4. Both outCount and source may be null.
const float* PropertySheet::FindMatrix(const PropertySheet* sheet, int id, int wanted, int* outCount,
                                       PropertySource* source)
{
    // The identity default holds 16 floats, so the count reported for it is capped: 32 wanted
    // gives 16.
    int capped = wanted < 16 ? wanted : 16;
    int count = 0;
    if (id == -1)
    {
        Report(source, kPropertySourceNoName);
        count = capped;
    }
    else if (IsBuiltinID(id))
    {
        Report(source, kPropertySourceBuiltin);
        if (outCount)
            *outCount = capped;
        return GetBuiltinParamValues().GetMatrix(BuiltinIndex(id)).m_Data;
    }
    else
    {
        if (sheet)
            if (const float* values = FindArrayIn(*sheet, id, wanted, &count))
            {
                Report(source, kPropertySourceSheet);
                if (outCount)
                    *outCount = count;
                return values;
            }
        if (const float* values = FindArrayIn(GetGlobalProperties(), id, wanted, &count))
        {
            Report(source, kPropertySourceGlobal);
            if (outCount)
                *outCount = count;
            return values;
        }
        Report(source, kPropertySourceDefault);
        count = capped;
    }
    if (outCount)
        *outCount = count;
    return kIdentityMatrix;
}

TexEnv* PropertySheet::FindTexEnv(const PropertySheet* sheet, int id, int dimension, PropertySource* source)
{
    if (IsBuiltinID(id))
    {
        TexEnv& builtin = GetBuiltinParamValues().GetTexEnv(BuiltinIndex(id));
        // A built-in entry that fails the test does not end the search; the same id is then tried
        // in the sheet and the global sheet.
        if (Matches(&builtin, dimension))
        {
            Report(source, kPropertySourceBuiltin);
            return &builtin;
        }
    }
    const PropertySheet& global = GetGlobalProperties();
    if (sheet)
    {
        if (TexEnv* entry = sheet->GetTexEnv(id))
        {
            if (Matches(entry, dimension))
            {
                Report(source, kPropertySourceSheet);
                return entry;
            }
            // The sheet has the property but no matching texture, so the property it names as its
            // default comes next, ahead of the global entry for the original id. That default is
            // looked up among the global or built-in entries, not in this sheet, and its own
            // default is not followed.
            int def = entry->m_DefaultTextureProperty;
            if (!IsBuiltinID(def))
            {
                TexEnv* fallback = global.GetTexEnv(def);
                if (Matches(fallback, dimension))
                {
                    Report(source, kPropertySourceGlobal);
                    return fallback;
                }
            }
            else
            {
                TexEnv& builtin = GetBuiltinParamValues().GetTexEnv(BuiltinIndex(def));
                if (Matches(&builtin, dimension))
                {
                    Report(source, kPropertySourceBuiltin);
                    return &builtin;
                }
            }
        }
    }
    TexEnv* globalEntry = global.GetTexEnv(id);
    if (Matches(globalEntry, dimension))
    {
        Report(source, kPropertySourceGlobal);
        return globalEntry;
    }
    Report(source, kPropertySourceDefault);
    // A dimension outside the valid range, such as -1, is turned into kTexEnvDimAny before the
    // default is requested.
    int clamped = dimension >= 0 && dimension < kTexEnvDimCount ? dimension : kTexEnvDimAny;
    return &GetDefaultTexEnv(clamped);
}

// Reports on the first entry found without testing its texture or dimension, so a sheet entry with
// no texture still hides the global one. Both outputs are written unconditionally and must not be
// null.
void PropertySheet::GetTexEnvInfo(const PropertySheet* sheet, int id, int* outDimension, int* outTexGen)
{
    const TexEnv* entry = nullptr;
    if (IsBuiltinID(id))
        entry = &GetBuiltinParamValues().GetTexEnv(BuiltinIndex(id));
    else
    {
        if (sheet)
            entry = sheet->GetTexEnv(id);
        if (entry == nullptr)
            entry = GetGlobalProperties().GetTexEnv(id);
    }
    *outDimension = entry ? entry->m_Dimension : -1;
    *outTexGen = entry ? entry->m_TexGenMode : -1;
}

const uint32_t* PropertySheet::FindBuffer(const PropertySheet* sheet, int id, PropertySource* source)
{
    if (id == -1)
    {
        Report(source, kPropertySourceNoName);
        return &kDefaultBuffer;
    }
    if (sheet)
    {
        Buffers::const_iterator it = sheet->m_Buffers.find(id);
        // A stored 0 counts as unset, so a sheet holding 0 lets the global sheet's buffer through.
        if (it != sheet->m_Buffers.end() && it->second != 0)
        {
            Report(source, kPropertySourceSheet);
            return &it->second;
        }
    }
    const PropertySheet& global = GetGlobalProperties();
    Buffers::const_iterator it = global.m_Buffers.find(id);
    if (it != global.m_Buffers.end() && it->second != 0)
    {
        Report(source, kPropertySourceGlobal);
        return &it->second;
    }
    Report(source, kPropertySourceDefault);
    return &kDefaultBuffer;
}
} // namespace Prismol

// Ids with no float value in any source contribute 0.0f, and a count of 0 returns the starting
// constant.
uint32_t HashPropertyValues(const Prismol::PropertySheet* sheet, const int* ids, int count)
{
    // FNV-1a over the float bits, in list order.
    uint32_t hash = 2166136261u;
    for (int i = 0; i < count; ++i)
    {
        float value = *Prismol::PropertySheet::FindFloat(sheet, ids[i], nullptr);
        uint32_t bits;
        // Working on the bits makes 0.0f and -0.0f hash differently although they compare equal.
        std::memcpy(&bits, &value, sizeof(bits));
        for (int b = 0; b < 4; ++b)
        {
            // Shifting takes the low byte first whatever the host's byte order: 1.0f is 0x3F800000
            // and feeds 00, 00, 80, 3F.
            hash ^= (bits >> (8 * b)) & 0xFF;
            hash *= 16777619u;
        }
    }
    return hash;
}
