// The canvas text on a 256 x 128 overlay canvas drawn on the headless OpenGL ES 3 context: "Hello"
// in the built font at 36 points, white on black, read back; its flags, setters and layout answers;
// its materials under UI masks and its soft mask; and the pictures of sprite tags.

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/Tests/GlyphKitDataTestSupport.h"
#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphTextCore.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Game/GlyphKit/InlineGraphics.h"
#include "Game/GlyphKit/MaterialManager.h"
#include "Game/GlyphKit/ShaderUtilities.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/UI/CanvasUpdateRegistry.h"
#include "ScriptApi/UI/LayoutGroup.h"
#include "ScriptApi/UI/Mask.h"
#include "ScriptApi/UI/RawImage.h"

namespace
{
using namespace GlyphKit;
namespace ZE = ZanthEngine;

// Where ink lies: the box of the pixels at least this bright in red (white text).
struct GlyphTextCanvasInk
{
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1, count = 0;
    bool Any() const { return count > 0; }
    float CentreX() const { return (minX + maxX) * 0.5f; }
    int Width() const { return maxX - minX + 1; }
};

class GlyphTextCanvas : public GlyphKitTesting::BuiltFontTest
{
protected:
    void SetUp() override
    {
        BuiltFontTest::SetUp();
        if (HasFailure())
            return;
        font = LoadFont();
        ASSERT_NE(font, nullptr);
        canvas = NewObject("canvas");
        canvas->AddComponent<ZE::RectTransform>();
        MakeOverlayCanvas(ScriptingObjectToObject(canvas->AddComponent<ZE::Canvas>()));
        // Overlay canvases cover the window.
        GetRenderManager().SetWindowRect(Rectf(0, 0, 256, 128));
        UpdateCanvasRects();
    }
    ZE::GameObject* NewObject(const char* name)
    {
        ZE::GameObject* g = ZE::GameObject::New(name);
        Keep(ScriptingObjectToObject(g));
        return g;
    }
    // A w x h element centred in its parent.
    ZE::GameObject* Element(const char* name, ZE::GameObject* parent, float w, float h, bool active = true)
    {
        ZE::GameObject* g = NewObject(name);
        if (!active)
            g->SetActive(false);
        ZE::RectTransform* rect = g->AddComponent<ZE::RectTransform>();
        rect->SetParent(parent->get_transform(), false);
        rect->set_anchorMin(ZE::Vector2(0.5f, 0.5f));
        rect->set_anchorMax(ZE::Vector2(0.5f, 0.5f));
        rect->set_sizeDelta(ZE::Vector2(w, h));
        g->AddComponent<ZE::CanvasRenderer>();
        return g;
    }
    // A text woken with the built font (added while its object is inactive, so that it wakes with it).
    GlyphTextUI* Text(const char* value, ZE::GameObject* parent = nullptr, float w = 200, float h = 60)
    {
        ZE::GameObject* g = Element("text", parent != nullptr ? parent : canvas, w, h, false);
        GlyphTextUI* text = g->AddComponent<GlyphTextUI>();
        text->m_fontAsset = font;
        text->m_text = Script::NewString(value);
        g->SetActive(true);
        return text;
    }
    // The frame: the will-render event, then the overlay canvases into a fresh target.
    bool Draw()
    {
        UpdateCanvasRects();
        ZE::Canvas::SendWillRenderCanvases();
        if (MakeTarget(256, 128) == nullptr)
            return false;
        RenderOverlayCanvases();
        ReadTarget();
        return true;
    }
    GlyphTextCanvasInk Ink(int x0 = 0, int y0 = 0, int x1 = 255, int y1 = 127, int channel = -1)
    {
        GlyphTextCanvasInk ink;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const Rgba p = At(x, y);
                const int v = channel == 0 ? p.r - p.g : channel == 1 ? p.g - p.r : std::min({p.r, p.g, p.b});
                if (v < 128)
                    continue;
                ++ink.count;
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
        return ink;
    }
    static int VertexCount(GlyphTextUI* text) { return text->Core()->m_handedVertexCount; }

    GlyphTextFont* font = nullptr;
    ZE::GameObject* canvas = nullptr;
};

#define GLYPHTEXT_CANVAS_NEEDS_CONTEXT()                      \
    if (device == nullptr)                                     \
    GTEST_SKIP() << "no headless OpenGL ES 3 context"

TEST_F(GlyphTextCanvas, HelloDrawsInsideItsRectangleAndMovesWithTheAlignment)
{
    GLYPHTEXT_CANVAS_NEEDS_CONTEXT();
    GlyphTextUI* text = Text("Hello");
    EXPECT_EQ(VertexCount(text), 20) << "the wake-up generates at once";
    ASSERT_TRUE(Draw());
    // The rectangle: 200 x 60 around the centre (128, 64).
    const GlyphTextCanvasInk all = Ink();
    ASSERT_TRUE(all.Any());
    EXPECT_GE(all.minX, 28);
    EXPECT_LE(all.maxX, 228);
    EXPECT_GE(all.minY, 34);
    EXPECT_LE(all.maxY, 94);
    EXPECT_LT(all.minX, 40) << "top left: starts at the left edge";
    EXPECT_GT(all.maxY, 80) << "top left: hangs from the top edge";

    text->set_alignment(int32_t(TextAlignmentOptions::Top));
    ASSERT_TRUE(Draw());
    const GlyphTextCanvasInk centred = Ink();
    EXPECT_NEAR(centred.CentreX(), 128, 3);
    EXPECT_NEAR(centred.Width(), all.Width(), 1);
    text->set_alignment(int32_t(TextAlignmentOptions::TopRight));
    ASSERT_TRUE(Draw());
    const GlyphTextCanvasInk right = Ink();
    EXPECT_GT(right.maxX, 216);
    EXPECT_LE(right.maxX, 228);
}

TEST_F(GlyphTextCanvas, TagsColourUnderlineAndEmboldenOnlyWhatTheyEnclose)
{
    GLYPHTEXT_CANVAS_NEEDS_CONTEXT();
    GlyphTextUI* text = Text("ab <color=#FF0000>cd</color> ef", nullptr, 240, 60);
    ASSERT_TRUE(Draw());
    const GT_TextInfo& info = text->Core()->m_textInfo;
    auto column = [&](int i) {
        const GT_CharacterInfo& c = info.characterInfo[size_t(i)];
        return std::make_pair(int(128 + c.bottomLeft.x), int(128 + c.topRight.x));
    };
    // "cd" (characters 3 and 4) red, "ab" white.
    const auto cd = std::make_pair(column(3).first, column(4).second);
    const auto ab = std::make_pair(column(0).first, column(1).second);
    EXPECT_TRUE(Ink(cd.first, 0, cd.second, 127, 0).Any()) << "red in cd";
    EXPECT_FALSE(Ink(ab.first, 0, ab.second, 127, 0).Any()) << "no red in ab";
    EXPECT_TRUE(Ink(ab.first, 0, ab.second, 127).Any()) << "white in ab";

    // An underline bar under the underlined word only.
    text->set_text(Script::NewString("ab <u>cd</u> ef"));
    ASSERT_TRUE(Draw());
    const float baseLine = 64 + info.characterInfo[3].baseLine;
    // The face's underline lies a few pixels below the base line, under the letters' feet.
    const GlyphTextCanvasInk bar = Ink(0, int(baseLine) - 7, 255, int(baseLine) - 2);
    ASSERT_TRUE(bar.Any());
    EXPECT_GE(bar.minX, column(3).first - 2);
    EXPECT_LE(bar.maxX, column(4).second + 2);
    EXPECT_GT(bar.Width(), (column(4).second - column(3).first) / 2);

    // Bold is wider than regular; an outline widens the ink.
    text->set_text(Script::NewString("Hello"));
    ASSERT_TRUE(Draw());
    const int regular = Ink().Width();
    const int regularCount = Ink().count;
    text->set_fontStyle(kStyleBold);
    ASSERT_TRUE(Draw());
    EXPECT_GT(Ink().Width(), regular + 3);
    text->set_fontStyle(kStyleNormal);
    text->set_outlineColor(ZE::Color32(255, 255, 255, 255));
    text->set_outlineWidth(0.3f);
    ASSERT_TRUE(Draw());
    EXPECT_GT(Ink().count, regularCount + regularCount / 5);
}
} // namespace

namespace
{
TEST_F(GlyphTextCanvas, WakesMeasuredAndStaysOutOfTheGraphicRegistries)
{
    GlyphTextUI* text = Text("Hello");
    EXPECT_EQ(text->get_fontSizeMin(), 18);
    EXPECT_EQ(text->get_fontSizeMax(), 72);
    // Not measured by a layout yet: the rendered size stands in for the 9999.
    EXPECT_EQ(text->m_preferredWidth, 9999);
    EXPECT_GT(text->get_preferredWidth(), 60);
    EXPECT_EQ(text->get_preferredWidth(), text->Core()->m_renderedWidth);
    EXPECT_EQ(text->get_preferredHeight(), text->Core()->m_renderedHeight);
    ZE::Canvas* c = canvas->GetComponent<ZE::Canvas>();
    ZE::UI::ObjectList* graphics = ZE::UI::GraphicRegistry::GetGraphicsForCanvas(c);
    for (int32_t i = 0; i < graphics->get_Count(); ++i)
        EXPECT_NE(graphics->get_Item(i), static_cast<System::Object*>(text));
    text->set_text(Script::NewString("Hello again"));
    text->set_color(ZE::Color(1, 0, 0, 1));
    EXPECT_FALSE(ZE::UI::CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->Contains(text));

    // Another text laid out without drawing: the text stays, the buffer holds the other one until a parse.
    ZE::Canvas::SendWillRenderCanvases();
    const int handed = VertexCount(text);
    EXPECT_EQ(text->GetTextInfo(u"Hi").characterCount, 2);
    EXPECT_EQ(Script::ToUTF8(text->get_text()), "Hello again");
    EXPECT_EQ(VertexCount(text), handed) << "nothing drawn";
    EXPECT_EQ(text->Core()->m_char_buffer[0], 'H');
    EXPECT_EQ(text->Core()->m_char_buffer[1], 'i');
}

TEST_F(GlyphTextCanvas, SettersOnlyFlagAndTheWillRenderEventGenerates)
{
    GlyphTextUI* text = Text("Hello");
    ASSERT_FALSE(text->havePropertiesChanged);
    struct Case
    {
        const char* what;
        void (*set)(GlyphTextUI&);
        bool flags, parses;
    };
    const Case cases[] = {
        {"the same text", [](GlyphTextUI& t) { t.set_text(t.get_text()); }, true, true},
        {"colour within the tolerance", [](GlyphTextUI& t) { t.set_color(ZE::Color(1, 1, 1, 0.999999f)); }, false, false},
        {"another colour", [](GlyphTextUI& t) { t.set_color(ZE::Color(1, 1, 1, 0.9f)); }, true, false},
        {"the same alignment", [](GlyphTextUI& t) { t.set_alignment(t.get_alignment()); }, false, false},
        {"the same spacing", [](GlyphTextUI& t) { t.set_characterSpacing(0); }, false, false},
        {"spacing", [](GlyphTextUI& t) { t.set_characterSpacing(2); }, true, false},
        {"word wrapping", [](GlyphTextUI& t) { t.set_enableWordWrapping(!t.get_enableWordWrapping()); }, true, true},
        {"the same face colour", [](GlyphTextUI& t) { t.set_faceColor(t.get_faceColor()); }, false, false},
        {"auto-sizing bounds", [](GlyphTextUI& t) { t.set_fontSizeMax(50); }, false, false},
        {"margins", [](GlyphTextUI& t) { t.set_margin(ZE::Vector4(4, 0, 0, 0)); }, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        text->ForceMeshUpdate();
        ASSERT_FALSE(text->havePropertiesChanged);
        c.set(*text);
        EXPECT_EQ(text->havePropertiesChanged, c.flags);
        EXPECT_EQ(text->isInputParsingRequired, c.parses);
    }
    // Setters never generate; the event does.
    text->ForceMeshUpdate();
    text->set_text(Script::NewString("Hi"));
    EXPECT_EQ(VertexCount(text), 20);
    ZE::Canvas::SendWillRenderCanvases();
    EXPECT_EQ(VertexCount(text), 8);
    // Font size with auto-sizing on leaves the base size; each update clamps into the bounds.
    text->set_enableAutoSizing(true);
    text->set_fontSize(100);
    EXPECT_EQ(text->m_fontSizeBase, 36);
    ZE::Canvas::SendWillRenderCanvases();
    EXPECT_EQ(text->get_fontSize(), 50);
}

TEST_F(GlyphTextCanvas, DisablingClearsTheRendererAndEnablingBringsTheTextBack)
{
    GLYPHTEXT_CANVAS_NEEDS_CONTEXT();
    GlyphTextUI* text = Text("Hello");
    ASSERT_TRUE(Draw());
    ASSERT_TRUE(Ink().Any());
    text->set_enabled(false);
    EXPECT_EQ(text->m_uiRenderer->GetMaterial(), nullptr) << "cleared";
    ASSERT_TRUE(Draw());
    EXPECT_FALSE(Ink().Any());
    text->set_enabled(true);
    EXPECT_EQ(text->m_uiRenderer->GetMaterial(), text->m_sharedMaterial);
    EXPECT_TRUE(text->havePropertiesChanged);
    ASSERT_TRUE(Draw());
    EXPECT_TRUE(Ink().Any());
    // Gone from the event while disabled: a change then is drawn only once enabled again.
    text->set_enabled(false);
    text->set_text(Script::NewString("Hi"));
    ZE::Canvas::SendWillRenderCanvases();
    EXPECT_EQ(VertexCount(text), 20);
}

TEST_F(GlyphTextCanvas, AScaleChangeAloneRescalesTheKeptVerticesWithoutALayout)
{
    GlyphTextUI* text = Text("Hello");
    ZE::Canvas::SendWillRenderCanvases();
    const float uvBefore = text->m_uiVertexArray->Elements<ZE::UIVertex>()[0].uv1.y;
    const float xBefore = text->m_uiVertexArray->Elements<ZE::UIVertex>()[2].position.x;
    // The size field changed behind the setters: a new layout would show it, a rescale does not.
    text->m_fontSize = 72;
    text->get_transform()->set_localScale(ZE::Vector3(2, 2, 2));
    ZE::Canvas::SendWillRenderCanvases();
    EXPECT_FLOAT_EQ(text->m_uiVertexArray->Elements<ZE::UIVertex>()[0].uv1.y, uvBefore * 2);
    EXPECT_FLOAT_EQ(text->m_uiVertexArray->Elements<ZE::UIVertex>()[2].position.x, xBefore);
    // With an empty text it is generated again.
    text->set_text(Script::NewString(""));
    ZE::Canvas::SendWillRenderCanvases();
    text->set_text(Script::NewString("Hello"));
    text->get_transform()->set_localScale(ZE::Vector3(1, 1, 1));
    ZE::Canvas::SendWillRenderCanvases();
    EXPECT_GT(text->m_uiVertexArray->Elements<ZE::UIVertex>()[2].position.x, xBefore * 1.5f) << "laid out at 72";
}

TEST_F(GlyphTextCanvas, ALayoutGroupSizesTextsByWhatTheyMeasure)
{
    ZE::GameObject* row = Element("row", canvas, 250, 60);
    auto* group = row->AddComponent<ZE::UI::HorizontalLayoutGroup>();
    group->set_childForceExpandWidth(false);
    GlyphTextUI* hi = Text("Hi", row);
    GlyphTextUI* hello = Text("Hello", row);
    EXPECT_TRUE(hi->IsRectTransformDriven);
    ZE::Canvas::SendWillRenderCanvases(); // the layout rebuild runs first, then the texts
    EXPECT_TRUE(hi->m_isRebuildingLayout);
    EXPECT_NE(hi->m_preferredWidth, 9999);
    EXPECT_LT(hi->get_preferredWidth(), hello->get_preferredWidth());
    EXPECT_FLOAT_EQ(hi->get_rectTransform()->get_rect().get_width(), hi->get_preferredWidth());
    EXPECT_FLOAT_EQ(hello->get_rectTransform()->get_rect().get_width(), hello->get_preferredWidth());
    EXPECT_EQ(hi->get_minWidth(), 0);
    EXPECT_EQ(hi->get_flexibleWidth(), 0);
    EXPECT_EQ(hi->get_layoutPriority(), 0);
    // The measured text is laid out again in its new rectangle.
    EXPECT_FALSE(hi->m_isLayoutDirty);
    LogCapture log;
    EXPECT_FLOAT_EQ(hello->GetPreferredWidth(), hello->get_preferredWidth());
    EXPECT_EQ(log.Entries().size(), 1u);
}
} // namespace

namespace
{
class GlyphTextCanvasMasks : public GlyphTextCanvas
{
protected:
    void SetUp() override
    {
        GlyphTextCanvas::SetUp();
        UseDelayedCalls(); // a disabled mask destroys its material later
    }
    // A w x h element drawing nothing but the stencil: an image (of the sprite sheet's solid square)
    // with a mask that hides it.
    ZE::GameObject* MaskElement(ZE::GameObject* parent, float w, float h)
    {
        ZE::GameObject* g = Element("mask", parent, w, h);
        auto* image = g->AddComponent<ZE::UI::RawImage>();
        image->set_material(Wrap<ZE::Material>(NewUIMaterial()));
        image->set_texture(Wrap<ZE::Texture>(LoadObject(kDefaultSpriteSheetLocalID)));
        image->set_uvRect(ZE::Rect(0.1f, 0.2f, 0.3f, 0.6f));
        g->AddComponent<ZE::UI::Mask>()->set_showMaskGraphic(false);
        return g;
    }
    // The UI graphics' own rebuild (the masks' stencil materials), then the frame.
    bool DrawWithMasks() { return Draw(); }
    size_t CopiesOf(ZE::Material* base, int32_t id)
    {
        for (const MaskingMaterial& entry : MaterialManager::Entries())
            if (entry.baseMaterial == base && entry.stencilID == id)
                return size_t(entry.count);
        return 0;
    }
};

TEST_F(GlyphTextCanvasMasks, UnderOneTwoAndThreeMasksNoTextIsDrawnOutsideTheInnermost)
{
    GLYPHTEXT_CANVAS_NEEDS_CONTEXT();
    struct Case
    {
        int masks;
        int32_t stencil;
    };
    for (const Case c : {Case{1, 1}, Case{2, 3}, Case{3, 7}})
    {
        SCOPED_TRACE(c.masks);
        // Masks 140, 120, 100 wide around the centre; the text is wider than all of them.
        ZE::GameObject* parent = canvas;
        for (int i = 0; i < c.masks; ++i)
            parent = MaskElement(parent, 140.0f - 20 * i, 100);
        GlyphTextUI* text = Text("HHHHHHHHHH", parent, 240, 60);
        EXPECT_EQ(text->m_stencilID, c.stencil);
        ASSERT_NE(text->m_maskingMaterial, nullptr);
        EXPECT_EQ(text->m_sharedMaterial, text->m_maskingMaterial);
        EXPECT_EQ(text->m_maskingMaterial->GetFloat(ShaderUtilities::ID_StencilID), float(c.stencil));
        ASSERT_TRUE(DrawWithMasks());
        const float half = (140.0f - 20 * (c.masks - 1)) / 2;
        const GlyphTextCanvasInk inside = Ink(int(128 - half), 0, int(128 + half) - 1, 127);
        EXPECT_TRUE(inside.Any());
        EXPECT_FALSE(Ink(0, 0, int(128 - half) - 1, 127).Any()) << "left of the mask";
        EXPECT_FALSE(Ink(int(128 + half) + 1, 0, 255, 127).Any()) << "right of the mask";
        // Each case starts from the bare canvas.
        while (parent->get_transform()->get_parent() != canvas->get_transform())
            parent = parent->get_transform()->get_parent()->get_gameObject();
        parent->SetActive(false);
    }
}

TEST_F(GlyphTextCanvasMasks, TwoTextsUnderOneMaskShareACopyAndLeaveItOneByOne)
{
    ZE::GameObject* mask = MaskElement(canvas, 100, 100);
    GlyphTextUI* one = Text("one", mask);
    GlyphTextUI* two = Text("two", mask);
    ZE::Material* base = one->m_baseMaterial;
    ASSERT_EQ(base, font->material);
    EXPECT_EQ(one->m_maskingMaterial, two->m_maskingMaterial);
    EXPECT_EQ(CopiesOf(base, 1), 2u);
    const int32_t copyID = one->m_maskingMaterial->GetInstanceID();
    // Out from under the mask: the copy stays for the other; with the last user it goes.
    one->get_transform()->SetParent(canvas->get_transform(), false);
    EXPECT_EQ(one->m_stencilID, 0);
    EXPECT_EQ(one->m_maskingMaterial, nullptr);
    EXPECT_EQ(one->m_sharedMaterial, base);
    EXPECT_EQ(one->m_uiRenderer->GetMaterial(), base);
    EXPECT_EQ(CopiesOf(base, 1), 1u);
    two->get_transform()->SetParent(canvas->get_transform(), false);
    EXPECT_EQ(CopiesOf(base, 1), 0u);
    EXPECT_EQ(::Object::IDToPointerNoLock(copyID), nullptr);
    // And back under it: the stencil copy is drawn again.
    one->get_transform()->SetParent(mask->get_transform(), false);
    EXPECT_EQ(one->m_stencilID, 1);
    EXPECT_EQ(one->m_uiRenderer->GetMaterial(), one->m_maskingMaterial);
    // A disabled mask is no mask: the masks tell the texts below them.
    mask->GetComponent<ZE::UI::Mask>()->set_enabled(false);
    EXPECT_EQ(one->m_stencilID, 0);
    EXPECT_EQ(one->m_sharedMaterial, base);
}

TEST_F(GlyphTextCanvasMasks, ATextUnderAMaskIsDrawnAgainWhenTheMaskIsSwitchedOffAndOn)
{
    GLYPHTEXT_CANVAS_NEEDS_CONTEXT();
    // Switched on, the mask tells the texts below it before they are enabled themselves.
    ZE::GameObject* mask = MaskElement(canvas, 200, 100);
    Text("Hello", mask);
    ASSERT_TRUE(DrawWithMasks());
    ASSERT_TRUE(Ink().Any());
    mask->SetActive(false);
    ASSERT_TRUE(DrawWithMasks());
    EXPECT_FALSE(Ink().Any());
    mask->SetActive(true);
    ASSERT_TRUE(DrawWithMasks());
    EXPECT_TRUE(Ink().Any());
}

TEST_F(GlyphTextCanvas, MaterialOperationsKeepTheRendererPaddingAndExtentInLine)
{
    GlyphTextUI* text = Text("Hello");
    ZE::Material* base = font->material;
    auto inLine = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(text->m_uiRenderer->GetMaterial(), text->m_sharedMaterial);
        EXPECT_EQ(text->Core()->m_padding, ShaderUtilities::GetPadding(text->m_sharedMaterial, false, false));
        EXPECT_EQ(text->Core()->m_alignmentPadding, ShaderUtilities::GetFontExtent(text->m_sharedMaterial));
    };
    EXPECT_EQ(text->m_baseMaterial, base);
    EXPECT_EQ(text->m_sharedMaterial, base);
    EXPECT_EQ(text->m_fontMaterial, nullptr);
    EXPECT_EQ(text->m_maskingMaterial, nullptr);
    inLine("loading");
    // Overlay canvas: depth test "always" whatever isOverlay says.
    EXPECT_EQ(base->GetFloat(ZE::Shader::PropertyToID(Script::NewString("_ZTestMode"))), 0);

    // A face colour equal to the current one makes no copy; another one does, once.
    text->set_faceColor(text->get_faceColor());
    EXPECT_EQ(text->m_fontMaterial, nullptr);
    text->set_faceColor(ZE::Color32(255, 0, 0, 255));
    ASSERT_NE(text->m_fontMaterial, nullptr);
    ZE::Material* copy = text->m_fontMaterial;
    EXPECT_EQ(text->m_uiRenderer->GetMaterial(), copy);
    EXPECT_EQ(copy->GetColor(ShaderUtilities::ID_FaceColor), ZE::Color(1, 0, 0, 1));
    EXPECT_EQ(base->GetColor(ShaderUtilities::ID_FaceColor), ZE::Color(1, 1, 1, 1)) << "the base is untouched";
    text->set_outlineWidth(2);
    EXPECT_EQ(text->m_fontMaterial, copy);
    EXPECT_EQ(copy->GetFloat(ShaderUtilities::ID_OutlineWidth), 1);
    EXPECT_EQ(text->get_outlineWidth(), 2);

    // An explicit material: a private copy of it replaces the old one.
    ZE::Material* other = ZE::Material::New(base);
    Keep(ScriptingObjectToObject(other));
    const int32_t copyID = copy->GetInstanceID();
    text->set_fontMaterial(other);
    EXPECT_EQ(::Object::IDToPointerNoLock(copyID), nullptr) << "the old private copy is destroyed";
    ASSERT_NE(text->m_fontMaterial, nullptr);
    EXPECT_NE(text->m_fontMaterial, other);
    EXPECT_EQ(text->m_sharedMaterial, text->m_fontMaterial);
    inLine("SetFontMaterial");
    // A shared material is drawn as it is.
    text->set_fontSharedMaterial(other);
    EXPECT_EQ(text->m_sharedMaterial, other);
    EXPECT_EQ(text->m_baseMaterial, other);
    inLine("SetSharedFontMaterial");
    // A new base material is only logged until a material operation draws it.
    LogCapture log;
    text->set_fontBaseMaterial(base);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(text->m_baseMaterial, base);
    EXPECT_EQ(text->m_uiRenderer->GetMaterial(), other);
    text->ParentMaskStateChanged();
    inLine("ParentMaskStateChanged");
    // Soft masking off drops the private copy: the shader values fall back to the drawn material's.
    text->set_faceColor(ZE::Color32(0, 255, 0, 255));
    ASSERT_NE(text->m_fontMaterial, nullptr);
    text->DisableMasking();
    EXPECT_EQ(text->m_fontMaterial, nullptr);
    EXPECT_EQ(text->m_sharedMaterial, base);
    EXPECT_EQ(text->m_uiRenderer->GetMaterial(), base);
}

TEST_F(GlyphTextCanvas, OverflowMaskingClipsTheTextSoftlyToItsRectangle)
{
    GLYPHTEXT_CANVAS_NEEDS_CONTEXT();
    GlyphTextUI* text = Text("HHHHHHHHHH", nullptr, 100, 60);
    text->set_enableWordWrapping(false);
    ASSERT_TRUE(Draw());
    EXPECT_TRUE(Ink(179, 0, 255, 127).Any()) << "overflowing to the right";
    text->set_OverflowMode(int32_t(TextOverflowModes::Masking));
    text->set_margin(ZE::Vector4(0, 0, 0, 0));
    ASSERT_TRUE(Draw());
    EXPECT_TRUE(text->m_isMaskingEnabled);
    ASSERT_NE(text->m_fontMaterial, nullptr);
    EXPECT_EQ(text->m_sharedMaterial, text->m_fontMaterial);
    EXPECT_TRUE(ShaderUtilities::HasKeyword(text->m_fontMaterial, ShaderUtilities::Keyword_MASK_SOFT));
    EXPECT_EQ(text->m_fontMaterial->GetVector(ShaderUtilities::ID_MaskCoord), ZE::Vector4(0, 0, 50, 30));
    EXPECT_TRUE(Ink(78, 0, 177, 127).Any());
    EXPECT_FALSE(Ink(0, 0, 77, 127).Any());
    EXPECT_FALSE(Ink(179, 0, 255, 127).Any());
    // Softened by the margins: the rectangle shrinks and its edges fade over the softness.
    text->m_fontMaterial->SetFloat(ShaderUtilities::ID_MaskSoftnessX, 10);
    text->set_margin(ZE::Vector4(20, 0, 20, 0));
    ZE::Canvas::SendWillRenderCanvases();
    EXPECT_EQ(text->m_fontMaterial->GetVector(ShaderUtilities::ID_MaskCoord), ZE::Vector4(0, 0, 40, 30));
    // Back to overflow: the private copy goes.
    text->set_OverflowMode(int32_t(TextOverflowModes::Overflow));
    text->set_margin(ZE::Vector4(0, 0, 0, 0));
    ASSERT_TRUE(Draw());
    EXPECT_FALSE(text->m_isMaskingEnabled);
    EXPECT_EQ(text->m_fontMaterial, nullptr);
    EXPECT_TRUE(Ink(179, 0, 255, 127).Any());
}
} // namespace

namespace
{
class GlyphTextCanvasSprites : public GlyphTextCanvas
{
protected:
    SpriteAsset* LoadSprites()
    {
        ::ScriptBehaviour* behaviour = Load<::ScriptBehaviour>(kDefaultSpriteAssetLocalID);
        return behaviour != nullptr ? static_cast<SpriteAsset*>(behaviour->GetInstance()) : nullptr;
    }
    // A text with sprite tags, its manager given the built sprite asset (no resource list here).
    GlyphTextUI* SpriteText(const char* value)
    {
        GlyphTextUI* text;
        {
            LogCapture quiet; // the first pass finds no sprite asset
            text = Text(value);
        }
        EXPECT_NE(text->m_inlineGraphics, nullptr) << "added for the first sprite tag";
        if (text->m_inlineGraphics != nullptr)
        {
            text->m_inlineGraphics->set_spriteAsset(LoadSprites());
            // The canvases' default material is not built here: the pictures get one of their shader.
            text->m_inlineGraphics->get_inlineGraphic()->set_material(Wrap<ZE::Material>(NewUIMaterial()));
        }
        ZE::Canvas::SendWillRenderCanvases();
        return text;
    }
    int ChildVertices(GlyphTextUI* text)
    {
        return CanvasVertexCount(ScriptingObjectToObject(text->m_inlineGraphics->get_canvasRenderer()));
    }
};

TEST_F(GlyphTextCanvasSprites, TwoTagsHandEightVerticesToTheChildAndShowTheSheet)
{
    GLYPHTEXT_CANVAS_NEEDS_CONTEXT();
    ASSERT_NE(LoadSprites(), nullptr);
    EXPECT_EQ(LoadSprites()->spriteInfoList->get_Count(), 2);
    GlyphTextUI* text = SpriteText("H<sprite=0>H<sprite=1>");
    InlineGraphicManager* graphics = text->m_inlineGraphics;
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->m_spriteAsset, LoadSprites());
    EXPECT_EQ(VertexCount(text), 8) << "the glyphs only";
    EXPECT_EQ(ChildVertices(text), 8);
    EXPECT_EQ(text->Core()->m_visibleSpriteCount, 2);
    // The green square sits in the line after the first H, on the sheet's colour.
    ASSERT_TRUE(Draw());
    const GT_CharacterInfo& square = text->Core()->m_textInfo.characterInfo[1];
    EXPECT_EQ(square.type, GT_CharacterType::Sprite);
    const int cx = int(128 + (square.bottomLeft.x + square.topRight.x) / 2);
    const int cy = int(64 + (square.bottomLeft.y + square.topRight.y) / 2);
    const Rgba p = At(cx, cy);
    EXPECT_GT(p.g, 200);
    EXPECT_LT(p.r, 60);
    EXPECT_TRUE(Ink(0, 0, 255, 127, 1).Any());
    // The tags removed: the child's renderer is cleared on the next pass.
    text->set_text(Script::NewString("HH"));
    ZE::Canvas::SendWillRenderCanvases();
    EXPECT_EQ(ChildVertices(text), 0);
}

TEST_F(GlyphTextCanvasSprites, AnIndexPastTheListWarnsAndThreePicturesNeedSixteenVertices)
{
    GlyphTextUI* text = SpriteText("<sprite=0>");
    InlineGraphicManager* graphics = text->m_inlineGraphics;
    ASSERT_NE(graphics, nullptr);
    {
        LogCapture log;
        text->set_text(Script::NewString("a<sprite=2>b"));
        ZE::Canvas::SendWillRenderCanvases();
        ASSERT_GE(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find(InlineGraphicManager::spriteIndexWarning), std::string::npos);
        EXPECT_EQ(text->Core()->m_visibleSpriteCount, 0) << "nothing in its place";
        EXPECT_EQ(VertexCount(text), 8);
    }
    text->set_text(Script::NewString("<sprite=0><sprite=1><sprite=0>"));
    ZE::Canvas::SendWillRenderCanvases();
    EXPECT_EQ(graphics->get_uiVertex()->get_Length(), 16);
    EXPECT_EQ(ChildVertices(text), 12);
    System::Array* buffer = graphics->get_uiVertex();
    text->set_text(Script::NewString("<sprite=0><sprite=1><sprite=0><sprite=1>"));
    ZE::Canvas::SendWillRenderCanvases();
    EXPECT_EQ(graphics->get_uiVertex(), buffer) << "a fourth picture fits";
    // The pictures' quads take their rectangles on the sheet: the square is its left half.
    const ZE::UIVertex* v = buffer->Elements<ZE::UIVertex>();
    EXPECT_EQ(v[0].uv0, ZE::Vector2(0, 0));
    EXPECT_EQ(v[2].uv0, ZE::Vector2(0.5f, 1));
    EXPECT_EQ(v[4].uv0, ZE::Vector2(0.5f, 0));
}
} // namespace
