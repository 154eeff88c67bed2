#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Game/Corlith/Maze/Actions/ActionResolver.h"
#include "Game/Corlith/Tests/MazeTestSupport.h"

// The resolver on the maze world without an engine: the real resolver installed, the screens as a
// recording stand-in, and a 6 x 6 maze (hero, walls, a portal pair, a coin, a question item) whose
// item types carry small action tables.

namespace ActionTesting
{
using namespace Corlith;

class RecordingPlayModes : public IPlayModes
{
public:
    Item* solveHero = nullptr;
    Item* replayHero = nullptr;
    std::vector<std::string> calls;
    std::vector<std::string> prizes;
    int32_t money = 0;
    int heroWalkChecks = 0;
    bool buttonsDisabled = false;
    float levelTime = 0;
    std::vector<DictPtr> missions;
    std::vector<int32_t> completed;
    std::vector<std::string> dialogButtons;
    std::function<void(int32_t)> questionCompletion;
    std::function<void(const std::string&)> passwordCompletion;
    int32_t passwordLimit = 0;
    // The maze clock at each win or lose.
    std::vector<float> outcomeTimes;
    Maze* maze = nullptr;

    Item* SolveHero() override { return solveHero; }
    void SolveWin() override;
    void SolveLose() override;
    void ShowText(const std::string& text, const DictPtr&, float, float) override { calls.push_back("showText " + text); }
    void HideText() override { calls.push_back("hideText"); }
    void HeroWalkCheck() override { ++heroWalkChecks; }
    void AddPrizeGained(const std::string& type) override { prizes.push_back(type); }
    int32_t MoneyGained() override { return money; }
    void SetMoneyGained(int32_t value) override { money = value; }
    void SetButtonsDisabled(bool value) override { buttonsDisabled = value; }
    Item* ReplayHero() override { return replayHero; }
    void ReplayWin() override;
    void ReplayLose() override { calls.push_back("replayLose"); }
    void Speak(const std::string& text) override { calls.push_back("speak " + text); }
    void EndSpeak() override { calls.push_back("endSpeak"); }
    float LevelTime() override { return levelTime; }
    std::vector<DictPtr> CurrentMissions() override { return missions; }
    void MissionCompleted(int32_t index) override { completed.push_back(index); }
    void MultiButtonDialog(const std::string& title, const std::vector<std::string>& buttons,
                           std::function<void(int32_t)> completion) override;
    void InputDialog(const std::string& title, const std::string& message, int32_t limit,
                     std::function<void(const std::string&)> completion) override;
};

// The maze world, the resolver and the stand-in screens for a test's life; the catalogue is the
// actions fixture's.
class ActionWorld
{
public:
    ActionWorld();
    ~ActionWorld();
    MazeTesting::MazeWorldScope world;
    RecordingPlayModes modes;
    ReplayRecorder recorder;
    std::unique_ptr<Maze> maze;

    // The 6 x 6 fixture: hero (id -1) at (0, 0); walls at (2, 0), (2, 1); portal 10 at (1, 3) linked
    // to portal 11 at (4, 3); coin 12 at (0, 1); question item 13 at (0, 5) with four texts.
    void MakeFixture() { maze = NewFixture(); modes.maze = maze.get(); modes.solveHero = &Hero(); }
    std::unique_ptr<Maze> NewFixture();
    // The recording played on a fresh fixture in replay mode for that many frames; the tables set
    // with `tables` (item id, table) apply to it too.
    std::unique_ptr<Maze> PlayBack(int frames, float dt = 1.0f / 60.0f);
    std::vector<std::pair<int32_t, std::string>> tables;
    // Sets an item's action table (and remembers it for the playback).
    void SetActions(int32_t id, const std::string& tableJson);
    Item& Hero() { return *maze->ItemWithId(-1); }
    Item& ItemAt(int32_t id) { return *maze->ItemWithId(id); }
    // A new item of the type on the tile (its id the maze's next).
    Item& Place(const std::string& type, int32_t x, int32_t y);
    // Records into `recorder` while a solve runs.
    void StartRecording();
    void Frames(int count, float dt = 1.0f / 60.0f);
    // The recorded entries as (key, item id) in order.
    std::vector<std::pair<std::string, int32_t>> Recorded() const;

private:
    IActionResolver* m_previousResolver;
    IPlayModes* m_previousModes;
};

// A key of the item's state data set to the JSON value (the item's own copy of its state).
void SetStateValue(Item& item, const std::string& key, const std::string& json);
// An action dictionary from JSON text.
DictPtr ActionFromJson(const std::string& json);
GSList ListFromJson(const std::string& json);
} // namespace ActionTesting
