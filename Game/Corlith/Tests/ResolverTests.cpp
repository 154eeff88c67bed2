/*
 * Runs short action lists through ActionResolver in a small fixture maze and checks which lists a
 * trigger selects, when a wait holds a list back, and what recording and replay keep of a run. A
 * test builds an ActionWorld, places or picks items, starts lists with DoActions and reads the
 * effects back from the world's logs of sounds, calls, money and recorded entries. Lists that
 * should take effect are started with host.solve set or after StartRecording. Unfinished resolvers
 * sit in the static ActionResolver::Instances(), so an empty registry shows that the lists ran out
 * or were dropped.
 */
#include <gtest/gtest.h>

#include "Game/Corlith/Services/Data.h"

#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/Corlith/Tests/ActionTestSupport.h"

namespace ResolverTests
{
using namespace ActionTesting;

// The marks ({"mark": n}, a key outside the vocabulary) of a selection, in order.
std::vector<int> MarksOf(const GSList& list)
{
    // Usable only on lists whose actions are dictionaries holding "mark", because what Find
    // returns is dereferenced as is.
    std::vector<int> marks;
    for (const GSValue& action : list)
        marks.push_back(Useful::ObjectToInt(*action.AsDict().dict->Find("mark")));
    return marks;
}

// Calls SelectActions directly, so nothing is run: the actions are bare marks, and comparing mark
// lists checks both the choice of entries and their order.
TEST(ActionResolver, SelectsTheListsWhoseConditionWordsHold)
{
    ActionWorld w;
    w.MakeFixture();
    // The box at (4, 0) can walk every way but down (the grid's edge).
    Item& box = w.Place("box", 4, 0);
    box.walkingEnabled = true;
    Item& coin = w.ItemAt(12);
    // Marks rise in the order the entries are written, so a result out of order shows at once.
    // "shiny" is a word the coin has besides its own name, which is why mark 7 goes with mark 2.
    // "lamp" (8) is never expected, even while a lamp is carried: the carried item's own words do
    // not count as the other item's.
    const char* table = R"({"collide": {"canWalkLeft": [{"mark": 1}], "coin": [{"mark": 2}], "always": [{"mark": 3}, {"mark": 4}],
                            "cannotWalkDown": [{"mark": 5}], "canWalkDown": [{"mark": 6}], "shiny": [{"mark": 7}],
                            "lamp": [{"mark": 8}], "hero": [{"mark": 9}]},
                            "next": {"coin": [{"mark": 10}], "always": [{"mark": 11}]}})";
    SetStateValue(box, "actions", table);
    struct Case
    {
        const char* name;
        std::string trigger;
        Item* other;
        const char* carriedState; // the carried lamp's state data additions, or null for none carried
        // When true, the box's data lists "lamp" under ignoreCarried, which cancels both
        // carrierIgnores and carrierActions of the lamp.
        bool ignoreLamp;
        std::vector<int> expected;
    };
    // Worked through for the coin at (4, 0): canWalkLeft gives 1, coin 2, always 3 and 4,
    // cannotWalkDown 5, shiny 7; canWalkDown (6) fails at the edge. Ignoring "coin" and "always"
    // leaves 1, 5, 7. With only "coin" ignored, 2 goes, yet the carrier's own "coin" entry still
    // adds 20 and its "always" adds 22 at the end; 21 stays out because the other item is not a
    // box.
    const std::vector<Case> cases = {
        {"other's attributes, always, the walk words in the entry's order", "collide", &coin, nullptr, false, {1, 2, 3, 4, 5, 7}},
        {"another other item", "collide", &w.Hero(), nullptr, false, {1, 3, 4, 5, 9}},
        {"no other item", "next", nullptr, nullptr, false, {11}},
        {"carrierIgnores drops the carrier's words", "collide", &coin,
         R"({"carrierIgnores": {"collide": ["coin", "always"]}})", false, {1, 5, 7}},
        {"carrierActions come after, ignores not applied to them", "collide", &coin,
         R"({"carrierIgnores": {"collide": ["coin"]}, "carrierActions": {"collide": {"coin": [{"mark": 20}], "box": [{"mark": 21}], "always": [{"mark": 22}]}}})",
         false, {1, 3, 4, 5, 7, 20, 22}},
        {"ignoreCarried turns both off", "collide", &coin,
         R"({"carrierIgnores": {"collide": ["coin"]}, "carrierActions": {"collide": {"coin": [{"mark": 20}]}}})", true,
         {1, 2, 3, 4, 5, 7}},
        {"the carried item's ignores are per trigger", "next", nullptr, R"({"carrierIgnores": {"collide": ["always"]}})", false, {11}},
    };
    for (const Case& c : cases)
    {
        Item* lamp = nullptr;
        if (c.carriedState != nullptr)
        {
            lamp = &w.Place("lamp", 4, 0);
            DictPtr extra = ActionFromJson(c.carriedState);
            for (const auto& [key, value] : *extra)
            {
                // The state dictionary is copied before it is changed, so whoever else holds the
                // old pointer keeps the old contents.
                auto state = std::make_shared<GSDict>(*lamp->stateData);
                state->Set(key, value);
                lamp->stateData = state;
            }
            box.carrying = lamp;
        }
        auto data = std::make_shared<GSDict>(*box.data);
        if (c.ignoreLamp)
            data->Set("ignoreCarried", GSValue::MakeList({GSValue("lamp")}));
        box.data = data;
        EXPECT_EQ(MarksOf(ActionResolver::SelectActions(box, c.trigger, c.other)), c.expected) << c.name;
        // The pointer is cleared before the lamp is destroyed, so the box never refers to a
        // destroyed item and the next case starts with nothing carried.
        box.carrying = nullptr;
        if (lamp)
            lamp->DestroyItem();
    }
    // An item that has taken no state yet takes part in nothing.
    Item& fresh = w.maze->CreateItem();
    // Tried in both roles, as the other item and as the actor. With any ordinary other item the
    // box would at least yield its "always" marks 3 and 4, so an empty result means the stateless
    // item stops the selection altogether.
    EXPECT_TRUE(ActionResolver::SelectActions(box, "collide", &fresh).empty());
    EXPECT_TRUE(ActionResolver::SelectActions(fresh, "collide", &box).empty());
}

// The hero is sent up into item 12, whose collide list plays a sound, waits half a second and
// wins. The frames and clocks of the live run are noted, then the recording is played back with
// the same frame time and compared with them.
TEST(ActionResolver, ACollisionPlaysTheSoundWaitsAndWinsAndTheReplayRepeatsItAtTheSameTimes)
{
    ActionWorld w;
    w.SetActions(12, R"({"collide": {"hero": [{"playSound": "ding"}, {"delay": 0.5}, {"win": 1}]}})");
    w.MakeFixture();
    w.StartRecording();
    ActionResolver::DoActions(w.Hero(), ListFromJson(R"([{"walkUp": 0}])"), nullptr);
    // The frame time does not divide 0.5: the win comes in the first frame the sum reaches it.
    const float dt = 0.07f;
    int soundFrame = -1, winFrame = -1;
    float soundClock = 0, winClock = 0;
    int frame = 0;
    // At most 60 frames of 0.07, about 4.2 seconds, so a win that never comes ends in a failed
    // assertion below instead of an endless loop.
    for (; frame < 60 && winFrame < 0; ++frame)
    {
        w.Frames(1, dt);
        if (soundFrame < 0 && !w.world.host.sounds.empty())
            soundFrame = frame;
        // The clock is copied in the frame the win shows up; the loop condition then ends the
        // search, so later outcomes cannot replace it.
        if (!w.modes.outcomeTimes.empty())
            winFrame = frame, winClock = w.modes.outcomeTimes[0];
        // True in a single frame, the one that set soundFrame just above, so soundClock keeps the
        // maze time of the sound and is not overwritten later.
        if (frame == soundFrame)
            soundClock = w.maze->mazeLifeTime;
    }
    ASSERT_EQ(w.world.host.sounds, std::vector<std::string>{"ding"});
    // Both frames start at -1. Asserting here keeps the frame difference and the clock comparisons
    // from working on values that were never set.
    ASSERT_GE(soundFrame, 0);
    ASSERT_GE(winFrame, 0);
    EXPECT_EQ(winFrame - soundFrame, 8); // 7 x 0.07 = 0.49 < 0.5 <= 8 x 0.07
    using Entry = std::pair<std::string, int32_t>;
    EXPECT_EQ(w.Recorded(), (std::vector<Entry>{{"forceWalkUp", -1}, {"playSound", 12}, {"win", 12}}));
    // Entry 0 is the hero's walk, so the sound is entry 1 and the win entry 2.
    const float soundTime = Useful::ObjectToFloat(*w.recorder.Actions()[1].AsDict().dict->Find("time"));
    const float winTime = Useful::ObjectToFloat(*w.recorder.Actions()[2].AsDict().dict->Find("time"));
    // Times keep a float's 7 significant digits, never below the clock they were recorded at.
    EXPECT_NEAR(soundTime, soundClock, 1e-6);
    EXPECT_NEAR(winTime, winClock, 1e-6);
    // A time rounded down below its clock would already be past in the replay frame with that same
    // clock, and the entry would run a frame too soon. Rounding must therefore go up or stay
    // equal.
    EXPECT_GE(soundTime, soundClock);
    EXPECT_GE(winTime, winClock);

    // Cleared so that the "ding" checked next can come only from the replay. The outcome times are
    // not cleared, which is why two of them are expected afterwards.
    w.world.host.sounds.clear();
    // The loop's last ++frame ran after the win, so frame equals the number of frames played live.
    // The replay's win comes one frame later than that, and the second extra frame is a spare.
    auto replayed = w.PlayBack(frame + 2, dt);
    EXPECT_EQ(w.world.host.sounds, std::vector<std::string>{"ding"});
    ASSERT_EQ(w.modes.outcomeTimes.size(), 2u);
    // A recorded entry runs in the first frame whose clock is past its time: one frame later.
    EXPECT_NEAR(w.modes.outcomeTimes[1], winTime + dt, 1e-4);
    EXPECT_EQ(w.modes.calls.back(), "replayWin");
}

// The boxes at (3, 0) and (4, 0) share a row, so only the column separates heard from unheard:
// with a limit of three columns that puts the hero in column 0. Rows 0 and 5 are both heard at
// column 3.
TEST(ActionResolver, TheSoundPlaysOnlyWithinThreeColumnsAndFiveRowsOfTheHero)
{
    ActionWorld w;
    w.MakeFixture();
    w.world.host.solve = true;
    struct Case
    {
        int x, y;
        bool heard;
    };
    for (const Case c : {Case{3, 5, true}, Case{4, 0, false}, Case{3, 0, true}, Case{1, 5, true}})
    {
        Item& box = w.Place("box", c.x, c.y);
        w.world.host.sounds.clear();
        ActionResolver::DoActions(box, ListFromJson(R"([{"playSound": "ping"}])"), nullptr);
        EXPECT_EQ(w.world.host.sounds.size(), c.heard ? 1u : 0u) << c.x << "," << c.y;
        // Removed before the next round so that one box at a time is in the maze.
        box.DestroyItem();
    }
    // While building (no solve or replay screen) nothing sounds.
    w.world.host.solve = false;
    w.world.host.sounds.clear();
    ActionResolver::DoActions(w.ItemAt(12), ListFromJson(R"([{"playSound": "ping"}])"), nullptr);
    EXPECT_TRUE(w.world.host.sounds.empty());
}

// A wait is tied to a word and not to one item: it ends when no item left in collidingWith has
// that word. Resolvers on the same actor wait independently and may finish in another order than
// they were started.
TEST(ActionResolver, CollisionWaitsEndWhenTheLastItemWithTheWordLeaves)
{
    ActionWorld w;
    w.MakeFixture();
    Item& box = w.Place("box", 4, 4);
    Item& coinA = w.Place("coin", 4, 4);
    Item& coinB = w.Place("coin", 4, 4);
    Item& lamp = w.Place("lamp", 4, 4);
    // Filled by hand, so the test controls exactly when each item leaves through UncollideWith.
    box.collidingWith = {&coinA, &coinB, &lamp};
    w.world.host.solve = true;
    // Two resolvers on the box waiting for different words.
    ActionResolver::DoActions(box, ListFromJson(R"([{"waitForUncollide": "coin"}, {"lose": 1}])"), nullptr);
    ActionResolver::DoActions(box, ListFromJson(R"([{"waitForUncollide": "lamp"}, {"win": 1}])"), nullptr);
    // A word no colliding item has does not wait.
    ActionResolver::DoActions(box, ListFromJson(R"([{"waitForUncollide": "sage"}, {"hideText": 1}])"), nullptr);
    // The "sage" list ran through in its DoActions call, and the two registered resolvers checked
    // next are the ones waiting for coin and lamp.
    EXPECT_EQ(w.modes.calls, std::vector<std::string>{"hideText"});
    EXPECT_EQ(ActionResolver::Instances().size(), 2u);
    box.UncollideWith(coinA);
    EXPECT_EQ(w.modes.calls.size(), 1u); // coinB still has the word
    // The lamp list was started second but finishes first; the coin list still waits for coinB and
    // must not be woken by this.
    box.UncollideWith(lamp);
    EXPECT_EQ(w.modes.calls.back(), "solveWin");
    box.UncollideWith(coinB);
    EXPECT_EQ(w.modes.calls.back(), "solveLose");
    EXPECT_TRUE(ActionResolver::Instances().empty());

    // Neighbourhoods the same way.
    box.neighbourWith = {&coinA};
    // "shiny" is a word of the coin, so this wait matches by attribute and not by the item's name.
    ActionResolver::DoActions(box, ListFromJson(R"([{"waitForUnneighbour": "shiny"}, {"win": 1}])"), nullptr);
    box.UnneighbourWith(coinA);
    EXPECT_EQ(w.modes.calls.back(), "solveWin");
}

// Destroying the actor during the delay drops the win, but the resolver must still leave the
// registry; otherwise it would stay there with an actor that no longer exists.
TEST(ActionResolver, ADestroyedActorSkipsWhatComesAfterItsWaitAndFinishes)
{
    ActionWorld w;
    w.MakeFixture();
    w.world.host.solve = true;
    Item& box = w.Place("box", 4, 4);
    ActionResolver::DoActions(box, ListFromJson(R"([{"delay": 0.1}, {"win": 1}])"), nullptr);
    box.DestroyItem();
    w.Frames(10);
    EXPECT_TRUE(w.modes.calls.empty());
    EXPECT_TRUE(ActionResolver::Instances().empty());
}

// The counterpart of the wait case: with no wait in between, the actions after "destroy" or
// "explode" run in the same call and still count as the item's own, down to the recorded item id.
TEST(ActionResolver, TheRestOfTheListThatDestroysTheActorStillActsOnIt)
{
    for (const char* goes : {"destroy", "explode"})
    {
        // Built anew for each verb, so sounds, money and recorded entries start empty both times.
        ActionWorld w;
        w.MakeFixture();
        w.world.host.solve = true;
        w.StartRecording();
        Item& box = w.Place("box", 3, 3);
        // The verb is spliced in as an action key, giving for example {"destroy": 1} between the
        // first sound and the coins.
        const std::string list = std::string(R"([{"playSound": "ping"}, {")") + goes +
                                 R"(": 1}, {"coins": 5}, {"playSound": "ping"}])";
        ActionResolver::DoActions(box, ListFromJson(list), nullptr);
        EXPECT_TRUE(box.destroyed) << goes;
        EXPECT_EQ(w.world.host.sounds, (std::vector<std::string>{"ping", "ping"})) << goes;
        EXPECT_EQ(w.modes.money, 5) << goes;
        using Entry = std::pair<std::string, int32_t>;
        EXPECT_EQ(w.Recorded().back(), (Entry{"playSound", box.itemId})) << goes;
        // From the next frame on the item is gone.
        w.Frames(1);
        ActionResolver::DoActions(box, ListFromJson(R"([{"playSound": "ping"}])"), nullptr);
        // Still the two sounds from before: a new list on the destroyed item plays nothing.
        EXPECT_EQ(w.world.host.sounds.size(), 2u) << goes;
    }
}

// Placing an item is enough to set off its seeLeft and neighbour triggers. The box has to be in
// the maze first, one column to the left of the spot where the watcher arrives.
TEST(ActionResolver, AnItemArrivingInTheMazeSeesAndMeetsItsNeighboursOnce)
{
    ActionWorld w;
    w.MakeFixture();
    w.world.host.solve = true;
    Item& box = w.Place("box", 4, 5);
    // A type that sees to its left and greets its neighbours, added to the catalogue.
    DictPtr catalogue = Data::get_data();
    // The dictionary is held by pointer, so Set below changes the catalogue itself; set_data then
    // hands the changed catalogue back before the first watcher is placed.
    DictPtr common = catalogue->Find("commonItems")->AsDict().dict;
    common->Set("watcher", GSValue(GSDictRef{Data::Parse(R"({"parent": "thing", "states": {"idle": {"size": 0.5,
        "actions": {"seeLeft": {"always": [{"coins": 1}]}, "neighbour": {"always": [{"coins": 10}]}},
        "animations": {"idle": ["v0"]}}}})"), false}));
    Data::set_data(catalogue);
    Item& watcher = w.Place("watcher", 5, 5);
    // The two triggers pay different amounts so that the sum tells them apart: 1 + 10 = 11, while
    // a second sight would give 12 and a second meeting 21.
    EXPECT_EQ(w.modes.money, 11) << "one sight, one meeting";
    EXPECT_EQ(watcher.neighbourWith, std::vector<Item*>{&box});
    EXPECT_EQ(box.neighbourWith, std::vector<Item*>{&watcher});
}

// A delay run directly stops its list at once. Picked by randomAction it only leaves a countdown
// behind, so the list goes on until the next real wait, and from there both the wait and the
// countdown must be over.
TEST(ActionResolver, ADelayPickedAtRandomStoresItsCountdownButDoesNotStopTheList)
{
    ActionWorld w;
    w.MakeFixture();
    w.world.host.solve = true;
    Item& box = w.Place("box", 4, 4);
    Item& coin = w.Place("coin", 4, 4);
    box.collidingWith = {&coin};
    // The random list has one element, so the pick is certain. hideText runs in the same call,
    // waitForUncollide stops the list, and the win is held back by the collision and by the half
    // second.
    ActionResolver::DoActions(
        box, ListFromJson(R"([{"randomAction": [{"delay": 0.5}]}, {"hideText": 1}, {"waitForUncollide": "coin"}, {"win": 1}])"),
        nullptr);
    EXPECT_EQ(w.modes.calls, std::vector<std::string>{"hideText"});
    // The collision ends, but the stored countdown still holds the list back.
    box.UncollideWith(coin);
    EXPECT_EQ(w.modes.calls.size(), 1u);
    // 29 frames of 1/60 make about 0.483 seconds, still short of 0.5; two more make about 0.517.
    // Frame 30, which falls right on the limit, is left unchecked because float sums may land on
    // either side.
    w.Frames(29, 1.0f / 60.0f);
    EXPECT_EQ(w.modes.calls.size(), 1u);
    w.Frames(2, 1.0f / 60.0f);
    EXPECT_EQ(w.modes.calls.back(), "solveWin");
}

// Delays of 0 and -1 are passed in the same call and the win follows at once. The closing delay of
// 3 has nothing after it to hold back, so the resolver is gone without any frame being run.
TEST(ActionResolver, ADelayOfZeroDoesNotWaitAndADelayAtTheEndFinishesAtOnce)
{
    ActionWorld w;
    w.MakeFixture();
    w.world.host.solve = true;
    ActionResolver::DoActions(w.ItemAt(12), ListFromJson(R"([{"delay": 0}, {"delay": -1}, {"win": 1}, {"delay": 3}])"), nullptr);
    EXPECT_EQ(w.modes.calls, std::vector<std::string>{"solveWin"});
    EXPECT_TRUE(ActionResolver::Instances().empty());
}

// Keys are tried in the order written. Unknown ones are passed over and the first known one ends
// the action, with specialAction as the exception outside testing.
TEST(ActionResolver, OnlyTheFirstKnownKeyRunsAndTheReplayKeepsTheKeyThatRan)
{
    ActionWorld w;
    w.MakeFixture();
    w.StartRecording();
    Item& coin = w.ItemAt(12);
    // An unknown first key, then two known keys: only the first known one runs, and it is recorded.
    ActionResolver::DoActions(coin, ListFromJson(R"([{"note": "x", "faceRight": 1, "win": 1}])"), nullptr);
    EXPECT_TRUE(coin.isFacingRight);
    EXPECT_TRUE(w.modes.calls.empty());
    // After specialAction in a real solve the next key runs too.
    ActionResolver::DoActions(coin, ListFromJson(R"([{"specialAction": "shine", "setAnimation": "pop"}])"), nullptr);
    EXPECT_EQ(coin.currentAnimation, "pop");
    using Entry = std::pair<std::string, int32_t>;
    // Neither the skipped "note" and "win" nor specialAction leave an entry; each action is
    // recorded under the key whose effect was applied.
    EXPECT_EQ(w.Recorded(), (std::vector<Entry>{{"faceRight", 12}, {"setAnimation", 12}}));
    // While testing the maze, specialAction ends the action.
    w.world.host.testing = true;
    ActionResolver::DoActions(coin, ListFromJson(R"([{"specialAction": "shine", "faceLeft": 1}])"), nullptr);
    // Still facing right from the first list, so faceLeft did not run.
    EXPECT_TRUE(coin.isFacingRight);
}

// An action leaves the list only once it has succeeded. The failing shake therefore stays at the
// front with the win behind it, which makes two remaining actions, and the win is never reached.
TEST(ActionResolver, AFailingActionStaysInTheListAndTheResolverStaysRegistered)
{
    ActionWorld w;
    w.MakeFixture();
    w.world.host.solve = true;
    ActionResolver::DoActions(w.ItemAt(12), ListFromJson(R"([{"hideText": 1}, {"shake": {"amount": 1}}, {"win": 1}])"), nullptr);
    EXPECT_EQ(w.modes.calls, std::vector<std::string>{"hideText"});
    // Asserted, since the next line reads element 0.
    ASSERT_EQ(ActionResolver::Instances().size(), 1u);
    EXPECT_EQ(ActionResolver::Instances()[0]->actions.size(), 2u);
    // A list element that is not a dictionary stops the list the same way.
    ActionResolver::DoActions(w.ItemAt(12), ListFromJson(R"([3, {"win": 1}])"), nullptr);
    EXPECT_EQ(ActionResolver::Instances().size(), 2u);
    EXPECT_EQ(w.modes.calls.size(), 1u);
    // The maze's going drops them.
    w.maze.reset();
    EXPECT_TRUE(ActionResolver::Instances().empty());
}

// Items 10 and 11 signal each other without end. The depth limit has to cut the chain without
// failing the lists, so each one still goes on to its coins and finishes.
TEST(ActionResolver, MutualSignalsOfChildAndParentStopAtAFixedDepth)
{
    ActionWorld w;
    w.SetActions(10, R"({"signal": {"always": [{"signalLinked": 1}, {"coins": 1}]}})");
    w.SetActions(11, R"({"signal": {"always": [{"signalLinked": 1}, {"coins": 1}]}})");
    w.MakeFixture();
    w.world.host.solve = true;
    ActionResolver::DoActions(w.ItemAt(10), ListFromJson(R"([{"signalLinked": 1}])"), nullptr);
    // The chain ran a bounded number of times, every list finished.
    EXPECT_GT(w.modes.money, 0);
    EXPECT_LT(w.modes.money, 100);
    EXPECT_TRUE(ActionResolver::Instances().empty());
}

TEST(ActionResolver, ListsThatStartThemselvesStopAtAFixedNesting)
{
    ActionWorld w;
    // Each run of the next trigger runs the next trigger again before it pays.
    w.SetActions(12, R"({"next": {"always": [{"nextActions": 1}, {"coins": 1}]}})");
    w.MakeFixture();
    w.world.host.solve = true;
    w.ItemAt(12).DoNextActions();
    EXPECT_GT(w.modes.money, 10);
    EXPECT_LT(w.modes.money, 100);
    EXPECT_TRUE(ActionResolver::Instances().empty());
}

TEST(ActionResolver, SignalsReachTheChildFirstThenTheParentWithTheActorAsOtherItem)
{
    ActionWorld w;
    w.MakeFixture();
    w.world.host.solve = true;
    Item& middle = w.Place("box", 3, 3);
    Item& child = w.Place("lamp", 3, 4);
    Item& parent = w.Place("spark", 3, 2);
    // Linked by hand in both directions from the middle item, which is the actor that sends the
    // signal.
    middle.childItem = &child;
    middle.parentItem = &parent;
    // Both tables answer only to the word "box", the middle item's. Any other item passed as the
    // other one would select nothing, so the two texts prove who was passed, and their order
    // proves that the child comes first.
    SetStateValue(child, "actions", R"({"signal": {"box": [{"showText": {"text": "child"}}]}})");
    SetStateValue(parent, "actions", R"({"signal": {"box": [{"showText": {"text": "parent"}}]}})");
    ActionResolver::DoActions(middle, ListFromJson(R"([{"signalLinked": 1}])"), nullptr);
    EXPECT_EQ(w.modes.calls, (std::vector<std::string>{"showText child", "showText parent"}));
}

// There is nothing to pick from an empty list, and this counts as success: a failure would have
// kept the action in the list and blocked the win.
TEST(ActionResolver, RandomActionOverAnEmptyListDoesNothingAndGoesOn)
{
    ActionWorld w;
    w.MakeFixture();
    w.world.host.solve = true;
    ActionResolver::DoActions(w.ItemAt(12), ListFromJson(R"([{"randomAction": []}, {"win": 1}])"), nullptr);
    EXPECT_EQ(w.modes.calls, std::vector<std::string>{"solveWin"});
}

// The pick is not fixed, so either result is accepted, but what happened to the item must agree
// with the key that was recorded.
TEST(ActionResolver, RandomActionRunsOnePickRecordedUnderItsOwnKeyAndTheReplayDrawsNothing)
{
    ActionWorld w;
    w.MakeFixture();
    w.StartRecording();
    Item& box = w.Place("box", 4, 4);
    ActionResolver::DoActions(box, ListFromJson(R"([{"randomAction": [{"faceRight": 1}, {"destroy": 1}]}])"), nullptr);
    ASSERT_EQ(w.Recorded().size(), 1u);
    const std::string picked = w.Recorded()[0].first;
    EXPECT_TRUE(picked == "faceRight" || picked == "destroy") << picked;
    EXPECT_EQ(picked == "destroy", box.destroyed);
    // A recorded item made at run time has no twin in the fixture: play the record on the coin instead.
    w.recorder.BeginRecording();
    ActionResolver::DoActions(w.ItemAt(12), ListFromJson(R"([{"randomAction": [{"faceRight": 1}, {"destroy": 1}]}])"), nullptr);
    const std::string second = w.Recorded()[0].first;
    auto replayed = w.PlayBack(3);
    EXPECT_TRUE(w.world.host.intDraws.empty());
    Item* coin = replayed->ItemWithId(12);
    // After a recorded "destroy" the replayed maze no longer has item 12; after "faceRight" it
    // must still have it, turned to the right.
    EXPECT_EQ(second == "destroy", coin == nullptr);
    if (coin != nullptr)
    {
        EXPECT_TRUE(coin->isFacingRight);
    }
}

// The check needs both a solve and the hero as actor: it stays at 0 before solve is set, goes to 1
// for the hero, and is not raised by item 12. No list has to match for it to happen.
TEST(ActionResolver, TheHerosNextTriggerAsksForTheHeldSwipeEvenWhenNothingMatches)
{
    ActionWorld w;
    w.MakeFixture();
    ActionResolver::DoActions(w.Hero(), std::string("next"), nullptr);
    EXPECT_EQ(w.modes.heroWalkChecks, 0);
    w.world.host.solve = true;
    ActionResolver::DoActions(w.Hero(), std::string("next"), nullptr);
    EXPECT_EQ(w.modes.heroWalkChecks, 1);
    ActionResolver::DoActions(w.ItemAt(12), std::string("next"), nullptr);
    EXPECT_EQ(w.modes.heroWalkChecks, 1);
    EXPECT_TRUE(ActionResolver::Instances().empty());
}
} // namespace ResolverTests
