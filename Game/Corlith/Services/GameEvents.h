#pragma once

// The game's side of its custom events: every sender builds its request through GameEventRequest, which
// takes only the wire's keys (Game/Wire/GameEvents.h) and refuses one the table does not list for that
// event, and the server answers by the same table, so a key cannot differ between the two.

#include "Game/Wire/GameEvents.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class GSData;
class GSRequestData;
class LogEventRequest;
class LogEventResponse;

namespace Corlith
{
// A custom-event request of one table event. Setting an attribute the event does not list, or with
// another kind, logs an error and leaves the request unchanged (a sender's slip never reaches the
// server under a key it does not read).
class GameEventRequest
{
public:
    explicit GameEventRequest(const GameEvents::Event& event);
    ~GameEventRequest();
    GameEventRequest(GameEventRequest&&) noexcept;
    GameEventRequest& operator=(GameEventRequest&&) = delete;

    GameEventRequest& Set(GameEvents::Key attribute, std::string value);
    GameEventRequest& Set(GameEvents::Key attribute, const char* value) { return Set(attribute, std::string(value)); }
    GameEventRequest& Set(GameEvents::Key attribute, std::string_view value) { return Set(attribute, std::string(value)); }
    GameEventRequest& Set(GameEvents::Key attribute, std::int32_t value);
    GameEventRequest& Set(GameEvents::Key attribute, const GSRequestData& value);

    const GameEvents::Event& EventOf() const { return *m_event; }
    // How many attributes were refused (tests).
    int Refused() const { return m_refused; }
    // The underlying request.
    LogEventRequest& Request() { return *m_request; }
    // Sends it with the client's default time-out; the callback runs on the main thread and hears
    // failures too (HasErrors).
    void Send(std::function<void(const LogEventResponse&)> callback);

private:
    bool Accepts(GameEvents::Key attribute, GameEvents::Kind kind);

    const GameEvents::Event* m_event;
    std::unique_ptr<LogEventRequest> m_request;
    int m_refused = 0;
};
} // namespace Corlith
