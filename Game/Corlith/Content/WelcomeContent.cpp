/*
 * Builds the greeting screen, where the hero, welcome line, nickname, title and button each stand
 * in a part of their own. WelcomeLogic receives every part, so it can move them separately, and it
 * fills in the pictures, nickname and title, which have no content here.
 */
#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Screens/WelcomeLogic.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

void BuildWelcomeScene()
{
    ZE::GameObject* canvas = NewScreenCanvas();
    auto* logic = ZE::GameObject::New("WelcomeController")->AddComponent<WelcomeLogic>();
    // the hero, the greeting, the nickname and the title one under the other, the button at the bottom
    logic->character = PlacedPanel("Character", canvas, kTop, 0, -270, 260, 300);
    HeroPictures(logic->character->get_gameObject(), 200, logic->headImage, logic->bodyImage);
    // This panel and the two below it are spaced 8 units apart: they span 60 to -20, -28 to -92
    // and -100 to -150, so a new height shifts the ones beneath.
    logic->welcome = PlacedPanel("Welcome", canvas, kMiddle, 0, 20, 600, 80);
    PlacedLabel("Label", logic->welcome->get_gameObject(), kMiddle, 0, 0, 600, 80, 50, "Welcome to Corlith!", true,
                ZE::Color(0.95f, 0.75f, 0.2f, 1));
    logic->nickname = PlacedPanel("Nickname", canvas, kMiddle, 0, -60, 600, 64);
    logic->nicknameText = PlacedLabel("NicknameText", logic->nickname->get_gameObject(), kMiddle, 0, 0, 600, 64, 44, nullptr);
    logic->title = PlacedPanel("Title", canvas, kMiddle, 0, -125, 600, 50);
    logic->titleText = PlacedLabel("TitleText", logic->title->get_gameObject(), kMiddle, 0, 0, 600, 50, 30, nullptr, true,
                                   ZE::Color(0.7f, 0.75f, 0.85f, 1));
    // "OkButton" appears twice: first as the object's name, last as the method called on the
    // logic.
    logic->okButton = PlacedSlidingButton("OkButton", canvas, kBottom, 0, 170, 360, 100, kOkColor, "Let's go!", logic, "OkButton");
}
} // namespace Content
} // namespace Corlith
