#pragma once

// Stencil masking: a Mask turns the graphic beside it into a stencil writer, and every maskable graphic
// below draws with a shared copy of its material that tests the stencil value of its nesting depth.

#include "ScriptApi/UI/Graphic.h"

namespace ZanthEngine::UI
{
// MaskEnabled()
struct IMask : System::Object
{
};
// ParentMaskStateChanged()
struct IMaskable : System::Object
{
};

struct MaskableGraphic : Graphic
{
    bool m_Maskable;
    Material* m_MaskMaterial;
    bool m_IncludeForMasking;
    int32_t m_StencilValue;
    bool m_ShouldRecalculate;

    void Ctor();
    bool get_maskable() { return m_Maskable; }
    void set_maskable(bool value);
    Material* get_material();
    void set_material(Material* value) { Graphic::set_material(value); }
    int32_t GetStencilForGraphic();
    void ParentMaskStateChanged();
    void SetMaterialDirty();
    void ClearMaskMaterial();
    void OnEnable();
    void OnDisable();
    void OnTransformParentChanged();
    void UpdateInternalState();
};

struct MatEntry : System::Object
{
    Material* baseMat;
    Material* customMat;
    int32_t count;
    int32_t stencilID;
};

struct StencilMaterial
{
    static ObjectList* m_List;
    static Material* Add(Material* baseMat, int32_t stencilID);
    static void Remove(Material* customMat);
    // Live shared copies (for checks).
    static int32_t EntryCount() { return m_List != nullptr ? m_List->get_Count() : 0; }
};

struct Mask : EventSystems::UIBehaviour
{
    bool m_ShowMaskGraphic;
    Material* m_RenderMaterial;
    Graphic* m_Graphic;
    RectTransform* m_RectTransform;

    void Ctor();
    Graphic* get_graphic();
    RectTransform* get_rectTransform();
    bool get_showMaskGraphic() { return m_ShowMaskGraphic; }
    void set_showMaskGraphic(bool value);
    bool MaskEnabled();
    void OnSiblingGraphicEnabledDisabled() { NotifyMaskStateChanged(); }
    bool IsRaycastLocationValid(Vector2 sp, Camera* eventCamera);
    Material* GetModifiedMaterial(Material* baseMaterial);
    void OnEnable();
    void OnDisable();
    void ClearCachedMaterial();
    void NotifyMaskStateChanged();
};

struct Misc
{
    static void Destroy(Object* obj);
    static void DestroyImmediate(Object* obj);
};

// The UI shaders' stencil and colour-mask property names.
extern const char* const kStencilIdProperty;
extern const char* const kStencilCompProperty;
extern const char* const kColorMaskProperty;

void RegisterMaskClasses(Script::Image* image);
} // namespace ZanthEngine::UI
