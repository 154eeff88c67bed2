#pragma once

#include "Tools/BackendServer/Json.h"
#include "Tools/BackendServer/ServerStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The server's custom events: LogEventRequest and LogChallengeEventRequest go to the handler
// registered under their `eventKey`. A handler learns who sends from the session alone; whatever the
// request names as its sender is outside data.
namespace Zanth
{
// What one connection's session remembers between its events: the mazes it was served, newest last.
// A connection's events run one at a time, so it needs no lock.
struct SessionMemory
{
    static constexpr std::size_t MaxServedMazes = 32;
    std::vector<std::string> servedMazes;

    void Served(std::string_view mazeId);
    // Whether that maze was served, forgetting it: one serving, one completion.
    bool TakeServed(std::string_view mazeId);
};

struct EventCall
{
    std::string_view requestType; // "LogEventRequest" or "LogChallengeEventRequest"
    std::string_view eventKey;
    std::string_view userId;      // of the authenticated session
    std::int64_t player = 0;      // the store's id of that player
    const BackendJson::Value& request; // the whole request: the attributes sit beside eventKey
    ServerStore& store;
    std::int64_t now = 0; // seconds since 1970 when the server took the event
    SessionMemory* session = nullptr; // null: a session that remembers nothing
};

// Returns the answer's members (`scriptData`, or `error`); the server adds `type` and `requestId`.
// Runs on one of the server's worker threads, several events at once (one at a time a player).
// Whatever it answers, an event whose transaction failed is answered NotStored().
using EventHandler = std::function<BackendJson::Value(const EventCall&)>;

class ServerEvents
{
public:
    // Registers (or, with an empty handler, removes) the handler of one event key. Any thread. A
    // handler that only reads runs in a read transaction.
    void Set(std::string eventKey, EventHandler handler, StoreAccess access = StoreAccess::Write);
    // The clock events are stamped with (seconds since 1970); empty: the system clock. Before serving.
    void SetClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }
    // Where an event the store failed is told, one line each; empty: nowhere. Before serving.
    void SetLog(std::function<void(const std::string&)> log) { m_log = std::move(log); }
    // The answer of an event the store could not keep or read: an error under `store`.
    static BackendJson::Value NotStored();
    // The handler's answer, once its transaction is stored; an unknown or missing key answers an
    // error under `eventKey`.
    BackendJson::Value Dispatch(std::string_view requestType, const BackendJson::Value& request, std::string_view userId,
                                std::int64_t player, ServerStore& store, SessionMemory* session = nullptr) const;

private:
    mutable std::mutex m_mutex;
    struct Registered
    {
        EventHandler handler;
        StoreAccess access = StoreAccess::Write;
    };
    std::map<std::string, Registered, std::less<>> m_handlers;
    std::function<std::int64_t()> m_clock;
    std::function<void(const std::string&)> m_log;
};
} // namespace Zanth
