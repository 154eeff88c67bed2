#pragma once

// The managed faces of textures, render textures, sprites and their data queries, and the colour
// gradient with its keys. The members are internal calls whose native halves are in TextureBindings.cpp;
// pixel access on a texture that is not readable raises ZanthException, the engine's own range and
// format errors are logged.

#include <cstdint>

#include "ScriptApi/Colors.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Geometry.h"

namespace Script
{
struct Image;
}
class Gradient;

namespace ZanthEngine
{
enum class FilterMode : int32_t
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2,
};

// The engine's pixel format numbering.
enum class TextureFormat : int32_t
{
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    RGB565 = 7,
    DXT1 = 10,
    DXT5 = 12,
    RGBA4444 = 13,
    BGRA32 = 14,
};

enum class SpriteMeshType : int32_t
{
    FullRect = 0,
    Tight = 1,
};

struct Texture : Object
{
    int32_t get_width() { return Internal_GetWidth(this); }
    int32_t get_height() { return Internal_GetHeight(this); }
    static int32_t Internal_GetWidth(Texture* texture);
    static int32_t Internal_GetHeight(Texture* texture);
    void set_filterMode(FilterMode mode);
};

struct RenderTexture : Texture
{
    int32_t get_width() { return Internal_GetWidth(this); }
    int32_t get_height() { return Internal_GetHeight(this); }
    static int32_t Internal_GetWidth(RenderTexture* texture);
    static int32_t Internal_GetHeight(RenderTexture* texture);
};

struct Texture2D : Texture
{
    void Ctor(int32_t width, int32_t height) { Internal_Create(this, width, height, TextureFormat::ARGB32, true, false, nullptr); }
    void Ctor(int32_t width, int32_t height, TextureFormat format, bool mipmap)
    {
        Internal_Create(this, width, height, format, mipmap, false, nullptr);
    }
    void Ctor(int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear)
    {
        Internal_Create(this, width, height, format, mipmap, linear, nullptr);
    }
    // new Texture2D(...) from C++.
    static Texture2D* New(int32_t width, int32_t height);
    static Texture2D* New(int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear = false);
    static void Internal_Create(Texture2D* self, int32_t width, int32_t height, TextureFormat format, bool mipmap,
                                bool linear, void* nativeTex);

    static Texture2D* get_whiteTexture();
    void SetPixel(int32_t x, int32_t y, Color color) { INTERNAL_CALL_SetPixel(this, x, y, color); }
    static void INTERNAL_CALL_SetPixel(Texture2D* self, int32_t x, int32_t y, Color& color);
    Color GetPixel(int32_t x, int32_t y);
    Color GetPixelBilinear(float u, float v);
    void SetPixels(System::Array* colors) { SetPixels(colors, 0); }
    void SetPixels(System::Array* colors, int32_t miplevel);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, System::Array* colors, int32_t miplevel);
    System::Array* GetPixels() { return GetPixels(0); }
    System::Array* GetPixels(int32_t miplevel);
    System::Array* GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel);
    bool LoadImage(System::Array* data);
    void Apply() { Apply(true, false); }
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    bool Resize(int32_t width, int32_t height) { return Internal_ResizeWH(width, height); }
    bool Internal_ResizeWH(int32_t width, int32_t height);
    void ReadPixels(Rect source, int32_t destX, int32_t destY) { INTERNAL_CALL_ReadPixels(this, source, destX, destY, true); }
    static void INTERNAL_CALL_ReadPixels(Texture2D* self, Rect& source, int32_t destX, int32_t destY,
                                         bool recalculateMipMaps);
    // byte[], or null when encoding fails.
    System::Array* EncodeToPNG();
};

struct Sprite : Object
{
    static Sprite* Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
    {
        Vector4 border(0, 0, 0, 0);
        return INTERNAL_CALL_Create(texture, rect, pivot, pixelsPerUnit, 0, SpriteMeshType::Tight, border);
    }
    static Sprite* INTERNAL_CALL_Create(Texture2D* texture, Rect& rect, Vector2& pivot, float pixelsPerUnit,
                                        uint32_t extrude, SpriteMeshType meshType, Vector4& border);
    Bounds get_bounds();
    Rect get_rect();
    float get_pixelsPerUnit();
    Texture2D* get_texture();
    Rect get_textureRect();
    Vector4 get_border();
};

namespace Sprites
{
struct DataUtility : System::Object
{
    static Vector4 GetInnerUV(Sprite* sprite);
    static Vector4 GetOuterUV(Sprite* sprite);
    static Vector4 GetPadding(Sprite* sprite);
    static Vector2 GetMinSize(Sprite* sprite)
    {
        Vector2 size;
        Internal_GetMinSize(sprite, size);
        return size;
    }
    static void Internal_GetMinSize(Sprite* sprite, Vector2& output);
};
} // namespace Sprites

struct Gradient : System::Object
{
    ::Gradient* m_Ptr;

    void Ctor() { Init(); }
    static Gradient* New();
    void Init();
    void Cleanup();
    // Frees the engine gradient, then the base finalizer runs even when that raised.
    void Finalize();
};

struct GradientColorKey
{
    Color color;
    float time;
    void Ctor(Color col, float t)
    {
        color = col;
        time = t;
    }
};

struct GradientAlphaKey
{
    float alpha;
    float time;
    void Ctor(float a, float t)
    {
        alpha = a;
        time = t;
    }
};

// The texture classes; before the rendering classes that return them.
void RegisterTextureApi(Script::Image* image);
} // namespace ZanthEngine

// The native halves of the texture, sprite and gradient calls.
void RegisterTextureInternalCalls();

// Reading the screen into a texture: allowed at start; cleared when a texture from a download without
// cross-domain permission is handed out.
void SetScreenReadingAllowed(bool allowed);
bool IsScreenReadingAllowed();
