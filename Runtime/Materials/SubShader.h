#pragma once

#include <vector>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Materials/ShaderDependencies.h"
#include "Runtime/Shaders/ParserState.h"

class Pass;
class Shader;
class ShaderParseErrors;
struct ParserSubShader;
namespace Prismol
{
class PropertySheet;
}

// One alternative implementation of a shader: its passes in order, tags and LOD, and what the render
// loops read of it (lighting paths served, shadow passes, shadow casting, its own queue).
class SubShader
{
public:
    SubShader();
    // Drops one reference of every pass.
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // Builds from the parse node: normal and grab passes, and the passes a UsePass names (shared). Null
    // when a UsePass adds no pass: the whole subshader is left out.
    static SubShader* CreateFromParserSubShader(const ParserSubShader& node, ShaderDependencies& dependencies,
                                                bool onlyListed, ShaderParseErrors& errors, Shader* shader);
    // A subshader sharing the source's passes (for fallbacks); its usable count is the source's pass count.
    static SubShader* CreateCopy(const SubShader& source);
    // Appends every pass of the source named exactly so (taking a reference on each).
    static void AddPassesNamed(const SubShader& source, const char* name, std::vector<Pass*>& out);

    // Removes unsupported passes with their warnings (shadow passes stay, not counted); false when the
    // subshader cannot be used.
    bool ValidatePasses(const Prismol::PropertySheet* sheet, const char* shaderName);
    // Light-mode flags, shadow pass indices, shadow casting and the own queue from the passes and tags.
    void ComputeLightModeInfo();
    // The first usable pass with that light mode (0 "ALWAYS" ... 9 "SHADOWCOLLECTOR"), -1 when none.
    int FindPassWithLightMode(int lightMode) const;
    void UpdatePassFlags(const Prismol::PropertySheet* sheet);
    void InsertPassAtFront(Pass* pass);
    void ReleaseDeviceResources();

    int GetPassCount() const { return int(m_Passes.size()); }
    Pass* GetPass(int index) const { return m_Passes[size_t(index)]; }
    int GetUsablePassCount() const { return m_UsablePassCount; }
    const ParserTagMap& GetTags() const { return m_Tags; }
    ParserTagMap& GetTags() { return m_Tags; }
    int GetLOD() const { return m_LOD; }
    void SetLOD(int lod) { m_LOD = lod; }
    // 1 vertex-lit, 2 lightmapped vertex-lit, 4 forward, 8 deferred (5 for ALWAYS passes only).
    int GetLightModeFlags() const { return m_LightModeFlags; }
    bool GetCastsShadows() const { return m_CastsShadows; }
    int GetShadowCasterPassIndex() const { return m_ShadowCasterPass; }
    int GetShadowCollectorPassIndex() const { return m_ShadowCollectorPass; }
    int GetRenderQueue() const { return m_RenderQueue; }
    bool HasOnlyShadowPasses() const { return m_OnlyShadowPasses; }
    bool HasForwardAdd() const { return m_ForwardAddPresent; }
    bool HasForwardAddShadows() const { return m_ForwardAddShadows; }
    int GetPassFlags() const { return m_PassFlags; }
    DynamicArray<int>& GetPropertyIDs() { return m_PropertyIDs; }

private:
    std::vector<Pass*> m_Passes;
    int m_UsablePassCount = 0;
    ParserTagMap m_Tags;
    int m_PassFlags = 0;
    DynamicArray<int> m_PropertyIDs;
    int m_LOD = 0;
    int m_LightModeFlags = 0;
    bool m_ForwardAddPresent = false;
    bool m_ForwardAddShadows = false;
    bool m_OnlyShadowPasses = false;
    bool m_CastsShadows = true;
    int m_ShadowCasterPass = -1;
    int m_ShadowCollectorPass = -1;
    int m_RenderQueue = -1;
};
