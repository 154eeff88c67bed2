/*
 * Tests sprites on a started engine with a recording graphics device: creation, meshes, saving and
 * loading, outlines, atlas packing, and the opaque rectangles found inside tight meshes. The
 * fixture makes textures and sprites and destroys them after each test. Loading is played through
 * in two steps, ReadObjectBytes and then AwakeFromLoad; UVs and opaque rectangles are not in the
 * bytes and exist only after the second step, so checks on them have to wait for it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeGenerateTransfer.h"
#include "Runtime/Sprites/Polygon2D.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteOpaqueInside.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Sprites/TextureAtlas.h"
#include "Runtime/Sprites/Tests/SpriteTestImages.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCaps.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sprites module needs the textures module and is listed after it.
        static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                       &kTexturesModule, &kSpritesModule};
        StartEngineForTests(kModules);
        SetGfxDevice(&device);
        // The caps are global and a test may change them, as the sixteen-bit atlas test does, so
        // each test starts from fresh ones.
        GetTextureCaps() = TextureCaps();
    }
    void TearDown() override
    {
        // Objects go first, while the device is still set. The device is a member of the fixture,
        // so the global pointer has to be cleared before the fixture itself ends.
        for (Object* object : made)
            DestroyObjectImmediate(object);
        made.clear();
        SetGfxDevice(nullptr);
    }

    // A readable ARGB32-free RGBA32 texture filled from the pixels (rows bottom first).
    Texture2D* MakeTexture(int width, int height, const std::vector<uint8_t>* rgba = nullptr, TextureFormat format = RGBA32,
                           bool mips = false)
    {
        Texture2D* texture = NewTexture2DObject();
        made.push_back(texture);
        texture->InitTexture(width, height, format, mips ? Texture2D::kMipMapFlag : 0, 1);
        // The copy takes its length from the vector, so the pixels must not be more than the
        // texture has room for: width * height * 4 bytes without mips. For formats other than
        // RGBA32 the argument is ignored.
        if (rgba != nullptr && format == RGBA32)
            std::memcpy(texture->GetRawImageData(), rgba->data(), rgba->size());
        return texture;
    }
    // The sprite has no texture or rectangle yet; a test gives it both with Initialize or by
    // reading bytes into it.
    Sprite* MakeSprite()
    {
        Sprite* sprite = static_cast<Sprite*>(Object::Produce(ClassID(Sprite), 0, kMemBaseObject, kCreateObjectDefault));
        sprite->Reset();
        made.push_back(sprite);
        return sprite;
    }

    RecordingGfxDevice device;
    // Whatever is listed here is destroyed by TearDown, so a test must not destroy it itself.
    std::vector<Object*> made;
};

// Compares each component with a tolerance of a few float steps, as UVs and transforms come out of
// divisions.
void ExpectVector(Vector4f expected, Vector4f actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.z, actual.z);
    EXPECT_FLOAT_EQ(expected.w, actual.w);
}
} // namespace

TEST_F(SpriteTest, CreationGivesUVsBoundsPaddingAndRefusesOutsideRectangles)
{
    Texture2D* texture = MakeTexture(128, 64);
    Sprite* sprite = CreateSprite(texture, Rectf(16, 8, 32, 32), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect,
                                  Vector4f(0, 0, 0, 0));
    ASSERT_NE(nullptr, sprite);
    // CreateSprite makes the object itself, so the test has to hand it to the fixture for TearDown
    // to destroy it.
    made.push_back(sprite);
    const SpriteRenderData& rd = sprite->GetRenderData();
    ASSERT_EQ(4u, rd.vertices.size());
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), rd.indices);
    EXPECT_FALSE(rd.uvDirty);
    // Top left and bottom right of the quad.
    EXPECT_FLOAT_EQ(0.125f, rd.vertices[0].uv.x);
    // v is (8 + 32) / 64 = 0.625 at the top, the larger value, because texture rows run from the
    // bottom up. The opposite corner has (16 + 32) / 128 = 0.375 and 8 / 64 = 0.125.
    EXPECT_FLOAT_EQ(0.625f, rd.vertices[0].uv.y);
    EXPECT_FLOAT_EQ(0.375f, rd.vertices[3].uv.x);
    EXPECT_FLOAT_EQ(0.125f, rd.vertices[3].uv.y);
    ExpectVector(Vector4f(0, 0, 0, 0), sprite->GetPadding());
    // With a border of 0 on each side nothing is taken off the outer UVs, so the inner ones are
    // the same.
    ExpectVector(sprite->GetOuterUV(), sprite->GetInnerUV());
    EXPECT_EQ(0u, rd.settingsRaw & SpriteRenderData::kTightMesh);
    EXPECT_NE(0u, rd.settingsRaw & SpriteRenderData::kUVsFromPositions);

    LogCapture log;
    // 100 + 29 = 129 is one texel past the width of 128, the smallest step outside.
    EXPECT_EQ(nullptr, CreateSprite(texture, Rectf(100, 0, 29, 10), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect,
                                    Vector4f(0, 0, 0, 0)));
    EXPECT_TRUE(log.Contains("Could not create sprite (100.000000, 0.000000, 29.000000, 10.000000) from a 128x64 texture."));
    EXPECT_EQ(nullptr, CreateSprite(nullptr, Rectf(0, 0, 1, 1), Vector2f(0, 0), 100, 0, kSpriteMeshTypeFullRect,
                                    Vector4f(0, 0, 0, 0)));
}

TEST_F(SpriteTest, PivotOffsetsQuadAndBounds)
{
    Texture2D* texture = MakeTexture(256, 128);
    Sprite* sprite = MakeSprite();
    sprite->Initialize(texture, Rectf(0, 0, 64, 32), Vector2f(0, 0), 100, 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0));
    // The offset goes from the middle of the rectangle to the pivot, in pixels: (0 - 0.5) * 64 =
    // -32 and (0 - 0.5) * 32 = -16.
    EXPECT_FLOAT_EQ(-32, sprite->GetOffset().x);
    EXPECT_FLOAT_EQ(-16, sprite->GetOffset().y);
    const std::vector<SpriteVertex>& v = sprite->GetRenderData().vertices;
    // Vertex 2 is the bottom left corner, which the pivot puts at the origin. Vertex 1 is the top
    // right one, at 64 / 100 and 32 / 100 units.
    EXPECT_FLOAT_EQ(0.0f, v[2].pos.x);
    EXPECT_FLOAT_EQ(0.0f, v[2].pos.y);
    EXPECT_FLOAT_EQ(0.64f, v[1].pos.x);
    EXPECT_FLOAT_EQ(0.32f, v[1].pos.y);

    sprite->Initialize(texture, Rectf(0, 0, 200, 100), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect,
                       Vector4f(0, 0, 0, 0));
    // Extents are half sizes: 200 / 100 = 2 units wide gives 1, and 100 / 100 = 1 unit high gives
    // 0.5. The mesh is flat, yet the box keeps a depth of 0.1 each way.
    AABB bounds = sprite->CalculateBounds();
    EXPECT_FLOAT_EQ(0, bounds.m_Center.x);
    EXPECT_FLOAT_EQ(1, bounds.m_Extent.x);
    EXPECT_FLOAT_EQ(0.5f, bounds.m_Extent.y);
    EXPECT_FLOAT_EQ(0.1f, bounds.m_Extent.z);
}

TEST_F(SpriteTest, TightMeshesNeedSizeAndPixels)
{
    std::vector<uint8_t> disc = SpriteTestImages::Disc(64, 28);
    Texture2D* texture = MakeTexture(64, 64, &disc);
    Sprite* sprite = MakeSprite();
    sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeTight, Vector4f(0, 0, 0, 0));
    const SpriteRenderData& rd = sprite->GetRenderData();
    EXPECT_NE(0u, rd.settingsRaw & SpriteRenderData::kTightMesh);
    // A quad has six indices, so a higher count shows that the mesh follows the disc.
    EXPECT_GT(rd.indices.size(), 6u);
    // The disc is 2 * 28 = 56 texels wide. The tight rectangle has to hold about that much and
    // cannot pass the texture's 64.
    EXPECT_GT(rd.textureRect.width, 50.0f);
    EXPECT_LE(rd.textureRect.width, 64.0f);

    // One side of 31 is too small for a tight mesh even though the other is 64. The sprite falls
    // back to the quad, and the flag and vertices of the mesh before must not remain.
    sprite->Initialize(texture, Rectf(0, 0, 31, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeTight, Vector4f(0, 0, 0, 0));
    EXPECT_EQ(0u, sprite->GetRenderData().settingsRaw & SpriteRenderData::kTightMesh);
    EXPECT_EQ(4u, sprite->GetRenderData().vertices.size());
}

TEST_F(SpriteTest, SerializationRoundTripAndUVsAfterAwake)
{
    Sprite* fresh = MakeSprite();
    Sprite* copy = MakeSprite();
    // Defaults have to come through a file unchanged: 100 pixels per unit and a UV transform that
    // scales by 1 and moves by 0.
    ReadObjectBytes(*copy, WriteObjectBytes(*fresh));
    EXPECT_FLOAT_EQ(100.0f, copy->GetPixelsToUnits());
    ExpectVector(Vector4f(1, 0, 1, 0), copy->GetRenderData().uvTransform);

    Texture2D* texture = MakeTexture(128, 64);
    Sprite* sprite = MakeSprite();
    // The border sides all differ and 50 is not the default pixels per unit, so a value that is
    // lost or swapped on the way cannot look right by chance.
    sprite->Initialize(texture, Rectf(16, 8, 32, 32), Vector2f(0.25f, 0.75f), 50, 3, kSpriteMeshTypeFullRect,
                       Vector4f(1, 2, 3, 4));
    Sprite* loaded = MakeSprite();
    ReadObjectBytes(*loaded, WriteObjectBytes(*sprite));
    EXPECT_EQ(sprite->GetRect(), loaded->GetRect());
    EXPECT_EQ(sprite->GetOffset(), loaded->GetOffset());
    EXPECT_EQ(3u, loaded->GetExtrude());
    EXPECT_FLOAT_EQ(50, loaded->GetPixelsToUnits());
    EXPECT_EQ(4.0f, loaded->GetBorder().w);
    const SpriteRenderData& rd = loaded->GetRenderData();
    EXPECT_EQ(sprite->GetRenderData().indices, rd.indices);
    EXPECT_EQ(sprite->GetRenderData().settingsRaw, rd.settingsRaw);
    ASSERT_EQ(4u, rd.vertices.size());
    EXPECT_EQ(0.0f, rd.vertices[0].uv.x) << "UVs are not stored";
    // The UVs are worked out here from the rectangle and the size of the texture. Both sprites
    // have to end up with the same right edge, (16 + 32) / 128 = 0.375.
    loaded->AwakeFromLoad(kAwakeFromLoadQueue);
    sprite->AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_FLOAT_EQ(sprite->GetRenderData().vertices[3].uv.x, rd.vertices[3].uv.x);

    // A file whose rectangle lies outside its texture is said on load, as creation says it.
    {
        Texture2D* small = MakeTexture(16, 16);
        std::vector<uint8_t> bytes = WriteObjectBytes(*sprite);
        Sprite* outside = MakeSprite();
        ReadObjectBytes(*outside, bytes);
        // The swap has to come between reading and AwakeFromLoad: the bytes refer to the 128 x 64
        // texture, where the rectangle fits, but its right edge at 48 lies outside one of 16 x 16.
        outside->GetRenderData().texture = small;
        LogCapture log;
        outside->AwakeFromLoad(kAwakeFromLoadQueue);
        EXPECT_EQ(1u, log.CountContaining("Could not create sprite (16.000000, 8.000000, 32.000000, 32.000000) from a 16x16 texture."));
    }

    TypeTree tree;
    TypeTreeGenerateTransfer types(tree, 0, loaded, 0);
    loaded->TransferTypeTree(types);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    // The names and their order are the stored layout of a sprite, so renaming, moving or adding a
    // top-level field shows up here.
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_Rect", "m_Offset", "m_Border", "m_PixelsToUnits", "m_Extrude", "m_RD"}),
              names);
}

TEST_F(SpriteTest, IndicesReadFromAFileAreCheckedAgainstTheVertices)
{
    Texture2D* texture = MakeTexture(64, 64);
    Sprite* sprite = MakeSprite();
    sprite->Initialize(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0));
    // Two ways to be wrong: index 4 is past the quad's vertices 0 to 3, and two indices make no
    // whole triangle. The bad list is written to bytes and read back, because the check belongs to
    // reading.
    for (std::vector<uint16_t> indices : {std::vector<uint16_t>{0, 1, 4}, std::vector<uint16_t>{0, 1}})
    {
        sprite->GetRenderData().indices = indices;
        Sprite* loaded = MakeSprite();
        LogCapture log;
        ReadObjectBytes(*loaded, WriteObjectBytes(*sprite));
        EXPECT_TRUE(log.Contains("its mesh is dropped")) << indices.size();
        // Vertices and indices are dropped together, so no half of a mesh is left.
        EXPECT_TRUE(loaded->GetRenderData().indices.empty());
        EXPECT_TRUE(loaded->GetRenderData().vertices.empty());
    }
}

TEST_F(SpriteTest, OutlinesIntoPolygonPathSets)
{
    std::vector<uint8_t> disc = SpriteTestImages::Disc(64, 20);
    Texture2D* texture = MakeTexture(64, 64, &disc);
    Sprite* sprite = MakeSprite();
    sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0));
    Polygon2D polygon;
    polygon.GenerateFromSprite(sprite, Vector2f(0, 0), 0.25f, 200, true);
    ASSERT_EQ(1, polygon.GetPathCount());
    Polygon2D moved;
    moved.GenerateFromSprite(sprite, Vector2f(0.5f, 0), 0.25f, 200, true);
    ASSERT_EQ(polygon.GetPointCount(0), moved.GetPointCount(0));
    // The offset only moves the finished outline: the point count is equal, and the first point
    // differs by exactly the 0.5 passed in.
    EXPECT_FLOAT_EQ(polygon.GetPath(0)[0].x + 0.5f, moved.GetPath(0)[0].x);

    std::vector<uint8_t> clear = SpriteTestImages::Filled(64, 64, 0);
    Texture2D* empty = MakeTexture(64, 64, &clear);
    sprite->Initialize(empty, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0));
    // The set still holds the path from the call above. An empty outline has to clear it rather
    // than leave the old shape.
    moved.GenerateFromSprite(sprite, Vector2f(0.5f, 0), 0.25f, 200, true);
    EXPECT_EQ(0, moved.GetPathCount());
}

TEST_F(SpriteTest, OutlinesOfACompressedTextureSmallerThanItsBlockStayInTheirBuffer)
{
    // A 2x2 ETC2 texture decodes a whole 4x4 block: the outline's copy must have room for it (the
    // sanitizer build catches a write past the buffer).
    Texture2D* texture = MakeTexture(2, 2, nullptr, ETC2_RGBA8);
    // One 4 x 4 block of ETC2_RGBA8 takes 16 bytes, and the 2 x 2 texture is stored as that one
    // block. Decoded to RGBA it is 4 * 4 * 4 = 64 bytes, where the visible pixels alone would need
    // 16.
    std::memset(texture->GetRawImageData(), 0, 16);
    std::vector<OutlinePoints> paths;
    SpriteOutlineRequest request;
    request.rect = Rectf(0, 0, 2, 2);
    request.outPaths = &paths;
    LogCapture log;
    GenerateSpriteOutline(texture, request);
    EXPECT_EQ(0u, log.CountContaining("Sprite outline generation failed"));
}

TEST_F(SpriteTest, UnreadableTexturesLogAndLeaveTheOutputs)
{
    Texture2D* texture = MakeTexture(64, 64, nullptr, DXT5);
    // Two empty paths are put in beforehand, so the test can tell an output left alone from one
    // that was cleared or filled.
    std::vector<OutlinePoints> paths(2);
    SpriteOutlineRequest request;
    request.rect = Rectf(0, 0, 64, 64);
    request.outPaths = &paths;
    LogCapture log;
    GenerateSpriteOutline(texture, request);
    EXPECT_EQ(1u, log.CountContaining("Sprite outline generation failed - could not read texture pixel data."));
    EXPECT_EQ(2u, paths.size());
}

TEST_F(SpriteTest, AtlasPackingCopiesPixelsAndPlacesDuplicatesOnce)
{
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 4; ++i)
    {
        // Each texture has one byte value throughout, 40, 80, 120 or 160, so any byte in the atlas
        // tells which texture it came from.
        std::vector<uint8_t> pixels(64 * 64 * 4, uint8_t(40 * (i + 1)));
        textures.push_back(MakeTexture(64, 64, &pixels));
    }
    // Entry 4 repeats the texture of entry 1, and entry 5 has none at all.
    textures.push_back(textures[1]);
    textures.push_back(nullptr);
    Texture2D* atlas = MakeTexture(4, 4);
    // 9 is not a possible share of the atlas, so it marks entries that were not written. The null
    // texture's entry has to be written too, as an empty rectangle.
    std::vector<Rectf> rects(textures.size(), Rectf(9, 9, 9, 9));
    ASSERT_TRUE(PackTextures(atlas, 2048, int(textures.size()), textures.data(), rects.data(), 0, false, false));
    // Four squares of 64 fill 128 x 128 exactly, two by two. A second place for the repeated
    // texture would not fit into that.
    EXPECT_EQ(128, atlas->GetWidth());
    EXPECT_EQ(128, atlas->GetHeight());
    EXPECT_EQ(rects[1], rects[4]);
    EXPECT_EQ(Rectf(0, 0, 0, 0), rects[5]);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(0.5f, rects[i].width);
        // The rectangles are shares of the atlas, so they are multiplied by 128 to get texels. Ten
        // texels in from the corner is well within a 64-texel square.
        int x = int(rects[i].x * 128) + 10, y = int(rects[i].y * 128) + 10;
        EXPECT_EQ(40 * (i + 1), atlas->GetRawImageData()[(size_t(y) * 128 + x) * 4 + 1]) << i;
    }
}

TEST_F(SpriteTest, CompressedAtlasesRefuseTexturesWithoutPixels)
{
    // A DXT5 texture whose pixels were dropped after upload cannot be copied block by block.
    Texture2D* kept = MakeTexture(64, 64, nullptr, DXT5);
    Texture2D* dropped = MakeTexture(64, 64, nullptr, DXT5);
    dropped->SetIsReadable(false);
    // Turning the flag off does not drop the pixels by itself; they go when AwakeFromLoad has
    // uploaded the texture.
    dropped->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    Texture2D* atlas = MakeTexture(4, 4);
    Texture2D* inputs[] = {kept, dropped};
    Rectf rects[2] = {Rectf(9, 9, 9, 9), Rectf(9, 9, 9, 9)};
    ASSERT_EQ(nullptr, dropped->GetRawImageData()) << "an unreadable texture drops its pixels once uploaded";
    LogCapture log;
    // The first texture could be copied, but one without pixels refuses the whole call. This has
    // to be found before anything is written, so even the first rectangle keeps its marker.
    EXPECT_FALSE(PackTextures(atlas, 2048, 2, inputs, rects, 0, false, false));
    EXPECT_TRUE(log.Contains("Could not read texture data for texture"));
    EXPECT_EQ(Rectf(9, 9, 9, 9), rects[0]);
    EXPECT_EQ(4, atlas->GetWidth()) << "the atlas is untouched";

    Texture2D* inputsKept[] = {kept, kept};
    // Pixels are the only difference from the refused call, and here it succeeds. The blocks are
    // copied as they are, so the atlas takes the format of its inputs.
    EXPECT_TRUE(PackTextures(atlas, 2048, 2, inputsKept, rects, 0, false, false));
    EXPECT_EQ(DXT5, atlas->GetTextureFormat());
}

TEST_F(SpriteTest, SixteenBitAtlasesFollowTheDeviceFormats)
{
    Texture2D* a = MakeTexture(16, 16, nullptr, RGBA4444);
    Texture2D* b = MakeTexture(16, 16, nullptr, RGBA4444);
    Texture2D* inputs[] = {a, b};
    Rectf rects[2];
    // The lack of ARGB4444 must not push the atlas into another format, as both inputs are
    // RGBA4444 and can be packed as such.
    GetTextureCaps().supportsARGB4444 = false;
    Texture2D* atlas = MakeTexture(4, 4);
    ASSERT_TRUE(PackTextures(atlas, 2048, 2, inputs, rects, 0, false, false));
    EXPECT_EQ(RGBA4444, atlas->GetTextureFormat());
}

// The outer texels of a sprite's rectangle are opaque by what a sample there reads beside them: the
// texture's own texels beside the rectangle, and past the texture's edge the ones its wrap mode gives.
TEST_F(SpriteTest, TheOpaqueInsideReachesTheEdgesWhereTheSamplesThereReadOpaqueTexels)
{
    struct Case
    {
        const char* what;
        int side;           // the texture's side, texels
        bool frame;         // its outer ring of texels transparent
        bool clearLeft;     // its left column transparent
        int wrap;           // the texture's wrap mode
        Rectf rect;         // the sprite's rectangle
        int x0, y0, x1, y1; // the inside's bounds, texels (x0 == x1: none)
    };
    // Bounds are half-open. In the last case column 1 lies beside the clear column 0, so the
    // inside starts at 2; column 31 repeats into column 0, so the inside ends at 31. When clamped,
    // column 31 has only itself beyond the edge and stays in, giving 32.
    const Case cases[] = {
        {"opaque to its edges, clamped", 32, false, false, kTexWrapClamp, Rectf(0, 0, 32, 32), 0, 0, 32, 32},
        {"opaque to its edges, repeated", 32, false, false, kTexWrapRepeat, Rectf(0, 0, 32, 32), 0, 0, 32, 32},
        {"inside an opaque texture", 34, false, false, kTexWrapClamp, Rectf(1, 1, 32, 32), 1, 1, 33, 33},
        {"inside a transparent frame", 34, true, false, kTexWrapClamp, Rectf(1, 1, 32, 32), 2, 2, 32, 32},
        {"clamped beside a clear column", 32, false, true, kTexWrapClamp, Rectf(0, 0, 32, 32), 2, 0, 32, 32},
        {"repeated into a clear column", 32, false, true, kTexWrapRepeat, Rectf(0, 0, 32, 32), 2, 0, 31, 32},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> rgba(size_t(c.side) * size_t(c.side) * 4, 200);
        for (int y = 0; y < c.side; ++y)
            for (int x = 0; x < c.side; ++x)
            {
                const bool clear = (c.frame && (x == 0 || y == 0 || x == c.side - 1 || y == c.side - 1)) || (c.clearLeft && x == 0);
                rgba[(size_t(y) * size_t(c.side) + size_t(x)) * 4 + 3] = clear ? 0 : 255;
            }
        Texture2D* texture = MakeTexture(c.side, c.side, &rgba);
        // The wrap mode has to be set before Initialize, because the opaque inside is found there
        // and depends on it.
        texture->SetWrapMode(c.wrap);
        Sprite* sprite = MakeSprite();
        sprite->Initialize(texture, c.rect, Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeTight, Vector4f(0, 0, 0, 0));
        const SpriteRenderData& rd = sprite->GetRenderData();
        // The start values lie beyond any texel of these textures, so the first rectangle replaces
        // them all.
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, texels = 0;
        for (size_t r = 0; r + 3 < rd.opaqueVertices.size(); r += 4)
        {
            const Vector3f& a = rd.opaqueVertices[r].pos;
            const Vector3f& b = rd.opaqueVertices[r + 3].pos;
            // Positions are in units around the pivot, and the UV transform brings them back to
            // texels: with a scale of 100 and a pivot at 16, -0.16 becomes 0. Rounding is needed
            // because the products may fall just beside a whole number, and a plain cast would
            // then be one texel off.
            const int ax = int(std::lround(rd.uvTransform.x * a.x + rd.uvTransform.y));
            const int ay = int(std::lround(rd.uvTransform.z * a.y + rd.uvTransform.w));
            const int bx = int(std::lround(rd.uvTransform.x * b.x + rd.uvTransform.y));
            const int by = int(std::lround(rd.uvTransform.z * b.y + rd.uvTransform.w));
            x0 = std::min(x0, ax), y0 = std::min(y0, ay), x1 = std::max(x1, bx), y1 = std::max(y1, by);
            texels += (bx - ax) * (by - ay);
        }
        EXPECT_EQ(x0, c.x0) << c.what;
        EXPECT_EQ(y0, c.y0) << c.what;
        EXPECT_EQ(x1, c.x1) << c.what;
        EXPECT_EQ(y1, c.y1) << c.what;
        // The areas have to add up to the area of the bounds, 29 * 32 = 928 in the last case. A
        // gap alone would make the sum smaller and an overlap alone would make it larger.
        EXPECT_EQ(texels, (c.x1 - c.x0) * (c.y1 - c.y0)) << c.what << ": one rectangle, or ones that do not overlap";
    }
}

TEST_F(SpriteTest, TheOpaqueInsideHoldsOnlyTexelsWhoseEveryNeighbourIsOpaqueAndSurvivesAFile)
{
    // A ring, opaque, with one texel of alpha 254 in it.
    std::vector<uint8_t> ring = SpriteTestImages::Ring(64, 28, 10);
    // 254 is one step short of opaque and has to keep its texel out. The texel lies about 20.5
    // from the middle, between the radii 10 and 28, where a rectangle could otherwise cover it.
    ring[(size_t(32) * 64 + 52) * 4 + 3] = 254;
    Texture2D* texture = MakeTexture(64, 64, &ring);
    Sprite* sprite = MakeSprite();
    sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeTight, Vector4f(0, 0, 0, 0));
    const SpriteRenderData& rd = sprite->GetRenderData();
    ASSERT_FALSE(rd.opaqueVertices.empty());
    ASSERT_EQ(rd.opaqueVertices.size() % 4, 0u);
    EXPECT_LE(rd.opaqueVertices.size(), size_t(4 * kMaxOpaqueInsideRects));
    // Each rectangle has four vertices and two triangles, hence six indices.
    EXPECT_EQ(rd.opaqueIndices.size(), rd.opaqueVertices.size() / 4 * 6);
    int texels = 0;
    for (size_t r = 0; r < rd.opaqueVertices.size(); r += 4)
    {
        // corners 0 and 3 of each rectangle, back in texels
        const Vector3f& a = rd.opaqueVertices[r].pos;
        const Vector3f& b = rd.opaqueVertices[r + 3].pos;
        const int x0 = int(std::lround(rd.uvTransform.x * a.x + rd.uvTransform.y));
        const int y0 = int(std::lround(rd.uvTransform.z * a.y + rd.uvTransform.w));
        const int x1 = int(std::lround(rd.uvTransform.x * b.x + rd.uvTransform.y));
        const int y1 = int(std::lround(rd.uvTransform.z * b.y + rd.uvTransform.w));
        ASSERT_LT(x0, x1);
        ASSERT_LT(y0, y1);
        texels += (x1 - x0) * (y1 - y0);
        // Small rectangles are not worth keeping, so each one has to reach the minimum size by
        // itself.
        EXPECT_GE((x1 - x0) * (y1 - y0), kMinOpaqueInsideTexels);
        // every texel a bilinear sample inside can read, and the ring of texels around them
        for (int y = y0 - 1; y <= y1; ++y)
            for (int x = x0 - 1; x <= x1; ++x)
            {
                // The loops run from x0 - 1 to x1 inclusive, one texel past the rectangle on each
                // side. This has to be an ASSERT, as the next line would read outside the block.
                // The ring starts at 32 - 28 = 4, so its rectangles have no reason to touch the
                // edge.
                ASSERT_TRUE(x >= 0 && x < 64 && y >= 0 && y < 64) << x << "," << y;
                EXPECT_EQ(ring[(size_t(y) * 64 + size_t(x)) * 4 + 3], 255) << x << "," << y;
            }
    }
    // The ring covers about 2150 texels (pi times 28 * 28 - 10 * 10), so this asks for more than a
    // quarter of it.
    EXPECT_GT(texels, 600) << "the largest rectangles of the ring";

    // It is not stored: the record is the same without it, and a loaded sprite finds it again from the
    // texture's pixels; an unreadable texture leaves it without one.
    const std::vector<uint8_t> stored = WriteObjectBytes(*sprite);
    Sprite* bare = MakeSprite();
    bare->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeTight, Vector4f(0, 0, 0, 0));
    bare->GetRenderData().opaqueVertices.clear();
    bare->GetRenderData().opaqueIndices.clear();
    EXPECT_EQ(WriteObjectBytes(*bare), stored);
    Sprite* loaded = MakeSprite();
    // Reading has to use up exactly the bytes written; a difference would mean that the two sides
    // disagree about the layout.
    EXPECT_EQ(ReadObjectBytes(*loaded, stored), stored.size());
    loaded->AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_EQ(rd.opaqueIndices, loaded->GetRenderData().opaqueIndices);
    ASSERT_EQ(rd.opaqueVertices.size(), loaded->GetRenderData().opaqueVertices.size());
    EXPECT_EQ(rd.opaqueVertices[1].pos.x, loaded->GetRenderData().opaqueVertices[1].pos.x);
    // This has to come after the loaded sprite has found its rectangles, since the pixels are gone
    // for good once the texture has been uploaded.
    texture->SetIsReadable(false);
    texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    ASSERT_EQ(texture->GetRawImageData(), nullptr) << "an unreadable texture gives its pixels up once uploaded";
    Sprite* blind = MakeSprite();
    ReadObjectBytes(*blind, stored);
    blind->AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_TRUE(blind->GetRenderData().opaqueIndices.empty());
    // The ordinary mesh is in the file and needs no pixels, so it is complete even where the
    // opaque inside cannot be found.
    EXPECT_EQ(rd.indices, blind->GetRenderData().indices);

    // A full-rectangle sprite has none.
    sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0));
    // The sprite had rectangles from its tight mesh, so Initialize has to remove them and not
    // merely skip looking for new ones.
    EXPECT_TRUE(sprite->GetRenderData().opaqueVertices.empty());
}
