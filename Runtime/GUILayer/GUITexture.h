#pragma once

#include "Runtime/GUILayer/GUILayer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ObjectModel/PPtr.h"

class Material;
class Shader;
class Texture;
namespace Prismol
{
class PropertySheet;
}

// A texture drawn as a rectangle of the screen: the transform's scale is its size as a fraction of the
// camera rectangle, the pixel inset adds pixels, and the borders keep their pixel size (nine slices).
class GUITexture : public GUIElement
{
    ZANTH_DECLARE_OBJECT_CLASS(GUITexture, GUIElement)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit GUITexture(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~GUITexture() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Render(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // Stores the texture (null: none) with the size its sheet is made for, and rebuilds the sheet.
    void SetTexture(Texture* texture);
    Texture* GetTexture() const;
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int left, int right, int top, int bottom);
    const Prismol::PropertySheet* GetSheet() const { return m_Sheet; }

private:
    void RebuildSheet();

    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color{0.5f, 0.5f, 0.5f, 0.5f};
    Rectf m_PixelInset{0, 0, 0, 0};
    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;
    Prismol::PropertySheet* m_Sheet = nullptr;
    int m_SheetWidth = 0;
    int m_SheetHeight = 0;
    int m_SheetMipLimit = 0;
};

// Draws one textured rectangle (nine slices when a border is set) through the current device matrices
// with the material, or the shared GUI texture material for null. The immediate-mode GUI draws with it.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& uvRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, ColorRGBA32 color, Material* material);

// A rect edge on a whole pixel: halves round up, and below zero toward minus infinity (0.5 → 1, -0.5 → 0,
// -0.6 → -1).
int SnapGUIEdge(float value);

// The shared material of GUI textures, made on first need from the built-in "Internal-GUITexture.shader"
// (or the shader given here, which replaces it; null goes back to the built-in one).
Material* GetGUITextureMaterial();
void SetGUITextureShader(Shader* shader);
void ForgetGUITextureMaterial();
