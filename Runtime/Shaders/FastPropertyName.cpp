/*
 * Gives each property name an integer id and finds the name again from the id or from a hash. Ids
 * of built-in parameters combine a kind tag with the table index, while other names take the next
 * value of a counter. The map owns copies of the names until Cleanup frees them together with the
 * built-in tables.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstring>
#include <map>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Memory/StlAllocator.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"

namespace
{
// Orders keys by their text; comparing the pointers would miss the same name held in another
// buffer.
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::map<const char*, int, NameLess, StlAllocator<std::pair<const char* const, int>, kMemShader>> NameMap;

NameMap* gNames = nullptr;
int gNextIndex = 0; // never reset, so ids stay unique for the whole run

struct CrcTable
{
    uint32_t entries[256];
    constexpr CrcTable() : entries()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};
constexpr CrcTable kCrcTable;
}

int FastPropertyName::Init(const char* name)
{
    if (name == nullptr)
        name = "";
    if (gNames == nullptr)
    {
        BuildBuiltinParamTables();
        gNames = ZANTH_NEW(NameMap, kMemShader)();
    }
    NameMap::iterator found = gNames->find(name);
    if (found != gNames->end())
        return index = found->second;

    int builtin = 0;
    int id;
    // The first table that knows the name wins, and a built-in name does not advance the counter.
    if (IsBuiltinVectorParam(name, &builtin))
        id = builtin | kShaderPropBuiltinVector;
    else if (IsBuiltinMatrixParam(name, &builtin))
        id = builtin | kShaderPropBuiltinMatrix;
    else if (IsBuiltinTexEnvParam(name, &builtin))
        id = builtin | kShaderPropBuiltinTexEnv;
    else
        id = gNextIndex++;

    size_t length = std::strlen(name);
    // The map keeps the pointer, so it needs a copy that outlives the caller's string; the extra
    // byte holds the terminator.
    char* copy = static_cast<char*>(ZANTH_MALLOC(kMemNewDelete, length + 1));
    std::memcpy(copy, name, length + 1);
    gNames->insert(NameMap::value_type(copy, id));
    return index = id;
}

const char* FastPropertyName::GetName(int id)
{
    // Must come before the mask: -1 has all bits set and would look tagged.
    if (id == -1)
        return "<noninit>";
    switch (id & kShaderPropBuiltinMask)
    {
    case kShaderPropBuiltinMatrix: return GetBuiltinMatrixParamName(id & kShaderPropBuiltinIndexMask);
    case kShaderPropBuiltinTexEnv: return GetBuiltinTexEnvParamName(id & kShaderPropBuiltinIndexMask);
    case kShaderPropBuiltinVector: return GetBuiltinVectorParamName(id & kShaderPropBuiltinIndexMask);
    default: break;
    }
    if (gNames)
        for (const NameMap::value_type& entry : *gNames)
            if (entry.second == id)
                return entry.first;
    return "<noninit>";
}

uint32_t FastPropertyName::HashName(const char* name)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name ? name : ""); *p; ++p)
        crc = kCrcTable.entries[(crc ^ *p) & 0xFF] ^ (crc >> 8);
    // A CRC-32 cut to its low 28 bits: "123456789" gives 0xCBF43926, returned as 0x0BF43926.
    return ~crc & 0x0FFFFFFFu;
}

int FastPropertyName::FindByNameHash(uint32_t hash)
{
    int result = -1;
    // Finds only names that Init has seen. The loop runs on after a match, so among names with
    // equal hashes the last in name order wins.
    if (gNames)
        for (const NameMap::value_type& entry : *gNames)
            if (HashName(entry.first) == hash)
                result = entry.second;
    return result;
}

void FastPropertyName::Cleanup()
{
    if (gNames)
    {
        // Deleting the map would free its nodes but not the name copies, so these go first.
        for (NameMap::value_type& entry : *gNames)
            ZANTH_FREE(kMemNewDelete, const_cast<char*>(entry.first));
        ZANTH_DELETE(gNames, kMemShader);
        gNames = nullptr;
    }
    ReleaseBuiltinParamTables();
}
