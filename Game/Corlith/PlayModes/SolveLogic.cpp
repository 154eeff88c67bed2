/*
 * Runs the screen on which the player walks a hero through a maze. Start decides whether coins and
 * prizes count, loads the maze, hero and recorder, and lifts the dimmer by coroutine; Update then
 * eases the camera and turns held drags and queued swipes into steps. Successful steps go to the
 * replay recorder, when there is one. Win and Lose start coroutines that wait and then move on
 * according to how the maze is being played. The screen and its recorder are registered in
 * PlayerRecord and are unregistered before they go.
 */
#include "Game/Corlith/PlayModes/SolveLogic.h"

#include <algorithm>
#include <cmath>

#include "Game/Backend/BackendResponses.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/MazeScene.h"
#include "Game/Corlith/PlayModes/SolveState.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/TouchManager.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
bool IsAlive(ZE::Object* object) { return object != nullptr && ZE::Object::op_Implicit(object); }

bool Contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::string CurrentMazeText(std::string_view key)
{
    return PlayModes::TextOf(PlayerRecord::currentMaze.get(), key);
}
} // namespace

// The slot is typed as the base class, so the object is checked to be alive and then cast; another
// kind of play screen gives null.
SolveLogic* SolveLogic::Current()
{
    PlayScreenLogic* screen = PlayerRecord::solveLogic;
    if (screen == nullptr || !IsAlive(reinterpret_cast<ZE::Object*>(screen)))
        return nullptr;
    return Script::As<SolveLogic>(reinterpret_cast<System::Object*>(screen));
}

std::vector<std::string>& SolveLogic::PrizesGained()
{
    static std::vector<std::string> none;
    return state ? state->prizesGained : none;
}

const std::string& SolveLogic::CurrentSageText() const
{
    static const std::string none;
    return state ? state->currentSageText : none;
}

// ---- scene start ----
void SolveLogic::Start()
{
    if (state == nullptr)
        state = new SolveState();
    const std::string id = CurrentMazeText("mazeId");
    const std::string author = CurrentMazeText("userId");
    // Rewards are off for a maze completed before, and for the player's own maze in normal play.
    // Testing or publishing lifts the second rule but not the first.
    noCoinsAndPrizes = Contains(PlayerRecord::completedMazes, id) ||
                       (author == PlayerRecord::userId && !PlayerRecord::testing && !PlayerRecord::publishing);
    SceneManager::PrepareUndim();
    // The camera holds the opening size until the dimmer lifts: with the target at 0 it would close in
    // on nothing during the first second.
    targetZoom = PlayModes::OpeningZoom();
    if (ZE::Camera* camera = PlayModes::MainCamera())
        camera->set_orthographicSize(targetZoom);
    // Registered before the maze loads, so Current() already finds this screen during loading.
    PlayerRecord::solveLogic = this;
    SpriteStore::LoadAtlas(CurrentMazeText("theme").c_str());
    SpriteStore::LoadAtlas("uiAtlas");
    PlayModes::LoadHeroSprites({PlayerRecord::GetBodyPrefix(), PlayerRecord::GetHeadPrefix(), PlayerRecord::GetSkinPostfix()});
    const bool tutorial = id == GameEvents::kTutorialMazeId;
    PlayModes::PlayThemeMusic(tutorial);
    ResourceLoadingFinished();
    if (tutorial)
    {
        for (ZE::GameObject* button : {pauseButton, speechButton})
            if (IsAlive(button))
                if (auto* dynamics = button->GetComponent<RectTransformDynamics>())
                    dynamics->hidden = true;
        PlayModes::AnalyticsEvent("TutorialStarted");
    }
    else
        PlayModes::AnalyticsEvent("MazeStarted");
    if ((PlayerRecord::testing || PlayerRecord::publishing) && IsAlive(speechButton))
        if (auto* dynamics = speechButton->GetComponent<RectTransformDynamics>())
            dynamics->hidden = true;
}

void SolveLogic::OnDestroy()
{
    // The recorder belongs to state, so the shared pointer has to be cleared before the delete. It
    // is compared first, because a following screen may already have registered its own; the
    // solveLogic test below has the same reason.
    if (state != nullptr && PlayerRecord::replayRecorder == state->recorder.get())
        PlayerRecord::replayRecorder = nullptr;
    if (PlayerRecord::solveLogic == this)
        PlayerRecord::solveLogic = nullptr;
    delete state;
    state = nullptr;
    maze = nullptr;
    hero = nullptr;
}

// Expects a list of lists of frame names, whose placeholders stand for body, head and skin in that
// order. Entries of another type are passed over.
void SolveLogic::LoadHeroAnimation(const GSValue& framesForAllSubSprites)
{
    const std::vector<std::string> replacements = {PlayerRecord::GetBodyPrefix(), PlayerRecord::GetHeadPrefix(),
                                                   PlayerRecord::GetSkinPostfix()};
    if (!framesForAllSubSprites.IsList())
        return;
    for (const GSValue& frames : *framesForAllSubSprites.AsList().list)
        if (frames.IsList())
            for (const GSValue& frame : *frames.AsList().list)
                if (frame.IsString())
                    SpriteStore::LoadSprite(PlayModes::ReplacePlaceholders(frame.AsString(), replacements).c_str());
}

void SolveLogic::ResourceLoadingFinished()
{
    MazeBehaviour* behaviour = PlayModes::LoadMazeScene(noCoinsAndPrizes, "The solve screen opened without a maze.", this);
    // Without a maze, loaded stays false, so Update stops before steering.
    if (behaviour == nullptr)
        return;
    maze = behaviour->GetMaze();
    state->storedCost = maze->cost;
    // Only attempts at another player's maze get a recorder, so code that records steps has to
    // check for null.
    if (CurrentMazeText("userId") != PlayerRecord::userId)
    {
        state->recorder = std::make_unique<ReplayRecorder>();
        ReplayRecorder& recorder = *state->recorder;
        recorder.userId = PlayerRecord::userId;
        recorder.mazeId = CurrentMazeText("mazeId");
        recorder.userDisplayName = PlayerRecord::userDisplayName;
        recorder.headPrefix = PlayerRecord::GetHeadPrefix();
        recorder.bodyPrefix = PlayerRecord::GetBodyPrefix();
        recorder.skinPostfix = PlayerRecord::GetSkinPostfix();
        recorder.noCoinsAndPrizes = noCoinsAndPrizes;
        // Identity and look are filled in before recording begins, and the recorder is shared only
        // once it runs, so no step reaches a half-prepared one.
        recorder.BeginRecording();
        PlayerRecord::replayRecorder = &recorder;
    }
    hero = &PlayModes::MakeHero(*maze, {PlayerRecord::GetBodyPrefix(), PlayerRecord::GetHeadPrefix(), PlayerRecord::GetSkinPostfix()});
    state->bubble = PlayModes::MakeBubble();
    PlayModes::CameraOverHero(*hero);
    loaded = true;
    StartCoroutine(HideDimmerCoroutine());
}

// Holds the opening size for a second, then jumps the camera close in at 0.5 and sets the target
// to 5.5, so Update zooms out from there.
Script::Generator SolveLogic::HideDimmerCoroutine()
{
    co_yield ZE::WaitForSeconds::New(1.0f);
    SceneManager::Undim();
    if (ZE::Camera* camera = PlayModes::MainCamera())
        camera->set_orthographicSize(0.5f);
    targetZoom = 5.5f;
}

// ---- per frame ----
void SolveLogic::Update()
{
    const float dt = ZE::Time::get_deltaTime();
    // The outer test makes the hiding fire once: after the countdown has dropped to 0 or below,
    // later frames skip it.
    if (hideSpeechBubbleCountdown > 0)
    {
        hideSpeechBubbleCountdown -= dt;
        if (hideSpeechBubbleCountdown <= 0)
            HideSpeechBubble();
    }
    if (state != nullptr)
    {
        if (state->textLabel)
            state->textLabel->Update();
        if (state->bubbleLabel)
            state->bubbleLabel->Update();
    }
    ZE::Camera* camera = PlayModes::MainCamera();
    if (camera != nullptr)
    {
        const float size = camera->get_orthographicSize();
        if (std::fabs(size - targetZoom) > 0.1f)
        {
            // Closes a share of the gap that follows the frame time, capped at 0.0495 so that a
            // long frame cannot overshoot. At 120 frames a second k is 0.5 and the factor 0.025:
            // from 0.5 towards 5.5 the size becomes 0.5 + 0.025 x 5 = 0.625.
            const float k = dt * 60;
            const float factor = k > 1 ? 0.0495f : k * 0.05f;
            camera->set_orthographicSize(size - factor * (size - targetZoom));
        }
    }
    // Placed before the paused check below, so the bubble stays with the hero during a pause too.
    if (Alive(hero) && state != nullptr && state->bubble)
        state->bubble->SetPosition(hero->Root().position + Vector3f(0, 1.5f, -1));
    if (!loaded || paused || camera == nullptr || !Alive(hero))
        return;
    PlayModes::FollowHero(*hero, dt);
    // A ratio above 0 means the hero is still on the way to the next tile, so drags and queued
    // swipes wait until it has arrived.
    if (hero->ratioToNewTile <= 0)
        HeroWalkCheck();
}

// ---- steering ----
void SolveLogic::HeroWalkCheck()
{
    if (!Alive(hero))
        return;
    // A copy, so clamping the held drag does not upset the comparisons below. Without a touch
    // manager it is zero and passes no threshold, so clamp is not reached with a null pointer.
    ZE::Vector2 drag = IsAlive(touchManager) ? touchManager->cumDelta0 : ZE::Vector2(0, 0);
    // After a step the held drag is clamped, so moving back by at most 70 pixels walks the other way.
    auto clamp = [this](bool horizontal, float limit) {
        ZE::Vector2& held = touchManager->cumDelta0;
        float& across = horizontal ? held.y : held.x;
        float& along = horizontal ? held.x : held.y;
        if (std::fabs(across) > kDragClamp)
            across = 0;
        if (limit > 0 ? along > limit : along < limit)
            along = limit;
    };
    // The longer axis wins, and a tie counts as vertical: a drag of (40, -40) is read as up or
    // down.
    if (std::fabs(drag.x) > std::fabs(drag.y))
    {
        if (drag.x > kDragStep)
        {
            TryHeroRight();
            clamp(true, kDragClamp);
            return;
        }
        if (drag.x < -kDragStep)
        {
            TryHeroLeft();
            clamp(true, -kDragClamp);
            return;
        }
    }
    else
    {
        if (drag.y > kDragStep)
        {
            TryHeroUp();
            clamp(false, kDragClamp);
            return;
        }
        if (drag.y < -kDragStep)
        {
            TryHeroDown();
            clamp(false, -kDragClamp);
            return;
        }
    }
    // Reached when no drag passed the threshold. Step resets queuedSwipe when a walk succeeds, so
    // at most one of these moves the hero, while a blocked swipe stays queued and is tried again
    // on the next check.
    if (queuedSwipe == 1)
        TryHeroLeft();
    if (queuedSwipe == 2)
        TryHeroRight();
    if (queuedSwipe == 3)
        TryHeroUp();
    if (queuedSwipe == 4)
        TryHeroDown();
}

namespace
{
// Shared by all four directions. A walk that returns false leaves the queue and the recording
// untouched, so only steps that were taken are recorded. The action name becomes the key of a
// one-entry dictionary with an empty value.
bool Step(SolveLogic& solve, bool (Item::*walk)(float, bool), const char* action)
{
    if (!Alive(solve.hero) || !(solve.hero->*walk)(0, false))
        return false;
    solve.queuedSwipe = 0;
    if (ReplayRecorder* recorder = PlayerRecord::replayRecorder)
    {
        GSDict step;
        step.Set(action, GSValue());
        recorder->Action(step, solve.hero, nullptr);
    }
    return true;
}
} // namespace

bool SolveLogic::TryHeroRight() { return Step(*this, &Item::WalkRight, "forceWalkRight"); }
bool SolveLogic::TryHeroLeft() { return Step(*this, &Item::WalkLeft, "forceWalkLeft"); }
bool SolveLogic::TryHeroUp() { return Step(*this, &Item::WalkUp, "forceWalkUp"); }
bool SolveLogic::TryHeroDown() { return Step(*this, &Item::WalkDown, "forceWalkDown"); }

// A swipe during a step is queued as 1 and also tried at once. If the try succeeds, Step clears
// it; if not, HeroWalkCheck takes it up on arrival. A later swipe replaces the queued one, so at
// most one waits.
void SolveLogic::SwipeLeft()
{
    if (!Alive(hero))
        return;
    if (hero->ratioToNewTile > 0)
        queuedSwipe = 1;
    TryHeroLeft();
}
void SolveLogic::SwipeRight()
{
    if (!Alive(hero))
        return;
    if (hero->ratioToNewTile > 0)
        queuedSwipe = 2;
    TryHeroRight();
}
void SolveLogic::SwipeUp()
{
    if (!Alive(hero))
        return;
    if (hero->ratioToNewTile > 0)
        queuedSwipe = 3;
    TryHeroUp();
}
void SolveLogic::SwipeDown()
{
    if (!Alive(hero))
        return;
    if (hero->ratioToNewTile > 0)
        queuedSwipe = 4;
    TryHeroDown();
}

// ---- winning and losing ----
void SolveLogic::Win()
{
    // Later calls are ignored, so a solve is reported and paid once.
    if (won)
        return;
    won = true;
    StartCoroutine(WinCoroutine());
}

// After 2.7 seconds the path splits: a test restarts the maze, publishing goes on to
// PublishSuccess, the player's own maze returns to the list, and another player's maze pays out
// and opens the result screen. Testing and publishing are checked first, since such a maze may
// also be the player's own and would match the third case.
Script::Generator SolveLogic::WinCoroutine()
{
    MainAudio::PlaySound("win");
    MainAudio::FadeOutSolveMusic();
    // Sent before the wait, so the answer can come in while the win sequence plays. The handler is
    // static and needs no living screen.
    if (!PlayerRecord::testing && !PlayerRecord::publishing)
    {
        GameEventRequest request(GameEvents::kCompleteMaze);
        request.Set(GameEvents::Keys::kMazeId, CurrentMazeText("mazeId"));
        request.Send(&SolveLogic::CompleteMazeAnswered);
    }
    co_yield ZE::WaitForSeconds::New(2.6f);
    if (!PlayerRecord::publishing)
        targetZoom = 0.2f;
    co_yield ZE::WaitForSeconds::New(0.1f);
    if (PlayerRecord::testing)
    {
        // The testing flag is left set, so the restarted scene is a test again.
        PlayerRecord::solveLogic = nullptr;
        PlayerRecord::replayRecorder = nullptr;
        SceneManager::Transition("", "Solve");
        co_return;
    }
    if (PlayerRecord::publishing)
    {
        PublishSuccess();
        co_return;
    }
    if (CurrentMazeText("userId") == PlayerRecord::userId)
    {
        PlayerRecord::solveLogic = nullptr;
        PlayerRecord::replayRecorder = nullptr;
        PlayerRecord::testing = false;
        PlayerRecord::publishing = false;
        SceneManager::Transition("", "SelectMaze");
        co_return;
    }
    // Closed with 1 for a win, where LoseCoroutine passes 0. This has to come before the shared
    // pointer is cleared below.
    if (ReplayRecorder* recorder = PlayerRecord::replayRecorder)
        recorder->EndRecording(1);
    PlayerRecord::IncrementMoney(moneyGained, false);
    // Copied to PlayerRecord because the result screen reads them after this screen is gone.
    PlayerRecord::completionCoins = moneyGained;
    PlayerRecord::completionPrizes = int32_t(PrizesGained().size());
    PlayerRecord::completionTime = ZE::Time::get_timeSinceLevelLoad();
    // Walks a copy, so the list may change while prizes are unlocked.
    for (const std::string& prize : std::vector<std::string>(PrizesGained()))
        PlayerRecord::UnlockPrize(prize);
    PlayerRecord::solveLogic = nullptr;
    PlayerRecord::replayRecorder = nullptr;
    PlayerRecord::solveResult = 1;
    PlayerRecord::testing = false;
    PlayerRecord::publishing = false;
    SceneManager::Transition("", "Result");
}

// May run after the scene has changed, so it uses no screen fields. The server's total decides
// both the analytics event and the missions.
void SolveLogic::CompleteMazeAnswered(const LogEventResponse& response)
{
    if (response.HasErrors())
    {
        ZANTH_LOG_WARNING("The solved maze was not recorded by the server.");
        return;
    }
    ZANTH_LOG_INFO("The solved maze is recorded.");
    const GSData data = response.ScriptData();
    const std::optional<int64_t> answered = data.IsNull() ? std::nullopt : data.GetLong(GameEvents::Keys::kMazesSolved);
    if (!answered)
        return;
    const int64_t solved = *answered;
    PlayModes::AnalyticsEvent(solved == 1 ? "FirstMazeSolved" : "MazeSolved");
    const std::vector<DictPtr> missions = Data::GetCurrentMissions();
    for (std::size_t i = 0; i < missions.size(); ++i)
    {
        if (!missions[i] || PlayModes::TextOf(missions[i].get(), "type") != "mazesSolved")
            continue;
        // A mission without a count needs one solve. With a total of 5, missions that ask for 3
        // and 5 complete and one that asks for 10 does not. Missions are reported by their index
        // in the list.
        const GSValue* count = missions[i]->Find("count");
        const int32_t required = count != nullptr ? Useful::ObjectToInt(*count) : 1;
        if (solved >= required)
            PlayerRecord::MissionCompleted(int32_t(i));
    }
}

void SolveLogic::Lose()
{
    // One lose sequence a solve: a second lose action would upload the attempt and restart again.
    if (won || losing)
        return;
    losing = true;
    StartCoroutine(LoseCoroutine());
}

// Eases the camera to 3.0, closes the recording as lost and reloads the Solve scene. The testing
// and publishing flags keep their values, so the new attempt is of the same kind, and no coins are
// credited here.
Script::Generator SolveLogic::LoseCoroutine()
{
    MainAudio::PlaySound("lose");
    MainAudio::FadeOutSolveMusic();
    targetZoom = 3.0f;
    co_yield ZE::WaitForSeconds::New(1.3f);
    if (ReplayRecorder* recorder = PlayerRecord::replayRecorder)
        recorder->EndRecording(0);
    PlayerRecord::solveLogic = nullptr;
    PlayerRecord::replayRecorder = nullptr;
    SceneManager::Transition("", "Solve");
}

// The strings handed to dialogs as callbacks have to match names registered here, so renaming a
// method means changing both places.
ZANTH_REGISTER(SolveLogic)
{
    c.Name("Corlith", "SolveLogic").Parent<PlayScreenLogic>();
    ZANTH_FIELD(touchManager);
    ZANTH_FIELD(pauseButton);
    ZANTH_FIELD(speechButton);
    ZANTH_FIELD(topRightButton);
    ZANTH_FIELD(topRightButtonImage);
    ZANTH_FIELD(leftButton);
    ZANTH_FIELD(leftButtonImage);
    ZANTH_FIELD(rightButton);
    ZANTH_FIELD(rightButtonImage);
    ZANTH_FIELD(topButton);
    ZANTH_FIELD(topButtonImage);
    ZANTH_FIELD(bottomButton);
    ZANTH_FIELD(bottomButtonImage);
    ZANTH_FIELD(buttonsDisabled);
    ZANTH_FIELD(moneyGained);
    ZANTH_PRIVATE_FIELD(hideSpeechBubbleCountdown);
    ZANTH_PRIVATE_FIELD(won);
    ZANTH_PRIVATE_FIELD(losing);
    ZANTH_PRIVATE_FIELD(followed);
    ZANTH_PRIVATE_FIELD(queuedSwipe);
    ZANTH_PRIVATE_FIELD(targetZoom);
    ZANTH_PRIVATE_FIELD(loaded);
    ZANTH_FIELD(noCoinsAndPrizes);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(OnDestroy);
    ZANTH_VIRTUAL(SwipeLeft);
    ZANTH_VIRTUAL(SwipeRight);
    ZANTH_VIRTUAL(SwipeUp);
    ZANTH_VIRTUAL(SwipeDown);
    ZANTH_METHOD(TopRightButton);
    ZANTH_METHOD(LeftButton);
    ZANTH_METHOD(RightButton);
    ZANTH_METHOD(TopButton);
    ZANTH_METHOD(BottomButton);
    ZANTH_METHOD(SpeechButton);
    ZANTH_METHOD(SpeakCompletion);
    ZANTH_METHOD(PauseButton);
    ZANTH_METHOD(PauseCompletion);
    ZANTH_METHOD(FollowOrReportCompletion);
    ZANTH_METHOD(AreYouSureCompletion);
    ZANTH_METHOD(PublishQuestionCompletion);
    ZANTH_METHOD(PublishSuccess);
    ZANTH_METHOD(GetCoinsCompletion);
    ZANTH_METHOD(PublishConfirmation);
    ZANTH_METHOD(PublishNameCompletion);
    ZANTH_METHOD(PublishProblemCompletion);
    ZANTH_METHOD(PublishSuccessCompletion);
    ZANTH_METHOD(UnreadableMazeClosed);
}

void RegisterSolveClasses(Script::Image* image) { Script::RegisterClass<SolveLogic>(image); }
} // namespace Corlith
