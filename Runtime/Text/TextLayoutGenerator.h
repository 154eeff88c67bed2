#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Text/UTF16String.h"

class ChannelBindings;
class Font;
class Mesh;

// A laid-out text kept in the process-wide layout cache, keyed by everything that shapes the layout: the
// immediate-mode GUI asks for the same text every pass, GUI texts and text meshes use the same entries.
// Its mesh holds the glyph quads (position, colour, first texture coordinate) around x = 0, y downwards.
class TextLayoutGenerator
{
public:
    // The cached layout of the text, made on first request (null font: the built-in "Arial.ttf"; anchor 9
    // matches any anchor and alignment; alignment 3 follows the anchor's column).
    static TextLayoutGenerator* Get(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                    float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                    ColorRGBA32 color, int fontSize, int fontStyle);
    // Drops entries unused for more than 5 frames (the frame's text-layout clean-up).
    static void GarbageCollect();
    // Deletes every entry (level loads, shut-down, a font texture rebuild).
    static void ClearCache();
    static int GetCacheSize();

    // Where the layout's origin goes in the rectangle for its anchor (rounded when pixel-correct).
    Vector2f GetAlignmentOffset(const Rectf& rect) const;
    // The alignment offset plus the cursor position of the character (clamped to the text).
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    // Draws the mesh with the channel bindings through the current matrices; marks the entry used.
    void RenderRaw(const ChannelBindings& channels);

    Mesh* GetMesh() const { return m_Mesh; }
    const Vector2f& GetSize() const { return m_Size; }
    int GetAnchor() const { return m_Anchor; }
    bool IsPixelCorrect() const { return m_PixelCorrect; }
    const UTF16String& GetText() const { return m_Text; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }

    ~TextLayoutGenerator();

private:
    TextLayoutGenerator() = default;
    void Build(Font* font);

    float m_WrapWidth = 0;
    int32_t m_Anchor = 0;
    int32_t m_Alignment = 0;
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    bool m_RichText = true;
    int32_t m_FontID = 0;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    bool m_PixelCorrect = false;
    Vector2f m_Size{0, 0};
    UTF16String m_Text;
    Mesh* m_Mesh = nullptr;
    std::vector<Vector2f> m_CursorPositions;
    int32_t m_LastUsedFrame = 0;
};
