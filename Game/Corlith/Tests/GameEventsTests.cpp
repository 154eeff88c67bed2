/*
 * Checks the event table that the game's requests and the local server share. The first test looks
 * at the table alone, the second builds requests from its entries and compares their exact JSON,
 * and the last compares its keys with the server's handlers. An event added or renamed on one side
 * only fails that last comparison.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Game/Backend/BackendRequests.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Foundation/Testing/LogCapture.h"
#include "Tools/BackendServer/GameEvents.h"

namespace GE = Corlith::GameEvents;

TEST(GameEventTable, KeysAndAttributesAreUniqueAndTheSendersNamesAreTheOnesListed)
{
    std::set<std::string_view> keys;
    for (const GE::Event* event : GE::kAll)
    {
        // insert reports false for a key already in the set, so a duplicate is named here instead
        // of vanishing.
        EXPECT_TRUE(keys.insert(event->key).second) << event->key;
        std::set<std::string_view> attributes;
        for (const GE::Field& field : event->attributes)
        {
            EXPECT_TRUE(attributes.insert(field.key).second) << event->key << "." << field.key.Text();
            EXPECT_NE(field.kind, GE::Kind::ObjectList) << "a sender never sends a list";
            EXPECT_NE(field.kind, GE::Kind::Presence);
        }
    }
    // The names the game's screens and the server share (the older names are gone).
    for (const char* key : {"SaveCharacter", "SaveMoney", "SaveTitle", "AddPrize", "PurchaseHead", "CheckDisplayName",
                            "FollowPlayer", "UnfollowPlayer", "CompleteMaze", "TipMaze", "CollectCoins", "GetFriendList"})
        EXPECT_NE(GE::Find(key), nullptr) << key;
    // These names must stay unknown, so a sender still using one finds no event.
    for (const char* key : {"SaveLook", "SetMoney", "SetTitle", "UnlockPrize", "BuyHead", "CheckNickname", "Follow",
                            "Unfollow", "MazeSolved", "RateMaze", "CollectMazeCoins", "GetFriendsMazes"})
        EXPECT_EQ(GE::Find(key), nullptr) << key;
    EXPECT_NE(GE::FindField(GE::kSaveMaze.attributes, "testOrPublish"), nullptr);
    EXPECT_NE(GE::FindField(GE::kSaveReplay.attributes, "firstFailure"), nullptr);
    EXPECT_NE(GE::FindField(GE::kCompleteMission.attributes, "missionNumber"), nullptr);
    EXPECT_NE(GE::FindField(GE::kFollowPlayer.answer, "followNote"), nullptr);
    EXPECT_NE(GE::FindField(GE::kCompleteMaze.answer, "mazesSolved"), nullptr);
    for (const char* attribute : {"solverId", "hideSolved", "skip"})
        EXPECT_NE(GE::FindField(GE::kGetMazes.attributes, attribute), nullptr) << attribute;
}

TEST(GameEventRequest, WritesTheTableAttributesAndRefusesOthers)
{
    Corlith::GameEventRequest request(GE::kSaveCharacter);
    request.Set(GE::Keys::kHead, "knight").Set(GE::Keys::kBody, "elf").Set(GE::Keys::kSkin, 2);
    EXPECT_EQ(request.Refused(), 0);
    EXPECT_EQ(request.Request().JSONString(),
              R"({"type":".LogEventRequest","eventKey":"SaveCharacter","head":"knight","body":"elf","skin":2})");

    LogCapture log;
    // Three refusals: a key the event lacks, text for the numeric skin, and a number for the
    // textual head. The JSON below is unchanged, so a refused Set keeps the earlier value.
    request.Set(GE::Key{"look"}, "x").Set(GE::Keys::kSkin, "2").Set(GE::Keys::kHead, 3);
    EXPECT_EQ(request.Refused(), 3);
    EXPECT_TRUE(log.Contains("The event SaveCharacter has no attribute look"));
    EXPECT_EQ(request.Request().JSONString(),
              R"({"type":".LogEventRequest","eventKey":"SaveCharacter","head":"knight","body":"elf","skin":2})");

    GSRequestData maze;
    maze.AddString("mazeId", "m1");
    Corlith::GameEventRequest save(GE::kSaveMaze);
    // Setting the same attribute twice writes it once, with the later value.
    save.Set(GE::Keys::kMaze, maze).Set(GE::Keys::kTestOrPublish, "").Set(GE::Keys::kTestOrPublish, GE::kTestOrPublishOn);
    EXPECT_EQ(save.Request().JSONString(),
              R"({"type":".LogEventRequest","eventKey":"SaveMaze","maze":{"mazeId":"m1"},"testOrPublish":"true"})");
}

// The local server's scripts and the game's table name the same events.
TEST(GameEventTable, TheLocalServerAnswersExactlyTheTablesEvents)
{
    std::set<std::string> served;
    // Keys are checked while being inserted, because a set alone would hide an event served twice.
    for (const auto& [key, handler] : Zanth::GameServer::Handlers({}))
        EXPECT_TRUE(served.insert(key).second) << key;
    std::set<std::string> listed;
    for (const GE::Event* event : GE::kAll)
        listed.insert(std::string(event->key));
    // Equality works both ways: it fails for a listed event without a handler and for a handler
    // missing from the table.
    EXPECT_EQ(served, listed);
}
