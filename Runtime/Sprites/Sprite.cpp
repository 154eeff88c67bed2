/*
 * Creates sprites from a texture rectangle, builds their mesh as a quad or a tight outline, and
 * answers bounds and UV queries about them. Initialize and loading both fill the render data;
 * AwakeFromLoad then finds the opaque inside if it is not yet known and recomputes UVs if they are
 * marked dirty. Vertex positions are in units around the pivot, and uvTransform maps them back to
 * texture pixels. The render thread may still be using the mesh, so code that rewrites it waits on
 * the fence first.
 */
#include "Runtime/Sprites/Sprite.h"
#include <cstring>

#include <algorithm>
#include <cmath>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Sprites/SpriteOpaqueInside.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Pixels/TextureFormat.h"

namespace
{
// Tight meshes need at least this many pixels on each side.
const float kMinTightMeshSide = 32.0f;
// Marks a vector node in the type tree.
const TransferMetaFlags kVectorNode = 0x200000;

// A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64. Zero
// and negatives are turned away first, since 0 would pass the bit test.
bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }
} // namespace

template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(indices, "indices");
    transfer.Align();
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset", kVectorNode);
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform", kVectorNode);
    // The opaque inside is derived from the texture's pixels, never stored: files keep the record above.
    if constexpr (TransferFunction::kIsReading)
    {
        // Clearing the flag with the arrays makes the next AwakeFromLoad derive the inside again
        // for the mesh just read.
        opaqueVertices.clear();
        opaqueIndices.clear();
        opaqueInsideKnown = false;
    }
}

// Blocks until the render thread is done with this data. The pending flag is dropped afterwards,
// so further calls return at once until a new fence is set.
void SpriteRenderData::WaitOnRenderThreadUse()
{
    if (!fencePending)
        return;
    GetGfxDevice().WaitOnCPUFence(cpuFence);
    fencePending = false;
}

// Recomputes the UVs from the vertex positions if they are marked dirty. With a scale of 100 and a
// shift of 64, a vertex at x = -0.32 lands on pixel 32, which is u = 0.25 in a texture 128 wide.
void SpriteRenderData::UpdateUVs()
{
    if (!uvDirty)
        return;
    WaitOnRenderThreadUse();
    if ((settingsRaw & kUVsFromPositions) != 0)
    {
        Texture2D* tex = texture;
        // Returning here leaves uvDirty set, so a later call tries again once there is a texture.
        if (tex == nullptr)
            return;
        int width = tex->GetWidth(), height = tex->GetHeight();
        // Only a two-dimensional texture with a side that is no power of two, and which cannot use
        // its own size, is divided by its GL size instead.
        bool ownSize = (IsPowerOfTwo(width) && IsPowerOfTwo(height)) || tex->GetDimension() != 2 || tex->CanUseOwnSize();
        if (!ownSize)
        {
            width = tex->GetGLWidth();
            height = tex->GetGLHeight();
        }
        for (SpriteVertex& v : vertices)
            v.uv = Vector2f((uvTransform.x * v.pos.x + uvTransform.y) / float(width),
                            (uvTransform.z * v.pos.y + uvTransform.w) / float(height));
    }
    uvDirty = false;
}

void Sprite::RegisterClass() { RegisterObjectClass<Sprite>(kConcreteClass); }

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this) {}

Sprite::~Sprite()
{
    // The wait must come before the members are destroyed, because the render thread may still be
    // reading the vertices.
    m_RD.WaitOnRenderThreadUse();
    m_Users.SendNotification(UserList::kObjectDeleted);
    m_Users.Clear();
}

void Sprite::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A rectangle read from a file gets the check creation makes; it still draws (clamped at the edge).
    if (mode & 1)
        if (Texture2D* texture = m_RD.texture)
            if (m_Rect.x + m_Rect.width > float(texture->GetWidth()) || m_Rect.y + m_Rect.height > float(texture->GetHeight()))
                ZANTH_LOG_ERROR("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", m_Rect.x, m_Rect.y,
                                m_Rect.width, m_Rect.height, texture->GetWidth(), texture->GetHeight());
    // After Initialize the inside is already known and this step is skipped; after a read the flag
    // is false and the search runs.
    if (!m_RD.opaqueInsideKnown)
        FindOpaqueInside();
    m_RD.UpdateUVs();
}

// A tight mesh read from a file finds its inside again while the texture still holds its pixels (a
// readable texture keeps them); without them the sprite simply draws with none.
void Sprite::FindOpaqueInside()
{
    // Set before the early returns, so a sprite that has no inside is not searched again at every
    // awake.
    m_RD.opaqueInsideKnown = true;
    Texture2D* texture = m_RD.texture;
    if ((m_RD.settingsRaw & SpriteRenderData::kTightMesh) == 0 || texture == nullptr ||
        texture->GetRawImageData() == nullptr)
        return;
    // An atlas's pixels are read in place: a copy for each of its sprites would add up.
    if (texture->GetTextureFormat() == RGBA32)
        return BuildOpaqueInside(texture->GetRawImageData(), texture->GetWidth(), texture->GetHeight());
    std::vector<uint8_t> pixels;
    if (ReadSpriteTexturePixels(texture, pixels))
        BuildOpaqueInside(pixels.data(), texture->GetWidth(), texture->GetHeight());
}

// Needs the finished mesh and its uvTransform, so it runs after the outline has been generated or
// the record has been read.
void Sprite::BuildOpaqueInside(const uint8_t* pixels, int width, int height)
{
    SpriteOpaqueInsideRequest inside;
    inside.rect = m_Rect;
    inside.uvTransform = m_RD.uvTransform;
    inside.meshVertices = &m_RD.vertices;
    inside.meshIndices = &m_RD.indices;
    inside.outVertices = &m_RD.opaqueVertices;
    inside.outIndices = &m_RD.opaqueIndices;
    const Texture2D* texture = m_RD.texture;
    inside.wrapMode = texture != nullptr ? texture->GetWrapMode() : -1;
    // The wrap mode the inside was built for is kept beside the result; -1 stands for no texture.
    m_RD.opaqueInsideWrapMode = inside.wrapMode;
    BuildSpriteOpaqueInside(pixels, width, height, inside);
}

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    // Reading overwrites the vertex and index arrays, so the render thread must have let go of
    // them.
    if constexpr (TransferFunction::kIsReading)
        m_RD.WaitOnRenderThreadUse();
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset", kVectorNode);
    transfer.Transfer(m_Border, "m_Border", kVectorNode);
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        CheckLoadedIndices();
}

// Indices come from the file: one past the vertices would make every draw read outside them.
void Sprite::CheckLoadedIndices()
{
    // Valid indices end one below this count: 4 vertices allow 0 to 3. With no vertices, any index
    // at all drops the mesh.
    const size_t vertexCount = m_RD.vertices.size();
    for (uint16_t index : m_RD.indices)
        if (index >= vertexCount)
        {
            ZANTH_LOG_ERROR("Sprite '%s' has a vertex index %d beyond its %d vertices; its mesh is dropped.", GetName(),
                            int(index), int(vertexCount));
            m_RD.indices.clear();
            m_RD.vertices.clear();
            m_RD.opaqueIndices.clear();
            m_RD.opaqueVertices.clear();
            return;
        }
    // Seven indices leave a remainder of 1, a triangle without its other two corners. Vertices and
    // indices are dropped together, so no half of a mesh remains.
    if (m_RD.indices.size() % 3 != 0)
    {
        ZANTH_LOG_ERROR("Sprite '%s' has %d indices, not whole triangles; its mesh is dropped.", GetName(),
                        int(m_RD.indices.size()));
        m_RD.indices.clear();
        m_RD.vertices.clear();
        m_RD.opaqueIndices.clear();
        m_RD.opaqueVertices.clear();
    }
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Sprite)

bool Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                        unsigned extrude, SpriteMeshType meshType, const Vector4f& border)
{
    m_RD.WaitOnRenderThreadUse();
    m_Rect = rect;
    // The pivot's distance from the rectangle's centre, in pixels; the rectangle's position
    // cancels out. For x = 32, width 64 and pivot 0.25 it is 16 + 32 - 64 = -16.
    m_Offset = Vector2f(rect.width * pivot.x + rect.x - (rect.x + rect.width * 0.5f),
                        rect.height * pivot.y + rect.y - (rect.y + rect.height * 0.5f));
    m_PixelsToUnits = pixelsToUnits;
    m_Extrude = extrude;
    m_Border = border;
    m_RD.texture = texture;

    // Both sides must reach the minimum and the pixels must be readable by the CPU; otherwise the
    // sprite gets a quad, as a 64x31 rectangle does even when a tight mesh is asked for.
    bool tight = meshType == kSpriteMeshTypeTight && rect.width >= kMinTightMeshSide && rect.height >= kMinTightMeshSide &&
                 texture != nullptr && texture->GetRawImageData() != nullptr;
    if (tight)
    {
        Rectf covered(0, 0, 0, 0);
        SpriteOutlineRequest request;
        request.pixelsToUnits = pixelsToUnits;
        request.rect = m_Rect;
        request.offset = m_Offset;
        request.detail = -1;
        request.alphaTolerance = 0;
        request.holeDetection = true;
        request.extrude = m_Extrude;
        request.outVertices = &m_RD.vertices;
        request.outIndices = &m_RD.indices;
        request.outUVTransform = &m_RD.uvTransform;
        request.outTextureRect = &covered;
        std::vector<uint8_t> pixels;
        if (ReadSpriteTexturePixels(texture, pixels))
        {
            GenerateSpriteOutlineFromPixels(pixels.data(), texture->GetWidth(), texture->GetHeight(), request);
            // Uses the vertices, indices and uvTransform that the call above has just written, so
            // the two cannot trade places.
            BuildOpaqueInside(pixels.data(), texture->GetWidth(), texture->GetHeight());
        }
        // The covered area is relative to the sprite's rectangle and is moved into texture pixels
        // here. With rect.x = 32 and covered.x = 5 the texture rectangle starts at 37, and
        // textureRectOffset below gets the 5 back.
        m_RD.textureRect = Rectf(covered.x + rect.x, covered.y + rect.y, covered.width, covered.height);
        m_RD.settingsRaw |= SpriteRenderData::kTightMesh;
    }
    else
    {
        GenerateQuadMesh();
        m_RD.opaqueVertices.clear();
        m_RD.opaqueIndices.clear();
        m_RD.textureRect = rect;
        m_RD.settingsRaw &= ~uint32_t(SpriteRenderData::kTightMesh);
    }
    // Keeps the following AwakeFromLoad from repeating the search.
    m_RD.opaqueInsideKnown = true;
    m_RD.settingsRaw |= SpriteRenderData::kUVsFromPositions;
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);
    // The UVs are not computed here; the next UpdateUVs does it from the new positions.
    m_RD.uvDirty = true;
    return true;
}

// Reads the rectangle, offset and scale, so these must be set first. For width 64, offset -16 and
// 100 pixels per unit, the corners lie at x = -0.16 and 0.48, which puts the origin a quarter of
// the way in.
void Sprite::GenerateQuadMesh()
{
    const float w = m_Rect.width, h = m_Rect.height, ox = m_Offset.x, oy = m_Offset.y, p = m_PixelsToUnits;
    // Undoes the corner formula below: with rect.x = 32 the left corner gives -16 + 32 + 32 - 16 =
    // 32, the rectangle's own left edge.
    m_RD.uvTransform = Vector4f(p, w * 0.5f + m_Rect.x + ox, p, oy + (h * 0.5f + m_Rect.y));
    m_RD.vertices.assign(4, SpriteVertex{Vector3f(0, 0, 0), Vector2f(0, 0)});
    m_RD.vertices[0].pos = Vector3f((-w / 2 - ox) / p, (h / 2 - oy) / p, 0);
    m_RD.vertices[1].pos = Vector3f((w / 2 - ox) / p, (h / 2 - oy) / p, 0);
    m_RD.vertices[2].pos = Vector3f((-w / 2 - ox) / p, (-h / 2 - oy) / p, 0);
    m_RD.vertices[3].pos = Vector3f((w / 2 - ox) / p, (-h / 2 - oy) / p, 0);
    // Corners run top left, top right, bottom left, bottom right; the two triangles share the edge
    // between 1 and 2.
    m_RD.indices = {0, 1, 2, 2, 1, 3};
}

// Covers the full rectangle, even when a tight mesh fills less of it. The box is given by centre
// and half size: width 0.64 and offset -0.16 give a centre of 0.16 and a span from -0.16 to 0.48.
AABB Sprite::CalculateBounds(float dx, float dy) const
{
    const float p = m_PixelsToUnits;
    const float w = m_Rect.width / p, h = m_Rect.height / p, ox = m_Offset.x / p, oy = m_Offset.y / p;
    return AABB(Vector3f(dx - ox, dy - oy, 0), Vector3f(w / 2, h / 2, 0.1f));
}

Vector4f Sprite::GetOuterUV() const
{
    Texture2D* tex = m_RD.texture;
    if (tex == nullptr)
        return Vector4f(0, 0, 1, 1);
    const float W = float(tex->GetGLWidth()), H = float(tex->GetGLHeight());
    const Rectf& r = m_RD.textureRect;
    return Vector4f(r.x / W, r.y / H, (r.x + r.width) / W, (r.y + r.height) / H);
}

// Pixels between the sprite's rectangle and the part its texture rectangle covers, as left,
// bottom, right, top. A width of 64 with 50 covered from 5 on leaves 5 on the left and 9 on the
// right.
Vector4f Sprite::GetPadding() const
{
    const Rectf& r = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + r.width), m_Rect.height - (o.y + r.height));
}

// Borders are measured from the full rectangle but the UVs start at the covered part, so the
// padding is taken off each border. With the covered part at 37, a border of 12 and padding of 5,
// the inner edge is pixel 44, which is 32 + 12.
Vector4f Sprite::GetInnerUV() const
{
    Texture2D* tex = m_RD.texture;
    if (tex == nullptr)
        return Vector4f(0, 0, 1, 1);
    const float W = float(tex->GetGLWidth()), H = float(tex->GetGLHeight());
    const Rectf& r = m_RD.textureRect;
    const Vector4f padding = GetPadding();
    return Vector4f((r.x + m_Border.x - padding.x) / W, (r.y + m_Border.y - padding.y) / H,
                    (r.x + r.width - (m_Border.z - padding.z)) / W, (r.y + r.height - (m_Border.w - padding.w)) / H);
}

// A negative extrude selects the sprite's own value, while 0 really means none. The sprite's mesh
// is left as it is; the result goes to outPaths.
void Sprite::GenerateOutline(float detail, int alphaTolerance, bool holeDetection, std::vector<OutlinePoints>& outPaths,
                             int extrude) const
{
    SpriteOutlineRequest request;
    request.pixelsToUnits = m_PixelsToUnits;
    request.rect = m_Rect;
    request.offset = m_Offset;
    request.detail = detail;
    request.alphaTolerance = alphaTolerance;
    request.holeDetection = holeDetection;
    request.extrude = extrude < 0 ? m_Extrude : unsigned(extrude);
    request.outPaths = &outPaths;
    GenerateSpriteOutline(m_RD.texture, request);
}

void Sprite::SetAllUVsDirty()
{
    DynamicArray<InstanceID> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(ClassID(Sprite), &ids, true);
    // An id may no longer resolve to an object by now, hence the null test. The UVs themselves
    // change only at each sprite's next UpdateUVs.
    for (InstanceID id : ids)
        if (Sprite* sprite = static_cast<Sprite*>(Object::IDToPointerThreadSafe(id)))
            sprite->m_RD.uvDirty = true;
}

// The bits of 0xD are always reported, those of 0x22 only when the pass asks for them: 0x2 gives
// 0xF, 0x10 gives just 0xD.
uint32_t GetSpriteAvailableChannels(uint32_t passChannels) { return 0xDu | (passChannels & 0x22u); }

// Fills the buffer with tightly packed rows of four bytes per pixel. It may stay longer than width
// * height * 4 for small compressed textures, so callers take the size from the texture and not
// from the buffer.
bool ReadSpriteTexturePixels(Texture2D* texture, std::vector<uint8_t>& out)
{
    if (texture == nullptr)
        return false;
    const int width = std::max(texture->GetWidth(), 0), height = std::max(texture->GetHeight(), 0);
    // A compressed level is copied whole blocks at a time, so a texture smaller than its block is written
    // at the block's size: size the buffer for the copy and keep its row stride.
    int copyWidth = width, copyHeight = height;
    if (IsCompressedTextureFormat(texture->GetTextureFormat()))
    {
        const int block = GetMinimumTextureMipSize(texture->GetTextureFormat());
        copyWidth = std::max(block, width);
        copyHeight = std::max(block, height);
    }
    std::vector<uint8_t>& pixels = out;
    pixels.assign(size_t(copyWidth) * size_t(copyHeight) * 4, 0);
    if (width == 0 || height == 0 || !texture->CopyLevelToRGBA32(0, pixels.data()))
    {
        ZANTH_LOG_ERROR("Sprite outline generation failed - could not read texture pixel data. Did you forget to make "
                             "the texture readable?");
        return false;
    }
    // Closes the gaps between rows. With width 3 and a block of 4, row 1 moves from byte 16 to
    // byte 12; source and target overlap, so memcpy would not do. Going upwards, a row never
    // overwrites one that is still to be moved.
    if (copyWidth != width)
        for (int row = 1; row < height; ++row)
            std::memmove(&pixels[size_t(row) * width * 4], &pixels[size_t(row) * copyWidth * 4], size_t(width) * 4);
    return true;
}

// When the pixels cannot be read, the request's outputs stay untouched.
void GenerateSpriteOutline(Texture2D* texture, const SpriteOutlineRequest& request)
{
    std::vector<uint8_t> pixels;
    if (ReadSpriteTexturePixels(texture, pixels))
        GenerateSpriteOutlineFromPixels(pixels.data(), texture->GetWidth(), texture->GetHeight(), request);
}

Sprite* CreateSprite(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits, unsigned extrude,
                     SpriteMeshType meshType, const Vector4f& border)
{
    if (texture == nullptr)
        return nullptr;
    // A rectangle that ends exactly on the texture's edge is accepted.
    if (rect.x + rect.width > float(texture->GetWidth()) || rect.y + rect.height > float(texture->GetHeight()))
    {
        ZANTH_LOG_ERROR("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", rect.x, rect.y,
                         rect.width, rect.height, texture->GetWidth(), texture->GetHeight());
        return nullptr;
    }
    Sprite* sprite = static_cast<Sprite*>(Object::Produce(ClassID(Sprite), 0, kMemBaseObject, kCreateObjectDefault));
    if (sprite == nullptr)
        return nullptr;
    sprite->Reset();
    sprite->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    sprite->Initialize(texture, rect, pivot, pixelsToUnits, extrude, meshType, border);
    // This second awake comes after Initialize because that only marks the UVs dirty; here they
    // are computed from the new mesh.
    sprite->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return sprite;
}
