#pragma once

// The world-space text: a mesh on the object's mesh filter, drawn by its renderer, regenerated only
// when the renderer is about to render (or on ForceMeshUpdate). Setters raise flags and never lay out.

#include <cstdint>

#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Geometry.h"
#include "Game/GlyphKit/TextRecords.h"
#include "Platform/ScriptRuntime/Registration.h"

namespace ZanthEngine
{
struct Mesh;
struct MeshFilter;
struct Renderer;
struct Material;
struct Bounds;
}

namespace GlyphKit
{
struct GlyphTextFont;
class GlyphTextCore;
class GlyphTextWorldArrays;
class WorldMeshArrays;
struct TextContainer;

struct GlyphText : ZanthEngine::ScriptBehaviour
{
    // Designer settings (stored with the scene).
    System::String* m_text;
    GlyphTextFont* m_fontAsset;
    ZanthEngine::Material* m_sharedMaterial;
    int32_t m_fontStyle;
    Color32 m_fontColor32;
    Color m_fontColor;
    float m_fontSize, m_fontSizeMin, m_fontSizeMax;
    float m_characterSpacing, m_lineSpacing, m_paragraphSpacing;
    float m_lineLength;
    int32_t m_anchor; // read by an old text's container on wake-up; nothing here sets it
    int32_t m_textAlignment;
    bool m_enableKerning, m_enableWordWrapping, m_enableAutoSizing, m_isRichText, m_isOrthographic;
    int32_t m_overflowMode;
    bool m_isOverlay, m_enableVertexGradient, m_anchorDampening, m_overrideHtmlColors, m_enableExtraPadding;
    bool m_ignoreCulling, m_isCullingEnabled;
    Color32 m_faceColor, m_outlineColor;
    float m_outlineWidth;
    int32_t m_maskType;
    int32_t m_horizontalMapping, m_verticalMapping;
    int32_t m_maxVisibleCharacters, m_maxVisibleLines, m_pageToDisplay;

    // Working state.
    ZanthEngine::Renderer* m_renderer;
    ZanthEngine::MeshFilter* m_meshFilter;
    ZanthEngine::Mesh* m_mesh;
    TextContainer* m_textContainer;
    ZanthEngine::Material* m_fontMaterial; // private: the renderer's own material or a copy
    VertexGradient m_fontColorGradient;     // corner colours (not stored)
    bool havePropertiesChanged;
    bool isInputParsingRequired;
    bool isMaskUpdateRequired, m_isMaskingEnabled;
    Vector3 m_previousLossyScale;
    GlyphTextWorldArrays* m_native; // the layout core and its mesh arrays; native memory

    void Ctor();
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnPreRenderObject() {}
    void OnDestroy();
    void Reset();
    void OnWillRenderObject();
    void OnDidApplyAnimationProperties()
    {
        havePropertiesChanged = true;
        isMaskUpdateRequired = true;
    }
    // Lays out and hands the mesh over now, whether or not anything changed.
    void ForceMeshUpdate();

    // Materials and shader values (on the renderer's own material).
    void CreateMaterialInstance();
    void SetFontMaterial(ZanthEngine::Material* mat);
    void SetSharedFontMaterial(ZanthEngine::Material* mat);
    void SetShaderType();
    void SetOutlineThickness(float thickness);
    void SetFaceColor(Color32 color);
    void SetOutlineColor(Color32 color);
    void SetCulling();
    void SetPerspectiveCorrection();
    void UpdateMeshPadding();
    // Soft masking to the container's rectangle.
    void EnableMasking();
    void DisableMasking();
    void UpdateMask();

    System::String* get_text() const { return m_text; }
    void set_text(System::String* value);
    GlyphTextFont* get_font() const { return m_fontAsset; }
    void set_font(GlyphTextFont* value);
    Color get_color() const { return m_fontColor; }
    void set_color(Color value);
    float get_fontSize() const { return m_fontSize; }
    void set_fontSize(float value);
    int32_t get_alignment() const { return m_textAlignment; }
    void set_alignment(int32_t value);
    bool get_enableWordWrapping() const { return m_enableWordWrapping; }
    void set_enableWordWrapping(bool value);
    bool get_isOrthographic() const { return m_isOrthographic; }
    void set_isOrthographic(bool value);
    ZanthEngine::Material* get_fontMaterial();
    void set_fontMaterial(ZanthEngine::Material* value);
    ZanthEngine::Material* get_fontSharedMaterial();
    void set_fontSharedMaterial(ZanthEngine::Material* value);
    bool get_isOverlay() const { return m_isOverlay; }
    void set_isOverlay(bool value);
    Color32 get_faceColor() const { return m_faceColor; }
    void set_faceColor(Color32 value);
    Color32 get_outlineColor() const { return m_outlineColor; }
    void set_outlineColor(Color32 value);
    float get_outlineWidth() const { return m_outlineWidth; }
    void set_outlineWidth(float value);
    VertexGradient get_colorGradient() const { return m_fontColorGradient; }
    void set_colorGradient(VertexGradient value);
    bool get_enableVertexGradient() const { return m_enableVertexGradient; }
    void set_enableVertexGradient(bool value);
    int32_t get_fontStyle() const { return m_fontStyle; }
    void set_fontStyle(int32_t value);
    float get_characterSpacing() const { return m_characterSpacing; }
    void set_characterSpacing(float value);
    float get_lineSpacing() const { return m_lineSpacing; }
    void set_lineSpacing(float value);
    float get_paragraphSpacing() const { return m_paragraphSpacing; }
    void set_paragraphSpacing(float value);
    bool get_richText() const { return m_isRichText; }
    void set_richText(bool value);
    int32_t get_OverflowMode() const { return m_overflowMode; }
    void set_OverflowMode(int32_t value);
    bool get_enableKerning() const { return m_enableKerning; }
    void set_enableKerning(bool value);
    bool get_anchorDampening() const { return m_anchorDampening; }
    void set_anchorDampening(bool value);
    bool get_extraPadding() const { return m_enableExtraPadding; }
    void set_extraPadding(bool value);
    bool get_overrideColorTags() const { return m_overrideHtmlColors; }
    void set_overrideColorTags(bool value);
    bool get_enableCulling() const { return m_isCullingEnabled; }
    void set_enableCulling(bool value);
    int32_t get_maskType() const { return m_maskType; }
    void set_maskType(int32_t value);
    int32_t get_anchor() const { return m_anchor; }
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    float get_fontScale() const;
    float get_preferredWidth() const;
    ZanthEngine::Mesh* get_mesh() const { return m_mesh; }
    ZanthEngine::Bounds get_bounds() const;
    bool get_hasChanged() const { return havePropertiesChanged; }
    void set_hasChanged(bool value) { havePropertiesChanged = value; }
    float get_lineLength() const { return m_lineLength; }
    TextContainer* get_textContainer() const { return m_textContainer; }
    // Not settable: logged, nothing stored.
    void set_lineLength(float value);
    Vector2 GetPreferredValues() const;
    // The core of the last layout (its records), or null before the first update.
    GlyphTextCore* Core() const;
    // The mesh's streams as last handed over, or null before the wake-up.
    const WorldMeshArrays* Arrays() const;
    // What the mesh's bounds always are: centred on the object, 1000 x 1000.
    static ZanthEngine::Bounds DefaultBounds();

    static constexpr const char* lineLengthMessage = "lineLength can't be set on a world-space text.";
    static constexpr const char* colorConversionWarning = "The text's colour was kept as a 32-bit colour: it is taken over.";
    static constexpr const char* worldMaterialInstanceSuffix = " (Instance)";
    static constexpr const char* underlineGlyphMissingWarning = "The font asset has no underscore: underlines can't be drawn.";

    ZANTH_MANAGED_CLASS(GlyphText);

private:
    void LoadFontAsset();
    void CopySettingsToCore();
    // Padding and extent of the core from the renderer's shared materials.
    void UpdatePadding();
};

void RegisterGlyphTextClasses(Script::Image* image);
} // namespace GlyphKit
