// The small UI behaviours: the tip coin's fall, bounces and rest, letter spacing over a text's
// glyph quads, the spinning image and the instance-id lookup.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Game/Corlith/Services/SmallBehaviours.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/TextApi.h"
#include "ScriptApi/UI/Graphic.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/Text.h"
#include "ScriptApi/UIApi.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// Relies on NewUIObject giving its objects a RectTransform as their transform.
ZE::RectTransform* CoinRectOf(ZE::GameObject* object) { return Script::As<ZE::RectTransform>(object->get_transform()); }

// Wires a coin, its shadow and its image by hand, so a test can drive the fall through Step
// without running frames.
struct CoinScene
{
    CoinScene()
    {
        ZE::GameObject* canvas = host.MakeCanvas();
        ZE::GameObject* coinObject = NewUIObject("Coin", canvas);
        ZE::GameObject* shadow = NewUIObject("Shadow", canvas);
        coin = coinObject->AddComponent<TipCoin>();
        coin->rectTransform = CoinRectOf(coinObject);
        coin->shadowRectTransform = CoinRectOf(shadow);
        coin->coinImage = coinObject->AddComponent<ZE::UI::Image>();
        // Called directly once the references are set, which lets a test read the shadow's
        // starting scale before any step.
        coin->Start();
    }
    float ShadowScale() const { return coin->shadowRectTransform->get_localScale().x; }
    SceneHost host;
    TipCoin* coin;
};

// A text object with letter spacing, and a list of `glyphs` quads all at x = 0.
struct SpacedText
{
    SpacedText(const char* content, ZE::TextAnchor alignment, float spacing)
    {
        ZE::GameObject* object = NewUIObject("Spaced", host.MakeCanvas());
        text = object->AddComponent<ZE::UI::Text>();
        text->set_text(Script::NewString(content));
        // With spacing 10 this size gives a step of 4 units per glyph, as 10 * 40 / 100 = 4. The
        // expected positions below are all multiples of it.
        text->set_fontSize(40);
        text->set_alignment(alignment);
        effect = object->AddComponent<ZE::UI::LetterSpacing>();
        effect->set_spacing(spacing);
    }
    // Runs the effect over four vertices per glyph and returns one x per glyph. The quads start at
    // x = 0, so each result is the distance that glyph was moved. The glyph count may be smaller
    // than the text's length.
    std::vector<float> Spaced(int glyphs)
    {
        ZE::UI::VertexList* verts = ZE::UI::Graphic::GetVbo();
        for (int i = 0; i < 4 * glyphs; ++i)
            verts->Add(ZE::UI::SimpleVert());
        effect->ModifyVertices(verts);
        std::vector<float> xs;
        for (int g = 0; g < glyphs; ++g)
        {
            // The other three corners must match the first, or the glyph would be stretched and
            // not moved.
            for (int v = 1; v < 4; ++v)
                EXPECT_EQ(verts->get_Item(4 * g + v).position.x, verts->get_Item(4 * g).position.x) << "one quad, one move";
            xs.push_back(verts->get_Item(4 * g).position.x);
        }
        // The list is handed back only after the positions have been copied out of it.
        ZE::UI::Graphic::ReleaseVbo(verts);
        return xs;
    }
    SceneHost host;
    ZE::UI::Text* text;
    ZE::UI::LetterSpacing* effect;
};
} // namespace

TEST(TipCoin, FallsBouncesWithFifteenPercentWhileHardAndThenRests)
{
    CoinScene scene;
    TipCoin& coin = *scene.coin;
    EXPECT_FLOAT_EQ(scene.ShadowScale(), 0.0f) << "from height 150 up the shadow is gone";
    // Some sideways speed, so that the check at rest proves the drift has stopped too.
    coin.xSpeed = 1;
    coin.ySpeed = -10;
    int hardLandings = 0;
    float lastImpact = 0;
    // There is no early exit, so the checks after the loop also show that a coin at rest stays
    // there for the remaining ticks.
    for (int tick = 0; tick < 2000; ++tick)
    {
        const float before = coin.height;
        // Step applies gravity before it moves the coin, so the speed at impact is the old speed
        // less gravity and has to be worked out before the call.
        const float speed = coin.ySpeed - coin.gravity;
        const int frameBefore = coin.frame;
        coin.Step(1);
        // A hard landing goes from above the floor onto it and leaves with upward speed. A soft
        // one ends with speed 0 and is not counted.
        if (before > 0 && coin.height == 0 && coin.ySpeed > 0)
        {
            ++hardLandings;
            EXPECT_GT(std::fabs(speed), 5.0f);
            // An impact at -20 would leave the coin rising at 3.
            EXPECT_NEAR(coin.ySpeed, -0.15f * speed, 1e-4f) << "bounce at landing " << hardLandings;
            EXPECT_EQ(coin.frame, 1);
            // From the second hard landing on, the frame must still be 1 from the bounce before.
            if (hardLandings > 1)
            {
                EXPECT_EQ(frameBefore, 1);
            }
            lastImpact = speed;
        }
    }
    // Without at least one landing the checks inside the loop would never have run.
    EXPECT_GE(hardLandings, 1);
    EXPECT_NE(lastImpact, 0.0f);
    EXPECT_EQ(coin.height, 0.0f);
    EXPECT_EQ(coin.ySpeed, 0.0f);
    EXPECT_FLOAT_EQ(scene.ShadowScale(), 1.5f) << "full size on the floor";
    // at rest nothing moves, sideways included
    const ZE::Vector2 rest = coin.rectTransform->get_anchoredPosition();
    coin.Step(1);
    coin.Step(1);
    EXPECT_EQ(coin.rectTransform->get_anchoredPosition().x, rest.x);
    EXPECT_EQ(coin.rectTransform->get_anchoredPosition().y, rest.y);
}

TEST(LetterSpacing, MovesEachGlyphByItsPlaceOnTheLineAndTheAlignment)
{
    {
        // The middle glyph stays put and the others spread around it: the first moves by (0 - 2) *
        // 4 = -8.
        SpacedText centred("abcde", ZE::TextAnchor::MiddleCenter, 10);
        EXPECT_EQ(centred.Spaced(5), (std::vector<float>{-8, -4, 0, 4, 8}));
    }
    {
        SpacedText left("abcde", ZE::TextAnchor::UpperLeft, 10);
        EXPECT_EQ(left.Spaced(5), (std::vector<float>{0, 4, 8, 12, 16}));
        // Right alignment keeps the last glyph in place, so the first of three moves by (0 - 2) *
        // 4 = -8.
        SpacedText right("abc", ZE::TextAnchor::LowerRight, 10);
        EXPECT_EQ(right.Spaced(3), (std::vector<float>{-8, -4, 0}));
    }
    {
        // the second line counts its glyphs after the first line's line feed
        SpacedText lines("ab\ncde", ZE::TextAnchor::UpperLeft, 10);
        // The line feed has a quad of its own, the third, which stays at 0. The letter c is the
        // fourth quad but the first glyph of its line, so it starts again from 0.
        EXPECT_EQ(lines.Spaced(6), (std::vector<float>{0, 4, 0, 0, 4, 8}));
    }
    {
        // a text cut by its rectangle is spaced up to its last whole glyph
        SpacedText cut("abcde", ZE::TextAnchor::UpperLeft, 10);
        // Only 12 vertices exist for five characters, so the effect has to stop at the end of the
        // vertex list and not at the end of the text.
        EXPECT_EQ(cut.Spaced(3), (std::vector<float>{0, 4, 8}));
    }
    {
        SceneHost host;
        ZE::GameObject* bare = NewUIObject("Bare", host.MakeCanvas());
        ZE::UI::LetterSpacing* effect = bare->AddComponent<ZE::UI::LetterSpacing>();
        effect->set_spacing(10);
        // Has to exist before ModifyVertices runs to catch the message about the absent Text
        // component.
        LogCapture logs;
        ZE::UI::VertexList* verts = ZE::UI::Graphic::GetVbo();
        verts->Add(ZE::UI::SimpleVert());
        effect->ModifyVertices(verts);
        EXPECT_TRUE(logs.Contains("no UI text"));
        ZE::UI::Graphic::ReleaseVbo(verts);
    }
}

TEST(SmallBehaviours, ASpinTurnsClockwiseAndTheLookupFindsByInstanceId)
{
    SceneHost host;
    ZE::GameObject* canvas = host.MakeCanvas();
    ZE::GameObject* wheel = NewUIObject("Wheel", canvas);
    ImageSpin* spin = wheel->AddComponent<ImageSpin>();
    spin->image = CoinRectOf(wheel);
    host.Frames(6);
    const ZE::Quaternion turned = wheel->get_transform()->get_localRotation();
    // The spin is 350 degrees per second, and a negative angle about z turns clockwise. Taking the
    // frame time from the host keeps the expected angle tied to the time that really passed.
    const ZE::Quaternion expected = ZE::Quaternion::Euler(0, 0, -350.0f * 6 * host.FrameTime());
    // A turn about z alone leaves x and y at 0, so z and w describe it fully.
    EXPECT_NEAR(turned.z, expected.z, 1e-3f) << "clockwise on screen";
    EXPECT_NEAR(turned.w, expected.w, 1e-3f);

    ZE::GameObject* a = NewUIObject("A", canvas);
    ZE::GameObject* b = NewUIObject("B", canvas);
    // Leaves b out on purpose: wheel is found at index 1, and an object not in the list gives -1.
    const std::vector<ZE::GameObject*> list{a, wheel};
    EXPECT_EQ(GlyphKit_ExtensionMethods::FindInstanceID(list, wheel), 1);
    EXPECT_EQ(GlyphKit_ExtensionMethods::FindInstanceID(list, b), -1);
}
