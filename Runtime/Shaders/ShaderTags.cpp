/*
 * Keeps a map from tag text to id, ordered without regard to case, and hands out ids by its size.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include <map>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Memory/StlAllocator.h"
#include "Foundation/Strings/EngineString.h"
#include "Foundation/Strings/StringUtility.h"

namespace
{
struct CaseInsensitiveLess
{
    bool operator()(const EngineString& a, const EngineString& b) const { return StrICmp(a.c_str(), b.c_str()) < 0; }
};
typedef std::map<EngineString, int, CaseInsensitiveLess, StlAllocator<std::pair<const EngineString, int>, kMemShader>> TagMap;

// Made on first use and kept to process exit, so no static destructor runs after the memory manager.
TagMap& Tags()
{
    static TagMap* tags = ZANTH_NEW(TagMap, kMemShader)();
    return *tags;
}
}

int GetShaderTagID(const char* name)
{
    TagMap& tags = Tags();
    EngineString key(name ? name : "");
    TagMap::iterator found = tags.find(key);
    if (found != tags.end())
        return found->second;
    // The size before the insert is the next free id, as single tags are never removed: the first
    // text gets 0, the second 1.
    int id = int(tags.size());
    tags.insert(TagMap::value_type(key, id));
    return id;
}

const char* GetShaderTagName(int id)
{
    // The map is keyed by text, so an id needs a scan; the returned pointer is into the stored key
    // and lasts until CleanupShaderTags.
    for (const TagMap::value_type& entry : Tags())
        if (entry.second == id)
            return entry.first.c_str();
    return "<unknown tag>";
}

void CleanupShaderTags()
{
    Tags().clear();
}
