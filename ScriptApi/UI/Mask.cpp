/*
 * Gives UI graphics below a mask a stencil-testing material and lets a mask alter the material of
 * its own graphic. A graphic counts the enabled masks above it, turns that depth into a stencil id
 * and borrows a matching material copy from StencilMaterial, which shares copies by reference
 * count. When a mask is enabled or disabled it notifies the graphics below, which drop their
 * borrowed copy and recount on the next get_material. Every material obtained from
 * StencilMaterial::Add has to go back through Remove, or its entry stays in the shared list.
 */
#include "ScriptApi/UI/Mask.h"

#include <algorithm>
#include <string>

#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/RenderingApi.h"

namespace ZanthEngine::UI
{
const char* const kStencilIdProperty = "_Stencil";
const char* const kStencilCompProperty = "_StencilComp";
const char* const kColorMaskProperty = "_ColorMask";
ObjectList* StencilMaterial::m_List = nullptr;

namespace
{
// Uses the engine's equality instead of a pointer test, so a reference to a destroyed object
// counts as missing as well as null; LayoutRebuilder::IsDestroyed relies on the same comparison.
bool IsMissing(ZanthEngine::Object* object)
{
    return ZanthEngine::Object::op_Equality(object, nullptr);
}

// Calls through the interface method, so any component implementing IMask works, not just Mask.
// Callers check IsInstance first. The method lookup runs once and is kept in the static.
bool MaskEnabledOf(System::Object* mask)
{
    static const Script::Method* s_Method = Script::FindMethod(Script::ClassOf<IMask>(), "MaskEnabled", 0);
    return Script::CallVirtual<bool>(mask, s_Method);
}

// The std::string return value copies the characters before the temporary from ToUTF8 goes away.
std::string NameOf(Material* material)
{
    return Script::ToUTF8(material->get_name()).c_str();
}

System::String* Text(const std::string& text)
{
    return Script::NewString(text.c_str());
}

// Components of one game object (or of it and its active descendants), in a list of the shared pool.
struct MaskComponents
{
    // The list is borrowed from the pool for the lifetime of this object and handed back by the
    // destructor, also on a break or early return. Don't keep the list pointer beyond the scope,
    // and don't copy the struct, since each copy would release the same list.
    explicit MaskComponents(GameObject* gameObject, bool children = false) : list(Collections::ComponentListPool::Get())
    {
        if (children)
            gameObject->GetComponentsForListInternal(Script::TypeOf<Component>(), Script::TypeOf<Component>(), true,
                                                     false, false, list);
        else
            gameObject->GetComponents<Component>(list);
    }
    ~MaskComponents() { Collections::ComponentListPool::Release(list); }
    ObjectList* list;
};
} // namespace

// ----- MaskableGraphic ------------------------------------------------------------------------------

void MaskableGraphic::Ctor()
{
    Graphic::Ctor();
    m_Maskable = true;
    // Starts out stale so that the first get_material walks the ancestors.
    m_ShouldRecalculate = true;
}

void MaskableGraphic::set_maskable(bool value)
{
    if (value == m_Maskable)
        return;
    m_Maskable = value;
    VSetMaterialDirty();
}

// Walks from the parent to the root, so a mask on the graphic's own game object does not count
// towards its depth. Disabled masks are skipped: with an enabled, a disabled and another enabled
// mask above, the result is 2.
int32_t MaskableGraphic::GetStencilForGraphic()
{
    int32_t depth = 0;
    for (Transform* t = get_transform()->get_parent(); t != nullptr; t = t->get_parent())
    {
        MaskComponents components(t->get_gameObject());
        for (int32_t i = 0; i < components.list->get_Count(); ++i)
        {
            System::Object* component = components.list->get_Item(i);
            if (Script::IsInstance(component, Script::ClassOf<IMask>()) && MaskEnabledOf(component))
            {
                // The cap of 8 keeps the id built in get_material at or below (1 << 8) - 1 = 255;
                // a ninth nested mask still yields 8.
                depth = std::clamp(depth + 1, 0, 8);
                // One game object adds at most one level, however many IMask components it
                // carries.
                break;
            }
        }
    }
    return depth;
}

// Refreshes the cached depth and the masking flag together. The flag only asks whether some
// ancestor has an IMask, enabled or not; if all of them are disabled the depth is 0 and
// get_material ends up with the plain material.
void MaskableGraphic::UpdateInternalState()
{
    m_StencilValue = GetStencilForGraphic();
    m_IncludeForMasking = false;
    if (m_Maskable)
        for (Transform* t = get_transform()->get_parent(); t != nullptr && !m_IncludeForMasking; t = t->get_parent())
        {
            MaskComponents components(t->get_gameObject());
            for (int32_t i = 0; i < components.list->get_Count() && !m_IncludeForMasking; ++i)
                m_IncludeForMasking = Script::IsInstance(components.list->get_Item(i), Script::ClassOf<IMask>());
        }
    m_ShouldRecalculate = false;
}

// Returns the shared stencil copy when masked, otherwise the graphic's own or default material.
// The id sets one bit per level: depth 1 gives 1, depth 2 gives 3, depth 3 gives 7. Depth 0 gives
// id 0, for which Add returns null, so the own material is used.
Material* MaskableGraphic::get_material()
{
    if (m_ShouldRecalculate)
        UpdateInternalState();
    Material* own = m_Material != nullptr ? m_Material : VDefaultMaterial();
    if (m_IncludeForMasking)
    {
        // Add is called only while no copy is held, so a graphic owns one reference at a time and
        // repeated calls don't raise the count.
        if (m_MaskMaterial == nullptr)
            m_MaskMaterial = StencilMaterial::Add(own, (1 << m_StencilValue) - 1);
        if (m_MaskMaterial != nullptr)
            return m_MaskMaterial;
    }
    return own;
}

// Both steps are needed: the flag forces a new ancestor count, and marking the material dirty
// releases the copy made for the old depth, which get_material would otherwise keep returning.
void MaskableGraphic::ParentMaskStateChanged()
{
    m_ShouldRecalculate = true;
    VSetMaterialDirty();
}

// Releasing the copy here makes the next get_material build one from the current base material.
void MaskableGraphic::SetMaterialDirty()
{
    Graphic::SetMaterialDirty();
    ClearMaskMaterial();
}

void MaskableGraphic::ClearMaskMaterial()
{
    // Remove ignores null, so this can run when no copy is held. Clearing the pointer afterwards
    // prevents a second release of the same reference.
    StencilMaterial::Remove(m_MaskMaterial);
    m_MaskMaterial = nullptr;
}

void MaskableGraphic::OnEnable()
{
    Graphic::OnEnable();
    // Mask changes are announced only to active descendants, so the depth may have gone stale
    // while this graphic was inactive.
    m_ShouldRecalculate = true;
}

void MaskableGraphic::OnDisable()
{
    Graphic::OnDisable();
    ClearMaskMaterial();
}

void MaskableGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    m_ShouldRecalculate = true;
}

// ----- StencilMaterial ------------------------------------------------------------------------------

Material* StencilMaterial::Add(Material* baseMat, int32_t stencilID)
{
    if (stencilID <= 0 || IsMissing(baseMat))
        return nullptr;
    if (!baseMat->HasProperty(Text(kStencilIdProperty)))
    {
        Debug::LogWarning(Text("Material " + NameOf(baseMat) +
                               " doesn't have stencil ID property " + kStencilIdProperty),
                          baseMat);
        return nullptr;
    }
    if (m_List == nullptr)
        m_List = Script::New<ObjectList>();
    for (int32_t i = 0; i < m_List->get_Count(); ++i)
    {
        MatEntry* entry = reinterpret_cast<MatEntry*>(m_List->get_Item(i));
        if (ZanthEngine::Object::op_Equality(entry->baseMat, baseMat) && entry->stencilID == stencilID)
        {
            ++entry->count;
            return entry->customMat;
        }
    }
    MatEntry* entry = Script::New<MatEntry>();
    entry->count = 1;
    entry->baseMat = baseMat;
    // The properties below are set on a copy, so users of the base material outside the mask are
    // unaffected.
    entry->customMat = Material::New(baseMat);
    entry->customMat->set_name(Text("Stencil Id:" + std::to_string(stencilID) + ", " + NameOf(baseMat) + " (Clone)"));
    entry->customMat->set_hideFlags(13);
    entry->stencilID = stencilID;
    // The comparison property is optional, unlike the stencil id property, whose absence already
    // ended the call above.
    if (entry->customMat->HasProperty(Text(kStencilCompProperty)))
        entry->customMat->SetInt(Text(kStencilCompProperty), 3);
    entry->customMat->SetInt(Text(kStencilIdProperty), stencilID);
    m_List->Add(entry);
    return entry->customMat;
}

// Drops one reference. Materials that are not in the list, such as one created by Mask itself, are
// left alone.
void StencilMaterial::Remove(Material* customMat)
{
    if (IsMissing(customMat) || m_List == nullptr)
        return;
    for (int32_t i = 0; i < m_List->get_Count(); ++i)
    {
        MatEntry* entry = reinterpret_cast<MatEntry*>(m_List->get_Item(i));
        if (entry->customMat != customMat)
            continue;
        if (--entry->count == 0)
        {
            Misc::DestroyImmediate(entry->customMat);
            entry->baseMat = nullptr;
            // Removing while iterating is fine here because the loop ends right after the first
            // match.
            m_List->RemoveAt(i);
        }
        return;
    }
}

// ----- Mask -----------------------------------------------------------------------------------------

void Mask::Ctor()
{
    ScriptBehaviour::Ctor();
    m_ShowMaskGraphic = true;
}

Graphic* Mask::get_graphic()
{
    // A destroyed graphic also counts as missing, so a replacement component is picked up on the
    // next call.
    if (IsMissing(m_Graphic))
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

RectTransform* Mask::get_rectTransform()
{
    if (m_RectTransform == nullptr)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

void Mask::set_showMaskGraphic(bool value)
{
    if (value == m_ShowMaskGraphic)
        return;
    m_ShowMaskGraphic = value;
    if (Graphic* graphic = get_graphic(); !IsMissing(graphic))
        graphic->VSetMaterialDirty();
}

// Needs a graphic as well as an active component; without one the mask adds no level to the depth
// of the graphics below.
bool Mask::MaskEnabled()
{
    return IsActiveVirtual(this) && !IsMissing(get_graphic());
}

// Tests against the rectangle alone; the shape drawn by the graphic plays no part.
bool Mask::IsRaycastLocationValid(Vector2 sp, Camera* eventCamera)
{
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
}

// Builds a fresh material on every call and destroys the previous one, so a result is valid only
// until the next call or OnDisable. The mask owns it; it is not shared through StencilMaterial. An
// inactive mask or a missing base gives the argument back unchanged.
Material* Mask::GetModifiedMaterial(Material* baseMaterial)
{
    ClearCachedMaterial();
    if (!IsActiveVirtual(this))
        return baseMaterial;
    if (IsMissing(baseMaterial))
        return baseMaterial;
    m_RenderMaterial = Material::New(baseMaterial);
    m_RenderMaterial->set_name(Text("Mask Material (" + NameOf(baseMaterial) + ")"));
    m_RenderMaterial->set_hideFlags(13);
    // Without the property the copy is still returned, only with a warning, and m_ShowMaskGraphic
    // then has no effect on it.
    if (m_RenderMaterial->HasProperty(Text(kColorMaskProperty)))
        m_RenderMaterial->SetInt(Text(kColorMaskProperty), m_ShowMaskGraphic ? 15 : 0);
    else
        Debug::LogWarning(Text("Material " + NameOf(baseMaterial) + " doesn't have color mask property " +
                               kColorMaskProperty),
                          baseMaterial);
    return m_RenderMaterial;
}

void Mask::OnEnable()
{
    NotifyMaskStateChanged();
}

void Mask::OnDisable()
{
    ClearCachedMaterial();
    NotifyMaskStateChanged();
}

void Mask::ClearCachedMaterial()
{
    if (m_RenderMaterial != nullptr)
        Misc::DestroyImmediate(m_RenderMaterial);
    m_RenderMaterial = nullptr;
}

// Updates the mask's own graphic first, then tells the maskable components below it to recount.
// Runs on enable and disable alike, taking the current state from IsActiveVirtual.
void Mask::NotifyMaskStateChanged()
{
    static const Script::Method* s_Changed =
        Script::FindMethod(Script::ClassOf<IMaskable>(), "ParentMaskStateChanged", 0);
    if (Graphic* graphic = get_graphic(); !IsMissing(graphic))
    {
        if (CanvasRenderer* renderer = graphic->get_canvasRenderer(); !IsMissing(renderer))
            renderer->set_isMask(IsActiveVirtual(this));
        graphic->VSetMaterialDirty();
    }
    MaskComponents components(get_gameObject(), true);
    for (int32_t i = 0; i < components.list->get_Count(); ++i)
    {
        auto* component = reinterpret_cast<Component*>(components.list->get_Item(i));
        // Components on the mask's own object are skipped: its graphic was marked dirty above, and
        // its depth depends only on ancestors.
        if (IsMissing(component) || component->get_gameObject() == get_gameObject())
            continue;
        if (Script::IsInstance(component, Script::ClassOf<IMaskable>()))
            Script::CallVirtual<void>(component, s_Changed);
    }
}

// ----- Misc -----------------------------------------------------------------------------------------

void Misc::Destroy(Object* obj)
{
    if (IsMissing(obj))
        return;
    if (Application::get_isPlaying())
    {
        // Only a GameObject is detached, so its former parent stops listing it as a child before
        // Destroy is called; components go straight to Destroy.
        if (GameObject* gameObject = Script::As<GameObject>(obj))
            gameObject->get_transform()->set_parent(nullptr);
        Object::Destroy(obj);
    }
    else
        Object::DestroyImmediate(obj);
}

// Immediate only in the editor; elsewhere it falls back to the ordinary Destroy. Callers therefore
// clear their own pointers and don't rely on the object being gone on return.
void Misc::DestroyImmediate(Object* obj)
{
    if (IsMissing(obj))
        return;
    if (Application::get_isEditor())
        Object::DestroyImmediate(obj);
    else
        Object::Destroy(obj);
}

// The interface method names must match the strings passed to FindMethod in MaskEnabledOf and
// NotifyMaskStateChanged, which look them up by name and argument count.
void RegisterMaskClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<IMask>(image, [](ClassBuilder<IMask>& c) {
        c.Name("ZanthEngine.UI", "IMask").Interface();
        c.AbstractMethod<bool()>("MaskEnabled");
    });
    Script::RegisterClass<IMaskable>(image, [](ClassBuilder<IMaskable>& c) {
        c.Name("ZanthEngine.UI", "IMaskable").Interface();
        c.AbstractMethod<void()>("ParentMaskStateChanged");
    });
    Script::RegisterClass<MaskableGraphic>(image, [](ClassBuilder<MaskableGraphic>& c) {
        c.Name("ZanthEngine.UI", "MaskableGraphic").Parent<Graphic>().Abstract().Implements<IMaskable>();
        ZANTH_PRIVATE_FIELD(m_Maskable).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_MaskMaterial);
        ZANTH_PRIVATE_FIELD(m_IncludeForMasking);
        ZANTH_PRIVATE_FIELD(m_StencilValue);
        ZANTH_PRIVATE_FIELD(m_ShouldRecalculate);
        ZANTH_METHOD_AS(".ctor", &MaskableGraphic::Ctor);
        ZANTH_METHOD(get_maskable);
        ZANTH_METHOD(set_maskable);
        ZANTH_VIRTUAL(get_material);
        ZANTH_VIRTUAL(set_material);
        ZANTH_VIRTUAL(SetMaterialDirty);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        ZANTH_VIRTUAL(OnTransformParentChanged);
        ZANTH_VIRTUAL(ParentMaskStateChanged);
        ZANTH_METHOD(GetStencilForGraphic);
        ZANTH_METHOD(ClearMaskMaterial);
    });
    Script::RegisterClass<MatEntry>(image, [](ClassBuilder<MatEntry>& c) {
        c.Name("ZanthEngine.UI", "StencilMaterial/MatEntry");
        ZANTH_FIELD(baseMat);
        ZANTH_FIELD(customMat);
        ZANTH_FIELD(count);
        ZANTH_FIELD(stencilID);
    });
    Script::RegisterClass<StencilMaterial>(image, [](ClassBuilder<StencilMaterial>& c) {
        c.Name("ZanthEngine.UI", "StencilMaterial").Sealed();
        // Registered by address, so the script field and the C++ static are the same list.
        c.StaticField("m_List", &StencilMaterial::m_List, Script::kFieldPrivate);
        ZANTH_METHOD(Add);
        ZANTH_METHOD(Remove);
    });
    Script::RegisterClass<Mask>(image, [](ClassBuilder<Mask>& c) {
        c.Name("ZanthEngine.UI", "Mask").Parent<EventSystems::UIBehaviour>();
        c.Implements<IGraphicEnabledDisabled>().Implements<IMask>().Implements<ICanvasRaycastFilter>();
        c.Implements<IMaterialModifier>();
        ZANTH_PRIVATE_FIELD(m_ShowMaskGraphic).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_RenderMaterial);
        ZANTH_PRIVATE_FIELD(m_Graphic);
        ZANTH_PRIVATE_FIELD(m_RectTransform);
        ZANTH_METHOD_AS(".ctor", &Mask::Ctor);
        ZANTH_METHOD(get_graphic);
        ZANTH_METHOD(get_rectTransform);
        ZANTH_METHOD(get_showMaskGraphic);
        ZANTH_METHOD(set_showMaskGraphic);
        ZANTH_VIRTUAL(MaskEnabled);
        ZANTH_VIRTUAL(OnSiblingGraphicEnabledDisabled);
        ZANTH_VIRTUAL(IsRaycastLocationValid);
        ZANTH_VIRTUAL(GetModifiedMaterial);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
    });
    Script::RegisterClass<Misc>(image, [](ClassBuilder<Misc>& c) {
        c.Name("ZanthEngine.UI", "Misc").Sealed();
        ZANTH_METHOD(Destroy);
        ZANTH_METHOD(DestroyImmediate);
    });
}
} // namespace ZanthEngine::UI
