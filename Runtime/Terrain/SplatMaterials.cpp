/*
 * Builds and caches the materials that draw a terrain's surface, near patches in splat passes and
 * distant ones with the base map. Both getters start with LoadShaders, which picks shaders from
 * the template or by name and throws the cached materials away when the template changes. They
 * then create what is missing and bind the current textures from the terrain's SplatDatabase again
 * on later calls, so changed layers show up without a rebuild. The created materials belong to
 * this object and are destroyed by Release; shaders and template are merely referenced.
 */
#include "Runtime/Terrain/SplatMaterials.h"

#include <algorithm>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
constexpr int kHideAndDontSave = 13;
const char* const kFirstPassShaderName = "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass";
const char* const kAddPassShaderName = "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass";

struct SplatPropertyIDs
{
    int mainTex, control, splat[4], normal[4];
    SplatPropertyIDs()
    {
        FastPropertyName name;
        mainTex = name.Init("_MainTex");
        control = name.Init("_Control");
        const char* const splats[4] = {"_Splat0", "_Splat1", "_Splat2", "_Splat3"};
        const char* const normals[4] = {"_Normal0", "_Normal1", "_Normal2", "_Normal3"};
        for (int i = 0; i < 4; ++i)
        {
            splat[i] = name.Init(splats[i]);
            normal[i] = name.Init(normals[i]);
        }
    }
};

const SplatPropertyIDs& PropertyIDs()
{
    // Built on the first call and shared afterwards, so the names are looked up once and not
    // during static initialisation.
    static const SplatPropertyIDs ids;
    return ids;
}

Shader* FindShaderByName(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper ? mapper->FindShader(EngineString(name)) : nullptr;
}

// Takes the pointer by reference so that the owner's slot is cleared too; a null slot is what
// makes the getters create a new material.
void DestroyMaterial(Material*& material)
{
    if (material != nullptr)
        Object::DestroyObject(material);
    material = nullptr;
}
} // namespace

SplatMaterials::SplatMaterials(PPtr<TerrainData> terrainData) : m_TerrainData(terrainData) {}

SplatMaterials::~SplatMaterials() { Release(); }

// Clearing the base-map shader also defeats the early return in LoadShaders, so the next getter
// call looks the shaders up again. m_LoggedMissingShaders is kept, and the error isn't repeated.
void SplatMaterials::Release()
{
    m_BaseMapShader = m_FirstPassShader = m_AddPassShader = nullptr;
    m_Template = nullptr;
    for (Material*& material : m_PassMaterials)
        DestroyMaterial(material);
    DestroyMaterial(m_BaseMapMaterial);
}

void SplatMaterials::LoadShaders(Material* materialTemplate)
{
    // The cache is keyed on the template's pointer. Giving the same template another shader
    // doesn't trigger a new lookup here; Release does.
    if (m_BaseMapShader != nullptr && materialTemplate == m_Template)
        return;
    // The cached materials were made from the old template's shaders, so they have to go before
    // new shaders are chosen.
    if (materialTemplate != m_Template)
    {
        Release();
        m_Template = materialTemplate;
    }
    if (materialTemplate != nullptr)
    {
        Shader* shader = materialTemplate->GetShader();
        m_FirstPassShader = shader;
        // A template's shader names its companions as dependencies. Those it lacks stay null and
        // are filled one by one from the built-in names below.
        m_AddPassShader = shader ? shader->GetDependency("AddPassShader") : nullptr;
        m_BaseMapShader = shader ? shader->GetDependency("BaseMapShader") : nullptr;
    }
    if (m_BaseMapShader == nullptr)
        m_BaseMapShader = FindShaderByName("Diffuse");
    if (m_FirstPassShader == nullptr)
        m_FirstPassShader = FindShaderByName(kFirstPassShaderName);
    if (m_AddPassShader == nullptr)
        m_AddPassShader = FindShaderByName(kAddPassShaderName);
    bool missed = false;
    // Iterating over the members' addresses lets the loop replace a missing shader in place.
    for (Shader** shader : {&m_FirstPassShader, &m_AddPassShader})
        if (*shader == nullptr)
        {
            *shader = FindShaderByName("Diffuse");
            missed = true;
        }
    // Without the shaders the lookup runs again each frame; the message is given once.
    if (missed && !m_LoggedMissingShaders)
    {
        m_LoggedMissingShaders = true;
        LogMessage("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader "
                   "in Graphics settings.",
                   0, __FILE__, __LINE__, kLogModeError, m_TerrainData.GetInstanceID());
    }
}

Material* SplatMaterials::GetBaseMapMaterial(Material* materialTemplate)
{
    LoadShaders(materialTemplate);
    const SplatPropertyIDs& ids = PropertyIDs();
    TerrainData* data = m_TerrainData;
    Texture2D* baseMap = data ? data->GetSplatDatabase().GetBaseMap() : nullptr;
    // A material that has lost its main texture is made anew. This also covers one created while
    // the base map was still null: it is replaced on the next call.
    if (m_BaseMapMaterial == nullptr || m_BaseMapMaterial->GetTexture(ids.mainTex) == nullptr)
    {
        DestroyMaterial(m_BaseMapMaterial);
        if (m_BaseMapShader == nullptr)
            return nullptr;
        m_BaseMapMaterial = Material::CreateMaterial(*m_BaseMapShader, kHideAndDontSave);
        m_BaseMapMaterial->SetTexture(ids.mainTex, baseMap);
    }
    if (materialTemplate != nullptr)
    {
        m_BaseMapMaterial->CopyPropertiesFromMaterial(*materialTemplate);
        m_BaseMapMaterial->SetShaderKeywords(materialTemplate->GetShaderKeywords());
        // Must follow the copy, which brings in the template's own properties and could replace
        // the base map.
        m_BaseMapMaterial->SetTexture(ids.mainTex, baseMap);
    }
    return m_BaseMapMaterial;
}

namespace
{
// The same tile size and offset give every layer the same scale and offset, to the bit.
bool LayersShareTiling(const DynamicArray<SplatPrototype>& layers, int count)
{
    // Starting at 1 means that a count of 0 or 1 returns true without touching layers[0].
    for (int i = 1; i < count; ++i)
    {
        const SplatPrototype& a = layers[0];
        const SplatPrototype& b = layers[size_t(i)];
        if (a.tileSize.x != b.tileSize.x || a.tileSize.y != b.tileSize.y || a.tileOffset.x != b.tileOffset.x ||
            a.tileOffset.y != b.tileOffset.y)
            return false;
    }
    return true;
}
} // namespace

Material* const* SplatMaterials::GetPassMaterials(Material* materialTemplate, int& passCount)
{
    LoadShaders(materialTemplate);
    const SplatPropertyIDs& ids = PropertyIDs();
    TerrainData* data = m_TerrainData;
    passCount = 0;
    if (data == nullptr)
        return m_PassMaterials;
    SplatDatabase& splats = data->GetSplatDatabase();
    // The database keeps at most 128 layers, which the 32 pass slots hold.
    const int n = std::min(int(splats.GetSplatPrototypes().size()), kMaxPasses * 4);
    // An empty terrain still goes through the loop once, so the first pass exists and has its
    // control map and first splat cleared.
    const int iterations = std::max(n, 1);
    int currentPass = -1;
    for (int i = 0; i < iterations; ++i)
    {
        const int p = i / 4;
        if (p != currentPass)
        {
            Material*& material = m_PassMaterials[p];
            if (material == nullptr)
            {
                Shader* shader = p == 0 ? m_FirstPassShader : m_AddPassShader;
                if (shader == nullptr)
                    return m_PassMaterials;
                material = Material::CreateMaterial(*shader, kHideAndDontSave);
                // Done at creation only, so the step isn't added again on later calls: pass 2
                // stays two places behind its shader's own queue.
                material->SetCustomRenderQueue(material->GetActualRenderQueue() + p);
            }
            if (materialTemplate != nullptr)
            {
                // Runs on each call so that edits to the template carry over, and before the
                // textures are bound, since the copy could overwrite them.
                material->CopyPropertiesFromMaterial(*materialTemplate);
                material->SetShaderKeywords(materialTemplate->GetShaderKeywords());
            }
            if (material->HasProperty(ids.mainTex))
                material->SetTexture(ids.mainTex, splats.GetBaseMap());
            currentPass = p;
            // A shader without this tag value is not bound any splats. Its pass becomes the last
            // one drawn, and the return also skips the keywords below.
            if (material->GetTag("SplatCount", false, "") != "4")
            {
                passCount = p + 1;
                return m_PassMaterials;
            }
        }
        Material& material = *m_PassMaterials[p];
        material.SetTexture(ids.control, n > 0 ? splats.GetAlphaTexture(p) : nullptr);
        // Layer 6 lands in pass 6 / 4 = 1, slot 6 - 4 = 2.
        BindSplat(material, i - 4 * p, i, true);
    }
    passCount = currentPass + 1;
    // The first pass of a terrain of fewer than four layers reads only those.
    if (m_PassMaterials[0] != nullptr)
    {
        const char* const counts[3] = {"SPLAT_LAYERS_1", "SPLAT_LAYERS_2", "SPLAT_LAYERS_3"};
        // The material lives on between calls, so keywords from an earlier layer count have to be
        // switched off. With no layers, or four and more, none of the three stays on.
        for (int layers = 1; layers <= 3; ++layers)
        {
            const EngineString keyword(counts[layers - 1]);
            if (layers == n)
                m_PassMaterials[0]->EnableKeyword(keyword);
            else
                m_PassMaterials[0]->DisableKeyword(keyword);
        }
        // Layers of one tiling are read at one coordinate, computed once for all of them.
        const EngineString shared("SPLAT_SHARED_UV");
        if (n >= 2 && n <= 3 && LayersShareTiling(splats.GetSplatPrototypes(), n))
            m_PassMaterials[0]->EnableKeyword(shared);
        else
            m_PassMaterials[0]->DisableKeyword(shared);
    }
    return m_PassMaterials;
}

void SplatMaterials::BindSplat(Material& material, int slot, int layer, bool withNormalMaps)
{
    const SplatPropertyIDs& ids = PropertyIDs();
    const int textureID = ids.splat[slot];
    const int normalID = ids.normal[slot];
    const bool hasTexture = material.HasProperty(textureID);
    const bool hasNormal = withNormalMaps && material.HasProperty(normalID);
    TerrainData* data = m_TerrainData;
    const DynamicArray<SplatPrototype>* splats = data ? &data->GetSplatDatabase().GetSplatPrototypes() : nullptr;
    if (splats != nullptr && layer < int(splats->size()))
    {
        const SplatPrototype& prototype = (*splats)[size_t(layer)];
        const Vector3f size = data->GetHeightmap().GetSize();
        const float scaleX = size.x / prototype.tileSize.x, scaleY = size.z / prototype.tileSize.y;
        if (hasTexture)
        {
            material.SetTexture(textureID, prototype.texture);
            material.SetTextureScale(textureID, scaleX, scaleY);
            // The terrain size cancels out, leaving the offset in tiles: size 100, tile 10 and
            // offset 5 give 10 * 5 / 100 = 0.5.
            material.SetTextureOffset(textureID, scaleX * prototype.tileOffset.x / size.x,
                                      scaleY * prototype.tileOffset.y / size.z);
        }
        if (hasNormal)
            material.SetTexture(normalID, prototype.normalMap);
        return;
    }
    // Reached when there is no such layer or no terrain data; clearing keeps a texture bound
    // earlier from being drawn.
    if (hasTexture)
        material.SetTexture(textureID, nullptr);
    if (hasNormal)
        material.SetTexture(normalID, nullptr);
}
