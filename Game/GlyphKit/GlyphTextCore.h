#pragma once

// The one text pipeline of the kit's two components (canvas and world space): input and rich-text
// tags, layout, alignment and the vertex writers. What differs between the components comes from
// their policy: the buffers and their hand-over, the container's corners and margins, the scale
// factor, padding and masking, and inline sprites.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/GlyphKit/TextRecords.h"

namespace System
{
struct String;
}

namespace GlyphKit
{
struct GlyphTextFont;
struct GlyphInfo;

// An inline sprite's rectangle and metrics, as the inline graphics hand it over.
struct InlineSprite
{
    float x = 0, y = 0, width = 0, height = 0;
    Vector2 pivot{0, 0};
    float xOffset = 0, yOffset = 0, xAdvance = 0, scale = 1;
    // The sheet's size in pixels, for the picture's texture coordinates.
    float sheetWidth = 0, sheetHeight = 0;
};

// What a component supplies. Vertices arrive per quad as bottom-left, top-left, top-right,
// bottom-right; a policy stores them in its own order.
class GlyphTextPolicy
{
public:
    virtual ~GlyphTextPolicy() = default;
    // World space: 128-character tags, no font, sprite or width tags, 0.1 scale unless orthographic.
    virtual bool IsWorldSpace() const = 0;
    // Buffers: new ones of 4 x quads vertices (handed over whole), growth keeping contents, capacity.
    virtual void SetMeshArrays(int32_t quads) = 0;
    virtual void ResizeMeshBuffers(int32_t quads) = 0;
    virtual int32_t VertexCapacity() const = 0;
    virtual void WriteQuad(int32_t firstVertex, const GT_Vertex& bl, const GT_Vertex& tl, const GT_Vertex& tr,
                           const GT_Vertex& br) = 0;
    // Empties (canvas) or collapses (world) every vertex from firstVertex on.
    virtual void ClearFrom(int32_t firstVertex) = 0;
    // Hands the first count vertices to the renderer or the mesh.
    virtual void HandOver(int32_t vertexCount) = 0;
    // Multiplies the y of every second-channel value by factor (the scale changed).
    virtual void RescaleSecondChannel(float factor) = 0;
    // The container: corners 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right; margins l, t, r, b.
    virtual void GetCorners(Vector3 corners[4]) const = 0;
    virtual Vector4 GetMargins() const = 0;
    // Factor of the packed scale (canvas: render mode and scale factor; world: lossy z).
    virtual float PackedScaleFactor() const = 0;
    virtual float LossyScaleZ() const = 0;
    // The material's padding in atlas pixels, its extent, masking and its weight property.
    virtual float GetPadding(bool enableExtraPadding, bool isBold) = 0;
    virtual Vector4 GetFontExtent() = 0;
    virtual bool IsMaskingEnabled() = 0;
    virtual bool HasWeightProperty() = 0;
    virtual void EnableMasking() {}
    virtual void DisableMasking() {}
    // Inline sprites (canvas): false when there is none at index.
    virtual bool GetSprite(int32_t /*index*/, InlineSprite& /*sprite*/) { return false; }
    // The input holds count sprite tags (0: an existing picture buffer is emptied).
    virtual void SpritesCounted(int32_t /*count*/) {}
    // A picture's quad, at firstVertex of the picture buffer.
    virtual void WriteSpriteQuad(int32_t /*firstVertex*/, const GT_Vertex& /*bl*/, const GT_Vertex& /*tl*/,
                                 const GT_Vertex& /*tr*/, const GT_Vertex& /*br*/)
    {
    }
    // Hands the pictures of the last layout to their renderer; an empty text clears them.
    virtual void DrawSprites(int32_t /*count*/) {}
    virtual void ClearSprites() {}
    virtual void MarkLayoutForRebuild() {}
    // A container of default width (world) or of unbounded width (canvas: no width, or measuring)
    // never wraps, truncates or masks by width; of default or unbounded height never by height.
    virtual bool IsDefaultWidth() const { return false; }
    virtual bool IsDefaultHeight() const { return false; }
    virtual int32_t InstanceID() const { return 0; }
};

// The component's fields that the pipeline reads and writes.
class GlyphTextCore
{
public:
    static constexpr int32_t kColorStackSize = 32;
    static constexpr int32_t kFontSlots = 16;
    // A canvas hand-over takes at most this many vertices; longer texts show their first quads.
    static constexpr int32_t kMaxCanvasVertices = 65535;

    explicit GlyphTextCore(GlyphTextPolicy& policy);

    // ----- input ---------------------------------------------------------------------------------
    void set_text(const std::u16string& text);
    void set_text(const System::String* text);
    // Formats up to three numbers into the input without creating strings; the shorter forms pass 255.
    void SetText(const std::u16string& format, float arg0 = 255, float arg1 = 255, float arg2 = 255);
    void SetCharArray(const char16_t* chars, int32_t length);
    void ParseInputText();
    void AddIntToCharArray(int32_t number, int32_t& index, int32_t precision);
    void AddFloatToCharArray(float number, int32_t& index, int32_t precision);
    int32_t SetArraySizes(const std::vector<int32_t>& chars);
    int32_t GetArraySizes(const std::vector<int32_t>& chars);
    bool ValidateHtmlTag(const std::vector<int32_t>& chars, int32_t startIndex, int32_t& endIndex);
    static int32_t HexToInt(char16_t hex);
    Color32 HexCharsToColor(const char16_t* hexChars, int32_t tagCount) const;
    static float ConvertToFloat(const char16_t* chars, int32_t startIndex, int32_t endIndex, int32_t decimalPointIndex);

    // ----- layout and output ----------------------------------------------------------------------
    // A fresh layout as a component runs it before rendering: parse when needed, reset the auto-size
    // bracket, lay out, align and hand over.
    void UpdateMesh();
    void GenerateTextMesh();
    static Vector2 PackUV(float x, float y, float scale);
    void DrawUnderlineMesh(Vector3 start, Vector3 end, int32_t& index, Color32 underlineColor);
    void UpdateSDFScale(float prevScale, float newScale);

    // ----- settings ------------------------------------------------------------------------------
    GlyphTextFont* m_fontAsset = nullptr; // held by the component too, which keeps it alive
    float m_fontSize = 36, m_fontSizeMin = 18, m_fontSizeMax = 72;
    float m_lineSpacingMax = 0;
    int32_t m_fontStyle = kStyleNormal;
    Color m_fontColor{1, 1, 1, 1};
    float m_characterSpacing = 0, m_lineSpacing = 0, m_paragraphSpacing = 0;
    TextAlignmentOptions m_textAlignment = TextAlignmentOptions::TopLeft;
    bool m_enableKerning = false, m_enableWordWrapping = false, m_enableAutoSizing = false;
    TextOverflowModes m_overflowMode = TextOverflowModes::Overflow;
    bool m_isRichText = true, m_overrideHtmlColors = false;
    bool m_enableExtraPadding = false, checkPaddingRequired = true;
    bool m_enableVertexGradient = false;
    VertexGradient m_fontColorGradient{Color(1, 1, 1, 1)};
    TextRenderFlags m_renderMode = TextRenderFlags::Render;
    bool IsRectTransformDriven = false;
    bool m_isOrthographic = true;
    int32_t m_pageToDisplay = 0, m_maxVisibleCharacters = -1, m_maxVisibleLines = -1;
    TextureMappingOptions m_horizontalMapping = TextureMappingOptions::Character;
    TextureMappingOptions m_verticalMapping = TextureMappingOptions::Character;
    Vector2 m_uvOffset{0, 0};
    float m_uvLineOffset = 0;
    float m_wordWrappingRatios = 0.4f;

    // ----- input state -----------------------------------------------------------------------------
    std::u16string m_text;
    TextInputSources m_inputSource = TextInputSources::Text;
    bool isInputParsingRequired = false, havePropertiesChanged = false;
    std::vector<char16_t> m_input_CharArray;
    int32_t m_charArray_Length = 0;
    std::u16string old_text;
    float old_arg0 = 255, old_arg1 = 255, old_arg2 = 255;
    std::vector<int32_t> m_char_buffer;
    std::vector<char16_t> m_htmlTag;

    // ----- style state -----------------------------------------------------------------------------
    int32_t m_style = kStyleNormal;
    float m_currentFontSize = 36, m_fontScale = 1;
    bool m_isRecalculateScaleRequired = false;
    float m_baselineOffset = 0, m_xAdvance = 0, m_indent = 0;
    TextAlignmentOptions m_lineJustification = TextAlignmentOptions::TopLeft;
    float m_cSpacing = 0, m_monoSpacing = 0, m_lineHeight = 0, m_width = 0;
    Color32 m_htmlColor{255, 255, 255, 255}, m_fontColor32{255, 255, 255, 255};
    Color32 m_colorStack[kColorStackSize] = {};
    int32_t m_colorStackIndex = 0;
    int32_t m_fontIndex = 0;
    GlyphTextFont* m_fontAssetArray[kFontSlots] = {};
    bool m_isSprite = false;
    int32_t m_spriteIndex = 0;
    int32_t m_pageNumber = 0;
    float m_lineOffset = 0;
    bool m_isNewPage = false;

    // ----- sizing results --------------------------------------------------------------------------
    std::vector<char16_t> m_VisibleCharacters;
    bool m_isUsingBold = false;
    int32_t m_meshAllocCount[17] = {};
    int32_t m_spriteCount = 0;
    bool m_isFirstAllocation = true;
    GT_TextInfo m_textInfo;

    // ----- layout state ----------------------------------------------------------------------------
    float m_maxFontSize = 72, m_minFontSize = 18, m_lineSpacingDelta = 0;
    float m_maxAscender = 0, m_maxDescender = 0, m_maxFontScale = 0, m_maxXAdvance = 0;
    int32_t m_characterCount = 0, m_visibleCharacterCount = 0, m_visibleSpriteCount = 0;
    int32_t m_firstVisibleCharacterOfLine = 0, m_lastVisibleCharacterOfLine = 0, m_lineNumber = 0;
    bool m_isCharacterWrappingEnabled = false;
    int32_t m_recursiveCount = 0, loopCountA = 0;
    Extents m_meshExtents;
    GlyphInfo* m_cached_GlyphInfo = nullptr;
    GlyphInfo* m_cached_Underline_GlyphInfo = nullptr;
    float m_padding = 0;
    Vector4 m_alignmentPadding{0, 0, 0, 0};
    bool m_isMaskingEnabled = false;
    Vector3 m_rectCorners[4] = {};
    Vector4 m_margin{0, 0, 0, 0};
    float m_marginWidth = 0, m_marginHeight = 0;
    float m_renderedWidth = 0, m_renderedHeight = 0, m_preferredWidth = 0, m_preferredHeight = 0;
    bool m_isTextTruncated = false;
    Vector3 m_anchorOffset{0, 0, 0};
    Vector3 m_boundsCenter{0, 0, 0}, m_boundsSize{0, 0, 0};
    // The sheet size of the picture being placed.
    float m_spriteSheetWidth = 0, m_spriteSheetHeight = 0;
    // The vertex count of the last hand-over (glyph quads plus 12 a strip).
    int32_t m_handedVertexCount = 0;
    // Once per core: a text over the canvas hand-over's limit was cut to its first quads.
    bool m_warnedVertexLimit = false;
    // The last sizing pass stopped at the characters a canvas can draw.
    bool m_cutAtDrawable = false;

    struct WordWrapState
    {
        int32_t previous_WordBreak = 0, total_CharacterCount = 0, visible_CharacterCount = 0, visible_SpriteCount = 0;
        int32_t firstVisibleCharacterIndex = 0, lastVisibleCharIndex = 0, lineNumber = 0;
        float maxAscender = 0, maxDescender = 0, xAdvance = 0, preferredWidth = 0, preferredHeight = 0;
        float maxFontScale = 0;
        int32_t fontStyle = 0;
        float fontScale = 0, currentFontSize = 0, baselineOffset = 0, lineOffset = 0;
        GT_LineInfo lineInfo;
        Color32 vertexColor{};
        int32_t colorStackIndex = 0;
        Extents meshExtents;
    };
    WordWrapState m_SavedWordWrapState, m_SavedLineState;
    void SaveWordWrappingState(WordWrapState& state, int32_t index, int32_t count);
    int32_t RestoreWordWrappingState(WordWrapState& state);
    void AdjustLineOffset(int32_t startIndex, int32_t endIndex, float offset);
    void ResizeLineExtents(int32_t size);

    // Log texts.
    static constexpr const char* noFontAssetMessage = "Can't generate the text mesh: no font asset is set. Instance ";
    static constexpr const char* missingCharacterPrefix = "The character with code ";
    static constexpr const char* missingCharacterSuffix = " is not in the font asset and was replaced by X.";
    static constexpr const char* wrapLoopMessage = "A word could not be broken to fit the line; a character was left out.";
    static constexpr const char* matchAspectConflictMessage = "Both texture mappings are MatchAspect; one must be another mode.";
    static constexpr const char* fontTagMessage = "Font tags are not supported by world-space text.";
    static constexpr const char* spriteTagMessage = "Sprite tags are not supported by world-space text.";
    static constexpr const char* vertexLimitMessage = "Text over 65535 vertices: only its first 16383 quads are drawn.";

private:
    GlyphTextPolicy& m_policy;
    bool m_world;
    float k_Power[10];

    // The input array grows to hold need units (texts past 256 units overran it).
    void EnsureInputRoom(int32_t need);
    template<class Source>
    void CopyWithEscapes(const Source& source, int32_t length, bool powerOfTwo);
    void ResetLayoutState();
    // The layout walks the buffer once, element by element; a step that re-runs the whole layout
    // (a shrink, an ellipsis, a truncation) ends the pass.
    struct LayoutPass;
    struct LayoutElement;
    enum class LayoutStep
    {
        Go,   // on to the element's next step
        Skip, // on to the next buffer index, the element not counted
        Done, // a re-run did the whole work
    };
    bool LayoutCharacters();
    LayoutPass BeginLayoutPass();
    LayoutStep LayoutElementAt(LayoutPass& pass);
    // A rich-text tag at the pass's index is read; true when no element is left to place.
    bool SkipTag(LayoutPass& pass);
    void ApplyCase(LayoutElement& e);
    // The element's glyph: false when there is none to place.
    bool LoadSprite(const LayoutPass& pass, LayoutElement& e);
    bool LoadGlyph(LayoutElement& e);
    // The record, kerning, spacing and the quad's corners; then the element's ascender and descender.
    void PlaceQuad(const LayoutPass& pass, LayoutElement& e);
    void MeasureElement(LayoutPass& pass, LayoutElement& e);
    void CountSpace(int32_t c);
    // A visible element: wrapped, shrunk or cut where it runs past the width, then written.
    LayoutStep LayoutVisible(LayoutPass& pass, LayoutElement& e);
    LayoutStep OverflowLine(const LayoutPass& pass, LayoutElement& e);
    // The policy's masking on or off, unless the material already has it so.
    void SwitchMasking(bool on);
    LayoutStep WrapLine(LayoutPass& pass);
    void BreakWrappedLine(LayoutPass& pass);
    void WriteVertices(const LayoutElement& e);
    void RecordLine(const LayoutElement& e);
    // Past the height: a tighter or smaller re-run, a truncation or a new page.
    LayoutStep CheckVerticalOverflow(LayoutPass& pass, const LayoutElement& e);
    LayoutStep TruncateLines(const LayoutPass& pass);
    LayoutStep StartPage(LayoutPass& pass, const LayoutElement& e);
    void Advance(const LayoutPass& pass, const LayoutElement& e);
    // The line closes at a line feed or the last element.
    void EndLine(LayoutPass& pass, const LayoutElement& e);
    void FeedLine(LayoutPass& pass, const LayoutElement& e);
    void RecordCharacterMetrics(const LayoutElement& e);
    void RecordPage(const LayoutPass& pass, const LayoutElement& e);
    // Where the next wrap may break: after a space, or between characters while breaking a word.
    void SaveBreakPoint(LayoutPass& pass, const LayoutElement& e);
    // Auto-size growth, preferred sizes and the hand-over's clearing after the last element.
    bool FinishLayout();
    void FinishLine(float lineAscender, float lineDescender, int32_t lastCharacterIndex);
    void LineScaleCorrection(int32_t endIndex, float previousLineScale, float lastLineAdvance);
    bool Shrink(bool resetRecursive);
    bool Grow();
    void AlignAndOutput();
    void PlaceAnchor();
    void Justify(Vector3& justification, const GT_CharacterInfo& R, const GT_LineInfo& L, int32_t k, bool newLine) const;
    void MapCharacterUVs(GT_CharacterInfo& R, const GT_LineInfo& L, float justificationX, float packFactor);
    void HandOver(int32_t vertexIndex, int32_t runs);
    void SaveGlyphVertexInfo(float stylePadding, Color32 vertexColor);
    void SaveSpriteVertexInfo(Color32 vertexColor);
    float ScaleOf(float pointSize, float size) const;
    GlyphTextFont* CurrentFont() const;
};
} // namespace GlyphKit
