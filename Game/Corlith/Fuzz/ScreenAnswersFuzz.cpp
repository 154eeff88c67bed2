// The screens' reading of the server's answers, over the real local server and the game's own client:
// the inbox's messages, the found players and a friend's mazes, the maze lists (mazes and friends) and
// a maze's replays. Input: one byte choosing the screen, then the JSON the server answers with (the
// answer's script data; for the inbox, one stored message). Each input opens the screen, lets its
// answer arrive and its cells be made, and closes it.

#include <cstdlib>
#include <string>
#include <string_view>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/LogCapture.h"
#include "Game/Backend/GSData.h"
#include "Game/Corlith/Content/Content.h"
#include "Game/Corlith/Screens/FindFriendsLogic.h"
#include "Game/Corlith/Screens/MainLogic.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Resources.h"
#include "Tools/BackendServer/BackendServer.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// The input's first byte, modulo kScreenCount, picks one of these: with six screens, byte 7 opens
// kFindFriends. Reordering them changes what every stored input means, and kScreenCount has to
// stay last.
enum Screen
{
    kInbox,
    kFindFriends,
    kFriendDetail,
    kMazeList,
    kFriendList,
    kReplayList,
    kScreenCount
};

// Holds the names the rest of the setup relies on: the "cup" prize and "starterTheme" that the
// player owns, and the hero "sir" that the friends in the seeds wear as head and body.
constexpr const char* kAnswersCatalogue = R"({
  "commonItems": {
    "base": {"initialState": "idle", "states": {"idle": {"animations": {"idle": ["base0"]}}}},
    "wall": {"parent": "base", "isWall": true, "states": {"idle": {"blocks": ["all"]}}},
    "coin": {"parent": "base"},
    "start": {"parent": "base"},
    "finish": {"parent": "base"},
    "prizes": {"cup": {"parent": "base"}}
  },
  "coinRuns": [["coin", "coin"]],
  "missions": [[{"type": "mazeRating", "description": "X", "rating": 4, "ratingCount": 2}]],
  "characters": {"heroes": {"order": 1, "sir": {"prefix": "k_sir", "order": 1, "cost": 0}}},
  "themes": {"starterTheme": {"cost": 0, "items": {}}, "iceTheme": {"cost": 50}}
})";

// One host serves all inputs, as standing up an engine and a server for each would be slow. What
// one input leaves in it is there for the next.
SceneHost* gHost = nullptr;
ZE::GameObject* gCanvas = nullptr;

// Does its work on the first call only, so both the fuzz entry points and the seeds can call it
// freely.
void StandHost()
{
    if (gHost != nullptr)
        return;
    gHost = new SceneHost({.backend = true});
    // Down before the player's own exit handler (registered while the host stood up), as a test's
    // host goes at its end: the backend session is closed while its client still exists.
    std::atexit([] {
        delete gHost;
        gHost = nullptr;
    });
    gHost->LoadCatalogue(kAnswersCatalogue);
    gHost->AddBehaviour<MainLogic>(gHost->NewGameObject("Main"));
    gHost->Frames(2);
    // An atlas with an empty sprite array: the store exists and can be loaded by its path, but
    // holds no picture.
    ZE::GameObject* atlas = Content::NewPrefabRoot("uiAtlas");
    atlas->AddComponent<AtlasStore>()->sprites = Script::NewArray<ZE::Sprite*>(0);
    gHost->AddPrefab("Atlases/uiAtlas", atlas);
    SceneManager::Preload();
    Dialogs::Preload();
    ZE::PlayerPrefs::SetInt(Script::NewString("mazeListGuideSeen"), 1);
    // These are statics, set once and not reset between inputs. What a screen needs that differs
    // by input, such as currentFriend or currentMaze, is set in Exercise.
    PlayerRecord::userId = gHost->UserId();
    PlayerRecord::userDisplayName = "Mazer";
    PlayerRecord::lvl = 1;
    PlayerRecord::money = 100;
    PlayerRecord::purseSize = 999;
    PlayerRecord::unlockedThemes = {"starterTheme"};
    PlayerRecord::unlockedPrizes = {"cup"};
}

// Opens a scene whose content comes from one server request, with the input's JSON as the answer
// to that request.
void OpenScene(const char* scene, const char* answerKey, const std::string& answer)
{
    // Has to come before the scene loads, so that a request sent while the screen opens already
    // meets this answer.
    gHost->AnswerEvent(answerKey, answer);
    gHost->LoadScene(scene);
    // Time for the request to go to the local server and back and for the cells to be made.
    gHost->Seconds(1.5f);
}

void Exercise(Screen screen, const std::string& json)
{
    switch (screen)
    {
    case kInbox:
    {
        // The inbox has no canned answer: the JSON is stored as a message for this player, and the
        // server hands it out when the inbox asks.
        gHost->Server().AddInboxMessage(gHost->UserId(), json);
        gHost->LoadScene("Empty");
        // The inbox is a prefab and not a scene, so it gets a canvas of its own in the empty
        // scene.
        gCanvas = gHost->MakeCanvas();
        auto* inbox = ZE::Object::Instantiate<ZE::GameObject>(
            ZE::Resources::Load<ZE::GameObject>(Script::NewString("MessageInbox")));
        inbox->get_transform()->SetParent(gCanvas->get_transform(), false);
        gHost->Seconds(1.0f);
        break;
    }
    case kFindFriends:
        OpenScene("FindFriends", "FindPlayers", json);
        if (ZE::GameObject* controller = SceneHost::Find("FindFriendsController"))
            if (auto* finder = controller->GetComponent<FindFriendsLogic>())
            {
                // Stands in for typing in the search box; the extra half second is for whatever
                // the change sets off.
                finder->OnSearchChange(Script::NewString("a"));
                gHost->Seconds(0.5f);
            }
        break;
    case kFriendDetail:
        // Set before the scene loads, so the screen finds a friend to show as it opens. Only the
        // maze list comes from the input.
        PlayerRecord::currentFriend = Data::Parse(
            R"({"displayName": "Bea", "title": "T", "skin": 0, "head": "sir", "body": "sir", "userId": "bea-id"})");
        OpenScene("FriendDetail", "GetMazes", json);
        break;
    case kMazeList:
    case kFriendList:
        // Both lists share one scene and the saved tab tells them apart. It is written each time,
        // or the choice of an earlier input would still stand.
        ZE::PlayerPrefs::SetInt(Script::NewString("mazeListTab"), screen == kFriendList ? 1 : 0);
        OpenScene("SelectMaze", screen == kFriendList ? "GetFriendList" : "GetMazes", json);
        break;
    case kReplayList:
        // A fresh dictionary for each input, so nothing an earlier run added to the current maze
        // carries over.
        PlayerRecord::currentMaze = std::make_shared<GSDict>();
        PlayerRecord::currentMaze->Set("mazeId", GSValue(std::string("maze-7")));
        PlayerRecord::currentMaze->Set("title", GSValue(std::string("Twisty")));
        OpenScene("ReplaySelect", "GetReplays", json);
        break;
    // Only kScreenCount could land here, and the modulo in ZanthFuzzOneInput never yields it.
    default:
        break;
    }
    // Closes whichever screen was opened; the two frames after it let the old objects go before
    // the next input.
    gHost->LoadScene("Empty");
    gHost->Frames(2);
}

// Writes the layout that ZanthFuzzOneInput reads: for kMazeList a byte of value 3, then the JSON.
void AddSeed(FuzzSeeds& seeds, const char* name, Screen screen, std::string_view json)
{
    std::string bytes(1, char(screen));
    bytes.append(json);
    seeds.Add(name, bytes);
}
} // namespace

void ZanthFuzzInitialize() { StandHost(); }

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    // Besides well-formed answers, several seeds put the wrong type or size in a field: a number
    // as displayName, "x" as a rating, null plays, a rating of 1e30.
    AddSeed(seeds, "inbox-reply", kInbox,
            R"({"messageId":"m1","data":{"title":"From bea","date":100,"messageText":"hello","buttonAction":"reply",)"
            R"("fromUserId":"bea","regardingId":""}})");
    AddSeed(seeds, "inbox-watch-replay", kInbox,
            R"({"data":{"title":"Replay","date":1e12,"buttonAction":"watchReplay","regardingId":"r1"}})");
    AddSeed(seeds, "found-players", kFindFriends,
            R"({"players":[{"displayName":"found-a","scriptData":{"title":"T","head":"sir","body":"sir","skin":0},)"
            R"("recordId":{"idText":"id-a"}},{"displayName":7}]})");
    AddSeed(seeds, "friend-mazes", kFriendDetail,
            R"({"mazes":[{"title":"M1","mazeId":"m1","plays":2,"rating":3.5,"userName":"Bea","date":0,"prize":"cup"},)"
            R"({"title":"M2","mazeId":"m2","plays":-1,"rating":1e30}]})");
    AddSeed(seeds, "maze-list", kMazeList,
            R"({"mazes":[{"title":"Maze1","mazeId":"m1"},{"title":"Maze2","mazeId":"m2","rating":"x","plays":null}]})");
    AddSeed(seeds, "friend-list", kFriendList,
            R"({"friends":[{"displayName":"Bea","userId":"bea","head":"sir","body":"sir","skin":3,"title":"T"}]})");
    AddSeed(seeds, "replay-list", kReplayList,
            R"({"replays":[{"replayId":"r1","userName":"Ann","date":1700000000,"result":1},{"replayId":2}]})");
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    // The screen byte must exist before data[0] is read. A single byte is enough and gives an
    // empty JSON text.
    if (size == 0)
        return 0;
    StandHost();
    // Takes in the log for the whole input, as bad answers can make the screens log a lot.
    LogCapture quiet;
    Exercise(Screen(data[0] % kScreenCount), std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    return 0;
}
