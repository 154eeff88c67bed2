/*
 * Draws screen rectangles as textured triangles, for scene elements through GUITexture::Render and
 * directly through DrawGUITexture. Both snap the edges to whole pixels, build vertices and indices
 * in local arrays, copy them into the device's dynamic buffer with FillChunk and then draw that
 * chunk pass by pass. They share one material made on first need: an element keeps its texture in
 * its own property sheet, while DrawGUITexture writes the texture into the material. A sheet
 * depends on the texture's size and mip limit, so these are recorded before RebuildSheet runs and
 * compared again in Render.
 */
#include "Runtime/GUILayer/GUITexture.h"

#include <algorithm>
#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GUILayer/SavedMatrices.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Texture.h"

namespace
{
constexpr TransferMetaFlags kShownFlags = 0x800;
constexpr uint32_t kQuadChannels = 0xD; // position, colour, first texture coordinate

// Copied byte for byte into the device buffer, so order and size must match kQuadChannels: 12
// bytes of position, 4 of colour and 8 of texture coordinate.
struct QuadVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(QuadVertex) == 24, "the chunk layout of channel mask 0xD");

PPtr<Shader> gGUITextureShader;
PPtr<Material> gGUITextureMaterial;

int MainTexID()
{
    // The name is looked up on the first call; a negative index means that this has not happened
    // yet.
    static FastPropertyName name;
    return name.GetIndex() >= 0 ? name.GetIndex() : name.Init("_MainTex");
}
int MainTexScaleOffsetID()
{
    static FastPropertyName name;
    return name.GetIndex() >= 0 ? name.GetIndex() : name.Init("_MainTex_ST");
}

int Snap(float v) { return SnapGUIEdge(v); }

int MipLimitOf(const Texture& texture) { return texture.HasMipMaps() ? Texture::GetMasterTextureLimit() : 0; }

// The part of a larger device texture a texture's data fills, per axis; (1, 1) when it fills all of it.
bool PartialDeviceScale(const Texture& texture, int width, int height, float& ratioX, float& ratioY)
{
    if (texture.GetDimension() != 2 || (IsPowerOfTwoSize(width) && IsPowerOfTwoSize(height)) || texture.CanUseOwnSize() ||
        texture.GetLightmapFormat() == 6)
        return false;
    // Both sizes are halved as often as the limit says; the cap of 31 keeps the shift within the
    // width of an int.
    const int shift = texture.HasMipMaps() ? std::min(Texture::GetMasterTextureLimit() & 0xFF, 31) : 0;
    const float deviceX = float(texture.GetGLWidth() >> shift), deviceY = float(texture.GetGLHeight() >> shift);
    // Data 100 wide in a device texture of 128 gives 100 / 128 = 0.78125; with a shift of 3 it is
    // 12 / 16 = 0.75, as the shift drops the remainder. A device size shifted down to 0 gives 1
    // instead of a division by zero.
    ratioX = deviceX < 1 ? 1.0f : float(width >> shift) / deviceX;
    ratioY = deviceY < 1 ? 1.0f : float(height >> shift) / deviceY;
    return true;
}

// The 16 vertices of a nine-slice grid (row by row) and its 54 indices.
void GridQuads(const int xs[4], const int ys[4], const float us[4], const float vs[4], ColorRGBA32 color,
               QuadVertex vertices[16], uint16_t indices[54])
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            vertices[row * 4 + column] =
                QuadVertex{Vector3f(float(xs[column]), float(ys[row]), 0), color, Vector2f(us[column], vs[row])};
    int n = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const uint16_t a = uint16_t(4 * row + column);
            // Two triangles that share the edge from a + 4 to a + 1. The cell at row 1, column 2
            // has a = 6 and gives 6, 10, 7 and 7, 10, 11.
            for (uint16_t index : {a, uint16_t(a + 4), uint16_t(a + 1), uint16_t(a + 1), uint16_t(a + 4), uint16_t(a + 5)})
                indices[n++] = index;
        }
}

// Writes the geometry into the device's dynamic buffer; false when it gives no storage.
bool FillChunk(const QuadVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount)
{
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vb = nullptr;
    void* ib = nullptr;
    if (!vbo.GetChunk(kQuadChannels, uint32_t(vertexCount), uint32_t(indexCount), DynamicVBO::kDrawIndexedTriangles, &vb, &ib) ||
        vb == nullptr || ib == nullptr)
        return false;
    std::memcpy(vb, vertices, sizeof(QuadVertex) * size_t(vertexCount));
    std::memcpy(ib, indices, sizeof(uint16_t) * size_t(indexCount));
    // Callers draw only after this release, and skip the draw on false, since the buffer would
    // then not hold their geometry.
    vbo.ReleaseChunk(uint32_t(vertexCount), uint32_t(indexCount));
    return true;
}

Shader* GUITextureShader()
{
    if (Shader* shader = gGUITextureShader)
        return shader;
    gGUITextureShader = static_cast<Shader*>(
        GetBuiltinResourceTable().GetResource(Shader::kClassID, EngineString("Internal-GUITexture.shader")));
    return gGUITextureShader;
}
} // namespace

int SnapGUIEdge(float v)
{
    // Kept well inside int (insets come from files; NaN makes 0), so borders can be added to it.
    if (!(v == v))
        return 0;
    v = std::clamp(v, -16777216.0f, 16777216.0f);
    float sum = v + 0.5f;
    // The cast cuts toward zero, which would round negative values up. Taking off just under 1
    // first turns -0.6 into -0.1, then about -1.1, then -1; -0.5 gives a sum of 0 and does not
    // enter this branch.
    if (sum < 0)
        sum -= 0.99999994f;
    return int(sum);
}

// Null when there is no shader; nothing is stored then, so the next call tries again.
Material* GetGUITextureMaterial()
{
    if (Material* material = gGUITextureMaterial)
        return material;
    Shader* shader = GUITextureShader();
    if (shader == nullptr)
        return nullptr;
    gGUITextureMaterial = Material::CreateMaterial(*shader, 13);
    return gGUITextureMaterial;
}

void SetGUITextureShader(Shader* shader)
{
    // This has to come first, as it clears the shader too. Dropping the old material makes the
    // next GetGUITextureMaterial build one on the new shader.
    ForgetGUITextureMaterial();
    gGUITextureShader = shader;
}

void ForgetGUITextureMaterial()
{
    gGUITextureMaterial = PPtr<Material>();
    gGUITextureShader = PPtr<Shader>();
}

void GUITexture::RegisterClass() { RegisterObjectClass<GUITexture>(kConcreteClass); }

GUITexture::GUITexture(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}

GUITexture::~GUITexture()
{
    if (m_Sheet != nullptr)
        m_Sheet->Release();
}

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    // The sheet and its recorded size and mip limit are not transferred; AwakeFromLoad derives
    // them from the loaded texture.
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", kShownFlags);
    transfer.Transfer(m_Color, "m_Color", kShownFlags);
    TRANSFER(m_PixelInset);
    TRANSFER(m_LeftBorder);
    TRANSFER(m_RightBorder);
    TRANSFER(m_TopBorder);
    TRANSFER(m_BottomBorder);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(GUITexture)

void GUITexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (Texture* texture = m_Texture)
    {
        m_SheetWidth = texture->GetWidth();
        m_SheetHeight = texture->GetHeight();
        m_SheetMipLimit = MipLimitOf(*texture);
    }
    RebuildSheet();
}

Texture* GUITexture::GetTexture() const { return m_Texture; }

namespace
{
// Borders from a file are kept within what a screen rect can be.
int ClampBorder(int value) { return std::clamp(value, -16777216, 16777216); }
} // namespace

void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = texture;
    if (texture != nullptr)
    {
        m_SheetWidth = texture->GetWidth();
        m_SheetHeight = texture->GetHeight();
        m_SheetMipLimit = MipLimitOf(*texture);
    }
    else
        m_SheetMipLimit = Texture::GetMasterTextureLimit();
    // For a null texture this returns at once and the old sheet stays; Render stops at the missing
    // texture before it looks at the sheet.
    RebuildSheet();
}

void GUITexture::RebuildSheet()
{
    Material* material = GetGUITextureMaterial();
    Texture* texture = m_Texture;
    if (material == nullptr || texture == nullptr)
        return;
    // The old sheet is given up only once a material and a texture are there for a new one. If
    // MakeProperties then gives null, Render draws nothing.
    if (m_Sheet != nullptr)
        m_Sheet->Release();
    m_Sheet = material->GetShader()->MakeProperties();
    if (m_Sheet == nullptr)
        return;
    const int mainTex = MainTexID();
    m_Sheet->SetTexture(mainTex, texture);
    float ratioX = 1, ratioY = 1;
    if (PartialDeviceScale(*texture, m_SheetWidth, m_SheetHeight, ratioX, ratioY))
    {
        // Coordinates from 0 to 1 are shrunk to the part of the device texture that holds data, so
        // the unused rest is not shown.
        const float x = ratioX * texture->GetUVScaleX(), y = ratioY * texture->GetUVScaleY();
        m_Sheet->SetTextureWithScaleOffset(mainTex, texture, x, y, 0, 0);
        m_Sheet->SetVectorValues(MainTexScaleOffsetID(), x, y, 0, 0);
    }
    else
        m_Sheet->SetVectorValues(MainTexScaleOffsetID(), 1, 1, 0, 0);
}

Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    // The position is the centre and the scale the size. The inset's x and y move both edges, its
    // width and height only the far ones: position 0.5, scale 0.25, camera width 200 and an inset
    // of x 10, width 4 give 75 + 10 = 85 and 125 + 14 = 139. The camera rectangle's own x and y
    // are not added.
    const Transform& transform = GetGameObject().GetTransform();
    const Vector3f p = transform.GetPosition();
    const Vector3f s = transform.GetWorldScaleLossy();
    const float cw = cameraRect.width, ch = cameraRect.height;
    const float xmin = (p.x - s.x / 2) * cw + m_PixelInset.x;
    const float xmax = (p.x + s.x / 2) * cw + m_PixelInset.x + m_PixelInset.width;
    const float ymin = (p.y - s.y / 2) * ch + m_PixelInset.y;
    const float ymax = (p.y + s.y / 2) * ch + m_PixelInset.y + m_PixelInset.height;
    return Rectf(xmin, ymin, xmax - xmin, ymax - ymin);
}

void GUITexture::Render(const Rectf& cameraRect)
{
    Texture* texture = m_Texture;
    if (texture == nullptr)
        return;
    // The texture's size or the global limit can change without a call of SetTexture; a stale
    // sheet would keep the old scale.
    if (texture->GetWidth() != m_SheetWidth || texture->GetHeight() != m_SheetHeight || MipLimitOf(*texture) != m_SheetMipLimit)
    {
        m_SheetWidth = texture->GetWidth();
        m_SheetHeight = texture->GetHeight();
        m_SheetMipLimit = MipLimitOf(*texture);
        RebuildSheet();
    }
    Material* material = GetGUITextureMaterial();
    if (material == nullptr || m_Sheet == nullptr)
        return;
    // Puts the device's matrices back when the function is left, also by the early return after a
    // failed FillChunk.
    SavedMatrices saved;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f projection, identity;
    projection.SetOrtho(0, cameraRect.width, 0, cameraRect.height, -1, 100);
    identity.SetIdentity();
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(identity.GetPtr());
    device.SetWorldMatrix(identity.GetPtr());

    const Rectf r = GetScreenRect(cameraRect);
    const float tw = float(m_SheetWidth > 0 ? m_SheetWidth : 1), th = float(m_SheetHeight > 0 ? m_SheetHeight : 1);
    const int x0 = Snap(r.x), x1 = Snap(r.x + r.width), y0 = Snap(r.y), y1 = Snap(r.y + r.height);
    // Edges and borders each lie within 16777216 of zero, so the sums and differences below reach
    // at most 33554432 and fit an int.
    const int left = ClampBorder(m_LeftBorder), right = ClampBorder(m_RightBorder);
    const int top = ClampBorder(m_TopBorder), bottom = ClampBorder(m_BottomBorder);
    // Edges 100 and 200 with left 10, right 20 and a texture 64 wide give x 100, 110, 180, 200 and
    // u 0, 0.15625, 0.6875, 1. Without borders the outer cells have no area, yet the same 54
    // indices are drawn.
    const int xs[4] = {x0, x0 + left, x1 - right, x1};
    const float us[4] = {0, float(left) / tw, 1 - float(right) / tw, 1};
    const int ys[4] = {y0, y0 + bottom, y1 - top, y1};
    const float vs[4] = {0, float(bottom) / th, 1 - float(top) / th, 1};
    // Values outside 0 to 1 are clamped, as the cast to a byte would wrap them; in between the
    // fraction is cut off, so 0.5 gives 127.
    auto channel = [](float c) { return uint8_t(c < 0 ? 0 : c > 1 ? 255 : int(c * 255.0f)); };
    const ColorRGBA32 color(channel(m_Color.r), channel(m_Color.g), channel(m_Color.b), channel(m_Color.a));
    QuadVertex vertices[16];
    uint16_t indices[54];
    GridQuads(xs, ys, us, vs, color, vertices, indices);
    if (!FillChunk(vertices, 16, indices, 54))
        return;
    Shader* shader = material->GetShader();
    const int subShader = shader->GetActiveSubShaderIndex();
    DynamicVBO& vbo = device.GetDynamicVBO();
    // The material is shared, so the element's own texture and scale come in through the sheet. A
    // pass without channel bindings is skipped.
    for (int pass = 0; pass < shader->GetPassCount(subShader); ++pass)
        if (const ChannelBindings* channels = shader->SetPass(subShader, pass, 0, m_Sheet))
            vbo.DrawChunk(*channels);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& uv, int left, int right, int top, int bottom,
                    ColorRGBA32 color, Material* material)
{
    if (texture == nullptr)
    {
        LogMessage("DrawGUITexture: texture is null", 0, __FILE__, __LINE__, 0x1, 0);
        return;
    }
    if (material == nullptr)
        material = GetGUITextureMaterial();
    if (material == nullptr)
        return;
    // Here y grows downward, unlike in Render: screenRect.y is the top edge, and uv.y belongs to
    // the bottom one. The caller's matrices have to fit that.
    const int x0 = Snap(screenRect.x), x1 = Snap(screenRect.x + screenRect.width);
    const int top0 = Snap(screenRect.y), bottom1 = Snap(screenRect.y + screenRect.height);
    QuadVertex vertices[16];
    uint16_t indices[54];
    int vertexCount = 4, indexCount = 6;
    if (left == 0 && right == 0 && top == 0 && bottom == 0)
    {
        vertices[0] = QuadVertex{Vector3f(float(x0), float(bottom1), 0), color, Vector2f(uv.x, uv.y)};
        vertices[1] = QuadVertex{Vector3f(float(x1), float(bottom1), 0), color, Vector2f(uv.x + uv.width, uv.y)};
        vertices[2] = QuadVertex{Vector3f(float(x0), float(top0), 0), color, Vector2f(uv.x, uv.y + uv.height)};
        vertices[3] = QuadVertex{Vector3f(float(x1), float(top0), 0), color, Vector2f(uv.x + uv.width, uv.y + uv.height)};
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        std::memcpy(indices, quad, sizeof(quad));
    }
    else
    {
        const float tw = float(texture->GetWidth() > 0 ? texture->GetWidth() : 1);
        const float th = float(texture->GetHeight() > 0 ? texture->GetHeight() : 1);
        left = ClampBorder(left), right = ClampBorder(right), top = ClampBorder(top), bottom = ClampBorder(bottom);
        // Borders count texels of the whole texture, even when uv picks a part of it. Rows run
        // from bottom to top: y 10, height 50, top 5 and bottom 8 give 60, 52, 15, 10.
        const int xs[4] = {x0, x0 + left, x1 - right, x1};
        const float us[4] = {uv.x, uv.x + float(left) / tw, uv.x + uv.width - float(right) / tw, uv.x + uv.width};
        const int ys[4] = {bottom1, bottom1 - bottom, top0 + top, top0};
        const float vs[4] = {uv.y, uv.y + float(bottom) / th, uv.y + uv.height - float(top) / th, uv.y + uv.height};
        GridQuads(xs, ys, us, vs, color, vertices, indices);
        vertexCount = 16;
        indexCount = 54;
    }

    if (material->GetProperties() == nullptr)
        material->BuildProperties();
    const int mainTex = MainTexID();
    // Unlike Render, this changes the material itself, so the texture and scale stay in it after
    // the draw, also in the shared one used for null.
    material->SetTexture(mainTex, texture);
    float ratioX = 1, ratioY = 1;
    if (PartialDeviceScale(*texture, texture->GetWidth(), texture->GetHeight(), ratioX, ratioY))
        material->SetTextureScale(mainTex, ratioX * texture->GetUVScaleX(), ratioY * texture->GetUVScaleY());
    else
        material->SetTextureScale(mainTex, texture->GetUVScaleX(), texture->GetUVScaleY());
    material->SetTextureScaleOffsetComponent(mainTex, 2, 0);

    if (!FillChunk(vertices, vertexCount, indices, indexCount))
        return;
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
        if (const ChannelBindings* channels = material->SetPass(pass, subShader))
            vbo.DrawChunk(*channels);
}
