/*
 * Builds one custom-event request and passes on just the attributes that the event's table entry
 * lists with the matching kind. Each Set asks Accepts first, writes to the owned LogEventRequest
 * on a yes, and returns the same object either way, so calls chain up to Send. A refused attribute
 * is logged and counted while the rest of the request can still go out.
 */
#include "Game/Corlith/Services/GameEvents.h"

#include "Game/Backend/BackendRequests.h"
#include "Foundation/Logging/LogAssert.h"

namespace Corlith
{
// Keeps the address of the event, not a copy, so the event must outlive this object.
GameEventRequest::GameEventRequest(const GameEvents::Event& event)
    : m_event(&event), m_request(std::make_unique<LogEventRequest>())
{
    m_request->SetEventKey(std::string(event.key));
}

// Defined here because the header only forward-declares LogEventRequest, and unique_ptr needs the
// complete type to delete it.
GameEventRequest::~GameEventRequest() = default;
GameEventRequest::GameEventRequest(GameEventRequest&&) noexcept = default;

bool GameEventRequest::Accepts(GameEvents::Key attribute, GameEvents::Kind kind)
{
    const GameEvents::Field* field = GameEvents::FindField(m_event->attributes, attribute);
    if (field != nullptr && field->kind == kind)
        return true;
    ++m_refused;
    ZANTH_LOG_ERROR("The event %.*s has no attribute %.*s of this kind.", int(m_event->key.size()),
                    m_event->key.data(), int(attribute.Text().size()), attribute.Text().data());
    return false;
}

GameEventRequest& GameEventRequest::Set(GameEvents::Key attribute, std::string value)
{
    if (Accepts(attribute, GameEvents::Kind::Text))
        m_request->SetEventAttribute(std::string(attribute), std::move(value));
    return *this;
}

GameEventRequest& GameEventRequest::Set(GameEvents::Key attribute, std::int32_t value)
{
    if (Accepts(attribute, GameEvents::Kind::Number))
        m_request->SetEventAttribute(std::string(attribute), value);
    return *this;
}

GameEventRequest& GameEventRequest::Set(GameEvents::Key attribute, const GSRequestData& value)
{
    if (Accepts(attribute, GameEvents::Kind::Object))
        m_request->SetEventAttribute(std::string(attribute), value);
    return *this;
}

void GameEventRequest::Send(std::function<void(const LogEventResponse&)> callback)
{
    m_request->Send([callback = std::move(callback)](LogEventResponse response) {
        // An empty callback is allowed; the answer is then dropped.
        if (callback)
            callback(response);
    });
}
} // namespace Corlith
