/*
 * Keeps the shaders of a build findable by name and resolves the names by which shaders refer to
 * each other. The stored map goes from shader to name; an index from name to shader is derived
 * from it after each read and each addition, and lookups go through that index. A name is tried as
 * given, then through a fixed table of renamed shaders. For dependencies, a baked shader searches
 * only its own list, while any other asks the mapper and adds the shader found to that list.
 */
#include "Runtime/Materials/ScriptMapper.h"

#include <cstring>

#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Each row is an old name and its new one. Names match whole and by case, leading space included:
// " Diffuse" becomes "Diffuse", while "Diffuse" itself has no row. Only one step is taken, as a
// new name is not looked up again.
const char* const kRenamedShaders[][2] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
};

// The flags the engine gives its own hidden objects that are never saved.
const int kHiddenUnsavedFlags = 13;
} // namespace

const char* FindRenamedShaderName(const char* name)
{
    for (const auto& entry : kRenamedShaders)
        if (std::strcmp(entry[0], name) == 0)
            return entry[1];
    return nullptr;
}

void ScriptMapper::RegisterClass() { RegisterObjectClass<ScriptMapper>(kConcreteClass); }

ScriptMapper::ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Shaders);
    // Only the shader-to-name map is stored, so without this a read would leave lookups working on
    // the previous index.
    if constexpr (TransferFunction::kIsReading)
        RebuildNameIndex();
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(ScriptMapper)

void ScriptMapper::AddShader(Shader& shader, const EngineString& name)
{
    m_Shaders.m_ObjectToName.insert(std::make_pair(PPtr<Shader>(&shader), name));
    RebuildNameIndex();
}

void ScriptMapper::RebuildNameIndex()
{
    // Cleared first because a multimap would keep the old entries beside the new. Shaders may
    // share a name, and equal names stay in order of insertion, here rising instance id.
    m_NameIndex.clear();
    for (const NameToObjectMap::ObjectToName::value_type& entry : m_Shaders.m_ObjectToName)
        m_NameIndex.insert(std::make_pair(entry.second, entry.first));
}

Shader* ScriptMapper::FindShaderInNameIndex(const EngineString& name) const
{
    Shader* found = nullptr;
    auto range = m_NameIndex.equal_range(name);
    // The flag test needs all bits of 13 set: flags of 12 give 12 & 13 = 12, so that shader counts
    // as ordinary. For a hidden, an ordinary and another hidden shader, the result goes first,
    // second, second.
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* candidate = it->second;
        if (candidate == nullptr)
            continue;
        // The last ordinary shader of a name wins; a hidden unsaved one only when it comes first.
        if (found == nullptr || (candidate->GetHideFlags() & kHiddenUnsavedFlags) != kHiddenUnsavedFlags)
            found = candidate;
    }
    return found;
}

Shader* ScriptMapper::FindShader(const EngineString& name) const
{
    // The exact name goes first, so a shader that really bears an old name is found without the
    // table. Otherwise "Alpha/Glossy" is searched again as "Transparent/Specular".
    if (Shader* shader = FindShaderInNameIndex(name))
        return shader;
    if (const char* renamed = FindRenamedShaderName(name.c_str()))
        return FindShaderInNameIndex(renamed);
    return nullptr;
}

ScriptMapper* GetScriptMapperPtr()
{
    return static_cast<ScriptMapper*>(GetManagerPtrFromContext(ManagerContext::kScriptMapper));
}

Shader* FindDependencyShaderInList(const EngineString& name, const PPtr<Shader>* dependencies, size_t count)
{
    // Both names are tested in one pass, so the earlier list entry wins even if it matches only
    // the new name; FindShader prefers the exact one.
    const char* renamed = FindRenamedShaderName(name.c_str());
    for (size_t i = 0; i < count; ++i)
    {
        Shader* shader = dependencies[i];
        if (shader == nullptr)
            continue;
        if (name == shader->GetName() || (renamed && std::strcmp(renamed, shader->GetName()) == 0))
            return shader;
    }
    return nullptr;
}

template<class List>
Shader* FindDependencyShader(const EngineString& name, List& dependencies, bool baked)
{
    if (baked)
        return FindDependencyShaderInList(name, dependencies.data(), dependencies.size());
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->FindShader(name) : nullptr;
    if (shader != nullptr)
    {
        PPtr<Shader> pointer(shader);
        bool listed = false;
        for (const PPtr<Shader>& entry : dependencies)
            listed |= entry == pointer;
        if (!listed)
            dependencies.push_back(pointer);
    }
    return shader;
}

// The template's body is in this source file, so a list type used from other files must be
// instantiated here, or the call compiles but does not link.
template Shader* FindDependencyShader(const EngineString&, decltype(Shader::m_Dependencies)&, bool);
