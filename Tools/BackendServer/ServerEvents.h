#pragma once

#include "Tools/BackendServer/Json.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

// The server's custom events: LogEventRequest and LogChallengeEventRequest go to the handler
// registered under their `eventKey`. A handler learns who sends from the session alone; whatever the
// request names as its sender is outside data.
namespace Zanth
{
class ServerStore;

struct EventCall
{
    std::string_view requestType; // "LogEventRequest" or "LogChallengeEventRequest"
    std::string_view eventKey;
    std::string_view userId;      // of the authenticated session
    std::int64_t player = 0;      // the store's id of that player
    const BackendJson::Value& request; // the whole request: the attributes sit beside eventKey
    ServerStore& store;
    std::int64_t now = 0; // seconds since 1970 when the server took the event
};

// Returns the answer's members (`scriptData`, or `error`); the server adds `type` and `requestId`.
// Runs on one of the server's worker threads, several events at once (one at a time a player).
using EventHandler = std::function<BackendJson::Value(const EventCall&)>;

class ServerEvents
{
public:
    // Registers (or, with an empty handler, removes) the handler of one event key. Any thread.
    void Set(std::string eventKey, EventHandler handler);
    // The clock events are stamped with (seconds since 1970); empty: the system clock. Before serving.
    void SetClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }
    // The handler's answer; an unknown or missing key answers an error under `eventKey`.
    BackendJson::Value Dispatch(std::string_view requestType, const BackendJson::Value& request, std::string_view userId,
                                std::int64_t player, ServerStore& store) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, EventHandler, std::less<>> m_handlers;
    std::function<std::int64_t()> m_clock;
};
} // namespace Zanth
