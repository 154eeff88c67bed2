#pragma once

// The replay screen: another player's recorded attempt played back on a fresh copy of its maze, the
// hero in the recorded look, speech in a bubble, and a pause menu to watch again, message or follow
// the player, or leave.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Corlith/Services/PlayerRecord.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"

class LogEventResponse;

namespace Corlith
{
class Item;
class Maze;
class Replay;
struct SolveState;

struct ReplayLogic : PlayScreenLogic
{
    ZanthEngine::GameObject* pauseButton;
    bool loaded;
    bool noCoinsAndPrizes;
    bool followed;
    bool won;
    bool losing;
    // native: the playback and the maze belong to their behaviours, the hero to the maze
    Replay* replay;
    Maze* maze;
    Item* hero;
    SolveState* state;

    // The registered replay screen while it lives, or null.
    static ReplayLogic* Current();

    void Start();
    void OnDestroy();
    void ResourceLoadingFinished();
    Script::Generator HideDimmerCoroutine();
    void Update();
    void Speak(const std::string& text);
    void EndSpeak();
    bool Speaking() const;
    void Win();
    void Lose();
    Script::Generator EndCoroutine(const char* sound);
    void End();
    void PauseButton();
    std::vector<std::string> PauseMenuButtons() const;
    void PauseCompletion(int32_t index);
    void MessageCompletion(System::String* text);
    void MessagingFinish();
    void FollowCompletion();
    // The refused maze's dialog closed: back to the list.
    void UnreadableMazeClosed();

    ZANTH_MANAGED_CLASS(ReplayLogic);

private:
    std::string PlayerName() const;
    std::string PlayerId() const;
};

void RegisterReplayClasses(Script::Image* image);
} // namespace Corlith
