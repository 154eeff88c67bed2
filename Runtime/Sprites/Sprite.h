#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Utilities/UserList.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Sprites/SpriteOutline.h"

class Texture2D;

// The mesh a sprite draws with and where its pixels are.
struct SpriteRenderData
{
    enum SettingsBits : uint32_t
    {
        kPackingMask = 0x3,
        kTightMesh = 0x40,
        kUVsFromPositions = 0x80,
    };

    PPtr<Texture2D> texture;
    std::vector<SpriteVertex> vertices;
    std::vector<uint16_t> indices;
    Rectf textureRect;
    Vector2f textureRectOffset{0, 0};
    uint32_t settingsRaw = 0;
    Vector4f uvTransform{1, 0, 1, 0};
    // The opaque inside (SpriteOpaqueInside.h): positions only, triangles; empty when the sprite has none.
    // Derived from the texture's pixels (run time only, never saved); known once it was looked for.
    std::vector<SpriteVertex> opaqueVertices;
    std::vector<uint16_t> opaqueIndices;
    bool opaqueInsideKnown = false;
    // the texture's wrap mode the inside read its outer texels by: another one makes it unknown
    int opaqueInsideWrapMode = -1;
    bool uvDirty = true;
    // The CPU fence of the last batch that read these vertices and indices (run time only, never saved):
    // with a render thread, whoever changes them waits on it first.
    uint32_t cpuFence = 0;
    bool fencePending = false;

    // Returns once the render thread is past the last batch that read the vertices and indices.
    void WaitOnRenderThreadUse();
    // Recomputes the vertices' texture coordinates from their positions and the UV transform.
    void UpdateUVs();

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

enum SpriteMeshType
{
    kSpriteMeshTypeFullRect = 0,
    kSpriteMeshTypeTight = 1,
};

// A rectangle of a texture with the small mesh that draws it around its pivot.
class Sprite : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(Sprite, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Sprite(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Sprite() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Builds the sprite from a texture, a pixel rectangle and a pivot (0..1 of the rectangle). Always true:
    // a tight request that cannot be met gets the full-rectangle quad.
    bool Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                    unsigned extrude, SpriteMeshType meshType, const Vector4f& border);
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    SpriteRenderData& GetRenderData() { return m_RD; }
    AABB CalculateBounds(float dx = 0, float dy = 0) const;
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;
    Vector4f GetPadding() const;
    Vector2f GetMinSize() const { return Vector2f(m_Border.x + m_Border.z, m_Border.y + m_Border.w); }
    // The outline in world units; an extrude below 0 takes the sprite's own.
    void GenerateOutline(float detail, int alphaTolerance, bool holeDetection, std::vector<OutlinePoints>& outPaths,
                         int extrude = -1) const;
    UserList& GetUserList() { return m_Users; }

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    unsigned GetExtrude() const { return m_Extrude; }

    // Marks every live sprite's UVs for recomputation (after all textures were uploaded again).
    static void SetAllUVsDirty();

private:
    void GenerateQuadMesh();
    void CheckLoadedIndices();
    void FindOpaqueInside();
    void BuildOpaqueInside(const uint8_t* pixels, int width, int height);

    Rectf m_Rect;
    Vector2f m_Offset{0, 0};
    Vector4f m_Border{0, 0, 0, 0};
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    UserList m_Users;
};

// The vertex channels a sprite mesh offers a pass: position, colour and the first texture coordinate,
// plus normal and tangent when the pass asks for them.
uint32_t GetSpriteAvailableChannels(uint32_t passChannels);

// Traces a texture's alpha as GenerateSpriteOutlineFromPixels does; nothing happens for a null texture,
// and a texture whose pixels cannot be read logs the error and leaves the outputs as they were.
void GenerateSpriteOutline(Texture2D* texture, const SpriteOutlineRequest& request);
// The texture's top level as RGBA32, row 0 at the bottom; false, with the error logged, when it cannot be read.
bool ReadSpriteTexturePixels(Texture2D* texture, std::vector<uint8_t>& out);

// Run-time creation: refuses a null texture and a rectangle beyond the texture's right or top edge.
Sprite* CreateSprite(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits, unsigned extrude,
                     SpriteMeshType meshType, const Vector4f& border);
