#pragma once

// The world-space text: a mesh on the object's mesh filter, drawn by its renderer, regenerated only
// when the renderer is about to render (or on ForceMeshUpdate). Setters raise flags and never lay out.

#include <cstdint>

#include "ScriptApi/EngineObjects.h"
#include "Game/GlyphKit/TextRecords.h"
#include "Platform/ScriptRuntime/Registration.h"

namespace ZanthEngine
{
struct Mesh;
struct MeshFilter;
struct Renderer;
struct Material;
struct Bounds;
}

namespace GlyphKit
{
struct GlyphTextFont;
class GlyphTextCore;
class GlyphTextWorldArrays;
struct TextContainer;

struct GlyphText : ZanthEngine::ScriptBehaviour
{
    // Designer settings (stored with the scene).
    System::String* m_text;
    GlyphTextFont* m_fontAsset;
    ZanthEngine::Material* m_sharedMaterial;
    int32_t m_fontStyle;
    Color32 m_fontColor32;
    Color m_fontColor;
    float m_fontSize, m_fontSizeMin, m_fontSizeMax;
    float m_characterSpacing, m_lineSpacing, m_paragraphSpacing;
    float m_lineLength;
    int32_t m_anchor; // read by an old text's container on wake-up; nothing here sets it
    int32_t m_textAlignment;
    bool m_enableKerning, m_enableWordWrapping, m_enableAutoSizing, m_isRichText, m_isOrthographic;
    int32_t m_overflowMode;

    // Working state.
    ZanthEngine::Renderer* m_renderer;
    ZanthEngine::MeshFilter* m_meshFilter;
    ZanthEngine::Mesh* m_mesh;
    TextContainer* m_textContainer;
    bool havePropertiesChanged;
    bool isInputParsingRequired;
    GlyphTextWorldArrays* m_native; // the layout core and its mesh arrays; native memory

    void Ctor();
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnPreRenderObject() {}
    void OnDestroy();
    void Reset();
    void OnWillRenderObject();
    void OnDidApplyAnimationProperties() { havePropertiesChanged = true; }
    // Lays out and hands the mesh over now, whether or not anything changed.
    void ForceMeshUpdate();

    System::String* get_text() const { return m_text; }
    void set_text(System::String* value);
    GlyphTextFont* get_font() const { return m_fontAsset; }
    void set_font(GlyphTextFont* value);
    Color get_color() const { return m_fontColor; }
    void set_color(Color value);
    float get_fontSize() const { return m_fontSize; }
    void set_fontSize(float value);
    int32_t get_alignment() const { return m_textAlignment; }
    void set_alignment(int32_t value);
    bool get_enableWordWrapping() const { return m_enableWordWrapping; }
    void set_enableWordWrapping(bool value);
    bool get_isOrthographic() const { return m_isOrthographic; }
    void set_isOrthographic(bool value);
    float get_lineLength() const { return m_lineLength; }
    TextContainer* get_textContainer() const { return m_textContainer; }
    // Not settable: logged, nothing stored.
    void set_lineLength(float value);
    Vector2 GetPreferredValues() const;
    // The core of the last layout (its records), or null before the first update.
    GlyphTextCore* Core() const;
    // What the mesh's bounds always are: centred on the object, 1000 x 1000.
    static ZanthEngine::Bounds DefaultBounds();

    static constexpr const char* lineLengthMessage = "lineLength can't be set on a world-space text.";

    ZANTH_MANAGED_CLASS(GlyphText);

private:
    void LoadFontAsset();
    void CopySettingsToCore();
};

void RegisterGlyphTextClasses(Script::Image* image);
} // namespace GlyphKit
