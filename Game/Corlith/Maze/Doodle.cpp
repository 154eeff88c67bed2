/*
 * Keeps drawings as RGBA pixels, lets touches paint on them and shows a finished one beside an
 * item of the maze. DoodleStrokes maps touches to pixels and stamps a brush along the way between
 * them, starting from a transparent texture. DoodleTexture holds the pixels and converts them to
 * PNG or loads them from picture bytes. Doodle makes a sprite from a texture, recoloured if its
 * data asks for it, and moves it with the item on each update.
 */
#include "Game/Corlith/Maze/Doodle.h"

#include <algorithm>
#include <cmath>

#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Services/Useful.h"
#include "Runtime/Pixels/ImageCodecs.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Foundation/Logging/LogAssert.h"

namespace Corlith
{
namespace
{
// Clamped first so the result fits a byte, then rounded: 0.5 gives 127.5 and is stored as 128.
uint8_t ToByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The brush: a 4 x 3 stamp around the touched pixel, (dx, dy) pairs.
constexpr int32_t kBrush[24] = {-1, -1, 0, -1, 1, -1, 2, -1, -1, 0, 0, 0, 1, 0, 2, 0, -1, 1, 0, 1, 1, 1, 2, 1};

float Number(const DictPtr& data, const char* key)
{
    const GSValue* value = data ? data->Find(key) : nullptr;
    // Missing data or a missing key reads as 0.
    return value != nullptr ? Useful::ObjectToFloat(*value) : 0.0f;
}
} // namespace

ColorRGBAf DoodleInk() { return ColorRGBAf(83.0f / 255.0f, 69.0f / 255.0f, 49.0f / 255.0f, 0.9f); }

DoodleTexture::DoodleTexture(int32_t width, int32_t height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_pixels(std::size_t(m_width) * std::size_t(m_height), ColorRGBA32{255, 255, 255, 255})
{
}

ColorRGBAf DoodleTexture::GetPixel(int32_t x, int32_t y) const
{
    // Reading outside takes the nearest edge pixel, while SetPixel ignores such a position. The
    // inner max keeps the clamp's bounds in order for an empty texture, which is answered just
    // below.
    x = std::clamp(x, 0, std::max(m_width - 1, 0));
    y = std::clamp(y, 0, std::max(m_height - 1, 0));
    if (m_pixels.empty())
        return ColorRGBAf(0, 0, 0, 0);
    const ColorRGBA32 p = m_pixels[std::size_t(x) + std::size_t(y) * std::size_t(m_width)];
    return ColorRGBAf(p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f);
}

void DoodleTexture::SetPixel(int32_t x, int32_t y, const ColorRGBAf& c)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_pixels[std::size_t(x) + std::size_t(y) * std::size_t(m_width)] = ColorRGBA32{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

void DoodleTexture::Fill(const ColorRGBAf& c)
{
    std::fill(m_pixels.begin(), m_pixels.end(), ColorRGBA32{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)});
}

std::vector<uint8_t> DoodleTexture::EncodeToPNG() const
{
    // An empty result stands both for an empty texture and for a failed encoding.
    if (m_pixels.empty())
        return {};
    ImageReference view(m_width, m_height, m_width * 4, RGBA32, const_cast<ColorRGBA32*>(m_pixels.data()));
    DynamicArray<uint8_t> png;
    if (!ConvertImageToPNGBuffer(view, png))
        return {};
    return std::vector<uint8_t>(png.begin(), png.end());
}

bool DoodleTexture::LoadImage(const std::vector<uint8_t>& bytes)
{
    // The decoder would take a picture of any size its header claims before the size could be checked.
    uint32_t w = 0, h = 0;
    if (MazeLimits::DrawingHeaderSize(bytes.data(), bytes.size(), w, h) == MazeLimits::DrawingFormat::kUnknown)
    {
        ZANTH_LOG_ERROR("A drawing is no PNG or JPEG picture.");
        return false;
    }
    if (w > MazeLimits::kMaxDrawingSide || h > MazeLimits::kMaxDrawingSide)
    {
        ZANTH_LOG_ERROR("A drawing of %u x %u pixels is refused; at most %u x %u are read.", w, h, MazeLimits::kMaxDrawingSide,
                        MazeLimits::kMaxDrawingSide);
        return false;
    }
    return GetIMazeView().DecodeImage(bytes, *this);
}

bool DoodleTexture::Resize(int32_t width, int32_t height, std::vector<ColorRGBA32> pixels)
{
    // The sides are checked before the product is formed, so the casts never see a negative
    // number. On refusal the texture keeps its old size and pixels.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        pixels.size() != std::size_t(width) * std::size_t(height))
        return false;
    m_width = width;
    m_height = height;
    m_pixels = std::move(pixels);
    return true;
}

std::shared_ptr<DoodleTexture> DoodleTexture::Clone() const
{
    // The copy owns its own pixels, so painting on it leaves the source alone.
    auto copy = std::make_shared<DoodleTexture>(0, 0);
    copy->m_width = m_width;
    copy->m_height = m_height;
    copy->m_pixels = m_pixels;
    return copy;
}

void DoodleStrokes::Start()
{
    // Has to run before any other stroke method that paints or clears, as those use the texture
    // unchecked.
    texture = std::make_shared<DoodleTexture>(width, height);
    Clear();
}

void DoodleStrokes::Clear()
{
    // White but fully transparent, unlike the opaque white of a new texture.
    texture->Fill(ColorRGBAf(1, 1, 1, 0));
    texture->Apply();
}

Vector2f DoodleStrokes::MapToPixel(const Vector2f& local, const Vector2f& size) const
{
    // Local positions are measured from the middle of the area. With size 200 and 100 pixels, -100
    // maps to 0, 0 to 50 and 100 to 100, which Inside already rejects. The size must not be zero.
    return Vector2f((local.x + 0.5f * size.x) * (float(width) / size.x), (local.y + 0.5f * size.y) * (float(height) / size.y));
}

bool DoodleStrokes::Inside(const Vector2f& p) const { return p.x >= 0 && p.x < float(width) && p.y >= 0 && p.y < float(height); }

void DoodleStrokes::TouchDown(const Vector2f& local, const Vector2f& size)
{
    const Vector2f p = MapToPixel(local, size);
    currentX = int32_t(p.x);
    currentY = int32_t(p.y);
    // Tested on the unrounded point: the cast turns -0.5 into 0, which would pass as inside.
    if (Inside(p))
        Dot(currentX, currentY);
}

void DoodleStrokes::Drag(const Vector2f& local, const Vector2f& size)
{
    const Vector2f p = MapToPixel(local, size);
    const int32_t x = int32_t(p.x), y = int32_t(p.y);
    if (Inside(p))
        Line(x, y);
    // Kept up to date outside the drawing as well, so a stroke that comes back in is drawn from
    // its last outside point, with Dot clamping it to the edge.
    currentX = x;
    currentY = y;
}

void DoodleStrokes::Line(int32_t x, int32_t y)
{
    const int32_t dx = x - currentX, dy = y - currentY;
    // One dot per step of the longer axis, without the starting point. From (10, 10) to (14, 12)
    // there are 4: (11, 10), (12, 11), (13, 11) and (14, 12). Without movement it returns before
    // dividing by n.
    const int32_t n = std::max(std::abs(dx), std::abs(dy));
    if (n == 0)
        return;
    const int32_t sx = dx > 0 ? 1 : dx < 0 ? -1 : 0, sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    for (int32_t i = 1; i <= n; ++i)
    {
        const float f = float(i) / float(n);
        if (std::abs(dx) < std::abs(dy))
            Dot(currentX + int32_t(float(dx) * f), currentY + i * sy);
        else
            Dot(currentX + i * sx, currentY + int32_t(float(dy) * f));
    }
}

void DoodleStrokes::Dot(int32_t x, int32_t y)
{
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const ColorRGBAf ink = DoodleInk();
    for (int k = 0; k < 12; ++k)
    {
        const int32_t px = x + kBrush[2 * k], py = y + kBrush[2 * k + 1];
        // The outermost ring of pixels is never painted. A dot at x 0 covers columns -1 to 2, of
        // which only 1 and 2 are inked.
        if (px >= 1 && px < width - 1 && py >= 1 && py < height - 1)
            PaintPixel(px, py, ink);
    }
    ApplyPixels();
}

void Doodle::FindAndReplaceColor(DoodleTexture& texture, const ColorRGBAf& find, const ColorRGBAf& replace)
{
    for (int32_t x = 0; x < texture.width(); ++x)
        for (int32_t y = texture.height() - 1; y >= 0; --y)
        {
            const ColorRGBAf p = texture.GetPixel(x, y);
            // The tolerance is far below one byte step of 1/255, so only the exact stored colour
            // matches. Alpha is not compared and each pixel keeps its own, so the replacement's
            // alpha has no effect.
            if (std::fabs(p.r - find.r) < 0.00001f && std::fabs(p.g - find.g) < 0.00001f && std::fabs(p.b - find.b) < 0.00001f)
                texture.SetPixel(x, y, ColorRGBAf(replace.r, replace.g, replace.b, p.a));
        }
    texture.Apply();
}

void Doodle::Start()
{
    // Leaves the sprite unset, which Update tests, so Place is not reached without an item.
    if (!doodleTexture || item == nullptr)
        return;
    if (doodleData && doodleData->Contains("r"))
    {
        // The item keeps the author's drawing: recolour a copy, so a later save stores the ink.
        doodleTexture = doodleTexture->Clone();
        FindAndReplaceColor(*doodleTexture, DoodleInk(),
                            ColorRGBAf(Number(doodleData, "r"), Number(doodleData, "g"), Number(doodleData, "b"), Number(doodleData, "a")));
    }
    doodle = GetIMazeView().NewDoodleSprite(*doodleTexture);
    Place();
    const float w = float(std::max(doodleTexture->width(), 1)), h = float(std::max(doodleTexture->height(), 1));
    // The wanted size is divided by the pixel count, so the shown size does not depend on the
    // resolution: width 2 gives scale 2 for 100 pixels and 1 for 200. The lower limit of 1 avoids
    // a division by zero.
    doodle->SetScale(Vector3f(Number(doodleData, "width") * 100 / w, Number(doodleData, "height") * 100 / h, 1));
}

void Doodle::Update()
{
    if (doodle)
        Place();
}

void Doodle::Place()
{
    // Read anew on each call, so the sprite follows the item, shifted by the data's x and y and by
    // -1 in z.
    const Vector3f at = item->Root().position;
    doodle->SetPosition(Vector3f(at.x + Number(doodleData, "x"), at.y + Number(doodleData, "y"), at.z - 1));
}
} // namespace Corlith
