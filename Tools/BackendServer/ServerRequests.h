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

// The answer's members: the keys the game reads, else an empty success.
BackendJson::Value AnswerPlayerRequest(Corlith::BackendProtocol::RequestType type, const BackendJson::Value& request,
                                       PlayerRequestContext& context);
} // namespace Zanth
