#pragma once

// The canvas text: every label, counter and dialog text of the game's screens. A UI graphic that never
// draws through the graphic machinery: it is not in the canvas's graphic registry, it answers the layout
// system by measuring itself, and it generates only from the canvases' will-render event (or
// ForceMeshUpdate) and only when a flag says so. Setters raise flags and never lay out.
//
// Materials: the base material (the font's, or one given), a counted stencil copy of it while UI masks
// lie above (MaterialManager), a private copy for per-text shader values and soft masking, and the
// shared material, which is always one of those and is what the canvas renderer draws with.

#include <cstdint>
#include <string>

#include "Game/GlyphKit/TextRecords.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/UI/Graphic.h"

namespace GlyphKit
{
struct GlyphTextFont;
struct InlineGraphicManager;
class GlyphTextCore;
class GlyphTextUIArrays;

struct GlyphTextUI : ZanthEngine::UI::Graphic
{
    // ----- designer settings (stored with the scene) ---------------------------------------------------
    System::String* m_text;
    GlyphTextFont* m_fontAsset;
    ZanthEngine::Material* m_sharedMaterial;
    int32_t m_fontStyle;
    bool m_isOverlay;
    Color32 m_fontColor32;
    Color m_fontColor;
    bool m_enableVertexGradient;
    Color32 m_faceColor;
    Color32 m_outlineColor;
    float m_outlineWidth;
    float m_fontSize, m_fontSizeMin, m_fontSizeMax, m_fontSizeBase;
    float m_characterSpacing, m_lineSpacing, m_paragraphSpacing;
    int32_t m_textAlignment;
    bool m_enableKerning, m_overrideHtmlColors, m_enableExtraPadding, m_enableWordWrapping;
    int32_t m_overflowMode;
    float m_wordWrappingRatios;
    int32_t m_horizontalMapping, m_verticalMapping;
    Vector2 m_uvOffset;
    float m_uvLineOffset;
    bool m_isRichText, m_ignoreCulling, m_isOrthographic, m_isCullingEnabled;
    int32_t m_sortingLayerID, m_sortingOrder;
    int32_t m_maxVisibleCharacters, m_maxVisibleLines, m_pageToDisplay;
    Vector4 m_margin;
    bool m_enableAutoSizing;
    Vector4 m_maskOffset;

    // ----- working state -----------------------------------------------------------------------------
    VertexGradient m_fontColorGradient; // corner colours (not stored)
    ZanthEngine::Material* m_fontMaterial;  // private copy owned by this text
    ZanthEngine::Material* m_baseMaterial;  // before any stencil copy
    ZanthEngine::Material* m_lastBaseMaterial;
    ZanthEngine::Material* m_maskingMaterial; // one held use of a stencil copy
    ZanthEngine::CanvasRenderer* m_uiRenderer;
    ZanthEngine::Canvas* m_canvas;
    ZanthEngine::RectTransform* m_rectTransform;
    InlineGraphicManager* m_inlineGraphics;
    System::Array* m_uiVertexArray; // UIVertex[]: what the canvas renderer is handed
    System::Delegate* m_willRender;
    bool isInputParsingRequired, havePropertiesChanged;
    bool m_isAwake, m_isEnabled;
    bool m_isNewBaseMaterial, m_isMaskingEnabled;
    bool m_rectTransformDimensionsChanged, m_marginsHaveChanged;
    bool m_isRebuildingLayout, m_isLayoutDirty, m_currentAutoSizeMode;
    bool m_unboundedWidth, m_unboundedHeight; // a layout query measures without limits
    bool IsRectTransformDriven;
    int32_t m_inputSource;
    int32_t m_stencilID;
    int32_t m_renderMode;
    float m_marginWidth, m_marginHeight;
    float m_minWidth, m_minHeight, m_flexibleWidth, m_flexibleHeight;
    float m_preferredWidth, m_preferredHeight;
    int32_t m_layoutPriority;
    Vector3 m_previousLossyScale;
    ZanthEngine::Matrix4x4 m_EnvMapMatrix;
    GlyphTextUIArrays* m_native; // the layout core and its vertex array; native memory

    void Ctor();
    // Engine messages and the graphic's hooks (none of them runs the graphic's own).
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void Reset();
    void OnRectTransformDimensionsChange();
    void OnTransformParentChanged();
    void OnCanvasHierarchyChanged();
    void OnDidApplyAnimationProperties() { havePropertiesChanged = true; }
    // The per-frame update, run by the canvases' will-render event.
    void OnPreRenderCanvas();
    void ForceMeshUpdate() { OnPreRenderCanvas(); }
    void ScheduleUpdate() {}
    void MarkLayoutForRebuild();
    void ComputeMarginSize();

    // ----- layout element ----------------------------------------------------------------------------
    void CalculateLayoutInputHorizontal();
    void CalculateLayoutInputVertical();
    float get_minWidth() { return m_minWidth; }
    float get_preferredWidth();
    float get_flexibleWidth() { return m_flexibleWidth; }
    float get_minHeight() { return m_minHeight; }
    float get_preferredHeight();
    float get_flexibleHeight() { return m_flexibleHeight; }
    int32_t get_layoutPriority() { return m_layoutPriority; }
    float GetPreferredWidth();
    float GetPreferredHeight();
    // Lays out another text without drawing it; the text and its source stay.
    const GT_TextInfo& GetTextInfo(const std::u16string& text);

    // ----- fonts, materials and masking ---------------------------------------------------------------
    void LoadFontAsset();
    void UpdateFontAsset() { LoadFontAsset(); }
    ZanthEngine::Material* CreateMaterialInstance(ZanthEngine::Material* source);
    void SetFontMaterial(ZanthEngine::Material* mat);
    void SetSharedFontMaterial(ZanthEngine::Material* mat);
    void SetFontBaseMaterial(ZanthEngine::Material* mat);
    void ParentMaskStateChanged();
    void SetShaderDepth();
    void SetOutlineThickness(float thickness);
    void SetFaceColor(Color32 color);
    void SetOutlineColor(Color32 color);
    void SetCulling();
    void SetPerspectiveCorrection();
    void UpdateEnvMapMatrix();
    void EnableMasking();
    void DisableMasking();
    void UpdateMask();
    void UpdateMeshPadding();

    // ----- properties --------------------------------------------------------------------------------
    System::String* get_text() { return m_text; }
    void set_text(System::String* value);
    GlyphTextFont* get_font() { return m_fontAsset; }
    void set_font(GlyphTextFont* value);
    ZanthEngine::Material* get_fontMaterial();
    void set_fontMaterial(ZanthEngine::Material* value);
    ZanthEngine::Material* get_fontSharedMaterial();
    void set_fontSharedMaterial(ZanthEngine::Material* value);
    ZanthEngine::Material* get_fontBaseMaterial() { return m_baseMaterial; }
    void set_fontBaseMaterial(ZanthEngine::Material* value);
    bool get_isOverlay() { return m_isOverlay; }
    void set_isOverlay(bool value);
    Color get_color() { return m_fontColor; }
    void set_color(Color value);
    VertexGradient get_colorGradient() { return m_fontColorGradient; }
    void set_colorGradient(VertexGradient value);
    bool get_enableVertexGradient() { return m_enableVertexGradient; }
    void set_enableVertexGradient(bool value);
    Color32 get_faceColor() { return m_faceColor; }
    void set_faceColor(Color32 value);
    Color32 get_outlineColor() { return m_outlineColor; }
    void set_outlineColor(Color32 value);
    float get_outlineWidth() { return m_outlineWidth; }
    void set_outlineWidth(float value);
    float get_fontSize() { return m_fontSize; }
    void set_fontSize(float value);
    int32_t get_fontStyle() { return m_fontStyle; }
    void set_fontStyle(int32_t value);
    float get_characterSpacing() { return m_characterSpacing; }
    void set_characterSpacing(float value);
    float get_lineSpacing() { return m_lineSpacing; }
    void set_lineSpacing(float value);
    float get_paragraphSpacing() { return m_paragraphSpacing; }
    void set_paragraphSpacing(float value);
    bool get_richText() { return m_isRichText; }
    void set_richText(bool value);
    int32_t get_OverflowMode() { return m_overflowMode; }
    void set_OverflowMode(int32_t value);
    ZanthEngine::Bounds get_bounds();
    // Whether the last layout cut the text short (at its box's end, or with an ellipsis).
    bool get_isTextTruncated();
    int32_t get_alignment() { return m_textAlignment; }
    void set_alignment(int32_t value);
    bool get_enableKerning() { return m_enableKerning; }
    void set_enableKerning(bool value);
    bool get_overrideColorTags() { return m_overrideHtmlColors; }
    void set_overrideColorTags(bool value);
    bool get_extraPadding() { return m_enableExtraPadding; }
    void set_extraPadding(bool value);
    bool get_enableWordWrapping() { return m_enableWordWrapping; }
    void set_enableWordWrapping(bool value);
    int32_t get_horizontalMapping() { return m_horizontalMapping; }
    void set_horizontalMapping(int32_t value);
    int32_t get_verticalMapping() { return m_verticalMapping; }
    void set_verticalMapping(int32_t value);
    bool get_ignoreVisibility() { return m_ignoreCulling; }
    void set_ignoreVisibility(bool value);
    bool get_isOrthographic() { return m_isOrthographic; }
    void set_isOrthographic(bool value);
    bool get_enableCulling() { return m_isCullingEnabled; }
    void set_enableCulling(bool value);
    int32_t get_sortingLayerID() { return m_sortingLayerID; }
    void set_sortingLayerID(int32_t value) { m_sortingLayerID = value; }
    int32_t get_sortingOrder() { return m_sortingOrder; }
    void set_sortingOrder(int32_t value) { m_sortingOrder = value; }
    int32_t get_renderMode() { return m_renderMode; }
    void set_renderMode(int32_t value);
    bool get_hasChanged() { return havePropertiesChanged; }
    void set_hasChanged(bool value) { havePropertiesChanged = value; }
    Vector4 get_margin() { return m_margin; }
    void set_margin(Vector4 value);
    int32_t get_maxVisibleCharacters() { return m_maxVisibleCharacters; }
    void set_maxVisibleCharacters(int32_t value);
    int32_t get_maxVisibleLines() { return m_maxVisibleLines; }
    void set_maxVisibleLines(int32_t value);
    int32_t get_pageToDisplay() { return m_pageToDisplay; }
    void set_pageToDisplay(int32_t value);
    ZanthEngine::RectTransform* get_rectTransform();
    bool get_enableAutoSizing() { return m_enableAutoSizing; }
    void set_enableAutoSizing(bool value) { m_enableAutoSizing = value; }
    float get_fontSizeMin() { return m_fontSizeMin; }
    void set_fontSizeMin(float value) { m_fontSizeMin = value; }
    float get_fontSizeMax() { return m_fontSizeMax; }
    void set_fontSizeMax(float value) { m_fontSizeMax = value; }
    Vector4 get_maskOffset() { return m_maskOffset; }
    void set_maskOffset(Vector4 value);
    ZanthEngine::CanvasRenderer* get_canvasRenderer() { return m_uiRenderer; }

    // The core of the last layout (its records and vertices), or null before the wake-up.
    GlyphTextCore* Core() const;

    static constexpr const char* noFontAssetPrefix = "No font asset is assigned to the text on ";
    static constexpr const char* noFontAssetSuffix = ": it draws nothing until it has one.";
    static constexpr const char* preferredWidthLogPrefix = "Preferred width: ";
    static constexpr const char* preferredHeightLogPrefix = "Preferred height: ";
    static constexpr const char* defaultFontMissingPrefix = "There is no default font asset for the text on ";
    static constexpr const char* typePrefix = " (GlyphTextUI).";
    static constexpr const char* defaultFontUnreadMessage = "The default font asset had not built its tables: building them now.";
    static constexpr const char* underlineGlyphMissingWarning = "The font asset has no underscore: underlines can't be drawn.";
    static constexpr const char* canvasMaterialInstanceSuffix = " (Instance)";
    static constexpr const char* baseMaterialLogPrefix = "Base material changed from ";
    static constexpr const char* nullName = "none";
    static constexpr const char* baseMaterialLogInfix = " to ";
    static constexpr const char* baseMaterialLogSuffix = ".";
    static constexpr const char* envMapUpdateMessage = "Updating the environment map matrix.";

    ZANTH_MANAGED_CLASS(GlyphTextUI);

private:
    void CopySettingsToCore();
    void Generate();
    // The stencil rule for base material mat (true when a stencil copy stays in use).
    bool ApplyStencilRule(ZanthEngine::Material* mat);
    // The canvas renderer, the padding and the font extent in line with the shared material.
    void AlignRendererAndPadding();
    void ReleaseMaskingMaterial();
    ZanthEngine::Material* PrivateCopyFirst();
};

void RegisterGlyphTextUIClasses(Script::Image* image);
} // namespace GlyphKit
