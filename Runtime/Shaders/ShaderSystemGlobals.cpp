/*
 * Builds the global property sheet and the default texture entries together, either through
 * InitShaderSystemGlobals or when a getter finds its pointer null. Cleanup frees both and clears
 * the flag, so a later getter call builds a fresh set. The fog mode stands apart: neither creation
 * nor cleanup touches it.
 */
#include "Runtime/Shaders/ShaderSystemGlobals.h"

#include <climits>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ParserState.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/TexEnv.h"

namespace
{
bool gInitialized = false;
Prismol::PropertySheet* gGlobalSheet = nullptr;
TexEnv* gDefaultTexEnvs = nullptr;
int gMaximumShaderLOD = INT_MAX;

void CreateGlobals()
{
    gMaximumShaderLOD = INT_MAX;
    gGlobalSheet = new Prismol::PropertySheet();
    gDefaultTexEnvs = new TexEnv[kTexEnvDimCount];
    for (int i = 0; i < kTexEnvDimCount; ++i)
    {
        gDefaultTexEnvs[i].m_Dimension = i;
        gDefaultTexEnvs[i].m_DeclaredDimension = i;
    }
}
}

void InitShaderSystemGlobals()
{
    if (gInitialized)
        return;
    // Set before the build, so a call that comes back here during it returns at once.
    gInitialized = true;
    CreateGlobals();
}

void CleanupShaderSystemGlobals()
{
    if (gGlobalSheet)
    {
        gGlobalSheet->Release();
        gGlobalSheet = nullptr;
    }
    delete[] gDefaultTexEnvs;
    gDefaultTexEnvs = nullptr;
    gInitialized = false;
    CleanupShaderRegistries();
    ParserStateStack& stack = GetParserStateStack();
    // Relies on PopParserState taking an entry off the stack each time; the stack's own memory
    // goes only once it is empty.
    while (!stack.empty())
        PopParserState();
    stack.clear_dealloc();
    ReleaseSpareParserStates();
}

void CleanupShaderRegistries()
{
    FastPropertyName::Cleanup();
    CleanupShaderTags();
    ShaderKeywords::Cleanup();
}

Prismol::PropertySheet& GetGlobalProperties()
{
    if (gGlobalSheet == nullptr)
        InitShaderSystemGlobals();
    return *gGlobalSheet;
}

TexEnv& GetDefaultTexEnv(int dimension)
{
    if (gDefaultTexEnvs == nullptr)
        InitShaderSystemGlobals();
    // The index is used unchecked and must be 0 to kTexEnvDimCount - 1.
    return gDefaultTexEnvs[dimension];
}

int GetGlobalMaximumShaderLOD()
{
    return gMaximumShaderLOD;
}

void SetGlobalMaximumShaderLOD(int lod)
{
    gMaximumShaderLOD = lod;
}

namespace
{
int gGlobalFogMode = 0;
}

int GetGlobalFogMode()
{
    return gGlobalFogMode;
}

void SetGlobalFogMode(int mode)
{
    gGlobalFogMode = mode;
}
