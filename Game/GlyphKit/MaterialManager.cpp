/*
 * Keeps a process-wide list that ties each stencil copy of a material to its base material, its
 * stencil value and a user count. GetStencilMaterial finds or makes a copy and counts one user.
 * ReleaseStencilMaterial and ReleaseBaseMaterial take one user off, and destroy the copy with the
 * last. Each successful request therefore needs one matching release. GetStencilID supplies the
 * value to ask for, from the enabled masks above an object.
 */
#include "Game/GlyphKit/MaterialManager.h"

#include <string>

#include "Game/GlyphKit/ShaderUtilities.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/UI/Mask.h"

namespace GlyphKit
{
namespace
{
std::vector<MaskingMaterial>& MaskingList()
{
    static std::vector<MaskingMaterial> list;
    return list;
}

// A null material gives an empty string, so log lines can be built without a check at the call.
std::string NameOf(ZanthEngine::Material* material)
{
    return material != nullptr ? std::string(Script::ToUTF8(material->get_name()).c_str()) : std::string();
}

void LogLine(const std::string& text)
{
    ZanthEngine::Debug::Log(Script::NewString(text.c_str()));
}

constexpr int32_t kCompareEqual = 3;
constexpr int32_t kCompareAlways = 8;
} // namespace

const std::vector<MaskingMaterial>& MaterialManager::Entries()
{
    return MaskingList();
}

ZanthEngine::Material* MaterialManager::GetStencilMaterial(ZanthEngine::Material* baseMaterial, int32_t stencilID)
{
    if (baseMaterial == nullptr)
        return nullptr;
    // The ids must be filled before ID_StencilID is used in the property test below.
    ShaderUtilities::GetShaderPropertyIDs();
    if (!baseMaterial->HasProperty(ShaderUtilities::ID_StencilID))
    {
        // The base itself goes back to the caller here and no entry is made, so this use isn't
        // counted.
        ZanthEngine::Debug::LogWarning(Script::NewString(noStencilIdWarning));
        return baseMaterial;
    }
    // An entry matches on base and stencil value together: one base asked for with 1 and with 3
    // has two entries and two copies.
    for (MaskingMaterial& entry : MaskingList())
        if (entry.baseMaterial == baseMaterial && entry.stencilID == stencilID)
        {
            ++entry.count;
            return entry.stencilMaterial;
        }
    ZanthEngine::Material* copy = ZanthEngine::Material::New(baseMaterial);
    copy->set_hideFlags(ZanthEngine::kHideAndDontSave);
    // A copy named "Ink" with stencil value 3 becomes "Ink Masking ID:3".
    copy->set_name(Script::NewString((NameOf(copy) + stencilNameInfix + std::to_string(stencilID)).c_str()));
    // Keywords are taken over when the copy is made. A later hit in the search above returns the
    // copy as it is, without bringing it up to date with the base.
    copy->set_shaderKeywords(baseMaterial->get_shaderKeywords());
    copy->SetFloat(ShaderUtilities::ID_StencilID, float(stencilID));
    copy->SetFloat(ShaderUtilities::ID_StencilComp, float(kCompareEqual));
    MaskingList().push_back({baseMaterial, copy, 1, stencilID});
    return copy;
}

// The reverse lookup, by stencil copy. Null means the material isn't in the list; the count
// doesn't change.
ZanthEngine::Material* MaterialManager::GetBaseMaterial(ZanthEngine::Material* stencilMaterial)
{
    for (const MaskingMaterial& entry : MaskingList())
        if (entry.stencilMaterial == stencilMaterial)
            return entry.baseMaterial;
    return nullptr;
}

// Writes to the material passed in, not to a copy, so everything that draws with it is affected.
ZanthEngine::Material* MaterialManager::SetStencil(ZanthEngine::Material* material, int32_t stencilID)
{
    if (material == nullptr)
        return nullptr;
    ShaderUtilities::GetShaderPropertyIDs();
    material->SetFloat(ShaderUtilities::ID_StencilID, float(stencilID));
    material->SetFloat(ShaderUtilities::ID_StencilComp, float(stencilID != 0 ? kCompareEqual : kCompareAlways));
    return material;
}

// Matches on the stencil material alone. When it is already listed, the base and stencil value
// passed in are ignored and the entry just gains a user.
void MaterialManager::AddMaskingMaterial(ZanthEngine::Material* baseMaterial, ZanthEngine::Material* stencilMaterial,
                                         int32_t stencilID)
{
    for (MaskingMaterial& entry : MaskingList())
        if (entry.stencilMaterial == stencilMaterial)
        {
            ++entry.count;
            return;
        }
    MaskingList().push_back({baseMaterial, stencilMaterial, 1, stencilID});
}

// Drops the entry whatever its count and leaves the material alive, so destroying it is then up to
// the caller.
void MaterialManager::RemoveStencilMaterial(ZanthEngine::Material* stencilMaterial)
{
    std::vector<MaskingMaterial>& list = MaskingList();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->stencilMaterial == stencilMaterial)
        {
            list.erase(it);
            return;
        }
}

// With two users, the first call lowers the count to 1 and the second erases the entry and
// destroys the copy. A material that isn't listed is ignored.
void MaterialManager::ReleaseStencilMaterial(ZanthEngine::Material* stencilMaterial)
{
    std::vector<MaskingMaterial>& list = MaskingList();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->stencilMaterial == stencilMaterial)
        {
            if (it->count > 1)
            {
                --it->count;
                return;
            }
            // The pointer is saved first because erase invalidates the iterator. The entry is gone
            // before the destruction, so the list doesn't hold a destroyed material.
            ZanthEngine::Material* material = it->stencilMaterial;
            list.erase(it);
            ZanthEngine::Object::DestroyImmediate(material, false);
            return;
        }
}

// Takes a user off the oldest entry of this base, whatever its stencil value. With entries for 1
// and then 3, calls reach the second only after the first is gone.
void MaterialManager::ReleaseBaseMaterial(ZanthEngine::Material* baseMaterial)
{
    std::vector<MaskingMaterial>& list = MaskingList();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->baseMaterial == baseMaterial)
        {
            if (it->count > 1)
            {
                --it->count;
                LogLine(releaseBaseCountPrefix + NameOf(it->stencilMaterial) + releaseBaseCountInfix +
                        std::to_string(it->count) + releaseBaseCountSuffix);
                return;
            }
            ZanthEngine::Material* material = it->stencilMaterial;
            // Logged before the destruction, since the name and instance id are read from the
            // material.
            LogLine(releaseBaseDestroyPrefix + NameOf(material) + releaseBaseDestroyInfix +
                    std::to_string(material != nullptr ? material->GetInstanceID() : 0));
            list.erase(it);
            ZanthEngine::Object::DestroyImmediate(material, false);
            return;
        }
    LogLine(releaseBaseMissingLog + NameOf(baseMaterial));
}

void MaterialManager::ClearMaterials()
{
    std::vector<MaskingMaterial>& list = MaskingList();
    if (list.empty())
    {
        LogLine(noMaterialsToClearLog);
        return;
    }
    // Works on a copy, so the shared list is already empty while the materials are destroyed. User
    // counts are ignored here.
    const std::vector<MaskingMaterial> entries = list;
    list.clear();
    for (const MaskingMaterial& entry : entries)
        ZanthEngine::Object::DestroyImmediate(entry.stencilMaterial, false);
}

int32_t MaterialManager::GetStencilID(ZanthEngine::GameObject* obj)
{
    if (obj == nullptr)
        return 0;
    System::Array* masks = obj->GetComponentsInParent<ZanthEngine::UI::Mask>(false);
    int32_t enabled = 0;
    for (int32_t i = 0; masks != nullptr && i < masks->get_Length(); ++i)
    {
        ZanthEngine::UI::Mask* mask = masks->Elements<ZanthEngine::UI::Mask*>()[i];
        // Disabled masks don't add to the depth: three masks above the object with one disabled
        // count as 2, which gives 3.
        if (mask != nullptr && mask->MaskEnabled())
            ++enabled;
    }
    // The value the masks themselves write at each depth (depth d writes 2^d - 1).
    switch (enabled)
    {
    case 1:
        return 1;
    case 2:
        return 3;
    case 3:
        return 7;
    default:
        return 0;
    }
}
} // namespace GlyphKit
