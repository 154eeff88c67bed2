/*
 * Runs the canvas scaler against a screen of known size. The fixture builds a fresh canvas and
 * scaler on request, a test sets the mode and inputs, and an explicit Update call computes the
 * factor and writes it to the canvas, where it is read back. The fixture's canvas pointer follows
 * the latest object made, so it belongs to the scaler returned last.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/UI/CanvasScaler.h"

namespace
{
namespace UI = ZanthEngine::UI;
using ZanthEngine::Vector2;

struct CanvasScalerFixture : testing::Test
{
    ScriptWorld world;
    std::vector<int> made;
    ZanthEngine::Canvas* canvas = nullptr;

    // Sets the screen size first, as the scaler's result depends on it, then repoints canvas at
    // the new object. Canvases from earlier calls live on until TearDown.
    UI::CanvasScaler* Scaler(int width, int height)
    {
        if (GetScreenManagerPtr() == nullptr)
            InitScreenManager();
        GetScreenManagerPtr()->SetWidthHeight(width, height);
        ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New("scaled");
        made.push_back(gameObject->GetInstanceID());
        gameObject->AddComponent<ZanthEngine::RectTransform>();
        canvas = gameObject->AddComponent<ZanthEngine::Canvas>();
        ScriptingObjectToOrThrow<::Canvas>(canvas)->SetRenderMode(0); // screen-space overlay
        return gameObject->AddComponent<UI::CanvasScaler>();
    }
    void TearDown() override
    {
        // Ids are kept rather than pointers, so an object that is already gone looks up as null
        // and is skipped.
        for (int id : made)
            if (::Object* object = ::Object::IDToPointerNoLock(id))
                DestroyObjectImmediate(object);
    }
};

TEST_F(CanvasScalerFixture, ScaleWithScreenSize)
{
    struct Case
    {
        const char* name;
        int32_t match;
        float weight;
        Vector2 reference;
        float expected;
    };
    // On a 1600 x 600 screen the 800 x 600 reference gives axis ratios of 2 and 1. The blend is
    // logarithmic: halfway is 2 to the power 0.5, about 1.414, not the mean 1.5. Expand takes the
    // smaller ratio, Shrink the larger. Without the clamp a weight of 3 would extrapolate to 0.25.
    const Case cases[] = {
        {"blend halfway", UI::CanvasScaler::MatchWidthOrHeight, 0.5f, {800, 600}, 1.41421356f},
        {"match width", UI::CanvasScaler::MatchWidthOrHeight, 0, {800, 600}, 2},
        {"match height", UI::CanvasScaler::MatchWidthOrHeight, 1, {800, 600}, 1},
        {"the weight is clamped", UI::CanvasScaler::MatchWidthOrHeight, 3, {800, 600}, 1},
        {"expand", UI::CanvasScaler::Expand, 0, {800, 600}, 1},
        {"shrink", UI::CanvasScaler::Shrink, 0, {800, 600}, 2},
        // No usable scale: the canvas keeps the last value written (3 below).
        {"a zero reference axis", UI::CanvasScaler::MatchWidthOrHeight, 0.5f, {0, 600}, 3},
        {"an unknown match mode", 7, 0, {800, 600}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UI::CanvasScaler* scaler = Scaler(1600, 600);
        // None of the computed cases yields 3, so a canvas that still holds it was left untouched
        // by the second Update.
        scaler->set_scaleFactor(3);
        scaler->Update();
        ASSERT_FLOAT_EQ(canvas->get_scaleFactor(), 3);
        scaler->set_uiScaleMode(UI::CanvasScaler::ScaleWithScreenSize);
        scaler->set_screenMatchMode(c.match);
        scaler->set_matchWidthOrHeight(c.weight);
        scaler->set_referenceResolution(c.reference);
        scaler->Update();
        EXPECT_NEAR(canvas->get_scaleFactor(), c.expected, 1e-4);
    }
}

TEST_F(CanvasScalerFixture, ConstantPhysicalSizeFallsBackToTheDefaultDpi)
{
    UI::CanvasScaler* scaler = Scaler(640, 480); // this screen reports an unknown (negative) DPI
    scaler->set_uiScaleMode(UI::CanvasScaler::ConstantPhysicalSize);
    scaler->set_physicalUnit(UI::CanvasScaler::Inches);
    scaler->Update();
    // At 96 dots per inch the factor is 96 for inches and 96 / 72 = 1.333 for points. The
    // reference pixels per unit go the other way: 100 x 72 / 96 = 75 for points.
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 96);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 100.0f / 96);
    scaler->set_physicalUnit(UI::CanvasScaler::Points);
    scaler->Update();
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 96.0f / 72);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 75);
}

TEST_F(CanvasScalerFixture, WritesOnlyChangesAndDisablingRestoresTheCanvas)
{
    UI::CanvasScaler* scaler = Scaler(640, 480);
    scaler->set_scaleFactor(2);
    scaler->Update();
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 2);
    // A value set on the canvas behind the scaler's back stays while the result does not change.
    canvas->set_scaleFactor(5);
    scaler->Update();
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 5);
    // A world-space canvas gets the dynamic pixels per unit whatever the mode.
    ScriptingObjectToOrThrow<::Canvas>(canvas)->SetRenderMode(2);
    scaler->set_dynamicPixelsPerUnit(4);
    scaler->Update();
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 4);
    // Disabling alone restores 1 and 100; no Update follows.
    scaler->set_enabled(false);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 1);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 100);
}
} // namespace
