/*
 * Builds the scene in which a maze is solved: a canvas of buttons and one controller object that
 * carries both the touch handling and the solving logic. The two components are linked to each
 * other first, then the buttons are made and stored in the logic's fields. One table then gives
 * the buttons their place, colour and caption, and presses are tied to the logic by method name.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/PlayModes/SolveLogic.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/TouchManager.h"
#include "Game/Corlith/Services/UIParts.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/Image.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

void BuildSolveScene()
{
    ZE::GameObject* canvas = PlaySceneCanvas();
    ZE::GameObject* controller = ZE::GameObject::New("SolveController");
    auto* touches = controller->AddComponent<TouchManager>();
    auto* solve = controller->AddComponent<SolveLogic>();
    // The link goes both ways: touches are reported to the logic through touchDelegate, and the
    // logic can reach the manager through its own field.
    touches->touchDelegate = solve;
    solve->touchManager = touches;
    solve->pauseButton = PlayButton("PauseButton", canvas, false, nullptr)->get_gameObject();
    solve->speechButton = PlayButton("SpeechButton", canvas, false, nullptr)->get_gameObject();
    // The last argument names a method as a string, which the compiler can't check against
    // SolveLogic, so a renamed method must be renamed here as well.
    Press(solve->pauseButton, solve, "PauseButton");
    Press(solve->speechButton, solve, "SpeechButton");
    // The item buttons also hand their images to the logic, through the address passed last; pause
    // and speech pass null there.
    solve->topRightButton = PlayButton("TopRightButton", canvas, true, &solve->topRightButtonImage);
    solve->leftButton = PlayButton("LeftButton", canvas, true, &solve->leftButtonImage);
    solve->rightButton = PlayButton("RightButton", canvas, true, &solve->rightButtonImage);
    solve->topButton = PlayButton("TopButton", canvas, true, &solve->topButtonImage);
    solve->bottomButton = PlayButton("BottomButton", canvas, true, &solve->bottomButtonImage);
    // pause and speech in the top corners, the item buttons around the maze's edges
    const struct
    {
        // The rows read the buttons back from the logic's fields, so all seven must exist before
        // this table is built.
        ZE::GameObject* part;
        Anchor anchor;
        // Offsets run from the anchor to the button's centre, so at the top and right edges they
        // are negative. A 90 wide button at -60 ends 15 units from the edge.
        float x, y, width, height;
        ZE::Color color;
        const char* caption;
    } places[] = {{solve->pauseButton, kTopRight, -60, -60, 90, 90, kBarColor, "II"},
                  {solve->speechButton, kTopLeft, 60, -60, 90, 90, kBarColor, "..."},
                  {solve->topRightButton->get_gameObject(), kTopRight, -60, -170, 90, 90, kButtonColor, nullptr},
                  {solve->leftButton->get_gameObject(), kMiddle, -270, 0, 90, 90, kButtonColor, nullptr},
                  {solve->rightButton->get_gameObject(), kMiddle, 270, 0, 90, 90, kButtonColor, nullptr},
                  {solve->topButton->get_gameObject(), kTop, 0, -60, 90, 90, kButtonColor, nullptr},
                  {solve->bottomButton->get_gameObject(), kBottom, 0, 60, 90, 90, kButtonColor, nullptr}};
    for (const auto& place : places)
    {
        Place(place.part, place.anchor, place.x, place.y, place.width, place.height);
        Paint(place.part, place.color);
        // The item buttons have no caption and so get no label at all.
        if (place.caption != nullptr)
            Fill(PlacedLabel("Label", place.part, kMiddle, 0, 0, place.width, place.height, 36, place.caption));
    }
    Press(solve->topRightButton->get_gameObject(), solve, "TopRightButton");
    Press(solve->leftButton->get_gameObject(), solve, "LeftButton");
    Press(solve->rightButton->get_gameObject(), solve, "RightButton");
    Press(solve->topButton->get_gameObject(), solve, "TopButton");
    Press(solve->bottomButton->get_gameObject(), solve, "BottomButton");
}
} // namespace Content
} // namespace Corlith
