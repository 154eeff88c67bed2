#include "ScriptApi/TextureApi.h"

#include <algorithm>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "ScriptApi/InternalCallValues.h"

namespace ZanthEngine
{
// ----- Texture, RenderTexture ------------------------------------------------------------------------

int32_t Texture::Internal_GetWidth(Texture* texture)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(Texture*), "ZanthEngine.Texture::Internal_GetWidth(ZanthEngine.Texture)", texture);
}

int32_t Texture::Internal_GetHeight(Texture* texture)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(Texture*), "ZanthEngine.Texture::Internal_GetHeight(ZanthEngine.Texture)", texture);
}

void Texture::set_filterMode(FilterMode mode)
{
    ZANTH_INTERNAL_CALL(void (*)(Texture*, FilterMode), "ZanthEngine.Texture::set_filterMode(ZanthEngine.FilterMode)",
                        this, mode);
}

int32_t RenderTexture::Internal_GetWidth(RenderTexture* texture)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(RenderTexture*),
                        "ZanthEngine.RenderTexture::Internal_GetWidth(ZanthEngine.RenderTexture)", texture);
}

int32_t RenderTexture::Internal_GetHeight(RenderTexture* texture)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(RenderTexture*),
                        "ZanthEngine.RenderTexture::Internal_GetHeight(ZanthEngine.RenderTexture)", texture);
}

// ----- Texture2D -------------------------------------------------------------------------------------

Texture2D* Texture2D::New(int32_t width, int32_t height)
{
    Texture2D* texture = Script::New<Texture2D>();
    texture->Ctor(width, height);
    return texture;
}

Texture2D* Texture2D::New(int32_t width, int32_t height, TextureFormat format, bool mipmap, bool linear)
{
    Texture2D* texture = Script::New<Texture2D>();
    texture->Ctor(width, height, format, mipmap, linear);
    return texture;
}

void Texture2D::Internal_Create(Texture2D* self, int32_t width, int32_t height, TextureFormat format, bool mipmap,
                                bool linear, void* nativeTex)
{
    ZANTH_INTERNAL_CALL(void (*)(Texture2D*, int32_t, int32_t, TextureFormat, bool, bool, void*),
                        "ZanthEngine.Texture2D::Internal_Create(ZanthEngine.Texture2D,System.Int32,System.Int32,"
                        "ZanthEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)",
                        self, width, height, format, mipmap, linear, nativeTex);
}

Texture2D* Texture2D::get_whiteTexture()
{
    ZANTH_INTERNAL_CALL(Texture2D* (*)(), "ZanthEngine.Texture2D::get_whiteTexture()");
}

void Texture2D::INTERNAL_CALL_SetPixel(Texture2D* self, int32_t x, int32_t y, Color& color)
{
    ZANTH_INTERNAL_CALL(
        void (*)(Texture2D*, int32_t, int32_t, Color&),
        "ZanthEngine.Texture2D::INTERNAL_CALL_SetPixel(ZanthEngine.Texture2D,System.Int32,System.Int32,ZanthEngine.Color&)",
        self, x, y, color);
}

Color Texture2D::GetPixel(int32_t x, int32_t y)
{
    ZANTH_INTERNAL_CALL(Color (*)(Texture2D*, int32_t, int32_t), "ZanthEngine.Texture2D::GetPixel(System.Int32,System.Int32)",
                        this, x, y);
}

Color Texture2D::GetPixelBilinear(float u, float v)
{
    ZANTH_INTERNAL_CALL(Color (*)(Texture2D*, float, float),
                        "ZanthEngine.Texture2D::GetPixelBilinear(System.Single,System.Single)", this, u, v);
}

void Texture2D::SetPixels(System::Array* colors, int32_t miplevel)
{
    // The shift takes the low five bits of the level, as the managed shift does.
    const int shift = miplevel & 31;
    const int32_t w = std::max(1, get_width() >> shift), h = std::max(1, get_height() >> shift);
    SetPixels(0, 0, w, h, colors, miplevel);
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, System::Array* colors,
                          int32_t miplevel)
{
    ZANTH_INTERNAL_CALL(void (*)(Texture2D*, int32_t, int32_t, int32_t, int32_t, System::Array*, int32_t),
                        "ZanthEngine.Texture2D::SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,"
                        "ZanthEngine.Color[],System.Int32)",
                        this, x, y, blockWidth, blockHeight, colors, miplevel);
}

System::Array* Texture2D::GetPixels(int32_t miplevel)
{
    const int shift = miplevel & 31;
    const int32_t w = std::max(1, get_width() >> shift), h = std::max(1, get_height() >> shift);
    return GetPixels(0, 0, w, h, miplevel);
}

System::Array* Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel)
{
    ZANTH_INTERNAL_CALL(System::Array* (*)(Texture2D*, int32_t, int32_t, int32_t, int32_t, int32_t),
                        "ZanthEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)",
                        this, x, y, blockWidth, blockHeight, miplevel);
}

bool Texture2D::LoadImage(System::Array* data)
{
    ZANTH_INTERNAL_CALL(bool (*)(Texture2D*, System::Array*), "ZanthEngine.Texture2D::LoadImage(System.Byte[])", this,
                        data);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    ZANTH_INTERNAL_CALL(void (*)(Texture2D*, bool, bool), "ZanthEngine.Texture2D::Apply(System.Boolean,System.Boolean)",
                        this, updateMipmaps, makeNoLongerReadable);
}

bool Texture2D::Internal_ResizeWH(int32_t width, int32_t height)
{
    ZANTH_INTERNAL_CALL(bool (*)(Texture2D*, int32_t, int32_t),
                        "ZanthEngine.Texture2D::Internal_ResizeWH(System.Int32,System.Int32)", this, width, height);
}

void Texture2D::INTERNAL_CALL_ReadPixels(Texture2D* self, Rect& source, int32_t destX, int32_t destY,
                                         bool recalculateMipMaps)
{
    ZANTH_INTERNAL_CALL(void (*)(Texture2D*, Rect&, int32_t, int32_t, bool),
                        "ZanthEngine.Texture2D::INTERNAL_CALL_ReadPixels(ZanthEngine.Texture2D,ZanthEngine.Rect&,"
                        "System.Int32,System.Int32,System.Boolean)",
                        self, source, destX, destY, recalculateMipMaps);
}

System::Array* Texture2D::EncodeToPNG()
{
    ZANTH_INTERNAL_CALL(System::Array* (*)(Texture2D*), "ZanthEngine.Texture2D::EncodeToPNG()", this);
}

// ----- Sprite ----------------------------------------------------------------------------------------

Sprite* Sprite::INTERNAL_CALL_Create(Texture2D* texture, Rect& rect, Vector2& pivot, float pixelsPerUnit,
                                     uint32_t extrude, SpriteMeshType meshType, Vector4& border)
{
    ZANTH_INTERNAL_CALL(Sprite* (*)(Texture2D*, Rect&, Vector2&, float, uint32_t, SpriteMeshType, Vector4&),
                        "ZanthEngine.Sprite::INTERNAL_CALL_Create(ZanthEngine.Texture2D,ZanthEngine.Rect&,"
                        "ZanthEngine.Vector2&,System.Single,System.UInt32,ZanthEngine.SpriteMeshType,ZanthEngine.Vector4&)",
                        texture, rect, pivot, pixelsPerUnit, extrude, meshType, border);
}

Bounds Sprite::get_bounds()
{
    ZANTH_INTERNAL_CALL(Bounds (*)(Sprite*), "ZanthEngine.Sprite::get_bounds()", this);
}

Rect Sprite::get_rect()
{
    ZANTH_INTERNAL_CALL(Rect (*)(Sprite*), "ZanthEngine.Sprite::get_rect()", this);
}

float Sprite::get_pixelsPerUnit()
{
    ZANTH_INTERNAL_CALL(float (*)(Sprite*), "ZanthEngine.Sprite::get_pixelsPerUnit()", this);
}

Texture2D* Sprite::get_texture()
{
    ZANTH_INTERNAL_CALL(Texture2D* (*)(Sprite*), "ZanthEngine.Sprite::get_texture()", this);
}

Rect Sprite::get_textureRect()
{
    ZANTH_INTERNAL_CALL(Rect (*)(Sprite*), "ZanthEngine.Sprite::get_textureRect()", this);
}

Vector4 Sprite::get_border()
{
    ZANTH_INTERNAL_CALL(Vector4 (*)(Sprite*), "ZanthEngine.Sprite::get_border()", this);
}

Vector4 Sprites::DataUtility::GetInnerUV(Sprite* sprite)
{
    ZANTH_INTERNAL_CALL(Vector4 (*)(Sprite*), "ZanthEngine.Sprites.DataUtility::GetInnerUV(ZanthEngine.Sprite)", sprite);
}

Vector4 Sprites::DataUtility::GetOuterUV(Sprite* sprite)
{
    ZANTH_INTERNAL_CALL(Vector4 (*)(Sprite*), "ZanthEngine.Sprites.DataUtility::GetOuterUV(ZanthEngine.Sprite)", sprite);
}

Vector4 Sprites::DataUtility::GetPadding(Sprite* sprite)
{
    ZANTH_INTERNAL_CALL(Vector4 (*)(Sprite*), "ZanthEngine.Sprites.DataUtility::GetPadding(ZanthEngine.Sprite)", sprite);
}

void Sprites::DataUtility::Internal_GetMinSize(Sprite* sprite, Vector2& output)
{
    ZANTH_INTERNAL_CALL(void (*)(Sprite*, Vector2&),
                        "ZanthEngine.Sprites.DataUtility::Internal_GetMinSize(ZanthEngine.Sprite,ZanthEngine.Vector2&)",
                        sprite, output);
}

// ----- Gradient --------------------------------------------------------------------------------------

Gradient* Gradient::New()
{
    Gradient* gradient = Script::New<Gradient>();
    gradient->Ctor();
    return gradient;
}

void Gradient::Init()
{
    ZANTH_INTERNAL_CALL(void (*)(Gradient*), "ZanthEngine.Gradient::Init()", this);
}

void Gradient::Cleanup()
{
    ZANTH_INTERNAL_CALL(void (*)(Gradient*), "ZanthEngine.Gradient::Cleanup()", this);
}

void Gradient::Finalize()
{
    try
    {
        Cleanup();
    }
    catch (System::Exception*)
    {
        // The base finalizer still runs; System.Object's does nothing.
    }
}

// ----- registration ----------------------------------------------------------------------------------

void RegisterTextureApi(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<FilterMode>(image, [](ClassBuilder<FilterMode>& c) { c.Name("ZanthEngine", "FilterMode"); });
    Script::RegisterClass<TextureFormat>(image,
                                         [](ClassBuilder<TextureFormat>& c) { c.Name("ZanthEngine", "TextureFormat"); });
    Script::RegisterClass<SpriteMeshType>(image,
                                          [](ClassBuilder<SpriteMeshType>& c) { c.Name("ZanthEngine", "SpriteMeshType"); });
    Script::RegisterClass<Texture>(image, [](ClassBuilder<Texture>& c) {
        c.Name("ZanthEngine", "Texture").Parent<Object>();
        ZANTH_VIRTUAL(get_width);
        ZANTH_VIRTUAL(get_height);
        ZANTH_METHOD(set_filterMode);
    });
    Script::RegisterClass<RenderTexture>(image, [](ClassBuilder<RenderTexture>& c) {
        c.Name("ZanthEngine", "RenderTexture").Parent<Texture>().Sealed();
        ZANTH_VIRTUAL(get_width);
        ZANTH_VIRTUAL(get_height);
    });
    Script::RegisterClass<Texture2D>(image, [](ClassBuilder<Texture2D>& c) {
        c.Name("ZanthEngine", "Texture2D").Parent<Texture>().Sealed();
        ZANTH_METHOD_AS(".ctor", static_cast<void (Texture2D::*)(int32_t, int32_t)>(&Texture2D::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (Texture2D::*)(int32_t, int32_t, TextureFormat, bool)>(&Texture2D::Ctor));
        ZANTH_METHOD_AS(".ctor",
                        static_cast<void (Texture2D::*)(int32_t, int32_t, TextureFormat, bool, bool)>(&Texture2D::Ctor));
        ZANTH_METHOD(get_whiteTexture);
        ZANTH_METHOD(SetPixel);
        ZANTH_METHOD(GetPixel);
        ZANTH_METHOD(GetPixelBilinear);
        c.Method<static_cast<void (Texture2D::*)(System::Array*, int32_t)>(&Texture2D::SetPixels)>("SetPixels");
        c.Method<static_cast<System::Array* (Texture2D::*)(int32_t)>(&Texture2D::GetPixels)>("GetPixels");
        ZANTH_METHOD(LoadImage);
        c.Method<static_cast<void (Texture2D::*)(bool, bool)>(&Texture2D::Apply)>("Apply");
        ZANTH_METHOD(Resize);
        ZANTH_METHOD(ReadPixels);
        ZANTH_METHOD(EncodeToPNG);
    });
    Script::RegisterClass<Sprite>(image, [](ClassBuilder<Sprite>& c) {
        c.Name("ZanthEngine", "Sprite").Parent<Object>().Sealed();
        ZANTH_METHOD(Create);
        ZANTH_METHOD(get_bounds);
        ZANTH_METHOD(get_rect);
        ZANTH_METHOD(get_pixelsPerUnit);
        ZANTH_METHOD(get_texture);
        ZANTH_METHOD(get_textureRect);
        ZANTH_METHOD(get_border);
    });
    Script::RegisterClass<Sprites::DataUtility>(image, [](ClassBuilder<Sprites::DataUtility>& c) {
        c.Name("ZanthEngine.Sprites", "DataUtility").Sealed().Abstract();
        ZANTH_METHOD(GetInnerUV);
        ZANTH_METHOD(GetOuterUV);
        ZANTH_METHOD(GetPadding);
        ZANTH_METHOD(GetMinSize);
    });
    Script::RegisterClass<Gradient>(image, [](ClassBuilder<Gradient>& c) {
        c.Name("ZanthEngine", "Gradient").Sealed().Serializable();
        c.Field("m_Ptr", &Gradient::m_Ptr, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &Gradient::Ctor);
        c.Finalizer<&Gradient::Finalize>();
    });
    Script::RegisterClass<GradientColorKey>(image, [](ClassBuilder<GradientColorKey>& c) {
        c.Name("ZanthEngine", "GradientColorKey");
        ZANTH_FIELD(color);
        ZANTH_FIELD(time);
        ZANTH_METHOD_AS(".ctor", &GradientColorKey::Ctor);
    });
    Script::RegisterClass<GradientAlphaKey>(image, [](ClassBuilder<GradientAlphaKey>& c) {
        c.Name("ZanthEngine", "GradientAlphaKey");
        ZANTH_FIELD(alpha);
        ZANTH_FIELD(time);
        ZANTH_METHOD_AS(".ctor", &GradientAlphaKey::Ctor);
    });
}
} // namespace ZanthEngine
