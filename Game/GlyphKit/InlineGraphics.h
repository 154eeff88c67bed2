#pragma once

// Pictures inside canvas text: a sprite asset (one sheet, a list of picture records), and the manager
// next to the text that owns a child graphic drawing the pictures' quads with the sheet as texture. The
// text's own mesh holds only font glyphs; the manager's buffer holds 4 vertices a picture.

#include <cstdint>

#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Mask.h"

namespace GlyphKit
{
using ZanthEngine::Vector2;
using ZanthEngine::Vector3;

struct GlyphText;
struct GlyphTextUI;
struct InlineGraphic;

// One picture: its rectangle on the sheet in pixels (y up from the sheet's bottom) and how it sits on
// the line.
struct SpriteInfo : System::Object
{
    int32_t id;
    System::String* name;
    float x, y, width, height;
    Vector2 pivot;
    float xOffset, yOffset, xAdvance, scale;
    ZanthEngine::Sprite* sprite;

    static SpriteInfo* New();
    ZANTH_MANAGED_CLASS(SpriteInfo);
};
typedef System::Collections::Generic::List<SpriteInfo*> SpriteInfoList;
typedef System::Collections::Generic::List<ZanthEngine::Sprite*> SpriteList;

struct SpriteAsset : ZanthEngine::ScriptableObject
{
    ZanthEngine::Texture* spriteSheet;
    ZanthEngine::Material* material;
    SpriteInfoList* spriteInfoList;
    SpriteList* m_sprites;

    void OnEnable() {}
    void AddSprites(System::String*) {}
    void OnValidate();
    // A new asset object without an engine object (tools and tests).
    static SpriteAsset* NewDetached();

    ZANTH_MANAGED_CLASS(SpriteAsset);
};

struct InlineGraphicManager : ZanthEngine::ScriptBehaviour
{
    SpriteAsset* m_spriteAsset;
    InlineGraphic* m_inlineGraphic;
    ZanthEngine::CanvasRenderer* m_inlineGraphicCanvasRenderer;
    System::Array* m_uiVertex; // UIVertex[], 4 a picture
    ZanthEngine::RectTransform* m_inlineGraphicRectTransform;
    GlyphText* m_GlyphText;
    GlyphTextUI* m_GlyphTextUI;

    void Awake();
    void OnEnable();
    void OnDisable() {}
    void OnDestroy();
    void AddInlineGraphicsChild();
    void LoadSpriteAsset(SpriteAsset* spriteAsset);
    void AllocatedVertexBuffers(int32_t size);
    void UpdatePivot(Vector2 pivot);
    void ClearUIVertex();
    void DrawSprite(System::Array* uiVertices, int32_t spriteCount);
    // The picture at index, or null (logged) without an asset or past its list.
    SpriteInfo* GetSprite(int32_t index);
    void SetUIVertex(System::Array* uiVertex) { m_uiVertex = uiVertex; }

    SpriteAsset* get_spriteAsset() { return m_spriteAsset; }
    void set_spriteAsset(SpriteAsset* value) { LoadSpriteAsset(value); }
    InlineGraphic* get_inlineGraphic() { return m_inlineGraphic; }
    void set_inlineGraphic(InlineGraphic* value);
    ZanthEngine::CanvasRenderer* get_canvasRenderer() { return m_inlineGraphicCanvasRenderer; }
    System::Array* get_uiVertex() { return m_uiVertex; }

    static constexpr const char* noTextComponentWarning = "The inline graphic manager is on an object without a text.";
    static constexpr const char* noSpriteAssetWarning = "There is no sprite asset to take pictures from.";
    static constexpr const char* spriteIndexWarning = "The sprite asset has no picture at the sprite tag's index.";
    static constexpr const char* inlineGraphicObjectName = "Inline Graphic";

    ZANTH_MANAGED_CLASS(InlineGraphicManager);
};

// The child graphic: its vertices come only from DrawSprite, its texture is the sheet.
struct InlineGraphic : ZanthEngine::UI::MaskableGraphic
{
    ZanthEngine::Texture* texture;
    InlineGraphicManager* m_manager;

    void OnEnable();
    ZanthEngine::Texture* get_mainTexture();
    void UpdateGeometry() {}
    void OnFillVBO(ZanthEngine::UI::VertexList* vbo) { Graphic::OnFillVBO(vbo); }
    void OnValidate() {}

    ZANTH_MANAGED_CLASS(InlineGraphic);
};

void RegisterInlineGraphicsClasses(Script::Image* image);
} // namespace GlyphKit
