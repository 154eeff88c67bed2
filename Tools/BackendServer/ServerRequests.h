#pragma once

#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerStore.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The request kinds this server knows, each with the type of its answer, and the answers of the
// kinds an authenticated player sends beyond the session's own (login, files, account details).
namespace Zanth
{
class ServerEvents;
struct SessionMemory;

// The answer type of a known request kind (without the type prefix); absent for an unknown kind.
std::optional<std::string_view> ResponseTypeOf(std::string_view requestType);

struct PlayerRequestContext
{
    ServerStore& store;
    const ServerStore::Player& player;
    const ServerEvents& events;
    // Whether a player (by user id) has an established session now.
    std::function<bool(std::string_view userId)> online;
    SessionMemory* session = nullptr;
};

// The answer's members for a known kind: the keys the game reads, else an empty success.
BackendJson::Value AnswerPlayerRequest(std::string_view requestType, const BackendJson::Value& request,
                                       PlayerRequestContext& context);
} // namespace Zanth
