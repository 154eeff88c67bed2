#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Sprites drawn by a real camera through the render loop on the headless OpenGL ES 3 context.
class SpritePixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartRenderersTests();
        device = EnsureGLES30Device();
        if (device == nullptr)
            GTEST_SKIP() << "no headless OpenGL ES 3 context";
        SetGfxDevice(device);
        device->InvalidateState();
        RenderTexture::SetActive(nullptr);
        device->SetViewport(0, 0, kTestWidth, kTestHeight);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
        Renderer::UpdatePendingRenderers();
    }
    void TearDown() override
    {
        LogCapture quiet;
        for (InstanceID id : made)
            if (Object* object = Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
        GetRenderManager().SetCurrentCamera(nullptr);
        Renderer::UpdatePendingRenderers();
    }
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(object);
        made.push_back(object->GetInstanceID());
        return object;
    }
    GameObject& MakeObject(const char* name, const Vector3f& position)
    {
        GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
        gameObject.GetTransform().SetPosition(position);
        made.push_back(gameObject.GetInstanceID());
        return gameObject;
    }
    // The built-in sprite material, made from the built-in shader's text.
    Material* SpriteMaterial()
    {
        std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/Sprites-Default.shader", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        Shader* shader = Make<Shader>();
        shader->SetScriptText(EngineString(text.str().c_str()));
        Material* material = Material::CreateMaterial(*shader, 0);
        made.push_back(material->GetInstanceID());
        return material;
    }
    // A 4x4 texture of one grey, point sampled, and a one-unit sprite of it with its pivot at the centre.
    Sprite* GreySprite()
    {
        Texture2D* texture = Make<Texture2D>();
        texture->InitTexture(4, 4, RGBA32, 0, 1);
        std::vector<ColorRGBAf> texels(16, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        texture->SetPixels(0, 0, 4, 4, 16, texels.data());
        texture->GetSettings().m_FilterMode = 0;
        texture->Apply(false, false);
        Sprite* sprite = Make<Sprite>();
        sprite->Initialize(texture, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 4, 0, kSpriteMeshTypeFullRect,
                           Vector4f(0, 0, 0, 0));
        return sprite;
    }
    SpriteRenderer& MakeSprite(Sprite* sprite, Material* material, const Vector3f& position, const ColorRGBAf& tint,
                               int order)
    {
        GameObject& gameObject = MakeObject("sprite", position);
        auto* renderer = static_cast<SpriteRenderer*>(AddComponent(gameObject, ClassID(SpriteRenderer), nullptr, nullptr));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        renderer->SetSprite(sprite);
        renderer->SetColor(tint);
        renderer->SetSortingOrder(int16_t(order));
        return *renderer;
    }
    // An orthographic camera looking along +z, 4 units tall over the 64 pixels, clearing to black.
    Camera& MakeCamera()
    {
        GameObject& gameObject = MakeObject("camera", Vector3f(0, 0, -10));
        auto* camera = static_cast<Camera*>(AddComponent(gameObject, ClassID(Camera), nullptr, nullptr));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(2.0f);
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        return *camera;
    }
    // Pixel of a world point on the plane z = 0: 16 pixels per unit, origin at the centre.
    static Pixel At(float x, float y) { return ReadTestPixel(int(32 + 16 * x), int(32 + 16 * y)); }

    GfxDeviceGLES30* device = nullptr;
    std::vector<InstanceID> made;
};

void ExpectColor(const Pixel& p, int r, int g, int b, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(p.r, r, 2);
    EXPECT_NEAR(p.g, g, 2);
    EXPECT_NEAR(p.b, b, 2);
}

TEST_F(SpritePixels, TintedSpritesOverlapBySortingOrderInOneDynamicBatch)
{
    Material* material = SpriteMaterial();
    Sprite* sprite = GreySprite();
    // Red in the middle; green to its right on top (higher order although farther away); blue to its left
    // beneath it (lower order although nearer).
    MakeSprite(sprite, material, Vector3f(-0.5f, 0, 0), ColorRGBAf(1, 0, 0, 1), 0);
    MakeSprite(sprite, material, Vector3f(0.0f, 0, 1), ColorRGBAf(0, 1, 0, 1), 2);
    MakeSprite(sprite, material, Vector3f(-1.0f, 0, -1), ColorRGBAf(0, 0, 1, 1), -1);
    MakeCamera();
    Renderer::UpdatePendingRenderers();

    device->ResetFrameStats();
    GetRenderManager().RenderCameras();

    // Texel grey times tint; overlaps show the higher sorting order.
    ExpectColor(At(-0.625f, 0.0f), 128, 0, 0, "red alone");
    ExpectColor(At(-0.25f, 0.0f), 0, 128, 0, "green over red");
    ExpectColor(At(0.25f, 0.0f), 0, 128, 0, "green alone");
    ExpectColor(At(-0.875f, 0.0f), 128, 0, 0, "red over blue");
    ExpectColor(At(-1.375f, 0.0f), 0, 0, 128, "blue alone");
    ExpectColor(At(1.5f, 1.5f), 0, 0, 0, "background");
    ExpectColor(At(-0.5f, 0.75f), 0, 0, 0, "above the sprites");

    // The three sprites share material, texture and state: one dynamic batch of three draws.
    const GfxDeviceStats::BatchStats& batch = device->GetFrameStats().GetBatch();
    EXPECT_EQ(batch.batches, 1);
    EXPECT_EQ(batch.batchedCalls, 3);
    EXPECT_EQ(batch.batchedTriangles, 6);
}
} // namespace
