/*
 * Builds the engine's small built-in textures in code, once a graphics device exists, and makes
 * them available by slot, by name and as shader parameters. Fill rules compute the 2D textures
 * pixel by pixel, while the volumes and the cube map are filled directly. Slots keep instance IDs,
 * and the getters turn these back into objects on each call. Initialization fills the slots first,
 * since the default IDs and bindings set at its end are read from them. Cleanup empties everything
 * and lets initialization run again.
 */
#include "Runtime/Textures/BuiltinTextures.h"

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureCaps.h"

namespace
{
// Indexes both g_Slots and kSlotNames, so a new entry needs its name at the same position.
enum Slot
{
    kBump,
    kWhite,
    kBlack,
    kRandomRotation,
    kRed,
    kGray,
    kGrayscaleRamp,
    kHaloFalloff,
    kLightAttenuation,
    kDefault2D,
    kDefault3D,
    kDefaultCube,
    kDitherMask,
    kSlotCount
};
const char* const kSlotNames[kSlotCount] = {"bump",       "white",           "black",            "randomRotation",
                                            "red",        "gray",            "grayscaleRamp",    "haloFalloff",
                                            "lightAttenuation", "default2D", "default3D",        "defaultCube",
                                            "ditherMask"};

bool g_Initialized = false;
// 0 marks an empty slot: before initialization, after cleanup, or for a volume the device does not
// support.
InstanceID g_Slots[kSlotCount] = {};
// In the order 2D, 3D, cube; GetDefaultTextureID maps dimensions to these places.
TextureID g_DefaultIDs[3];

Texture* SlotTexture(int slot) { return ObjectCast<Texture>(Object::IDToPointerNoLock(g_Slots[slot])); }

// A xorshift generator with fixed starting state. At least one word must be nonzero, or it would
// return 0 forever. The first result is 0x714AC516: x is 0, so t is 0 and only w is mixed with
// itself.
struct XorShift
{
    uint32_t x = 0, y = 1, z = 0x6C078966, w = 0x714ACB3F;
    uint32_t Next()
    {
        uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

// Clamps to 0..1 and rounds: 0.5 makes 128. NaN makes 0, because fmax returns its other argument.
uint8_t ToByte(float v) { return v > 1.0f ? 255 : uint8_t(int(std::fmax(0.0f, v) * 255.0f + 0.5f)); }

float LightAttenuationNormalized(float d)
{
    if (d > 1.0f)
        return 0.0f;
    // Falls from 1 at d = 0 and is faded linearly to 0 between 0.64 and 1. At 0.82 the curve gives
    // 1 / 21.5 and the fade halves it, to about 0.023.
    float v = 1.0f / (1.0f + 25.0f * d);
    if (d >= 0.64f)
        v *= 1.0f - (d - 0.64f) / 0.36f;
    return v;
}

// Writes one pixel; the rule must write exactly as many bytes as the texture's format has per
// pixel.
typedef void FillRule(int x, int y, int width, int height, uint8_t* pixel);

Texture2D* Make2D(int slot, int width, int height, TextureFormat format, bool mips, FillRule* fill)
{
    Texture2D* texture = NewTexture2DObject(kAwakeFromLoadCreatedFromCode);
    texture->SetHideFlags(13);
    texture->GetSettings().m_Aniso = 0;
    texture->InitTexture(width, height, format, mips ? Texture2D::kMipMapFlag : 0, 1);
    uint8_t* pixel = texture->GetRawImageData();
    int bytes = GetBytesFromTextureFormat(format);
    // The pointer runs on from row to row without padding, and just the first mip level is filled;
    // with mips on, the rest is left to ApplyWithMips.
    for (int y = 0; y < texture->GetGLHeight(); ++y)
        for (int x = 0; x < texture->GetGLWidth(); ++x, pixel += bytes)
            fill(x, y, texture->GetGLWidth(), texture->GetGLHeight(), pixel);
    if (mips)
        texture->ApplyWithMips();
    else
        texture->ApplyKeepMips();
    // Recorded under the slot, replacing whatever ID was there; the texture is returned so that
    // callers can adjust it further.
    g_Slots[slot] = texture->GetInstanceID();
    return texture;
}

template<uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void Constant(int, int, int, int, uint8_t* p)
{
    p[0] = R;
    p[1] = G;
    p[2] = B;
    p[3] = A;
}

XorShift g_Random;

void RandomRotation(int, int, int, int, uint8_t* p)
{
    uint32_t r = g_Random.Next();
    // The low 23 bits become an angle from 0 up to a full turn.
    float a = 2.0f * 3.14159265358979f * float(r & 0x7FFFFF) / float(1 << 23);
    float c = std::cos(a), s = std::sin(a);
    // Stores the rotation matrix cos, -sin, sin, cos with -1..1 mapped to bytes. An angle of 0
    // gives 255, 128, 128, 255.
    p[0] = p[3] = ToByte(0.5f * c + 0.5f);
    p[1] = ToByte(0.5f - 0.5f * s);
    p[2] = ToByte(0.5f * s + 0.5f);
}

// Suits a width of 256, where each byte value appears once per row; a wider texture would start
// over at 0.
void Ramp(int x, int, int, int, uint8_t* p) { p[0] = p[1] = p[2] = p[3] = uint8_t(x); }

// Fades with the squared distance from the centre and is 0 from the rim outward. In a 64 x 64
// texture the pixel (32, 32) gets 255 and (48, 32) gets 191. Sizes below 2 would divide by zero.
void Halo(int x, int y, int width, int height, uint8_t* p)
{
    float dy = float(y - height / 2) / float(height / 2);
    float dx = float(x - width / 2) / float(width / 2);
    float e = dx * dx + dy * dy;
    p[0] = e > 1.0f ? 0 : uint8_t(int((1.0f - e) * 255.0f + 0.5f));
}

void Attenuation16(int x, int, int width, int, uint8_t* p)
{
    float v = LightAttenuationNormalized(float(x) / float(width));
    uint16_t value = uint16_t(std::floor(v * 65535.0f + 0.5f));
    // Copied bytewise, as the pixel pointer is only known as a byte pointer.
    std::memcpy(p, &value, 2);
}

void Attenuation8(int x, int, int width, int, uint8_t* p)
{
    float v = LightAttenuationNormalized(float(x) / float(width));
    p[0] = uint8_t(std::floor(v * 255.0f + 0.5f));
}

void Bind(int entry, Texture* texture, int vectorIndex)
{
    GetGfxDevice().GetBuiltinParamValues().GetTexEnv(entry).AssignBuiltinTexture(texture, nullptr, vectorIndex);
}
} // namespace

void InitBuiltinTextures()
{
    // Without a device the flag stays false, so a later call can still do the work.
    if (g_Initialized || !HasGfxDevice())
        return;
    g_Initialized = true;
    // Reseeded so that the rotation texture comes out the same after a cleanup and a new start.
    g_Random = XorShift();
    const bool has3D = GetTextureCaps().has3DTextures;

    Make2D(kBump, 4, 4, RGBA32, false, Constant<127, 127, 255, 127>);
    Make2D(kWhite, 4, 4, RGBA32, false, Constant<255, 255, 255, 255>);
    Make2D(kBlack, 4, 4, RGBA32, false, Constant<0, 0, 0, 0>);
    Make2D(kRandomRotation, 16, 16, RGBA32, false, RandomRotation);
    Make2D(kRed, 4, 4, RGBA32, true, Constant<255, 0, 0, 0>);
    Make2D(kGray, 4, 4, RGBA32, false, Constant<127, 127, 127, 127>);
    Make2D(kGrayscaleRamp, 256, 2, RGBA32, false, Ramp)->SetWrapMode(1);
    Make2D(kHaloFalloff, 64, 64, Alpha8, false, Halo)->SetWrapMode(1);
    // The format and its fill rule are chosen by the same flag, because the rules write two bytes
    // and one byte per pixel.
    bool alpha16 = GetTextureCaps().supportsAlpha16;
    Make2D(kLightAttenuation, 1024, 1, alpha16 ? Alpha16 : Alpha8, false, alpha16 ? Attenuation16 : Attenuation8)
        ->SetWrapMode(1);
    g_DefaultIDs[0] = Make2D(kDefault2D, 16, 16, RGBA32, false, Constant<128, 128, 128, 128>)->GetTextureID();

    if (has3D)
    {
        Texture3D* volume = static_cast<Texture3D*>(Object::Produce(ClassID(Texture3D), 0, kMemBaseObject, kCreateObjectDefault));
        volume->Reset();
        volume->SetHideFlags(13);
        volume->InitTexture(1, 1, 1, RGBA32, false);
        std::memset(volume->GetImageDataPointer(), 128, 4);
        volume->Apply(false);
        g_Slots[kDefault3D] = volume->GetInstanceID();
        g_DefaultIDs[1] = volume->GetTextureID();
    }

    Cubemap* cube = static_cast<Cubemap*>(Object::Produce(ClassID(Cubemap), 0, kMemBaseObject, kCreateObjectDefault));
    cube->Reset();
    cube->SetHideFlags(13);
    cube->GetSettings().m_Aniso = 0;
    cube->InitTexture(1, 1, RGBA32, 0, 6);
    // Each face pixel's rule gets its direction; the built-in rule ignores it.
    std::memset(cube->GetRawImageData(), 128, size_t(6 * cube->GetCompleteImageSize()));
    cube->ApplyKeepMips();
    cube->SetWrapMode(1);
    cube->ApplySettings();
    g_Slots[kDefaultCube] = cube->GetInstanceID();
    g_DefaultIDs[2] = cube->GetTextureID();

    if (has3D)
    {
        static const uint8_t kTable[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
        Texture3D* dither = static_cast<Texture3D*>(Object::Produce(ClassID(Texture3D), 0, kMemBaseObject, kCreateObjectDefault));
        dither->Reset();
        dither->SetHideFlags(13);
        dither->InitTexture(4, 4, 16, Alpha8, false);
        dither->GetSettings().m_FilterMode = 0;
        dither->GetSettings().m_Aniso = 0;
        dither->ApplySettings();
        uint8_t* data = dither->GetImageDataPointer();
        // Slices k and 15 - k use opposite conditions, so they are exact complements. For k = 0 no
        // table entry is below 0: slice 0 is all 0 and slice 15 all 255.
        for (int k = 0; k < 8; ++k)
            for (int j = 0; j < 16; ++j)
            {
                data[k * 16 + j] = kTable[j] < k ? 255 : 0;
                data[(15 - k) * 16 + j] = kTable[j] >= k ? 255 : 0;
            }
        dither->Apply(false);
        g_Slots[kDitherMask] = dither->GetInstanceID();
    }

    // Comes after the three defaults are created, since it reads their IDs; dimensions 0 and 1 get
    // an empty ID.
    for (int dimension = 0; dimension < 6; ++dimension)
        TexEnv::SetDefaultTextureID(dimension, int(GetDefaultTextureID(dimension).m_ID));

    // The last argument is not simply the entry plus 85: it steps from 96 to 99 at entry 12.
    // Several entries share one texture.
    Bind(0, SlotTexture(kWhite), 85);
    Bind(1, SlotTexture(kBlack), 86);
    Bind(2, SlotTexture(kRed), 87);
    Bind(3, SlotTexture(kGray), 88);
    Bind(4, SlotTexture(kGray), 89);
    Bind(5, SlotTexture(kGrayscaleRamp), 90);
    Bind(6, SlotTexture(kGrayscaleRamp), 91);
    Bind(7, SlotTexture(kBump), 92);
    Bind(8, SlotTexture(kBlack), 93);
    Bind(9, SlotTexture(kBlack), 94);
    Bind(10, SlotTexture(kBlack), 95);
    Bind(11, SlotTexture(kBlack), 96);
    Bind(12, has3D ? SlotTexture(kDitherMask) : nullptr, 99);
    Bind(13, SlotTexture(kRandomRotation), 100);
}

void CleanupBuiltinTextures()
{
    for (InstanceID& id : g_Slots)
    {
        // Slots that were never filled, or whose texture is already gone, yield null here and are
        // skipped.
        if (Object* object = Object::IDToPointerNoLock(id))
            Object::DestroyObject(object);
        id = 0;
    }
    for (TextureID& id : g_DefaultIDs)
        id = TextureID();
    // Takes back the defaults, so that IDs of destroyed textures are no longer handed out as such.
    for (int dimension = 0; dimension < 6; ++dimension)
        TexEnv::SetDefaultTextureID(dimension, 0);
    g_Initialized = false;
}

Texture2D* GetWhiteTexture() { return ObjectCast<Texture2D>(SlotTexture(kWhite)); }
Texture2D* GetBlackTexture() { return ObjectCast<Texture2D>(SlotTexture(kBlack)); }
Texture2D* GetLightAttenuationTexture() { return ObjectCast<Texture2D>(SlotTexture(kLightAttenuation)); }
Texture2D* GetHaloFalloffTexture() { return ObjectCast<Texture2D>(SlotTexture(kHaloFalloff)); }

TextureID GetBlackTextureID()
{
    // The slot is empty before initialization and after cleanup; the caller then gets an empty ID.
    Texture* black = SlotTexture(kBlack);
    return black ? black->GetTextureID() : TextureID();
}

TextureID GetDefaultTextureID(int dimension)
{
    switch (dimension)
    {
    // Dimensions 2 and 5 share the 2D default. Dimension 3 gives an empty ID when the device has
    // no 3D textures.
    case 2:
    case 5: return g_DefaultIDs[0];
    case 3: return g_DefaultIDs[1];
    case 4: return g_DefaultIDs[2];
    default: return TextureID();
    }
}

// Names must match exactly, including case, and must not be null. A known name can still give no
// texture while its slot is empty.
Texture* FindBuiltinTexture(const char* name)
{
    for (int i = 0; i < kSlotCount; ++i)
        if (std::strcmp(kSlotNames[i], name) == 0)
            return SlotTexture(i);
    return nullptr;
}
