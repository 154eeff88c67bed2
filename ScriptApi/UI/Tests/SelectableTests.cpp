/*
 * Checks how a button turns pointer, submit and move events into a selection state, and how that
 * state reaches the screen as a tint, a sprite or an animator trigger. Touches sent through Frame
 * take the whole path from event system to widget, while ExecuteEvents and direct handler calls
 * skip the pointer's hit test. Clicks are read from the script log, tints from DrawnColor or
 * rendered pixels. Fades advance with frames of 0.05 s, so a colour is compared after enough
 * frames for the fade to end. Other tests cover canvas groups, navigation between widgets and the
 * geometry of a rect's edge.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Testing/AnimatorTestAssets.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "ScriptApi/EventSystems/ExecuteEvents.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Graphic.h"
#include "ScriptApi/UI/Selectable.h"
#include "ScriptApi/UI/Tests/UIPixelTarget.h"
#include "ScriptApi/UI/Tests/WidgetFixture.h"

namespace
{
namespace UI = ZanthEngine::UI;
namespace ES = ZanthEngine::EventSystems;
using ZanthEngine::Color;
using ZanthEngine::Vector2;
using ZanthEngine::Vector3;
using Log = std::vector<std::string>;

// The tolerance is far below one step of an 8-bit channel (1 / 255 is about 0.004), so a tint that
// is off by one step fails.
void ExpectColor(Color actual, Color expected, const char* what)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-4f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-4f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-4f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-4f) << what;
}

// The expected default tints, as fractions of 255. The graphic is drawn white, so the tint is also
// the colour seen on screen.
const Color kPressedGrey(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1);
const Color kHighlightGrey(245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1);

struct SelectableFixture : UITests::WidgetFixture
{
    // A button of 60 x 40 at the canvas's centre (screen 98..158 x 44..84), its click logged.
    UI::Button* MakeButton(const char* name, float x = 0, float y = 0)
    {
        // x and y are offsets from the canvas's centre. The name serves twice, for the object and
        // as the prefix of its log entries, so "ok" logs "ok:click".
        UITests::PlainGraphic* graphic = Element(name, x, y, 60, 40);
        auto* button = Add<UI::Button>(graphic->get_gameObject());
        button->get_onClick()->AddListener(
            ZanthEngine::Events::MakeAction<ZanthEngine::Events::ZanthAction>(Listener(name), "OnClick"));
        return button;
    }
};

TEST_F(SelectableFixture, ATapTintsThePressedGreyAndClicksOnceOnRelease)
{
    // The target has the canvas's size, so a screen position in the touches is also a pixel
    // position.
    UITests::UIPixelTarget pixels{256, 128};
    ASSERT_TRUE(pixels.Ready());
    UITests::InstallUIShaders();
    // Renders afresh at each call, so it shows the tint of that moment. Red alone is enough,
    // because the expected tints are greys.
    auto drawnGrey = [&] {
        pixels.Render();
        return int(pixels.At(128, 64).r);
    };
    UI::Button* button = MakeButton("ok");
    EXPECT_EQ(button->get_targetGraphic(), button->GetComponent<UI::Graphic>()) << "found on its own object";
    const UI::ColorBlock colors = button->get_colors();
    ExpectColor(colors.m_HighlightedColor, kHighlightGrey, "default highlight");
    EXPECT_NEAR(colors.m_DisabledColor.a, 128 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(colors.m_FadeDuration, 0.1f);

    // The log stays empty on the press: the click belongs to the release.
    EXPECT_TRUE(Frame({At(0, kTouchBegan, 128, 64)}).empty());
    EXPECT_EQ(button->get_currentSelectionState(), UI::Selectable::Pressed);
    EXPECT_EQ(system->get_currentSelectedGameObject(), button->get_gameObject()) << "a press selects it";
    // The touch has to be sent again in each frame to stay down. These two frames of 0.05 s
    // complete the fade of 0.1 s.
    Frame({At(0, kTouchStationary, 128, 64)});
    Frame({At(0, kTouchStationary, 128, 64)}); // 0.1 s of fade
    ExpectColor(DrawnColor(button->get_targetGraphic()), kPressedGrey, "held");
    EXPECT_NEAR(drawnGrey(), 200, 1) << "pressed in the pixels";
    EXPECT_EQ(pixels.At(20, 20).r, 0) << "outside the button";

    EXPECT_EQ(Frame({At(0, kTouchEnded, 128, 64)}), (Log{"ok:click"}));
    // The touch ends, the pointer leaves; still selected, so highlighted.
    EXPECT_EQ(button->get_currentSelectionState(), UI::Selectable::Highlighted);
    // Two more frames complete the second fade, from the pressed to the highlighted grey.
    Frame();
    Frame();
    ExpectColor(DrawnColor(button->get_targetGraphic()), kHighlightGrey, "released and selected");
    EXPECT_NEAR(drawnGrey(), 245, 1) << "highlighted in the pixels";
    EXPECT_TRUE(Frame().empty()) << "one click only";
}

TEST_F(SelectableFixture, PressedThenDraggedOffIsHighlightedNotPressed)
{
    UI::Button* button = MakeButton("ok");
    Frame({At(0, kTouchBegan, 128, 64)});
    // (20, 10) lies outside the button's 98..158 x 44..84. The press is still held by the button,
    // but with the pointer outside it counts as highlighted.
    Frame({At(0, kTouchMoved, 20, 10)});
    EXPECT_FALSE(button->get_isPointerInside());
    EXPECT_TRUE(button->get_isPointerDown());
    EXPECT_EQ(button->get_currentSelectionState(), UI::Selectable::Highlighted);
    EXPECT_TRUE(Frame({At(0, kTouchEnded, 20, 10)}).empty()) << "released off the button: no click";
}

TEST_F(SelectableFixture, TheRightButtonChangesNothing)
{
    UI::Button* button = MakeButton("ok");
    auto* data = ES::PointerEventData::New(system);
    data->button = ES::kButtonRight;
    // With the press target filled in and both handlers called directly, the button number is what
    // is left to stop the press and the click.
    data->set_pointerPress(button->get_gameObject());
    ES::ExecuteEvents::Execute(button->get_gameObject(), data, ES::ExecuteEvents::pointerDownHandler);
    ES::ExecuteEvents::Execute(button->get_gameObject(), data, ES::ExecuteEvents::pointerClickHandler);
    EXPECT_FALSE(button->get_isPointerDown());
    EXPECT_EQ(system->get_currentSelectedGameObject(), nullptr);
    EXPECT_EQ(button->get_currentSelectionState(), UI::Selectable::Normal);
    EXPECT_TRUE(Frame().empty()) << "no click";
}

TEST_F(SelectableFixture, ASubmitClicksThenFlashesPressedForTheFadeDurationOfUnscaledTime)
{
    UI::Button* button = MakeButton("ok");
    UI::Graphic* graphic = button->get_targetGraphic();
    // At scale 0 the scaled time stands still, so a flash or fade measured by it would never
    // finish.
    world.time->SetTimeScale(0); // paused: the flash still ends
    ScriptLog().clear();
    ES::ExecuteEvents::Execute(button->get_gameObject(), system->get_baseEventDataCache(),
                               ES::ExecuteEvents::submitHandler);
    // Read before any frame runs: the click happens inside the submit call and doesn't wait for
    // the flash.
    EXPECT_EQ(ScriptLogOf("ok:"), (Log{"ok:click"}));
    // Two frames reach the full pressed tint, just as the flash's own 0.1 s runs out.
    Frame();
    Frame();
    ExpectColor(DrawnColor(graphic), kPressedGrey, "flashing");
    Frame(); // 0.1 s have passed: back to the computed state, fading
    Frame();
    Frame();
    ExpectColor(DrawnColor(graphic), Color(1, 1, 1, 1), "after the flash");
}

TEST_F(SelectableFixture, NotInteractableShowsDisabledButKeepsTheStoredState)
{
    UI::Button* button = MakeButton("ok");
    UI::Graphic* graphic = button->get_targetGraphic();
    // Calling the handler directly puts the pointer inside without a touch, so no press or
    // selection mixes into the state.
    button->OnPointerEnter(ES::PointerEventData::New(system));
    EXPECT_EQ(button->get_currentSelectionState(), UI::Selectable::Highlighted);
    button->set_interactable(false);
    Frame();
    Frame();
    ExpectColor(DrawnColor(graphic), button->get_colors().m_DisabledColor, "disabled tint");
    // The disabled look is laid over the stored state and does not replace it, so the highlight is
    // there again once the button becomes interactable.
    EXPECT_EQ(button->get_currentSelectionState(), UI::Selectable::Highlighted);

    // A multiplier scales all four channels, alpha included.
    button->set_interactable(true);
    UI::ColorBlock colors = button->get_colors();
    colors.m_HighlightedColor = Color(0.25f, 0.5f, 0.125f, 0.5f);
    colors.m_ColorMultiplier = 2;
    // Without a fade the new tint applies at once, so the check below needs no frame.
    colors.m_FadeDuration = 0;
    button->set_colors(colors);
    // Each channel is doubled: 0.25 to 0.5, 0.5 to 1, 0.125 to 0.25, and alpha 0.5 to 1.
    ExpectColor(DrawnColor(graphic), Color(0.5f, 1, 0.25f, 1), "doubled");
}

TEST_F(SelectableFixture, CanvasGroupsAboveDecideInteractionUntilOneIgnoresItsParents)
{
    // The chain is panel, inner, button. Groups go on the two outer objects, so the button has to
    // look up through its parents to find them.
    ZanthEngine::GameObject* panel = Rect("panel", 0, 0, 200, 100)->get_gameObject();
    ZanthEngine::GameObject* inner = Rect("inner", 0, 0, 200, 100, panel)->get_gameObject();
    UITests::PlainGraphic* graphic = Element("ok", 0, 0, 60, 40, inner);
    auto* button = Add<UI::Button>(graphic->get_gameObject());
    auto* outer = Add<ZanthEngine::CanvasGroup>(panel);
    outer->set_interactable(false);
    EXPECT_FALSE(button->IsInteractable()) << "a group two levels up";
    auto* own = Add<ZanthEngine::CanvasGroup>(inner);
    // The panel's group still forbids interaction, but the walk now ends at inner and never
    // reaches it.
    own->set_ignoreParentGroups(true);
    EXPECT_TRUE(button->IsInteractable()) << "the walk stops at the group ignoring its parents";
    own->set_interactable(false);
    EXPECT_FALSE(button->IsInteractable()) << "that group itself still counts";
}

TEST_F(SelectableFixture, NavigationPicksTheBestDirectionOverDistanceAndHonoursTheModes)
{
    // A centre button, one to the right, one further right and a bit up, one straight up, one below-left.
    UI::Button* centre = MakeButton("centre", 0, 0);
    UI::Button* right = MakeButton("right", 80, 0);
    UI::Button* farRight = MakeButton("far", 160, 20);
    UI::Button* up = MakeButton("up", 0, 50);
    UI::Button* twin = MakeButton("twin", 0, -50);
    // right lies straight ahead at 80, while far is at 160 and 20 off the axis, so right wins on
    // direction as well as distance.
    EXPECT_EQ(centre->FindSelectableOnRight(), right);
    EXPECT_EQ(centre->FindSelectableOnUp(), up);
    EXPECT_EQ(centre->FindSelectableOnLeft(), nullptr) << "sideways (dot 0) or behind is never chosen";
    // Seen from right, far is the one candidate ahead; the others lie behind it.
    EXPECT_EQ(right->FindSelectableOnRight(), farRight);

    // Equal scores: the one enabled first wins.
    UI::Button* down2 = MakeButton("down2", 0, -50);
    // twin and down2 share one place and so one score. twin was made earlier and stands first in
    // the list.
    EXPECT_EQ(centre->FindSelectableOnDown(), twin);
    twin->set_enabled(false);
    EXPECT_EQ(centre->FindSelectableOnDown(), down2) << "disabled ones leave the list";

    // Non-interactable candidates are skipped.
    right->set_interactable(false);
    // With right passed over, far is the next best in that direction.
    EXPECT_EQ(centre->FindSelectableOnRight(), farRight);

    // This is a local value: an edit takes effect when it is handed back through set_navigation.
    UI::Navigation navigation = centre->get_navigation();
    navigation.m_Mode = UI::Navigation::Vertical;
    centre->set_navigation(navigation);
    EXPECT_EQ(centre->FindSelectableOnRight(), nullptr);
    EXPECT_EQ(centre->FindSelectableOnUp(), up);

    // Explicit links are returned as set, even when not interactable; moving there needs it active.
    navigation.m_Mode = UI::Navigation::Explicit;
    // right has been non-interactable and twin disabled since the steps above, which is what the
    // two links are meant to test.
    navigation.m_SelectOnRight = right;
    navigation.m_SelectOnLeft = twin;
    centre->set_navigation(navigation);
    EXPECT_EQ(centre->FindSelectableOnRight(), right);
    // Explicit mode does not fall back to a search: the up link is unset, so the result is null
    // although a button lies above.
    EXPECT_EQ(centre->FindSelectableOnUp(), nullptr);
    // The centre is selected first, so a move that fails shows as an unchanged selection.
    system->SetSelectedGameObject(centre->get_gameObject());
    auto* move = ES::AxisEventData::New(system);
    move->moveDir = ES::kMoveLeft;
    ES::ExecuteEvents::Execute(centre->get_gameObject(), move, ES::ExecuteEvents::moveHandler);
    EXPECT_EQ(system->get_currentSelectedGameObject(), centre->get_gameObject()) << "the link is inactive";
    move->moveDir = ES::kMoveRight;
    ES::ExecuteEvents::Execute(centre->get_gameObject(), move, ES::ExecuteEvents::moveHandler);
    // Not being interactable does not stop the move: right is still enabled and takes the
    // selection.
    EXPECT_EQ(system->get_currentSelectedGameObject(), right->get_gameObject());
    EXPECT_TRUE(right->get_hasSelection());
}

TEST_F(SelectableFixture, NavigationFollowsTheWidgetsRotation)
{
    UI::Button* centre = MakeButton("centre", 0, 0);
    UI::Button* up = MakeButton("up", 0, 50);
    // A turn of 90 degrees about z carries the local right (1, 0) to (0, 1), which points at the
    // button 50 above.
    centre->get_transform()->set_rotation(ZanthEngine::Quaternion::Euler(0, 0, 90));
    EXPECT_EQ(centre->FindSelectableOnRight(), up) << "its right is the screen's up";
}

// Needs no canvas or event system, so it runs without the fixture.
TEST(SelectableRectEdge, ANullRectGivesTheOrigin)
{
    EXPECT_EQ(UI::Selectable::GetPointOnRectEdge(nullptr, Vector2(1, 0)), Vector3(0, 0, 0));
}

TEST_F(SelectableFixture, ThePointOnTheRectEdge)
{
    ZanthEngine::RectTransform* rect = Rect("r", 0, 0, 100, 40);
    rect->set_pivot(Vector2(0, 0)); // the rect runs 0..100 x 0..40
    // The direction is scaled until its larger component is 1, then half the rect's size times it
    // is added to the centre (50, 20). For (2, 1) that is (1, 0.5), giving 50 + 50 = 100 and 20 +
    // 10 = 30. For (-0.5, -1) it is 50 - 25 = 25 and 20 - 20 = 0. A zero direction can't be scaled
    // and stays at the centre.
    struct Case
    {
        Vector2 dir;
        Vector3 point;
    } cases[] = {{Vector2(0, 0), Vector3(50, 20, 0)},   // the centre
                 {Vector2(1, 0), Vector3(100, 20, 0)},
                 {Vector2(2, 1), Vector3(100, 30, 0)},  // larger component to 1: (1, 0.5)
                 {Vector2(-0.5f, -1), Vector3(25, 0, 0)}};
    for (const Case& c : cases)
        EXPECT_EQ(UI::Selectable::GetPointOnRectEdge(rect, c.dir), c.point) << c.dir.x << "," << c.dir.y;
}
} // namespace

#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Image.h"

namespace
{
TEST_F(SelectableFixture, ASpriteSwapShowsTheStatesSpriteOverTheImagesOwn)
{
    // Built by hand instead of with MakeButton, because a sprite swap acts on an Image and not on
    // a plain graphic.
    ZanthEngine::GameObject* go = Rect("swap", 0, 0, 60, 40)->get_gameObject();
    go->AddComponent<ZanthEngine::CanvasRenderer>();
    auto* image = Add<UI::Image>(go);
    // Makes a square sprite covering its whole texture. Both ids go into the fixture's list, as
    // the texture and the sprite are separate objects.
    auto sprite = [&](int size) {
        ZanthEngine::Texture2D* texture = ZanthEngine::Texture2D::New(size, size);
        made.push_back(texture->GetInstanceID());
        ZanthEngine::Rect rect(0, 0, float(size), float(size));
        Vector2 pivot(0.5f, 0.5f);
        ZanthEngine::Vector4 border(0, 0, 0, 0);
        ZanthEngine::Sprite* s = ZanthEngine::Sprite::INTERNAL_CALL_Create(texture, rect, pivot, 100, 0,
                                                                           ZanthEngine::SpriteMeshType::FullRect, border);
        made.push_back(s->GetInstanceID());
        return s;
    };
    ZanthEngine::Sprite* own = sprite(4);
    ZanthEngine::Sprite* pressed = sprite(8);
    image->set_sprite(own);
    auto* button = Add<UI::Button>(go);
    EXPECT_EQ(button->get_image(), image);
    // As with the navigation settings, the local value is edited and then set back on the button.
    UI::SpriteState state = button->get_spriteState();
    state.m_PressedSprite = pressed;
    button->set_spriteState(state);
    button->set_transition(UI::Selectable::SpriteSwap);

    Frame({At(0, kTouchBegan, 128, 64)});
    EXPECT_EQ(image->get_overrideSprite(), pressed);
    Frame({At(0, kTouchEnded, 128, 64)});
    // The released button is still selected and so highlighted. That state has no sprite here,
    // which clears the override, and the getter then falls back to the image's own sprite.
    EXPECT_EQ(image->get_overrideSprite(), own) << "no highlighted sprite: the image's own";
    // Without an animator the animation transition leaves the image alone.
    button->set_transition(UI::Selectable::Animation);
    button->OnPointerEnter(ES::PointerEventData::New(system));
    EXPECT_EQ(image->get_overrideSprite(), own);
}
} // namespace

namespace
{
// The button's animator plays A (its child along x from 0 to 1 over a second) and crosses to B (the
// child at x = 10) on "Go", the button's pressed trigger.
TEST_F(SelectableFixture, TheAnimationTransitionSetsTheStatesTriggerOnTheButtonsAnimator)
{
    ZanthEngine::GameObject* go = Rect("button", 0, 0, 60, 40)->get_gameObject();
    go->AddComponent<ZanthEngine::CanvasRenderer>();
    Add<UI::Image>(go);
    ZanthEngine::RectTransform* child = Rect("child", 0, 0, 10, 10, go);
    // The clips, controller and animator are made on the engine side, so the native object behind
    // the script object is needed to attach the animator.
    auto* native = static_cast<::GameObject*>(ScriptingObjectGetCachedPtr(go));
    // Produces an engine object of the given class and notes its id in the fixture's list.
    auto make = [this](int classID) {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        made.push_back(object->GetInstanceID());
        return object;
    };
    auto* a = static_cast<AnimationClip*>(make(ClassID(AnimationClip)));
    auto* b = static_cast<AnimationClip*>(make(ClassID(AnimationClip)));
    AnimatorTesting::FillMoveClip(*a, "child", 0, 1);
    // B holds the child at 10 from start to end, far beyond the range 0..1 of A, so the position
    // alone tells which state is playing.
    AnimatorTesting::FillMoveClip(*b, "child", 10, 10);
    auto* controller = static_cast<AnimatorController*>(make(ClassID(AnimatorController)));
    AnimatorTesting::FillTwoStateController(*controller, *a, *b);
    auto* animator = static_cast<::Animator*>(AddComponent(*native, ClassID(Animator), nullptr, nullptr));
    // The controller is written to the field before AwakeFromLoad, so the animator has it when it
    // wakes.
    animator->m_Controller = PPtr<RuntimeAnimatorController>(controller);
    animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);

    auto* button = Add<UI::Button>(go);
    button->set_transition(UI::Selectable::Animation);
    UI::AnimationTriggers* triggers = button->get_animationTriggers();
    triggers->m_NormalTrigger = Script::NewString("");
    triggers->m_HighlightedTrigger = Script::NewString("");
    triggers->m_DisabledTrigger = Script::NewString("");
    triggers->m_PressedTrigger = Script::NewString("Go");
    // Four frames are 0.2 s, in which A moves the child about a fifth of its way.
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_LT(child->get_localPosition().x, 1) << "A while the button is untouched";
    Frame({At(0, kTouchBegan, 128, 64)});
    // Eight frames, 0.4 s, let the crossing finish. During the blend x lies between the values of
    // A and B, so 10 is reached at its end.
    for (int i = 0; i < 8; ++i)
        Frame();
    EXPECT_NEAR(child->get_localPosition().x, 10, 1e-3f) << "B: the pressed state";
}
} // namespace
