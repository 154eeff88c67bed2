/*
 * Keeps sprite pictures on a child object of the text, with a canvas renderer of its own, because
 * their sheet is a different texture from the font atlas. The manager creates that child, takes
 * the sheet from a sprite asset and holds one vertex array with room for four vertices a picture.
 * The text asks for room through AllocatedVertexBuffers, fills the array and passes it to
 * DrawSprite; ClearUIVertex empties it again. Loading an asset marks the texts beside the manager
 * as changed. The end of the file registers the classes with the script runtime, where order
 * matters.
 */
#include "Game/GlyphKit/InlineGraphics.h"

#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphKitEvents.h"
#include "Game/GlyphKit/GlyphText.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Mathf.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"

namespace GlyphKit
{
namespace ZE = ZanthEngine;

namespace
{
bool Missing(ZE::Object* object)
{
    return ZE::Object::op_Equality(object, nullptr);
}

void Warn(const char* text)
{
    ZE::Debug::LogWarning(Script::NewString(text));
}
} // namespace

// scale is set to 1 so that a new record does not depend on the value the runtime gives a fresh
// field.
SpriteInfo* SpriteInfo::New()
{
    SpriteInfo* info = Script::New<SpriteInfo>();
    info->scale = 1;
    return info;
}

// The list is created along with the asset, so records can be added at once; until then GetSprite
// finds no valid index and warns.
SpriteAsset* SpriteAsset::NewDetached()
{
    SpriteAsset* asset = Script::New<SpriteAsset>();
    asset->spriteInfoList = Script::New<SpriteInfoList>();
    return asset;
}

void SpriteAsset::OnValidate()
{
    GlyphKit_EventManager::ON_SPRITE_ASSET_PROPERTY_CHANGED(true, this);
}

// ----- the manager -----------------------------------------------------------------------------------------

void InlineGraphicManager::Awake()
{
    // Either kind of text will do. Without one it warns but still creates the child.
    if (GetComponent<GlyphText>() == nullptr && GetComponent<GlyphTextUI>() == nullptr)
        Warn(noTextComponentWarning);
    AddInlineGraphicsChild();
}

// The text components are looked up first, because LoadSpriteAsset marks them as changed.
void InlineGraphicManager::OnEnable()
{
    if (m_GlyphText == nullptr)
        m_GlyphText = GetComponent<GlyphText>();
    if (m_GlyphTextUI == nullptr)
        m_GlyphTextUI = GetComponent<GlyphTextUI>();
    // Starts again at room for one picture; an array grown earlier is dropped, and
    // AllocatedVertexBuffers grows the new one when the text asks for more.
    m_uiVertex = Script::NewArray<ZE::UIVertex>(4);
    LoadSpriteAsset(m_spriteAsset);
}

void InlineGraphicManager::OnDestroy()
{
    // Destroys the whole child object, not just the graphic, so its rect transform and canvas
    // renderer go with it.
    if (!Missing(m_inlineGraphic))
        ZE::Object::DestroyImmediate(m_inlineGraphic->get_gameObject(), false);
    m_inlineGraphic = nullptr;
}

void InlineGraphicManager::AddInlineGraphicsChild()
{
    // Keeps the child single: Awake and AllocatedVertexBuffers both call this, and the later call
    // ends here while the graphic exists.
    if (!Missing(m_inlineGraphic))
        return;
    ZE::GameObject* child = ZE::GameObject::New(inlineGraphicObjectName);
    // The graphic with what it draws through: a rect transform and a canvas renderer.
    m_inlineGraphicRectTransform = child->AddComponent<ZE::RectTransform>();
    m_inlineGraphicCanvasRenderer = child->AddComponent<ZE::CanvasRenderer>();
    m_inlineGraphic = child->AddComponent<InlineGraphic>();
    // False keeps the child's local values instead of its world placement; the lines below then
    // set them.
    m_inlineGraphicRectTransform->SetParent(get_transform(), false);
    m_inlineGraphicRectTransform->set_localPosition(Vector3(0, 0, 0));
    m_inlineGraphicRectTransform->set_anchoredPosition3D(Vector3(0, 0, 0));
    // A size delta of 0 with anchors from (0, 0) to (1, 1) makes the child exactly as large as the
    // text's rect, and it follows when that is resized.
    m_inlineGraphicRectTransform->set_sizeDelta(Vector2(0, 0));
    m_inlineGraphicRectTransform->set_anchorMin(Vector2(0, 0));
    m_inlineGraphicRectTransform->set_anchorMax(Vector2(1, 1));
    m_GlyphText = GetComponent<GlyphText>();
    m_GlyphTextUI = GetComponent<GlyphTextUI>();
}

// Null selects the default asset from the resources. The child graphic has to exist beforehand,
// since without it the method returns and m_spriteAsset keeps its former value.
void InlineGraphicManager::LoadSpriteAsset(SpriteAsset* spriteAsset)
{
    if (spriteAsset == nullptr)
        spriteAsset = Script::As<SpriteAsset>(
            ZE::Resources::Load(Script::NewString(defaultSpriteAssetPath), Script::TypeOf<SpriteAsset>()));
    // Without the default resource there is nothing to load; the text then shows no pictures.
    if (spriteAsset == nullptr || Missing(m_inlineGraphic))
        return;
    m_spriteAsset = spriteAsset;
    m_inlineGraphic->texture = spriteAsset->spriteSheet;
    // The text was laid out with the old records, so it is marked to be built again with the new
    // ones.
    if (m_GlyphText != nullptr)
        m_GlyphText->havePropertiesChanged = true;
    if (m_GlyphTextUI != nullptr)
        m_GlyphTextUI->havePropertiesChanged = true;
}

// size counts pictures, not vertices. For 3 pictures 12 vertices are needed, so an array of 4 is
// replaced by one of 16; for 1 picture the array of 4 is kept.
void InlineGraphicManager::AllocatedVertexBuffers(int32_t size)
{
    if (Missing(m_inlineGraphic))
    {
        // The child first, then the asset: LoadSpriteAsset stores nothing while the graphic is
        // missing.
        AddInlineGraphicsChild();
        LoadSpriteAsset(m_spriteAsset);
    }
    if (m_uiVertex == nullptr)
        m_uiVertex = Script::NewArray<ZE::UIVertex>(4);
    // The old contents are not carried over, so quads have to be written after this call. Powers
    // of two keep a slowly growing text from allocating at each added picture.
    if (m_uiVertex->get_Length() < 4 * size)
        m_uiVertex = Script::NewArray<ZE::UIVertex>(ZE::Mathf::NextPowerOfTwo(4 * size));
}

void InlineGraphicManager::UpdatePivot(Vector2 pivot)
{
    if (m_inlineGraphicRectTransform == nullptr && !Missing(m_inlineGraphic))
        m_inlineGraphicRectTransform = m_inlineGraphic->GetComponent<ZE::RectTransform>();
    if (m_inlineGraphicRectTransform != nullptr)
        m_inlineGraphicRectTransform->set_pivot(pivot);
}

// Zeroes the vertices but keeps the array at its size for the next text, then empties the renderer
// so the old pictures vanish.
void InlineGraphicManager::ClearUIVertex()
{
    if (m_uiVertex == nullptr || m_uiVertex->get_Length() == 0)
        return;
    ZE::UIVertex* v = m_uiVertex->Elements<ZE::UIVertex>();
    for (int32_t i = 0; i < m_uiVertex->get_Length(); ++i)
        v[i] = ZE::UIVertex{};
    if (!Missing(m_inlineGraphicCanvasRenderer))
        m_inlineGraphicCanvasRenderer->Clear();
}

// Looks up the child's renderer again if its reference is gone, and does nothing when there is
// still none or no array is given.
void InlineGraphicManager::DrawSprite(System::Array* uiVertices, int32_t spriteCount)
{
    if (Missing(m_inlineGraphicCanvasRenderer) && !Missing(m_inlineGraphic))
        m_inlineGraphicCanvasRenderer = m_inlineGraphic->GetComponent<ZE::CanvasRenderer>();
    if (Missing(m_inlineGraphicCanvasRenderer) || uiVertices == nullptr)
        return;
    // The array is often longer than needed: 3 pictures use 12 of 16 vertices. The smaller number
    // is taken so that a count beyond the array does not read past its end.
    m_inlineGraphicCanvasRenderer->SetVertices(uiVertices, std::min(4 * spriteCount, uiVertices->get_Length()));
    if (!Missing(m_inlineGraphic))
        m_inlineGraphic->VUpdateMaterial();
}

SpriteInfo* InlineGraphicManager::GetSprite(int32_t index)
{
    if (m_spriteAsset == nullptr)
    {
        Warn(noSpriteAssetWarning);
        return nullptr;
    }
    SpriteInfoList* list = m_spriteAsset->spriteInfoList;
    // The index comes from a sprite tag in the text and may be anything, so both ends are tested.
    // Null makes GlyphTextUIArrays::GetSprite return false.
    if (list != nullptr && index >= 0 && index < list->get_Count())
        return list->get_Item(index);
    Warn(spriteIndexWarning);
    return nullptr;
}

void InlineGraphicManager::set_inlineGraphic(InlineGraphic* value)
{
    if (m_inlineGraphic != value)
        m_inlineGraphic = value;
}

// ----- the child graphic ---------------------------------------------------------------------------------

void InlineGraphic::OnEnable()
{
    MaskableGraphic::OnEnable();
    // Takes the sheet from the manager on a parent object. Without a manager or an asset the
    // texture stays as it was, and LoadSpriteAsset can still set it later.
    m_manager = GetComponentInParent<InlineGraphicManager>();
    if (m_manager != nullptr && m_manager->m_spriteAsset != nullptr)
        texture = m_manager->m_spriteAsset->spriteSheet;
}

ZE::Texture* InlineGraphic::get_mainTexture()
{
    // Without a sheet the graphic draws with the plain white texture instead of handing out a
    // missing one.
    return !Missing(texture) ? texture : reinterpret_cast<ZE::Texture*>(s_WhiteTexture);
}

// ----- registration ----------------------------------------------------------------------------------------

ZANTH_REGISTER(SpriteInfo)
{
    c.Name("GlyphKit", "SpriteInfo").Serializable();
    ZANTH_FIELD(id);
    ZANTH_FIELD(name);
    ZANTH_FIELD(x);
    ZANTH_FIELD(y);
    ZANTH_FIELD(width);
    ZANTH_FIELD(height);
    ZANTH_FIELD(pivot);
    ZANTH_FIELD(xOffset);
    ZANTH_FIELD(yOffset);
    ZANTH_FIELD(xAdvance);
    ZANTH_FIELD(scale);
    ZANTH_FIELD(sprite);
}

ZANTH_REGISTER(SpriteAsset)
{
    c.Name("GlyphKit", "SpriteAsset").Parent<ZE::ScriptableObject>();
    ZANTH_FIELD(spriteSheet);
    ZANTH_FIELD(material);
    ZANTH_FIELD(spriteInfoList);
    ZANTH_FIELD(m_sprites);
    ZANTH_METHOD(OnEnable);
    ZANTH_METHOD(AddSprites);
    ZANTH_METHOD(OnValidate);
}

ZANTH_REGISTER(InlineGraphicManager)
{
    c.Name("GlyphKit", "InlineGraphicManager").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(m_spriteAsset);
    ZANTH_PRIVATE_FIELD(m_inlineGraphic);
    ZANTH_PRIVATE_FIELD(m_inlineGraphicCanvasRenderer);
    ZANTH_PRIVATE_FIELD(m_uiVertex);
    ZANTH_PRIVATE_FIELD(m_inlineGraphicRectTransform);
    ZANTH_PRIVATE_FIELD(m_GlyphText);
    // The canvas text is registered after the manager it names: typed by its base here.
    c.FieldOfClass("m_GlyphTextUI", Script::ClassOf<ZE::UI::Graphic>(),
                   Script::Detail::OffsetOfMember(&InlineGraphicManager::m_GlyphTextUI), Script::kFieldPrivate);
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(OnEnable);
    ZANTH_METHOD(OnDisable);
    ZANTH_METHOD(OnDestroy);
    ZANTH_METHOD(get_spriteAsset);
    ZANTH_METHOD(set_spriteAsset);
    ZANTH_METHOD(get_inlineGraphic);
    ZANTH_METHOD(set_inlineGraphic);
    ZANTH_METHOD(get_canvasRenderer);
    ZANTH_METHOD(get_uiVertex);
}

ZANTH_REGISTER(InlineGraphic)
{
    c.Name("GlyphKit", "InlineGraphic").Parent<ZE::UI::MaskableGraphic>();
    ZANTH_FIELD(texture);
    // The manager is registered after the graphic it names: typed by its base here.
    c.FieldOfClass("m_manager", Script::ClassOf<ZE::ScriptBehaviour>(),
                   Script::Detail::OffsetOfMember(&InlineGraphic::m_manager), Script::kFieldPrivate);
    ZANTH_VIRTUAL(OnEnable);
    ZANTH_VIRTUAL(get_mainTexture);
    ZANTH_VIRTUAL(UpdateGeometry);
    ZANTH_VIRTUAL(OnFillVBO);
    ZANTH_METHOD(OnValidate);
}

// Element classes come before what is built on them: SpriteInfo before its list, and both lists
// before SpriteAsset, whose fields use them. The lists go into the core library's image, not into
// the one passed in.
void RegisterInlineGraphicsClasses(Script::Image* image)
{
    Script::RegisterClass<SpriteInfo>(image);
    Script::RegisterList<SpriteInfo*>(Script::GetCorlibImage());
    Script::RegisterList<ZE::Sprite*>(Script::GetCorlibImage());
    Script::RegisterClass<SpriteAsset>(image);
    // The manager's methods name the graphic: it comes first.
    Script::RegisterClass<InlineGraphic>(image);
    Script::RegisterClass<InlineGraphicManager>(image);
}
} // namespace GlyphKit
