// Output of the text pipeline: anchoring, justification, the packed second channel, visibility,
// words, underline and strikethrough strips, and the vertex writers.

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/GlyphKit/GlyphTextCore.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"

namespace GlyphKit
{
namespace
{
// Counts ASCII letters and digits plus 0xC0 to 0x24F without 0xD7 and 0xF7. A letter of another
// script, such as Cyrillic, returns false and in mid-text neither opens nor closes a word in
// WordScan.
bool IsLetterOrDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xA0 || c == 0x2028 || c == 0x2029 || c == 0x3000;
}

bool IsControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// The ranges step over the dollar, plus, equals and tilde signs, among others, so these do not end
// a word. "a+b" is one word: the plus leaves the open word alone and b, the last character, closes
// it with a length of 3.
bool IsPunctuation(char16_t c)
{
    return (c >= u'!' && c <= u'#') || (c >= u'%' && c <= u'*') || (c >= u',' && c <= u'/') || c == u':' ||
           c == u';' || c == u'?' || c == u'@' || (c >= u'[' && c <= u']') || c == u'_' || c == u'{' || c == u'}' ||
           c == 0xA1 || c == 0xA7 || c == 0xAB || c == 0xB6 || c == 0xB7 || c == 0xBB || c == 0xBF ||
           (c >= 0x2010 && c <= 0x2027);
}

void Log(const char* text, bool warning = false)
{
    System::String* message = Script::NewString(text);
    if (warning)
        ZanthEngine::Debug::LogWarning(message);
    else
        ZanthEngine::Debug::Log(message);
}

// The floating remainder with the dividend's sign (fmod); values already inside (-y, y), the usual
// case, come back without the library call.
float Remainder(float x, float y)
{
    if (x > -y && x < y)
        return x;
    return std::fmod(x, y);
}

// Rounded to the nearest whole number, halves away from zero (by truncation where it is exact).
double RoundAway(double v)
{
    // Half is added or taken before the cast, so 2.5 becomes 3 and -2.5 becomes -3. The bounds
    // keep the value within int64_t, as a cast out of range is undefined; larger values and NaN
    // come back unchanged.
    if (v > -1e15 && v < 1e15)
        return double(int64_t(v >= 0 ? v + 0.5 : v - 0.5));
    return v;
}

// A finite quotient, or 0 where the divisor is 0 (a zero extent would give inf or NaN).
float Ratio(float numerator, float denominator)
{
    return denominator != 0 ? numerator / denominator : 0;
}
// The words of the text as its characters pass: runs of letters and digits, closed by punctuation,
// white space or the text's end.
struct WordScan
{
    // first has a meaning only while open is true. count runs over the whole text, whereas
    // wordCount in Step belongs to the line of the closing character.
    bool open = false;
    int32_t first = 0, count = 0;

    // Has to be called once per character in rising order of k. In "ab cd" the space at 2 closes
    // the word 0 to 1; c opens a word at 3, and d, as the last character, closes it at 4 through
    // the final branch.
    void Step(char16_t c, int32_t k, int32_t characters, GT_LineInfo& L, std::vector<GT_WordInfo>& wordInfo)
    {
        auto closeWord = [&](int32_t last) {
            ++count;
            L.wordCount += 1;
            GT_WordInfo word;
            word.firstCharacterIndex = first;
            word.lastCharacterIndex = last;
            word.characterCount = last - first + 1;
            wordInfo.push_back(word);
            open = false;
        };
        // The text's last character is kept out of this branch even if it is a letter, because no
        // later character would come to close the word.
        if (IsLetterOrDigit(c) && k < characters - 1)
        {
            if (!open)
                first = k;
            open = true;
        }
        else if (IsPunctuation(c) || IsWhiteSpace(c))
        {
            if (k == 0 || open)
                closeWord(k - 1);
        }
        else if ((k == characters - 1 && open) || k == 0)
            closeWord(k == characters - 1 && IsLetterOrDigit(c) ? k : k - 1);
    }
};
// An underline or a strikethrough as the characters pass: a run opens at the first character of the
// style that is not blank and is drawn where the style, the line or the text ends.
struct RuleRun
{
    bool open = false;
    Vector3 start{0, 0, 0};
};

// Moves one rule on by one character, so it must see each k in order, and after that character was
// shifted into container space. heightAt and drawRun are passed in so that underline and
// strikethrough share this logic, each with its own RuleRun. A run is closed at its line's last
// character and opens again on the next line if the style goes on.
template<class Chars, class HeightAt, class DrawRun>
void StepRule(RuleRun& rule, int32_t flag, const Chars& chars, int32_t k, int32_t count, const GT_LineInfo& L,
              HeightAt heightAt, Color32& runColor, DrawRun drawRun)
{
    const GT_CharacterInfo& R = chars[size_t(k)];
    const char16_t c = R.character;
    const bool blank = c == 10 || c == 13 || c == 32;
    if ((R.style & flag) != 0)
    {
        if (!rule.open && !blank)
        {
            rule.open = true;
            rule.start = Vector3(R.bottomLeft.x, heightAt(R), 0);
            runColor = R.color;
        }
        if (count == 1 && rule.open)
        {
            drawRun(rule.start, Vector3(R.topRight.x, heightAt(R), 0));
            rule.open = false;
        }
        else if (k == L.lastCharacterIndex && rule.open)
        {
            // On a line that ends in a blank the strip stops at the last visible character and
            // does not reach under the trailing blanks. The max keeps a negative index out of the
            // array.
            const GT_CharacterInfo& e = blank ? chars[size_t(std::max(0, L.lastVisibleCharacterIndex))] : R;
            drawRun(rule.start, Vector3(e.topRight.x, heightAt(e), 0));
            rule.open = false;
        }
    }
    else if (rule.open && k >= 1)
    {
        // The style ended before this character, so the run ends at the one before: with
        // characters 2 and 3 underlined, it is drawn when k is 4.
        const GT_CharacterInfo& e = chars[size_t(k - 1)];
        drawRun(rule.start, Vector3(e.topRight.x, heightAt(e), 0));
        rule.open = false;
    }
}
} // namespace

// Puts two coordinates into one float: x as a whole number in steps of 5/4096, y as the fraction
// behind it. For x = 1 and y = 1, 0.2 * 4096 = 819.2 is rounded to 819, and adding 0.2 gives
// 819.2. Both inputs wrap at 5.
Vector2 GlyphTextCore::PackUV(float x, float y, float scale)
{
    // x has to be a whole number before y is added, or its own fraction would mix with y's.
    const double r = RoundAway(double(Remainder(x, 5.0f) / 5.0f) * 4096.0);
    return Vector2(float(r + double(Remainder(y, 5.0f) / 5.0f)), scale);
}

// Fills the record at m_characterCount, so its four corners and m_cached_GlyphInfo must be set
// before. The positions stay in layout space and uv2 is not written: AlignAndOutput does the shift
// and MapCharacterUVs the second channel.
void GlyphTextCore::SaveGlyphVertexInfo(float stylePadding, Color32 vertexColor)
{
    GT_CharacterInfo& r = m_textInfo.characterInfo[size_t(m_characterCount)];
    r.vertex_BL.position = r.bottomLeft;
    r.vertex_TL.position = r.topLeft;
    r.vertex_TR.position = r.topRight;
    r.vertex_BR.position = r.bottomRight;
    const uint8_t a = std::min(vertexColor.a, m_fontColor32.a);
    // The gradient colours only text that has the font's own RGB; text with another colour from a
    // tag keeps it unless the override flag is set.
    const bool sameRGB = m_htmlColor.r == m_fontColor32.r && m_htmlColor.g == m_fontColor32.g && m_htmlColor.b == m_fontColor32.b;
    if (m_enableVertexGradient && (m_overrideHtmlColors || sameRGB))
    {
        auto corner = [a](Color color) {
            Color32 c(color);
            c.a = a;
            return c;
        };
        r.vertex_BL.color = corner(m_fontColorGradient.bottomLeft);
        r.vertex_TL.color = corner(m_fontColorGradient.topLeft);
        r.vertex_TR.color = corner(m_fontColorGradient.topRight);
        r.vertex_BR.color = corner(m_fontColorGradient.bottomRight);
    }
    else
    {
        Color32 c = vertexColor;
        c.a = a;
        r.vertex_BL.color = r.vertex_TL.color = r.vertex_TR.color = r.vertex_BR.color = c;
    }
    const float b = m_policy.HasWeightProperty() ? stylePadding : 0;
    const GlyphInfo& g = *m_cached_GlyphInfo;
    const FaceInfo& face = *CurrentFont()->m_fontInfo;
    const float p = m_padding, W = face.AtlasWidth, H = face.AtlasHeight;
    const float left = (g.x - p - b) / W, right = (g.width + (b + (g.x + p))) / W;
    // Glyph rows count down from the top of the atlas while v counts up, hence the subtraction
    // from 1.
    const float bottom = 1 - (g.height + (b + (g.y + p))) / H, top = 1 - ((g.y - p) - b) / H;
    r.vertex_BL.uv = Vector2(left, bottom);
    r.vertex_TL.uv = Vector2(left, top);
    r.vertex_TR.uv = Vector2(right, top);
    r.vertex_BR.uv = Vector2(right, bottom);
    for (GT_Vertex* v : {&r.vertex_BL, &r.vertex_TL, &r.vertex_TR, &r.vertex_BR})
    {
        v->normal = Vector3(0, 0, -1);
        v->tangent = Vector4(-1, 0, 0, 1);
    }
}

// Needs the same preparation as SaveGlyphVertexInfo, but uses no gradient, and v is not flipped: y
// counts up from the sheet's lower edge.
void GlyphTextCore::SaveSpriteVertexInfo(Color32 vertexColor)
{
    GT_CharacterInfo& r = m_textInfo.characterInfo[size_t(m_characterCount)];
    // The picture's rectangle on its sheet, grown by the extra padding.
    const GlyphInfo& g = *m_cached_GlyphInfo;
    const float e = m_enableExtraPadding ? 4.0f : 0.0f;
    const float W = m_spriteSheetWidth > 0 ? m_spriteSheetWidth : 1, H = m_spriteSheetHeight > 0 ? m_spriteSheetHeight : 1;
    Color32 c = vertexColor;
    c.a = std::min(vertexColor.a, m_fontColor32.a);
    r.vertex_BL = GT_Vertex();
    r.vertex_TL = GT_Vertex();
    r.vertex_TR = GT_Vertex();
    r.vertex_BR = GT_Vertex();
    r.vertex_BL.position = r.bottomLeft;
    r.vertex_TL.position = r.topLeft;
    r.vertex_TR.position = r.topRight;
    r.vertex_BR.position = r.bottomRight;
    r.vertex_BL.color = r.vertex_TL.color = r.vertex_TR.color = r.vertex_BR.color = c;
    r.vertex_BL.uv = Vector2((g.x - e) / W, (g.y - e) / H);
    r.vertex_TL.uv = Vector2((g.x - e) / W, (g.y + e + g.height) / H);
    r.vertex_BR.uv = Vector2((g.x + e + g.width) / W, (g.y - e) / H);
    r.vertex_TR.uv = Vector2((g.x + e + g.width) / W, (g.y + e + g.height) / H);
    for (GT_Vertex* v : {&r.vertex_BL, &r.vertex_TL, &r.vertex_TR, &r.vertex_BR})
    {
        v->normal = Vector3(0, 0, -1);
        v->tangent = Vector4(-1, 0, 0, 1);
    }
}

// Draws one run as three quads cut from the underscore glyph: a left cap, a stretched middle and a
// right cap. index moves on by their 12 vertices, ready for the next run.
void GlyphTextCore::DrawUnderlineMesh(Vector3 start, Vector3 end, int32_t& index, Color32 underlineColor)
{
    if (m_cached_Underline_GlyphInfo == nullptr)
    {
        // The slots are skipped even without a glyph, because the caller still counts the run and
        // HandOver adds 12 vertices for each one.
        index += 12;
        return;
    }
    if (m_policy.VertexCapacity() < index + 12)
        m_policy.ResizeMeshBuffers((index + 12) / 4 + 12);
    const float y = std::min(start.y, end.y);
    const float fs = m_fontScale, p = m_padding;
    const GlyphInfo& u = *m_cached_Underline_GlyphInfo;
    const float L = end.x - start.x;
    // A cap is half the scaled glyph wide, or half the run if that is shorter. A glyph 20 wide at
    // scale 0.5 gives caps of 5 on a run of 100; a run of 6 gets two caps of 3 and a middle
    // without width.
    const float g = L < u.width * fs ? L * 0.5f : (u.width * 0.5f) * fs;
    const float low = y - fs * (u.height + p), high = y + fs * p;
    const FaceInfo& face = *m_fontAsset->m_fontInfo;
    const float W = face.AtlasWidth, H = face.AtlasHeight;
    const float uL = (u.x - p) / W, uM = ((u.x + p) + u.width * 0.5f) / W, uR = ((u.x + p) + u.width) / W;
    const float vB = 1 - ((p + u.y) + u.height) / H, vT = 1 - (u.y - p) / H;
    const float s = fs * m_policy.LossyScaleZ();
    const float xs = start.x, xe = end.x;
    const float edges[4] = {xs, xs + g, xe - g, xe};
    // The first row holds the left u of each quad, the second the right u. The middle quad samples
    // only a sliver around the glyph's centre, so stretching it does not smear the ends.
    const float us[2][3] = {{uL, uM + uM * -0.001f, uM}, {uM, uM + uM * 0.001f, uR}};
    for (int32_t q = 0; q < 3; ++q)
    {
        const float x0 = edges[q], x1 = edges[q + 1];
        const float z0 = q == 0 ? start.z : end.z, z1 = end.z;
        const float f0 = q == 0 ? 0 : Ratio(x0 - xs, L), f1 = q == 2 ? 1 : Ratio(x1 - xs, L);
        GT_Vertex bl, tl, tr, br;
        bl.position = Vector3(x0, low, z0);
        tl.position = Vector3(x0, high, z0);
        tr.position = Vector3(x1, high, z1);
        br.position = Vector3(x1, low, z1);
        bl.uv = Vector2(us[0][q], vB);
        tl.uv = Vector2(us[0][q], vT);
        tr.uv = Vector2(us[1][q], vT);
        br.uv = Vector2(us[1][q], vB);
        bl.uv2 = PackUV(f0, 0, s);
        tl.uv2 = PackUV(f0, 1, s);
        tr.uv2 = PackUV(f1, 1, s);
        br.uv2 = PackUV(f1, 0, s);
        bl.color = tl.color = tr.color = br.color = underlineColor;
        bl.normal = tl.normal = tr.normal = br.normal = Vector3(0, 0, -1);
        bl.tangent = tl.tangent = tr.tangent = br.tangent = Vector4(-1, 0, 0, 1);
        m_policy.WriteQuad(index + 4 * q, bl, tl, tr, br);
    }
    index += 12;
}

void GlyphTextCore::UpdateSDFScale(float prevScale, float newScale)
{
    if (prevScale == 0)
        return;
    m_policy.RescaleSecondChannel(newScale / prevScale);
}

// The anchor of the text in its rectangle, from the alignment's vertical part and the margins.
void GlyphTextCore::PlaceAnchor()
{
    // Corner 0 is used as bottom left and corner 1 as top left. The alignment value holds the
    // vertical choice in its quotient by 4 and the horizontal one in its remainder, so 6 means
    // middle and right.
    const Vector3* C = m_rectCorners;
    const float l = m_margin.x, t = m_margin.y, b = m_margin.w;
    const bool page = m_overflowMode == TextOverflowModes::Page;
    const GT_PageInfo& P = m_textInfo.pageInfo[size_t(std::clamp(m_pageToDisplay, 0, 15))];
    const float A = page ? P.ascender : m_maxAscender;
    const float D = page ? P.descender : m_maxDescender;
    const Vector3 middle = (C[0] + C[1]) * 0.5f;
    // For the middle, an ascender of 30 and a descender of -10 without margins give -(30 - 10) / 2
    // = -10, which centres that span. Case 3 puts the baseline itself on the middle, and the
    // default centres the mesh extents in place of the line metrics.
    switch (int32_t(m_textAlignment) / 4)
    {
        case 0: m_anchorOffset = C[1] + Vector3(l, -A - t, 0); break;
        case 1: m_anchorOffset = middle + Vector3(l, -(t + A + D - b) / 2, 0); break;
        case 2: m_anchorOffset = C[0] + Vector3(l, b - D, 0); break;
        case 3: m_anchorOffset = middle + Vector3(l, 0, 0); break;
        default: m_anchorOffset = middle + Vector3(l, -(t + m_meshExtents.max.y + m_meshExtents.min.y - b) / 2, 0); break;
    }
}

// The character's horizontal offset from its line's alignment; a justified line spreads its gap over
// its spaces and characters as they pass, so the offset carries from one character to the next.
void GlyphTextCore::Justify(Vector3& justification, const GT_CharacterInfo& R, const GT_LineInfo& L, int32_t k, bool newLine) const
{
    const auto& chars = m_textInfo.characterInfo;
    const Vector3* C = m_rectCorners;
    const float l = m_margin.x, rm = m_margin.z;
    const int32_t count = m_characterCount;
    switch (int32_t(L.alignment) % 4)
    {
        case 0: justification = Vector3(0, 0, 0); break;
        case 1: justification = Vector3(m_marginWidth / 2 - L.maxAdvance / 2, 0, 0); break;
        case 2: justification = Vector3(m_marginWidth - L.maxAdvance, 0, 0); break;
        default:
        {
            const char16_t last = chars[size_t(std::clamp(L.lastCharacterIndex, 0, count - 1))].character;
            // Only lines broken by wrapping are spread: they end in white space that is no control
            // character. A line ended by a newline, and the text's last line, stay at the left.
            const bool spread = IsWhiteSpace(last) && !IsControl(last) && R.lineNumber < m_lineNumber;
            if (!spread)
            {
                justification = Vector3(0, 0, 0);
                break;
            }
            if (k == 0 || newLine)
            {
                justification = Vector3(0, 0, 0);
                break;
            }
            // With a gap of 60, a ratio of 0.4, 24 characters and 4 spaces, each space adds 36 / 3
            // = 12 and each other character 24 / 19, about 1.26. The line's closing space and its
            // first character are left out of the shares, hence both subtractions of 1.
            const float gap = (C[3].x - rm) - (C[0].x + l) - L.maxAdvance;
            // A line whose only space ends it gets no spread over spaces (the share divided by 0).
            if (R.character == u' ' || R.character == u'\t')
                justification.x += Ratio(gap * (1 - m_wordWrappingRatios), float(L.spaceCount - 1));
            else
                justification.x += Ratio(gap * m_wordWrappingRatios, float(L.characterCount - L.spaceCount - 1));
            break;
        }
    }
}

// The character's second texture channel: its texture mapping across the character, line or paragraph,
// packed with its scale (negative when bold).
void GlyphTextCore::MapCharacterUVs(GT_CharacterInfo& R, const GT_LineInfo& L, float justificationX, float packFactor)
{
    // Must run before the anchor is added to the vertices: they are compared here with mesh and
    // line extents that are still in layout space.
    const Vector2 extentSize(m_meshExtents.max.x - m_meshExtents.min.x, m_meshExtents.max.y - m_meshExtents.min.y);
    const float x0 = m_uvOffset.x + Remainder(m_uvLineOffset * float(R.lineNumber), 1.0f);
    const float y0 = m_uvOffset.y;
    const Vector3 bl = R.vertex_BL.position, tr = R.vertex_TR.position;
    auto vertical = [&](float y, bool top) {
        // The default branch stands for MatchAspect. It is reached only from horizontal's own
        // default, when each direction is set to follow the other; the plain 0 to 1 breaks that
        // circle.
        switch (m_verticalMapping)
        {
            case TextureMappingOptions::Character: return y0 + (top ? 1.0f : 0.0f);
            case TextureMappingOptions::Line:
                return y0 + Ratio(y - L.lineExtents.min.y, L.lineExtents.max.y - L.lineExtents.min.y);
            case TextureMappingOptions::Paragraph: return y0 + Ratio(y - m_meshExtents.min.y, extentSize.y);
            default: return top ? 1.0f : 0.0f;
        }
    };
    auto horizontal = [&](float x, bool right) {
        switch (m_horizontalMapping)
        {
            case TextureMappingOptions::Character: return m_uvOffset.x + (right ? 1.0f : 0.0f);
            case TextureMappingOptions::Line:
                if (m_textAlignment == TextAlignmentOptions::Justified)
                    return x0 + Ratio(x + justificationX - m_meshExtents.min.x, extentSize.x);
                return x0 + Ratio(x - L.lineExtents.min.x, L.lineExtents.max.x - L.lineExtents.min.x);
            case TextureMappingOptions::Paragraph:
                return x0 + Ratio(x + justificationX - m_meshExtents.min.x, extentSize.x);
            default:
            {
                if (m_verticalMapping == TextureMappingOptions::MatchAspect)
                    Log(matchAspectConflictMessage);
                // The width follows from the mapped height: a height of 1 and an aspect ratio of
                // 0.6 give a half of 0.3, so without an offset u runs from 0.2 to 0.8.
                const float vb = vertical(bl.y, false), vt = vertical(tr.y, true);
                const float half = (vt - vb) * R.aspectRatio / 2;
                return x0 + 0.5f + (right ? half : -half);
            }
        }
    };
    float u = horizontal(bl.x, false), u2 = horizontal(tr.x, true);
    float v, v2;
    if (m_verticalMapping == TextureMappingOptions::MatchAspect)
    {
        const float half = Ratio(u2 - u, R.aspectRatio) / 2;
        v = y0 + 0.5f - half;
        v2 = y0 + 0.5f + half;
    }
    else
    {
        v = vertical(bl.y, false);
        v2 = vertical(tr.y, true);
    }
    float scale = R.scale * ((R.style & kStyleBold) != 0 ? -1.0f : 1.0f) * packFactor;
    // Both corners lose the whole part of the lower left one, so 3.25 to 3.75 becomes 0.25 to
    // 0.75. The span is kept and the values stay small for PackUV's wrap.
    const float fu = std::floor(u), fv = std::floor(v);
    R.vertex_BL.uv2 = PackUV(u - fu, v - fv, scale);
    R.vertex_TL.uv2 = PackUV(u - fu, v2 - fv, scale);
    R.vertex_TR.uv2 = PackUV(u2 - fu, v2 - fv, scale);
    R.vertex_BR.uv2 = PackUV(u2 - fu, v - fv, scale);
}

// The vertices of the characters and the rules' strips to the policy, within what the canvas takes.
void GlyphTextCore::HandOver(int32_t vertexIndex, int32_t runs)
{
    if (m_renderMode == TextRenderFlags::Render)
    {
        int32_t vertices = vertexIndex + 12 * runs;
        if (!m_world && vertices > kMaxCanvasVertices)
        {
            // The canvas renderer refuses more; the first quads still show.
            vertices = (kMaxCanvasVertices / 4) * 4;
            if (!m_warnedVertexLimit)
                Log(vertexLimitMessage, true);
            m_warnedVertexLimit = true;
        }
        m_policy.HandOver(vertices);
        m_handedVertexCount = vertices;
        if (m_spriteCount > 0)
            m_policy.DrawSprites(m_spriteCount);
    }
}

// Last stage of a generation, done in one pass over the laid-out characters. For each one it finds
// the justification, maps uv2, shifts and writes the quad, and moves the record into container
// space; only then come line extents and rules, which read the moved values. HandOver passes the
// result on at the end.
void GlyphTextCore::AlignAndOutput()
{
    auto& chars = m_textInfo.characterInfo;
    auto& lines = m_textInfo.lineInfo;
    const FaceInfo& face = *m_fontAsset->m_fontInfo;
    const bool page = m_overflowMode == TextOverflowModes::Page;
    PlaceAnchor();
    std::fill(std::begin(m_meshAllocCount), std::end(m_meshAllocCount), 0);
    if (m_cached_Underline_GlyphInfo == nullptr)
        m_cached_Underline_GlyphInfo = m_fontAsset->FindGlyph('_');

    const float packFactor = m_policy.PackedScaleFactor();
    Vector3 justification(0, 0, 0);
    int32_t previousLine = 0, vertexIndex = 0, spriteVertexIndex = 0;
    // Strips are written while characters are still passing, so they start behind the room for the
    // character quads. m_visibleCharacterCount has to match the quads the loop writes, as HandOver
    // counts vertexIndex plus 12 per run from the front.
    int32_t stripIndex = 4 * m_visibleCharacterCount;
    RuleRun underline, strike;
    Color32 runColor(255, 255, 255, 127);
    int32_t runs = 0;
    WordScan words;
    const int32_t count = m_characterCount;
    const Vector2 extentSize(m_meshExtents.max.x - m_meshExtents.min.x, m_meshExtents.max.y - m_meshExtents.min.y);

    auto lineHeightAt = [&](const GT_CharacterInfo& c) { return c.baseLine + face.Underline * m_fontScale; };
    auto strikeHeightAt = [&](const GT_CharacterInfo& c) {
        return c.baseLine + (face.Ascender + face.Descender) / 2 * m_fontScale;
    };
    auto drawRun = [&](Vector3 start, Vector3 end) {
        DrawUnderlineMesh(start, end, stripIndex, runColor);
        ++runs;
    };

    for (int32_t k = 0; k < count; ++k)
    {
        GT_CharacterInfo& R = chars[size_t(k)];
        GT_LineInfo& L = lines[size_t(R.lineNumber)];
        const bool newLine = k > 0 && R.lineNumber != previousLine;
        Justify(justification, R, L, k, newLine);
        const Vector3 O = m_anchorOffset + justification;

        if (R.isVisible)
        {
            if (R.type == GT_CharacterType::Character)
                MapCharacterUVs(R, L, justification.x, packFactor);
            const bool shown = (m_maxVisibleCharacters == -1 || k < m_maxVisibleCharacters) &&
                               (m_maxVisibleLines == -1 || R.lineNumber < m_maxVisibleLines) &&
                               (!page || R.pageNumber == m_pageToDisplay);
            // A hidden character is collapsed to a point but still written, so later quads keep
            // their indices and the vertex count does not change as more text is revealed.
            for (GT_Vertex* vertex : {&R.vertex_BL, &R.vertex_TL, &R.vertex_TR, &R.vertex_BR})
                vertex->position = shown ? vertex->position + O : Vector3(0, 0, 0);
            if (R.type == GT_CharacterType::Character)
            {
                R.vertexIndex = vertexIndex;
                m_policy.WriteQuad(vertexIndex, R.vertex_BL, R.vertex_TL, R.vertex_TR, R.vertex_BR);
                vertexIndex += 4;
            }
            else
            {
                R.vertexIndex = spriteVertexIndex;
                m_policy.WriteSpriteQuad(spriteVertexIndex, R.vertex_BL, R.vertex_TL, R.vertex_TR, R.vertex_BR);
                spriteVertexIndex += 4;
            }
        }
        // From here on the record is in container space. closeLine and StepRule read it for this
        // and earlier characters, so the shift has to come before them.
        R.bottomLeft = R.bottomLeft + O;
        R.topRight = R.topRight + O;
        R.topLine += O.y;
        R.baseLine += O.y;
        R.bottomLine += O.y;

        // line metrics in container space
        L.ascender = std::max(L.ascender, R.topLine);
        L.descender = std::min(L.descender, R.bottomLine);
        // Rewrites a line's extents from the moved characters. It waits until the line is
        // complete, because Line mapping still reads the former extents for each of its
        // characters.
        auto closeLine = [&](GT_LineInfo& line) {
            line.lineExtents.min = Vector2(chars[size_t(std::max(0, line.firstCharacterIndex))].bottomLeft.x, line.descender);
            line.lineExtents.max = Vector2(chars[size_t(std::max(0, line.lastVisibleCharacterIndex))].topRight.x, line.ascender);
        };
        if (newLine)
            closeLine(lines[size_t(previousLine)]);
        if (k == count - 1)
            closeLine(L);

        // words
        words.Step(R.character, k, count, L, m_textInfo.wordInfo);

        // underline and strikethrough
        StepRule(underline, kStyleUnderline, chars, k, count, L, lineHeightAt, runColor, drawRun);
        StepRule(strike, kStyleStrikethrough, chars, k, count, L, strikeHeightAt, runColor, drawRun);
        previousLine = R.lineNumber;
    }

    m_textInfo.characterCount = m_characterCount;
    m_textInfo.spriteCount = m_spriteCount;
    m_textInfo.lineCount = count > 0 ? chars[size_t(count - 1)].lineNumber + 1 : 0;
    m_textInfo.wordCount = words.count != 0 ? words.count : 1;
    m_textInfo.pageCount = m_pageNumber;

    HandOver(vertexIndex, runs);
    const Vector3 lastOffset = m_anchorOffset + justification;
    m_boundsCenter = Vector3((m_meshExtents.min.x + m_meshExtents.max.x) / 2, (m_meshExtents.min.y + m_meshExtents.max.y) / 2, 0) + lastOffset;
    m_boundsSize = Vector3(extentSize.x, extentSize.y, 0);
}
} // namespace GlyphKit
