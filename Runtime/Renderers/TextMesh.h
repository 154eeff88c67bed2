#pragma once

#include <string>

#include "Runtime/Math/Color.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/PPtr.h"

class Font;
class Mesh;

// Text laid out by the text layout into a mesh of its own in its game object's space (one layout pixel is
// the character size times the font's pixel scale), which the game object's mesh renderer draws with the
// font's material. Rebuilt when loaded, when a property changes and when a font's texture is rebuilt.
class TextMesh : public Component
{
    ZANTH_DECLARE_OBJECT_CLASS(TextMesh, Component)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit TextMesh(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~TextMesh() override;

    static void InitializeClass();
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The mesh the component owns, made on first call.
    Mesh& GetMesh();
    // The font, or the built-in "Arial.ttf" when it does not resolve.
    Font* GetFont() const;
    void RebuildMesh();
    // Hands the mesh to the game object's mesh renderer while the game object is active.
    void ConnectMeshRenderer();
    // Every live text mesh rebuilds (a font's texture was rebuilt).
    static void RebuildAllTextMeshes();

    // Setters store a changed value and rebuild.
    void SetText(const std::string& text);
    void SetFont(Font* font);
    void SetFontSize(int size);
    void SetCharacterSize(float size);
    const std::string& GetText() const { return m_Text; }
    int GetFontSize() const { return m_FontSize; }
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetOffsetZ(float value) { m_OffsetZ = value; }
    void SetLineSpacing(float value) { m_LineSpacing = value; }
    void SetAnchor(int anchor) { m_Anchor = int16_t(anchor); }
    void SetAlignment(int alignment) { m_Alignment = int16_t(alignment); }
    void SetTabSize(float value) { m_TabSize = value; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    void SetRichText(bool value) { m_RichText = value; }
    void SetColor(const ColorRGBA32& color) { m_Color = color; }
    int GetAnchor() const { return m_Anchor; }
    int GetAlignment() const { return m_Alignment; }

private:
    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ = 0;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1;
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    bool m_RichText = true;
    Mesh* m_Mesh = nullptr;
};
