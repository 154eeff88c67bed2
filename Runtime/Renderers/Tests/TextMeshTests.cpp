/*
 * Checks text meshes in three ways: vertex positions against the layout they come from, rebuilds
 * as seen in the size of the layout cache, and pixels drawn through a camera on an OpenGL ES 3
 * device. The fixture builds a font with its texture, shader and material, then a text object that
 * uses them, and records instance IDs so that teardown can destroy what was made. A setter given a
 * new value can rebuild the mesh at once, so the cache is cleared just before a step whose layouts
 * are counted.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/TextMesh.h"
#include "Runtime/Renderers/Tests/RenderersTestEnvironment.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutGenerator.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The drawing test alone sets a graphics device, and TearDown unsets it so that the next test does
// not inherit it.
class TextMeshes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartRenderersTests();
        Renderer::UpdatePendingRenderers();
    }
    void TearDown() override
    {
        // Layouts are made from a font, so the cache is emptied while the fonts still exist.
        TextLayoutGenerator::ClearCache();
        LogCapture quiet;
        // Newest first, so a text object goes before the font, material, shader and texture it
        // uses. Each ID is looked up again because an object may already be gone; a null result is
        // skipped.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (Object* object = Object::IDToPointerNoLock(*it))
                DestroyObjectImmediate(object);
        GetRenderManager().SetCurrentCamera(nullptr);
        Renderer::UpdatePendingRenderers();
        SetGfxDevice(nullptr);
    }
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Recorded at once, so the object is destroyed even when a failed assertion ends the test
        // early.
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
    // DejaVu Sans at 16 pixels with its own texture and a material of the built-in font shader.
    Font& MakeFont()
    {
        Font* font = Make<Font>();
        font->Reset();
        font->SetConvertCase(Font::kDynamicFont);
        font->SetFontSize(16);
        font->SetLineSpacing(19);
        font->SetAscent(15);
        std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        font->GetFontData().assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        font->GetFontNames() = {"Arial"};
        font->SetTexture(Make<Texture2D>());
        std::ifstream text(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/Font.shader", std::ios::binary);
        std::stringstream shaderText;
        shaderText << text.rdbuf();
        Shader* shader = Make<Shader>();
        shader->SetScriptText(EngineString(shaderText.str().c_str()));
        EXPECT_TRUE(shader->IsSupported());
        Material* material = Material::CreateMaterial(*shader, 0);
        made.push_back(material->GetInstanceID());
        font->SetMaterial(material);
        // Waking comes after the font data, size, texture and material are set, so the font finds
        // them all in place.
        font->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        FastPropertyName mainTex;
        material->SetTexture(mainTex.Init("_MainTex"), font->GetTexture());
        return *font;
    }
    // A text mesh brings its mesh renderer along; it draws with the font's material.
    TextMesh& MakeText(Font& font, const char* text)
    {
        GameObject& gameObject = MakeObject("text", Vector3f(0, 0, 0));
        auto* mesh = static_cast<TextMesh*>(AddComponent(gameObject, ClassID(TextMesh), nullptr, nullptr));
        // Both setters rebuild the mesh when the value is new, so the returned text already has
        // its vertices without a call to RebuildMesh.
        mesh->SetFont(&font);
        mesh->SetText(text);
        MeshRenderer* renderer = RendererOf(*mesh);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(font.GetMaterial(), 0);
        return *mesh;
    }
    // Null when the object has no component whose class is exactly MeshRenderer; a derived class
    // does not count.
    static MeshRenderer* RendererOf(TextMesh& text)
    {
        return static_cast<MeshRenderer*>(text.GetGameObject().FindComponentExactClassID(ClassID(MeshRenderer)));
    }
    std::vector<InstanceID> made;
};

// Returns a copy, so positions taken earlier can still be compared after the mesh is rebuilt.
std::vector<Vector3f> Positions(const Mesh& mesh)
{
    std::vector<Vector3f> positions;
    mesh.ExtractVertexArray(positions);
    return positions;
}
} // namespace

TEST_F(TextMeshes, TheMeshIsTheLayoutScaledByCharacterSizeAndPixelScaleWithYUp)
{
    Font& font = MakeFont();
    // Character size 2 times this 0.1 gives the factor 0.2 in the expected positions below.
    ASSERT_FLOAT_EQ(font.GetPixelScale(), 0.1f);
    TextMesh& text = MakeText(font, "Hi");
    text.SetAnchor(4);
    text.SetOffsetZ(0.5f);
    text.SetCharacterSize(2);
    text.RebuildMesh();

    // These stand for what RebuildMesh passes for this text: anchor 4, alignment 0, tab size 4,
    // line spacing 1, font size 0. Character size and z offset are not among them, because the
    // text mesh applies both afterwards through its matrix.
    TextLayoutGenerator* layout = TextLayoutGenerator::Get(UTF16String("Hi"), &font, 4, 0, 0, 4, 1, true, false,
                                                           ColorRGBA32(255, 255, 255, 255), 0, 0);
    const float w = layout->GetSize().x, h = layout->GetSize().y;
    // Makes sure that something was laid out before positions are compared.
    ASSERT_GT(w, 10.0f);
    const std::vector<Vector3f> source = Positions(*layout->GetMesh()), result = Positions(text.GetMesh());
    ASSERT_EQ(result.size(), source.size());
    ASSERT_EQ(result.size(), 12u);
    // Middle centre in (0, 0, -w, 2h): the offset is (-w / 2, h / 2) layout pixels.
    for (size_t i = 0; i < 8; ++i)
    {
        // With w = 20, a layout vertex at x = 5 lands at 0.2 * 5 - 0.2 * 10 = -1.
        EXPECT_NEAR(result[i].x, 0.2f * source[i].x - 0.2f * w / 2, 1e-4f) << i;
        // The sign flips because layout y runs downwards: with h = 20, a vertex at y = 5 lands at
        // -1 + 2 = 1.
        EXPECT_NEAR(result[i].y, -0.2f * source[i].y + 0.2f * h / 2, 1e-4f) << i;
        // The z offset is not multiplied by the 0.2, so it stays 0.5 and does not become 0.1.
        EXPECT_NEAR(result[i].z, 0.5f, 1e-6f) << i;
    }
    // Centred on the origin; centred lines with the w / 2 the alignment adds land on the same place.
    const AABB left = text.GetMesh().GetBounds();
    EXPECT_NEAR(left.m_Center.x, 0.0f, 1e-4f);
    EXPECT_NEAR(left.m_Center.y, 0.0f, 1e-4f);
    text.SetAlignment(1);
    text.RebuildMesh();
    EXPECT_NEAR(text.GetMesh().GetBounds().m_Center.x, 0.0f, 1e-4f);
    EXPECT_NEAR(Positions(text.GetMesh())[0].x, result[0].x, 1e-4f);
}

TEST_F(TextMeshes, ARendererAddedLaterGetsTheMeshAndAnEqualValueRebuildsNothing)
{
    Font& font = MakeFont();
    TextMesh& text = MakeText(font, "late");
    const size_t vertices = text.GetMesh().GetVertexCount();
    ASSERT_NE(RendererOf(text), nullptr);
    // Setting the font and text in MakeText already rebuilt the mesh, and a rebuild ends by
    // handing it to the renderer.
    EXPECT_EQ(RendererOf(text)->GetSharedMesh(), PPtr<Mesh>(&text.GetMesh()));
    // A renderer that joins later (as in a file whose renderer comes after the text) hears of the added
    // component and gets the mesh.
    MeshRenderer* renderer = RendererOf(text);
    // Taking the mesh away puts the renderer in the state of one that has just joined, so only the
    // message can restore the link.
    renderer->SetSharedMesh(PPtr<Mesh>());
    MessageData added;
    added.SetObject(renderer, kOnDidAddComponent.parameterClassID);
    text.GetGameObject().SendMessageAny(kOnDidAddComponent, added);
    EXPECT_EQ(renderer->GetSharedMesh(), PPtr<Mesh>(&text.GetMesh()));
    EXPECT_EQ(text.GetMesh().GetVertexCount(), vertices);
    // The same size again: nothing is laid out (the cache stays as it is).
    TextLayoutGenerator::ClearCache();
    // The text already has the values 1 and 0, so both setters return before RebuildMesh and the
    // emptied cache stays at 0.
    text.SetCharacterSize(1);
    text.SetFontSize(0);
    EXPECT_EQ(TextLayoutGenerator::GetCacheSize(), 0);
    // 3 differs from the current 1, so the setter rebuilds, and the layout it asks for is the
    // single cache entry.
    text.SetCharacterSize(3);
    EXPECT_EQ(TextLayoutGenerator::GetCacheSize(), 1);
    // A font texture rebuild rebuilds every text mesh.
    TextLayoutGenerator::ClearCache();
    font.RebuildDynamicTexture();
    // No property of the text changed here, so the setters would skip the work; this call rebuilds
    // without comparing values.
    GetITextMeshes().RebuildAllTextMeshes();
    EXPECT_EQ(TextLayoutGenerator::GetCacheSize(), 1);
}

TEST_F(TextMeshes, HiDrawsItsGlyphsThroughTheMeshRenderer)
{
    // The device is made current before the font, so the texture and shader are created with it in
    // place.
    GfxDeviceGLES30* device = EnsureGLES30Device();
    ASSERT_NE(device, nullptr);
    SetGfxDevice(device);
    device->InvalidateState();
    RenderTexture::SetActive(nullptr);
    device->SetViewport(0, 0, kTestWidth, kTestHeight);
    GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));

    Font& font = MakeFont();
    TextMesh& text = MakeText(font, "Hi");
    text.SetAnchor(4);
    text.RebuildMesh();
    GameObject& holder = MakeObject("camera", Vector3f(0, 0, -10));
    auto* camera = static_cast<Camera*>(AddComponent(holder, ClassID(Camera), nullptr, nullptr));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(2.0f); // 16 pixels a unit: one layout pixel is 1.6 screen pixels
    camera->SetClearFlags(Camera::kSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    Renderer::UpdatePendingRenderers();
    GetRenderManager().RenderCameras();

    // The glyphs are white on black, around the centre, nowhere near the corners.
    int lit = 0, minX = kTestWidth, maxX = 0;
    for (int y = 0; y < kTestHeight; ++y)
        for (int x = 0; x < kTestWidth; ++x)
            if (ReadTestPixel(x, y).r > 128)
            {
                ++lit;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    // This check is the one that catches a blank image. With no lit pixel, minX stays 64 and maxX
    // stays 0; their midpoint 32 would pass the centre check, and the negative width would pass
    // the width check too.
    EXPECT_GT(lit, 40);
    const float w = TextLayoutGenerator::Get(UTF16String("Hi"), &font, 4, 0, 0, 4, 1, true, false,
                                             ColorRGBA32(255, 255, 255, 255), 0, 0)
                        ->GetSize()
                        .x;
    EXPECT_NEAR((minX + maxX) / 2.0f, 32.0f, 3.0f);
    // The factor 1.6 is 0.1 units per layout pixel times 16 screen pixels per unit. A layout 20
    // wide may thus cover 32 pixels, plus 2 of tolerance.
    EXPECT_LE(maxX - minX, int(w * 1.6f) + 2);
    EXPECT_LT(ReadTestPixel(2, 2).r, 10);
    // 28 pixels above the centre is 1.75 units, well clear of a single line of text.
    EXPECT_LT(ReadTestPixel(32, 60).r, 10);
}
