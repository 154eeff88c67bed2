/*
 * Builds a small maze for action tests, records a solve on it and plays the recording back on a
 * second, freshly built maze. The constructor puts this world's resolver and screens into the
 * global slots, and the destructor puts the earlier ones back. A round trip runs MakeFixture,
 * StartRecording, Frames and then PlayBack, which relies on the tables kept by SetActions to give
 * the new maze the same actions. Dialog and outcome calls land in RecordingPlayModes, where a test
 * reads them back.
 */
#include "Game/Corlith/Tests/ActionTestSupport.h"

#include <gtest/gtest.h>

#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Services/Data.h"

namespace ActionTesting
{
namespace
{
// NewFixture uses hero, wall, portal, coin and sage; box, lamp and spark are left for tests to add
// with Place.
constexpr const char* kActionCatalogue = R"({
  "commonItems": {
    "thing": {"initialState": "idle", "cost": 1, "displayName": "Thing",
              "states": {"idle": {"animations": {"idle": ["t0"], "pop": ["p0", "p1"]}}}},
    "hero": {"parent": "thing", "displayName": "Bob",
             "states": {"idle": {"size": 0.8, "attributes": ["hero", "walker"], "animations": {"idle": [["hb"], ["hh"]]}}}},
    "wall": {"parent": "thing", "isWall": true,
             "states": {"idle": {"size": 1, "blocks": ["all"], "animations": {"idle": ["w0"]}}}},
    "portal": {"parent": "thing", "states": {"idle": {"size": 0.5, "attributes": ["portal"], "animations": {"idle": ["pt"]}}}},
    "coin": {"parent": "thing", "states": {"idle": {"size": 0.6, "attributes": ["coin", "shiny"], "animations": {"idle": ["c0"]}}}},
    "sage": {"parent": "thing", "states": {"idle": {"size": 0.6, "attributes": ["sage"], "animations": {"idle": ["s0"]}}}},
    "box": {"parent": "thing", "states": {"idle": {"size": 0.6, "attributes": ["box"], "animations": {"idle": ["b0"]}}}},
    "lamp": {"parent": "thing", "states": {"idle": {"size": 0.3, "attributes": ["lamp"], "animations": {"idle": ["l0"]}}}},
    "spark": {"parent": "thing", "states": {"idle": {"size": 0.2, "animations": {"idle": ["k0"]}}}}
  }
})";
} // namespace

void RecordingPlayModes::SolveWin()
{
    calls.push_back("solveWin");
    // With no maze set the time is stored as -1, so a win still adds one entry. SolveLose adds
    // none, so positions in this list do not match those in calls.
    outcomeTimes.push_back(maze ? maze->mazeLifeTime : -1.0f);
}

void RecordingPlayModes::SolveLose() { calls.push_back("solveLose"); }

void RecordingPlayModes::ReplayWin()
{
    calls.push_back("replayWin");
    outcomeTimes.push_back(maze ? maze->mazeLifeTime : -1.0f);
}

void RecordingPlayModes::MultiButtonDialog(const std::string& title, const std::vector<std::string>& buttons,
                                           std::function<void(int32_t)> completion)
{
    calls.push_back("question " + title);
    dialogButtons = buttons;
    // The dialog is not answered here: the test calls the stored completion to choose a button. A
    // second question replaces the first one's buttons and completion.
    questionCompletion = std::move(completion);
}

void RecordingPlayModes::InputDialog(const std::string&, const std::string&, int32_t limit,
                                     std::function<void(const std::string&)> completion)
{
    calls.push_back("password");
    passwordLimit = limit;
    passwordCompletion = std::move(completion);
}

// The old resolver and screens are read in the initializer list, before the body replaces them.
ActionWorld::ActionWorld() : m_previousResolver(&GetIActionResolver()), m_previousModes(&GetIPlayModes())
{
    Data::set_data(Data::Parse(kActionCatalogue));
    SetIActionResolver(&GetActionResolverDoor());
    SetIPlayModes(&modes);
}

ActionWorld::~ActionWorld()
{
    // The maze goes first: its resolvers go with it.
    maze.reset();
    // An instance still listed here means a resolver outlived its maze.
    EXPECT_TRUE(ActionResolver::Instances().empty());
    SetIPlayModes(m_previousModes);
    SetIActionResolver(m_previousResolver);
    // The recorder is declared after world and so is destroyed before it; the host must not be
    // left pointing at it.
    world.host.recorder = nullptr;
}

std::unique_ptr<Maze> ActionWorld::NewFixture()
{
    // Each entry is x, y, type, id: {1, 3, "portal", 10} puts portal 10 at (1, 3).
    std::unique_ptr<Maze> made = MazeTesting::ReadMaze(6, 6, {{2, 0, "wall", 1}, {2, 1, "wall", 2}, {1, 3, "portal", 10},
                                                              {4, 3, "portal", 11}, {0, 1, "coin", 12}, {0, 5, "sage", 13}});
    if (!made)
        return made;
    Item& hero = made->CreateItem();
    hero.maze = made.get();
    // Hero() and PlayBack find the hero by this id.
    hero.itemId = -1;
    hero.type = "hero";
    hero.tile = made->TileAt(0, 0);
    hero.Init();
    // Set after Init, so it holds whatever Init does.
    hero.walkingEnabled = true;
    made->ItemWithId(10)->childItem = made->ItemWithId(11);
    made->ItemWithId(11)->parentItem = made->ItemWithId(10);
    made->ItemWithId(13)->userTextInputs = std::make_shared<std::vector<std::string>>(
        std::vector<std::string>{"Which is blue?", "Sky", "Grass", "Sun"});
    // Tables go on in the order they were set, so for an id set twice the later one is written
    // last. Ids with no item in this maze are skipped.
    for (const auto& [id, table] : tables)
        if (Item* item = made->ItemWithId(id))
            SetStateValue(*item, "actions", table);
    return made;
}

// Works before MakeFixture too: the table waits in the list until NewFixture applies it. Items
// added with Place are not rebuilt in a new fixture.
void ActionWorld::SetActions(int32_t id, const std::string& tableJson)
{
    tables.emplace_back(id, tableJson);
    if (maze)
        if (Item* item = maze->ItemWithId(id))
            SetStateValue(*item, "actions", tableJson);
}

// Leaves the host in replay mode and modes pointing into the returned maze, so the caller must
// keep that maze for as long as modes may use it.
std::unique_ptr<Maze> ActionWorld::PlayBack(int frames, float dt)
{
    const DictPtr replayDict = recorder.MakeReplayDictionary(1);
    // Detached so that the playback is not recorded on top of the solve.
    world.host.recorder = nullptr;
    world.host.solve = false;
    world.host.replay = true;
    std::unique_ptr<Maze> fresh = NewFixture();
    // Emptied after the fixture is built, so nothing left by the solve or by the building reaches
    // the playback frames.
    world.host.intDraws.clear();
    modes.maze = fresh.get();
    modes.replayHero = fresh->ItemWithId(-1);
    Replay replay;
    EXPECT_TRUE(replay.SetReplay(*replayDict));
    replay.maze = fresh.get();
    for (int frame = 0; frame < frames; ++frame)
    {
        // The maze steps first, so the replay sees the state after this frame's step.
        fresh->Update(dt);
        replay.Update();
    }
    // Too few frames for the recording fail the test here, but the maze is still returned.
    EXPECT_TRUE(replay.Finished());
    return fresh;
}

void SetStateValue(Item& item, const std::string& key, const std::string& json)
{
    // The item gets a new dictionary, so others sharing the old one keep their values.
    auto state = item.stateData ? std::make_shared<GSDict>(*item.stateData) : std::make_shared<GSDict>();
    // The parser yields a dictionary, so a bare value is wrapped: 3 becomes {"v": 3}. If that
    // fails, the assertion returns before the item is changed.
    DictPtr holder = Data::Parse("{\"v\": " + json + "}");
    ASSERT_TRUE(holder && holder->Find("v")) << json;
    state->Set(key, *holder->Find("v"));
    item.stateData = state;
}

// Needs a maze, so MakeFixture comes first.
Item& ActionWorld::Place(const std::string& type, int32_t x, int32_t y)
{
    Item& item = maze->CreateItem();
    item.maze = maze.get();
    item.itemId = maze->NextItemId();
    item.type = type;
    item.tile = maze->TileAt(x, y);
    item.Init();
    return item;
}

void ActionWorld::StartRecording()
{
    world.host.solve = true;
    // Recording begins before the host is given the recorder, so no entry can arrive too early.
    recorder.BeginRecording();
    world.host.recorder = &recorder;
}

void ActionWorld::Frames(int count, float dt) { MazeTesting::RunFrames(*maze, count, dt); }

std::vector<std::pair<std::string, int32_t>> ActionWorld::Recorded() const
{
    std::vector<std::pair<std::string, int32_t>> out;
    for (const GSValue& entry : recorder.Actions())
    {
        const GSDict& e = *entry.AsDict().dict;
        const GSDict& action = *e.Find("action")->AsDict().dict;
        // An entry {"action": {"pop": 1}, "id": 12} gives ("pop", 12); just the action's first key
        // is taken.
        out.emplace_back(action.begin()->first, e.Find("id")->AsInt32());
    }
    return out;
}

DictPtr ActionFromJson(const std::string& json) { return Data::Parse(json); }

GSList ListFromJson(const std::string& json)
{
    DictPtr holder = Data::Parse("{\"list\": " + json + "}");
    EXPECT_TRUE(holder && holder->Find("list") && holder->Find("list")->IsList()) << json;
    // Text that does not parse fails the test and gives an empty list, so the caller can go on.
    return holder ? *holder->Find("list")->AsList().list : GSList{};
}
} // namespace ActionTesting
