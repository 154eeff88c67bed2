#pragma once

// The plain records of one laid-out text: what each character became (quad, corners, metrics,
// colour, style), its words, lines and pages, and the mesh buffers produced. Native memory only:
// nothing here holds a managed reference.

#include <cstdint>
#include <string>
#include <vector>

#include "ScriptApi/Colors.h"
#include "ScriptApi/TextApi.h"
#include "ScriptApi/Vectors.h"

namespace GlyphKit
{
using ZanthEngine::Color;
using ZanthEngine::Color32;
using ZanthEngine::UIVertex;
using ZanthEngine::Vector2;
using ZanthEngine::Vector3;
using ZanthEngine::Vector4;

enum FontStyles : int32_t
{
    kStyleNormal = 0,
    kStyleBold = 1,
    kStyleItalic = 2,
    kStyleUnderline = 4,
    kStyleLowerCase = 8,
    kStyleUpperCase = 16,
    kStyleSmallCaps = 32,
    kStyleStrikethrough = 64,
};

enum class TextAlignmentOptions : int32_t
{
    TopLeft, Top, TopRight, TopJustified,
    Left, Center, Right, Justified,
    BottomLeft, Bottom, BottomRight, BottomJustified,
    BaselineLeft, Baseline, BaselineRight, BaselineJustified,
    MidlineLeft, Midline, MidlineRight, MidlineJustified,
};

enum class TextOverflowModes : int32_t { Overflow = 0, Ellipsis = 1, Masking = 2, Truncate = 3, ScrollRect = 4, Page = 5 };
enum class TextureMappingOptions : int32_t { Character = 0, Line = 1, Paragraph = 2, MatchAspect = 3 };
enum class TextRenderFlags : int32_t { Render = 0, DontRender = 1, GetPreferredSizes = 2 };
enum class TextInputSources : int32_t { Text = 0, SetText = 1, SetCharArray = 2 };
enum class GT_CharacterType : int32_t { Character = 0, Sprite = 1 };

struct Extents
{
    Vector2 min{0, 0};
    Vector2 max{0, 0};
    Extents() = default;
    Extents(Vector2 min_, Vector2 max_) : min(min_), max(max_) {}
    std::string ToString() const;
};

// The same two corners and text form; no component field uses it.
struct Mesh_Extents
{
    Vector2 min{0, 0};
    Vector2 max{0, 0};
    Mesh_Extents() = default;
    Mesh_Extents(Vector2 min_, Vector2 max_) : min(min_), max(max_) {}
    std::string ToString() const;
};

// min (+inf, +inf), max (-inf, -inf).
Extents EmptyExtents();

struct VertexGradient
{
    Color topLeft{}, topRight{}, bottomLeft{}, bottomRight{};
    VertexGradient() = default;
    explicit VertexGradient(Color color) : topLeft(color), topRight(color), bottomLeft(color), bottomRight(color) {}
    VertexGradient(Color color0, Color color1, Color color2, Color color3)
        : topLeft(color0), topRight(color1), bottomLeft(color2), bottomRight(color3)
    {
    }
};

struct GT_Vertex
{
    Vector3 position{};
    Vector2 uv{};
    Vector2 uv2{};
    Color32 color{};
    Vector3 normal{};
    Vector4 tangent{};
};

struct GT_CharacterInfo
{
    GT_CharacterType type = GT_CharacterType::Character;
    char16_t character = 0;
    int16_t lineNumber = 0;
    int16_t pageNumber = 0;
    int16_t index = 0;
    int32_t meshIndex = 0;
    // The quad's first vertex; 32 bits so that texts past 8192 quads keep their indices.
    int32_t vertexIndex = 0;
    GT_Vertex vertex_TL, vertex_BL, vertex_TR, vertex_BR;
    Vector3 topLeft{}, bottomLeft{}, topRight{}, bottomRight{};
    float topLine = 0, baseLine = 0, bottomLine = 0;
    float xAdvance = 0;
    float aspectRatio = 0;
    float padding = 0;
    float scale = 0;
    Color32 color{};
    int32_t style = kStyleNormal;
    bool isVisible = false;
};

struct GT_WordInfo
{
    int32_t firstCharacterIndex = 0;
    int32_t lastCharacterIndex = 0;
    int32_t characterCount = 0;
    float length = 0;

    // The characters first..last (inclusive); empty when last < first.
    std::u16string GetWord(const std::vector<GT_CharacterInfo>& charInfo) const;
};

struct GT_LineInfo
{
    int32_t characterCount = 0;
    int32_t spaceCount = 0;
    int32_t wordCount = 0;
    int32_t firstCharacterIndex = 0;
    int32_t lastCharacterIndex = 0;
    int32_t lastVisibleCharacterIndex = 0;
    float lineLength = 0;
    float lineHeight = 0;
    float ascender = 0;
    float descender = 0;
    float maxAdvance = 0;
    TextAlignmentOptions alignment = TextAlignmentOptions::TopLeft;
    Extents lineExtents;
};

struct GT_PageInfo
{
    int32_t firstCharacterIndex = 0;
    int32_t lastCharacterIndex = 0;
    float ascender = 0;
    float baseLine = 0;
    float descender = 0;
};

struct GT_SpriteInfo
{
    int32_t spriteIndex = 0;
    int32_t characterIndex = 0;
    int32_t vertexIndex = 0;
};

struct GT_MeshInfo
{
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv0s;
    std::vector<Vector2> uv2s;
    std::vector<Color32> vertexColors;
    std::vector<Vector3> normals;
    std::vector<Vector4> tangents;
    std::vector<UIVertex> uiVertices;
    std::vector<std::vector<UIVertex>> meshArrays; // 17 slots
};

struct GT_TextInfo
{
    int32_t characterCount = 0;
    int32_t spriteCount = 0;
    int32_t spaceCount = 0;
    int32_t wordCount = 0;
    int32_t lineCount = 0;
    int32_t pageCount = 0;
    std::vector<GT_CharacterInfo> characterInfo; // capacity; characterCount valid
    std::vector<GT_WordInfo> wordInfo;
    std::vector<GT_LineInfo> lineInfo; // capacity; lineCount valid
    std::vector<GT_PageInfo> pageInfo; // 16 entries
    GT_MeshInfo meshInfo;

    GT_TextInfo();
    // Counts to 0, records zeroed at their lengths, words emptied; the mesh stays.
    void Clear();

};

// The next power of two at or above value (1 for value <= 1).
int32_t NextPowerOfTwo(int32_t value);
// The buffers' growth rule: need + 256 above 1024, else the next power of two at or above need.
int32_t GrownCapacity(int32_t need);
} // namespace GlyphKit
