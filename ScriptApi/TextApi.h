#pragma once

// The managed faces of text: the UI text generator with its settings and result records, fonts with the
// texture-rebuilt callback, 3D text meshes, and the screen-space GUI elements and their layer. The
// generator remembers its last string and settings and copies each result list at most once per
// generation.

#include <atomic>
#include <cstdint>

#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Geometry.h"

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct Material;
struct Texture;
struct Camera;

enum class FontStyle : int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};

enum class TextAnchor : int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

enum class VerticalWrapMode : int32_t
{
    Truncate = 0,
    Overflow = 1,
};

enum class HorizontalWrapMode : int32_t
{
    Wrap = 0,
    Overflow = 1,
};

// A vertex of canvas geometry: 60 bytes.
struct UIVertex
{
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;
};
static_assert(sizeof(UIVertex) == 60, "UIVertex is 60 bytes packed");

struct UICharInfo
{
    Vector2 cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12, "UICharInfo is 12 bytes packed");

struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
};
static_assert(sizeof(UILineInfo) == 8, "UILineInfo is 8 bytes packed");

struct Font : Object
{
    struct FontTextureRebuildCallback : System::MulticastDelegate
    {
    };

    FontTextureRebuildCallback* m_FontTextureRebuildCallback;

    Material* get_material();
    bool HasCharacter(char16_t c);
    bool get_dynamic();
    int32_t get_fontSize();
    FontTextureRebuildCallback* get_textureRebuildCallback() { return m_FontTextureRebuildCallback; }
    void set_textureRebuildCallback(FontTextureRebuildCallback* value) { m_FontTextureRebuildCallback = value; }
    // Called by the engine, by name, with the font once its texture has been rebuilt.
    static void InvokeTextureRebuilt_Internal(Font* font);
};

struct TextGenerationSettings
{
    Font* font;
    Color color;
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    FontStyle fontStyle;
    TextAnchor textAnchor;
    bool resizeTextForBestFit;
    int32_t resizeTextMinSize;
    int32_t resizeTextMaxSize;
    bool updateBounds;
    VerticalWrapMode verticalOverflow;
    HorizontalWrapMode horizontalOverflow;
    Vector2 generationExtents;
    Vector2 pivot;
    bool generateOutOfBounds;

    // Every field but generateOutOfBounds; colours as 8-bit colours, floats approximately.
    bool Equals(const TextGenerationSettings& other) const;
};

struct TextGenerator : System::Object
{
    typedef System::Collections::Generic::List<UIVertex> VertexList;
    typedef System::Collections::Generic::List<UICharInfo> CharacterList;
    typedef System::Collections::Generic::List<UILineInfo> LineList;

    void* m_Ptr;
    System::String* m_LastString;
    TextGenerationSettings m_LastSettings;
    bool m_HasGenerated;
    bool m_LastValid;
    VertexList* m_Verts;
    CharacterList* m_Characters;
    LineList* m_Lines;
    bool m_CachedVerts;
    bool m_CachedCharacters;
    bool m_CachedLines;

    void Ctor() { Ctor(50); }
    void Ctor(int32_t initialCapacity);
    static TextGenerator* New(int32_t initialCapacity = 50);
    void Init();
    void Dispose() { Dispose_cpp(); }
    void Dispose_cpp();
    // Dispose, then the base finalizer even when that raised.
    void Finalize();
    void Invalidate() { m_HasGenerated = false; }

    bool Populate(System::String* str, TextGenerationSettings settings);
    bool PopulateAlways(System::String* str, TextGenerationSettings settings);
    float GetPreferredWidth(System::String* str, TextGenerationSettings settings);
    float GetPreferredHeight(System::String* str, TextGenerationSettings settings);

    Rect get_rectExtents();
    VertexList* get_verts();
    CharacterList* get_characters();
    LineList* get_lines();
    void GetVertices(VertexList* vertices) { GetVerticesInternal(vertices); }
    void GetCharacters(CharacterList* characters) { GetCharactersInternal(characters); }
    void GetLines(LineList* lines) { GetLinesInternal(lines); }
    void GetVerticesInternal(System::Object* vertices);
    void GetCharactersInternal(System::Object* characters);
    void GetLinesInternal(System::Object* lines);
    System::Array* GetVerticesArray();
    System::Array* GetCharactersArray();
    System::Array* GetLinesArray();
    int32_t get_vertexCount();
    int32_t get_characterCount();
    int32_t get_lineCount();
    int32_t get_characterCountVisible();
    int32_t get_fontSizeUsedForBestFit();

    static bool INTERNAL_CALL_Populate_Internal_cpp(TextGenerator* self, System::String* str, Font* font, Color& color,
                                                    int32_t fontSize, float scaleFactor, float lineSpacing,
                                                    FontStyle style, bool richText, bool resizeTextForBestFit,
                                                    int32_t resizeTextMinSize, int32_t resizeTextMaxSize,
                                                    VerticalWrapMode verticalOverflow,
                                                    HorizontalWrapMode horizontalOverflow, bool updateBounds,
                                                    TextAnchor anchor, float extentsX, float extentsY, float pivotX,
                                                    float pivotY, bool generateOutOfBounds);

private:
    static TextGenerationSettings ValidatedSettings(TextGenerationSettings settings);
};

struct TextMesh : Component
{
    void set_fontSize(int32_t value);
    float get_characterSize();
    void set_characterSize(float value);
};

struct GUIElement : Behaviour
{
    // Left and bottom edges inside, right and top outside.
    bool HitTest(Vector3 screenPosition) { return INTERNAL_CALL_HitTest(this, screenPosition, nullptr); }
    static bool INTERNAL_CALL_HitTest(GUIElement* self, Vector3& screenPosition, Camera* camera);
};

struct GUITexture : GUIElement
{
    void set_texture(Texture* texture);
};

struct GUIText : GUIElement
{
    void set_text(System::String* text);
};

struct GUILayer : Behaviour
{
    // The topmost element of this camera's layer under the point, or null.
    GUIElement* HitTest(Vector3 screenPosition) { return INTERNAL_CALL_HitTest(this, screenPosition); }
    static GUIElement* INTERNAL_CALL_HitTest(GUILayer* self, Vector3& screenPosition);
};

// After the texture and rendering classes.
void RegisterTextApi(Script::Image* image);
} // namespace ZanthEngine

// The native halves of the text generator, font, text mesh and GUI element calls.
void RegisterTextInternalCalls();
// Native text generators alive in the process.
int GetLiveTextGeneratorCount();
