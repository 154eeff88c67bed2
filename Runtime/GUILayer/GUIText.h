#pragma once

#include <string>

#include "Runtime/GUILayer/GUILayer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ObjectModel/PPtr.h"

class Font;
class Material;
class TextLayoutGenerator;

// A string drawn with a font at its transform's place on the screen; pixel-correct texts sit on whole
// pixels at the font's own size, others scale with the transform and the font's pixel scale.
class GUIText : public GUIElement
{
    ZANTH_DECLARE_OBJECT_CLASS(GUIText, GUIElement)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit GUIText(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);

    void Reset() override;
    void Render(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // The font and material to draw with: a set font's own material stands in for a missing one, and the
    // built-in "Arial.ttf" with its material for what is still missing; (null, null) without them.
    std::pair<Font*, Material*> GetFontAndMaterial();

    void SetText(const std::string& text) { m_Text = text; }
    const std::string& GetText() const { return m_Text; }
    void SetFont(Font* font);
    void SetMaterial(Material* material);
    void SetAnchor(int anchor) { m_Anchor = int16_t(anchor); }
    void SetAlignment(int alignment) { m_Alignment = int16_t(alignment); }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    void SetPixelCorrect(bool value) { m_PixelCorrect = value; }
    void SetFontSize(int size) { m_FontSize = size; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    void SetColor(const ColorRGBA32& color) { m_Color = color; }
    void SetLineSpacing(float value) { m_LineSpacing = value; }
    void SetTabSize(float value) { m_TabSize = value; }
    void SetRichText(bool value) { m_RichText = value; }

private:
    TextLayoutGenerator* GetLayout(Font* font);
    // The anchor offset of the layout in (0, 0, -w, 2h).
    Vector2f AnchorOffset(TextLayoutGenerator& layout) const;

    std::string m_Text;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    Vector2f m_PixelOffset{0, 0};
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    bool m_PixelCorrect = true;
    bool m_RichText = true;
};
