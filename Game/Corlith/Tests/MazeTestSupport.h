#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Game/Corlith/Maze/MazeWorld.h"
#include "Game/Corlith/Maze/Replay.h"

// The maze world without an engine: a play state with public switches, a seeded generator and a
// record of the screens' calls; a small item catalogue; mazes made from item placements.

namespace MazeTesting
{
using namespace Corlith;

class TestMazeHost : public IMazeHost
{
public:
    bool build = false, solve = false, solvePaused = false, replay = false, replayPaused = false;
    bool testing = false, publishing = false, noCoins = false;
    std::vector<std::string> prizes = {"cup"};
    std::string userId = "author-1";
    DictPtr pathData;
    std::mt19937 generator{1};
    std::vector<std::pair<int32_t, int32_t>> intDraws;
    std::vector<std::string> sounds;
    std::vector<std::pair<std::string, float>> sagesShown;
    int sagesHidden = 0;
    std::vector<std::string> buttonsShown;
    int buttonsHidden = 0;
    std::vector<DictPtr> explosions;
    std::vector<std::string> failed;
    std::vector<std::pair<DictPtr, int32_t>> savedReplays;
    bool saveFails = false;
    std::string currentReplayId;
    ReplayRecorder* recorder = nullptr;

    TestMazeHost();
    bool BuildModeRunning() const override { return build; }
    bool SolveScreenAlive() const override { return solve; }
    bool SolvePaused() const override { return solvePaused; }
    bool ReplayScreenAlive() const override { return replay; }
    bool ReplayPaused() const override { return replayPaused; }
    bool Testing() const override { return testing; }
    bool Publishing() const override { return publishing; }
    bool SolveWithoutCoinsAndPrizes() const override { return noCoins; }
    int32_t AppVersion() const override { return 7; }
    std::string UserId() const override { return userId; }
    std::string UserDisplayName() const override { return "Ann"; }
    std::string DefaultMazeTitle() const override { return "My Maze"; }
    std::vector<std::string> UnlockedPrizes() const override { return prizes; }
    DictPtr GetPathData() const override { return pathData; }
    void ShowSage(const std::string& text, float delay) override { sagesShown.emplace_back(text, delay); }
    void HideSage() override { ++sagesHidden; }
    void ShowItemButton(const std::string& at, const std::string&) override { buttonsShown.push_back(at); }
    void HideItemButtons() override { ++buttonsHidden; }
    void PlaySound(const std::string& name) override { sounds.push_back(name); }
    void MakeExplosion(const Vector2f&, const DictPtr& data, Maze&) override { explosions.push_back(data); }
    int32_t RandomRange(int32_t min, int32_t max) override;
    float RandomRange(float min, float max) override;
    bool HasFailedMaze(const std::string& id) const override;
    void AddFailedMaze(const std::string& id) override { failed.push_back(id); }
    void SetCurrentReplayId(const std::string* id) override { currentReplayId = id ? *id : std::string(); }
    void SendSaveReplay(const GSDict& replay, int32_t firstFailure, std::function<void(bool)> completion) override;
    ReplayRecorder* GetReplayRecorder() const override { return recorder; }
};

class TestMazeView : public IMazeView
{
public:
    bool DecodeImage(const std::vector<uint8_t>& bytes, DoodleTexture& texture) override;
};

// Installs a host, a view, the stand-in resolver and the test catalogue for a test's life.
class MazeWorldScope
{
public:
    MazeWorldScope();
    ~MazeWorldScope();
    TestMazeHost host;
    TestMazeView view;
    StandInActionResolver resolver;

private:
    // Whatever was installed before (the scene's doors while an engine runs).
    IMazeHost* m_previousHost;
    IMazeView* m_previousView;
    IActionResolver* m_previousResolver;
    DictPtr m_previousData;
};

struct Placement
{
    int32_t x, y;
    std::string type;
    int32_t id;
};

// A maze dictionary of that size with the items placed (in the order given) and no hints.
DictPtr MakeMazeDictionary(int32_t width, int32_t height, const std::vector<Placement>& items);
// The maze read from it; fails the test when it cannot be read.
std::unique_ptr<Maze> ReadMaze(int32_t width, int32_t height, const std::vector<Placement>& items);
// Runs frames of dt seconds (walking enabled items need a frame for their delayed calls).
void RunFrames(Maze& maze, int frames, float dt = 1.0f / 60.0f);
// The resolver calls of a kind and trigger type, as (item id, other id) pairs.
std::vector<std::pair<int32_t, int32_t>> CallsOf(const StandInActionResolver& resolver, const std::string& kind,
                                                 const std::string& actionsType = {});
} // namespace MazeTesting
