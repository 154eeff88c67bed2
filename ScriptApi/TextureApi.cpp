/*
 * Creates script textures and gradients from C++, turns whole-level pixel calls into block calls,
 * and describes the texture, sprite and gradient classes to the script runtime. Each New makes the
 * script object and then runs its Ctor, which goes on to a native call that sets up the engine
 * object behind it. The pixel helpers work out the size of a mip level and hand over to the block
 * overloads, whose native halves do the reading and writing. RegisterTextureApi gives the runtime
 * names, parents, fields and methods, with base classes ahead of the classes that name them as
 * parent.
 */
#include "ScriptApi/TextureApi.h"

#include <algorithm>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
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

// ----- Texture2D -------------------------------------------------------------------------------------

Texture2D* Texture2D::New(int32_t width, int32_t height)
{
    // Construction is a second step: Ctor reaches Internal_Create, which connects an engine
    // texture to this object. This form asks for ARGB32 with mipmaps and not linear.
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

void Texture2D::SetPixels(System::Array* colors, int32_t miplevel)
{
    // The shift takes the low five bits of the level, as the managed shift does.
    const int shift = miplevel & 31;
    // Each side halves per level and stops at 1, so a 256 x 64 texture at level 7 gives 256 >> 7 =
    // 2 by max(1, 64 >> 7 = 0) = 1.
    const int32_t w = std::max(1, get_width() >> shift), h = std::max(1, get_height() >> shift);
    // The level goes on as the caller gave it, not masked, so judging whether it exists is left to
    // the engine.
    SetPixels(0, 0, w, h, colors, miplevel);
}

System::Array* Texture2D::GetPixels(int32_t miplevel)
{
    const int shift = miplevel & 31;
    // Must stay the same calculation as in SetPixels, so that an array read from a level has the
    // length needed to write that level back. An 8 x 2 texture at level 2 gives 2 x 1, two
    // colours.
    const int32_t w = std::max(1, get_width() >> shift), h = std::max(1, get_height() >> shift);
    return GetPixels(0, 0, w, h, miplevel);
}

// ----- Sprite ----------------------------------------------------------------------------------------

// ----- Gradient --------------------------------------------------------------------------------------

Gradient* Gradient::New()
{
    Gradient* gradient = Script::New<Gradient>();
    // Ctor calls Init, which allocates the engine gradient and stores it in m_Ptr.
    gradient->Ctor();
    return gradient;
}

void Gradient::Finalize()
{
    // A script exception from Cleanup ends here instead of leaving the finalizer. After an earlier
    // explicit Cleanup m_Ptr is null and this call frees nothing.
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
        // The C++ getters are ordinary methods, so a call through a Texture pointer runs Texture's
        // version. RenderTexture registers its own pair under the same names.
        ZANTH_VIRTUAL(get_width);
        ZANTH_VIRTUAL(get_height);
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<RenderTexture>(image, [](ClassBuilder<RenderTexture>& c) {
        c.Name("ZanthEngine", "RenderTexture").Parent<Texture>().Sealed();
        ZANTH_VIRTUAL(get_width);
        ZANTH_VIRTUAL(get_height);
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<Texture2D>(image, [](ClassBuilder<Texture2D>& c) {
        c.Name("ZanthEngine", "Texture2D").Parent<Texture>().Sealed();
        // Ctor is overloaded, so each cast picks one signature; without it the member address
        // would be ambiguous.
        ZANTH_METHOD_AS(".ctor", static_cast<void (Texture2D::*)(int32_t, int32_t)>(&Texture2D::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (Texture2D::*)(int32_t, int32_t, TextureFormat, bool)>(&Texture2D::Ctor));
        ZANTH_METHOD_AS(".ctor",
                        static_cast<void (Texture2D::*)(int32_t, int32_t, TextureFormat, bool, bool)>(&Texture2D::Ctor));
        ZANTH_NATIVE_METHODS();
        ZANTH_METHOD(SetPixel);
        // Only the forms taking a mip level are listed by hand here. The block forms are native
        // members, bound in TextureBindings.cpp.
        c.Method<static_cast<void (Texture2D::*)(System::Array*, int32_t)>(&Texture2D::SetPixels)>("SetPixels");
        c.Method<static_cast<System::Array* (Texture2D::*)(int32_t)>(&Texture2D::GetPixels)>("GetPixels");
        ZANTH_METHOD(Resize);
        ZANTH_METHOD(ReadPixels);
    });
    Script::RegisterClass<Sprite>(image, [](ClassBuilder<Sprite>& c) {
        c.Name("ZanthEngine", "Sprite").Parent<Object>().Sealed();
        ZANTH_METHOD(Create);
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<Sprites::DataUtility>(image, [](ClassBuilder<Sprites::DataUtility>& c) {
        // Sealed and abstract together is how the runtime's metadata expresses a static class.
        c.Name("ZanthEngine.Sprites", "DataUtility").Sealed().Abstract();
        ZANTH_NATIVE_METHODS();
        ZANTH_METHOD(GetMinSize);
    });
    Script::RegisterClass<Gradient>(image, [](ClassBuilder<Gradient>& c) {
        c.Name("ZanthEngine", "Gradient").Sealed().Serializable();
        // The native halves of Init and Cleanup read and write this field through the same C++
        // struct, so its place in the struct matters to them too.
        c.Field("m_Ptr", &Gradient::m_Ptr, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &Gradient::Ctor);
        c.Finalizer<&Gradient::Finalize>();
        ZANTH_NATIVE_METHODS();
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
