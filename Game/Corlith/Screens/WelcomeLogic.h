#pragma once

// The welcome of a new player: the hero, the greeting, the nickname and the title come in one after
// the other, and the button opens the tutorial maze.

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace ZanthEngine::UI
{
struct Image;
}

namespace Corlith
{
struct RectTransformDynamics;

struct WelcomeLogic : ZanthEngine::ScriptBehaviour
{
    RectTransformDynamics* character;
    RectTransformDynamics* welcome;
    RectTransformDynamics* nickname;
    RectTransformDynamics* title;
    RectTransformDynamics* okButton;
    ZanthEngine::GameObject* nicknameText;
    ZanthEngine::GameObject* titleText;
    ZanthEngine::UI::Image* headImage;
    ZanthEngine::UI::Image* bodyImage;

    void Start();
    Script::Generator ShowUI();
    void OkButton();
    void Update() {}
    ZANTH_MANAGED_CLASS(WelcomeLogic);
};

void RegisterWelcomeClasses(Script::Image* image);
} // namespace Corlith
