/*
 * Cuts GUI drawing to a rectangle by alpha: a small texture with a transparent rim is stretched
 * over the clip by a matrix. ApplyGUIClipToDevice sets the device matrices and then stores the
 * visible rectangle; it has to come before the texture and text draws, which work in that clip's
 * coordinates and draw nothing when the stored rectangle is empty. Texture, materials, shader
 * overrides, clip and skin id share one static record, whose texture and materials are built on
 * first request and again after a clean-up.
 */
#include "Runtime/IMGUI/GUIClipDrawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderSystemGlobals.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutGenerator.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const int kHideAndDontSave = 13;
// The fractions in ComputeClipTextureMatrix follow from this size and must change with it: one
// border texel is 1/16 = 0.0625, the 14 interior texels are 14/16 = 0.875.
const int kClipTextureSize = 16;

struct ClipResources
{
    PPtr<Texture2D> clipTexture;
    PPtr<Material> clipMaterial;
    PPtr<Material> textMaterial;
    // Starts with a real area, so ClipIsEmpty does not reject draws made before the first
    // SetClipTextureMatrix.
    Rectf currentClip{0, 0, 1, 1};
    // Ids rather than pointers: GetDefaultSkin looks the object up on each call and so notices
    // when it is gone.
    InstanceID defaultSkin[3] = {0, 0, 0};
    PPtr<Shader> clipShader;
    PPtr<Shader> textShader;
};

ClipResources& Resources()
{
    static ClipResources resources;
    return resources;
}

int PropertyID(const char* name) { return FastPropertyName().Init(name); }

Texture2D* MakeClipTexture()
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->SetHideFlags(kHideAndDontSave);
    texture->InitTexture(kClipTextureSize, kClipTextureSize, Alpha8, 0, 1);
    uint8_t* pixels = texture->GetRawImageData();
    for (int y = 0; y < kClipTextureSize; ++y)
        for (int x = 0; x < kClipTextureSize; ++x)
        {
            const bool inside = x >= 1 && x <= kClipTextureSize - 2 && y >= 1 && y <= kClipTextureSize - 2;
            pixels[y * kClipTextureSize + x] = inside ? 255 : 0;
        }
    // Nearest sampling gives a hard edge; filtering would blend 0 and 255 across the clip's
    // border.
    texture->SetFilterMode(kTexFilterNearest);
    // Clamping makes points outside the clip read the transparent ring. Repeating would bring the
    // opaque interior back a little more than one clip width away.
    texture->SetWrapMode(kTexWrapClamp);
    texture->Apply(false, false);
    // Published as a global property, because the draws below never put it on a material.
    GetGlobalProperties().SetTexture(PropertyID("_GUIClipTexture"), texture);
    return texture;
}

Material* MakeClipMaterial(const char* shaderName, Shader* shader)
{
    // Called only for its effect: the texture and its global property must exist before a clip
    // material draws.
    GetGUIClipTexture();
    if (shader == nullptr)
        shader = ObjectCast<Shader>(GetBuiltinResourceTable().GetResource(Shader::kClassID, shaderName));
    // The getters take a stored null as not made yet, so each later call tries again.
    if (shader == nullptr)
        return nullptr;
    return Material::CreateMaterial(*shader, kHideAndDontSave);
}

// Whether drawing can land anywhere in the current clip: an empty clip has infinite scales and would
// give the clip texture NaN coordinates.
bool ClipIsEmpty()
{
    const Rectf& clip = Resources().currentClip;
    // Written as negated comparisons so that a NaN size also counts as empty.
    return !(clip.width > 0) || !(clip.height > 0);
}

void SetTranslation(float matrix[16], float x, float y)
{
    for (int i = 0; i < 16; ++i)
        matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    matrix[12] = x;
    matrix[13] = y;
}

// One vertex of the dynamic buffer for position, colour and first texture coordinate (the channels'
// order).
struct GUIQuadVertex
{
    // DrawNineSlice writes chunk memory through this struct, so its fields must stay in step with
    // the channel mask there.
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};

// The nine slices of a texture over a rectangle in GUI coordinates (y down, so the image's top row,
// v = 1, is at the rectangle's top), as one chunk of quads.
void DrawNineSlice(GfxDevice& device, const ChannelBindings& channels, const Rectf& rect, float textureWidth,
                   float textureHeight, int left, int right, int top, int bottom, ColorRGBA32 color)
{
    float l = float(std::max(left, 0)), r = float(std::max(right, 0)), t = float(std::max(top, 0)),
          b = float(std::max(bottom, 0));
    // Borders wider than the rectangle shrink together.
    if (l + r > rect.width && l + r > 0)
    {
        // Example: left 30 and right 10 in a width of 20 give scale 0.5, so 15 and 5, and the
        // middle column has no width left. The texture coordinates keep the full borders, so the
        // image's edges are squeezed, not cropped.
        const float scale = std::max(rect.width, 0.0f) / (l + r);
        l *= scale;
        r *= scale;
    }
    if (t + b > rect.height && t + b > 0)
    {
        const float scale = std::max(rect.height, 0.0f) / (t + b);
        t *= scale;
        b *= scale;
    }
    const float xs[4] = {rect.x, rect.x + l, rect.GetXMax() - r, rect.GetXMax()};
    const float ys[4] = {rect.y, rect.y + t, rect.GetYMax() - b, rect.GetYMax()};
    const float us[4] = {0, textureWidth > 0 ? float(left) / textureWidth : 0,
                         textureWidth > 0 ? 1 - float(right) / textureWidth : 1, 1};
    const float vs[4] = {1, textureHeight > 0 ? 1 - float(top) / textureHeight : 1,
                         textureHeight > 0 ? float(bottom) / textureHeight : 0, 0};
    DynamicVBO& vbo = device.GetDynamicVBO();
    const uint32_t mask =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    void* memory = nullptr;
    if (!vbo.GetChunk(mask, 9 * 4, 0, DynamicVBO::kDrawQuads, &memory, nullptr))
        return;
    GUIQuadVertex* out = static_cast<GUIQuadVertex*>(memory);
    uint32_t count = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // Slices without area are left out; with all borders zero only the middle quad
            // remains.
            if (xs[column + 1] <= xs[column] || ys[row + 1] <= ys[row])
                continue;
            const float x0 = xs[column], x1 = xs[column + 1], y0 = ys[row], y1 = ys[row + 1];
            const float u0 = us[column], u1 = us[column + 1], v0 = vs[row], v1 = vs[row + 1];
            out[count++] = {x0, y0, 0, color, u0, v0};
            out[count++] = {x0, y1, 0, color, u0, v1};
            out[count++] = {x1, y1, 0, color, u1, v1};
            out[count++] = {x1, y0, 0, color, u1, v0};
        }
    // Reports the vertices really written, which can be fewer than the 36 asked for, and comes
    // before the draw.
    vbo.ReleaseChunk(count, 0);
    if (count > 0)
        vbo.DrawChunk(channels);
}
} // namespace

// Example for x = 100 and width 200: sx is 0.004375 and the translation 0.0625 - 0.4375 = -0.375,
// so x = 100 maps to 0.0625 and x = 300 to 0.9375.
Matrix4x4f ComputeClipTextureMatrix(const Rectf& rect)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float sx = rect.width > 0 ? 0.875f / rect.width : infinity;
    const float sy = rect.height > 0 ? 0.875f / rect.height : infinity;
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = 0;
    m.Get(0, 0) = sx;
    m.Get(0, 3) = 0.0625f - sx * rect.x;
    m.Get(1, 1) = sy;
    m.Get(1, 3) = 0.0625f - sy * rect.y;
    m.Get(2, 3) = 1; // z scale 0, z translation 1
    m.Get(3, 3) = 1;
    return m;
}

void SetClipTextureMatrix(const Rectf& rect)
{
    // Stored before the early return, so that draws see an empty clip and stop; the shader
    // parameter then keeps its previous matrix.
    Resources().currentClip = rect;
    static const int index = [] {
        int found = -1;
        IsBuiltinMatrixParam("_GUIClipTextureMatrix", &found);
        return found;
    }();
    if (index < 0 || ClipIsEmpty())
        return;
    const Matrix4x4f matrix = ComputeClipTextureMatrix(rect);
    GetBuiltinParamValues().SetMatrix(index, matrix.GetPtr());
}

const Rectf& GetCurrentClipRect() { return Resources().currentClip; }

Texture2D* GetGUIClipTexture()
{
    ClipResources& resources = Resources();
    Texture2D* texture = resources.clipTexture;
    if (texture == nullptr)
    {
        texture = MakeClipTexture();
        resources.clipTexture = texture;
    }
    return texture;
}

Material* GetGUIClipMaterial()
{
    ClipResources& resources = Resources();
    Material* material = resources.clipMaterial;
    if (material == nullptr)
    {
        material = MakeClipMaterial("Internal-GUITextureClip.shader", resources.clipShader);
        resources.clipMaterial = material;
    }
    return material;
}

Material* GetGUIClipTextMaterial()
{
    ClipResources& resources = Resources();
    Material* material = resources.textMaterial;
    if (material == nullptr)
    {
        material = MakeClipMaterial("Internal-GUITextureClipText.shader", resources.textShader);
        resources.textMaterial = material;
    }
    return material;
}

void SetGUIClipShaders(Shader* clip, Shader* text)
{
    ClipResources& resources = Resources();
    // A material is tied to the shader it was made from, so both go and the next getter call
    // builds them anew. The clip texture depends on no shader and stays.
    for (Object* material : {static_cast<Object*>(resources.textMaterial), static_cast<Object*>(resources.clipMaterial)})
        if (material != nullptr)
            Object::DestroyObject(material);
    resources.clipMaterial = PPtr<Material>();
    resources.textMaterial = PPtr<Material>();
    resources.clipShader = clip;
    resources.textShader = text;
}

void DrawGUITextureClip(const Rectf& rect, Texture* texture, int left, int right, int top, int bottom,
                        const ColorRGBAf& color)
{
    Material* material = GetGUIClipMaterial();
    if (material == nullptr || texture == nullptr || ClipIsEmpty())
        return;
    static const int mainTex = PropertyID("_MainTex");
    // One material serves all texture draws, so the texture is set again each time, ahead of
    // SetPass.
    material->SetTexture(mainTex, texture);
    GfxDevice& device = GetGfxDevice();
    // Clamps, then rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1.7 gives 255
    // instead of overflowing the byte.
    auto byte = [](float v) { return uint8_t(std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f)); };
    const ColorRGBA32 color32{byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
        if (const ChannelBindings* channels = material->SetPass(pass, 0))
            DrawNineSlice(device, *channels, rect, float(texture->GetWidth()), float(texture->GetHeight()), left, right,
                          top, bottom, color32);
}

void DrawTextClip(TextLayoutGenerator* layout, Font* font, const Rectf& rect)
{
    Material* material = GetGUIClipTextMaterial();
    if (material == nullptr || layout == nullptr || ClipIsEmpty())
        return;
    static const int colorID = PropertyID("_Color");
    static const int mainTex = PropertyID("_MainTex");
    // The text's colour is in its vertex colours.
    material->SetColor(colorID, ColorRGBAf(1, 1, 1, 1));
    // The font's own texture comes first, then its material's main texture. Without either, null
    // replaces whatever the previous text draw left in the shared material.
    Texture* glyphs = font != nullptr ? font->GetTexture() : nullptr;
    if (glyphs == nullptr && font != nullptr && font->GetMaterial() != nullptr)
        glyphs = font->GetMaterial()->GetTexture(mainTex);
    material->SetTexture(mainTex, glyphs);
    GfxDevice& device = GetGfxDevice();
    float world[16], view[16];
    // Copies are kept because the world matrix is replaced for the text, while later draws in this
    // clip need the matrices ApplyGUIClipToDevice set.
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, world);
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, view);
    // The rectangle affects only this offset, which goes into the world matrix, so a cached layout
    // can move without new vertices.
    const Vector2f offset = layout->GetAlignmentOffset(rect);
    float translation[16];
    SetTranslation(translation, offset.x, offset.y);
    device.SetWorldMatrix(translation);
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
        if (const ChannelBindings* channels = material->SetPass(pass, 0))
            layout->RenderRaw(*channels);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

void ApplyGUIClipToDevice(const Matrix4x4f& guiMatrix, const Vector2f& origin, const Rectf& visibleRect)
{
    GfxDevice& device = GetGfxDevice();
    int width = 0, height = 0;
    // The size comes from the active render texture, else from a screen with a width, else from
    // the viewport already set.
    if (RenderTexture* target = RenderTexture::GetActive())
    {
        width = target->GetWidth();
        height = target->GetHeight();
    }
    else if (ScreenManager* screen = GetScreenManagerPtr(); screen != nullptr && screen->GetWidth() > 0)
    {
        width = screen->GetWidth();
        height = screen->GetHeight();
    }
    else
    {
        int viewport[4];
        device.GetViewport(viewport);
        width = viewport[2];
        height = viewport[3];
    }
    device.SetViewport(0, 0, width, height);
    Matrix4x4f projection;
    projection.SetOrtho(0, float(width), float(height), 0, -1, 100);
    device.SetProjectionMatrix(projection.GetPtr());
    Matrix4x4f view = guiMatrix;
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(origin.x, origin.y, 0));
    // The origin is added before the GUI matrix applies: with a scale of 2 and an origin at x =
    // 10, local x = 5 lands at (5 + 10) * 2 = 30.
    view *= translate;
    device.SetViewMatrix(view.GetPtr());
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(identity.GetPtr());
    SetClipTextureMatrix(visibleRect);
}

ScriptingObjectPtr GetDefaultSkin(int index)
{
    (void)index;
    ClipResources& resources = Resources();
    ScriptBehaviour* skin = ObjectCast<ScriptBehaviour>(InstanceIDToObject(resources.defaultSkin[0]));
    if (skin == nullptr)
    {
        skin = ObjectCast<ScriptBehaviour>(GetBuiltinResourceTable().GetResource(ScriptBehaviour::kClassID,
                                                                                 "GameSkin/GameSkin.guiskin"));
        // Remembers 0 when the built-in skin is missing, so the next call tries to load it again.
        resources.defaultSkin[0] = skin != nullptr ? skin->GetInstanceID() : 0;
    }
    return skin != nullptr ? skin->GetInstance() : nullptr;
}

void SetDefaultSkinObject(int32_t skinInstanceID) { Resources().defaultSkin[0] = skinInstanceID; }

void CleanupGUIClipResources()
{
    ClipResources& resources = Resources();
    for (Object* object : {static_cast<Object*>(resources.textMaterial), static_cast<Object*>(resources.clipMaterial),
                           static_cast<Object*>(resources.clipTexture)})
        if (object != nullptr)
            Object::DestroyObject(object);
    // Shader overrides outlive the clean-up. The rest of the record goes back to its initial
    // values, the clip rectangle and the skin id included.
    const PPtr<Shader> clip = resources.clipShader, text = resources.textShader;
    resources = ClipResources();
    resources.clipShader = clip;
    resources.textShader = text;
}
