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
#include "Runtime/Foundation/Testing/LogCapture.h"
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
