#pragma once

// Text (ZanthEngine.UI): a label laid out by the engine's text generator with a font, snapped to the
// pixel grid on pixel-perfect canvases as a whole. FontData holds the font settings; FontUpdateTracker
// re-dirties the texts of a dynamic font whose glyph texture was rebuilt.

#include "ScriptApi/UI/Mask.h"

namespace ZanthEngine::UI
{
// A serializable class (not a struct), so a loaded text's settings are read and sanitised in place.
struct FontData : System::Object
{
    Font* m_Font;
    int32_t m_FontSize;
    FontStyle m_FontStyle;
    bool m_BestFit;
    int32_t m_MinSize;
    int32_t m_MaxSize;
    TextAnchor m_Alignment;
    bool m_RichText;
    HorizontalWrapMode m_HorizontalOverflow;
    VerticalWrapMode m_VerticalOverflow;
    float m_LineSpacing;

    static FontData* get_defaultFontData();
    Font* get_font() { return m_Font; }
    void set_font(Font* value) { m_Font = value; }
    int32_t get_fontSize() { return m_FontSize; }
    void set_fontSize(int32_t value) { m_FontSize = value; }
    FontStyle get_fontStyle() { return m_FontStyle; }
    void set_fontStyle(FontStyle value) { m_FontStyle = value; }
    bool get_bestFit() { return m_BestFit; }
    void set_bestFit(bool value) { m_BestFit = value; }
    int32_t get_minSize() { return m_MinSize; }
    void set_minSize(int32_t value) { m_MinSize = value; }
    int32_t get_maxSize() { return m_MaxSize; }
    void set_maxSize(int32_t value) { m_MaxSize = value; }
    TextAnchor get_alignment() { return m_Alignment; }
    void set_alignment(TextAnchor value) { m_Alignment = value; }
    bool get_richText() { return m_RichText; }
    void set_richText(bool value) { m_RichText = value; }
    HorizontalWrapMode get_horizontalOverflow() { return m_HorizontalOverflow; }
    void set_horizontalOverflow(HorizontalWrapMode value) { m_HorizontalOverflow = value; }
    VerticalWrapMode get_verticalOverflow() { return m_VerticalOverflow; }
    void set_verticalOverflow(VerticalWrapMode value) { m_VerticalOverflow = value; }
    float get_lineSpacing() { return m_LineSpacing; }
    void set_lineSpacing(float value) { m_LineSpacing = value; }
    void OnBeforeSerialize() {}
    // Sizes read from a file are kept to 0..300.
    void OnAfterDeserialize();
};

struct Text : MaskableGraphic
{
    static Material* s_DefaultText;

    FontData* m_FontData;
    System::String* m_Text;
    TextGenerator* m_TextCache;
    TextGenerator* m_TextCacheForLayout;
    bool m_DisableFontTextureChangedCallback;

    void Ctor();
    Font* get_font() { return m_FontData->m_Font; }
    void set_font(Font* value);
    System::String* get_text() { return m_Text; }
    // Null or empty stores the empty string and marks only the vertices.
    void set_text(System::String* value);
    bool get_supportRichText() { return m_FontData->m_RichText; }
    void set_supportRichText(bool value);
    bool get_resizeTextForBestFit() { return m_FontData->m_BestFit; }
    void set_resizeTextForBestFit(bool value);
    int32_t get_resizeTextMinSize() { return m_FontData->m_MinSize; }
    void set_resizeTextMinSize(int32_t value);
    int32_t get_resizeTextMaxSize() { return m_FontData->m_MaxSize; }
    void set_resizeTextMaxSize(int32_t value);
    TextAnchor get_alignment() { return m_FontData->m_Alignment; }
    void set_alignment(TextAnchor value);
    int32_t get_fontSize() { return m_FontData->m_FontSize; }
    void set_fontSize(int32_t value);
    HorizontalWrapMode get_horizontalOverflow() { return m_FontData->m_HorizontalOverflow; }
    void set_horizontalOverflow(HorizontalWrapMode value);
    VerticalWrapMode get_verticalOverflow() { return m_FontData->m_VerticalOverflow; }
    void set_verticalOverflow(VerticalWrapMode value);
    float get_lineSpacing() { return m_FontData->m_LineSpacing; }
    void set_lineSpacing(float value);
    FontStyle get_fontStyle() { return m_FontData->m_FontStyle; }
    void set_fontStyle(FontStyle value);

    // The generator that draws and the one that answers size queries: separate, so neither discards the
    // other's result.
    TextGenerator* get_cachedTextGenerator();
    TextGenerator* get_cachedTextGeneratorForLayout();
    Material* get_defaultMaterial();
    Texture* get_mainTexture();
    float get_pixelsPerUnit();
    TextGenerationSettings GetGenerationSettings(Vector2 extents);
    static Vector2 GetTextAnchorPivot(TextAnchor anchor);
    void FontTextureChanged();

    void UpdateGeometry();
    void OnFillVBO(VertexList* vbo);
    void OnEnable();
    void OnDisable();

    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return 0; }
    float get_preferredWidth();
    float get_flexibleWidth() { return -1; }
    float get_minHeight() { return 0; }
    float get_preferredHeight();
    float get_flexibleHeight() { return -1; }
    int32_t get_layoutPriority() { return 0; }
};

struct FontUpdateTracker
{
    // Font -> list of texts; a font once seen keeps its list and its callback.
    static System::Collections::Generic::Dictionary<System::Object*, System::Object*>* m_Tracked;
    static void TrackText(Text* t);
    static void UntrackText(Text* t);
    // The callback the font runs after rebuilding its glyph texture.
    static Font::FontTextureRebuildCallback* RebuildForFont(Font* f);
    // Tells each text tracked under the font, in list order.
    static void RebuildTexts(Font* f);
};

void RegisterTextClasses(Script::Image* image);
} // namespace ZanthEngine::UI
