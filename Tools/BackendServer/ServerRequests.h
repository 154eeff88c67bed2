#pragma once

#include "Game/Wire/BackendProtocol.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerStore.h"

#include <optional>
#include <string>
#include <string_view>

// The answers of the request types an authenticated player sends beyond the session's own (login,
// files, account details).
namespace Zanth
{
class ServerEvents;
struct SessionMemory;

// Whether a player (by user id) has an established session now; the default knows of nobody.
class OnlinePlayers
{
public:
    virtual ~OnlinePlayers() = default;
    virtual bool Online(std::string_view /*userId*/) const { return false; }
};
inline const OnlinePlayers kNobodyOnline{};

struct PlayerRequestContext
{
    ServerStore& store;
    const ServerStore::Player& player;
    const ServerEvents& events;
    const OnlinePlayers& online = kNobodyOnline;
    SessionMemory* session = nullptr;
};

// The answers of the game's requests (the session chooses by kind): a custom event (its handler answers),
// a device's push token, the player's game friends; and where this server keeps nothing the game reads
// a list of, that list empty (a leaderboard's under its short code).
BackendJson::Value AnswerEvent(Corlith::BackendProtocol::RequestType type, const BackendJson::Value& request,
                               PlayerRequestContext& context);
BackendJson::Value AnswerPushRegistration(const BackendJson::Value& request, PlayerRequestContext& context);
BackendJson::Value AnswerGameFriends(PlayerRequestContext& context);
BackendJson::Value AnswerEmptyList(std::string_view key);
BackendJson::Value AnswerEmptyLeaderboard(const BackendJson::Value& request);
} // namespace Zanth
