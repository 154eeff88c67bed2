/*
 * Keeps a material's saved values and its runtime property sheet in step, and applies shader
 * passes with that sheet. BuildProperties merges the shader's defaults into the saved record, then
 * writes the record into a fresh sheet. A value setter such as SetFloat updates both copies, marks
 * the cached pass state stale and refreshes the hashes that depend on the changed id. Those hashes
 * read the sheet and the keyword mask, so both must be current before UpdateStateKeys runs. The
 * pass functions lend the material's keywords to the global mask for one call and pass on the
 * sheet and state hash.
 */
#include "Runtime/Materials/Material.h"

#include "Foundation/Threads/ThreadSharedObject.h"

#include <algorithm>

#include "Foundation/Strings/Hash.h"
#include "Runtime/Materials/Pass.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/SubShader.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Texture.h"

using Prismol::PropertySheet;

namespace
{
// Hide flags for the two shared default materials at the end of the file.
const int kHiddenUnsaved = 13;

// Wraps a bare property id in the key type of the saved maps, so that the setters can search them
// without the property's name.
FastPropertyName Key(int id)
{
    FastPropertyName key;
    key.index = id;
    return key;
}
} // namespace

// The floats are packed in the order of the ids and hashed as raw bytes, 12 bytes for three ids.
// Keys are therefore comparable only between materials that use the same id list, and 0.0f and
// -0.0f count as different input.
uint32_t ComputeStatePropertyHash(const int* ids, int count, const PropertySheet* sheet)
{
    if (count == 0)
        return 0;
    std::vector<float> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        values[size_t(i)] = *PropertySheet::FindFloat(sheet, ids[i], nullptr);
    return MurmurHash2A(values.data(), int(values.size() * sizeof(float)), 0x9747B28C);
}

void Material::RegisterClass() { RegisterObjectClass<Material>(kConcreteClass); }

Material::Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

Material::~Material()
{
    // The sheet is reference counted; this gives up the material's own reference only.
    if (m_Properties)
        m_Properties->Release();
    ClearCachedPassState();
}

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // Only a writing transfer completes the saved record first. When a sheet exists nothing is
    // added, because BuildProperties has already merged the defaults.
    if constexpr (TransferFunction::kIsWriting)
        AddShaderDefaultsIfNoSheet();
    TRANSFER(m_Shader);
    TRANSFER(m_ShaderKeywords);
    TRANSFER(m_CustomRenderQueue);
    TRANSFER(m_SavedProperties);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Material)

void Material::AddShaderDefaultsIfNoSheet()
{
    if (m_Properties != nullptr)
        return;
    // Uses m_Shader rather than GetShader, so a material without a shader does not pick up the
    // error shader's defaults here.
    Shader* shader = m_Shader;
    if (shader && shader->GetParsedForm())
        m_SavedProperties.AddNewShaderProperties(*shader->GetParsedForm()->defaultProperties);
}

// The mask comes first because BuildProperties ends in UpdateStateKeys, which hashes the shadow
// passes with it. ReleaseProperties also raises the stale flag, so the next SetPass drops cached
// state from before the load.
void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateKeywordMask();
    ReleaseProperties();
    BuildProperties();
}

void Material::Reset()
{
    Super::Reset();
    // Any negative value means no queue of its own; GetActualRenderQueue then asks the shader.
    m_CustomRenderQueue = -1;
    ReleaseProperties();
    m_SavedProperties.m_TexEnvs.clear();
    m_SavedProperties.m_Floats.clear();
    m_SavedProperties.m_Colors.clear();
    // The keyword list survives a reset, so the mask is rebuilt from it. With neither a shader nor
    // an error shader the sheet stays null, and EnsureProperties tries again on later use.
    if (GetShader() != nullptr)
    {
        UpdateKeywordMask();
        BuildProperties();
    }
}

int Material::GetRuntimeMemorySize() const
{
    return Super::GetRuntimeMemorySize() + (m_Properties ? m_Properties->GetMemoryUsage() : 0);
}

Shader* Material::GetShader() const
{
    Shader* shader = m_Shader;
    // The error shader can be missing too, which is why callers such as BuildProperties and
    // SetPass still test the result for null.
    return shader != nullptr ? shader : Shader::GetErrorShader();
}

void Material::SetShader(Shader* shader)
{
    if (shader == nullptr)
    {
        m_Shader = PPtr<Shader>();
        return;
    }
    // The new shader must be in place before BuildProperties, which reads it through GetShader.
    // The cached records belong to the old shader's passes and are released afterwards.
    m_Shader = PPtr<Shader>(shader);
    BuildProperties();
    ClearCachedPassState();
}

void Material::ReleaseProperties()
{
    if (m_Properties)
        m_Properties->Release();
    m_Properties = nullptr;
    // Cached pass state is not released here; the flag makes the next SetPass do it.
    m_PropertiesStale = true;
}

void Material::BuildProperties()
{
    if (m_Properties)
        m_Properties->Release();
    // Cleared before the early return, so a shader without a parsed form leaves the material with
    // no sheet instead of a released one.
    m_Properties = nullptr;
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetParsedForm() == nullptr)
        return;
    m_Properties = shader->MakeProperties();
    // The defaults must enter the saved record before it is assigned to the sheet. This also
    // creates the entries that the setters look for, so later changes to the shader's properties
    // reach the saved record.
    m_SavedProperties.AddNewShaderProperties(*shader->GetParsedForm()->defaultProperties);
    m_SavedProperties.AssignToPropertySheet(*m_Properties);
    UpdateStateKeys();
}

// Builds a sheet only when there is none; a stale one is kept. The sheet can still be null
// afterwards, so callers test it.
void Material::EnsureProperties()
{
    if (m_Properties == nullptr)
        BuildProperties();
}

PropertySheet* Material::GetProperties()
{
    EnsureProperties();
    return m_Properties;
}

int Material::GetActualRenderQueue() const
{
    // Zero is a valid custom queue. A custom 3000 wins over the shader's queue, while -1 falls
    // through to it, or to 2000 when there is no parsed form.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    return shader && shader->GetParsedForm() ? shader->GetParsedForm()->renderQueue : 2000;
}

int Material::GetPassCount() const
{
    Shader* shader = GetShader();
    SubShader* active = shader ? shader->GetActiveSubShader() : nullptr;
    return active ? active->GetPassCount() : 0;
}

EngineString Material::GetTag(const EngineString& tag, bool activeOnly, const EngineString& defaultValue) const
{
    Shader* shader = m_Shader;
    if (shader && shader->GetParsedForm())
    {
        // The lookup works on ids both ways: the tag's name becomes an id, and the value id found
        // becomes text again. A negative result means the tag is absent; 0 is a real value.
        const int value = shader->GetParsedForm()->GetTag(GetShaderTagID(tag.c_str()), activeOnly);
        if (value >= 0)
            return EngineString(GetShaderTagName(value));
    }
    return defaultValue;
}

bool Material::HasProperty(int id)
{
    // May build the sheet, which is why this query is not const.
    EnsureProperties();
    return m_Properties && m_Properties->HasProperty(id);
}

void Material::UpdateKeywordMask()
{
    // Starting from an empty mask is what removes a keyword that has left the list.
    m_KeywordMask.Reset();
    for (const EngineString& keyword : m_ShaderKeywords)
        m_KeywordMask.Enable(ShaderKeywords::Create(keyword.c_str()));
}

void Material::UpdateStateKeys()
{
    // Zeroed before the checks, so a material that loses its shader or sheet does not keep keys
    // computed for the old one.
    m_ShadowCasterHash = m_ShadowCollectorHash = m_StateKeyHash = 0;
    Shader* shader = m_Shader;
    if (shader == nullptr || m_Properties == nullptr || shader->GetParsedForm() == nullptr)
        return;
    if (Pass* caster = shader->GetShaderWideShadowCasterPass())
        m_ShadowCasterHash = caster->ComputeProgramParameterHash(m_KeywordMask, m_Properties);
    if (Pass* collector = shader->GetShaderWideShadowCollectorPass())
        m_ShadowCollectorHash = collector->ComputeProgramParameterHash(m_KeywordMask, m_Properties);
    const DynamicArray<int>& ids = shader->GetParsedForm()->stateProperties;
    m_StateKeyHash = ComputeStatePropertyHash(ids.data(), int(ids.size()), m_Properties);
    // Gives the parsed form the new key together with the sheet it was computed from, so pass
    // states can be prepared before SetPass asks for a pass with that key.
    shader->GetParsedForm()->PreparePassStates(m_StateKeyHash, m_Properties);
}

// The narrow form of UpdateStateKeys for the setters: a key that does not depend on the id keeps
// its value. The sheet must already hold the new value.
void Material::UpdateStateKeysForProperty(int id)
{
    Shader* shader = m_Shader;
    if (shader == nullptr || m_Properties == nullptr || shader->GetParsedForm() == nullptr)
        return;
    // The shadow keys change only with a property their pass's programs read.
    Pass* caster = shader->GetShaderWideShadowCasterPass();
    if (caster && caster->GetDependencies().ids.count(id))
        m_ShadowCasterHash = caster->ComputeProgramParameterHash(m_KeywordMask, m_Properties);
    Pass* collector = shader->GetShaderWideShadowCollectorPass();
    if (collector && collector->GetDependencies().ids.count(id))
        m_ShadowCollectorHash = collector->ComputeProgramParameterHash(m_KeywordMask, m_Properties);
    const DynamicArray<int>& ids = shader->GetParsedForm()->stateProperties;
    // One changed value still means hashing the whole list again. An id outside the list costs
    // only the search.
    if (std::find(ids.begin(), ids.end(), id) != ids.end())
    {
        m_StateKeyHash = ComputeStatePropertyHash(ids.data(), int(ids.size()), m_Properties);
        shader->GetParsedForm()->PreparePassStates(m_StateKeyHash, m_Properties);
    }
}

// --- Pass application ---

namespace
{
// The material's keywords join the global ones for one pass; the global set is restored on every exit.
struct KeywordScope
{
    // The copy is taken in the initializer list, before the body changes the global mask.
    explicit KeywordScope(const ShaderKeywordMask& material) : saved(GetGlobalShaderKeywordMask())
    {
        ShaderKeywordMask& global = GetGlobalShaderKeywordMask();
        // With a global word of 0b0001 and a material word of 0b0110, the pass sees 0b0111, and
        // the destructor puts 0b0001 back.
        global.words[0] |= material.words[0];
        global.words[1] |= material.words[1];
    }
    // Restores the whole mask, so any other change made to the global keywords during the scope is
    // undone as well.
    ~KeywordScope() { GetGlobalShaderKeywordMask() = saved; }
    ShaderKeywordMask saved;
};
} // namespace

const ChannelBindings* Material::SetPass(int pass, int subShader)
{
    // Declared first so that the merged keywords cover everything up to the return, including the
    // shader's SetPass.
    KeywordScope keywords(m_KeywordMask);
    Shader* shader = GetShader();
    if (shader == nullptr)
        return nullptr;
    const uint32_t key = m_StateKeyHash;
    if (m_Properties == nullptr)
        BuildProperties();
    // Setters only raise the flag, so a run of several changes costs one clearing here, before the
    // pass is applied.
    if (m_PropertiesStale)
        ClearCachedPassState();
    if (m_Properties == nullptr)
        BuildProperties();
    return shader->SetPass(subShader, pass, key, m_Properties);
}

const ChannelBindings* Material::SetPassWithShader(int pass, Shader* other, int subShader)
{
    // The material's own shader takes the SetPass route, which also clears stale cached state; the
    // route below does not touch the cache.
    if (other == nullptr || other == GetShader())
        return SetPass(pass, subShader);
    KeywordScope keywords(m_KeywordMask);
    if (m_Properties == nullptr)
        BuildProperties();
    return other->SetPass(subShader, pass, m_StateKeyHash, m_Properties);
}

const ChannelBindings* Material::SetShadowCasterPass(int subShader, Shader* other)
{
    KeywordScope keywords(m_KeywordMask);
    // Another shader replaces only the source of the pass; the sheet, state key and keywords
    // remain the material's.
    Shader* shader = other ? other : GetShader();
    if (m_Properties == nullptr)
        BuildProperties();
    Pass* pass = shader ? shader->GetShadowCasterPass(subShader) : nullptr;
    return pass ? pass->ApplyPass(m_StateKeyHash, m_Properties, shader) : nullptr;
}

const ChannelBindings* Material::SetShadowCollectorPass(int subShader, Shader* other)
{
    KeywordScope keywords(m_KeywordMask);
    Shader* shader = other ? other : GetShader();
    if (m_Properties == nullptr)
        BuildProperties();
    Pass* pass = shader ? shader->GetShadowCollectorPass(subShader) : nullptr;
    return pass ? pass->ApplyPass(m_StateKeyHash, m_Properties, shader) : nullptr;
}

void Material::ClearCachedPassState()
{
    // Takes the pointer by reference so that the null reaches the record. A second clearing then
    // finds nothing left to release.
    auto release = [](const ThreadSharedObject*& object) {
        if (object)
            object->Release();
        object = nullptr;
    };
    for (CachedPassRecord& record : m_CachedPassState)
    {
        for (CachedPassEntry& entry : record.entries)
            release(entry.object);
        release(record.shared[0]);
        release(record.shared[1]);
    }
    m_PropertiesStale = false;
}

CachedPassRecord& Material::GetCachedPassRecord(int pass)
{
    // A negative pass shares record 0. Asking for pass 5 on an empty cache creates records 0 to 5,
    // and such growth can move the records, so a returned reference holds only until a higher pass
    // is requested.
    const size_t index = size_t(std::max(pass, 0));
    if (index >= m_CachedPassState.size())
        m_CachedPassState.resize(index + 1);
    return m_CachedPassState[index];
}

// --- Setters and getters ---

void Material::SetFloat(int id, float value)
{
    EnsureProperties();
    // Only an existing saved entry is updated. A value under any other id lives in the sheet alone
    // and is gone once the sheet is rebuilt from the saved record.
    if (auto it = m_SavedProperties.m_Floats.find(Key(id)); it != m_SavedProperties.m_Floats.end())
        it->second = value;
    if (m_Properties)
        m_Properties->SetFloat(id, value);
    m_PropertiesStale = true;
    // Must follow the sheet write, since the hashes are computed from the sheet.
    UpdateStateKeysForProperty(id);
}

void Material::SetColor(int id, const ColorRGBAf& color)
{
    EnsureProperties();
    // The saved record keeps the color as given; only the sheet's copy is converted.
    if (auto it = m_SavedProperties.m_Colors.find(Key(id)); it != m_SavedProperties.m_Colors.end())
        it->second = color;
    if (m_Properties)
    {
        ColorRGBAf value = color;
        // In linear color space a gamma 0.5 reaches the sheet as roughly 0.2. Vectors that are not
        // color properties pass through unchanged.
        if (IsActiveColorSpaceLinear() && m_Properties->IsColorProperty(id))
            value = GammaToLinearColor(value);
        m_Properties->SetVector(id, Vector4f(value.r, value.g, value.b, value.a));
    }
    m_PropertiesStale = true;
    UpdateStateKeysForProperty(id);
}

void Material::SetColorComponent(int id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    EnsureProperties();
    // Indexes from the address of r, which relies on r, g, b and a being consecutive floats. It
    // must run before the conversion below overwrites value, so that the saved component stays as
    // given.
    if (auto it = m_SavedProperties.m_Colors.find(Key(id)); it != m_SavedProperties.m_Colors.end())
        (&it->second.r)[component] = value;
    if (m_Properties)
    {
        // Alpha is coverage, stored as given; only red, green and blue are sRGB.
        if (component != 3 && IsActiveColorSpaceLinear() && m_Properties->IsColorProperty(id))
            value = GammaToLinearSpace(value);
        m_Properties->SetVectorComponent(id, component, value);
    }
    m_PropertiesStale = true;
    UpdateStateKeysForProperty(id);
}

void Material::SetMatrix(int id, const float matrix[16])
{
    EnsureProperties();
    // A matrix has no place in the saved record: it is stored in the sheet as an array of 16
    // floats and must be set again after the sheet is rebuilt.
    if (m_Properties)
        m_Properties->SetArray(id, 16, matrix);
    m_PropertiesStale = true;
    UpdateStateKeysForProperty(id);
}

void Material::SetTexture(int id, Texture* texture)
{
    EnsureProperties();
    if (auto it = m_SavedProperties.m_TexEnvs.find(Key(id)); it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Texture = PPtr<Texture>(texture);
    Shader* shader = m_Shader;
    // With no parsed shader of its own, the material records the texture only in an existing saved
    // entry; the sheet, which may come from the error shader, is left alone.
    if (m_Properties && shader && shader->GetParsedForm())
    {
        m_Properties->SetTexture(id, texture);
        m_PropertiesStale = true;
    }
    UpdateStateKeysForProperty(id);
}

void Material::SetTextureOffset(int id, float x, float y)
{
    EnsureProperties();
    // Offset and scale share the texture's saved entry, so setting one leaves the other and the
    // texture itself as they were.
    if (auto it = m_SavedProperties.m_TexEnvs.find(Key(id)); it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Offset = Vector2f(x, y);
    if (m_Properties)
        m_Properties->SetTextureOffset(id, x, y);
    m_PropertiesStale = true;
    UpdateStateKeysForProperty(id);
}

void Material::SetTextureScale(int id, float x, float y)
{
    EnsureProperties();
    if (auto it = m_SavedProperties.m_TexEnvs.find(Key(id)); it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Scale = Vector2f(x, y);
    if (m_Properties)
        m_Properties->SetTextureScale(id, x, y);
    m_PropertiesStale = true;
    UpdateStateKeysForProperty(id);
}

void Material::SetTextureScaleOffsetComponent(int id, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    EnsureProperties();
    if (auto it = m_SavedProperties.m_TexEnvs.find(Key(id)); it != m_SavedProperties.m_TexEnvs.end())
    {
        // Index 0 and 1 are scale x and y, 2 and 3 offset x and y, so index 2 writes m_Offset.x.
        // The sheet receives the same index and has to use the same order.
        float* components[4] = {&it->second.m_Scale.x, &it->second.m_Scale.y, &it->second.m_Offset.x,
                                &it->second.m_Offset.y};
        *components[index] = value;
    }
    if (m_Properties)
        m_Properties->SetTextureScaleOffsetComponent(id, index, value);
    m_PropertiesStale = true;
    UpdateStateKeysForProperty(id);
}

float Material::GetFloat(int id)
{
    EnsureProperties();
    // Reads the sheet, not the saved record; an id without a float in the sheet yields 0.
    return m_Properties && m_Properties->GetFloatsMap().count(id) ? m_Properties->GetFloat(id) : 0.0f;
}

ColorRGBAf Material::GetColor(int id)
{
    EnsureProperties();
    if (m_Properties == nullptr || m_Properties->GetVectorsMap().count(id) == 0)
        return ColorRGBAf(0, 0, 0, 0);
    const Vector4f& v = m_Properties->GetVector(id);
    ColorRGBAf color(v.x, v.y, v.z, v.w);
    // Reverses the conversion made by SetColor, so a caller gets back the color it set, apart from
    // rounding.
    if (IsActiveColorSpaceLinear() && m_Properties->IsColorProperty(id))
        color = LinearToGammaColor(color);
    return color;
}

Texture* Material::GetTexture(int id) const
{
    // Reads the saved record, so it needs no sheet and can be const. An id without a saved entry
    // yields null.
    auto it = m_SavedProperties.m_TexEnvs.find(Key(id));
    return it != m_SavedProperties.m_TexEnvs.end() ? static_cast<Texture*>(it->second.m_Texture) : nullptr;
}

// --- Keywords ---

void Material::SetShaderKeywords(const KeywordList& keywords)
{
    m_ShaderKeywords = keywords;
    // The mask must be rebuilt before the keys, because the shadow hashes take it as input.
    UpdateKeywordMask();
    UpdateStateKeys();
}

void Material::EnableKeyword(const EngineString& keyword)
{
    // Keeps the list free of duplicates, so that one DisableKeyword undoes any number of
    // EnableKeyword calls.
    if (std::find(m_ShaderKeywords.begin(), m_ShaderKeywords.end(), keyword) != m_ShaderKeywords.end())
        return;
    m_ShaderKeywords.push_back(keyword);
    UpdateKeywordMask();
    UpdateStateKeys();
}

void Material::DisableKeyword(const EngineString& keyword)
{
    KeywordList::iterator it = std::find(m_ShaderKeywords.begin(), m_ShaderKeywords.end(), keyword);
    if (it == m_ShaderKeywords.end())
        return;
    // Removes the first match only. A list given to SetShaderKeywords is stored as it is, so a
    // keyword listed twice there stays enabled after one call.
    m_ShaderKeywords.erase(it);
    UpdateKeywordMask();
    UpdateStateKeys();
}

// --- Creation and copies ---

Material* Material::NewFromCode(AwakeFromLoadMode mode, MemoryLabel label)
{
    Material* material = static_cast<Material*>(Object::Produce(kClassID, 0, label, kCreateObjectDefault));
    // No shader is assigned yet, so a sheet built by these two calls comes from the error shader.
    // Callers that assign a shader afterwards have to build the sheet again.
    material->Reset();
    material->AwakeFromLoad(mode);
    return material;
}

Material* Material::CreateMaterial(Shader& shader, int hideFlags)
{
    Material* material = NewFromCode(kAwakeFromLoadCreatedFromCode, kMemBaseObject);
    material->SetHideFlags(hideFlags);
    material->SetName(shader.GetName());
    material->m_Shader = PPtr<Shader>(&shader);
    // Replaces the sheet NewFromCode may have built from the error shader. Nothing has been cached
    // for a new material, so there is no pass state to clear.
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialCopy(Material& source, int hideFlags)
{
    Material* material = NewFromCode(kAwakeFromLoadCreatedFromCode, kMemBaseObject);
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->m_SavedProperties.AddMissingFrom(source.m_SavedProperties);
    // Runs after the shader and saved values are in place, because the sheet is made from both.
    material->BuildProperties();
    return material;
}

void Material::CopyPropertiesFromMaterial(Material& other)
{
    m_SavedProperties = other.m_SavedProperties;
    if (m_Properties)
        m_Properties->Release();
    m_Properties = nullptr;
    // GetProperties may build the other material's sheet, hence the non-const parameter. The sheet
    // is duplicated, so later changes to one material do not show in the other.
    if (PropertySheet* source = other.GetProperties())
        m_Properties = new PropertySheet(*source);
    m_PropertiesStale = true;
    // The keys are computed afresh rather than copied, since this material keeps its own shader
    // and keywords.
    UpdateStateKeys();
}

Material* Material::GetInstantiatedMaterial(Material* material, Object* owner, bool flag)
{
    (void)flag;
    if (material == nullptr)
        material = GetDefaultDiffuseMaterial();
    const InstanceID ownerID = owner ? owner->GetInstanceID() : 0;
    // Passing an owner its own instance again returns it, so repeated calls do not pile up copies.
    // Without an owner the id is 0, the initial value of every material, so a material that was
    // never instanced is returned itself.
    if (material->m_OwnerInstanceID == ownerID)
        return material;

    Material* copy = material->CloneForInstance();
    copy->SetName((EngineString(material->GetName()) + " (Instance)").c_str());
    copy->m_OwnerInstanceID = ownerID;
    return copy;
}

Material* Material::CloneForInstance()
{
    Material* copy = NewFromCode(kAwakeFromLoadCreatedFromCode, kMemBaseObject);
    copy->CopyMaterialFieldsFrom(*this);
    return copy;
}

void Material::CopyMaterialFieldsFrom(const Material& material)
{
    m_Shader = material.m_Shader;
    if (material.m_Properties)
    {
        if (m_Properties)
            m_Properties->Release();
        // A separate sheet lets the copy's setters run without changing the source.
        m_Properties = new PropertySheet(*material.m_Properties);
    }
    m_CustomRenderQueue = material.m_CustomRenderQueue;
    m_SavedProperties = material.m_SavedProperties;
    m_ShaderKeywords = material.m_ShaderKeywords;
    m_KeywordMask = material.m_KeywordMask;
    // The hashes can be copied as they are, since the shader, keyword mask and values they were
    // computed from are copied too. Cached pass state is left out and builds up anew for the copy.
    m_ShadowCasterHash = material.m_ShadowCasterHash;
    m_ShadowCollectorHash = material.m_ShadowCollectorHash;
    m_StateKeyHash = material.m_StateKeyHash;
}

Material* Material::GetDefaultMaterial()
{
    // Held through a PPtr, so once the material is destroyed the test below finds null and a new
    // one is made.
    static PPtr<Material> defaultMaterial;
    if (Material* material = defaultMaterial)
        return material;
    Material* material = NewFromCode(kAwakeFromLoadCreatedFromCode, kMemBaseObject);
    material->SetHideFlags(kHiddenUnsaved);
    defaultMaterial = PPtr<Material>(material);
    return material;
}

Material* Material::GetDefaultDiffuseMaterial()
{
    static PPtr<Material> defaultDiffuse;
    if (Material* material = defaultDiffuse)
        return material;
    // Falls back in steps: the Diffuse shader, then the error shader, then a material with no
    // shader, so the caller gets a material in each case.
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->FindShader("Diffuse") : nullptr;
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    Material* material = nullptr;
    if (shader != nullptr)
        material = CreateMaterial(*shader, kHiddenUnsaved);
    else
    {
        material = NewFromCode(kAwakeFromLoadCreatedFromCode, kMemBaseObject);
        material->SetHideFlags(kHiddenUnsaved);
    }
    defaultDiffuse = PPtr<Material>(material);
    return material;
}
