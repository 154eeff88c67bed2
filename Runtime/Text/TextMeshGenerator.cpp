#include "Runtime/Text/TextMeshGenerator.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/RichText.h"

namespace
{
constexpr int kMaxMaterials = 8;

float Round(float v) { return std::floor(v + 0.5f); }

struct Format
{
    int style;
    ColorRGBA32 color;
    int size;
    int material;
};

// Per-character working arrays of a run, kept between runs so a layout allocates nothing once warm.
struct LayoutScratch
{
    std::vector<int> charSize; // the size a glyph was laid out at
    std::vector<float> penAfter;
    std::vector<uint8_t> isGlyph;
    std::vector<TextFormatChange> changes;
    std::vector<Format> stack;
    std::vector<uint16_t> indices[8];
};

// One layout run over a text.
class LayoutRun
{
public:
    LayoutRun(const uint16_t* text, int length, const TextGenerationSettings& settings, TextGeneratorOutput& out,
              LayoutScratch& scratch)
        : m_Text(text), m_Length(std::min(length, TextMeshGenerator::kMaxCharacters)), m_Settings(settings), m_Out(out),
          m_Font(*settings.font), m_Changes(scratch.changes), m_Stack(scratch.stack), m_CharSize(scratch.charSize),
          m_PenAfter(scratch.penAfter), m_IsGlyph(scratch.isGlyph), m_Scratch(scratch)
    {
    }

    // Lays the text out. With checkGlyphs, glyphs a dynamic font lacks are only noted (NeedsGlyphs): the
    // caller caches them and lays the text out again; this saves a walk over the text when all are there.
    void Run(bool checkGlyphs);
    bool NeedsGlyphs() const { return m_MissingGlyphs; }

private:
    // The run's steps: the output's slots, the format changes and their index lists, the space and tab
    // widths, the walk over the characters, and the block's alignment.
    void PrepareOutput(size_t slots);
    void PrepareChanges();
    void MeasureSpaceAndTab(int baseSize);
    int LayOutCharacters();
    void AlignBlock();
    int ScaledSize(int size) const
    {
        const float scaled = Round(float(size) * m_Settings.sizeScale);
        // Kept within int (a scale or a tag's size may be of any value; NaN makes 0).
        return size == 0 || !(scaled == scaled) ? 0 : int(std::clamp(scaled, -1073741824.0f, 1073741824.0f));
    }
    int EffectiveSize(int size) const { return size != 0 ? size : m_Font.GetFontSize(); }
    float LineHeightFor(int size)
    {
        if (size != m_CachedSize)
        {
            m_CachedSize = size;
            const float height = m_Font.GetLineSpacing(size) * m_Settings.lineSpacing;
            m_CachedHeight = m_Settings.pixelCorrect ? Round(height) : height;
            const int fontSize = m_Font.GetFontSize();
            m_CachedAscent = fontSize > 0 && size > 0 ? m_Font.GetAscent() * float(size) / float(fontSize) : m_Font.GetAscent();
        }
        return m_CachedHeight;
    }
    float AscentFor(int size)
    {
        LineHeightFor(size);
        return m_CachedAscent;
    }
    // A glyph joins the current line's measures.
    void NoteGlyph(int index, int size)
    {
        m_SizeOf[size_t(index)] = size;
        m_Glyph[size_t(index)] = 1;
        m_Pen[size_t(index)] = m_PenX;
        m_LineWidth = std::max(m_LineWidth, m_PenX);
        m_LineHeight = std::max(m_LineHeight, LineHeightFor(size));
        m_LineAscent = std::max(m_LineAscent, AscentFor(size));
        m_LineHasGlyph = true;
    }
    // The measures of the glyphs in [from, to), as the current line's.
    void MeasureLine(int from, int to)
    {
        m_LineWidth = m_LineHeight = m_LineAscent = 0;
        m_LineHasGlyph = false;
        for (int i = from; i < to; ++i)
            if (m_Glyph[size_t(i)])
            {
                m_LineWidth = std::max(m_LineWidth, m_Pen[size_t(i)]);
                m_LineHeight = std::max(m_LineHeight, LineHeightFor(m_SizeOf[size_t(i)]));
                m_LineAscent = std::max(m_LineAscent, AscentFor(m_SizeOf[size_t(i)]));
                m_LineHasGlyph = true;
            }
    }
    // Indices go into the scratch lists (room for every character) and are copied out at the end.
    void AddQuadIndices(int material, int index)
    {
        const size_t list = size_t(std::clamp(material, 0, kMaxMaterials - 1));
        const uint16_t n = uint16_t(index * 4);
        uint16_t* out = m_Indices[list] + m_IndexCounts[list];
        m_IndexCounts[list] += 6;
        out[0] = uint16_t(n + 1), out[1] = uint16_t(n + 2), out[2] = n;
        out[3] = uint16_t(n + 2), out[4] = uint16_t(n + 3), out[5] = n;
    }
    void ApplyChanges(int& pos);
    void EmptyQuad(int index);
    void Glyph(int index);
    void FinishLine(int end, int next);
    bool WrapBefore(int index);
    void RemoveQuadsFrom(int index);
    void Shift(int from, int to, float dx, float dy, bool cursors);
    bool NextLineFits(float height);

    const uint16_t* m_Text;
    int m_Length;
    const TextGenerationSettings& m_Settings;
    TextGeneratorOutput& m_Out;
    Font& m_Font;
    std::vector<TextFormatChange>& m_Changes;
    size_t m_NextChange = 0;
    std::vector<Format>& m_Stack;
    std::vector<int>& m_CharSize;
    std::vector<float>& m_PenAfter;
    std::vector<uint8_t>& m_IsGlyph;
    LayoutScratch& m_Scratch;
    // The arrays' storage, taken once their sizes are set (the hot loop writes through these).
    TextVertex* m_V = nullptr;
    Vector2f* m_Cursors = nullptr;
    float* m_Advances = nullptr;
    int* m_SizeOf = nullptr;
    float* m_Pen = nullptr;
    uint8_t* m_Glyph = nullptr;
    uint16_t* m_Indices[kMaxMaterials] = {};
    size_t m_IndexCounts[kMaxMaterials] = {};
    int m_CachedSize = -1;
    float m_CachedHeight = 0, m_CachedAscent = 0;
    float m_LineWidth = 0, m_LineHeight = 0, m_LineAscent = 0;
    bool m_LineHasGlyph = false;
    // The line's measures where its current word starts: what a wrap before that word keeps.
    float m_WordLineWidth = 0, m_WordLineHeight = 0, m_WordLineAscent = 0;
    bool m_WordLineHasGlyph = false;
    void StartWord(int index)
    {
        m_WordStart = index;
        m_WordLineWidth = m_LineWidth;
        m_WordLineHeight = m_LineHeight;
        m_WordLineAscent = m_LineAscent;
        m_WordLineHasGlyph = m_LineHasGlyph;
    }
    float m_TabWidth = 0;
    float m_SpaceWidth = 0;
    float m_PenX = 0;
    int m_LineStart = 0; // between the pen and the line's top: a paired load of both would stall
    float m_LineTop = 0;
    int m_WordStart = 0;
    bool m_Stopped = false;
    bool m_CheckGlyphs = false;
    bool m_MissingGlyphs = false;
    int m_Frame = 0;
};

void LayoutRun::EmptyQuad(int index)
{
    TextVertex* quad = &m_V[size_t(index) * 4];
    for (int i = 0; i < 4; ++i)
        quad[i] = TextVertex{Vector3f(m_PenX, m_LineTop, 0), m_Stack.back().color, Vector2f(0, 0)};
    m_Glyph[size_t(index)] = 0;
    m_Advances[size_t(index)] = 0;
}

void LayoutRun::ApplyChanges(int& pos)
{
    while (m_NextChange < m_Changes.size() && m_Changes[m_NextChange].start <= pos)
    {
        const TextFormatChange& change = m_Changes[m_NextChange++];
        const int end = std::min(m_Length, pos + change.length);
        for (int i = pos; i < end; ++i)
        {
            m_Cursors[size_t(i)] = Vector2f(m_PenX, m_LineTop);
            EmptyQuad(i);
        }
        if (change.flags & kFormatClosing)
        {
            if (m_Stack.size() > 1)
                m_Stack.pop_back();
        }
        else
        {
            Format format = m_Stack.back();
            if (change.flags & kFormatBold)
                format.style |= kFontStyleBold;
            if (change.flags & kFormatItalic)
                format.style |= kFontStyleItalic;
            if (change.flags & kFormatColor)
                format.color = change.color;
            if (change.flags & kFormatSize)
                format.size = change.size;
            if (change.flags & kFormatMaterial)
                format.material = change.material;
            m_Stack.push_back(format);
            if ((change.flags & kFormatQuad) && pos < m_Length)
            {
                // An inline image: as tall as the ascent at the size, as wide as its rectangle's aspect.
                const int size = EffectiveSize(format.size);
                const float height = m_Font.GetFontSize() > 0 ? float(size) / float(m_Font.GetFontSize()) * m_Font.GetAscent()
                                                               : m_Font.GetAscent();
                float width = change.quadRect.height != 0 ? height * change.quadRect.width / change.quadRect.height : 0;
                if (m_Settings.pixelCorrect)
                    width = Round(width);
                TextVertex* quad = &m_V[size_t(pos) * 4];
                const Rectf& r = change.quadRect;
                const float x0 = m_PenX, x1 = m_PenX + width, y0 = m_LineTop, y1 = m_LineTop + height;
                quad[0] = TextVertex{Vector3f(x0, y0, 0), format.color, Vector2f(r.x, r.y + r.height)};
                quad[1] = TextVertex{Vector3f(x1, y0, 0), format.color, Vector2f(r.x + r.width, r.y + r.height)};
                quad[2] = TextVertex{Vector3f(x1, y1, 0), format.color, Vector2f(r.x + r.width, r.y)};
                quad[3] = TextVertex{Vector3f(x0, y1, 0), format.color, Vector2f(r.x, r.y)};
                AddQuadIndices(format.material, pos);
                m_PenX += width;
                m_Advances[size_t(pos)] = width;
                NoteGlyph(pos, size);
            }
        }
        pos += change.length;
    }
}

void LayoutRun::Shift(int from, int to, float dx, float dy, bool cursors)
{
    if (dx == 0 && dy == 0)
        return;
    for (int i = from; i < to; ++i)
    {
        for (int v = 0; v < 4; ++v)
        {
            m_V[size_t(i) * 4 + v].position.x += dx;
            m_V[size_t(i) * 4 + v].position.y += dy;
        }
        if (cursors)
        {
            m_Cursors[size_t(i)].x += dx;
            m_Cursors[size_t(i)].y += dy;
        }
        m_Pen[size_t(i)] += dx;
    }
}

bool LayoutRun::NextLineFits(float height)
{
    const float available = m_Settings.availableHeight;
    if (available <= 0 || m_LineTop + height <= available)
        return true;
    m_Out.fits = false;
    return m_Settings.verticalOverflow;
}

// Finishes the line of [m_LineStart, end) (end included in the moves when it is a line break) and starts
// the next one at next.
// The current line's measures are those of its glyphs so far (a wrap measures the part it keeps first).
void LayoutRun::FinishLine(int end, int next)
{
    float width = m_LineWidth, height = m_LineHeight, ascent = m_LineAscent;
    if (!m_LineHasGlyph)
    {
        height = LineHeightFor(EffectiveSize(m_Stack.back().size));
        ascent = m_Font.GetAscent();
    }
    float dx = 0;
    if (m_Settings.alignment == 1)
        dx = m_Settings.pixelCorrect ? Round(-width / 2) : -width / 2;
    else if (m_Settings.alignment == 2)
        dx = -width;
    const int moveEnd = std::min(next, m_Length + 1);
    Shift(m_LineStart, moveEnd, dx, 0, true);
    // Glyphs of larger text on the line push its baseline down.
    const float lower = ascent - m_Font.GetAscent();
    if (lower != 0)
        for (int i = m_LineStart; i < end; ++i)
            if (m_Glyph[size_t(i)])
                for (int v = 0; v < 4; ++v)
                    m_V[size_t(i) * 4 + v].position.y += lower;
    m_Out.lines.push_back(TextLineInfo{m_LineStart, height});
    m_Out.width = std::max(m_Out.width, width);
    m_Out.height += height;
    m_LineTop += height;
    m_PenX = 0;
    m_LineStart = next;
    m_WordStart = next;
    m_LineWidth = m_LineHeight = m_LineAscent = 0;
    m_LineHasGlyph = false;
}

void LayoutRun::RemoveQuadsFrom(int index)
{
    for (int i = index; i <= m_Length; ++i)
    {
        m_Cursors[size_t(i)] = Vector2f(m_PenX, m_LineTop);
        m_Advances[size_t(i)] = 0;
    }
    for (size_t list = 0; list < m_Out.indices.size(); ++list)
        while (m_IndexCounts[list] > 0 && int(m_Indices[list][m_IndexCounts[list] - 1]) / 4 >= index)
            m_IndexCounts[list] -= 6;
    for (int i = index; i <= m_Length; ++i)
    {
        m_Glyph[size_t(i)] = 0;
        for (int v = 0; v < 4; ++v)
            m_V[size_t(i) * 4 + v] = TextVertex{Vector3f(0, 0, 0), ColorRGBA32(0, 0, 0, 0), Vector2f(0, 0)};
    }
}

// The character at index passes the wrap width: its line ends before its word, which moves to the next
// line (or before the character itself when its word began the line). False when the run stops.
bool LayoutRun::WrapBefore(int index)
{
    const int breakAt = m_WordStart > m_LineStart ? m_WordStart : index;
    const float moveX = m_Cursors[size_t(breakAt)].x;
    const float lineTop = m_LineTop, pen = m_PenX;
    if (breakAt < index)
    {
        m_LineWidth = m_WordLineWidth;
        m_LineHeight = m_WordLineHeight;
        m_LineAscent = m_WordLineAscent;
        m_LineHasGlyph = m_WordLineHasGlyph;
    }
    FinishLine(breakAt, breakAt);
    if (!NextLineFits(LineHeightFor(EffectiveSize(m_Stack.back().size))))
    {
        RemoveQuadsFrom(breakAt);
        m_Stopped = true;
        return false;
    }
    // The word so far moves to the start of the new line.
    Shift(breakAt, index, -moveX, m_LineTop - lineTop, true);
    m_PenX = pen - moveX;
    m_LineStart = breakAt;
    m_WordStart = breakAt;
    MeasureLine(breakAt, index);
    return true;
}

void LayoutRun::Glyph(int index)
{
    const Format& format = m_Stack.back();
    const int size = EffectiveSize(format.size);
    const int code = m_Text[index];
    static const CharacterInfo kNone;
    const CharacterInfo* info = nullptr;
    if (m_CheckGlyphs)
    {
        info = m_Font.FindCachedCharacter(code, size, format.style, m_Frame);
        m_MissingGlyphs |= info == nullptr && code >= 32;
    }
    else
        info = m_Font.FindCharacter(code, size, format.style);
    if (info == nullptr)
        info = &kNone;
    const Rectf vert = info->vert, uv = info->uv;
    const bool flipped = info->flipped;
    float advance = m_Font.GetKerning() * info->width;
    if (m_Settings.pixelCorrect)
        advance = Round(advance);
    const Font::KerningValues& kerning = m_Font.GetKerningValues();
    if (!kerning.empty() && index > 0)
    {
        const std::pair<uint16_t, uint16_t> key(m_Text[index - 1], uint16_t(code));
        auto it = std::lower_bound(kerning.begin(), kerning.end(), key,
                                   [](const Font::KerningPair& pair, const std::pair<uint16_t, uint16_t>& k) { return pair.first < k; });
        if (it != kerning.end() && it->first == key)
            m_PenX += it->second * (m_Font.GetFontSize() > 0 ? float(size) / float(m_Font.GetFontSize()) : 1.0f);
    }

    float x0 = m_PenX + vert.x;
    const float right = x0 + vert.width;
    if (m_Settings.wrapWidth > 0 && right > m_Settings.wrapWidth)
    {
        // At least one character stays on every line, however narrow the wrap width.
        if (index == m_LineStart)
            m_Out.fits = false;
        else
        {
            if (!WrapBefore(index))
                return;
            x0 = m_PenX + vert.x;
        }
    }
    float y0 = m_LineTop - vert.y;
    if (m_Settings.pixelCorrect)
    {
        x0 = Round(x0);
        y0 = Round(y0);
    }
    const float x1 = x0 + vert.width, y1 = y0 - vert.height;
    const float u0 = uv.x, u1 = uv.x + uv.width, vTop = uv.y + uv.height, vBottom = uv.y;
    TextVertex* quad = &m_V[size_t(index) * 4];
    const ColorRGBA32 color = format.color;
    if (!flipped)
    {
        quad[0] = TextVertex{Vector3f(x0, y0, 0), color, Vector2f(u0, vTop)};
        quad[1] = TextVertex{Vector3f(x1, y0, 0), color, Vector2f(u1, vTop)};
        quad[2] = TextVertex{Vector3f(x1, y1, 0), color, Vector2f(u1, vBottom)};
        quad[3] = TextVertex{Vector3f(x0, y1, 0), color, Vector2f(u0, vBottom)};
    }
    else
    {
        // Stored turned: the glyph's rows run along the texture's columns.
        quad[0] = TextVertex{Vector3f(x0, y0, 0), color, Vector2f(u1, vBottom)};
        quad[1] = TextVertex{Vector3f(x1, y0, 0), color, Vector2f(u1, vTop)};
        quad[2] = TextVertex{Vector3f(x1, y1, 0), color, Vector2f(u0, vTop)};
        quad[3] = TextVertex{Vector3f(x0, y1, 0), color, Vector2f(u0, vBottom)};
    }
    AddQuadIndices(format.material, index);
    m_Advances[size_t(index)] = advance;
    m_PenX += advance;
    NoteGlyph(index, size);
}

void LayoutRun::Run(bool checkGlyphs)
{
    m_CheckGlyphs = checkGlyphs && m_Font.IsDynamic();
    m_Frame = Font::CurrentFrame();
    const size_t slots = size_t(m_Length) + 1;
    PrepareOutput(slots);
    PrepareChanges();
    const int baseSize = m_Settings.fontSize;
    m_Stack.assign(1, Format{m_Settings.fontStyle, m_Settings.color, baseSize, 0});
    MeasureSpaceAndTab(baseSize);
    NextLineFits(LineHeightFor(EffectiveSize(baseSize))); // a first line too tall is still laid out
    const int pos = LayOutCharacters();
    if (!m_Stopped && pos < int(slots))
        RemoveQuadsFrom(pos);
    for (size_t list = 0; list < m_Out.indices.size(); ++list)
        m_Out.indices[list].assign(m_Indices[list], m_Indices[list] + m_IndexCounts[list]);
    AlignBlock();
}

void LayoutRun::PrepareOutput(size_t slots)
{
    // Every slot is written as the run passes it; what a stopped run leaves is zeroed at the end.
    m_Out.vertices.resize(slots * 4);
    m_Out.cursorPositions.resize(slots);
    m_Out.advances.resize(slots);
    m_Out.lines.clear();
    m_Out.width = m_Out.height = m_Out.blockX = 0;
    m_Out.fits = true;
    m_CharSize.resize(slots);
    m_PenAfter.resize(slots);
    m_IsGlyph.resize(slots);
    m_V = m_Out.vertices.data();
    m_Cursors = m_Out.cursorPositions.data();
    m_Advances = m_Out.advances.data();
    m_SizeOf = m_CharSize.data();
    m_Pen = m_PenAfter.data();
    m_Glyph = m_IsGlyph.data();
}

void LayoutRun::PrepareChanges()
{
    m_Changes.clear();
    if (m_Settings.richText)
        m_Changes = ParseRichText(m_Text, m_Length);
    int materials = 1;
    // Sizes of tags scale like the font size (the glyph cache reads the same list).
    for (TextFormatChange& change : m_Changes)
        if (change.flags & kFormatSize)
            change.size = ScaledSize(change.size);
    for (TextFormatChange& change : m_Changes)
        if (change.flags & kFormatMaterial)
        {
            if (change.material >= kMaxMaterials || change.material < 0)
            {
                ZANTH_LOG_WARNING("Only %d materials are allowed per TextMesh.", kMaxMaterials);
                change.material = 0;
            }
            materials = std::max(materials, change.material + 1);
        }
    m_Out.indices.resize(size_t(materials));
    for (int list = 0; list < materials; ++list)
    {
        std::vector<uint16_t>& room = m_Scratch.indices[list];
        if (room.size() < size_t(m_Length) * 6 + 6)
            room.resize(size_t(m_Length) * 6 + 6);
        m_Indices[list] = room.data();
    }
}

void LayoutRun::MeasureSpaceAndTab(int baseSize)
{
    if (m_CheckGlyphs && !m_Font.HasCharacterCachedAt(' ', EffectiveSize(baseSize), m_Settings.fontStyle, m_Frame))
        m_MissingGlyphs = true;
    m_SpaceWidth = m_Font.GetCharacterWidth(' ', EffectiveSize(baseSize), m_Settings.fontStyle);
    if (m_Settings.pixelCorrect)
        m_SpaceWidth = Round(m_SpaceWidth);
    // Truncated as a float: a font's widths come from files and may be of any size.
    m_TabWidth = std::trunc((m_SpaceWidth != 0 ? m_SpaceWidth : 4.0f) * m_Settings.tabSize);
    if (!(m_TabWidth >= 1))
        m_TabWidth = 1;
}

// Returns the position the walk stopped at.
int LayoutRun::LayOutCharacters()
{
    int pos = 0;
    int nextChangeStart = m_Changes.empty() ? INT_MAX : m_Changes.front().start;
    while (pos <= m_Length && !m_Stopped)
    {
        if (pos >= nextChangeStart)
        {
            ApplyChanges(pos);
            nextChangeStart = m_NextChange < m_Changes.size() ? m_Changes[m_NextChange].start : INT_MAX;
            if (pos > m_Length)
                break;
        }
        m_Cursors[size_t(pos)].x = m_PenX;
        m_Cursors[size_t(pos)].y = m_LineTop;
        const uint16_t code = pos < m_Length ? m_Text[pos] : uint16_t('\n');
        bool lineBreak = code == '\n';
        if (code == '\t')
        {
            const float next = (std::floor(m_PenX / m_TabWidth) + 1) * m_TabWidth;
            if (m_Settings.wrapWidth > 0 && next >= m_Settings.wrapWidth)
                lineBreak = true;
            else
            {
                EmptyQuad(pos);
                m_PenX = next;
                StartWord(pos + 1);
            }
        }
        if (lineBreak)
        {
            EmptyQuad(pos);
            FinishLine(pos, pos + 1);
            if (pos < m_Length && !NextLineFits(LineHeightFor(EffectiveSize(m_Stack.back().size))))
            {
                ++pos;
                break;
            }
        }
        else if (code == ' ')
        {
            EmptyQuad(pos);
            m_PenX += m_SpaceWidth;
            StartWord(pos + 1);
        }
        else if (code != '\t')
            Glyph(pos);
        ++pos;
    }
    return pos;
}

void LayoutRun::AlignBlock()
{
    if (m_Settings.alignment == 1)
        m_Out.blockX = m_Settings.pixelCorrect ? Round(-m_Out.width / 2) : -m_Out.width / 2;
    else if (m_Settings.alignment == 2)
        m_Out.blockX = -m_Out.width;
    if (m_Settings.pixelCorrect)
    {
        m_Out.width = Round(m_Out.width);
        m_Out.height = Round(m_Out.height);
    }
}
} // namespace

void TextMeshGenerator::Generate(const uint16_t* text, int length, const TextGenerationSettings& settings,
                                 TextGeneratorOutput& output)
{
    if (settings.font == nullptr)
    {
        output = TextGeneratorOutput();
        output.vertices.assign(4, TextVertex{Vector3f(0, 0, 0), ColorRGBA32(0, 0, 0, 0), Vector2f(0, 0)});
        output.cursorPositions.assign(1, Vector2f(0, 0));
        output.advances.assign(1, 0.0f);
        output.indices.assign(1, std::vector<uint16_t>());
        return;
    }
    static thread_local LayoutScratch scratch;
    const int count = std::min(length < 0 ? 0 : length, kMaxCharacters);
    LayoutRun run(text, count, settings, output, scratch);
    run.Run(true);
    if (!run.NeedsGlyphs())
        return;
    // Some glyphs are not in the font's texture yet: cache the text's characters (which may rebuild the
    // texture and move every glyph), then lay it out again.
    settings.font->EnsureCharactersCached(text, count, settings.fontSize, settings.fontStyle, scratch.changes);
    LayoutRun again(text, count, settings, output, scratch);
    again.Run(false);
}
