// The data builder's distance-field font read back: its glyph set, atlas rectangles and field, and
// "Hi" laid out by the kit's core into world-space mesh arrays, drawn with the font's material on the
// headless OpenGL ES 3 context.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Tests/GlyphKitDataTestSupport.h"
#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphTextArrays.h"
#include "Game/GlyphKit/GlyphTextCore.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Game/GlyphKit/ShaderUtilities.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/MeshBindings.h"
#include "ScriptApi/RenderingApi.h"

namespace
{
using namespace GlyphKit;
namespace ZE = ZanthEngine;

// World arrays in a 4 x 2 container centred on the origin, with the font material's padding.
class GlyphKitWorldTestArrays : public WorldMeshArrays
{
public:
    ZE::Material* material = nullptr;
    void GetCorners(Vector3 corners[4]) const override
    {
        corners[0] = Vector3(-2, -1, 0);
        corners[1] = Vector3(-2, 1, 0);
        corners[2] = Vector3(2, 1, 0);
        corners[3] = Vector3(2, -1, 0);
    }
    Vector4 GetMargins() const override { return Vector4(0, 0, 0, 0); }
    float PackedScaleFactor() const override { return 1; }
    float LossyScaleZ() const override { return 1; }
    float GetPadding(bool extra, bool bold) override { return ShaderUtilities::GetPadding(material, extra, bold); }
    Vector4 GetFontExtent() override { return ShaderUtilities::GetFontExtent(material); }
    bool IsMaskingEnabled() override { return ShaderUtilities::IsMaskingEnabled(material); }
    bool HasWeightProperty() override { return material->HasProperty(ShaderUtilities::ID_WeightNormal); }
};

class GlyphKitFontData : public GlyphKitTesting::BuiltFontTest
{
};

TEST_F(GlyphKitFontData, TheBuiltFontMapsItsSetInDisjointRectanglesOfAField)
{
    GlyphTextFont* font = LoadFont();
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->m_fontInfo, nullptr);
    const FaceInfo& face = *font->m_fontInfo;
    EXPECT_EQ(face.PointSize, 48);
    EXPECT_EQ(face.Padding, 5);
    // "H" at 48 pixels: 28 x 35 grown by the spread of 5 on every side.
    const GlyphInfo* hGlyph = nullptr;
    for (int32_t i = 0; i < font->m_glyphInfoList->get_Count(); ++i)
        if (font->m_glyphInfoList->get_Item(i)->id == 'H')
            hGlyph = font->m_glyphInfoList->get_Item(i);
    ASSERT_NE(hGlyph, nullptr);
    const GlyphInfo& h = *hGlyph;
    EXPECT_EQ(h.width, 38);
    EXPECT_EQ(h.height, 45);
    EXPECT_EQ(h.yOffset, 40);

    ::Texture2D* atlas = Load<::Texture2D>(kDefaultFontAtlasLocalID);
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->GetTextureFormat(), Alpha8);
    const int W = atlas->GetWidth(), H = atlas->GetHeight();
    EXPECT_EQ(float(W), face.AtlasWidth);
    EXPECT_EQ(float(H), face.AtlasHeight);
    const uint8_t* texels = atlas->GetRawImageData();
    // Rows are stored from the atlas bottom; rectangles count from its top.
    auto texel = [&](int x, int yFromTop) { return texels[size_t(H - 1 - yFromTop) * size_t(W) + size_t(x)]; };

    std::vector<const GlyphInfo*> drawn;
    for (int32_t i = 0; i < font->m_glyphInfoList->get_Count(); ++i)
    {
        const GlyphInfo* g = font->m_glyphInfoList->get_Item(i);
        // A loaded space's rectangle follows the face, not the atlas.
        if (g->id != 32 && g->width > 0 && g->height > 0)
            drawn.push_back(g);
    }
    ASSERT_GT(drawn.size(), 150u);
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        const GlyphInfo& g = *drawn[i];
        SCOPED_TRACE(g.id);
        ASSERT_GE(g.x, 0);
        ASSERT_GE(g.y, 0);
        ASSERT_LE(g.x + g.width, float(W));
        ASSERT_LE(g.y + g.height, float(H));
        for (size_t j = i + 1; j < drawn.size(); ++j)
        {
            const GlyphInfo& o = *drawn[j];
            const bool apart = g.x + g.width <= o.x || o.x + o.width <= g.x || g.y + g.height <= o.y || o.y + o.height <= g.y;
            EXPECT_TRUE(apart) << "overlaps " << o.id;
        }
        const int x0 = int(g.x), y0 = int(g.y), x1 = int(g.x + g.width) - 1, y1 = int(g.y + g.height) - 1;
        int inside = 0, border = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                inside = std::max(inside, int(texel(x, y)));
                if (x == x0 || x == x1 || y == y0 || y == y1)
                    border = std::max(border, int(texel(x, y)));
            }
        EXPECT_GT(inside, 128);
        EXPECT_LT(border, 24);
    }

    // Loaded, the whole set is mapped (the space's rectangle then follows the face).
    font->ReadFontDefinition();
    std::vector<int32_t> codes;
    for (int32_t c = 32; c < 127; ++c)
        codes.push_back(c);
    for (int32_t c = 160; c < 256; ++c)
        codes.push_back(c);
    codes.push_back(0x2026);
    for (int32_t c : codes)
        EXPECT_NE(font->FindGlyph(c), nullptr) << c;
    EXPECT_EQ(font->m_characterSet->get_Length(), int32_t(codes.size()));

    EXPECT_GT(font->m_kerningDictionary->get_Count(), 100);
    EXPECT_NE(font->FindKerning(KerningPairKey('A', 'V').key), nullptr);
}

TEST_F(GlyphKitFontData, HiInWorldArraysDrawsItsStemsAndDotInTheFaceColour)
{
    if (device == nullptr)
        GTEST_SKIP() << "no headless OpenGL ES 3 context";

    GlyphTextFont* font = LoadFont();
    ::Material* material = Load<::Material>(kDefaultFontMaterialLocalID);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(material, nullptr);
    font->ReadFontDefinition();

    GlyphKitWorldTestArrays arrays;
    arrays.material = Wrap<ZE::Material>(material);
    GlyphTextCore core(arrays);
    core.m_fontAsset = font;
    core.m_fontSize = 20;
    core.m_fontColor = ZE::Color(1, 0.5f, 0, 1); // the face colour (white) times the vertex colour
    core.m_isOrthographic = false; // a perspective world text: a tenth of a unit a point
    core.m_textAlignment = TextAlignmentOptions::Center;
    core.set_text(u"Hi");
    {
        LogCapture quiet;
        core.UpdateMesh();
    }
    ASSERT_EQ(arrays.m_handedVertexCount, 8);

    // Into a mesh through the engine API, as the world-space component hands it over.
    ZE::Mesh* mesh = ZE::Mesh::New();
    auto array = [](const auto& values) {
        typedef std::decay_t<decltype(values[0])> T;
        System::Array* out = Script::NewArray<T>(int32_t(values.size()));
        std::copy(values.begin(), values.end(), out->Elements<T>());
        return out;
    };
    mesh->set_vertices(array(arrays.m_vertices));
    mesh->set_uv(array(arrays.m_uvs));
    mesh->set_uv2(array(arrays.m_uv2s));
    mesh->set_colors32(array(arrays.m_vertColors));
    mesh->set_normals(array(arrays.m_normals));
    mesh->set_triangles(array(arrays.m_triangles));
    mesh->RecalculateBounds();
    Keep(ScriptingObjectToObject(mesh));

    GameObject& eye = MakeGameObject("Main Camera");
    eye.GetTransform().SetPosition(Vector3f(0, 0, -10));
    ::Camera* camera = AddComponentTo<::Camera>(eye);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(2.0f);
    camera->SetClearFlags(::Camera::kSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    GameObject& text = MakeGameObject("text");
    ::MeshFilter* filter = AddComponentTo<::MeshFilter>(text);
    ::MeshRenderer* renderer = AddComponentTo<::MeshRenderer>(text);
    filter->SetSharedMesh(ScriptingObjectToOrThrow<::Mesh>(mesh));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material, 0);
    Renderer::UpdatePendingRenderers();

    device->BeginFrame();
    GetRenderManager().RenderCameras();
    // 16 pixels a unit, the origin in the middle.
    auto lit = [](float x, float y) {
        const Pixel p = ReadTestPixel(int(32 + 16 * x), int(32 + 16 * y));
        return p.r > 220 && p.g > 100 && p.g < 150 && p.b < 30;
    };
    auto dark = [](float x, float y) {
        const Pixel p = ReadTestPixel(int(32 + 16 * x), int(32 + 16 * y));
        return p.r < 60 && p.g < 60 && p.b < 60;
    };
    // Positions from the laid-out records: the H's stems an eighth of its box in from each side, the
    // i's stem at its centre with the dot near its top.
    const GT_CharacterInfo& H = core.m_textInfo.characterInfo[0];
    const GT_CharacterInfo& I = core.m_textInfo.characterInfo[1];
    // The quad is grown by the material's padding and by the field's spread of 5 atlas pixels.
    const float pad = H.padding + 5 * H.scale;
    const float hLeft = H.bottomLeft.x + pad, hRight = H.topRight.x - pad;
    const float hBottom = H.bottomLeft.y + pad, hTop = H.topRight.y - pad;
    const float hw = hRight - hLeft, hh = hTop - hBottom;
    const float upper = hBottom + hh * 0.8f;
    EXPECT_TRUE(lit(hLeft + hw * 0.12f, upper)) << "left stem";
    EXPECT_TRUE(lit(hRight - hw * 0.12f, upper)) << "right stem";
    EXPECT_TRUE(dark(hLeft + hw * 0.5f, upper)) << "the gap between the stems";
    // The thin crossbar, somewhere in the middle third of the height.
    int crossbar = 0;
    for (int y = int(32 + 16 * (hBottom + hh * 0.33f)); y <= int(32 + 16 * (hBottom + hh * 0.66f)); ++y)
        crossbar = std::max(crossbar, ReadTestPixel(int(32 + 16 * (hLeft + hw * 0.5f)), y).r);
    EXPECT_GT(crossbar, 200) << "crossbar";
    const float iCentre = (I.bottomLeft.x + I.topRight.x) / 2;
    const float iBottom = I.bottomLeft.y + pad, iTop = I.topRight.y - pad;
    EXPECT_TRUE(lit(iCentre, iBottom + (iTop - iBottom) * 0.3f)) << "i stem";
    EXPECT_TRUE(lit(iCentre, iTop - (iTop - iBottom) * 0.05f)) << "i dot";
    EXPECT_TRUE(dark(iCentre, iTop - (iTop - iBottom) * 0.2f)) << "between the dot and the stem";
    EXPECT_TRUE(dark(1.9f, 1.9f)) << "background";
    device->EndFrame();
}
} // namespace
