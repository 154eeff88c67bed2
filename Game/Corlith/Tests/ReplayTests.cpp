/*
 * Checks that a maze solved once can be recorded, saved and played back the same. ReplayRecorder
 * turns the actions of a running maze into timed entries, and Replay reads the resulting
 * dictionary and issues the entries against a second maze as its clock passes them. The solve and
 * replay switches and the recorder sit on the world's host, so a test sets them before it reads
 * the maze they apply to. A Replay needs a successful SetReplay and its maze before the first
 * Update.
 */
#include <gtest/gtest.h>

#include "Game/Corlith/Tests/MazeTestSupport.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/Backend/GSJson.h"
#include "Foundation/Testing/LogCapture.h"

namespace ReplayTests
{
using namespace MazeTesting;

// Makes a dictionary with a single key, which is the form in which a recorded action is kept.
DictPtr ActionOf(const char* key, GSValue value)
{
    auto action = std::make_shared<GSDict>();
    action->Set(key, std::move(value));
    return action;
}

// The hero is not part of a layout, so it is added by hand under id -1, apart from the layout's
// own ids. Its maze, id, type and tile are filled in before Init. The maze keeps the item, so the
// reference must not outlive it.
Item& AddHero(Maze& maze, int x, int y)
{
    Item& hero = maze.CreateItem();
    hero.maze = &maze;
    hero.itemId = -1;
    hero.type = "hero";
    hero.tile = maze.TileAt(x, y);
    hero.Init();
    return hero;
}

TEST(Replays, ARecordedSolvePlaysBackToTheSameIdsAndPlaces)
{
    MazeWorldScope world;
    world.host.solve = true;
    const std::vector<Placement> layout = {{3, 0, "crate", 4}, {0, 2, "coin", 5}};
    // The script: (frame, item id, direction key).
    const std::vector<std::tuple<int, int, const char*>> script = {
        {5, -1, "forceWalkRight"}, {30, -1, "forceWalkUp"}, {31, 5, "forceWalkRight"}, {60, -1, "forceWalkRight"}, {90, 4, "forceWalkUp"}};
    const float dt = 1.0f / 60.0f;

    ReplayRecorder recorder;
    recorder.mazeId = "maze-1";
    recorder.userId = "solver";
    recorder.headPrefix = "h";
    recorder.bodyPrefix = "b";
    recorder.skinPostfix = "s";
    // DoAction is not handed a recorder: the recording reaches it through the host.
    world.host.recorder = &recorder;
    recorder.BeginRecording();
    auto solved = ReadMaze(4, 3, layout);
    Item& hero = AddHero(*solved, 0, 0);
    // Every item's place after each frame.
    using Places = std::vector<std::pair<float, float>>;
    auto placesOf = [](const Maze& maze) {
        Places places;
        for (int32_t id : {-1, 4, 5})
            places.emplace_back(maze.ItemWithId(id)->position.x, maze.ItemWithId(id)->position.y);
        return places;
    };
    std::vector<Places> recorded;
    for (int frame = 0; frame < 150; ++frame)
    {
        // The clock moves before the frame's actions run, so an action is stamped with the time
        // after this update. The playback loop keeps the same order of maze first and replay
        // second.
        solved->Update(dt);
        for (const auto& [at, id, key] : script)
            if (at == frame)
                solved->ItemWithId(id)->DoAction(ActionOf(key, GSValue(1)), nullptr);
        recorded.push_back(placesOf(*solved));
    }
    // One entry per scripted action: movement that follows from an action must not be recorded as
    // another one.
    ASSERT_EQ(recorder.Actions().size(), script.size());
    EXPECT_EQ(Useful::ObjectToInt(*recorder.Actions()[0].AsDict().dict->Find("id")), -1);
    const DictPtr replayDict = recorder.MakeReplayDictionary(1);
    // Detached before the playback, so that replayed actions are not recorded again.
    world.host.recorder = nullptr;

    // played on a fresh copy of the maze
    world.host.solve = false;
    world.host.replay = true;
    // Read from the same layout and given the same hero, because entries name their items by id.
    auto fresh = ReadMaze(4, 3, layout);
    Item& ghost = AddHero(*fresh, 0, 0);
    Replay replay;
    ASSERT_TRUE(replay.SetReplay(*replayDict));
    replay.maze = fresh.get();
    EXPECT_EQ(replay.headPrefix, "h");
    std::vector<Places> played;
    // One frame more than was recorded, as the playback runs a frame behind. played[0] has no
    // counterpart and is not compared.
    for (int frame = 0; frame < 151; ++frame)
    {
        fresh->Update(dt);
        replay.Update();
        played.push_back(placesOf(*fresh));
    }
    EXPECT_TRUE(replay.Finished());
    // An action recorded in a frame runs in the next (the clock must be past its time): the
    // playback follows the solve one frame behind, frame by frame.
    for (std::size_t f = 0; f < recorded.size(); ++f)
        ASSERT_EQ(played[f + 1], recorded[f]) << "frame " << f;
    for (int32_t id : {-1, 4, 5})
    {
        Item* a = solved->ItemWithId(id);
        Item* b = fresh->ItemWithId(id);
        ASSERT_TRUE(a && b) << id;
        EXPECT_EQ(a->tile->coord.x, b->tile->coord.x) << id;
        EXPECT_EQ(a->tile->coord.y, b->tile->coord.y) << id;
        EXPECT_FLOAT_EQ(a->position.x, b->position.x) << id;
        EXPECT_FLOAT_EQ(a->position.y, b->position.y) << id;
    }
    EXPECT_EQ(hero.tile->coord.x, 2);
    EXPECT_EQ(ghost.tile->coord.y, 1);
}

// With steps of 0.25 the clock reads 0.25, 0.5, 0.75, 1.0 and 1.25. These are exact in binary, so
// the case of an action due at exactly the current time is really met: the two at 0.5 run at 0.75,
// and the one at 1.0 runs at 1.25.
TEST(Replays, DueActionsRunInOrderOnceTheClockIsPastThem)
{
    MazeWorldScope world;
    world.host.replay = true;
    auto maze = ReadMaze(3, 1, {{0, 0, "crate", 0}});
    GSList actions;
    for (float t : {0.5f, 0.5f, 1.0f})
    {
        auto entry = std::make_shared<GSDict>();
        entry->Set("time", GSValue(double(t)));
        entry->Set("id", GSValue(0.0));
        entry->Set("otherId", GSValue(99.0)); // gone: no other item
        entry->Set("action", GSValue(GSDictRef{ActionOf("wave", GSValue(1)), true}));
        actions.push_back(GSValue(GSDictRef{entry, true}));
    }
    GSDict dict;
    // Text fields a replay must carry. Without userName, SetReplay refuses the dictionary further
    // down.
    for (const char* key : {"headPrefix", "bodyPrefix", "skinPostfix", "userName", "userId"})
        dict.Set(key, GSValue("x"));
    dict.Set("actions", GSValue::MakeList(actions));
    Replay replay;
    ASSERT_TRUE(replay.SetReplay(dict));
    replay.maze = maze.get();
    std::vector<std::size_t> ranAfterFrame;
    for (int frame = 0; frame < 5; ++frame)
    {
        maze->Update(0.25f);
        replay.Update();
        ranAfterFrame.push_back(CallsOf(world.resolver, "list").size());
    }
    // 0.5 is reached at frame 2 but runs only once the clock is past it
    EXPECT_EQ(ranAfterFrame, (std::vector<std::size_t>{0, 0, 2, 2, 3}));
    EXPECT_FALSE(world.resolver.calls.back().hasOther);

    GSDict broken = dict;
    broken.Remove("userName");
    Replay refused;
    EXPECT_FALSE(refused.SetReplay(broken));
    // A refused replay counts as finished, so code waiting for its end does not wait forever.
    EXPECT_TRUE(refused.Finished());

    // An action due beyond the limit would keep the replay from ending; too many make it unbounded.
    GSDict late = dict;
    GSList lateActions = actions;
    lateActions.back().AsDict().dict->Set("time", GSValue(1e30));
    late.Set("actions", GSValue::MakeList(lateActions));
    GSDict crowded = dict;
    // One entry above the limit, the smallest number that must be refused.
    crowded.Set("actions", GSValue::MakeList(GSList(MazeLimits::kMaxReplayActions + 1, actions[0])));
    for (const GSDict* bad : {&late, &crowded})
    {
        LogCapture log;
        Replay bounded;
        EXPECT_FALSE(bounded.SetReplay(*bad));
        EXPECT_TRUE(bounded.Finished());
        EXPECT_EQ(log.CountContaining("replay"), 1u);
    }
}

TEST(Replays, RecordingKeepsTheFirstKeyAndSavingFlagsTheFirstLoss)
{
    MazeWorldScope world;
    auto maze = ReadMaze(2, 1, {{0, 0, "crate", 3}, {1, 0, "coin", 4}});
    ReplayRecorder recorder;
    recorder.mazeId = "m-7";
    recorder.BeginRecording();
    GSDict action;
    // The first value is itself a dictionary, so the check below also shows that nested content
    // comes through.
    action.Set("spawn", GSValue(GSDictRef{ActionOf("type", GSValue("coin")), true}));
    action.Set("later", GSValue(2));
    maze->mazeLifeTime = 1.25f;
    recorder.Action(action, maze->ItemWithId(3), maze->ItemWithId(4));
    // Without an item there is no id to record, so this call adds nothing and the count stays at
    // 1.
    recorder.Action(action, nullptr, nullptr);
    ASSERT_EQ(recorder.Actions().size(), 1u);
    const GSDict& entry = *recorder.Actions()[0].AsDict().dict;
    std::vector<std::string> keys;
    for (const auto& [key, value] : entry)
        keys.push_back(key);
    // The order of the keys is part of the check, not just their presence.
    EXPECT_EQ(keys, (std::vector<std::string>{"time", "id", "otherId", "action"}));
    EXPECT_FLOAT_EQ(Useful::ObjectToFloat(*entry.Find("time")), 1.25f);
    const GSDict& kept = *entry.Find("action")->AsDict().dict;
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.Find("spawn")->AsDict().dict->Find("type")->AsString(), "coin");
    // The clock is a float: it goes out with a float's 7 significant digits and reads back the same.
    maze->mazeLifeTime = 0.1f;
    recorder.Action(action, maze->ItemWithId(3), nullptr);
    const GSValue& tenth = *recorder.Actions()[1].AsDict().dict->Find("time");
    EXPECT_EQ(GSJson::To(tenth), "0.1");
    EXPECT_EQ(Useful::ObjectToFloat(tenth), 0.1f);
    // Starts over and drops the two entries above, which is why a single action is left at the
    // end.
    recorder.BeginRecording();
    recorder.Action(action, maze->ItemWithId(3), maze->ItemWithId(4));

    // Two losses and then a win. The number saved beside each dictionary is 1 for the first loss
    // and 0 for the other two, and the maze is listed as failed once.
    recorder.EndRecording(0);
    recorder.EndRecording(0);
    recorder.EndRecording(1);
    ASSERT_EQ(world.host.savedReplays.size(), 3u);
    EXPECT_EQ(world.host.savedReplays[0].second, 1);
    EXPECT_EQ(world.host.savedReplays[1].second, 0);
    EXPECT_EQ(world.host.savedReplays[2].second, 0);
    EXPECT_EQ(world.host.failed, std::vector<std::string>{"m-7"});
    const GSDict& saved = *world.host.savedReplays[2].first;
    keys.clear();
    for (const auto& [key, value] : saved)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"replayId", "userName", "userId", "mazeId", "headPrefix", "bodyPrefix",
                                              "skinPostfix", "result", "noCoinsAndPrizes", "actions"}));
    // The host's current id follows the latest save, here the third.
    EXPECT_EQ(world.host.currentReplayId, saved.Find("replayId")->AsString());
    EXPECT_TRUE(recorder.ended);
    recorder.Action(action, maze->ItemWithId(3), nullptr);
    EXPECT_EQ(recorder.Actions().size(), 1u) << "nothing more after a save";
}
} // namespace ReplayTests
