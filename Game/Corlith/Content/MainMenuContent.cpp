/*
 * Builds the main menu scene in code: a canvas with its panels, labels and buttons, and a separate
 * controller object whose MainMenuLogic receives the button presses. Parts are created under the
 * canvas, then placed and coloured with the Layout helpers. The controller has to exist before the
 * first button, since MenuButton needs the target when it wires the click.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include <tuple>

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/GameUIPrefabs.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Screens/MainMenuLogic.h"
#include "Game/Corlith/Screens/MainMenuParts.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

namespace
{
// A button that calls the named method of the target when pressed.
ZE::GameObject* MenuButton(const char* name, ZE::GameObject* parent, System::Object* target, const char* method)
{
    // The method travels as a string, so the compiler won't notice when a handler is renamed. The
    // button has no picture yet; the callers add one with Paint, which finds the CanvasRenderer
    // made here and keeps it.
    ZE::GameObject* button = NewUIObject(name, parent);
    button->AddComponent<ZE::CanvasRenderer>();
    auto* widget = button->AddComponent<ZE::UI::Button>();
    WireClick(widget, target, method);
    return button;
}
} // namespace

void BuildMainMenuScene()
{
    ZE::GameObject* canvas = NewScreenCanvas();
    ZE::GameObject* controller = ZE::GameObject::New("MainMenuController");
    auto* menu = controller->AddComponent<MainMenuLogic>();
    ZE::GameObject::New(MainMenuParts::kPersistentObjectSource);
    // The game's name over the greeting, the big begin button, the account links and the music switch.
    ZE::GameObject* panelC = NewUIObject(MainMenuParts::kPanelC, canvas);
    // Measured from the top edge, this panel spans 110 to 270 and the greeting below it 285 to
    // 375, which leaves 15 units between them.
    Place(panelC, kTop, 0, -190, 600, 160);
    Caption(NewLabelObject("Label", panelC), 110, "Corlith", true, ZE::Color(0.95f, 0.75f, 0.2f, 1));
    Fill(ChildNamed(panelC, "Label"));
    Sliding(panelC);
    ZE::GameObject* name = NewLabelObject(MainMenuParts::kPlayerNameLabel, canvas);
    // a long title takes a second line rather than running off the screen
    Place(name, kTop, 0, -330, 600, 90);
    // No text is passed, so only the style is set here and the words have to come from elsewhere.
    Caption(name, 30);
    name->GetComponent<GlyphKit::GlyphTextUI>()->set_enableWordWrapping(true);
    Sliding(name);
    ZE::GameObject* panelA = NewUIObject(MainMenuParts::kPanelA, canvas);
    Place(panelA, kMiddle, 0, 20, 400, 140);
    Sliding(panelA);
    ZE::GameObject* begin = MenuButton("BeginButton", panelA, menu, "BeginButton");
    Fill(begin);
    Paint(begin, kOkColor);
    Caption(NewLabelObject("Label", begin), 60, "Play");
    Fill(ChildNamed(begin, "Label"));
    ZE::GameObject* panelB = NewUIObject(MainMenuParts::kPanelB, canvas);
    Place(panelB, kBottom, 0, 260, 560, 200);
    Sliding(panelB);
    // Offsets of 50 and -50 with 80 high buttons fill 10 to 90 and -90 to -10, leaving a gap of 20
    // between them and a margin of 10 inside the 200 high panel.
    for (auto [button, label, method, y] : {std::tuple{"FacebookButton", MainMenuParts::kFacebookButtonLabel, "FacebookButton", 50.0f},
                                           std::tuple{"TwitterButton", MainMenuParts::kTwitterButtonLabel, "TwitterButton", -50.0f}})
    {
        ZE::GameObject* link = MenuButton(button, panelB, menu, method);
        Place(link, kMiddle, 0, y, 460, 80);
        Paint(link, kButtonColor);
        ZE::GameObject* caption = NewLabelObject(label, link);
        Fill(caption);
        Caption(caption, 34);
    }
    ZE::GameObject* panelD = NewUIObject(MainMenuParts::kPanelD, canvas);
    Place(panelD, kBottom, 0, 84, 560, 60);
    Caption(NewLabelObject("Label", panelD), 22, "Blow a path through the walls, hide the coins, share the maze.", true,
            ZE::Color(0.7f, 0.75f, 0.85f, 1));
    Fill(ChildNamed(panelD, "Label"));
    ChildNamed(panelD, "Label")->GetComponent<GlyphKit::GlyphTextUI>()->set_enableWordWrapping(true);
    Sliding(panelD);
    // Both switches share one place and one handler and differ in name and caption. They overlap
    // exactly, so just one should be shown at a time.
    for (auto [button, caption] : {std::pair{MainMenuParts::kMusicOnButton, "Music on"}, std::pair{MainMenuParts::kMusicOffButton, "Music off"}})
    {
        ZE::GameObject* music = MenuButton(button, canvas, menu, "MusicButton");
        Place(music, kTopRight, -90, -50, 160, 60);
        Paint(music, kBarColor);
        Caption(NewLabelObject("Label", music), 24, caption);
        Fill(ChildNamed(music, "Label"));
        Sliding(music);
    }
    // Each is 160 wide around its x, so they cover 10 to 170 and 180 to 340 from the left edge; in
    // the 640 wide layout the music switches begin at 470 on the same row.
    for (auto [button, method, x] : {std::tuple{MainMenuParts::kCheatButton, "ResetPlayerButton", 90.0f},
                                     std::tuple{MainMenuParts::kStaffButton, "EditTutorialButton", 260.0f}})
    {
        ZE::GameObject* staff = MenuButton(button, canvas, menu, method);
        Place(staff, kTopLeft, x, -50, 160, 60);
        Paint(staff, kBarColor);
        Sliding(staff);
    }
    BuildInboxBar(canvas);
}
} // namespace Content
} // namespace Corlith
