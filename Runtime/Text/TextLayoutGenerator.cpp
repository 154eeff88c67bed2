/*
 * Turns a text request into a cached layout with its own mesh, then places and draws it. Get
 * normalises the request, searches the process-wide list, and on a miss runs the mesh generator
 * through Build. Cache hits and draws stamp the current frame, which GarbageCollect reads to
 * choose what to delete. The cache owns the entries, so a pointer from Get is good only until a
 * clean-up removes it.
 */
#include "Runtime/Text/TextLayoutGenerator.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace
{
std::vector<TextLayoutGenerator*>* gCache = nullptr;

std::vector<TextLayoutGenerator*>& Cache()
{
    if (gCache == nullptr)
        gCache = new std::vector<TextLayoutGenerator*>();
    return *gCache;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
float Round(float v) { return std::floor(v + 0.5f); }
} // namespace

TextLayoutGenerator::~TextLayoutGenerator()
{
    if (m_Mesh != nullptr)
        Object::DestroyObject(m_Mesh);
}

TextLayoutGenerator* TextLayoutGenerator::Get(const UTF16String& text, Font* font, int anchor, int alignment,
                                              float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                              bool pixelCorrect, ColorRGBA32 color, int fontSize, int fontStyle)
{
    if (font == nullptr)
        font = GetBuiltinFont();
    // Noted before the values are zeroed for a static font, because the warning below still needs
    // to know. Zeroing lets requests that differ only in ignored overrides share one entry.
    const bool overrides = fontSize != 0 || fontStyle != 0;
    if (font == nullptr || !font->IsDynamic())
        fontSize = fontStyle = 0;
    // Anchors run row by row, three to a row, so the remainder is the column: anchor 5 gives 2,
    // right-aligned.
    if (alignment == 3)
        alignment = anchor == 9 ? 0 : anchor % 3;
    const int32_t fontID = font != nullptr ? font->GetInstanceID() : 0;
    const int frame = Font::CurrentFrame();
    for (TextLayoutGenerator* entry : Cache())
    {
        // Anchor 9 skips the anchor and alignment tests, so the entry returned may carry any of
        // either. The text is compared last, once the cheaper fields agree.
        if (entry->m_FontID != fontID || (anchor != 9 && (entry->m_Anchor != anchor || entry->m_Alignment != alignment)) ||
            entry->m_WrapWidth != wrapWidth || entry->m_TabSize != tabSize || entry->m_LineSpacing != lineSpacing ||
            entry->m_FontSize != fontSize || entry->m_FontStyle != fontStyle || entry->m_RichText != richText ||
            entry->m_PixelCorrect != pixelCorrect || entry->m_Color != color || !(entry->m_Text == text))
            continue;
        entry->m_LastUsedFrame = frame;
        return entry;
    }
    if (overrides && font != nullptr && !font->IsDynamic())
        ZANTH_LOG_WARNING("Font size and style overrides are only supported for dynamic fonts.");
    TextLayoutGenerator* entry = new TextLayoutGenerator();
    entry->m_WrapWidth = wrapWidth;
    entry->m_Anchor = anchor == 9 ? 0 : anchor;
    entry->m_Alignment = alignment;
    entry->m_LineSpacing = lineSpacing;
    entry->m_TabSize = tabSize;
    entry->m_RichText = richText;
    entry->m_FontID = fontID;
    entry->m_FontSize = fontSize;
    entry->m_FontStyle = fontStyle;
    entry->m_Color = color;
    entry->m_PixelCorrect = pixelCorrect;
    entry->m_Text = text;
    // Built before it joins the cache: caching glyphs can rebuild the font's texture, and a
    // ClearCache during that would otherwise delete this entry while it is being filled.
    entry->Build(font);
    Cache().push_back(entry);
    return entry;
}

void TextLayoutGenerator::Build(Font* font)
{
    TextGenerationSettings settings;
    settings.font = font;
    settings.fontSize = m_FontSize;
    settings.fontStyle = m_FontStyle;
    settings.alignment = m_Alignment;
    settings.wrapWidth = m_WrapWidth;
    settings.richText = m_RichText;
    settings.pixelCorrect = m_PixelCorrect;
    settings.tabSize = m_TabSize;
    settings.lineSpacing = m_LineSpacing;
    settings.color = m_Color;
    TextGeneratorOutput output;
    TextMeshGenerator::Generate(m_Text.data, m_Text.length, settings, output);
    m_Size = Vector2f(output.width, output.height);
    m_CursorPositions = output.cursorPositions;

    if (m_Mesh == nullptr)
    {
        m_Mesh = NewMeshObject();
        m_Mesh->SetHideFlags(13);
    }
    else
        m_Mesh->Clear(true);
    const size_t count = output.vertices.size();
    std::vector<Vector3f> positions(count);
    std::vector<ColorRGBA32> colors(count);
    std::vector<Vector2f> uvs(count);
    for (size_t i = 0; i < count; ++i)
    {
        positions[i] = output.vertices[i].position;
        colors[i] = output.vertices[i].color;
        uvs[i] = output.vertices[i].uv;
    }
    m_Mesh->SetVertices(positions.data(), uint32_t(count));
    m_Mesh->SetColors32(colors.data(), uint32_t(count));
    m_Mesh->SetUv(0, uvs.data(), uint32_t(count));
    m_Mesh->SetSubMeshCount(uint32_t(output.indices.size()), false);
    for (size_t i = 0; i < output.indices.size(); ++i)
        m_Mesh->SetIndices(output.indices[i].data(), uint32_t(output.indices[i].size()), uint32_t(i),
                           kMeshTopologyTriangles, kMeshIndices16Bit);
    // The block starts at blockX, not at 0: for a width of 100 that is 0, -50 or -100 for left,
    // centre or right, so the centre's x is 50, 0 or -50.
    const Vector3f center(output.blockX + output.width * 0.5f, output.height * 0.5f, 0);
    m_Mesh->SetBounds(AABB(center, Vector3f(output.width * 0.5f, output.height * 0.5f, 0)));
}

void TextLayoutGenerator::GarbageCollect()
{
    std::vector<TextLayoutGenerator*>& cache = Cache();
    const int frame = Font::CurrentFrame();
    // Walks backwards so that erasing does not shift entries still to be visited. An entry last
    // used in frame 10 survives frame 15 and goes in frame 16.
    for (size_t i = cache.size(); i-- > 0;)
        if (frame - cache[i]->m_LastUsedFrame > 5)
        {
            delete cache[i];
            cache.erase(cache.begin() + std::ptrdiff_t(i));
        }
}

void TextLayoutGenerator::ClearCache()
{
    if (gCache == nullptr)
        return;
    // Deleting a mesh may run code that asks for layouts: take the entries out first.
    std::vector<TextLayoutGenerator*> entries;
    // The swap leaves a valid empty cache, so layouts requested during the deletions are added
    // there and survive this call.
    entries.swap(*gCache);
    for (TextLayoutGenerator* entry : entries)
        delete entry;
}

int TextLayoutGenerator::GetCacheSize() { return gCache != nullptr ? int(gCache->size()) : 0; }

Vector2f TextLayoutGenerator::GetAlignmentOffset(const Rectf& r) const
{
    const float h = m_Size.y;
    Vector2f offset(0, 0);
    // Only the height is subtracted here, since the mesh is already aligned around x = 0. For y =
    // 10, height 100 and a text 20 high, the rows start at 10, 50 and 90.
    switch (m_Anchor)
    {
    case 0: offset = Vector2f(r.x, r.y); break;
    case 1: offset = Vector2f(r.x + r.width * 0.5f, r.y); break;
    case 2: offset = Vector2f(r.x + r.width, r.y); break;
    case 3: offset = Vector2f(r.x, (r.y + (r.y + r.height) - h) * 0.5f); break;
    case 4: offset = Vector2f(r.x + r.width * 0.5f, (r.y + (r.y + r.height) - h) * 0.5f); break;
    case 5: offset = Vector2f(r.x + r.width, (r.y + (r.y + r.height) - h) * 0.5f); break;
    case 6: offset = Vector2f(r.x, r.y + r.height - h); break;
    case 7: offset = Vector2f((r.x + (r.x + r.width)) * 0.5f, r.y + r.height - h); break;
    case 8: offset = Vector2f(r.x + r.width, r.y + r.height - h); break;
    default: return Vector2f(0, 0);
    }
    if (m_PixelCorrect)
        offset = Vector2f(Round(offset.x), Round(offset.y));
    return offset;
}

Vector2f TextLayoutGenerator::GetCursorPosition(const Rectf& rect, int index) const
{
    int i = index >= 0 ? std::min(index, m_Text.length) : 0;
    // Keeps the character's four vertices within 16-bit range: 16382 is the largest index that
    // passes, as 4 * 16382 + 4 = 65532.
    if (4 * i + 4 > 65535)
        i = 16382;
    const Vector2f offset = GetAlignmentOffset(rect);
    if (m_CursorPositions.empty())
        return offset;
    // Clamped again because the generator caps the characters it lays out, so a long text can have
    // fewer positions than characters.
    const Vector2f& cursor = m_CursorPositions[size_t(std::min(i, int(m_CursorPositions.size()) - 1))];
    return Vector2f(offset.x + cursor.x, offset.y + cursor.y);
}

void TextLayoutGenerator::RenderRaw(const ChannelBindings& channels)
{
    // Stamped here too, so an entry drawn through a kept pointer, without a new Get, still counts
    // as used.
    m_LastUsedFrame = Font::CurrentFrame();
    if (m_Mesh == nullptr)
        return;
    for (uint32_t i = 0; i < m_Mesh->GetSubMeshCount(); ++i)
        DrawMeshRaw(channels, *m_Mesh, int(i));
}
