#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Sprites/Sprite.h"

namespace
{
uint8_t Byte(uint32_t packed, int i) { return uint8_t(packed >> (8 * i)); }

TEST(SpriteVertexColor, PacksClampedComponentsInTheActiveColourSpace)
{
    struct Case
    {
        ColorRGBAf color;
        bool linear;
        uint8_t r, g, b, a;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, false, 128, 128, 128, 128},
        // r, g, b to linear (0.214 packs to 55), alpha as it is.
        {{0.5f, 0.5f, 0.5f, 0.5f}, true, 55, 55, 55, 128},
        // Above 1 is raised to 2.4 directly and clamps; below 0 clamps to 0.
        {{1.5f, -0.25f, 0.0f, 2.0f}, true, 255, 0, 0, 255},
        {{1.0f, 0.02f, 0.04045f, 0.0f}, true, 255, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        const uint32_t packed = PackSpriteVertexColor(c.color, c.linear);
        EXPECT_EQ(Byte(packed, 0), c.r);
        EXPECT_EQ(Byte(packed, 1), c.g);
        EXPECT_EQ(Byte(packed, 2), c.b);
        EXPECT_EQ(Byte(packed, 3), c.a);
    }
}

std::vector<SpriteBatchRun> Split(const std::vector<uint32_t>& indices)
{
    std::vector<uint32_t> vertices(indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        vertices[i] = indices[i] / 3;
    std::vector<SpriteBatchRun> runs(indices.size() + 1);
    runs.resize(SplitSpriteBatches(indices.data(), vertices.data(), indices.size(), runs.data()));
    return runs;
}

TEST(SpriteBatchRuns, RunsHoldAtMost2048IndicesAndLargeSpritesGoAlone)
{
    // 1000 + 1000 fit, the third opens a new run.
    std::vector<SpriteBatchRun> runs = Split({1000, 1000, 1000});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 0u);
    EXPECT_EQ(runs[0].count, 2u);
    EXPECT_EQ(runs[0].indexCount, 2000u);
    EXPECT_EQ(runs[0].vertexCount, 666u);
    EXPECT_EQ(runs[1].first, 2u);
    EXPECT_EQ(runs[1].count, 1u);

    // Exactly 2048 stays one run; 2049 does not.
    EXPECT_EQ(Split({1024, 1024}).size(), 1u);
    EXPECT_EQ(Split({1024, 1025}).size(), 2u);

    // A sprite beyond the limit is drawn alone, between its neighbours' runs.
    runs = Split({6, 3000, 6, 6});
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].count, 1u);
    EXPECT_EQ(runs[1].first, 1u);
    EXPECT_EQ(runs[1].count, 1u);
    EXPECT_EQ(runs[1].indexCount, 3000u);
    EXPECT_EQ(runs[2].first, 2u);
    EXPECT_EQ(runs[2].count, 2u);

    // Entries without a sprite count for nothing and never split a run.
    runs = Split({0, 2048, 0});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].count, 3u);
    EXPECT_TRUE(Split({}).empty());
}

TEST(SpriteVertices, AreTransformedWithColourAndTheMatrixAxesAsNormalAndTangent)
{
    // Source: position (1, 2, 0), uv (0.25, 0.75).
    const float source[5] = {1, 2, 0, 0.25f, 0.75f};
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 2; // x axis (2, 0, 0)
    m.Get(0, 3) = 10;
    const uint32_t color = 0x80402010u;

    float out[15];
    std::memset(out, 0xCD, sizeof(out));
    const uint32_t stride = 12 + 12 + 4 + 8 + 16;
    TransformSpriteVertices(m.GetPtr(), reinterpret_cast<const uint8_t*>(source), 1, reinterpret_cast<uint8_t*>(out),
                            stride, color, true, true);
    const float expected[] = {12, 2, 0, /*normal*/ -0.0f, -0.0f, -1, /*colour*/ 0, /*uv*/ 0.25f, 0.75f,
                              /*tangent*/ 2, 0, 0, -1};
    for (int i = 0; i < 13; ++i)
    {
        if (i == 6)
            continue;
        EXPECT_FLOAT_EQ(out[i], expected[i]) << "float " << i;
    }
    uint32_t written;
    std::memcpy(&written, &out[6], 4);
    EXPECT_EQ(written, color);

    // Without normal and tangent: position, colour, uv, packed at a stride of 24.
    float small[6];
    TransformSpriteVertices(m.GetPtr(), reinterpret_cast<const uint8_t*>(source), 1, reinterpret_cast<uint8_t*>(small),
                            24, color, false, false);
    EXPECT_FLOAT_EQ(small[0], 12);
    std::memcpy(&written, &small[3], 4);
    EXPECT_EQ(written, color);
    EXPECT_FLOAT_EQ(small[4], 0.25f);
    EXPECT_FLOAT_EQ(small[5], 0.75f);

    // A rotated, sheared, translated matrix over two vertices gives what the matrix's own point
    // transform gives, each vertex at its stride.
    Matrix4x4f g;
    const float general[16] = {0.8f, 0.6f, 0.1f, 0, -0.6f, 0.8f, 0.2f, 0, 0.3f, -0.1f, 1.5f, 0, 4, -3, 7, 1};
    std::memcpy(g.GetPtr(), general, sizeof(general));
    const float two[10] = {1, 2, 3, 0, 0, -4, 0.5f, -2, 1, 1};
    float pair[12];
    TransformSpriteVertices(g.GetPtr(), reinterpret_cast<const uint8_t*>(two), 2, reinterpret_cast<uint8_t*>(pair), 24,
                            color, false, false);
    for (int v = 0; v < 2; ++v)
    {
        const Vector3f expectedPoint = g.MultiplyPoint3(Vector3f(two[5 * v], two[5 * v + 1], two[5 * v + 2]));
        EXPECT_FLOAT_EQ(pair[6 * v + 0], expectedPoint.x) << "vertex " << v;
        EXPECT_FLOAT_EQ(pair[6 * v + 1], expectedPoint.y) << "vertex " << v;
        EXPECT_FLOAT_EQ(pair[6 * v + 2], expectedPoint.z) << "vertex " << v;
        EXPECT_FLOAT_EQ(pair[6 * v + 4], two[5 * v + 3]);
        EXPECT_FLOAT_EQ(pair[6 * v + 5], two[5 * v + 4]);
    }
}

// A device with a render thread's fence numbering: the next fence is the last issued plus one.
class FencingDevice : public RecordingGfxDevice
{
public:
    uint32_t InsertCPUFence() override { return ++m_Issued; }
    uint32_t GetNextCPUFence() override { return m_Issued + 1; }
    uint32_t m_Issued = 4;
};

class SpriteFenceTest : public RenderersTest
{
protected:
    void SetUp() override
    {
        RenderersTest::SetUp();
        SetGfxDevice(&fencing);
    }
    // A sprite of `quads` quads (4 vertices, 6 indices each) with no texture.
    Sprite& MakeSprite(int quads)
    {
        Sprite* sprite = static_cast<Sprite*>(Object::Produce(ClassID(Sprite), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(sprite);
        m_Made.push_back(sprite->GetInstanceID());
        SpriteRenderData& data = sprite->GetRenderData();
        for (int q = 0; q < quads; ++q)
        {
            const uint16_t base = uint16_t(data.vertices.size());
            for (int c = 0; c < 4; ++c)
                data.vertices.push_back({Vector3f(float(c & 1), float(c >> 1), 0), Vector2f(0, 0)});
            for (uint16_t i : {0, 1, 2, 2, 1, 3})
                data.indices.push_back(uint16_t(base + i));
        }
        return *sprite;
    }
    BatchInstanceData Entry(Sprite* sprite)
    {
        GameObject& object = MakeObject("sprite");
        auto* renderer = static_cast<SpriteRenderer*>(AddComponent(object, ClassID(SpriteRenderer), nullptr, nullptr));
        if (sprite)
            renderer->SetSprite(sprite);
        BatchInstanceData entry = {};
        Matrix4x4f identity;
        identity.SetIdentity();
        std::memcpy(entry.matrix, identity.GetPtr(), sizeof(entry.matrix));
        entry.renderer = renderer;
        return entry;
    }
    FencingDevice fencing;
};

TEST_F(SpriteFenceTest, EachSpriteOfABatchCarriesTheFenceInsertedAfterItsDraw)
{
    Sprite& a = MakeSprite(1);
    Sprite& b = MakeSprite(1);
    // A sprite-less entry in the middle draws nothing and takes no fence.
    const BatchInstanceData entries[] = {Entry(&a), Entry(nullptr), Entry(&b)};
    EXPECT_FALSE(a.GetRenderData().fencePending);
    SpriteRenderer::RenderMultiple(entries, 3, MakeBindings(3));
    EXPECT_EQ(fencing.m_Issued, 5u);
    EXPECT_EQ(fencing.CountCalls("DynamicVBO::DrawChunk"), 1u);
    for (Sprite* sprite : {&a, &b})
    {
        EXPECT_TRUE(sprite->GetRenderData().fencePending);
        EXPECT_EQ(sprite->GetRenderData().cpuFence, 5u);
    }

    // A sprite over the index limit is a batch of its own: each sprite takes its own batch's fence.
    Sprite& big = MakeSprite(500); // 3000 indices
    const BatchInstanceData split[] = {Entry(&big), Entry(&a)};
    SpriteRenderer::RenderMultiple(split, 2, MakeBindings(3));
    EXPECT_EQ(fencing.m_Issued, 7u);
    EXPECT_EQ(big.GetRenderData().cpuFence, 6u);
    EXPECT_EQ(a.GetRenderData().cpuFence, 7u);
    EXPECT_EQ(b.GetRenderData().cpuFence, 5u);
}
class LinearProject : public IColorSpace
{
public:
    int GetActiveColorSpace() override { return kShaderLinearColorSpace; }
};

// The tint of each vertex of the last batch (layout without normal: colour at 12 of 24 bytes).
std::vector<uint32_t> BatchTints(const RecordingGfxDevice& device, size_t vertices)
{
    const std::vector<uint8_t> bytes = device.GetLastChunkVertices();
    std::vector<uint32_t> tints(vertices);
    for (size_t v = 0; v < vertices && 24 * v + 16 <= bytes.size(); ++v)
        std::memcpy(&tints[v], bytes.data() + 24 * v + 12, 4);
    return tints;
}

TEST_F(SpriteFenceTest, ATintReadFromAStreamOrInAnotherColourSpaceIsPackedAgain)
{
    // The packed tint is kept between draws: a colour read into the renderer and a change of the
    // project's colour space must both reach the vertices.
    Sprite& sprite = MakeSprite(1);
    const BatchInstanceData entries[] = {Entry(&sprite), Entry(&sprite)};
    auto* first = static_cast<SpriteRenderer*>(entries[0].renderer);
    auto* second = static_cast<SpriteRenderer*>(entries[1].renderer);
    const ColorRGBAf half(0.5f, 0.5f, 0.5f, 1), red(1, 0, 0, 1), green(0, 0.5f, 0, 0.5f);
    first->SetColor(half);
    second->SetColor(red);
    auto expect = [&](const ColorRGBAf& a, const ColorRGBAf& b, bool linear) {
        SpriteRenderer::RenderMultiple(entries, 2, MakeBindings(1));
        const uint32_t pa = PackSpriteVertexColor(a, linear), pb = PackSpriteVertexColor(b, linear);
        EXPECT_EQ(BatchTints(fencing, 8), std::vector<uint32_t>({pa, pa, pa, pa, pb, pb, pb, pb}));
    };
    expect(half, red, false);

    BatchInstanceData sourceEntry = Entry(&sprite);
    auto* source = static_cast<SpriteRenderer*>(sourceEntry.renderer);
    source->SetColor(green);
    GameObject* owner = first->GetGameObjectPtr();
    ReadObject(*first, WriteObject(*source));
    first->SetGameObjectInternal(owner);
    expect(green, red, false);

    LinearProject linear;
    SetIColorSpace(&linear);
    expect(green, red, true);
    SetIColorSpace(nullptr);
    expect(green, red, false);
}
} // namespace
