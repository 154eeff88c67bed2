/*
 * Checks what the shadow, outline and position-to-UV1 effects do to the four vertices of a plain
 * 100 x 100 quad. A test adds an effect with Effect, then calls Rebuilt, which adds a recorder
 * behind it, forces the canvas to rebuild and returns the vertices that reached the recorder. The
 * order matters: an effect added after the recorder would not show in the result. Expected
 * positions are offsets from the quad's corners at -50 and 50.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"
#include "ScriptApi/UI/VertexEffects.h"

namespace
{
namespace UI = ZanthEngine::UI;
using ZanthEngine::Vector2;

struct VertexEffectFixture : testing::Test
{
    ScriptWorld world;
    // Instance IDs are kept rather than pointers, so TearDown can look each one up and skip
    // objects already destroyed.
    std::vector<int> made;
    UITests::PlainGraphic* graphic = nullptr;

    // A 100 x 100 element centred on its canvas, red at alpha 128.
    void SetUp() override
    {
        ZanthEngine::GameObject* root = ZanthEngine::GameObject::New("canvas");
        made.push_back(root->GetInstanceID());
        root->AddComponent<ZanthEngine::RectTransform>();
        root->AddComponent<ZanthEngine::Canvas>();
        // Not added to made: it becomes a child of the canvas and is destroyed along with it.
        ZanthEngine::GameObject* element = ZanthEngine::GameObject::New("element");
        auto* rect = element->AddComponent<ZanthEngine::RectTransform>();
        rect->SetParent(root->get_transform(), false);
        rect->set_sizeDelta(Vector2(100, 100));
        element->AddComponent<ZanthEngine::CanvasRenderer>();
        graphic = element->AddComponent<UITests::PlainGraphic>();
        // Dividing by 255 makes the alpha come out as exactly the byte 128 in the vertices.
        graphic->set_color(ZanthEngine::Color(1, 0, 0, 128.0f / 255));
    }
    void TearDown() override
    {
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
    template<class T>
    T* Effect()
    {
        return graphic->get_gameObject()->AddComponent<T>();
    }
    // The vertices the renderer is handed: a recorder added last sees the effects' output.
    std::vector<ZanthEngine::UIVertex> Rebuilt()
    {
        auto* recorder = graphic->get_gameObject()->AddComponent<UITests::VertexRecorder>();
        // Marks the geometry dirty by hand, so the effects run again even when nothing changed
        // since the last call.
        graphic->VSetVerticesDirty();
        ZanthEngine::Canvas::ForceUpdateCanvases();
        // Removed at once, because a leftover recorder appends its own copies: the next call would
        // then record 8 vertices for a bare quad instead of 4.
        ZanthEngine::Object::DestroyImmediate(recorder);
        return UITests::RecordedVertices();
    }
};

TEST_F(VertexEffectFixture, AShadowPutsATintedShiftedCopyFirst)
{
    UI::Shadow* shadow = Effect<UI::Shadow>();
    shadow->set_effectColor(ZanthEngine::Color(0, 0, 1, 1));
    shadow->set_effectDistance(Vector2(3, -4));
    const std::vector<ZanthEngine::UIVertex> v = Rebuilt();
    // Four shadow vertices followed by the four originals. The first corner (-50, -50) moved by
    // (3, -4) gives (-47, -54).
    ASSERT_EQ(v.size(), 8u);
    EXPECT_FLOAT_EQ(v[0].position.x, -50 + 3);
    EXPECT_FLOAT_EQ(v[0].position.y, -50 - 4);
    EXPECT_EQ(v[0].color.b, 255);
    EXPECT_EQ(v[0].color.a, 128); // 255 x 128 / 255
    EXPECT_FLOAT_EQ(v[4].position.x, -50);
    EXPECT_EQ(v[4].color.r, 255);
    EXPECT_EQ(v[4].color.a, 128);

    shadow->set_effectColor(ZanthEngine::Color(0, 0, 0, 0.5f)); // the byte 127
    graphic->set_color(ZanthEngine::Color(1, 1, 1, 1));
    // The graphic is now opaque white, so multiplying by its alpha of 255 / 255 leaves the
    // shadow's own 127.
    EXPECT_EQ(Rebuilt()[0].color.a, 127);

    shadow->set_effectDistance(Vector2(700, -900));
    // Each axis is limited to 600 in size with its sign kept: 700 becomes 600 and -900 becomes
    // -600.
    EXPECT_EQ(shadow->get_effectDistance(), Vector2(600, -600));

    // A disabled effect leaves the list alone, and disabling it re-runs the geometry.
    ZanthEngine::Canvas::ForceUpdateCanvases();
    shadow->set_enabled(false);
    // The forced update above has already used up the earlier changes, so the flag can be set here
    // only by the disabling.
    EXPECT_TRUE(graphic->m_VertsDirty);
    EXPECT_EQ(Rebuilt().size(), 4u);
}

TEST_F(VertexEffectFixture, AnOutlineMakesFourCopiesThenTheOriginal)
{
    UI::Outline* outline = Effect<UI::Outline>();
    outline->set_effectDistance(Vector2(2, 3));
    const std::vector<ZanthEngine::UIVertex> v = Rebuilt();
    // Four shifted copies and the original make 5 x 4 = 20 vertices.
    ASSERT_EQ(v.size(), 20u);
    const float offsets[4][2] = {{2, 3}, {2, -3}, {-2, 3}, {-2, -3}};
    for (int pass = 0; pass < 4; ++pass)
    {
        // Index pass * 4 is the first corner of each copy. Pass 1 looks at v[4], expected at (-48,
        // -53).
        EXPECT_FLOAT_EQ(v[pass * 4].position.x, -50 + offsets[pass][0]) << pass;
        EXPECT_FLOAT_EQ(v[pass * 4].position.y, -50 + offsets[pass][1]) << pass;
        EXPECT_EQ(v[pass * 4].color.r, 0) << pass;
    }
    EXPECT_FLOAT_EQ(v[16].position.x, -50);
    EXPECT_EQ(v[16].color.r, 255);
}

TEST_F(VertexEffectFixture, PositionAsUV1CopiesThePositions)
{
    Effect<UI::PositionAsUV1>();
    const std::vector<ZanthEngine::UIVertex> v = Rebuilt();
    ASSERT_EQ(v.size(), 4u);
    // The quad's corner order: bottom left, top left, top right, bottom right.
    const float expected[4][2] = {{-50, -50}, {-50, 50}, {50, 50}, {50, -50}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].uv1.x, expected[i][0]);
        EXPECT_FLOAT_EQ(v[i].uv1.y, expected[i][1]);
    }
}
} // namespace
