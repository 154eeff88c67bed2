#include "Runtime/Shaders/ShaderKeywords.h"

#include <map>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Memory/StlAllocator.h"
#include "Foundation/Strings/EngineString.h"

namespace
{
typedef std::map<EngineString, int, std::less<EngineString>, StlAllocator<std::pair<const EngineString, int>, kMemShader>> KeywordMap;

KeywordMap* gKeywords = nullptr;

const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF", "SHADOWS_DEPTH",
    "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE", "LIGHTMAP_OFF",
    "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_ON", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON",
};
}

int ShaderKeywords::Create(const char* name)
{
    if (gKeywords == nullptr)
    {
        gKeywords = ZANTH_NEW(KeywordMap, kMemShader)();
        for (int i = 0; i < kBuiltinShaderKeywordCount; ++i)
            gKeywords->insert(KeywordMap::value_type(kBuiltinKeywords[i], i));
    }
    EngineString key(name ? name : "");
    KeywordMap::iterator found = gKeywords->find(key);
    if (found != gKeywords->end())
        return found->second;
    if (gKeywords->size() >= size_t(kMaxShaderKeywords))
        return kMaxShaderKeywords;
    int index = int(gKeywords->size());
    gKeywords->insert(KeywordMap::value_type(key, index));
    return index;
}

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
