/*
 * Runs the screen that plays back another player's attempt at a maze. Start registers the
 * controller, reads the replay, loads its sprites and music and then builds the maze, hero and
 * bubble; Update moves bubble and camera after the hero. The maze's actions report speech and the
 * outcome, and an outcome leads after a short wait to the pause menu. From there the player
 * watches again, messages or follows the replay's player, or quits. Dialogs and server answers
 * come back through methods named by string, and most of them lead to the menu again.
 */
#include "Game/Corlith/PlayModes/ReplayLogic.h"

#include "Game/Backend/BackendResponses.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/MazeScene.h"
#include "Game/Corlith/Maze/Replay.h"
#include "Game/Corlith/PlayModes/SolveState.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
bool IsAlive(ZE::Object* object) { return object != nullptr && ZE::Object::op_Implicit(object); }

void SetHidden(ZE::GameObject* button, bool hidden)
{
    if (IsAlive(button))
        if (auto* dynamics = button->GetComponent<RectTransformDynamics>())
            dynamics->hidden = hidden;
}

// The order matters: body, head and skin fill the placeholders [1], [2] and [3] of the frame
// names. The same list must go to the sprite loading and to the hero, or he would ask for frames
// that weren't loaded.
std::vector<std::string> Look(const Replay* replay)
{
    if (replay == nullptr)
        return {"", "", ""};
    return {replay->bodyPrefix, replay->headPrefix, replay->skinPostfix};
}
} // namespace

ReplayLogic* ReplayLogic::Current()
{
    // The registered pointer is checked for life before use, since a destroyed screen may still be
    // noted there; callers get null then.
    PlayScreenLogic* screen = PlayerRecord::replayLogic;
    if (screen == nullptr || !IsAlive(reinterpret_cast<ZE::Object*>(screen)))
        return nullptr;
    return Script::As<ReplayLogic>(reinterpret_cast<System::Object*>(screen));
}

std::string ReplayLogic::PlayerName() const { return replay != nullptr ? replay->userDisplayName : std::string(); }
std::string ReplayLogic::PlayerId() const { return replay != nullptr ? replay->userId : std::string(); }

void ReplayLogic::Start()
{
    if (state == nullptr)
        state = new SolveState();
    SceneManager::PrepareUndim();
    if (ZE::Camera* camera = PlayModes::MainCamera())
        camera->set_orthographicSize(PlayModes::OpeningZoom());
    PlayerRecord::replayLogic = this;
    // The flag is read before the maze is loaded, because LoadMazeScene passes it on to the
    // deserializer. Without it in the replay the field keeps its value.
    if (PlayerRecord::currentReplay)
        if (const GSValue* flag = PlayerRecord::currentReplay->Find("noCoinsAndPrizes"))
            noCoinsAndPrizes = Useful::ObjectToBool(*flag);
    // The behaviour owns the Replay; this class only borrows the pointer, and OnDestroy therefore
    // clears it without deleting.
    ReplayBehaviour* playback = ReplayBehaviour::Attach(std::make_unique<Replay>());
    replay = playback->GetReplay();
    // Must come before the calls of Look below, which read the hero's prefixes from this Replay.
    if (PlayerRecord::currentReplay)
        replay->SetReplay(*PlayerRecord::currentReplay);
    else
        ZANTH_LOG_ERROR("The replay screen opened without a replay.");
    SpriteStore::LoadAtlas(PlayModes::TextOf(PlayerRecord::currentMaze.get(), "theme").c_str());
    SpriteStore::LoadAtlas("uiAtlas");
    PlayModes::LoadHeroSprites(Look(replay));
    PlayModes::PlayThemeMusic(false);
    ResourceLoadingFinished();
}

void ReplayLogic::OnDestroy()
{
    // Clears the registration only if it is still this screen's; another screen may have
    // registered itself in the meantime and must stay.
    if (PlayerRecord::replayLogic == this)
        PlayerRecord::replayLogic = nullptr;
    // The state is the one object this class owns by plain pointer; its bubble and label go with
    // it.
    delete state;
    state = nullptr;
    replay = nullptr;
    maze = nullptr;
    hero = nullptr;
}

void ReplayLogic::ResourceLoadingFinished()
{
    MazeBehaviour* behaviour = PlayModes::LoadMazeScene(noCoinsAndPrizes, "The replay screen opened without a maze.", this);
    // Without a maze nothing more is set up: loaded stays false and Update leaves the camera
    // alone. The player leaves through UnreadableMazeClosed if the dialog was shown.
    if (behaviour == nullptr)
        return;
    maze = behaviour->GetMaze();
    // The playback gets its maze only here, since it was made before the maze was loaded.
    replay->maze = maze;
    hero = &PlayModes::MakeHero(*maze, Look(replay));
    state->bubble = PlayModes::MakeBubble();
    PlayModes::CameraOverHero(*hero);
    loaded = true;
    StartCoroutine(HideDimmerCoroutine());
}

Script::Generator ReplayLogic::HideDimmerCoroutine()
{
    // The new maze stays behind the dimmer for one second; the hero appears after two, so his
    // entrance is seen.
    co_yield ZE::WaitForSeconds::New(1.0f);
    SceneManager::Undim();
}

void ReplayLogic::Update()
{
    if (state != nullptr && state->bubbleLabel)
        state->bubbleLabel->Update();
    // The bubble stays above the hero even while paused; the check further down holds back only
    // the camera. State and hero are tested each time because OnDestroy clears them.
    if (Alive(hero) && state != nullptr && state->bubble)
        state->bubble->SetPosition(hero->Root().position + Vector3f(0, 1.5f, -1));
    if (!loaded || paused || !Alive(hero))
        return;
    PlayModes::FollowHero(*hero, ZE::Time::get_deltaTime());
}

void ReplayLogic::Speak(const std::string& text)
{
    if (!Alive(hero) || state == nullptr)
        return;
    // The old label goes before the new one is made, so a second call replaces the text and
    // doesn't lay one over the other.
    state->bubbleLabel.reset();
    auto label = std::make_unique<TextLabel>();
    label->item = hero;
    label->text = text;
    label->textData = PlayModes::SpeechTextData();
    // Start runs once item, text and data are set, and the label is handed to the state only then,
    // so Update never sees a half-filled one.
    label->Start();
    state->bubbleLabel = std::move(label);
    if (state->bubble)
        state->bubble->SetColor(ColorRGBAf(1, 1, 1, 1));
}

void ReplayLogic::EndSpeak()
{
    if (state == nullptr)
        return;
    state->bubbleLabel.reset();
    // The bubble is made transparent and kept for the next Speak; only the label is thrown away.
    // Calling this with nothing spoken does no harm.
    if (state->bubble)
        state->bubble->SetColor(ColorRGBAf(1, 1, 1, 0));
}

bool ReplayLogic::Speaking() const { return state != nullptr && state->bubbleLabel != nullptr; }

void ReplayLogic::Win()
{
    // The flag is set before the wait, so a win reported again in those seconds starts nothing,
    // and a lose after a win is ignored as well.
    if (won)
        return;
    won = true;
    StartCoroutine(EndCoroutine("win"));
}

void ReplayLogic::Lose()
{
    // One end sequence: a repeated lose action would open the menu again and complete the mission twice.
    if (won || losing)
        return;
    losing = true;
    StartCoroutine(EndCoroutine("lose"));
}

Script::Generator ReplayLogic::EndCoroutine(const char* sound)
{
    MainAudio::PlaySound(sound);
    // Leaves 2.7 seconds for the sound and the hero's last moments before the menu covers them.
    co_yield ZE::WaitForSeconds::New(2.7f);
    End();
}

void ReplayLogic::End()
{
    const std::vector<DictPtr> missions = Data::GetCurrentMissions();
    // The index in the list is the mission's number: if only the second mission is of type
    // "watchReplay", MissionCompleted gets 1. Winning and losing count alike, as what matters is
    // that the replay was watched.
    for (std::size_t i = 0; i < missions.size(); ++i)
        if (missions[i] && PlayModes::TextOf(missions[i].get(), "type") == "watchReplay")
            PlayerRecord::MissionCompleted(int32_t(i));
    // The pause menu doubles as the end menu, so a finished replay offers the same choices as a
    // paused one.
    PauseButton();
}

std::vector<std::string> ReplayLogic::PauseMenuButtons() const
{
    // PauseCompletion goes by position, so order and count here must match it. Before following,
    // the buttons are 0 to 3 with Quit at 3; afterwards Follow is gone and Quit moves up to 2.
    std::vector<std::string> buttons = {"Watch again", "Message " + PlayerName()};
    if (!followed)
        buttons.push_back("Follow " + PlayerName());
    buttons.push_back("Quit");
    return buttons;
}

void ReplayLogic::PauseButton()
{
    MainAudio::PlaySound("click");
    // Stops the camera in Update and stays set while message and follow dialogs are open, as these
    // lead back here.
    paused = true;
    SetHidden(pauseButton, true);
    Dialogs::MultiButtonDialog("Replay", PauseMenuButtons(), MakeHandler<IndexedDialogHandler>(this, "PauseCompletion", 1),
                               {}, false);
}

void ReplayLogic::PauseCompletion(int32_t index)
{
    // Index 2 means Follow or Quit depending on followed, which doesn't change while the menu is
    // open.
    const bool quit = (index == 2 && followed) || (index == 3 && !followed);
    if (index == 0)
    {
        MainAudio::FadeOutSolveMusic();
        // Deregistered before the transition, so that actions still running in the old scene no
        // longer reach this controller.
        PlayerRecord::replayLogic = nullptr;
        SceneManager::Transition("", "Replay");
    }
    else if (index == 1)
        Dialogs::InputDialog("Message", "Send a message to " + PlayerName(), 80,
                             MakeHandler<TextDialogHandler>(this, "MessageCompletion", 1), true);
    else if (index == 2 && !followed)
    {
        DialogActivity* busy = Dialogs::ActivityDialog("", "");
        GameEventRequest request(GameEvents::kFollowPlayer);
        request.Set(GameEvents::Keys::kUserId, PlayerId());
        ReplayLogic* self = this;
        // The answer may arrive after the player has left, so both the busy dialog and the screen
        // are checked for life. The dialog is closed first, whatever the answer and whether or not
        // the screen remains.
        request.Send([self, busy](const LogEventResponse& response) {
            if (IsAlive(busy))
                busy->Kill();
            if (!IsAlive(self))
                return;
            DialogHandler* back = MakeHandler<DialogHandler>(self, "FollowCompletion", 0);
            // On an error followed stays false, and the menu that opens next still offers Follow.
            if (response.HasErrors())
            {
                Dialogs::Dialog("Oops", "Something went wrong. Please try again.", "OK", back);
                return;
            }
            const GSData data = response.ScriptData();
            if (!data.IsNull() && data.ContainsKey(GameEvents::Keys::kFollowNote))
                Dialogs::Dialog("Following", "You already follow " + self->PlayerName() + ".", "OK", back);
            else
                Dialogs::Dialog("Following", "You will hear about " + self->PlayerName() + "'s new mazes.", "Great!", back);
            // Also set when the player was already followed. The menu is built again only when the
            // dialog closes, so it then comes without the Follow button.
            self->followed = true;
            ZANTH_LOG_INFO("The replay's player is followed.");
        });
    }
    else if (quit)
    {
        PlayModes::BackToMenuMusic();
        PlayerRecord::replayLogic = nullptr;
        SceneManager::Transition("", "SelectMaze");
    }
    else
    {
        // Any index that isn't a button of the menu resumes the replay: the pause button comes
        // back and the camera follows again.
        SetHidden(pauseButton, false);
        paused = false;
    }
}

void ReplayLogic::MessageCompletion(System::String* text)
{
    const std::string message = text ? Script::ToUTF8(text).c_str() : "";
    // A null or empty text counts as a change of mind: nothing is sent and the menu opens again.
    if (message.empty())
    {
        PauseButton();
        return;
    }
    DialogActivity* busy = Dialogs::ActivityDialog("", "");
    GameEventRequest request(GameEvents::kSendMessage);
    // The sender's display name serves as title, and the maze's title is put before the text: "Hi"
    // for a maze called Spiral arrives as: About your replay of "Spiral": "Hi". The sender's id
    // goes along so that the receiver can reply.
    request.Set(GameEvents::Keys::kUserId, PlayerId())
        .Set(GameEvents::Keys::kTitle, PlayerRecord::userDisplayName)
        .Set(GameEvents::Keys::kMessageText, "About your replay of \"" + PlayModes::TextOf(PlayerRecord::currentMaze.get(), "title") +
                                "\": \"" + message + "\"")
        .Set(GameEvents::Keys::kButtonAction, GameEvents::kActionReply)
        .Set(GameEvents::Keys::kFromUserId, PlayerRecord::userId)
        .Set(GameEvents::Keys::kRegardingId, "");
    ReplayLogic* self = this;
    // Handled like the follow request: busy dialog first, then the check that the screen still
    // exists before anything uses self.
    request.Send([self, busy](const LogEventResponse& response) {
        if (IsAlive(busy))
            busy->Kill();
        if (!IsAlive(self))
            return;
        DialogHandler* back = MakeHandler<DialogHandler>(self, "MessagingFinish", 0);
        if (response.HasErrors())
        {
            ZANTH_LOG_WARNING("The message could not be sent.");
            Dialogs::Dialog("Oops", "Something went wrong. Please try again.", "OK", back);
            return;
        }
        const GSData data = response.ScriptData();
        ZANTH_LOG_INFO("The message was sent.");
        // A note in an answer without errors means the message was refused for this receiver, so
        // it is told apart from a plain success.
        if (!data.IsNull() && data.ContainsKey(GameEvents::Keys::kMessageNote))
            Dialogs::Dialog("Message", self->PlayerName() + " may not read messages from you.", "OK", back);
        else
            Dialogs::Dialog("Message", "Your message was sent.", "OK", back);
    });
}

void ReplayLogic::MessagingFinish() { PauseButton(); }
void ReplayLogic::FollowCompletion() { PauseButton(); }

void ReplayLogic::UnreadableMazeClosed()
{
    // Leaves the way Quit does, since without a maze there is nothing to resume or watch again.
    PlayModes::BackToMenuMusic();
    PlayerRecord::replayLogic = nullptr;
    SceneManager::Transition("", "SelectMaze");
}

// The dialog handlers name their methods as strings, so a method renamed in the class must be
// renamed here and in its MakeHandler call too.
ZANTH_REGISTER(ReplayLogic)
{
    c.Name("Corlith", "ReplayLogic").Parent<PlayScreenLogic>();
    ZANTH_FIELD(pauseButton);
    ZANTH_PRIVATE_FIELD(loaded);
    ZANTH_PRIVATE_FIELD(noCoinsAndPrizes);
    ZANTH_PRIVATE_FIELD(followed);
    ZANTH_PRIVATE_FIELD(won);
    ZANTH_PRIVATE_FIELD(losing);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(OnDestroy);
    ZANTH_METHOD(PauseButton);
    ZANTH_METHOD(PauseCompletion);
    ZANTH_METHOD(MessageCompletion);
    ZANTH_METHOD(MessagingFinish);
    ZANTH_METHOD(FollowCompletion);
    ZANTH_METHOD(UnreadableMazeClosed);
}

void RegisterReplayClasses(Script::Image* image) { Script::RegisterClass<ReplayLogic>(image); }
} // namespace Corlith
