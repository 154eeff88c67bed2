#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Font;

// Lays a UTF-16 text out as glyph quads: rich-text tags, kerning, tab stops, word wrap and line alignment.
// Lines run around x = 0 by their alignment; y grows downwards, each line its height below the previous.

// A vertex of the layout: position, colour, first texture coordinate (the 24-byte layout of channel mask
// 0xD).
struct TextVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};

struct TextGenerationSettings
{
    Font* font = nullptr;
    int fontSize = 0;   // 0: the font's own
    int fontStyle = 0;  // style bits
    int alignment = 0;  // 0 left, 1 centre, 2 right
    float wrapWidth = 0;       // 0 or less: no wrapping
    float availableHeight = 0; // 0 or less: unlimited
    bool richText = true;
    bool pixelCorrect = false;
    float tabSize = 4;
    float lineSpacing = 1;
    ColorRGBA32 color{255, 255, 255, 255};
    bool verticalOverflow = true; // false: the run stops at the first line that does not fit
    float sizeScale = 1;          // applied to the sizes of size tags
};

struct TextLineInfo
{
    int startIndex;
    float height;
};

struct TextGeneratorOutput
{
    std::vector<TextVertex> vertices;                // four per character and four for the end
    std::vector<std::vector<uint16_t>> indices;      // one list per material index, six per glyph
    std::vector<Vector2f> cursorPositions;           // per character and one for the end
    std::vector<float> advances;                     // per character and one for the end
    std::vector<TextLineInfo> lines;
    float width = 0;   // the widest line
    float height = 0;  // all lines
    float blockX = 0;  // the block's left edge: 0, -width / 2 or -width by the alignment
    bool fits = true;  // every line fitted the available height (and every character the wrap width)
};

class TextMeshGenerator
{
public:
    // At most this many characters are laid out (four vertices each within 16-bit indices).
    static constexpr int kMaxCharacters = 16382;
    static void Generate(const uint16_t* text, int length, const TextGenerationSettings& settings,
                         TextGeneratorOutput& output);
};

// The UI text generator's vertex: position, normal, colour, two texture coordinates, tangent.
struct UIVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
    Vector4f tangent;
};
struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth;
};
struct UILineInfo
{
    int startCharIdx;
    int height;
};

// What the UI text generator asks for (its arguments in order) and what it gets back.
struct TextPopulateSettings
{
    Font* font = nullptr;
    ColorRGBA32 color{255, 255, 255, 255};
    int fontSize = 0;
    float scaleFactor = 1;
    float lineSpacing = 1;
    int fontStyle = 0;
    bool richText = true;
    bool resizeForBestFit = false;
    int resizeMinSize = 10;
    int resizeMaxSize = 40;
    bool verticalOverflow = false;
    bool horizontalOverflow = false;
    bool updateBounds = false;
    int anchor = 0; // 0..8: upper, middle, lower × left, centre, right
    Vector2f extents{0, 0};
    Vector2f pivot{0.5f, 0.5f};
    bool generateOutOfBounds = false;
};
struct TextPopulateResult
{
    std::vector<UIVertex> vertices;
    std::vector<UICharInfo> characters;
    std::vector<UILineInfo> lines;
    bool valid = false;
    float extentsWidth = 0;
    float extentsHeight = 0;
    int vertexCount = 0;
    int fontSizeUsedForBestFit = 0;
};
// Lays the UTF-8 text out into the result (what does not fit the extents is left out unless overflow is
// allowed); returns the result's valid flag: false without any font.
bool Populate(const char* utf8Text, const TextPopulateSettings& settings, TextPopulateResult& result);
