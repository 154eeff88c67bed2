#pragma once

// The result screen after a solve: the player's character, the win banner, the maze and its author,
// the time, coins and prizes of the solve and a joke statistic; follow, message, share and done; on a
// first solve, done opens the tip jar, whose coins become the maze's rating.

#include <cstdint>
#include <string>

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace ZanthEngine
{
namespace UI
{
struct Image;
}
} // namespace ZanthEngine

namespace Corlith
{
struct DialogActivity;
struct RectTransformDynamics;
struct ResultState;

struct ResultLogic : ZanthEngine::ScriptBehaviour
{
    RectTransformDynamics* character;
    RectTransformDynamics* win;
    RectTransformDynamics* mazeInfo;
    RectTransformDynamics* doneButton;
    System::Array* shareButtons; // RectTransformDynamics
    RectTransformDynamics* followButton;
    RectTransformDynamics* messageButton;
    RectTransformDynamics* statsBG;
    System::Array* stats; // RectTransformDynamics
    RectTransformDynamics* tipPanel;
    System::Array* stars; // RectTransformDynamics, five
    ZanthEngine::Transform* tipJarFront;
    // the texts are label objects
    ZanthEngine::GameObject* mazeInfoText;
    ZanthEngine::GameObject* followButtonText;
    ZanthEngine::GameObject* messageButtonText;
    ZanthEngine::GameObject* timeText;
    ZanthEngine::GameObject* coinsText;
    ZanthEngine::GameObject* prizesText;
    ZanthEngine::GameObject* madeUpText;
    ZanthEngine::GameObject* madeUpLabelText;
    ZanthEngine::GameObject* tipSubtitleText;
    ZanthEngine::UI::Image* headImage;
    ZanthEngine::UI::Image* bodyImage;
    ZanthEngine::GameObject* madeUpShareButtonText;
    ZanthEngine::GameObject* coinPrefab;
    DialogActivity* activityDialog;
    bool tutorial;
    int32_t rating;
    ResultState* state; // native: the share text and the joke share entry

    static constexpr int32_t kMaxRating = 5;

    // "m min s s" of whole minutes and seconds.
    static std::string TimeText(float seconds);

    void Start();
    void OnDestroy();
    Script::Generator ShowUI();
    void Update() {}
    void FollowButton();
    void MessageButton();
    void MessageCompletion(System::String* text);
    void FacebookButton();
    void TwitterButton();
    void MadeUpButton();
    Script::Generator MadeUpShareCompletion();
    void MoreButton();
    void DoneButton();
    void TipButton();
    void GetCoinsCompletion(int32_t index);
    void TipFinishedButton();
    const std::string& ShareString() const;

    ZANTH_MANAGED_CLASS(ResultLogic);
};

void RegisterResultClasses(Script::Image* image);
} // namespace Corlith
