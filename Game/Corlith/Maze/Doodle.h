#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Game/Corlith/Maze/MazeWorld.h"
#include "Game/Wire/MazeLimits.h"

// Players' drawings: the small texture they are painted on, the drawing surface's strokes, and the
// drawing shown on an item recoloured to the colour its type asks for.

namespace Corlith
{
class Item;

// Pixels of a drawing, row 0 at the bottom, 8 bits a channel.
class DoodleTexture
{
public:
    // Drawings larger than this on either side are refused when read.
    static constexpr int32_t kMaxSide = int32_t(MazeLimits::kMaxDrawingSide);

    DoodleTexture(int32_t width, int32_t height);
    virtual ~DoodleTexture() = default;

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    ColorRGBAf GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, const ColorRGBAf& color);
    void Fill(const ColorRGBAf& color);
    // Makes pixel changes take effect; counted.
    virtual void Apply() { ++applyCount; }
    std::vector<uint8_t> EncodeToPNG() const;
    // Decodes PNG or JPEG bytes (through the view's decoder) and takes the picture's size; bytes whose
    // header states no size or one above the limit are refused, logged, before anything is decoded.
    bool LoadImage(const std::vector<uint8_t>& bytes);
    // Replaces the pixels; false (unchanged) for a size of 0 or above the limit.
    bool Resize(int32_t width, int32_t height, std::vector<ColorRGBA32> pixels);
    const std::vector<ColorRGBA32>& Pixels() const { return m_pixels; }
    std::shared_ptr<DoodleTexture> Clone() const;

    int32_t applyCount = 0;

private:
    int32_t m_width;
    int32_t m_height;
    std::vector<ColorRGBA32> m_pixels;
};

// The ink every stroke is painted in.
ColorRGBAf DoodleInk();

// The strokes of the drawing dialog's surface (`DoodleCanvas`): maps touches to pixels and stamps the
// brush along strokes.
class DoodleStrokes
{
public:
    int32_t width = 100;
    int32_t height = 100;
    int32_t currentX = 0;
    int32_t currentY = 0;
    std::shared_ptr<DoodleTexture> texture;

    // Makes the texture and clears it.
    void Start();
    // Transparent white, applied.
    void Clear();
    // Touches in the canvas rectangle's local coordinates (origin at its centre) and its size.
    void TouchDown(const Vector2f& local, const Vector2f& rectSize);
    void Drag(const Vector2f& local, const Vector2f& rectSize);
    // From (currentX, currentY), without the start point.
    void Line(int32_t x, int32_t y);
    virtual void Dot(int32_t x, int32_t y);
    virtual ~DoodleStrokes() = default;

protected:
    // Where the ink goes: `texture` here; the drawing dialog's canvas paints its own texture.
    virtual void PaintPixel(int32_t x, int32_t y, const ColorRGBAf& ink) { texture->SetPixel(x, y, ink); }
    virtual void ApplyPixels() { texture->Apply(); }

private:
    Vector2f MapToPixel(const Vector2f& local, const Vector2f& rectSize) const;
    bool Inside(const Vector2f& pixel) const;
};

// A drawing shown on an item.
class Doodle
{
public:
    std::shared_ptr<DoodleTexture> doodleTexture;
    DictPtr doodleData;
    Item* item = nullptr;
    MazeObjectPtr doodle;

    void Start();
    void Update();
    // Same-colour pixels (to within 0.00001 on r, g, b) get the replacement's colour and keep their alpha.
    static void FindAndReplaceColor(DoodleTexture& texture, const ColorRGBAf& find, const ColorRGBAf& replace);

private:
    void Place();
};
} // namespace Corlith
