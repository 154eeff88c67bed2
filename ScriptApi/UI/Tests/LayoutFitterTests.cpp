/*
 * Checks how layout elements, a content size fitter and an aspect ratio fitter arrive at a rect's
 * size. The fixture makes bare rects, with no canvas of their own, and Layout queues a rebuild for
 * a root and runs it at once. Sizes are then read from the rect, or asked of LayoutUtility where
 * no rebuild is needed. The last test joins these parts to real text and an image, which need a
 * renderer and more includes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/UI/LayoutFitters.h"
#include "ScriptApi/UI/LayoutGroup.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"

namespace
{
namespace UI = ZanthEngine::UI;
using ZanthEngine::RectTransform;
using ZanthEngine::Vector2;

struct LayoutFitterFixture : testing::Test
{
    ScriptWorld world;
    // Holds rects without a parent, and the texture and sprite of the last test. Child rects are
    // left out because they are destroyed with their parent.
    std::vector<int> made;

    RectTransform* Rect(float w, float h, RectTransform* parent = nullptr)
    {
        ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New("fitted");
        RectTransform* rect = gameObject->AddComponent<RectTransform>();
        if (parent != nullptr)
            rect->SetParent(parent, false);
        else
            made.push_back(gameObject->GetInstanceID());
        rect->set_sizeDelta(Vector2(w, h));
        return rect;
    }
    template<class T>
    static T* Add(RectTransform* rect)
    {
        return rect->get_gameObject()->AddComponent<T>();
    }
    static void Layout(RectTransform* root)
    {
        // The mark puts the root in the rebuild queue and the canvas update works the queue off;
        // the update alone would have nothing to do for an unmarked root.
        UI::LayoutRebuilder::MarkLayoutForRebuild(root);
        ZanthEngine::Canvas::ForceUpdateCanvases();
    }
    void TearDown() override
    {
        // Runs rebuilds that are still queued while their rects exist, before the loop destroys
        // them.
        ZanthEngine::Canvas::ForceUpdateCanvases();
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
};

TEST_F(LayoutFitterFixture, LayoutElementOverridesOnlyTheSizesItSets)
{
    RectTransform* rect = Rect(10, 10);
    auto* content = Add<UITests::SizedLayoutElement>(rect); // priority 1 as well
    content->m_PreferredWidth = 64;
    // Leaves a preferred width of 64 as the one width this component offers.
    content->m_MinWidth = content->m_FlexibleWidth = -1;
    auto* element = Add<UI::LayoutElement>(rect);
    EXPECT_FLOAT_EQ(UI::LayoutUtility::GetPreferredWidth(rect), 64); // unset (-1) values do not count
    element->set_preferredWidth(200);
    // Both components have the same priority, so the larger value counts: 200 over 64.
    EXPECT_FLOAT_EQ(UI::LayoutUtility::GetPreferredWidth(rect), 200);
    element->set_minWidth(300);
    // The preferred width is 200, but a minimum of 300 lifts the answer to 300.
    EXPECT_FLOAT_EQ(UI::LayoutUtility::GetPreferredWidth(rect), 300); // never below min
    EXPECT_FLOAT_EQ(element->get_minHeight(), -1);
}

TEST_F(LayoutFitterFixture, ContentSizeFitterTakesTheContentsSizeOnItsFittedAxesOnly)
{
    RectTransform* root = Rect(10, 77);
    auto* group = Add<UI::HorizontalLayoutGroup>(root);
    group->set_spacing(10);
    for (int i = 0; i < 2; ++i)
    {
        // The children start at 0 x 0, so the widths can come from their layout elements alone.
        auto* e = Add<UI::LayoutElement>(Rect(0, 0, root));
        e->set_minWidth(30);
        e->set_preferredWidth(50);
    }
    auto* fitter = Add<UI::ContentSizeFitter>(root);
    fitter->set_horizontalFit(UI::ContentSizeFitter::PreferredSize);
    Layout(root);
    // Two preferred widths of 50 and one spacing of 10.
    EXPECT_FLOAT_EQ(root->get_rect().get_width(), 110);
    EXPECT_FLOAT_EQ(root->get_rect().get_height(), 77); // unconstrained: untouched
    fitter->set_horizontalFit(UI::ContentSizeFitter::MinSize);
    // No mark is needed this time, since changing the fit queues the rebuild itself. The minimum
    // is 30 + 30 + 10 = 70.
    ZanthEngine::Canvas::ForceUpdateCanvases();
    EXPECT_FLOAT_EQ(root->get_rect().get_width(), 70);
}

TEST_F(LayoutFitterFixture, AspectRatioFitterModes)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        float ratio;
        float width, height; // expected
    };
    // The parent is 400 x 300. At ratio 2, fitting takes the full width and 400 / 2 = 200 of
    // height, while enveloping takes the full height and 300 * 2 = 600 of width. The controlled
    // modes start from 120 x 100: 100 * 0.5 = 50 wide, or 120 / 4 = 30 high. The ignored ratios
    // leave 120 x 100.
    const Case cases[] = {
        {"fit in parent", UI::AspectRatioFitter::FitInParent, 2, 400, 200},
        {"envelope parent", UI::AspectRatioFitter::EnvelopeParent, 2, 600, 300},
        {"height controls width", UI::AspectRatioFitter::HeightControlsWidth, 0.5f, 50, 100},
        {"width controls height", UI::AspectRatioFitter::WidthControlsHeight, 4, 120, 30},
        {"a zero ratio is ignored", UI::AspectRatioFitter::FitInParent, 0, 120, 100},
        {"a negative ratio is ignored", UI::AspectRatioFitter::WidthControlsHeight, -2, 120, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New rects for each case, as a fitter changes the rect it sits on and the next case must
        // start from 120 x 100.
        RectTransform* parent = Rect(400, 300);
        RectTransform* rect = Rect(120, 100, parent);
        auto* fitter = Add<UI::AspectRatioFitter>(rect);
        // The ratio comes first, so the size applied with the mode already uses it.
        fitter->set_aspectRatio(c.ratio);
        fitter->set_aspectMode(c.mode); // applied at once
        EXPECT_FLOAT_EQ(rect->get_rect().get_width(), c.width);
        EXPECT_FLOAT_EQ(rect->get_rect().get_height(), c.height);
    }
}
} // namespace

#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/Tests/UIPixelTarget.h"
#include "ScriptApi/UI/Text.h"

namespace
{
TEST_F(LayoutFitterFixture, AFitterTakesTheHeightOfWrappedTextAndAnElementOverridesAnImagesSize)
{
    ZanthEngine::Font* font = UITests::DejaVuFont();
    if (font == nullptr)
        GTEST_SKIP() << "no DejaVu font";
    // A text 100 wide whose words wrap over several lines: the fitter makes the rect as tall as they are.
    RectTransform* rect = Rect(100, 10);
    Add<ZanthEngine::CanvasRenderer>(rect);
    auto* text = Add<UI::Text>(rect);
    text->set_font(font);
    text->set_fontSize(16);
    text->set_text(Script::NewString("one two three four five six seven"));
    auto* fitter = Add<UI::ContentSizeFitter>(rect);
    fitter->set_verticalFit(UI::ContentSizeFitter::PreferredSize);
    Layout(rect);
    // The font size stands in for a line's height; the check asks for more than two of them.
    const float oneLine = 16;
    EXPECT_GT(rect->get_rect().get_height(), 2 * oneLine) << "wrapped over several lines";
    // The exact height depends on the font, so it is compared with what the text itself asks for
    // at this width.
    EXPECT_FLOAT_EQ(rect->get_rect().get_height(), text->get_preferredHeight());
    EXPECT_FLOAT_EQ(rect->get_rect().get_width(), 100) << "the width is not fitted";

    // An image tells its sprite's size; a layout element set on it wins where it sets a value.
    RectTransform* picture = Rect(10, 10);
    Add<ZanthEngine::CanvasRenderer>(picture);
    auto* image = Add<UI::Image>(picture);
    ZanthEngine::Texture2D* texture = ZanthEngine::Texture2D::New(40, 20);
    // Textures and sprites hang on no rect, so each needs its own entry to be destroyed.
    made.push_back(texture->GetInstanceID());
    ZanthEngine::Rect area(0, 0, 40, 20);
    Vector2 pivot(0.5f, 0.5f);
    ZanthEngine::Vector4 border(0, 0, 0, 0);
    // At 100 pixels per unit the 40 x 20 pixels are reported as 40 x 20 units.
    ZanthEngine::Sprite* sprite = ZanthEngine::Sprite::INTERNAL_CALL_Create(texture, area, pivot, 100, 0,
                                                                            ZanthEngine::SpriteMeshType::FullRect, border);
    made.push_back(sprite->GetInstanceID());
    image->set_sprite(sprite);
    EXPECT_FLOAT_EQ(UI::LayoutUtility::GetPreferredWidth(picture), 40);
    auto* element = Add<UI::LayoutElement>(picture);
    // Sets the width alone. The height stays at -1, which counts as no answer, so the image's 20
    // still comes through.
    element->set_preferredWidth(64);
    EXPECT_FLOAT_EQ(UI::LayoutUtility::GetPreferredWidth(picture), 64);
    EXPECT_FLOAT_EQ(UI::LayoutUtility::GetPreferredHeight(picture), 20) << "unset on the element: the image's";
}
} // namespace
