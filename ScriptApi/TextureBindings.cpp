// The native halves of the texture, render texture, sprite, sprite renderer, sprite data and gradient
// calls. Pixel access on a texture that is not readable raises; the engine's own errors are logged.

#include <cstdint>
#include <cstring>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "ScriptApi/BindingSupport.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/TextureImageLoading.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

namespace
{
// One flag for the whole process, not one per texture; Texture2D_ReadPixels tests it on each call.
bool s_ScreenReadingAllowed = true;
} // namespace

void SetScreenReadingAllowed(bool allowed)
{
    // The last call wins, so passing true allows reading again after it was cleared.
    s_ScreenReadingAllowed = allowed;
}

bool IsScreenReadingAllowed()
{
    return s_ScreenReadingAllowed;
}

namespace
{
// Script objects arrive in the functions below as this untyped reference; each function states the
// engine type it expects when it resolves it.
typedef ScriptingObjectPtr Ref;

// Blocks larger than the largest texture side are refused before any array is sized.
constexpr int kMaxScriptPixelBlockSide = 10000;

Texture2D& Texture2DOf(Ref self)
{
    // Gives a reference, so callers do no null test of their own; a bad object ends in an
    // exception here.
    return ScriptApiBindings::ThisOrThrow<Texture2D>(self);
}

// The texture of a pixel call: raises ZanthException when scripts may not touch its memory.
Texture2D& ReadableTexture2DOf(Ref self)
{
    Texture2D& texture = Texture2DOf(self);
    // The raise does not return, so a caller that gets the reference may go straight to the
    // pixels.
    if (!texture.IsReadable())
        RaiseZanthException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can "
                            "make the texture readable in the Texture Import Settings.",
                            texture.GetName());
    return texture;
}

Sprite& SpriteOf(Ref self)
{
    return ScriptApiBindings::ThisOrThrow<Sprite>(self);
}

// ----- Texture, RenderTexture ------------------------------------------------------------------------

int32_t Texture_Internal_GetWidth(Ref texture)
{
    // Resolves to the base Texture, so any texture kind is accepted here, while the RenderTexture
    // pair below insists on a render texture.
    return ScriptApiBindings::ThisOrThrow<Texture>(texture).GetWidth();
}

int32_t Texture_Internal_GetHeight(Ref texture)
{
    return ScriptApiBindings::ThisOrThrow<Texture>(texture).GetHeight();
}

void Texture_set_filterMode(Ref self, int32_t mode)
{
    // The script enum has int32_t as its underlying type, so it arrives as a plain integer and is
    // passed on unchanged.
    ScriptApiBindings::ThisOrThrow<Texture>(self).SetFilterMode(mode);
}

int32_t RenderTexture_Internal_GetWidth(Ref texture)
{
    return ScriptApiBindings::ThisOrThrow<RenderTexture>(texture).GetWidth();
}

int32_t RenderTexture_Internal_GetHeight(Ref texture)
{
    return ScriptApiBindings::ThisOrThrow<RenderTexture>(texture).GetHeight();
}

// ----- Texture2D -------------------------------------------------------------------------------------

void Texture2D_Internal_Create(Ref self, int32_t width, int32_t height, int32_t format, bool mipmap, bool linear,
                               void* nativeTex)
{
    // The engine texture is made and initialised on its own first and tied to the script object
    // only once that has worked, so a failed creation leaves self unconnected.
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemTexture, kCreateObjectDefault));
    if (texture == nullptr)
        RaiseZanthException("Failed to create texture because of invalid parameters.");
    // Comes before InitTexture and SetColorSpace, so the values those two set are the ones that
    // remain.
    texture->Reset();
    if (!texture->InitTexture(width, height, TextureFormat(format), mipmap ? Texture2D::kMipMapFlag : 0, 1,
                              intptr_t(nativeTex)))
    {
        // No wrapper refers to the texture yet, so nothing else would free it. It has to go before
        // the raise, which does not return.
        DestroyObjectImmediate(texture);
        RaiseZanthException("Failed to create texture because of invalid parameters.");
    }
    // The sense is turned round: linear true stores 0, linear false stores 1. The two shorter
    // constructors pass false and so get 1.
    texture->SetColorSpace(linear ? 0 : 1);
    ConnectScriptingWrapperToObject(self, texture);
    // Runs last, when size, format, colour space and wrapper are all in place.
    texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}

Ref Texture2D_get_whiteTexture()
{
    return ObjectToScriptingObject(GetWhiteTexture());
}

void Texture2D_SetPixel(Ref self, int32_t x, int32_t y, ColorRGBAf& color)
{
    // SetPixel in the header takes its colour by value and passes that copy by reference, so the
    // caller's own colour is out of reach here.
    ReadableTexture2DOf(self).SetPixel(0, x, y, color);
}

ColorRGBAf Texture2D_GetPixel(Ref self, int32_t x, int32_t y)
{
    return ReadableTexture2DOf(self).GetPixel(0, x, y);
}

ColorRGBAf Texture2D_GetPixelBilinear(Ref self, float u, float v)
{
    return ReadableTexture2DOf(self).GetPixelBilinear(0, u, v);
}

void Texture2D_SetPixels(Ref self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                         ScriptingArrayPtr colors, int32_t miplevel)
{
    Texture2D& texture = ReadableTexture2DOf(self);
    // A null array is treated as an empty one: the engine receives a count of 0 and a null
    // pointer. The count travels with the data so the engine can compare it with the block, where
    // 4 x 4 needs 16 colours.
    const int32_t count = colors != nullptr ? colors->get_Length() : 0;
    // Views the script's Color elements in place as ColorRGBAf, without conversion, so the two
    // types must keep the same memory layout. GetPixels relies on this as well.
    const ColorRGBAf* data = count != 0 ? colors->Elements<ColorRGBAf>() : nullptr;
    texture.SetPixels(x, y, blockWidth, blockHeight, count, data, miplevel, 0);
}

ScriptingArrayPtr Texture2D_GetPixels(Ref self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                                      int32_t miplevel)
{
    Texture2D& texture = ReadableTexture2DOf(self);
    // Counted in 64 bits: a negative or huge block would wrap a 32-bit product into a wrong or negative
    // size. Such a block gets the engine's error and an empty array.
    if (blockWidth < 0 || blockHeight < 0 || blockWidth > kMaxScriptPixelBlockSide ||
        blockHeight > kMaxScriptPixelBlockSide)
    {
        // Called with no destination, just to have the engine report the error for this block.
        texture.GetPixels(x, y, blockWidth, blockHeight, miplevel, nullptr, 0);
        // An empty array rather than null, so a script can still read its length.
        return Script::NewArray<ZanthEngine::Color>(0);
    }
    // A side of exactly 10000 passes the test above, so the largest count is 10000 * 10000 =
    // 100,000,000. That fits in 32 bits, and the cast on the next line loses nothing.
    const int64_t count = int64_t(blockWidth) * int64_t(blockHeight);
    System::Array* array = Script::NewArray<ZanthEngine::Color>(int32_t(count));
    // A refused read leaves the elements at zero.
    texture.GetPixels(x, y, blockWidth, blockHeight, miplevel, array->Elements<ColorRGBAf>(), 0);
    return array;
}

bool Texture2D_LoadImage(Ref self, ScriptingArrayPtr data)
{
    // Resolved without the readability test that the pixel calls make.
    Texture2D& texture = Texture2DOf(self);
    // Asked for a compressed texture: the engine compresses only where its switch allows it.
    const TextureFormat format = texture.GetTextureFormat();
    // Decided from the format the texture has before loading: DXT5 asks for compression, RGBA32
    // does not. DXT3 is tested although the script enum has no such value, because the engine's
    // own numbering includes it.
    const bool compress = format == DXT1 || format == DXT3 || format == DXT5;
    // Null data becomes size 0 with a null pointer, and the loader's result is returned to the
    // script as it is.
    const int32_t size = data != nullptr ? data->get_Length() : 0;
    const uint8_t* bytes = size != 0 ? data->Elements<uint8_t>() : nullptr;
    return LoadImageIntoTexture(texture, bytes, size_t(size), compress, false);
}

void Texture2D_Apply(Ref self, bool updateMipmaps, bool makeNoLongerReadable)
{
    // Needs a readable texture as well, so once makeNoLongerReadable has taken that away, a
    // further Apply raises.
    ReadableTexture2DOf(self).Apply(updateMipmaps, makeNoLongerReadable);
}

bool Texture2D_Internal_ResizeWH(Ref self, int32_t width, int32_t height)
{
    Texture2D& texture = ReadableTexture2DOf(self);
    // Only the size changes: the present format and the presence of mipmaps are read from the
    // texture and passed back in.
    return texture.ResizeWithFormat(width, height, texture.GetTextureFormat(), texture.HasMipMaps());
}

void Texture2D_ReadPixels(Ref self, Rectf& source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    Texture2D& texture = ReadableTexture2DOf(self);
    // Tested after readability, so an unreadable texture raises ZanthException even while screen
    // reading is forbidden. Both tests come before any pixel is read.
    if (!IsScreenReadingAllowed())
        RaiseSecurityException("Reading from the screen is not allowed when you have used a downloaded texture without "
                               "proper crossdomain.xml authorization");
    // The casts drop the fraction, so a source x of 10.9 reads from 10 and a width of 99.5 becomes
    // 99.
    texture.ReadPixels(0, int(source.x), int(source.y), int(source.width), int(source.height), destX, destY,
                       GetGfxDevice().GetInvertProjectionMatrix(), recalculateMipMaps);
}

ScriptingArrayPtr Texture2D_EncodeToPNG(Ref self)
{
    Texture2D& texture = ReadableTexture2DOf(self);
    // Temporary engine memory that lives until the function returns, which is why the result is
    // copied into a script array below.
    DynamicArray<uint8_t> buffer(kMemTempAlloc);
    if (!texture.EncodeToPNG(buffer))
        return nullptr;
    System::Array* bytes = Script::NewArray<uint8_t>(int32_t(buffer.size()));
    std::memcpy(bytes->Data(), buffer.data(), buffer.size());
    return bytes;
}

// ----- Sprite, SpriteRenderer, DataUtility -----------------------------------------------------------

Ref Sprite_Create(Ref textureRef, Rectf& rect, Vector2f& pivot, float pixelsPerUnit, uint32_t extrude, int32_t meshType,
                  Vector4f& border)
{
    // A missing texture, or a wrapper whose instance ID is 0, gives a null sprite and no
    // exception. This must precede Texture2DOf, which would raise instead.
    if (textureRef == nullptr || ScriptingObjectGetInstanceID(textureRef) == 0)
        return nullptr;
    Texture2D& texture = Texture2DOf(textureRef);
    const int width = texture.GetWidth(), height = texture.GetHeight();
    // A rectangle may touch the far edges: on a 64 wide texture, x 32 with width 32 sums to 64 and
    // passes, while width 33 sums to 65 and raises.
    if (rect.x + rect.width > float(width) || rect.y + rect.height > float(height))
        RaiseArgumentException("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", rect.x, rect.y,
                               rect.width, rect.height, width, height);
    // The script-side Create supplies extrude 0, a tight mesh and a zero border; other values come
    // from direct callers of INTERNAL_CALL_Create.
    Sprite* sprite = CreateSprite(&texture, rect, pivot, pixelsPerUnit, extrude, SpriteMeshType(meshType), border);
    return ObjectToScriptingObject(sprite);
}

AABB Sprite_get_bounds(Ref self)
{
    return SpriteOf(self).CalculateBounds();
}

Rectf Sprite_get_rect(Ref self)
{
    return SpriteOf(self).GetRect();
}

float Sprite_get_pixelsPerUnit(Ref self)
{
    return SpriteOf(self).GetPixelsToUnits();
}

Ref Sprite_get_texture(Ref self)
{
    // Taken from the render data, the same source that get_textureRect uses, so the two describe
    // the same texture.
    return ObjectToScriptingObject(static_cast<Texture2D*>(SpriteOf(self).GetRenderData().texture));
}

Rectf Sprite_get_textureRect(Ref self)
{
    const SpriteRenderData& data = SpriteOf(self).GetRenderData();
    // Only the packing bits are compared; other settings in the same word do not matter. The value
    // 1 is the one refused, because such a sprite has no rectangle to report.
    if ((data.settingsRaw & SpriteRenderData::kPackingMask) == 1)
        RaiseZanthException("Sprite is not rectangle-packed. TextureRect is invalid.");
    return data.textureRect;
}

Vector4f Sprite_get_border(Ref self)
{
    return SpriteOf(self).GetBorder();
}

Ref SpriteRenderer_GetSprite_INTERNAL(Ref self)
{
    return ObjectToScriptingObject(ScriptApiBindings::ThisOrThrow<SpriteRenderer>(self).GetSprite());
}

void SpriteRenderer_SetSprite_INTERNAL(Ref self, Ref sprite)
{
    // The renderer is checked by ThisOrThrow but the sprite is not: it is passed on as an instance
    // ID wrapped in a PPtr rather than as a resolved pointer.
    ScriptApiBindings::ThisOrThrow<SpriteRenderer>(self).SetSprite(PPtr<Sprite>(ScriptingObjectGetInstanceID(sprite)));
}

void SpriteRenderer_INTERNAL_set_color(Ref self, ColorRGBAf& color)
{
    ScriptApiBindings::ThisOrThrow<SpriteRenderer>(self).SetColor(color);
}

Vector4f DataUtility_GetInnerUV(Ref sprite)
{
    // The DataUtility calls are static, so the sprite is an ordinary argument, yet it goes through
    // the same check as self does elsewhere.
    return SpriteOf(sprite).GetInnerUV();
}

Vector4f DataUtility_GetOuterUV(Ref sprite)
{
    return SpriteOf(sprite).GetOuterUV();
}

Vector4f DataUtility_GetPadding(Ref sprite)
{
    return SpriteOf(sprite).GetPadding();
}

void DataUtility_Internal_GetMinSize(Ref sprite, Vector2f& output)
{
    // GetMinSize in the header owns the output variable and returns it. If SpriteOf raises, the
    // assignment never happens.
    output = SpriteOf(sprite).GetMinSize();
}

// ----- Gradient --------------------------------------------------------------------------------------

void Gradient_Init(Ref self)
{
    // The cast treats the script object as the C++ struct, so the struct has to mirror the
    // object's real layout. RaiseIfNull covers the script reference only; m_Ptr is tested
    // separately.
    auto* gradient = reinterpret_cast<ZanthEngine::Gradient*>(RaiseIfNull(self));
    // A repeated Init keeps the existing gradient, which would otherwise be overwritten and
    // leaked.
    if (gradient->m_Ptr == nullptr)
        gradient->m_Ptr = ZANTH_NEW(::Gradient, kMemScriptingNativeRuntime)();
}

void Gradient_Cleanup(Ref self)
{
    auto* gradient = reinterpret_cast<ZanthEngine::Gradient*>(RaiseIfNull(self));
    // Null after an earlier Cleanup or when Init never ran. This lets the finalizer follow an
    // explicit Cleanup.
    if (gradient->m_Ptr == nullptr)
        return;
    ::Gradient* native = gradient->m_Ptr;
    // Cleared first, so a second call deletes nothing more.
    gradient->m_Ptr = nullptr;
    // The memory label has to match the one used by ZANTH_NEW in Gradient_Init.
    ZANTH_DELETE(native, kMemScriptingNativeRuntime);
}
} // namespace

namespace ZanthEngine
{
ZANTH_MANAGED_CLASS_NAME(Texture, "ZanthEngine.Texture");
// Static members list the object as their first parameter. Members bound with ZANTH_NATIVE leave
// it out of the list, though the function still receives it first as self, as set_filterMode
// shows.
ZANTH_STATIC_NATIVE(Texture, Internal_GetWidth, (Texture*), &Texture_Internal_GetWidth);
ZANTH_STATIC_NATIVE(Texture, Internal_GetHeight, (Texture*), &Texture_Internal_GetHeight);
ZANTH_NATIVE(Texture, set_filterMode, (FilterMode), &Texture_set_filterMode);

ZANTH_MANAGED_CLASS_NAME(Texture2D, "ZanthEngine.Texture2D");
// The list names the script-side types; the enum TextureFormat reaches the function as int32_t.
ZANTH_STATIC_NATIVE(Texture2D, Internal_Create, (Texture2D*, int32_t, int32_t, TextureFormat, bool, bool, void*),
                    &Texture2D_Internal_Create);
ZANTH_STATIC_NATIVE(Texture2D, get_whiteTexture, (), &Texture2D_get_whiteTexture);
ZANTH_STATIC_NATIVE(Texture2D, INTERNAL_CALL_SetPixel, (Texture2D*, int32_t, int32_t, Color&), &Texture2D_SetPixel);
ZANTH_NATIVE(Texture2D, GetPixel, (int32_t, int32_t), &Texture2D_GetPixel);
ZANTH_NATIVE(Texture2D, GetPixelBilinear, (float, float), &Texture2D_GetPixelBilinear);
ZANTH_NATIVE(Texture2D, LoadImage, (System::Array*), &Texture2D_LoadImage);
ZANTH_NATIVE(Texture2D, Internal_ResizeWH, (int32_t, int32_t), &Texture2D_Internal_ResizeWH);
ZANTH_STATIC_NATIVE(Texture2D, INTERNAL_CALL_ReadPixels, (Texture2D*, Rect&, int32_t, int32_t, bool),
                    &Texture2D_ReadPixels);
ZANTH_NATIVE(Texture2D, EncodeToPNG, (), &Texture2D_EncodeToPNG);
ZANTH_NATIVE(Texture2D, Apply, (bool, bool), &Texture2D_Apply);
// The parameter list also selects the overload: this is the six-argument block form, on which the
// shorter SetPixels calls end up.
ZANTH_NATIVE(Texture2D, SetPixels, (int32_t, int32_t, int32_t, int32_t, System::Array*, int32_t), &Texture2D_SetPixels);
ZANTH_NATIVE(Texture2D, GetPixels, (int32_t, int32_t, int32_t, int32_t, int32_t), &Texture2D_GetPixels);

ZANTH_MANAGED_CLASS_NAME(RenderTexture, "ZanthEngine.RenderTexture");
ZANTH_STATIC_NATIVE(RenderTexture, Internal_GetWidth, (RenderTexture*), &RenderTexture_Internal_GetWidth);
ZANTH_STATIC_NATIVE(RenderTexture, Internal_GetHeight, (RenderTexture*), &RenderTexture_Internal_GetHeight);

ZANTH_MANAGED_CLASS_NAME(Gradient, "ZanthEngine.Gradient");
ZANTH_NATIVE(Gradient, Init, (), &Gradient_Init);
ZANTH_NATIVE(Gradient, Cleanup, (), &Gradient_Cleanup);

ZANTH_MANAGED_CLASS_NAME(Sprite, "ZanthEngine.Sprite");
// Rect, Vector2 and Vector4 are received by reference as Rectf, Vector2f and Vector4f, so each
// pair has to share one memory layout.
ZANTH_STATIC_NATIVE(Sprite, INTERNAL_CALL_Create, (Texture2D*, Rect&, Vector2&, float, uint32_t, SpriteMeshType,
                     Vector4&), &Sprite_Create);
ZANTH_NATIVE(Sprite, get_bounds, (), &Sprite_get_bounds);
ZANTH_NATIVE(Sprite, get_rect, (), &Sprite_get_rect);
ZANTH_NATIVE(Sprite, get_pixelsPerUnit, (), &Sprite_get_pixelsPerUnit);
ZANTH_NATIVE(Sprite, get_texture, (), &Sprite_get_texture);
ZANTH_NATIVE(Sprite, get_textureRect, (), &Sprite_get_textureRect);
ZANTH_NATIVE(Sprite, get_border, (), &Sprite_get_border);

// Bound here beside Sprite, although RegisterTextureApi does not describe this class.
ZANTH_MANAGED_CLASS_NAME(SpriteRenderer, "ZanthEngine.SpriteRenderer");
ZANTH_NATIVE(SpriteRenderer, GetSprite_INTERNAL, (), &SpriteRenderer_GetSprite_INTERNAL);
ZANTH_NATIVE(SpriteRenderer, SetSprite_INTERNAL, (Sprite*), &SpriteRenderer_SetSprite_INTERNAL);
ZANTH_NATIVE(SpriteRenderer, INTERNAL_set_color, (Color&), &SpriteRenderer_INTERNAL_set_color);

namespace Sprites
{
ZANTH_MANAGED_CLASS_NAME(DataUtility, "ZanthEngine.Sprites.DataUtility");
ZANTH_STATIC_NATIVE(DataUtility, GetInnerUV, (Sprite*), &DataUtility_GetInnerUV);
ZANTH_STATIC_NATIVE(DataUtility, GetOuterUV, (Sprite*), &DataUtility_GetOuterUV);
ZANTH_STATIC_NATIVE(DataUtility, GetPadding, (Sprite*), &DataUtility_GetPadding);
ZANTH_STATIC_NATIVE(DataUtility, Internal_GetMinSize, (Sprite*, Vector2&), &DataUtility_Internal_GetMinSize);
} // namespace Sprites
} // namespace ZanthEngine

void RegisterTextureInternalCalls()
{
    // One line for each class given a managed name above. A new class needs its bindings there and
    // its own line here.
    Script::RegisterNativeMembers<ZanthEngine::Texture>();
    Script::RegisterNativeMembers<ZanthEngine::Texture2D>();
    Script::RegisterNativeMembers<ZanthEngine::RenderTexture>();
    Script::RegisterNativeMembers<ZanthEngine::Gradient>();
    Script::RegisterNativeMembers<ZanthEngine::Sprite>();
    Script::RegisterNativeMembers<ZanthEngine::SpriteRenderer>();
    Script::RegisterNativeMembers<ZanthEngine::Sprites::DataUtility>();
}
