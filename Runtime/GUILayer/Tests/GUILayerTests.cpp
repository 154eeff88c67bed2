/*
 * Checks GUI textures, texts, hit tests and direct drawing on a real OpenGL ES 3 device, by
 * reading back pixels, rectangles and draw counts. The tests share one device that is made once;
 * SetUp makes it current and installs the GUI texture shader, and TearDown takes both away again.
 * Objects made through the fixture's helpers are recorded by instance ID and destroyed newest
 * first. Registrations take effect only at a render, so a test renders before it expects a new
 * element to be counted or hit.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GUILayer/GUILayer.h"
#include "Runtime/GUILayer/GUILayerModule.h"
#include "Runtime/GUILayer/GUIText.h"
#include "Runtime/GUILayer/GUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutGenerator.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
void StartGUILayerTests()
{
    static const EngineModule* const kModules[] = {
        &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kGfxOpenGLESModule, &kTexturesModule, &kMeshesModule,
        &kPlayerModule,     &kMaterialsModule,   &kTextModule,      &kLightingModule, &kCameraModule,  &kGUILayerModule};
    StartEngineForTests(kModules);
}

GfxDevice* GUILayerTestDevice()
{
    // Runs once per process and keeps the result, so after a failed start the later tests also
    // stop at the ASSERT_NE in SetUp. The context has to exist before the device is initialised.
    static GfxDevice* device = []() -> GfxDevice* {
        if (!EnsureTestGLContext())
            return nullptr;
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        LogCapture quiet;
        return InitializeGfxDevice() ? &GetGfxDevice() : nullptr;
    }();
    return device;
}

// A file that cannot be opened gives an empty string and no error here; for the GUI texture
// shader, the IsSupported check in SetUp follows.
std::string BuiltinShaderText(const char* name)
{
    std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class GUILayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartGUILayerTests();
        GfxDevice* device = GUILayerTestDevice();
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        // The device outlives a single test, so its state, render target, viewport and window are
        // set anew for each one.
        device->InvalidateState();
        RenderTexture::SetActive(nullptr);
        device->SetViewport(0, 0, kTestWidth, kTestHeight);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
        Shader* shader = Make<Shader>();
        shader->SetScriptText(EngineString(BuiltinShaderText("Internal-GUITexture.shader").c_str()));
        ASSERT_TRUE(shader->IsSupported());
        SetGUITextureShader(shader);
    }
    void TearDown() override
    {
        TextLayoutGenerator::ClearCache();
        LogCapture quiet;
        // IDs are kept instead of pointers because an object may already be gone when its turn
        // comes; the lookup then gives null and it is skipped.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (Object* object = Object::IDToPointerNoLock(*it))
                DestroyObjectImmediate(object);
        layer = nullptr; // the destroyed elements leave the registry at the next test's first render
        SetGUITextureShader(nullptr);
        GetRenderManager().SetCurrentCamera(nullptr);
        SetGfxDevice(nullptr);
    }
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        made.push_back(object->GetInstanceID());
        return object;
    }
    GameObject& MakeObject(const char* name, const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        GameObject& gameObject = CreateGameObjectWithHideFlags(name, 1, 0, "Transform", nullptr);
        gameObject.GetTransform().SetPosition(position);
        gameObject.GetTransform().SetLocalScale(scale);
        made.push_back(gameObject.GetInstanceID());
        return gameObject;
    }
    template<class T>
    T& Add(GameObject& gameObject)
    {
        // The component is not recorded in made; it goes with its game object in TearDown.
        return *static_cast<T*>(AddComponent(gameObject, T::kClassID, nullptr, nullptr));
    }
    // A camera clearing to black with a GUI layer.
    Camera& MakeCamera()
    {
        GameObject& gameObject = MakeObject("camera", Vector3f(0, 0, -10));
        Camera& camera = Add<Camera>(gameObject);
        camera.SetClearFlags(Camera::kSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        layer = &Add<GUILayer>(gameObject);
        return camera;
    }
    Texture2D* WhiteTexture()
    {
        Texture2D* texture = Make<Texture2D>();
        // Both sides are powers of two, so PartialDeviceScale returns false for this texture.
        // White texels leave the result to the element's colour.
        texture->InitTexture(4, 4, RGBA32, 0, 1);
        std::vector<ColorRGBAf> texels(16, ColorRGBAf(1, 1, 1, 1));
        texture->SetPixels(0, 0, 4, 4, 16, texels.data());
        texture->Apply(false, false);
        return texture;
    }
    GUITexture& MakeGUITexture(const Vector3f& position, const Vector3f& scale, const Rectf& inset)
    {
        GUITexture& element = Add<GUITexture>(MakeObject("texture", position, scale));
        // This also records the size and builds the sheet, without which Render draws nothing. The
        // colour stays at its default of 0.5.
        element.SetTexture(WhiteTexture());
        element.SetPixelInset(inset);
        return element;
    }
    // Builds a dynamic font from a DejaVu file installed on the machine, with the data and names
    // filled in before AwakeFromLoad. The font's texture is also the material's _MainTex, so text
    // is drawn from the texture the font holds.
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
        font->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        Shader* shader = Make<Shader>();
        shader->SetScriptText(EngineString(BuiltinShaderText("Font.shader").c_str()));
        Material* material = Material::CreateMaterial(*shader, 0);
        // CreateMaterial does not go through Make, so the ID is recorded by hand for TearDown.
        made.push_back(material->GetInstanceID());
        FastPropertyName mainTex;
        material->SetTexture(mainTex.Init("_MainTex"), font->GetTexture());
        font->SetMaterial(material);
        return *font;
    }
    // The lit pixels' bounding box (x0, y0, x1, y1), inclusive; x0 > x1 when nothing is lit.
    static std::vector<int> LitBox()
    {
        // Starts inside out, so the first lit pixel replaces all four values; with nothing lit the
        // box keeps a right edge of -1.
        std::vector<int> box{kTestWidth, kTestHeight, -1, -1};
        for (int y = 0; y < kTestHeight; ++y)
            for (int x = 0; x < kTestWidth; ++x)
                if (ReadTestPixel(x, y).r > 100)
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        return box;
    }

    std::vector<InstanceID> made;
    GUILayer* layer = nullptr;
};
} // namespace

TEST_F(GUILayerTest, AGUITextureOfNoScaleAndAnInsetIsASquareOfThatManyPixelsAtItsPosition)
{
    GUITexture& element = MakeGUITexture(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-32, -32, 64, 64));
    const Rectf rect = element.GetScreenRect(Rectf(0, 0, 200, 100));
    // 0.5 * 200 - 32 = 68 and 0.5 * 100 - 32 = 18; with a scale of 0 the size comes from the inset
    // alone.
    EXPECT_EQ(rect, Rectf(68, 18, 64, 64));
    EXPECT_EQ(element.GetScreenRect(Rectf(0, 0, 1024, 768)), Rectf(480, 352, 64, 64));
    // A power-of-two texture fills its device texture: the sheet's scale and offset are (1, 1, 0, 0).
    ASSERT_NE(element.GetSheet(), nullptr);
    FastPropertyName scaleOffset;
    EXPECT_EQ(element.GetSheet()->GetVector(scaleOffset.Init("_MainTex_ST")), Vector4f(1, 1, 0, 0));

    // A 16 pixel square in the 64 x 64 window: texture white, colour grey 0.5 doubled.
    element.SetPixelInset(Rectf(-8, -8, 16, 16));
    MakeCamera();
    GetRenderManager().RenderCameras();
    // The edges are 32 - 8 = 24 and 32 + 8 = 40; the far edge is exclusive, so the last lit pixel
    // is 39.
    EXPECT_EQ(LitBox(), (std::vector<int>{24, 24, 39, 39}));
    EXPECT_GT(ReadTestPixel(32, 32).r, 250);
    EXPECT_EQ(GetRegisteredGUIElementCount(), 1);
}

TEST_F(GUILayerTest, APixelCorrectTextAnchoredMiddleCentreIsCentredOnItsPosition)
{
    Font& font = MakeFont();
    GUIText& text = Add<GUIText>(MakeObject("text", Vector3f(0.5f, 0.5f, 0)));
    text.SetFont(&font);
    text.SetText("Hi");
    text.SetAnchor(4);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 1024, 768));
    // The camera rectangle passed is empty, yet the centre is expected at (512, 384), half the
    // window set above: the text takes its place from the window rectangle.
    const Rectf rect = text.GetScreenRect(Rectf());
    EXPECT_GT(rect.width, 10.0f);
    EXPECT_NEAR(rect.x + rect.width / 2, 512.0f, 0.5f);
    EXPECT_NEAR(rect.y + rect.height / 2, 384.0f, 0.5f);

    // Back to the size of the test surface, where the centre is (32, 32), before pixels are read.
    GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
    MakeCamera();
    GetRenderManager().RenderCameras();
    const std::vector<int> box = LitBox();
    ASSERT_LE(box[0], box[2]) << "no glyph pixels";
    EXPECT_NEAR((box[0] + box[2]) / 2.0f, 32.0f, 2.0f);
    // The vertical tolerance is wider because the line's box is centred, not the ink, and "Hi" has
    // no descender to fill the lower part.
    EXPECT_NEAR((box[1] + box[3]) / 2.0f, 32.0f, 4.0f);
    EXPECT_LE(box[2] - box[0] + 1, int(rect.width) + 1);
}

TEST_F(GUILayerTest, HitTestsTakeTheGreatestZAndNeverAnElementOnLayerTwo)
{
    MakeCamera();
    GUITexture& back = MakeGUITexture(Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), Rectf());
    // A scale of 0.5 in a window of 64 spans 16 to 48 on both axes, in front of an element that
    // covers the whole window.
    GUITexture& front = MakeGUITexture(Vector3f(0.5f, 0.5f, 1), Vector3f(0.5f, 0.5f, 1), Rectf());
    // Both elements enter the registry only at a render; without this one the hit tests would find
    // neither.
    layer->Render();
    EXPECT_EQ(layer->HitTest(Vector2f(32, 32)), &front);
    EXPECT_EQ(layer->HitTest(Vector2f(2, 2)), &back);
    // The left and bottom edges are inside, the right edge outside; the window's edge is no viewport.
    EXPECT_EQ(layer->HitTest(Vector2f(16, 16)), &front);
    EXPECT_EQ(layer->HitTest(Vector2f(48, 32)), &back);
    EXPECT_EQ(layer->HitTest(Vector2f(64, 10)), nullptr);
    // On layer 2 an element is drawn but never hit.
    front.GetGameObject().SetLayer(2);
    EXPECT_EQ(layer->HitTest(Vector2f(32, 32)), &back);
    // Outside the camera's culling mask: neither drawn nor hit.
    back.GetGameObject().SetLayer(5);
    Camera* camera = static_cast<Camera*>(layer->GetGameObject().FindComponentExactClassID(ClassID(Camera)));
    // Clearing bit 5 hides back alone; front, on layer 2, is still drawn, as the last pixel check
    // shows.
    camera->SetCullingMask(~(1u << 5));
    EXPECT_EQ(layer->HitTest(Vector2f(2, 2)), nullptr);
    GetRenderManager().RenderCameras();
    EXPECT_LT(ReadTestPixel(2, 2).r, 10);
    EXPECT_GT(ReadTestPixel(32, 32).r, 250);
}

TEST_F(GUILayerTest, RegistrationsApplyAtTheNextRenderAndARemovalAfterAnAddWins)
{
    MakeCamera();
    GUITexture& element = MakeGUITexture(Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), Rectf());
    // The add from creation and this removal are both pending at the first render, and the later
    // one decides, so the count is 0.
    element.SetEnabled(false);
    layer->Render();
    EXPECT_EQ(GetRegisteredGUIElementCount(), 0);
    element.SetEnabled(true);
    EXPECT_EQ(GetRegisteredGUIElementCount(), 0);
    layer->Render();
    EXPECT_EQ(GetRegisteredGUIElementCount(), 1);
    EXPECT_EQ(layer->HitTest(Vector2f(10, 10)), &element);
}

TEST_F(GUILayerTest, DrawGUITextureDrawsTwoTrianglesOrNineSlices)
{
    GfxDevice& device = GetGfxDevice();
    Texture2D* texture = WhiteTexture();
    {
        LogCapture log;
        DrawGUITexture(Rectf(0, 0, 10, 10), nullptr, Rectf(0, 0, 1, 1), 0, 0, 0, 0, ColorRGBA32(255, 255, 255, 255), nullptr);
        EXPECT_TRUE(log.Contains("DrawGUITexture: texture is null"));
    }
    // Without the reset the count would include earlier draws. With no borders there are 6
    // indices, so 2 triangles. No matrices are set, as only the count is checked and not where the
    // triangles land.
    device.ResetFrameStats();
    DrawGUITexture(Rectf(0, 0, 10, 10), texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, ColorRGBA32(255, 255, 255, 255), nullptr);
    EXPECT_EQ(device.GetFrameStats().GetDraw().triangles, 2);
    device.ResetFrameStats();
    DrawGUITexture(Rectf(0, 0, 10, 10), texture, Rectf(0, 0, 1, 1), 1, 1, 1, 1, ColorRGBA32(255, 255, 255, 255), nullptr);
    // Nine cells of two triangles: 54 indices / 3 = 18. A single border other than 0 is enough to
    // select the grid.
    EXPECT_EQ(device.GetFrameStats().GetDraw().triangles, 18);
    // The last pair shows a plain round down: 2.49 + 0.5 = 2.99, cut to 2.
    for (auto [value, snapped] : {std::pair{0.5f, 1}, {-0.5f, 0}, {-0.6f, -1}, {2.49f, 2}})
        EXPECT_EQ(SnapGUIEdge(value), snapped) << value;
}
