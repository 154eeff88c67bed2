#pragma once

#include <vector>

#include "Foundation/Memory/StlAllocator.h"
#include "Foundation/Strings/EngineString.h"
#include "Runtime/Materials/SavedMaterialProperties.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class ChannelBindings;
class Shader;
class Texture;
class ThreadSharedObject;
namespace Prismol
{
class PropertySheet;
}

// What the material keeps of one pass's application between property changes. It holds one reference to
// every object it points at; clearing releases them and leaves the record in place.
struct CachedPassEntry
{
    const ThreadSharedObject* object = nullptr;
};
struct CachedPassRecord
{
    std::vector<CachedPassEntry> entries;
    const ThreadSharedObject* shared[2] = {};
};

// What renderers draw with: a shader, the values its author saved, enabled keywords and an optional
// queue of its own. At run time it owns a property sheet built from the shader's defaults and the saved
// values.
class Material : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(Material, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Material(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Material() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    int GetRuntimeMemorySize() const override;

    // (Re)creates the sheet from the shader (or the error shader); none when that has no parsed form.
    void BuildProperties();
    void ReleaseProperties();
    Prismol::PropertySheet* GetProperties();
    bool IsPropertiesStale() const { return m_PropertiesStale; }

    // The shader, or the error shader when none.
    Shader* GetShader() const;
    void SetShader(Shader* shader);
    int GetActualRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    int GetPassCount() const;
    // The tag's value in the material's own shader, else the default text.
    EngineString GetTag(const EngineString& tag, bool activeOnly, const EngineString& defaultValue) const;
    bool HasProperty(int id);

    void SetFloat(int id, float value);
    void SetColor(int id, const ColorRGBAf& color);
    void SetColorComponent(int id, int component, float value);
    void SetMatrix(int id, const float matrix[16]);
    void SetTexture(int id, Texture* texture);
    void SetTextureOffset(int id, float x, float y);
    void SetTextureScale(int id, float x, float y);
    void SetTextureScaleOffsetComponent(int id, int index, float value);
    float GetFloat(int id);
    ColorRGBAf GetColor(int id);
    Texture* GetTexture(int id) const;

    typedef std::vector<EngineString, StlAllocator<EngineString, kMemShader>> KeywordList;
    void SetShaderKeywords(const KeywordList& keywords);
    const KeywordList& GetShaderKeywords() const { return m_ShaderKeywords; }
    void EnableKeyword(const EngineString& keyword);
    void DisableKeyword(const EngineString& keyword);
    const ShaderKeywordMask& GetKeywordMask() const { return m_KeywordMask; }
    uint32_t GetStatePropertyKey() const { return m_StateKeyHash; }
    // The keys of the values the shader-wide shadow passes' programs read (0 without such a pass): a
    // render loop skips applying an identical shadow pass again.
    uint32_t GetShadowCasterKey() const { return m_ShadowCasterHash; }
    uint32_t GetShadowCollectorKey() const { return m_ShadowCollectorHash; }

    const ZanthPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    ZanthPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    InstanceID GetOwnerInstanceID() const { return m_OwnerInstanceID; }

    // Applies a pass of the shader's subshader (the error shader's when none) with the material's sheet,
    // state key and keywords (added to the global keywords for the call). Returns the channel bindings
    // to draw with, null when the pass does not exist or is a grab pass.
    const ChannelBindings* SetPass(int pass, int subShader);
    // The same with another shader's pass (the material's own shader: SetPass).
    const ChannelBindings* SetPassWithShader(int pass, Shader* shader, int subShader);
    // The shadow caster or collector pass of the material's (or the given) shader; null when none.
    const ChannelBindings* SetShadowCasterPass(int subShader, Shader* shader = nullptr);
    const ChannelBindings* SetShadowCollectorPass(int subShader, Shader* shader = nullptr);
    // Releases every object of the per-pass cache and nulls its pointers (the records stay); clears the
    // stale flag.
    void ClearCachedPassState();
    // The cache record of a pass, made (empty) on first request.
    CachedPassRecord& GetCachedPassRecord(int pass);
    size_t GetCachedPassRecordCount() const { return m_CachedPassState.size(); }

    void UpdateKeywordMask();
    void UpdateStateKeys();
    void UpdateStateKeysForProperty(int id);
    void CopyPropertiesFromMaterial(Material& other);

    // A material made in code: Reset and AwakeFromLoad have run.
    static Material* NewFromCode(AwakeFromLoadMode mode, MemoryLabel label);
    static Material* CreateMaterial(Shader& shader, int hideFlags);
    static Material* CreateMaterialCopy(Material& source, int hideFlags);
    // The owner's " (Instance)" copy of a material: the material itself when it already is that copy.
    static Material* GetInstantiatedMaterial(Material* material, Object* owner, bool flag);
    // The copy an owner's instance starts from (name and owner are set by GetInstantiatedMaterial);
    // materials whose content is generated make their own.
    virtual Material* CloneForInstance();
    static Material* GetDefaultMaterial();
    // Made again on the next request after it was destroyed.
    static Material* GetDefaultDiffuseMaterial();

protected:
    // Shader, sheet, saved values, keywords and state keys of another material.
    void CopyMaterialFieldsFrom(const Material& material);

private:
    void EnsureProperties();
    // The shader's defaults added to the saved record before it is written without a sheet.
    void AddShaderDefaultsIfNoSheet();

    PPtr<Shader> m_Shader;
    Prismol::PropertySheet* m_Properties = nullptr;
    bool m_PropertiesStale = false;
    std::vector<CachedPassRecord> m_CachedPassState;
    int m_CustomRenderQueue = -1;
    InstanceID m_OwnerInstanceID = 0;
    ZanthPropertySheet m_SavedProperties;
    KeywordList m_ShaderKeywords;
    ShaderKeywordMask m_KeywordMask;
    uint32_t m_ShadowCollectorHash = 0;
    uint32_t m_ShadowCasterHash = 0;
    uint32_t m_StateKeyHash = 0;
};

// The state-property key: a hash of the float values of the ids through the sheet; 0 for no ids.
uint32_t ComputeStatePropertyHash(const int* ids, int count, const Prismol::PropertySheet* sheet);
