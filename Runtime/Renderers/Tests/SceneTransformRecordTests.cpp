#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/Scene.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"
#include "Runtime/Sprites/Sprite.h"

namespace
{
// Culling copies each visible renderer's matrix and bounds from its scene node's record: every change
// that reaches the renderer must reach the record by the time the camera culls.
class SceneTransformRecord : public RenderersTest
{
protected:
    Sprite& MakeSprite(float pixels)
    {
        Sprite* sprite = static_cast<Sprite*>(Object::Produce(ClassID(Sprite), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(sprite);
        m_Made.push_back(sprite->GetInstanceID());
        sprite->Initialize(nullptr, Rectf(0, 0, pixels, pixels), Vector2f(0.5f, 0.5f), 100, 0,
                           kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0));
        return *sprite;
    }
    SpriteRenderer& MakeSpriteRenderer(Sprite& sprite, const Vector3f& position)
    {
        GameObject& object = MakeObject("sprite", position);
        auto* renderer = static_cast<SpriteRenderer*>(AddComponent(object, ClassID(SpriteRenderer), nullptr, nullptr));
        renderer->SetSprite(&sprite);
        Renderer::UpdatePendingRenderers();
        return *renderer;
    }
    // The step culling starts with, then the renderer's node record against the renderer itself.
    void ExpectRecordCurrent(SpriteRenderer& renderer, const Vector3f& center, float halfWidth)
    {
        Scene& scene = GetScene();
        scene.RecalculateDirtyBounds();
        ASSERT_TRUE(renderer.IsInScene());
        const TransformInfo& record = scene.GetTransformRecord(renderer.GetSceneHandle());
        EXPECT_EQ(record.worldAABB.m_Center, center);
        EXPECT_FLOAT_EQ(record.worldAABB.m_Extent.x, halfWidth);
        EXPECT_EQ(record.worldMatrix.MultiplyPoint3(Vector3f::zero), center);
        EXPECT_EQ(scene.GetBounds(renderer.GetSceneHandle()).m_Center, center);
        const TransformInfo& own = renderer.GetTransformInfo();
        EXPECT_EQ(std::memcmp(&record, &own, sizeof(TransformInfo)), 0);
    }
};

TEST_F(SceneTransformRecord, FollowsTransformSpriteEnablingAndRemovalOfOthers)
{
    Sprite& small = MakeSprite(100); // 1 unit wide
    Sprite& large = MakeSprite(300);
    SpriteRenderer& renderer = MakeSpriteRenderer(small, Vector3f(1, 2, 0));
    ExpectRecordCurrent(renderer, Vector3f(1, 2, 0), 0.5f);

    renderer.GetGameObject().GetTransform().SetPosition(Vector3f(4, 0, 0));
    ExpectRecordCurrent(renderer, Vector3f(4, 0, 0), 0.5f);

    renderer.SetSprite(&large);
    ExpectRecordCurrent(renderer, Vector3f(4, 0, 0), 1.5f);

    // A tint changes neither matrix nor bounds.
    renderer.SetColor(ColorRGBAf(1, 0, 0, 1));
    ExpectRecordCurrent(renderer, Vector3f(4, 0, 0), 1.5f);

    // Moved while out of the scene: it joins with where it is now.
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());
    renderer.GetGameObject().GetTransform().SetPosition(Vector3f(0, -3, 0));
    renderer.SetEnabled(true);
    Renderer::UpdatePendingRenderers();
    ExpectRecordCurrent(renderer, Vector3f(0, -3, 0), 1.5f);

    // A renderer ahead of it in the registry destroyed: the last node, refreshed and not moved since,
    // moves into the freed slot with its record.
    SpriteRenderer& before = MakeSpriteRenderer(small, Vector3f(9, 9, 0));
    SpriteRenderer& last = MakeSpriteRenderer(small, Vector3f(-5, 5, 0));
    ExpectRecordCurrent(last, Vector3f(-5, 5, 0), 0.5f);
    const SceneHandle freed = before.GetSceneHandle();
    DestroyObjectImmediate(&before.GetGameObject());
    EXPECT_EQ(last.GetSceneHandle(), freed);
    ExpectRecordCurrent(last, Vector3f(-5, 5, 0), 0.5f);
    ExpectRecordCurrent(renderer, Vector3f(0, -3, 0), 1.5f);
}
} // namespace
