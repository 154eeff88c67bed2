#pragma once

#include "Game/Wire/BackendProtocol.h"
#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerStore.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The answers of the request types an authenticated player sends beyond the session's own (login,
// files, account details).
namespace Zanth
{
class ServerEvents;
struct SessionMemory;

struct PlayerRequestContext
{
    ServerStore& store;
    const ServerStore::Player& player;
    const ServerEvents& events;
    // Whether a player (by user id) has an established session now.
    std::function<bool(std::string_view userId)> online;
    SessionMemory* session = nullptr;
};

// The answer's members: the keys the game reads, else an empty success.
BackendJson::Value AnswerPlayerRequest(Corlith::BackendProtocol::RequestType type, const BackendJson::Value& request,
                                       PlayerRequestContext& context);
} // namespace Zanth
