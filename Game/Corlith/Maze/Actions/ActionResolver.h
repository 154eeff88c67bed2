#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Game/Corlith/Maze/MazeWorld.h"

// The interpreter of the items' action tables: a trigger's lists gathered under the condition words
// that hold, run action by action on a resolver of their own, suspended by waits (a delay, the end
// of a collision or neighbourhood, a dialog's answer) and handed to the replay recorder.

namespace Corlith
{
class Item;
class Maze;

// The solve, replay and build screens and the player state as the actions see them. The default:
// no screen, no hero, no missions, dialogs that never answer.
class IPlayModes
{
public:
    virtual ~IPlayModes() = default;

    virtual Item* SolveHero() { return nullptr; }
    virtual void SolveWin() {}
    virtual void SolveLose() {}
    virtual void ShowText(const std::string& /*text*/, const DictPtr& /*textParams*/, float /*fadeSpeed*/, float /*delay*/) {}
    virtual void HideText() {}
    virtual void HeroWalkCheck() {}
    virtual void AddPrizeGained(const std::string& /*itemType*/) {}
    virtual int32_t MoneyGained() { return 0; }
    virtual void SetMoneyGained(int32_t /*money*/) {}
    virtual void SetButtonsDisabled(bool /*disabled*/) {}

    virtual Item* ReplayHero() { return nullptr; }
    virtual void ReplayWin() {}
    virtual void ReplayLose() {}
    virtual void Speak(const std::string& /*text*/) {}
    virtual void EndSpeak() {}

    // Seconds since the scene was loaded.
    virtual float LevelTime() { return 0.0f; }
    virtual std::vector<DictPtr> CurrentMissions() { return {}; }
    virtual void MissionCompleted(int32_t /*missionNumber*/) {}

    // The answer comes back later (or never); -1 is a dismissed question.
    virtual void MultiButtonDialog(const std::string& /*title*/, const std::vector<std::string>& /*buttons*/,
                                   std::function<void(int32_t index)> /*completion*/)
    {
    }
    virtual void InputDialog(const std::string& /*title*/, const std::string& /*message*/, int32_t /*characterLimit*/,
                             std::function<void(const std::string& text)> /*completion*/)
    {
    }
};
IPlayModes& GetIPlayModes();
void SetIPlayModes(IPlayModes* playModes);

// What one branch of the vocabulary tells the walk over an action's keys.
enum class ActionResult
{
    Done,        // the action is over: the list goes on
    Wait,        // a wait field is set: the list stops here
    NextKey,     // the action goes on with its next recognised key
};

// Malformed action data (a missing key, a value of the wrong kind): the branch stops, the failing
// action stays in the list and the error is logged.
struct ActionDataError
{
    std::string what;
};

class ActionResolver
{
public:
    using Branch = ActionResult (*)(ActionResolver& resolver, const GSValue& value);

    // Every live resolver, in the order they started.
    static const std::vector<ActionResolver*>& Instances();

    // Gathers the lists of a trigger under the condition words that hold and runs them.
    static void DoActions(Item& item, const std::string& actionsType, Item* otherItem);
    // Runs a copy of a list.
    static void DoActions(Item& item, const GSList& actions, Item* otherItem);
    static void Uncollide(Item& item, Item& otherItem);
    static void Unneighbour(Item& item, Item& otherItem);
    // One frame of the resolvers acting in that maze: their delays count down.
    static void Frame(Maze& maze, float dt);
    // The maze goes with its scene: its resolvers go with it.
    static void MazeGone(Maze& maze);
    // The action lists a trigger selects (the selection without running it).
    static GSList SelectActions(Item& item, const std::string& actionsType, Item* otherItem);
    // The branch of a vocabulary key, or null (the table is built once).
    static Branch FindBranch(std::string_view key);

    void ContinueActions();
    bool GoAction(const GSDict& action);
    void Update(float dt);
    void CheckUncollide();
    void CheckUnneighbour();
    void QuestionAnswered(int32_t index);
    void PasswordEntered(const std::string& password);
    void Log(const std::string& text, const char* type = nullptr) const;
    // Hands {key: value} to the replay recorder with the maze time.
    void Record(std::string_view key, const GSValue& value) const;

    Item* item = nullptr;
    Item* otherItem = nullptr;
    std::string waitingForUncollide;
    bool isWaitingForUncollide = false;
    std::string waitingForUnneighbour;
    bool isWaitingForUnneighbour = false;
    float delayCountdown = 0.0f;
    GSList actions;
    std::string debugType;
    DictPtr questionResultActions;
    bool questionAnswered = false;
    int32_t correctAnswerIndex = 0;
    std::string correctPassword;
    bool finished = false;
    // Names this resolver for a dialog's answer, which may come after it went.
    uint64_t serial = 0;
    static ActionResolver* FindLive(uint64_t serial);

    // The key whose branch is running (the replay records it, not the action's first key).
    std::string_view currentKey;

private:
    // Null when lists already nest too deep (logged).
    static ActionResolver* Start(Item& item, GSList actions, Item* otherItem);
    static void InstanceFinished(ActionResolver& instance);
    bool Waiting() const { return isWaitingForUncollide || isWaitingForUnneighbour || delayCountdown > 0; }
    void RunAnswer(const char* answerKey);
};

// The resolver door the maze's items call.
class ActionResolverDoor : public IActionResolver
{
public:
    void DoActions(Item& item, const std::string& actionsType, Item* otherItem) override
    {
        ActionResolver::DoActions(item, actionsType, otherItem);
    }
    void DoActions(Item& item, const GSList& actions, Item* otherItem) override
    {
        ActionResolver::DoActions(item, actions, otherItem);
    }
    void Uncollide(Item& item, Item& otherItem) override { ActionResolver::Uncollide(item, otherItem); }
    void Unneighbour(Item& item, Item& otherItem) override { ActionResolver::Unneighbour(item, otherItem); }
    void Frame(Maze& maze, float dt) override { ActionResolver::Frame(maze, dt); }
    void MazeGone(Maze& maze) override { ActionResolver::MazeGone(maze); }
};
ActionResolverDoor& GetActionResolverDoor();
} // namespace Corlith
