/*
 * Draws a text at its transform's normalised screen position, or reports the pixel rectangle it
 * covers. Both paths start alike: GetFontAndMaterial settles what to draw with, GetLayout fetches
 * the layout for the current settings, and AnchorOffset gives the shift for the anchor. Each then
 * branches on m_PixelCorrect, which chooses between a position snapped to whole pixels at the
 * layout's own size and one where the transform's scale sets the size.
 */
#include "Runtime/GUILayer/GUIText.h"

#include <cmath>
#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUILayer/SavedMatrices.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutGenerator.h"
#include "Runtime/Text/UTF16String.h"

namespace
{
constexpr TransferMetaFlags kShownFlags = 0x800;

// Rounds to the nearest whole number with halves going up: 2.5 gives 3 and -2.5 gives -2.
float Snap(float v) { return std::floor(v + 0.5f); }

// The default font's font and material, looked up once per run (the errors said once).
struct DefaultFont
{
    bool looked = false;
    PPtr<Font> font;
    PPtr<Material> material;
};
DefaultFont gDefaultFont;

} // namespace

void GUIText::RegisterClass() { RegisterObjectClass<GUIText>(kConcreteClass); }

GUIText::GUIText(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}

// Fields not listed here, such as m_Text, m_Font and m_Color, keep their values.
void GUIText::Reset()
{
    Super::Reset();
    m_PixelCorrect = true;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1;
    m_TabSize = 4;
    m_PixelOffset = Vector2f(0, 0);
}

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", kShownFlags);
    // The string can have any length, so the stream is aligned again before the fixed-size fields
    // that follow.
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor", kShownFlags);
    transfer.Transfer(m_Alignment, "m_Alignment", kShownFlags);
    TRANSFER(m_PixelOffset);
    TRANSFER(m_LineSpacing);
    TRANSFER(m_TabSize);
    TRANSFER(m_Font);
    TRANSFER(m_Material);
    TRANSFER(m_FontSize);
    TRANSFER(m_FontStyle);
    TRANSFER(m_Color);
    TRANSFER(m_PixelCorrect);
    TRANSFER(m_RichText);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(GUIText)

void GUIText::SetFont(Font* font) { m_Font = font; }
void GUIText::SetMaterial(Material* material) { m_Material = material; }

// The text's own font and material come first, then the font's material, and the default font
// fills whatever is still missing: a text with only m_Material set draws the default font with
// that material. If the default is needed but unavailable, both results are null, even when one of
// the two was set.
std::pair<Font*, Material*> GUIText::GetFontAndMaterial()
{
    Font* font = m_Font;
    Material* material = m_Material;
    if (font != nullptr && material == nullptr)
        material = font->GetMaterial();
    if (font != nullptr && material != nullptr)
        return {font, material};
    if (!gDefaultFont.looked)
    {
        // Set before the outcome is known, so a failed lookup is not tried again and the two
        // references simply stay null.
        gDefaultFont.looked = true;
        Font* builtin = GetBuiltinFont();
        if (builtin == nullptr)
            LogMessage("Couldn't load default font!", 0, __FILE__, __LINE__, 0x4, 0);
        else if (builtin->GetMaterial() == nullptr)
            LogMessage("Couldn't load default font material!", 0, __FILE__, __LINE__, 0x4, 0);
        else
        {
            gDefaultFont.font = builtin;
            gDefaultFont.material = builtin->GetMaterial();
        }
    }
    Font* defaultFont = gDefaultFont.font;
    Material* defaultMaterial = gDefaultFont.material;
    if (defaultFont == nullptr || defaultMaterial == nullptr)
        return {nullptr, nullptr};
    return {font != nullptr ? font : defaultFont, material != nullptr ? material : defaultMaterial};
}

// The layout comes from the generator's cache, so callers use it at once and neither keep nor free
// it.
TextLayoutGenerator* GUIText::GetLayout(Font* font)
{
    const UTF16String text(m_Text.c_str(), int(m_Text.size()));
    return TextLayoutGenerator::Get(text, font, m_Anchor, m_Alignment, 0, m_TabSize, m_LineSpacing, m_RichText,
                                    m_PixelCorrect, m_Color, m_FontSize, m_FontStyle);
}

Vector2f GUIText::AnchorOffset(TextLayoutGenerator& layout) const
{
    const Vector2f size = layout.GetSize();
    // The rectangle is built from the text's own size with the width negated: a 100 by 20 text
    // passes (0, 0, -100, 40).
    return layout.GetAlignmentOffset(Rectf(0, 0, -size.x, 2 * size.y));
}

Rectf GUIText::GetScreenRect(const Rectf&)
{
    Font* font = GetFontAndMaterial().first;
    // HitTest can't succeed on this rectangle, since no x satisfies 0 <= x < 0.
    if (m_Text.empty() || font == nullptr)
        return Rectf(0, 0, 0, 0);
    TextLayoutGenerator* layout = GetLayout(font);
    const float w = layout->GetSize().x, h = layout->GetSize().y;
    const Vector2f o = AnchorOffset(*layout);
    const Rectf& window = GetRenderManager().GetWindowRect();
    const Transform& transform = GetGameObject().GetTransform();
    const Vector3f p = transform.GetPosition();
    Rectf rect;
    if (m_PixelCorrect)
    {
        // Only the anchor position is snapped; the layout offset is added afterwards. With a
        // window width of 800, p.x 0.5 and a pixel offset of 10.3, Snap(410.3) gives 410.
        rect.x = Snap(window.width * p.x + m_PixelOffset.x) + o.x;
        // The position marks the top of the text while the rectangle stores its bottom edge, hence
        // the - h: a top at 300 with h 20 gives y 280.
        rect.y = Snap(window.height * p.y + m_PixelOffset.y) + o.y - h;
        rect.width = w;
        rect.height = h;
    }
    else
    {
        const Vector3f s = transform.GetWorldScaleLossy();
        // Turns layout units into fractions of the window. With a pixel scale of 0.1, k is 0.005,
        // so at scale 1 a layout 100 wide covers half the window, 400 of 800 pixels.
        const float k = 0.05f * font->GetPixelScale();
        rect.x = (p.x + o.x * k * s.x) * window.width;
        rect.width = w * k * s.x * window.width;
        rect.height = h * k * s.y * window.height;
        rect.y = (p.y + (o.y - h) * k * s.y) * window.height;
    }
    // A negative vertical scale yields a negative height, which HitTest could not match. y 300
    // with height -20 becomes y 280 with height 20, the same area.
    if (rect.height < 0)
    {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    return rect;
}

void GUIText::Render(const Rectf& cameraRect)
{
    if (m_Text.empty())
        return;
    const auto [font, material] = GetFontAndMaterial();
    if (font == nullptr || material == nullptr)
        return;
    TextLayoutGenerator* layout = GetLayout(font);
    Mesh* mesh = layout->GetMesh();
    if (mesh == nullptr || mesh->GetVertexCount() == 0)
        return;
    SavedMatrices saved;
    GfxDevice& device = GetGfxDevice();
    const float w = layout->GetSize().x;
    Vector2f o = AnchorOffset(*layout);
    // Alignment 1 moves the origin right by half the width and 2 by all of it. For w 101 the
    // pixel-correct path adds Snap(50.5) = 51, which keeps the origin on whole pixels, and the
    // scaled path adds 50.5.
    if (m_Alignment == 1)
        o.x += m_PixelCorrect ? Snap(w * 0.5f) : w / 2;
    else if (m_Alignment == 2)
        o.x += w;

    const Transform& transform = GetGameObject().GetTransform();
    const Vector3f p = transform.GetPosition();
    Matrix4x4f projection, view, part;
    if (m_PixelCorrect)
    {
        // One unit is one pixel of the camera's rectangle here, which is why the position is
        // multiplied by its size before snapping.
        projection.SetOrtho(0, cameraRect.width, 0, cameraRect.height, -1, 100);
        const float x = Snap(p.x * cameraRect.width + m_PixelOffset.x);
        const float y = Snap(p.y * cameraRect.height + m_PixelOffset.y);
        view.SetTranslate(Vector3f(x, y, 0));
        // The mesh's y runs down and the projection's runs up, so y is flipped. The offset is
        // applied before the flip and is negated to make up for it: position 300, o.y 20 and a
        // vertex at y 5 end at 300 + 20 - 5 = 315.
        view *= part.SetScale(Vector3f(1, -1, 1));
        view *= part.SetTranslate(Vector3f(o.x, -o.y, 0));
    }
    else
    {
        // The projection spans 0 to 1 both ways, so the transform's position is used as it is and
        // the text grows with the camera's rectangle.
        projection.SetOrtho(0, 1, 0, 1, -1, 100);
        const Vector3f s = transform.GetWorldScaleLossy();
        // sy carries the flip by being negative. Subtracting o.y * sy below therefore moves the
        // text up for a positive o.y, as in the pixel-correct branch.
        const float sx = 0.05f * font->GetPixelScale() * s.x, sy = -0.05f * font->GetPixelScale() * s.y;
        view.SetTranslate(Vector3f(p.x + o.x * sx, p.y - o.y * sy, 0));
        view *= part.SetScale(Vector3f(sx, sy, 1));
    }
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    // The whole placement is already in the view matrix, so the world matrix must add nothing.
    device.SetWorldMatrix(identity.GetPtr());
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    // A pass for which SetPass returns no channel bindings is skipped, and the remaining passes
    // still draw.
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
        if (const ChannelBindings* channels = material->SetPass(pass, subShader))
            layout->RenderRaw(*channels);
}
