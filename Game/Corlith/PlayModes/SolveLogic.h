#pragma once

// The solve screen: it reads the current maze, puts the player's hero on its start, records the
// attempt on another player's maze, turns drags and swipes into single steps of the hero, and ends
// with the win or lose sequence; item buttons, on-maze texts, the hero's speech and the guide's
// popover talk to the player; the pause menu restarts, follows, reports, quits, and after a test
// leads into publishing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/Corlith/Services/PlayerRecord.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"

namespace ZanthEngine
{
struct Sprite;
namespace UI
{
struct Image;
}
} // namespace ZanthEngine

class LogEventResponse;

namespace Corlith
{
class Item;
class Maze;
struct RectTransformDynamics;
struct TouchManager;

// What the screen keeps outside the collected heap (labels, the bubble, the recorder, texts).
struct SolveState;

struct SolveLogic : PlayScreenLogic
{
    // ---- set in the scene ----
    TouchManager* touchManager;
    ZanthEngine::GameObject* pauseButton;
    ZanthEngine::GameObject* speechButton;
    RectTransformDynamics* topRightButton;
    ZanthEngine::UI::Image* topRightButtonImage;
    RectTransformDynamics* leftButton;
    ZanthEngine::UI::Image* leftButtonImage;
    RectTransformDynamics* rightButton;
    ZanthEngine::UI::Image* rightButtonImage;
    RectTransformDynamics* topButton;
    ZanthEngine::UI::Image* topButtonImage;
    RectTransformDynamics* bottomButton;
    ZanthEngine::UI::Image* bottomButtonImage;
    bool buttonsDisabled;

    // ---- the solve ----
    int32_t moneyGained;
    float hideSpeechBubbleCountdown;
    bool won;
    bool losing;
    bool followed;
    int32_t queuedSwipe; // 0 none, 1 left, 2 right, 3 up, 4 down
    float targetZoom;
    bool loaded;
    bool noCoinsAndPrizes;
    // native: the maze belongs to its behaviour, the hero to the maze
    Maze* maze;
    Item* hero;
    SolveState* state;

    static constexpr float kDragStep = 20.0f;
    static constexpr float kDragClamp = 50.0f;

    // The registered solve screen while it lives, or null.
    static SolveLogic* Current();

    std::vector<std::string>& PrizesGained();
    const std::string& CurrentSageText() const;

    // ---- set-up, hero and steering ----
    void Start();
    void OnDestroy();
    void LoadHeroAnimation(const GSValue& framesForAllSubSprites);
    void ResourceLoadingFinished();
    Script::Generator HideDimmerCoroutine();
    void Update();
    void HeroWalkCheck();
    bool TryHeroRight();
    bool TryHeroLeft();
    bool TryHeroUp();
    bool TryHeroDown();
    void SwipeLeft();
    void SwipeRight();
    void SwipeUp();
    void SwipeDown();

    // ---- winning and losing ----
    void Win();
    Script::Generator WinCoroutine();
    void Lose();
    Script::Generator LoseCoroutine();
    static void CompleteMazeAnswered(const LogEventResponse& response);

    // ---- item buttons, texts, speech and the guide ----
    void ShowButton(const std::string& position, ZanthEngine::Sprite* sprite);
    void HideButton(const std::string& position);
    void ShowTopRightButton(ZanthEngine::Sprite* sprite) { ShowButton("topRight", sprite); }
    void ShowLeftButton(ZanthEngine::Sprite* sprite) { ShowButton("left", sprite); }
    void ShowRightButton(ZanthEngine::Sprite* sprite) { ShowButton("right", sprite); }
    void ShowTopButton(ZanthEngine::Sprite* sprite) { ShowButton("top", sprite); }
    void ShowBottomButton(ZanthEngine::Sprite* sprite) { ShowButton("bottom", sprite); }
    void HideTopRightButton() { HideButton("topRight"); }
    void HideLeftButton() { HideButton("left"); }
    void HideRightButton() { HideButton("right"); }
    void HideTopButton() { HideButton("top"); }
    void HideBottomButton() { HideButton("bottom"); }
    void PressButton(const std::string& position);
    void TopRightButton() { PressButton("topRight"); }
    void LeftButton() { PressButton("left"); }
    void RightButton() { PressButton("right"); }
    void TopButton() { PressButton("top"); }
    void BottomButton() { PressButton("bottom"); }
    void ShowText(const std::string& text, const DictPtr& textParams, float fadeSpeed, float delay);
    void HideText();
    bool HasTextLabel() const;
    void SpeechButton();
    void SpeakCompletion(System::String* input);
    void Speak(const std::string& input);
    void HideSpeechBubble();
    void ShowSage(const std::string& text, float delay);
    void HideSage();

    // ---- pause, quit and publishing ----
    void PauseButton();
    std::vector<std::string> PauseMenuButtons() const;
    void PauseCompletion(int32_t index);
    void FollowOrReportCompletion();
    void AreYouSureCompletion(int32_t index);
    void PublishQuestionCompletion(int32_t index);
    void PublishSuccess();
    void GetCoinsCompletion(int32_t index);
    void PublishConfirmation(int32_t index);
    void PublishNameCompletion(System::String* title);
    void PublishProblemCompletion(int32_t index);
    void PublishSuccessCompletion();
    // The refused maze's dialog closed: back to the list.
    void UnreadableMazeClosed();
    // The cost charged on publishing: the stored maze's items, not what the solve spawned.
    int32_t PublishCost() const;

    ZANTH_MANAGED_CLASS(SolveLogic);

private:
    void Resume();
    void BackToBuild();
    void Record(const char* action, const GSValue& value);
    void PublishAnswered(const LogEventResponse& response, const std::string& title);
};

// Whether a publishing mission of the current level holds for the stored maze (its dictionary) and
// its size and theme.
bool PublishingMissionHolds(const GSDict& mission, const GSDict& storedMaze, int32_t mazesPublished);

void RegisterSolveClasses(Script::Image* image);
} // namespace Corlith
