/*
 * Runs action lists through ActionResolver on a fixture maze and checks what the keys do, what
 * they record and whether a replay ends the same way. Recorded entries pair an action's key with
 * the id of the acting item, where -1 is the hero; moves left to chance or circumstance are
 * recorded as their outcome. Some tests set the host's solve, testing and replay flags and read
 * the effects from w.modes, which logs calls. MakeFixture comes before items are fetched by id,
 * and StartRecording before the actions to be recorded.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Game/Backend/GSJson.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Services/Useful.h"
#include "Game/Corlith/Tests/ActionTestSupport.h"

namespace VocabularyTests
{
using namespace ActionTesting;
using Entry = std::pair<std::string, int32_t>;

std::pair<int32_t, int32_t> TileOf(Item& item) { return {item.tile->coord.x, item.tile->coord.y}; }

TEST(ActionVocabulary, MovesLeftToChanceOrBlockingReplayToTheSameTilesWithAReseededGenerator)
{
    ActionWorld w;
    w.MakeFixture();
    w.StartRecording();
    Item& walker = w.ItemAt(11);
    Item& jumper = w.ItemAt(13);
    Item& coin = w.ItemAt(12);
    for (Item* item : {&walker, &jumper, &coin})
        item->walkingEnabled = true;
    // A fixed seed makes the chance moves repeatable. The replay below runs with another seed, so
    // it is expected to match by taking the recorded outcomes instead of drawing again.
    w.world.host.generator.seed(7);
    ActionResolver::DoActions(walker, ListFromJson(R"([{"randomWalk": 0}])"), nullptr);
    ActionResolver::DoActions(jumper, ListFromJson(R"([{"randomJump": 2}])"), nullptr);
    // The hero starts up into the coin's tile; the coin steps aside for it.
    ActionResolver::DoActions(w.Hero(), ListFromJson(R"([{"walkUp": 0}])"), nullptr);
    // makeWay is given the hero while it is between tiles, so the walk has to be under way first.
    w.Frames(2);
    ASSERT_GT(w.Hero().ratioToNewTile, 0);
    ActionResolver::DoActions(coin, ListFromJson(R"([{"makeWay": 0}])"), &w.Hero());
    w.Frames(120);
    // The walker's direction is up to chance, so its key is taken from the recording itself and
    // only its prefix is checked, separately. randomJump turns into jumpToTile and makeWay into
    // forceWalkToTile, both naming a fixed result.
    EXPECT_EQ(w.Recorded(), (std::vector<Entry>{{w.Recorded()[0].first, 11}, {"jumpToTile", 13}, {"forceWalkUp", -1},
                                                 {"forceWalkToTile", 12}}));
    EXPECT_TRUE(w.Recorded()[0].first.rfind("forceWalk", 0) == 0) << w.Recorded()[0].first;
    EXPECT_EQ(TileOf(coin), (std::pair<int32_t, int32_t>{0, 2}));
    const auto solved = std::vector{TileOf(walker), TileOf(jumper), TileOf(coin), TileOf(w.Hero())};
    EXPECT_NE(solved[0], (std::pair<int32_t, int32_t>{4, 3}));

    w.world.host.generator.seed(12345);
    auto replayed = w.PlayBack(130);
    const auto played = std::vector{TileOf(*replayed->ItemWithId(11)), TileOf(*replayed->ItemWithId(13)),
                                    TileOf(*replayed->ItemWithId(12)), TileOf(*replayed->ItemWithId(-1))};
    EXPECT_EQ(played, solved);
}

TEST(ActionVocabulary, WalksRecordForcedWalksOnlyWhenTheyStartAndTryWalksFallBack)
{
    ActionWorld w;
    w.MakeFixture();
    w.StartRecording();
    // Right of the hero at (1, 0) is free, the wall at (2, 0) blocks the next step.
    ActionResolver::DoActions(w.Hero(), ListFromJson(R"([{"walkRight": 0}])"), nullptr);
    w.Frames(60);
    // The wall blocks the step, so the fallback list runs and faceLeft is recorded in place of a
    // walk. The plain walkRight after it is blocked too and leaves no entry.
    ActionResolver::DoActions(w.Hero(), ListFromJson(R"([{"tryWalkRight": {"speed": 2, "actions": [{"faceLeft": 1}]}}])"), nullptr);
    ActionResolver::DoActions(w.Hero(), ListFromJson(R"([{"walkRight": 1}])"), nullptr);
    EXPECT_EQ(w.Recorded(), (std::vector<Entry>{{"forceWalkRight", -1}, {"faceLeft", -1}}));
    // The forced walk's speed is a float, written with a float's digits.
    const GSValue& speed = *w.recorder.Actions()[0].AsDict().dict->Find("action")->AsDict().dict->Find("forceWalkRight");
    const std::string written = GSJson::To(speed);
    // Nine significant digits are enough to identify a float, while the same value written as a
    // double can take up to 17.
    EXPECT_LE(written.size(), 9u) << written;
    // walkAway: the other item exactly diagonal and above sends the item down; on the same spot, up.
    Item& box = w.Place("box", 4, 4);
    box.walkingEnabled = true;
    // One tile right and one up: the distances tie and the vertical one decides, so away means
    // down.
    Item& above = w.Place("spark", 5, 5);
    ActionResolver::DoActions(box, ListFromJson(R"([{"walkAway": 0}])"), &above);
    EXPECT_EQ(w.Recorded().back(), (Entry{"forceWalkDown", box.itemId}));
}

TEST(ActionVocabulary, TwoSpawnsTakeConsecutiveIdsThatTheReplayReuses)
{
    ActionWorld w;
    w.MakeFixture();
    w.StartRecording();
    const int32_t first = w.maze->nextItemId;
    ActionResolver::DoActions(w.ItemAt(13), ListFromJson(R"([{"spawn": "spark"}, {"spawnNoCollide": "spark"}])"), nullptr);
    Item* a = w.maze->ItemWithId(first);
    Item* b = w.maze->ItemWithId(first + 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(TileOf(*a), TileOf(w.ItemAt(13)));
    EXPECT_EQ(b->cannotCollideWith, &w.ItemAt(13));
    // A later entry names a spawned item by its id.
    ActionResolver::DoActions(*b, ListFromJson(R"([{"faceRight": 1}])"), nullptr);
    // placeAtOther without an other item: nothing made, nothing recorded.
    ActionResolver::DoActions(w.ItemAt(13), ListFromJson(R"([{"placeAtOther": "spark"}])"), nullptr);
    // Spawns are entered under the spawner's id 13, the turn under the new item's own id. The
    // replay has to hand out the same ids, or faceRight would not find its item.
    EXPECT_EQ(w.Recorded(), (std::vector<Entry>{{"spawn", 13}, {"spawnNoCollide", 13}, {"faceRight", first + 1}}));

    auto replayed = w.PlayBack(3);
    Item* ra = replayed->ItemWithId(first);
    Item* rb = replayed->ItemWithId(first + 1);
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->type, "spark");
    EXPECT_TRUE(rb->isFacingRight);
}

TEST(ActionVocabulary, ASpawnInAFullMazeMakesNothingAndRecordsNothing)
{
    ActionWorld w;
    w.MakeFixture();
    w.StartRecording();
    // Fills the maze to its limit, so the very next spawn has no room.
    while (w.maze->items.size() < std::size_t(MazeLimits::kMaxItemsPerMaze))
        w.Place("spark", 4, 4);
    const std::size_t full = w.maze->items.size();
    const std::size_t recorded = w.Recorded().size();
    ActionResolver::DoActions(w.ItemAt(13), ListFromJson(R"([{"spawn": "spark"}, {"spawnNoCollide": "spark"}])"), nullptr);
    EXPECT_EQ(w.maze->items.size(), full);
    EXPECT_EQ(w.Recorded().size(), recorded);
}

TEST(ActionVocabulary, SpawnedItemsGetTheirOwnCopyOfInheritedTexts)
{
    ActionWorld w;
    w.MakeFixture();
    Item& sage = w.ItemAt(13);
    sage.spawnedItemsInheritUserText = true;
    const int32_t id = w.maze->nextItemId;
    ActionResolver::DoActions(sage, ListFromJson(R"([{"spawn": "spark"}])"), nullptr);
    Item& made = *w.maze->ItemWithId(id);
    ASSERT_TRUE(made.userTextInputs);
    EXPECT_EQ(*made.userTextInputs, *sage.userTextInputs);
    // Equal contents could still be one shared vector; changing the copy and finding the sage's
    // text unchanged rules that out.
    made.userTextInputs->at(0) = "changed";
    EXPECT_EQ(sage.userTextInputs->at(0), "Which is blue?");
}

TEST(ActionVocabulary, ATeleportArrivesAlreadyCollidingAndStartsNoNewCollide)
{
    ActionWorld w;
    // Set before the fixture is built, so item 11 has a collide list under "always". It is at the
    // teleport's destination, where a fresh collide on arrival would have something to run.
    w.SetActions(11, R"({"collide": {"always": [{"win": 1}]}})");
    w.MakeFixture();
    w.StartRecording();
    Item& traveller = w.Place("box", 0, 3);
    // The traveller's own list makes a portal teleport it, so the single CollideWith call moves it
    // at once, without a frame.
    SetStateValue(traveller, "actions", R"({"collide": {"portal": [{"teleport": 1}]}})");
    traveller.CollideWith(w.ItemAt(10));
    EXPECT_EQ(TileOf(traveller), (std::pair<int32_t, int32_t>{4, 3}));
    EXPECT_FLOAT_EQ(traveller.position.x, 4.0f);
    EXPECT_EQ(w.Recorded(), (std::vector<Entry>{{"teleport", traveller.itemId}}));
    // The maze's collision test sees the two close together and already colliding.
    w.maze->NeedsUpdate(traveller);
    w.Frames(30);
    const auto& colliding = w.ItemAt(11).collidingWith;
    EXPECT_NE(std::find(colliding.begin(), colliding.end(), &traveller), colliding.end());
    EXPECT_TRUE(w.modes.calls.empty());
    // A portal without a link: nothing happens, nothing is recorded.
    Item& lone = w.Place("portal", 5, 5);
    ActionResolver::DoActions(traveller, ListFromJson(R"([{"teleport": 1}])"), &lone);
    EXPECT_EQ(w.Recorded().size(), 1u);
    EXPECT_EQ(TileOf(traveller), (std::pair<int32_t, int32_t>{4, 3}));
}

TEST(ActionVocabulary, QuestionsRunTheListOfTheShuffledAnswerPressed)
{
    ActionWorld w;
    w.MakeFixture();
    w.world.host.solve = true;
    Item& sage = w.ItemAt(13);
    const char* ask = R"([{"askQuestion": {"correct": [{"win": 1}], "wrong": [{"lose": 1}]}}, {"hideText": 1}])";
    struct Case
    {
        const char* pressed; // null: dismissed
        const char* outcome; // null: nothing runs and the resolver stays
    };
    // The dismissed case comes last, since its resolver stays alive; the counts are compared with
    // live, which is taken anew each round.
    for (const Case c : {Case{"Sky", "solveWin"}, Case{"Grass", "solveLose"}, Case{"Sun", "solveLose"}, Case{nullptr, nullptr}})
    {
        w.modes.calls.clear();
        ActionResolver::DoActions(sage, ListFromJson(ask), nullptr);
        // The actions after the ask run before the answer; the resolver waits for it.
        ASSERT_EQ(w.modes.calls, (std::vector<std::string>{"question Which is blue?", "hideText"}));
        std::vector<std::string> sorted = w.modes.dialogButtons;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::string>{"Grass", "Sky", "Sun"}));
        const std::size_t live = ActionResolver::Instances().size();
        // -1 stands for a dismissed dialog. Otherwise the index is where the pressed text ended up
        // among the shuffled buttons, as the completion takes a position and not a text.
        int32_t index = -1;
        if (c.pressed)
            index = int32_t(std::find(w.modes.dialogButtons.begin(), w.modes.dialogButtons.end(), c.pressed) -
                            w.modes.dialogButtons.begin());
        w.modes.questionCompletion(index);
        if (c.outcome)
        {
            EXPECT_EQ(w.modes.calls.back(), c.outcome) << c.pressed;
            EXPECT_EQ(ActionResolver::Instances().size(), live - 1);
        }
        else
        {
            EXPECT_EQ(w.modes.calls.back(), "hideText");
            EXPECT_EQ(ActionResolver::Instances().size(), live);
        }
    }
    // Many asks: the right answer was not always at one place.
    std::vector<int> seenAt(3, 0);
    // With an even shuffle the chance of one place twelve times running is 3 * (1/3)^12, about 1
    // in 177000, so a failure points to a fixed order.
    for (int i = 0; i < 12; ++i)
    {
        ActionResolver::DoActions(sage, ListFromJson(ask), nullptr);
        ++seenAt[std::size_t(std::find(w.modes.dialogButtons.begin(), w.modes.dialogButtons.end(), "Sky") -
                             w.modes.dialogButtons.begin())];
        // Whichever answer sits at 0 will do; it lets this ask's resolver finish before the next
        // ask.
        w.modes.questionCompletion(0);
    }
    EXPECT_LT(*std::max_element(seenAt.begin(), seenAt.end()), 12);
}

TEST(ActionVocabulary, PasswordsCompareIgnoringCaseAndAnEmptyTextCancels)
{
    ActionWorld w;
    w.MakeFixture();
    w.world.host.solve = true;
    Item& door = w.Place("box", 5, 5);
    door.userTextInputs = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"Open"});
    const char* ask = R"([{"askPassword": {"correct": [{"win": 1}], "wrong": [{"lose": 1}], "cancelled": [{"hideText": 1}]}}])";
    // "Opened" begins with the password and still loses, so the whole text is compared. An empty
    // text takes the cancelled list, not the wrong one.
    for (const auto& [typed, outcome] : std::vector<std::pair<std::string, std::string>>{
             {"oPEN", "solveWin"}, {"Opened", "solveLose"}, {"", "hideText"}, {"OPEN", "solveWin"}})
    {
        ActionResolver::DoActions(door, ListFromJson(ask), nullptr);
        EXPECT_EQ(w.modes.passwordLimit, 10);
        w.modes.passwordCompletion(typed);
        EXPECT_EQ(w.modes.calls.back(), outcome) << typed;
    }
    // The answers, the cancelled one included, have ended their resolvers, so the failed ask below
    // starts from zero.
    EXPECT_TRUE(ActionResolver::Instances().empty());
    // An item without its texts: the ask fails and the resolver keeps it.
    Item& bare = w.Place("box", 5, 4);
    ActionResolver::DoActions(bare, ListFromJson(ask), nullptr);
    EXPECT_EQ(ActionResolver::Instances().size(), 1u);
}

TEST(ActionVocabulary, SpecialActionsCompleteMissionsByCountAndWithinOneSecond)
{
    ActionWorld w;
    w.MakeFixture();
    w.world.host.solve = true;
    // completed holds indices into this list. Only 0 and 1 can be met here: the acting item is no
    // box, its distance of 5 is over the limit of 2, and the last mission is of another type.
    w.modes.missions = {ActionFromJson(R"({"type": "specialAction", "actions": [{"action": "shine", "count": 3}]})"),
                        ActionFromJson(R"({"type": "timedSpecialAction", "actions": [{"action": "shine", "count": 3}]})"),
                        ActionFromJson(R"({"type": "specialAction", "actions": [{"action": "shine", "itemType": "box"}]})"),
                        ActionFromJson(R"({"type": "specialAction", "actions": [{"action": "shine", "maxDistance": 2}]})"),
                        ActionFromJson(R"({"type": "collectCoins", "actions": []})")};
    Item& far = w.ItemAt(13); // five rows above the hero
    // The time is set first, because the report is judged by the level time at which it is made.
    auto report = [&](float at) {
        w.modes.levelTime = at;
        ActionResolver::DoActions(far, ListFromJson(R"([{"specialAction": "shine"}])"), nullptr);
    };
    report(0.0f);
    report(0.5f);
    EXPECT_TRUE(w.modes.completed.empty());
    // The third report meets the count of mission 0. For mission 1 only the one at 2.0 lies within
    // a second, as 0.0 and 0.5 are too old.
    report(2.0f);
    EXPECT_EQ(w.modes.completed, std::vector<int32_t>{0});
    // A completion doesn't use up the history, so mission 0 is met again by both of the next
    // reports.
    w.modes.completed.clear();
    report(2.3f);
    report(2.6f);
    // 2.0, 2.3 and 2.6 lie within one second of the last report.
    EXPECT_EQ(w.modes.completed, (std::vector<int32_t>{0, 0, 1}));
    ASSERT_EQ(w.maze->specialActionHistory.size(), 5u);
    EXPECT_FLOAT_EQ(Useful::ObjectToFloat(*w.maze->specialActionHistory[0]->Find("distance")), 5.0f);
    // A test solve leaves no history.
    w.world.host.testing = true;
    report(3.0f);
    EXPECT_EQ(w.maze->specialActionHistory.size(), 5u);
}

TEST(ActionVocabulary, OutcomeAndRuleKeysActOnlyWhereTheirScreenExists)
{
    ActionWorld w;
    w.MakeFixture();
    Item& coin = w.ItemAt(12);
    const GSList keys = ListFromJson(R"([{"coins": 5}, {"coins": 5}, {"gainPrize": 1}, {"disableButtons": 1},
                                         {"disableOtherWalking": 1}, {"disableSeeing": 1}])");
    // Neither solving nor testing: coins have no effect, but the rules on walking and seeing are
    // applied all the same.
    ActionResolver::DoActions(coin, keys, &w.Hero());
    EXPECT_EQ(w.modes.money, 0);
    EXPECT_FALSE(w.Hero().walkingEnabled);
    EXPECT_TRUE(coin.forceSeeingDisabled);
    w.world.host.solve = true;
    w.world.host.testing = true;
    // A test solve counts the coins, 5 + 5 = 10, but hands out no prize.
    ActionResolver::DoActions(coin, keys, &w.Hero());
    EXPECT_EQ(w.modes.money, 10);
    EXPECT_TRUE(w.modes.prizes.empty());
    EXPECT_TRUE(w.modes.buttonsDisabled);
    w.world.host.testing = false;
    ActionResolver::DoActions(coin, keys, &w.Hero());
    EXPECT_EQ(w.modes.money, 20);
    // The prize goes by the other item, the hero, not by the coin that runs the list.
    EXPECT_EQ(w.modes.prizes, std::vector<std::string>{"hero"});
    // showText fills in the item type's name.
    ActionResolver::DoActions(w.Hero(), ListFromJson(R"([{"showText": {"text": "Hi nameToken, nameToken!"}}])"), nullptr);
    EXPECT_EQ(w.modes.calls.back(), "showText Hi Bob, Bob!");
    // speech reaches only a replay.
    ActionResolver::DoActions(w.Hero(), ListFromJson(R"([{"speech": "hello"}])"), nullptr);
    EXPECT_EQ(w.modes.calls.back(), "showText Hi Bob, Bob!");
    w.world.host.replay = true;
    ActionResolver::DoActions(w.Hero(), ListFromJson(R"([{"speech": "hello"}, {"speech": null}])"), nullptr);
    EXPECT_EQ(w.modes.calls, (std::vector<std::string>{"showText Hi Bob, Bob!", "speak hello", "endSpeak"}));
}

TEST(ActionVocabulary, ShapeKeysScaleTheCarriedItemAlongAndTintEverySprite)
{
    ActionWorld w;
    w.MakeFixture();
    w.StartRecording();
    Item& hero = w.Hero();
    Item& lamp = w.Place("lamp", 0, 0);
    hero.carrying = &lamp;
    // With a time above 0 the new size is only a target, and it is set on the carried lamp too.
    ActionResolver::DoActions(hero, ListFromJson(R"([{"scale": {"scale": 0.3, "time": 1}}])"), nullptr);
    EXPECT_FLOAT_EQ(hero.position.targetScale, 0.3f);
    EXPECT_FLOAT_EQ(lamp.position.targetScale, 0.3f);
    // Time 0 sets the hero's size at once; the lamp's current scale still reads 1 at this point.
    ActionResolver::DoActions(hero, ListFromJson(R"([{"scale": {"scale": 0.5, "time": 0}}])"), nullptr);
    EXPECT_FLOAT_EQ(hero.position.scale, 0.5f);
    EXPECT_FLOAT_EQ(lamp.position.scale, 1.0f);
    // Nothing is carried from here on, and destroyCarried is recorded all the same.
    hero.carrying = nullptr;
    ASSERT_EQ(hero.sprites.size(), 2u);
    ActionResolver::DoActions(hero, ListFromJson(R"([{"color": {"r": 1, "g": 0, "b": 0.5, "a": 1}}, {"destroyCarried": 1},
                                                     {"height": 3}, {"explosion": {"fragmentCount": 3}}])"), nullptr);
    for (const auto& sprite : hero.sprites)
        EXPECT_FLOAT_EQ(sprite->color.b, 0.5f);
    EXPECT_EQ(w.world.host.explosions.size(), 1u);
    EXPECT_EQ(w.Recorded(), (std::vector<Entry>{{"scale", -1}, {"scale", -1}, {"color", -1}, {"destroyCarried", -1},
                                                 {"height", -1}, {"explosion", -1}}));
}
} // namespace VocabularyTests
