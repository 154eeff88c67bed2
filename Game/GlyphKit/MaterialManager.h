#pragma once

// Stencil copies of font materials for canvas text under UI masks: one copy per base material and
// stencil value, shared and counted, destroyed with its last user. Main thread only.

#include <cstdint>
#include <vector>

namespace ZanthEngine
{
struct Material;
struct GameObject;
namespace UI
{
struct Mask;
}
}

namespace GlyphKit
{
struct MaskingMaterial
{
    ZanthEngine::Material* baseMaterial;
    ZanthEngine::Material* stencilMaterial;
    int32_t count;
    int32_t stencilID;
};

struct MaterialManager
{
    static ZanthEngine::Material* GetStencilMaterial(ZanthEngine::Material* baseMaterial, int32_t stencilID);
    static ZanthEngine::Material* GetBaseMaterial(ZanthEngine::Material* stencilMaterial);
    // Reference value and comparison (3 "equal" for a value, 8 "always" for 0); the list is untouched.
    static ZanthEngine::Material* SetStencil(ZanthEngine::Material* material, int32_t stencilID);
    static void AddMaskingMaterial(ZanthEngine::Material* baseMaterial, ZanthEngine::Material* stencilMaterial, int32_t stencilID);
    static void RemoveStencilMaterial(ZanthEngine::Material* stencilMaterial);
    static void ReleaseStencilMaterial(ZanthEngine::Material* stencilMaterial);
    static void ReleaseBaseMaterial(ZanthEngine::Material* baseMaterial);
    static void ClearMaterials();
    // The stencil value the enabled masks above an object write: 0, 1, 3, 7 for 0 to 3 masks, 0 past that.
    static int32_t GetStencilID(ZanthEngine::GameObject* obj);
    static void ListMaterials() {}

    // The entries, in the order they were made (the managed references are kept alive by the list).
    static const std::vector<MaskingMaterial>& Entries();

    static constexpr const char* noStencilIdWarning = "The material has no stencil id property: the text can't be masked.";
    static constexpr const char* stencilNameInfix = " Masking ID:";
    static constexpr const char* releaseBaseMissingLog = "No masking material uses the base material ";
    static constexpr const char* releaseBaseCountPrefix = "Masking material ";
    static constexpr const char* releaseBaseCountInfix = " now has ";
    static constexpr const char* releaseBaseCountSuffix = " users.";
    static constexpr const char* releaseBaseDestroyPrefix = "Destroying masking material ";
    static constexpr const char* releaseBaseDestroyInfix = " with instance id ";
    static constexpr const char* noMaterialsToClearLog = "There are no masking materials to clear.";
};
} // namespace GlyphKit
