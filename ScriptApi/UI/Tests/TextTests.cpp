/*
 * Checks a text widget on an overlay canvas: its defaults, what marks it dirty, its scale, pixel
 * snapping, preferred sizes and its answer to a rebuilt font texture. SetUp builds the canvas and
 * the label but leaves the label without a font, so tests that need one assign it themselves and
 * skip when it can't be found. Geometry is seen through a VertexRecorder, a component put on the
 * label while a rebuild runs. Dirty flags are cleared by a forced canvas update, so tests run one
 * before looking for new marks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Text/Font.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/UI/Tests/UIPixelTarget.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"
#include "ScriptApi/UI/Text.h"

namespace
{
namespace UI = ZanthEngine::UI;
using ZanthEngine::TextAnchor;
using ZanthEngine::Vector2;

struct TextFixture : testing::Test
{
    // TearDown runs before the members are destroyed, so the script world is still there while the
    // objects are removed.
    ScriptWorld world;
    std::vector<int> made;
    ZanthEngine::GameObject* root = nullptr;
    UI::Text* text = nullptr;
    ZanthEngine::Font* font = nullptr;

    void SetUp() override
    {
        UITests::InstallUIShaders();
        // The canvas takes its size from the window, so this has to come before the update of its
        // rect below.
        GetRenderManager().SetWindowRect(Rectf(0, 0, 256, 128));
        root = ZanthEngine::GameObject::New("canvas");
        made.push_back(root->GetInstanceID());
        root->AddComponent<ZanthEngine::RectTransform>();
        // An overlay canvas: world-space ones are not snapped to pixels.
        ::Canvas* canvas = ScriptingObjectTo<::Canvas>(root->AddComponent<ZanthEngine::Canvas>());
        canvas->SetRenderMode(0);
        canvas->UpdateCanvasRectTransform(true);
        ZanthEngine::GameObject* element = ZanthEngine::GameObject::New("label");
        auto* rect = element->AddComponent<ZanthEngine::RectTransform>();
        rect->SetParent(root->get_transform(), false);
        rect->set_anchorMin(Vector2(0.5f, 0.5f));
        rect->set_anchorMax(Vector2(0.5f, 0.5f));
        rect->set_sizeDelta(Vector2(200, 50));
        element->AddComponent<ZanthEngine::CanvasRenderer>();
        text = element->AddComponent<UI::Text>();
        font = UITests::DejaVuFont();
    }
    void TearDown() override
    {
        // Ids are kept instead of pointers: an object that is already gone is no longer found by
        // its id and is passed over, where a stored pointer would dangle. The label goes with its
        // parent, the canvas object.
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
    // Forces a full refill and returns a copy of the vertices, so a later rebuild doesn't change
    // an earlier result. The recorder has to be on the label before the update, and it is
    // destroyed at once so that the next call doesn't find two of them.
    std::vector<ZanthEngine::UIVertex> Rebuilt()
    {
        auto* recorder = text->get_gameObject()->AddComponent<UITests::VertexRecorder>();
        text->VSetVerticesDirty();
        ZanthEngine::Canvas::ForceUpdateCanvases();
        ZanthEngine::Object::DestroyImmediate(recorder);
        return UITests::RecordedVertices();
    }
};

TEST_F(TextFixture, DefaultsAndTheNullTextMarkOnlyTheVertices)
{
    EXPECT_EQ(text->get_fontSize(), 14);
    EXPECT_EQ(text->get_resizeTextMinSize(), 10);
    EXPECT_EQ(text->get_resizeTextMaxSize(), 40);
    EXPECT_TRUE(text->get_supportRichText());
    EXPECT_EQ(text->get_lineSpacing(), 1);
    EXPECT_EQ(text->get_alignment(), TextAnchor::UpperLeft);
    EXPECT_EQ(text->get_horizontalOverflow(), ZanthEngine::HorizontalWrapMode::Wrap);
    EXPECT_EQ(text->get_verticalOverflow(), ZanthEngine::VerticalWrapMode::Truncate);
    ASSERT_NE(text->get_text(), nullptr);
    EXPECT_EQ(text->get_text()->get_Length(), 0);

    text->set_text(Script::NewString("shown"));
    // Clears the marks left by the first text, so the flag checked below can come from the null
    // text alone.
    ZanthEngine::Canvas::ForceUpdateCanvases();
    text->set_text(nullptr);
    EXPECT_TRUE(text->m_VertsDirty);
    EXPECT_EQ(text->get_text()->get_Length(), 0);
    ZanthEngine::Canvas::ForceUpdateCanvases();
    text->set_text(nullptr);
    // The text is already empty, so a second null changes nothing and marks nothing.
    EXPECT_FALSE(text->m_VertsDirty);
    text->set_fontSize(14);
    EXPECT_FALSE(text->m_VertsDirty) << "the same size marks nothing";

    // Sizes from a file are kept to 0..300.
    UI::FontData* data = text->m_FontData;
    // Written straight to the fields, past the setters, as loading would do. The limits are
    // applied in OnAfterDeserialize.
    data->m_FontSize = 500;
    data->m_MinSize = -4;
    data->m_MaxSize = 301;
    data->OnAfterDeserialize();
    EXPECT_EQ(data->m_FontSize, 300);
    EXPECT_EQ(data->m_MinSize, 0);
    EXPECT_EQ(data->m_MaxSize, 300);
}

TEST_F(TextFixture, AFixedSizeFontScalesByItsSizeAndTheAnchorPivotsAreTheCorners)
{
    EXPECT_EQ(text->get_pixelsPerUnit(), 1) << "no font: the canvas's scale";
    auto* fixed = static_cast<::Font*>(::Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
    ::Object::AllocateAndAssignInstanceID(fixed);
    made.push_back(fixed->GetInstanceID());
    // Reset comes before the settings, which it might otherwise overwrite.
    fixed->Reset();
    fixed->SetConvertCase(0);
    fixed->SetFontSize(32);
    text->set_font(reinterpret_cast<ZanthEngine::Font*>(ObjectToScriptingObject(fixed)));
    text->set_fontSize(16);
    // A font made at one fixed size is scaled to fit: 32 / 16 = 2 font pixels for each unit.
    EXPECT_EQ(text->get_pixelsPerUnit(), 2);
    const ZanthEngine::TextGenerationSettings settings = text->GetGenerationSettings(Vector2(10, 20));
    EXPECT_EQ(settings.fontSize, 0) << "sizes go only to dynamic fonts";
    EXPECT_EQ(settings.scaleFactor, 2);
    EXPECT_EQ(settings.generationExtents, Vector2(10, 20));
    // Size 0 would make this a division by zero, so the scale falls back to 1.
    text->set_fontSize(0);
    EXPECT_EQ(text->get_pixelsPerUnit(), 1);

    EXPECT_EQ(UI::Text::GetTextAnchorPivot(TextAnchor::UpperRight), Vector2(1, 1));
    EXPECT_EQ(UI::Text::GetTextAnchorPivot(TextAnchor::MiddleCenter), Vector2(0.5f, 0.5f));
    EXPECT_EQ(UI::Text::GetTextAnchorPivot(TextAnchor::LowerLeft), Vector2(0, 0));
    // A value that matches no anchor gets the lower left corner.
    EXPECT_EQ(UI::Text::GetTextAnchorPivot(TextAnchor(12)), Vector2(0, 0));
}

TEST_F(TextFixture, APixelPerfectCanvasMovesTheWholeTextByItsCornersOffset)
{
    if (font == nullptr)
        GTEST_SKIP() << "no DejaVu font";
    text->set_font(font);
    text->set_text(Script::NewString("Ab"));
    text->set_alignment(TextAnchor::LowerRight);
    // A fractional position puts the corner between pixels. Without it snapping would have nothing
    // to move.
    text->get_rectTransform()->set_anchoredPosition(Vector2(0.3f, 0.4f));
    const std::vector<ZanthEngine::UIVertex> plain = Rebuilt();
    // Two letters with four vertices each.
    ASSERT_GE(plain.size(), 8u);
    const ZanthEngine::Rect r = text->get_rectTransform()->get_rect();
    EXPECT_GT(plain[2].position.x, r.get_xMax() - 40) << "right aligned";

    ScriptingObjectTo<::Canvas>(root->GetComponent<ZanthEngine::Canvas>())->SetPixelPerfect(true);
    // The lower right corner, because the text is aligned LowerRight: the anchor decides which
    // corner is snapped.
    const Vector2 corner(r.get_xMax(), r.get_yMin());
    const Vector2 snapped = text->PixelAdjustPoint(corner);
    // If the two were equal, the loop below would pass without proving anything.
    ASSERT_NE(snapped, corner);
    const std::vector<ZanthEngine::UIVertex> moved = Rebuilt();
    ASSERT_EQ(moved.size(), plain.size());
    // Every vertex must move by the same offset. Snapping each one by itself would change the
    // shapes and spacing of the letters.
    for (size_t i = 0; i < moved.size(); ++i)
    {
        EXPECT_NEAR(moved[i].position.x - plain[i].position.x, snapped.x - corner.x, 1e-4f) << i;
        EXPECT_NEAR(moved[i].position.y - plain[i].position.y, snapped.y - corner.y, 1e-4f) << i;
    }
}

TEST_F(TextFixture, PreferredHeightWrapsAtTheRectsWidthAndWidthIsUnconstrained)
{
    if (font == nullptr)
        GTEST_SKIP() << "no DejaVu font";
    text->set_font(font);
    text->set_text(Script::NewString("one two three four five six"));
    const float width = text->get_preferredWidth();
    // Measured at the label's first width of 200, as the reference for the wrapped height.
    const float oneLine = text->get_preferredHeight();
    EXPECT_GT(width, 100);
    // At 60 wide the words need more than two lines, while the preferred width ignores the rect
    // and stays the same.
    text->get_rectTransform()->set_sizeDelta(Vector2(60, 50));
    EXPECT_FLOAT_EQ(text->get_preferredWidth(), width);
    EXPECT_GT(text->get_preferredHeight(), 2 * oneLine);
    EXPECT_EQ(text->VMainTexture(), font->get_material()->get_mainTexture());

    // The layout generator's queries leave the drawn result alone.
    Rebuilt();
    // Drawing and layout each have a generator of their own. With a shared one, a size query would
    // replace the result that the drawn vertices came from.
    ZanthEngine::TextGenerator* drawing = text->get_cachedTextGenerator();
    ASSERT_TRUE(drawing->m_HasGenerated);
    text->get_preferredWidth();
    EXPECT_TRUE(drawing->m_HasGenerated);
    EXPECT_NE(drawing, text->get_cachedTextGeneratorForLayout());
}

TEST_F(TextFixture, AFontTextureRebuildDirtiesTrackedTextsOrRebuildsThemDuringTheRegistrysUpdate)
{
    if (font == nullptr)
        GTEST_SKIP() << "no DejaVu font";
    text->set_font(font);
    text->set_text(Script::NewString("Ab"));
    ZanthEngine::Canvas::ForceUpdateCanvases();
    // Without this check, the marks expected below could be left over from setting the font and
    // text.
    ASSERT_FALSE(text->m_VertsDirty);

    // Outside the registry's update: fully dirty.
    ZanthEngine::Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_TRUE(text->m_VertsDirty);
    // The material is marked along with the vertices, since both depend on the font's texture.
    EXPECT_TRUE(text->m_MaterialDirty);
    ZanthEngine::Canvas::ForceUpdateCanvases();

    // During it: the geometry is made again at once.
    auto* recorder = text->get_gameObject()->AddComponent<UITests::VertexRecorder>();
    // The recorded list is shared by all recorders, so it is emptied to count just the rebuild
    // below.
    UITests::RecordedVertices().clear();
    UI::CanvasUpdateRegistry* registry = UI::CanvasUpdateRegistry::get_instance();
    // Set by hand to stand for a rebuild in the middle of the registry's update, and taken back
    // right after the call so that later steps see the normal state.
    registry->m_PerformingGraphicUpdate = true;
    ZanthEngine::Font::InvokeTextureRebuilt_Internal(font);
    registry->m_PerformingGraphicUpdate = false;
    EXPECT_EQ(int(UITests::RecordedVertices().size()), text->get_cachedTextGenerator()->get_vertexCount());
    EXPECT_GE(UITests::RecordedVertices().size(), 8u);
    // The geometry has already been made, so no work is left over for the next update.
    EXPECT_FALSE(text->m_VertsDirty);

    // Inside its own fill the call is ignored: the generator keeps its result.
    text->m_DisableFontTextureChangedCallback = true;
    text->FontTextureChanged();
    text->m_DisableFontTextureChangedCallback = false;
    // Had the call been handled, the generator would have been invalidated and would no longer
    // report a result.
    EXPECT_TRUE(text->get_cachedTextGenerator()->m_HasGenerated);
    ZanthEngine::Object::DestroyImmediate(recorder);

    // A disabled text is no longer told.
    text->set_enabled(false);
    ZanthEngine::Font::InvokeTextureRebuilt_Internal(font);
    // The same sign as above: a result still in place means the rebuild didn't reach the disabled
    // text.
    EXPECT_TRUE(text->get_cachedTextGenerator()->m_HasGenerated);
}
} // namespace
