// Layout of the text pipeline: glyphs, kerning, styles, line breaking, auto-sizing and overflow.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Game/GlyphKit/GlyphTextCore.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"

namespace GlyphKit
{
namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Covers ASCII and the Latin-1 letters whose upper case lies exactly 32 below, which is what the
// callers subtract. 0xF7 is the division sign, and 0xFF is left out because its upper case is not
// 0xDF.
bool IsLower(int32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
}

// Mirror of IsLower: adding 32 gives the lower-case letter. 0xD7 is the multiplication sign, and
// 0xDF has no partner 32 above it.
bool IsUpper(int32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

void Log(const std::string& text, bool warning)
{
    System::String* message = Script::NewString(text.c_str());
    if (warning)
        ZanthEngine::Debug::LogWarning(message);
    else
        ZanthEngine::Debug::Log(message);
}

void GrowExtents(Extents& extents, Vector3 point)
{
    extents.min.x = std::min(extents.min.x, point.x);
    extents.min.y = std::min(extents.min.y, point.y);
    extents.max.x = std::max(extents.max.x, point.x);
    extents.max.y = std::max(extents.max.y, point.y);
}

// The infinities are neutral start values: the first ascender compared by a maximum, or descender
// by a minimum, replaces them.
GT_LineInfo FreshLine()
{
    GT_LineInfo line;
    line.lineExtents = EmptyExtents();
    line.ascender = -kInfinity;
    line.descender = kInfinity;
    return line;
}

// The truncation of the auto-size grid: 0.05 points.
float OnGrid(float size)
{
    // Adding 0.5 before truncating rounds a positive size to the nearest step: 17.98 gives 360.1,
    // so 360 and 18.0, while 17.97 gives 359.9, so 359 and 17.95.
    return std::trunc(size * 20 + 0.5f) / 20;
}
} // namespace

// A font slot that holds no asset falls back to the component's main font.
GlyphTextFont* GlyphTextCore::CurrentFont() const
{
    GlyphTextFont* font = m_fontAssetArray[m_fontIndex];
    return font != nullptr ? font : m_fontAsset;
}

// Converts font units to layout units. Size 36 with a 72 point face gives 0.5; a world text
// without an orthographic view takes a tenth of that, 0.05.
float GlyphTextCore::ScaleOf(float pointSize, float size) const
{
    const float scale = size / pointSize;
    return m_world && !m_isOrthographic ? scale * 0.1f : scale;
}

// Entry point of an update. It sets the state that has to outlive a single pass: the bounds of the
// size search, the line spacing reduction and the retry counters. ResetLayoutState leaves these
// alone, because GenerateTextMesh calls itself again with adjusted values until the text fits.
void GlyphTextCore::UpdateMesh()
{
    loopCountA = 0;
    // Truncation writes an ellipsis or a terminator into m_char_buffer, so a text cut last time
    // has to be parsed again before it can be laid out in a changed rectangle.
    if (isInputParsingRequired || m_isTextTruncated)
        ParseInputText();
    if (m_enableAutoSizing)
        m_fontSize = std::clamp(m_fontSize, m_fontSizeMin, m_fontSizeMax);
    // Shrink lowers the upper bound and Grow raises the lower one, so the search has to start from
    // the full configured range.
    m_maxFontSize = m_fontSizeMax;
    m_minFontSize = m_fontSizeMin;
    m_lineSpacingDelta = 0;
    m_recursiveCount = 0;
    m_isCharacterWrappingEnabled = false;
    // Cleared after the parse test above has read it; the pass below sets it again if it cuts the
    // text.
    m_isTextTruncated = false;
    GenerateTextMesh();
}

// Snapshot of the layout at a possible break. The index is the position in m_char_buffer and count
// is the record index of the last character kept before the break; they differ as soon as the text
// contains tags.
void GlyphTextCore::SaveWordWrappingState(WordWrapState& state, int32_t index, int32_t count)
{
    state.previous_WordBreak = index;
    state.total_CharacterCount = count;
    state.visible_CharacterCount = m_visibleCharacterCount;
    state.visible_SpriteCount = m_visibleSpriteCount;
    state.firstVisibleCharacterIndex = m_firstVisibleCharacterOfLine;
    state.lastVisibleCharIndex = m_lastVisibleCharacterOfLine;
    state.lineNumber = m_lineNumber;
    state.maxAscender = m_maxAscender;
    state.maxDescender = m_maxDescender;
    state.xAdvance = m_xAdvance;
    state.preferredWidth = m_preferredWidth;
    state.preferredHeight = m_preferredHeight;
    state.maxFontScale = m_maxFontScale;
    state.fontStyle = m_style;
    state.fontScale = m_fontScale;
    state.currentFontSize = m_currentFontSize;
    state.baselineOffset = m_baselineOffset;
    state.lineOffset = m_lineOffset;
    // The line's record is saved too, because spaces counted after the break must not stay on this
    // line once they move to the next.
    state.lineInfo = m_textInfo.lineInfo[size_t(m_lineNumber)];
    state.vertexColor = m_htmlColor;
    state.colorStackIndex = m_colorStackIndex;
    state.meshExtents = m_meshExtents;
}

// Rewinds the layout to a snapshot and returns its buffer index. Callers put that in pass.index,
// and the loop's increment then moves on to the element after the break.
int32_t GlyphTextCore::RestoreWordWrappingState(WordWrapState& state)
{
    m_textInfo.lineInfo[size_t(m_lineNumber)] = state.lineInfo;
    m_currentFontSize = state.currentFontSize;
    m_fontScale = state.fontScale;
    m_baselineOffset = state.baselineOffset;
    m_style = state.fontStyle;
    m_htmlColor = state.vertexColor;
    m_colorStackIndex = state.colorStackIndex;
    // The snapshot holds the record index of the last kept character, so with a space saved at
    // record 5 the layout resumes at record 6 and overwrites what was there.
    m_characterCount = state.total_CharacterCount + 1;
    m_visibleCharacterCount = state.visible_CharacterCount;
    m_visibleSpriteCount = state.visible_SpriteCount;
    m_firstVisibleCharacterOfLine = state.firstVisibleCharacterIndex;
    m_lastVisibleCharacterOfLine = state.lastVisibleCharIndex;
    m_meshExtents = state.meshExtents;
    m_xAdvance = state.xAdvance;
    m_maxAscender = state.maxAscender;
    m_maxDescender = state.maxDescender;
    m_preferredWidth = state.preferredWidth;
    m_preferredHeight = state.preferredHeight;
    m_lineNumber = state.lineNumber;
    m_lineOffset = state.lineOffset;
    m_maxFontScale = state.maxFontScale;
    return state.previous_WordBreak;
}

// Moves an inclusive range of records down by offset, or up if it is negative. Invisible records
// are passed over, and a range whose end lies before its start does nothing.
void GlyphTextCore::AdjustLineOffset(int32_t startIndex, int32_t endIndex, float offset)
{
    for (int32_t i = startIndex; i <= endIndex; ++i)
    {
        GT_CharacterInfo& c = m_textInfo.characterInfo[size_t(i)];
        if (!c.isVisible)
            continue;
        const Vector3 down(0, offset, 0);
        c.bottomLeft = c.bottomLeft - down;
        c.topLeft = c.topLeft - down;
        c.topRight = c.topRight - down;
        c.bottomRight = c.bottomRight - down;
        // The vertices hold copies of the corners, so both have to move or the drawn quad would
        // part from its record.
        c.vertex_BL.position = c.bottomLeft;
        c.vertex_TL.position = c.topLeft;
        c.vertex_TR.position = c.topRight;
        c.vertex_BR.position = c.bottomRight;
        c.bottomLine -= offset;
        c.topLine -= offset;
    }
}

// The size passed in is the line index about to be used, so the new length must exceed it: 1025
// gives 1281, and smaller values go up to a power of two. Lines already recorded are kept.
void GlyphTextCore::ResizeLineExtents(int32_t size)
{
    const int32_t length = size > 1024 ? size + 256 : NextPowerOfTwo(size + 1);
    m_textInfo.lineInfo.resize(size_t(length), FreshLine());
}

// One step down in the search for a size: the current size failed and becomes the upper bound, and
// the next try lies halfway to the lower one. From 36 with a lower bound of 10 it tries 23. True
// means that a nested GenerateTextMesh has replaced the caller's pass, which must then stop at
// once.
bool GlyphTextCore::Shrink(bool resetRecursive)
{
    m_maxFontSize = m_fontSize;
    // The minimum step of 0.05 is one grid step, so the size still moves when half the distance is
    // smaller than that.
    m_fontSize -= std::max((m_fontSize - m_minFontSize) * 0.5f, 0.05f);
    m_fontSize = OnGrid(std::max(m_fontSize, m_fontSizeMin));
    // WrapLine passes false to keep its count of forced breaks across the re-run; an overflow of
    // another kind starts the count afresh.
    if (resetRecursive)
        m_recursiveCount = 0;
    // ResetLayoutState counts the passes of an update here, re-runs for spacing or truncation
    // included, which bounds the depth of the recursion.
    if (loopCountA > 20)
        return false; // the last attempt's layout goes on to the output
    GenerateTextMesh();
    return true;
}

// Counterpart of Shrink, tried after a pass that reached the end of the text. The current size
// becomes the lower bound and the next try lies halfway to the upper one: from 23 with an upper
// bound of 36 it tries 29.5. If that fails, Shrink goes on between 23 and 29.5.
bool GlyphTextCore::Grow()
{
    // There is no growing when a word had to be broken between characters, when the bounds are one
    // grid step apart (0.051 leaves room for rounding), or when a world text has neither width nor
    // height to fill.
    if (m_isCharacterWrappingEnabled || !m_enableAutoSizing || m_maxFontSize - m_minFontSize <= 0.051f ||
        m_fontSize >= m_fontSizeMax || (m_world && m_policy.IsDefaultWidth() && m_policy.IsDefaultHeight()))
        return false;
    m_minFontSize = m_fontSize;
    m_fontSize += std::max((m_maxFontSize - m_fontSize) * 0.5f, 0.05f);
    m_fontSize = OnGrid(std::min(m_fontSize, m_fontSizeMax));
    if (loopCountA > 20)
        return false;
    GenerateTextMesh();
    return true;
}

// Line offsets are advanced before the next line's largest scale is known. Once it is, this
// replaces the provisional advance with one made from both lines' scales. The first line, a page's
// first line, a fixed line height and an unchanged scale need no correction.
void GlyphTextCore::LineScaleCorrection(int32_t endIndex, float previousLineScale, float lastLineAdvance)
{
    if (m_lineNumber <= 0 || m_maxFontScale == 0 || m_lineHeight != 0 || m_maxFontScale == previousLineScale || m_isNewPage)
        return;
    const FaceInfo& face = *CurrentFont()->m_fontInfo;
    const float gap = face.LineHeight - (face.Ascender - face.Descender);
    // With line height 40, ascender 30, descender -8 and no extra spacing, gap is 2. Going from
    // scale 1 to 2 after an advance of 40 gives 2 * 32 + 10 - 40 = 34 further down.
    const float d = m_maxFontScale * (face.Ascender + m_lineSpacing + m_paragraphSpacing + gap + m_lineSpacingDelta) -
                    previousLineScale * (face.Descender - gap) - lastLineAdvance;
    m_lineOffset += d;
    // The line's quads were placed with the old offset, so they have to follow it.
    AdjustLineOffset(m_firstVisibleCharacterOfLine, endIndex, d);
}

// Fills in the record of the line being closed. It reads m_lineNumber and the first and last
// visible indices, so it has to run before the caller moves these on to the next line.
void GlyphTextCore::FinishLine(float lineAscender, float lineDescender, int32_t lastCharacterIndex)
{
    GT_LineInfo& line = m_textInfo.lineInfo[size_t(m_lineNumber)];
    const auto& chars = m_textInfo.characterInfo;
    line.firstCharacterIndex = m_firstVisibleCharacterOfLine;
    line.lastCharacterIndex = lastCharacterIndex;
    line.lastVisibleCharacterIndex = m_lastVisibleCharacterOfLine;
    line.characterCount = line.lastCharacterIndex - line.firstCharacterIndex + 1;
    const GT_CharacterInfo& first = chars[size_t(std::max(0, m_firstVisibleCharacterOfLine))];
    const GT_CharacterInfo& lastVisible = chars[size_t(std::max(0, m_lastVisibleCharacterOfLine))];
    line.lineExtents.min = Vector2(first.bottomLeft.x, lineDescender);
    line.lineExtents.max = Vector2(lastVisible.topRight.x, lineAscender);
    line.lineLength = line.lineExtents.max.x - m_padding * m_maxFontScale;
    // The spacing added behind the last character is not part of the line's width.
    line.maxAdvance = lastVisible.xAdvance - m_characterSpacing * m_fontScale;
}

// Returns the layout to its start for one pass. The size bounds, m_lineSpacingDelta,
// m_recursiveCount and m_isCharacterWrappingEnabled are left as they are, since they carry what
// earlier passes of the same update found out.
void GlyphTextCore::ResetLayoutState()
{
    m_fontIndex = 0;
    m_fontAssetArray[0] = m_fontAsset;
    m_currentFontSize = m_fontSize;
    m_style = m_fontStyle;
    m_lineJustification = m_textAlignment;
    m_maxFontScale = 0;
    m_baselineOffset = 0;
    m_fontColor32 = m_htmlColor = Color32(m_fontColor);
    m_colorStackIndex = 0;
    std::fill(std::begin(m_colorStack), std::end(m_colorStack), Color32(0, 0, 0, 0));
    m_lineOffset = m_lineHeight = m_cSpacing = m_monoSpacing = m_xAdvance = m_indent = m_maxXAdvance = 0;
    m_characterCount = m_visibleCharacterCount = m_visibleSpriteCount = 0;
    m_firstVisibleCharacterOfLine = m_lastVisibleCharacterOfLine = m_lineNumber = m_pageNumber = 0;
    m_policy.GetCorners(m_rectCorners);
    m_margin = m_policy.GetMargins();
    // Corner 0 to corner 3 spans the width and corner 0 to corner 1 the height. A rectangle 200
    // wide with side margins of 10 leaves 180 for the text.
    m_marginWidth = (m_rectCorners[3].x - m_rectCorners[0].x) - m_margin.x - m_margin.z;
    m_marginHeight = (m_rectCorners[1].y - m_rectCorners[0].y) - m_margin.y - m_margin.w;
    m_width = 0;
    m_renderedWidth = m_renderedHeight = 0;
    // A break saved by an earlier pass belongs to another size or text, so restoring it would
    // bring back the wrong scale and positions.
    m_SavedLineState = WordWrapState();
    m_SavedWordWrapState = WordWrapState();
    m_meshExtents = EmptyExtents();
    if (m_textInfo.lineInfo.empty())
        m_textInfo.lineInfo.resize(2);
    for (GT_LineInfo& line : m_textInfo.lineInfo)
        line = FreshLine();
    m_maxAscender = m_maxDescender = 0;
    m_isNewPage = false;
    loopCountA += 1;
}

// Runs one layout pass and hands its result to the output. The layout steps call it again after
// changing the size, the spacing or the buffer; the inner call then does the output and the outer
// ones unwind without any.
void GlyphTextCore::GenerateTextMesh()
{
    if (m_fontAsset == nullptr || m_fontAsset->m_characterDictionary == nullptr || m_fontAsset->m_fontInfo == nullptr)
    {
        Log(noFontAssetMessage + std::to_string(m_policy.InstanceID()), false);
        return;
    }
    m_textInfo.Clear();
    // TruncateLines and StartPage also reach this path on purpose, by writing a terminator into
    // the first slot when nothing fits.
    if (m_char_buffer.empty() || m_char_buffer[0] == 0)
    {
        m_policy.ClearFrom(0);
        m_policy.HandOver(0);
        m_handedVertexCount = 0;
        m_preferredWidth = m_preferredHeight = m_renderedWidth = m_renderedHeight = 0;
        if (!m_world)
        {
            m_policy.ClearSprites();
            m_policy.MarkLayoutForRebuild();
        }
        return;
    }
    if (!LayoutCharacters())
        return; // a re-run did the whole work
    AlignAndOutput();
}

// What one pass of the layout carries from element to element.
struct GlyphTextCore::LayoutPass
{
    const FaceInfo& mainFace;
    // Record index of the text's last character, compared with m_characterCount and not with the
    // buffer index.
    int32_t lastIndex = 0;
    // Scale of the main font at m_fontSize. Fixed line heights use it, so they do not change with
    // size tags inside the text.
    float baseScale = 0;
    float widthLimit = 0;
    // The buffer index being read; tags, wraps and pages move it.
    int32_t index = 0;
    // No break point saved on the text yet; break anywhere, even before a character that follows.
    bool firstWord = true, lastResort = false;
    // Buffer index of the latest wrap. If the saved break still equals it, no new break point has
    // turned up since.
    int32_t wrapIndex = 0;
    // The scale and the provisional advance of the line before, kept for LineScaleCorrection, and
    // the highest ascender seen at line offset zero.
    float previousLineScale = 0, lastLineAdvance = 0, pageAscender = 0;
    // Record at which TruncateLines cuts: the last one before the latest overflow in width or
    // before the latest newline.
    int32_t lastCharacterIndex = 0;
    // The buffer index at which the current page's first line starts (none on the first page).
    int32_t pageStartIndex = -1;
};

// The element being laid out, a character or an inline sprite, and the metrics its steps share.
struct GlyphTextCore::LayoutElement
{
    int32_t c = 0; // its code after case and the missing-glyph stand-in
    GlyphTextFont* font = nullptr;
    const FaceInfo* face = nullptr;
    GT_CharacterInfo* record = nullptr;
    // Storage for the metrics of a sprite. Both glyph and m_cached_GlyphInfo point into it, so the
    // element must not be copied or moved while its steps run.
    GlyphInfo spriteGlyph;
    const GlyphInfo* glyph = nullptr;
    // Stays 1 for characters, which lets the quad formulas serve both kinds.
    float spriteScale = 1;
    bool missing = false;
    float styleStretch = 0, advanceFactor = 1, padding = 0;
    // The font scale the quad was placed at.
    float scale = 0;
    float elementAscender = 0, elementDescender = 0;
};

// False tells the caller to produce no output: a re-run has taken over, just the sizes were
// wanted, or there is nothing to draw.
bool GlyphTextCore::LayoutCharacters()
{
    LayoutPass pass = BeginLayoutPass();
    const auto& chars = m_textInfo.characterInfo;
    // Two counters run side by side: pass.index walks the buffer, tags included, while
    // m_characterCount moves on when an element has been recorded. A step that rewinds sets
    // pass.index to the last element kept, and the increment here goes past it.
    for (; pass.index < int32_t(m_char_buffer.size()) && m_char_buffer[size_t(pass.index)] != 0; ++pass.index)
    {
        if (m_characterCount >= int32_t(chars.size()) || (m_cutAtDrawable && m_characterCount > pass.lastIndex))
            break; // a buffer changed under the pass, or the rest cannot be drawn: nothing to record into
        if (LayoutElementAt(pass) == LayoutStep::Done)
            return false;
    }
    return FinishLayout();
}

GlyphTextCore::LayoutPass GlyphTextCore::BeginLayoutPass()
{
    const int32_t lastIndex = SetArraySizes(m_char_buffer) - 1;
    ResetLayoutState();
    const FaceInfo& mainFace = *m_fontAsset->m_fontInfo;
    const float baseScale = ScaleOf(mainFace.PointSize, m_fontSize);
    m_fontScale = baseScale;
    // The material's padding is read once and kept until something asks for it again by setting
    // the flag.
    if (checkPaddingRequired)
    {
        checkPaddingRequired = false;
        m_padding = m_policy.GetPadding(m_enableExtraPadding, m_isUsingBold);
        m_alignmentPadding = m_policy.GetFontExtent();
        m_isMaskingEnabled = m_policy.IsMaskingEnabled();
    }
    // The small tolerance keeps a text exactly as wide as its rectangle from wrapping because of
    // float rounding.
    return LayoutPass{.mainFace = mainFace, .lastIndex = lastIndex, .baseScale = baseScale, .widthLimit = m_marginWidth + 0.0001f};
}

// Takes one element through the steps. Go leads on to the next step, Skip gives the element up and
// continues from pass.index, and Done ends the pass because a nested run has replaced it.
GlyphTextCore::LayoutStep GlyphTextCore::LayoutElementAt(LayoutPass& pass)
{
    LayoutElement e;
    e.c = m_char_buffer[size_t(pass.index)];
    m_isSprite = false;
    if (SkipTag(pass))
        return LayoutStep::Skip;
    e.font = CurrentFont();
    e.face = e.font->m_fontInfo;
    e.record = &m_textInfo.characterInfo[size_t(m_characterCount)];
    if (!m_isSprite)
        ApplyCase(e);
    if (!(m_isSprite ? LoadSprite(pass, e) : LoadGlyph(e)))
        return LayoutStep::Skip;
    e.glyph = m_cached_GlyphInfo;
    PlaceQuad(pass, e);
    MeasureElement(pass, e);
    e.record->isVisible = false;
    const bool whiteSpace = (e.c == 9 || e.c == 10 || e.c == 13 || e.c == 32) && e.record->type != GT_CharacterType::Sprite;
    if (whiteSpace)
        CountSpace(e.c);
    else if (const LayoutStep step = LayoutVisible(pass, e); step != LayoutStep::Go)
        return step;
    RecordLine(e);
    if (const LayoutStep step = CheckVerticalOverflow(pass, e); step != LayoutStep::Go)
        return step;
    // Must precede EndLine, which reads both m_xAdvance and the xAdvance stored in the record.
    Advance(pass, e);
    if (e.c == 10 || m_characterCount == pass.lastIndex)
        EndLine(pass, e);
    // Must follow EndLine, since LineScaleCorrection may still move this element's quad and the
    // metrics are derived from it.
    RecordCharacterMetrics(e);
    RecordPage(pass, e);
    // Runs before the count goes up, because the snapshot needs the record index of the element
    // after which the line may break.
    SaveBreakPoint(pass, e);
    m_characterCount += 1;
    return LayoutStep::Go;
}

// Reads a tag at the current position and moves pass.index to its end. True means there is nothing
// to lay out; a sprite tag yields false outside world texts, so the same element goes on as a
// sprite. A '<' that starts no valid tag is laid out as a character.
bool GlyphTextCore::SkipTag(LayoutPass& pass)
{
    int32_t end = 0;
    if (!m_isRichText || m_char_buffer[size_t(pass.index)] != '<' || !ValidateHtmlTag(m_char_buffer, pass.index + 1, end))
        return false;
    pass.index = end;
    if (m_isRecalculateScaleRequired)
    {
        m_fontScale = ScaleOf(CurrentFont()->m_fontInfo->PointSize, m_currentFontSize);
        m_isRecalculateScaleRequired = false;
    }
    return !m_isSprite || m_world;
}

// Upper case wins over lower case, and lower case over small caps. Small caps turn a lower-case
// letter into its capital at 0.8 of the size: at 36 points 'a' becomes 'A' at 28.8.
void GlyphTextCore::ApplyCase(LayoutElement& e)
{
    if ((m_style & kStyleUpperCase) != 0)
    {
        if (IsLower(e.c))
            e.c -= 32;
    }
    else if ((m_style & kStyleLowerCase) != 0)
    {
        if (IsUpper(e.c))
            e.c += 32;
    }
    else if (((m_style | m_fontStyle) & kStyleSmallCaps) != 0)
    {
        if (IsLower(e.c))
        {
            e.c -= 32;
            // The reduced scale stays in m_fontScale for what follows, which is why the other
            // branch has to set the full scale again.
            m_fontScale = ScaleOf(e.face->PointSize, m_currentFontSize * 0.8f);
        }
        else
            m_fontScale = ScaleOf(e.face->PointSize, m_currentFontSize);
    }
}

bool GlyphTextCore::LoadSprite(const LayoutPass& pass, LayoutElement& e)
{
    InlineSprite sprite;
    // A height of zero is refused because the scale below divides by it.
    if (!m_policy.GetSprite(m_spriteIndex, sprite) || sprite.height == 0)
        return false;
    GlyphInfo& glyph = e.spriteGlyph;
    glyph.x = sprite.x;
    glyph.y = sprite.y;
    glyph.width = sprite.width;
    glyph.height = sprite.height;
    glyph.xOffset = sprite.pivot.x + sprite.xOffset;
    glyph.yOffset = sprite.pivot.y + sprite.yOffset;
    // Makes the sprite as tall as the main font's ascender before its own scale applies: ascender
    // 30 and height 60 give 0.5.
    e.spriteScale = pass.mainFace.Ascender / sprite.height * sprite.scale;
    // The advance is scaled here because the width test and Advance multiply it by the font scale
    // alone; width, height and offsets stay unscaled for PlaceQuad, which applies spriteScale
    // itself.
    glyph.xAdvance = sprite.xAdvance * e.spriteScale;
    m_spriteSheetWidth = sprite.sheetWidth;
    m_spriteSheetHeight = sprite.sheetHeight;
    m_cached_GlyphInfo = &glyph;
    m_visibleSpriteCount += 1;
    e.record->type = GT_CharacterType::Sprite;
    // Sprites take codes from Unicode's private use area, so sprite 3 becomes 0xE003 and cannot be
    // mistaken for white space or a letter.
    e.c = m_spriteIndex + 0xE000;
    return true;
}

bool GlyphTextCore::LoadGlyph(LayoutElement& e)
{
    GlyphInfo* glyph = e.font->FindGlyph(e.c);
    if (glyph == nullptr)
    {
        if (IsLower(e.c) && (glyph = e.font->FindGlyph(e.c - 32)) != nullptr)
            e.c -= 32;
        else if (IsUpper(e.c) && (glyph = e.font->FindGlyph(e.c + 32)) != nullptr)
            e.c += 32;
    }
    if (glyph == nullptr)
    {
        glyph = e.font->FindGlyph('X');
        // Has to come before e.c is replaced, so that the message names the code that was missing.
        Log(missingCharacterPrefix + std::to_string(e.c) + missingCharacterSuffix, true);
        if (glyph == nullptr)
            return false;
        e.c = 'X';
        e.missing = true;
    }
    m_cached_GlyphInfo = glyph;
    e.record->type = GT_CharacterType::Character;
    return true;
}

// Computes the four corners of the element from the pen position, with y pointing up. Kerning and
// fixed-width spacing move the pen itself, so their effect carries over to the elements that
// follow.
void GlyphTextCore::PlaceQuad(const LayoutPass& pass, LayoutElement& e)
{
    GT_CharacterInfo& record = *e.record;
    const GlyphInfo& g = *e.glyph;
    record.character = char16_t(e.c);
    record.color = m_htmlColor;
    record.style = m_style;
    // The way back from a record to the buffer, which TruncateLines needs because tags occupy
    // buffer slots but no records.
    record.index = int16_t(pass.index);
    if (m_enableKerning && m_characterCount > 0)
    {
        const KerningPairKey key(m_textInfo.characterInfo[size_t(m_characterCount - 1)].character, e.c);
        if (const KerningPair* pair = e.font->FindKerning(key.key))
            m_xAdvance += pair->XadvanceOffset * m_fontScale;
    }
    // Centres the glyph on the pen. With spacing 30, width 20, offset 2 and scale 1 the pen goes
    // from 30 back to 18, so the glyph spans 20 to 40; Advance then adds 30 + 10 + 2 and reaches
    // 60.
    if (m_monoSpacing != 0 && m_xAdvance != 0)
        m_xAdvance -= (g.width * 0.5f + g.xOffset) * m_fontScale;
    const bool bold = ((m_style | m_fontStyle) & kStyleBold) != 0;
    e.styleStretch = 2 * (bold ? e.font->BoldStyle : e.font->NormalStyle);
    e.advanceFactor = bold ? 1.07f : 1.0f;
    e.padding = record.type == GT_CharacterType::Sprite ? (m_enableExtraPadding ? 4.0f : 0.0f) : m_padding;
    e.scale = m_fontScale;
    const float s = e.scale, k = e.spriteScale, st = e.styleStretch, p = e.padding;
    // The line offset grows downwards, so it is subtracted. With pen 100, scale 0.5, offset 2,
    // padding 5 and no stretch the left edge is 98.5; a width of 20 puts the right edge at 113.5.
    Vector3 topLeft(m_xAdvance + k * s * (g.xOffset - p - st), m_baselineOffset + k * s * (g.yOffset + p) - m_lineOffset, 0);
    Vector3 bottomLeft(topLeft.x, topLeft.y - k * s * (g.height + 2 * p), 0);
    Vector3 topRight(bottomLeft.x + k * s * (g.width + 2 * p + 2 * st), topLeft.y, 0);
    Vector3 bottomRight(topRight.x, bottomLeft.y, 0);
    // Slants the quad about the baseline: points above it move right, points below it left. With
    // ItalicStyle 30, offset 25, height 30, scale 1 and no padding or stretch, the top moves by
    // 7.5 and the bottom by -1.5.
    if (((m_style | m_fontStyle) & kStyleItalic) != 0)
    {
        const float h = float(e.font->ItalicStyle) * 0.01f;
        const float top = h * k * s * (g.yOffset + p + st), bottom = h * k * s * (g.yOffset - g.height - p - st);
        topLeft.x += top;
        topRight.x += top;
        bottomLeft.x += bottom;
        bottomRight.x += bottom;
    }
    record.topLeft = topLeft;
    record.bottomLeft = bottomLeft;
    record.topRight = topRight;
    record.bottomRight = bottomRight;
}

// Uses the main font's face even for text in another font, so a change of font alone does not
// alter the measured height.
void GlyphTextCore::MeasureElement(LayoutPass& pass, LayoutElement& e)
{
    const FaceInfo& mainFace = pass.mainFace;
    const float s = e.scale, k = e.spriteScale, p = e.padding;
    e.elementAscender = m_baselineOffset + (mainFace.Ascender + m_alignmentPadding.y) * s;
    e.elementDescender = m_baselineOffset + (mainFace.Descender + m_alignmentPadding.w) * s - m_lineOffset;
    if (e.record->type == GT_CharacterType::Sprite)
    {
        e.elementAscender = std::max(e.elementAscender, e.record->topLeft.y - k * p * s);
        e.elementDescender = std::min(e.elementDescender, e.record->bottomRight.y - k * p * s);
    }
    if (m_lineNumber == 0)
        m_maxAscender = std::max(m_maxAscender, e.elementAscender);
    // A zero line offset marks the text's first line and, as StartPage resets it, a page's first
    // line.
    if (m_lineOffset == 0)
        pass.pageAscender = std::max(pass.pageAscender, e.elementAscender);
}

// Tabs and spaces count towards the line; line feeds and carriage returns do not. White space
// keeps its record but stays invisible and skips the width test.
void GlyphTextCore::CountSpace(int32_t c)
{
    if (c == 9 || c == 32)
    {
        m_textInfo.lineInfo[size_t(m_lineNumber)].spaceCount += 1;
        m_textInfo.spaceCount += 1;
    }
}

GlyphTextCore::LayoutStep GlyphTextCore::LayoutVisible(LayoutPass& pass, LayoutElement& e)
{
    e.record->isVisible = true;
    // Raised or lowered text does not take part in the line's largest scale, so it does not push
    // the lines apart by itself.
    if (m_baselineOffset == 0)
        m_maxFontScale = std::max(m_maxFontScale, e.scale);
    if (!m_policy.IsDefaultWidth() && m_xAdvance + e.glyph->xAdvance * e.scale > pass.widthLimit)
    {
        pass.lastCharacterIndex = m_characterCount - 1;
        // A line has to hold at least one character before it may wrap; otherwise a character
        // wider than the rectangle would be moved to a new line again and again.
        if (m_enableWordWrapping && m_characterCount != m_firstVisibleCharacterOfLine)
            return WrapLine(pass);
        if (OverflowLine(pass, e) == LayoutStep::Done)
            return LayoutStep::Done;
    }
    WriteVertices(e);
    return LayoutStep::Go;
}

void GlyphTextCore::SwitchMasking(bool on)
{
    if (on == m_isMaskingEnabled)
        return;
    if (on)
        m_policy.EnableMasking();
    else
        m_policy.DisableMasking();
}

// Handles an element too wide for a line that cannot wrap. Automatic sizing tries a smaller font
// first; the overflow mode decides once the minimum size is reached.
GlyphTextCore::LayoutStep GlyphTextCore::OverflowLine(const LayoutPass& pass, LayoutElement& e)
{
    if (m_enableAutoSizing && m_fontSize > m_fontSizeMin)
        return Shrink(true) ? LayoutStep::Done : LayoutStep::Go;
    switch (m_overflowMode)
    {
        case TextOverflowModes::Overflow:
            SwitchMasking(false);
            break;
        case TextOverflowModes::Ellipsis:
            SwitchMasking(false);
            m_isTextTruncated = true;
            if (m_characterCount > 0 && pass.index > 0)
            {
                // Puts an ellipsis (U+2026) over the preceding slot, ends the text here and lays
                // it out again. If the ellipsis itself does not fit, the next run moves it one
                // slot further back.
                m_char_buffer[size_t(pass.index - 1)] = 0x2026;
                m_char_buffer[size_t(pass.index)] = 0;
                GenerateTextMesh();
                return LayoutStep::Done;
            }
            e.record->isVisible = false;
            // Cancels the increment that WriteVertices makes for this character even though it is
            // hidden.
            m_visibleCharacterCount -= 1;
            break;
        case TextOverflowModes::Masking:
        case TextOverflowModes::ScrollRect:
            SwitchMasking(true);
            break;
        case TextOverflowModes::Truncate:
            SwitchMasking(false);
            e.record->isVisible = false;
            break;
        case TextOverflowModes::Page: break;
    }
    return LayoutStep::Go;
}

// Ends the line at the last saved break and continues after it on a new line. The elements beyond
// the break are laid out a second time.
GlyphTextCore::LayoutStep GlyphTextCore::WrapLine(LayoutPass& pass)
{
    // No new break since the last wrap means that going back would meet the same overflow again.
    // The remedies escalate: a smaller size, then breaks between characters, then breaks that
    // ignore the line breaking lists.
    if (pass.wrapIndex == m_SavedWordWrapState.previous_WordBreak || pass.firstWord)
    {
        // The word alone is wider than the line: shrink, else break it between characters.
        if (m_enableAutoSizing && m_fontSize > m_fontSizeMin && Shrink(false))
            return LayoutStep::Done;
        if (!m_isCharacterWrappingEnabled)
            m_isCharacterWrappingEnabled = true;
        else
            pass.lastResort = true;
        m_recursiveCount += 1;
        // Bounds the forced breaks, so a rectangle too narrow for the text cannot keep the loop
        // going; from here on the overflowing element is dropped.
        if (m_recursiveCount >= 21)
        {
            if (!m_world)
                Log(wrapLoopMessage, false);
            return LayoutStep::Skip;
        }
    }
    pass.index = RestoreWordWrappingState(m_SavedWordWrapState);
    BreakWrappedLine(pass);
    return LayoutStep::Skip;
}

// Expects the state just restored by WrapLine: m_characterCount is already the first record of the
// new line, so the line being closed ends one before it.
void GlyphTextCore::BreakWrappedLine(LayoutPass& pass)
{
    const FaceInfo& mainFace = pass.mainFace;
    LineScaleCorrection(m_characterCount - 1, pass.previousLineScale, pass.lastLineAdvance);
    m_isNewPage = false;
    const float sNow = m_fontScale, M = m_maxFontScale;
    float lineDescender = (mainFace.Descender + m_alignmentPadding.w) * M - m_lineOffset;
    const GT_CharacterInfo& firstOfLine = m_textInfo.characterInfo[size_t(std::max(0, m_firstVisibleCharacterOfLine))];
    if (firstOfLine.isVisible)
        lineDescender = std::min(lineDescender, m_baselineOffset + (mainFace.Descender + m_alignmentPadding.w) * sNow - m_lineOffset);
    const float lineAscender = std::max((mainFace.Ascender + m_alignmentPadding.y) * M - m_lineOffset,
                                        m_baselineOffset + (mainFace.Ascender + m_alignmentPadding.y) * sNow - m_lineOffset);
    m_maxDescender = std::min(m_maxDescender, lineDescender);
    FinishLine(lineAscender, lineDescender, m_characterCount >= 2 ? m_characterCount - 1 : 1);
    m_firstVisibleCharacterOfLine = m_characterCount;
    // The widths of wrapped lines add up, so a paragraph reports the width it would need on a
    // single line.
    m_renderedWidth += m_xAdvance;
    m_renderedHeight = m_enableWordWrapping ? m_maxAscender - m_maxDescender
                                            : std::max(m_renderedHeight, lineAscender - lineDescender);
    // StartPage returns to this snapshot. It is taken after FinishLine and before the line number
    // goes up, so it describes the line just closed.
    SaveWordWrappingState(m_SavedLineState, pass.index, m_characterCount - 1);
    m_lineNumber += 1;
    if (m_lineNumber >= int32_t(m_textInfo.lineInfo.size()))
        ResizeLineExtents(m_lineNumber);
    if (m_lineHeight != 0)
        m_lineOffset += (m_lineHeight + m_lineSpacing) * pass.baseScale;
    else
    {
        const float d = sNow * (CurrentFont()->m_fontInfo->LineHeight + m_lineSpacing + m_lineSpacingDelta);
        // Remembered so that LineScaleCorrection can take this provisional advance out again.
        pass.lastLineAdvance = d;
        m_lineOffset += d;
    }
    pass.previousLineScale = sNow;
    pass.wrapIndex = pass.index;
    m_xAdvance = m_indent;
    m_maxFontScale = 0;
}

void GlyphTextCore::WriteVertices(const LayoutElement& e)
{
    // The red of a missing glyph outranks the other colours, and the override setting outranks
    // colours set by tags.
    const Color32 vertexColor = e.missing ? Color32(ZanthEngine::Color::get_red())
                                : m_overrideHtmlColors ? m_fontColor32
                                                       : m_htmlColor;
    if (e.record->type == GT_CharacterType::Sprite)
        SaveSpriteVertexInfo(vertexColor);
    else
    {
        SaveGlyphVertexInfo(e.styleStretch, vertexColor);
        m_visibleCharacterCount += 1;
    }
    // A character hidden by truncation must not set the line's right edge.
    if (e.record->isVisible || e.record->type == GT_CharacterType::Sprite)
        m_lastVisibleCharacterOfLine = m_characterCount;
}

void GlyphTextCore::RecordLine(const LayoutElement& e)
{
    e.record->lineNumber = int16_t(m_lineNumber);
    e.record->pageNumber = int16_t(m_pageNumber);
    GT_LineInfo& line = m_textInfo.lineInfo[size_t(m_lineNumber)];
    // A line break or an ellipsis leaves the alignment given by the line's earlier characters,
    // unless the line's count is 1.
    if (!((e.c == 10 || e.c == 13 || e.c == 0x2026) && line.characterCount != 1))
        line.alignment = m_lineJustification;
}

// Compares the distance from the first line's top to this element's bottom with the height
// available. Automatic sizing comes first, then the overflow mode.
GlyphTextCore::LayoutStep GlyphTextCore::CheckVerticalOverflow(LayoutPass& pass, const LayoutElement& e)
{
    if (m_policy.IsDefaultHeight() ||
        !(m_maxAscender - e.elementDescender + 2 * m_alignmentPadding.w * e.scale > m_marginHeight))
        return LayoutStep::Go;
    if (m_enableAutoSizing)
    {
        // Tighter lines are tried before a smaller font. The delta starts at 0 and drops by 1 per
        // re-run, so m_lineSpacingMax works as a lower limit: with -3 the tries are -1, -2 and -3.
        // A single line has no spacing to give up.
        if (m_lineSpacingDelta > m_lineSpacingMax && m_lineNumber > 0)
        {
            m_lineSpacingDelta -= 1;
            GenerateTextMesh();
            return LayoutStep::Done;
        }
        if (m_fontSize > m_fontSizeMin && Shrink(true))
            return LayoutStep::Done;
    }
    switch (m_overflowMode)
    {
        case TextOverflowModes::Overflow:
            SwitchMasking(false);
            break;
        case TextOverflowModes::Masking:
        case TextOverflowModes::ScrollRect:
            SwitchMasking(true);
            break;
        case TextOverflowModes::Ellipsis:
        case TextOverflowModes::Truncate: return TruncateLines(pass);
        case TextOverflowModes::Page: return StartPage(pass, e);
    }
    return LayoutStep::Go;
}

// Cuts the text in the buffer and lays it out again, repeating as long as it is too tall. If even
// the first line does not fit, the text is emptied.
GlyphTextCore::LayoutStep GlyphTextCore::TruncateLines(const LayoutPass& pass)
{
    SwitchMasking(false);
    if (m_lineNumber > 0)
    {
        const int32_t j = m_textInfo.characterInfo[size_t(std::max(0, pass.lastCharacterIndex))].index;
        if (m_overflowMode == TextOverflowModes::Ellipsis)
            m_char_buffer[size_t(j)] = 0x2026;
        m_char_buffer[size_t(j) + 1] = 0;
    }
    else
        m_char_buffer[0] = 0;
    GenerateTextMesh();
    // Makes the next UpdateMesh parse the text anew, since the buffer no longer holds the whole of
    // it.
    m_isTextTruncated = true;
    return LayoutStep::Done;
}

GlyphTextCore::LayoutStep GlyphTextCore::StartPage(LayoutPass& pass, const LayoutElement& e)
{
    SwitchMasking(false);
    if (e.c == 10 || e.c == 13)
        return LayoutStep::Go;
    // A page's first line taller than the page would start page after page: it runs over.
    if (m_SavedLineState.previous_WordBreak == pass.pageStartIndex)
        return LayoutStep::Go;
    // Goes back to the end of the last finished line, so the current line moves to the new page as
    // a whole.
    pass.index = RestoreWordWrappingState(m_SavedLineState);
    if (pass.index == 0)
    {
        m_char_buffer[0] = 0;
        GenerateTextMesh();
        m_isTextTruncated = true;
        return LayoutStep::Done;
    }
    pass.pageStartIndex = pass.index;
    // Stops LineScaleCorrection from pushing the page's first line down to suit a line that is on
    // the page before.
    m_isNewPage = true;
    m_xAdvance = m_indent;
    m_lineOffset = 0;
    m_pageNumber += 1;
    m_lineNumber += 1;
    if (m_lineNumber >= int32_t(m_textInfo.lineInfo.size()))
        ResizeLineExtents(m_lineNumber);
    return LayoutStep::Skip;
}

void GlyphTextCore::Advance(const LayoutPass& pass, const LayoutElement& e)
{
    const GlyphInfo& g = *e.glyph;
    const float s = e.scale;
    // A tab adds a fixed width instead of moving to the next tab stop.
    if (e.c == 9)
        m_xAdvance += float(m_fontAsset->TabSize) * pass.mainFace.TabWidth * s;
    else if (m_monoSpacing != 0)
        m_xAdvance += (m_monoSpacing + g.width * 0.5f + g.xOffset + m_characterSpacing + m_cSpacing) * s;
    else
        m_xAdvance += g.xAdvance * e.advanceFactor * s + (m_characterSpacing + m_cSpacing) * s;
    e.record->xAdvance = m_xAdvance;
    // A carriage return sends the pen back to the indent without starting a new line; the width
    // reached so far is kept for the final maximum.
    if (e.c == 13)
    {
        m_maxXAdvance = std::max(m_maxXAdvance, m_renderedWidth + m_xAdvance + m_alignmentPadding.z * s);
        m_renderedWidth = 0;
        m_xAdvance = m_indent;
    }
}

// Closes a line at a newline or at the end of the text. Unlike in BreakWrappedLine, the current
// record still belongs to the line.
void GlyphTextCore::EndLine(LayoutPass& pass, const LayoutElement& e)
{
    const FaceInfo& mainFace = pass.mainFace;
    const float s = e.scale;
    LineScaleCorrection(m_characterCount, pass.previousLineScale, pass.lastLineAdvance);
    m_isNewPage = false;
    const float M = m_maxFontScale;
    const float lineDescender = std::min((mainFace.Descender + m_alignmentPadding.w) * M - m_lineOffset,
                                         m_baselineOffset + (mainFace.Descender + m_alignmentPadding.w) * s - m_lineOffset);
    const float lineAscender = std::max((mainFace.Ascender + m_alignmentPadding.y) * M - m_lineOffset,
                                        m_baselineOffset + (mainFace.Ascender + m_alignmentPadding.y) * s - m_lineOffset);
    m_maxDescender = std::min(m_maxDescender, lineDescender);
    FinishLine(lineAscender, lineDescender, m_characterCount);
    m_firstVisibleCharacterOfLine = m_characterCount + 1;
    const float w = std::max(m_maxXAdvance, m_renderedWidth + m_xAdvance + m_alignmentPadding.z * s);
    // A newline within the text stores the widest paragraph and starts the next from zero; the
    // last character takes the maximum. Paragraphs of 120 and 80 give 120.
    if (e.c == 10 && m_characterCount != pass.lastIndex)
    {
        m_maxXAdvance = w;
        m_renderedWidth = 0;
    }
    else
        m_renderedWidth = w;
    m_renderedHeight = m_maxAscender - m_maxDescender;
    if (e.c == 10)
        FeedLine(pass, e);
}

void GlyphTextCore::FeedLine(LayoutPass& pass, const LayoutElement& e)
{
    const float s = e.scale;
    SaveWordWrappingState(m_SavedLineState, pass.index, m_characterCount);
    // With the word break saved at the newline too, a wrap in the next paragraph cannot rewind
    // into this one.
    SaveWordWrappingState(m_SavedWordWrapState, pass.index, m_characterCount);
    m_lineNumber += 1;
    if (m_lineNumber >= int32_t(m_textInfo.lineInfo.size()))
        ResizeLineExtents(m_lineNumber);
    if (m_lineHeight != 0)
        m_lineOffset += (m_lineHeight + m_lineSpacing + m_paragraphSpacing) * pass.baseScale;
    else
    {
        const float d = s * (e.face->LineHeight + m_lineSpacing + m_paragraphSpacing + m_lineSpacingDelta);
        pass.lastLineAdvance = d;
        m_lineOffset += d;
    }
    pass.previousLineScale = s;
    m_maxFontScale = 0;
    m_xAdvance = m_indent;
    // The character before the newline is where the text gets cut if the next line turns out to be
    // too low.
    pass.lastCharacterIndex = m_characterCount - 1;
}

void GlyphTextCore::RecordCharacterMetrics(const LayoutElement& e)
{
    const GlyphInfo& g = *e.glyph;
    const FaceInfo& face = *e.face;
    const float s = e.scale, p = e.padding;
    GT_CharacterInfo& r = m_textInfo.characterInfo[size_t(m_characterCount)];
    // Works the baseline back from the finished quad by undoing the offset and padding of
    // PlaceQuad, so line corrections and raised text are included.
    r.baseLine = r.topRight.y - (p + g.yOffset) * s;
    r.topLine = r.baseLine + (m_alignmentPadding.y + face.Ascender) * s;
    r.bottomLine = r.baseLine + (face.Descender - m_alignmentPadding.w) * s;
    r.padding = p * s;
    r.aspectRatio = g.height != 0 ? g.width / g.height : 0;
    r.scale = s;
    r.meshIndex = m_fontIndex;
    if (r.isVisible)
    {
        GrowExtents(m_meshExtents, r.bottomLeft);
        GrowExtents(m_meshExtents, r.topRight);
    }
}

// Keeps the character range and height of pages 0 to 15; further pages are laid out but not
// recorded here. Line breaks open no page.
void GlyphTextCore::RecordPage(const LayoutPass& pass, const LayoutElement& e)
{
    if (e.c == 10 || e.c == 13 || m_pageNumber > 15)
        return;
    const auto& chars = m_textInfo.characterInfo;
    GT_PageInfo& page = m_textInfo.pageInfo[size_t(m_pageNumber)];
    page.ascender = pass.pageAscender;
    page.descender = std::min(page.descender, e.elementDescender);
    if (m_characterCount == 0 && m_pageNumber == 0)
        page.firstCharacterIndex = 0;
    else if (m_characterCount > 0 && chars[size_t(m_characterCount - 1)].pageNumber != m_pageNumber)
    {
        if (m_pageNumber > 0)
            m_textInfo.pageInfo[size_t(m_pageNumber - 1)].lastCharacterIndex = m_characterCount - 1;
        page.firstCharacterIndex = m_characterCount;
    }
    else if (m_characterCount == pass.lastIndex)
        page.lastCharacterIndex = pass.lastIndex;
}

// Decides whether the line may break after this element. Without wrapping, snapshots are still
// taken for the modes that cut the text.
void GlyphTextCore::SaveBreakPoint(LayoutPass& pass, const LayoutElement& e)
{
    if (!m_enableWordWrapping && m_overflowMode != TextOverflowModes::Ellipsis && m_overflowMode != TextOverflowModes::Truncate)
        return;
    const LineBreakingTable* breaking = m_fontAsset->m_lineBreakingInfo;
    auto listed = [](const IntObjectMap* map, int32_t code) { return map != nullptr && map->ContainsKey(code); };
    const int32_t c = e.c;
    // White space is the normal break, and reaching it ends the emergency breaking between
    // characters.
    if (c == 9 || c == 32)
    {
        SaveWordWrappingState(m_SavedWordWrapState, pass.index, m_characterCount);
        m_isCharacterWrappingEnabled = false;
        pass.firstWord = false;
    }
    else if ((pass.firstWord || m_isCharacterWrappingEnabled) && m_characterCount < pass.lastIndex &&
             !listed(breaking ? breaking->leadingCharacters : nullptr, c))
    {
        const size_t next = size_t(m_characterCount + 1);
        const int32_t n = next < m_VisibleCharacters.size() ? m_VisibleCharacters[next] : 0;
        if (pass.lastResort || !listed(breaking ? breaking->followingCharacters : nullptr, n))
            SaveWordWrappingState(m_SavedWordWrapState, pass.index, m_characterCount);
    }
    else if (pass.lastResort)
        SaveWordWrappingState(m_SavedWordWrapState, pass.index, m_characterCount);
}

// Runs after the whole text has been laid out. A larger size is tried first, because the values
// below are worth storing just for the pass that is kept.
bool GlyphTextCore::FinishLayout()
{
    if (Grow())
        return false;
    m_isCharacterWrappingEnabled = false;
    if (!m_world)
        m_renderedHeight += std::max(m_margin.y, 0.0f);
    if (m_renderMode == TextRenderFlags::GetPreferredSizes)
        return false;
    if (!IsRectTransformDriven)
    {
        m_preferredWidth = m_renderedWidth;
        m_preferredHeight = m_renderedHeight;
    }
    auto& chars = m_textInfo.characterInfo;
    // Terminates the records, since the array can be longer than the text and may hold characters
    // from before.
    if (m_characterCount < int32_t(chars.size()))
        chars[size_t(m_characterCount)].character = 0;
    if (m_visibleCharacterCount == 0 && m_visibleSpriteCount == 0)
    {
        m_policy.ClearFrom(0);
        m_policy.HandOver(0);
        m_handedVertexCount = 0;
        return false;
    }
    // A character takes four vertices, so with 12 visible ones clearing starts at vertex 48 and
    // removes what a longer text left behind.
    m_policy.ClearFrom(4 * m_visibleCharacterCount);
    return true;
}
} // namespace GlyphKit
