#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Pixels/TextureFormat.h"

struct PixelFormatDescription;

// True for the formats a view can carry: 1 to 8, 13, 14 and 17.
bool IsImageFormat(TextureFormat format);
// The blitter's bit layout of an image format; all zero for any other value.
PixelFormatDescription GetPixelFormatDescription(TextureFormat format);

// A view of a rectangle of pixels in one format with its own row pitch. The data pointer is kept only for
// a non-null pointer, a positive size and an image format; otherwise the view is empty, and every
// operation on an empty view does nothing.
class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return TextureFormat(m_Format); }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int y) const { return m_Image + y * m_RowBytes; }
    bool IsEmpty() const { return m_Image == nullptr; }

    // A view of the rectangle clamped into this one, sharing its pixels.
    ImageReference ClipImage(int x, int y, int width, int height) const;
    // Converts the source into this view, scaling by mode (kBlitModeCopy, kBlitModePoint, kBlitModeBilinear)
    // when the sizes differ.
    void BlitImage(const ImageReference& source, int mode = 0) const;
    // Copies the source with its pixel (0, 0) at (x, y) of this view, over the overlap only, without scaling.
    void BlitImageAt(int x, int y, const ImageReference& source) const;
    // Reverses the order of the rows in place.
    void FlipImageY() const;
    // Sets channels of every pixel to the colour: channels bit 0 colour, bit 1 alpha.
    void FillImage(ColorRGBA32 colour, int channels) const;

protected:
    uint32_t m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Image = nullptr;
};

// A view owning tightly packed storage (width x bytes per pixel rows, 16 spare bytes, label "NewDelete").
// A size or format that is not an image gets no storage.
class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Takes the new size and format; replaces the storage (dropping the pixels) when it grows, or with
    // exactSize whenever the size changes.
    void Reallocate(int width, int height, TextureFormat format, bool exactSize = false);
    // New storage of the new size and format filled by blitting the source (which may be this image).
    void ReformatImage(const ImageReference& source, int width, int height, TextureFormat format, int mode = 0);
    // ReformatImage from itself unless size and format already match.
    void ReformatIfNeeded(int width, int height, TextureFormat format, int mode = 0);

private:
    void Allocate(int width, int height, TextureFormat format);
    void Free();
};

// Pixel accessors of the scripting calls. wrapMode 0 repeats coordinates, any other value clamps.
// Refusals are logged as errors and answered with opaque white, (1, 1, 1, 1) or false.

// Writes one colour at (x, y) of the view: Alpha8, RGB24, RGBA32, ARGB32 and RGB565.
void SetImagePixel(const ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& colour);
// Reads pixel (x, y) of a tightly packed image, DXT included.
ColorRGBA32 GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode, int x, int y);
// Bilinear sample at normalized (u, v), 1.0 being the width or height; no half-pixel offset.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode,
                                 float u, float v);
// Reads blockWidth x blockHeight colours from (x, y), row after row upwards.
bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, ColorRGBAf* colours);
// Writes blockWidth x blockHeight colours at (x, y) in the same order; checks everything before writing.
bool SetImagePixelBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                        int blockHeight, int colourCount, const ColorRGBAf* colours);
