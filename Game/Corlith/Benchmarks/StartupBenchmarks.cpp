// The start-up's login and restore of a returning player on loopback (the device login, the account
// details, the record read into the player state and the choice of the next scene) against the bare
// login and account-details round trips of the backend client in the same run (goal: within 1.5x).

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "Game/Backend/BackendRequests.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Screens/InitLogic.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "Tools/BackendServer/BackendServer.h"

namespace
{
namespace ZE = ZanthEngine;
using Corlith::Testing::SceneHost;

const char* const kStartupBenchCatalogue = R"({
  "commonItems": {"prizes": {"cup": {"initialState": "idle", "displayName": "Cup"}}},
  "missions": [[{"type": "a"}, {"type": "b"}, {"type": "c"}]],
  "titleWords": [{"nouns": ["Fox"], "adjectives": ["Quick"]}],
  "characters": {"heroes": {"order": 1, "sir": {"prefix": "k_sir", "order": 1, "cost": 0}}},
  "freeCharacters": ["sir"],
  "themes": {"starterTheme": {"items": {}}}
})";

// A returning player: a full record, a nickname, the tutorial solved; scene loads held.
struct ReturningPlayer
{
    ReturningPlayer() : host({.backend = true})
    {
        host.LoadCatalogue(kStartupBenchCatalogue);
        // The scene change dims the screen over the canvas, as the start-up's scene has one.
        host.MakeCanvas();
        Corlith::SceneManager::Preload();
        Corlith::Dialogs::Preload();
        host.HoldSceneLoads(true);
        host.Server().SetAccountScriptData(
            host.UserId(), R"({"completedMazes": ["m1", "m2"], "title": "Level 3 Quick Fox", "head": "sir", "body": "sir",
                              "skin": 3, "lvl": 3, "money": 420, "purseSize": 999, "unlockedPrizes": ["cup"],
                              "adReward": 20, "unlockedHeads": ["sir"], "unlockedBodies": ["sir"],
                              "unlockedThemes": ["starterTheme"], "missionsCompleted": [1, 0, 0]})");
        bool renamed = false;
        ChangeUserDetailsRequest().SetDisplayName("Mazer").Send([&](ChangeUserDetailsResponse) { renamed = true; });
        host.FramesUntil([&] { return renamed; });
        ZE::PlayerPrefs::SetInt(Script::NewString("tutorialCompleted"), 1);
        ZE::PlayerPrefs::SetInt(Script::NewString("lvl"), 3);
    }
    // Frames without pauses until the condition holds.
    template <class F>
    void Spin(F&& done)
    {
        for (int guard = 0; !done() && guard < 1000000; ++guard)
            host.Frame();
    }
    SceneHost host;
};

void BM_StartupLoginAndRestore(benchmark::State& state)
{
    ReturningPlayer player;
    for (auto _ : state)
    {
        state.PauseTiming();
        ZE::GameObject* holder = player.host.NewGameObject("InitController");
        auto* init = player.host.AddBehaviour<Corlith::InitLogic>(holder);
        player.host.Frame(); // its start: the values left from the last round no longer pass
        state.ResumeTiming();
        init->Login();
        player.Spin([&] { return init->done; });
        state.PauseTiming();
        ZE::Object::DestroyImmediate(holder);
        state.ResumeTiming();
    }
    if (Corlith::PlayerRecord::money != 420 || Corlith::PlayerRecord::userDisplayName != "Mazer")
        state.SkipWithError("the player was not restored");
}
BENCHMARK(BM_StartupLoginAndRestore)->Unit(benchmark::kMicrosecond);

void BM_BareLoginAndAccountDetails(benchmark::State& state)
{
    ReturningPlayer player;
    for (auto _ : state)
    {
        bool loggedIn = false, details = false;
        DeviceAuthenticationRequest().Send([&](AuthenticationResponse) { loggedIn = true; }, 20);
        player.Spin([&] { return loggedIn; });
        AccountDetailsRequest().Send([&](AccountDetailsResponse) { details = true; });
        player.Spin([&] { return details; });
    }
}
BENCHMARK(BM_BareLoginAndAccountDetails)->Unit(benchmark::kMicrosecond);
} // namespace
