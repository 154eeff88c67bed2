/*
 * Checks the quad that a raw image generates, its native size, and which changes mark it dirty.
 * The geometry test captures the vertices of a forced canvas update through a recorder script
 * attached for that one rebuild. The other test reads the dirty flags directly, after an update
 * has cleared them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/RawImage.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"

namespace
{
namespace UI = ZanthEngine::UI;
using ZanthEngine::Rect;
using ZanthEngine::Vector2;

struct RawImageFixture : testing::Test
{
    ScriptWorld world;
    std::vector<int> made;
    UI::RawImage* image = nullptr;

    void SetUp() override
    {
        ZanthEngine::GameObject* root = Keep(ZanthEngine::GameObject::New("canvas"));
        root->AddComponent<ZanthEngine::RectTransform>();
        root->AddComponent<ZanthEngine::Canvas>();
        ZanthEngine::GameObject* element = ZanthEngine::GameObject::New("raw");
        auto* rect = element->AddComponent<ZanthEngine::RectTransform>();
        rect->SetParent(root->get_transform(), false);
        rect->set_sizeDelta(Vector2(200, 100));
        element->AddComponent<ZanthEngine::CanvasRenderer>();
        image = element->AddComponent<UI::RawImage>();
    }
    // Hands its argument back, so an object can be recorded in the same expression that creates
    // it. The image's element needs no entry, being below the canvas; textures belong to no
    // hierarchy and are recorded one by one.
    ZanthEngine::GameObject* Keep(ZanthEngine::GameObject* gameObject)
    {
        made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    ZanthEngine::Texture2D* Texture(int32_t w, int32_t h)
    {
        ZanthEngine::Texture2D* texture = ZanthEngine::Texture2D::New(w, h);
        made.push_back(texture->GetInstanceID());
        return texture;
    }
    void TearDown() override
    {
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
    std::vector<ZanthEngine::UIVertex> Rebuilt()
    {
        // The recorder has to be in place before the update. Marking the vertices dirty forces new
        // geometry even if nothing changed, and removing the recorder at once keeps a second call
        // from stacking another on the object.
        auto* recorder = image->get_gameObject()->AddComponent<UITests::VertexRecorder>();
        image->VSetVerticesDirty();
        ZanthEngine::Canvas::ForceUpdateCanvases();
        ZanthEngine::Object::DestroyImmediate(recorder);
        return UITests::RecordedVertices();
    }
};

TEST_F(RawImageFixture, TheQuadCoversTheRectWithTheUVRect)
{
    image->set_texture(Texture(256, 128));
    image->set_uvRect(Rect(0.5f, 0, 0.5f, 1));
    std::vector<ZanthEngine::UIVertex> v = Rebuilt();
    ASSERT_EQ(v.size(), 4u);
    // Each row is x, y, u, v, starting at the bottom left and going clockwise. The 200 by 100 rect
    // is centred on its pivot, giving 100 and 50 either way, and the UV rect starts at 0.5 with
    // width 0.5, so u runs from 0.5 to 1.
    const float expected[4][4] = {{-100, -50, 0.5f, 0}, {-100, 50, 0.5f, 1}, {100, 50, 1, 1}, {100, -50, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].position.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].position.y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].uv0.x, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].uv0.y, expected[i][3]) << i;
    }
    image->SetNativeSize(); // half the texture's width
    // 256 * 0.5 = 128 wide and 128 * 1 = 128 high.
    EXPECT_EQ(image->get_rectTransform()->get_sizeDelta(), Vector2(128, 128));

    // An odd pixel count leaves the quad short by one part on the right.
    image->set_uvRect(Rect(0, 0, 1, 1));
    image->set_texture(Texture(101, 128));
    v = Rebuilt();
    // The rect is 128 wide since SetNativeSize. A texture 101 pixels wide is treated as 101 parts
    // of 102, so the right edge lies at about 62.75 instead of 64.
    EXPECT_FLOAT_EQ(v[2].position.x, (101.0f / 102 - 0.5f) * 128);
}

TEST_F(RawImageFixture, TheSameTextureMarksNothingAndNoneDrawsWhite)
{
    ZanthEngine::Texture2D* texture = Texture(4, 4);
    image->set_texture(texture);
    // Clears the flags set by the first assignment, so the checks below see only the repeated one.
    ZanthEngine::Canvas::ForceUpdateCanvases();
    image->set_texture(texture);
    EXPECT_FALSE(image->m_VertsDirty);
    EXPECT_FALSE(image->m_MaterialDirty);
    image->set_texture(nullptr);
    EXPECT_TRUE(image->m_VertsDirty);
    EXPECT_TRUE(image->m_MaterialDirty);
    // With no texture assigned, the image falls back to the shared white one.
    EXPECT_EQ(image->VMainTexture(), ZanthEngine::Texture2D::get_whiteTexture());
}
} // namespace
