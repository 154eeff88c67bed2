// The game's server scripts on requests from outside: any attributes under any event key, two players
// on one in-memory store. No handler may fail to answer an object, and the stored money of a player
// never leaves 0 and the purse.
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Tools/BackendServer/GameEvents.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerStore.h"

#include <cstdlib>
#include <memory>

namespace
{
struct GameFuzzWorld
{
    Zanth::ServerStore store;
    Zanth::ServerStore::Player a, b;
    int inputs = 0;
};

std::unique_ptr<GameFuzzWorld> g_world;
std::vector<std::pair<std::string, Zanth::EventHandler>> g_handlers;

void NewGameFuzzWorld()
{
    g_world = std::make_unique<GameFuzzWorld>();
    std::string error;
    if (!g_world->store.Open(":memory:", &error))
        std::abort();
    g_world->a = *g_world->store.CreatePlayer({}, {}, "Ann", "device-a");
    g_world->b = *g_world->store.CreatePlayer({}, {}, "Bea", "device-b");
}
} // namespace

void ZanthFuzzInitialize()
{
    g_handlers = Zanth::GameServer::Handlers({});
    NewGameFuzzWorld();
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    seeds.Add("money", R"({"eventKey":"SaveMoney","money":123456789012})");
    seeds.Add("purse", R"({"eventKey":"SetPurseSizeAndMoney","purseSize":-4,"money":1e300})");
    seeds.Add("maze", R"({"eventKey":"SaveMaze","maze":{"mazeId":"m","title":"T","cost":-5,"tiles":[{}]},"testOrPublish":"true"})");
    seeds.Add("list", R"({"eventKey":"GetMazes","search":"%_\\","skip":-1e9,"hideSolved":"1","solverId":"x","publishedOnly":"1"})");
    seeds.Add("replay", R"({"eventKey":"SaveReplay","replay":{"replayId":"r","mazeId":"m","result":"1"},"firstFailure":1})");
    seeds.Add("message", R"({"eventKey":"SendMessage","userId":"","fromUserId":[],"title":{}})");
    seeds.Add("mission", R"({"eventKey":"CompleteMission","missionNumber":2147483648})");
    seeds.Add("nul id", R"({"eventKey":"GetReplayMaze","replayId":"r\u0000x","mazeId":"m\u001f"})");
    seeds.Add("maze order", R"({"eventKey":"SaveMaze","maze":{"tiles":[{}],"userName":7,"mazeId":"o","userId":null,"x":1,"title":"T"}})");
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    using namespace Zanth;
    // A fresh store now and then keeps the rows of a long run bounded.
    if (++g_world->inputs > 2000)
        NewGameFuzzWorld();
    // Half the inputs as the server reads a maze to store: kept as its text.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<BackendJson::Value> request =
        size % 4 < 2 ? BackendJson::Parse(text) : BackendJson::ParseKeepingText(text, "maze");
    if (!request || !request->IsObject() || g_handlers.empty())
        return 0;
    const std::string key = request->GetString("eventKey");
    const EventHandler* handler = nullptr;
    for (const auto& [name, h] : g_handlers)
        if (name == key)
            handler = &h;
    if (handler == nullptr)
        handler = &g_handlers[size % g_handlers.size()].second;
    const ServerStore::Player& sender = size % 2 ? g_world->a : g_world->b;
    const BackendJson::Value answer =
        (*handler)(EventCall{"LogEventRequest", key, sender.userId, sender.id, *request, g_world->store});
    if (!answer.IsObject())
        std::abort();
    std::optional<ServerStore::Player> row = g_world->store.PlayerById(sender.id);
    std::optional<BackendJson::Value> record = row ? BackendJson::Parse(row->scriptData) : std::nullopt;
    if (record && record->IsObject())
        if (std::optional<double> money = record->GetNumber("money"))
        {
            const double purse = record->GetNumber("purseSize").value_or(double(GameServer::DefaultPurseSize));
            if (*money < 0 || *money > std::max(0.0, purse))
                std::abort();
        }
    return 0;
}
