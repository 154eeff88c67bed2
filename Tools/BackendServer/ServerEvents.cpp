#include "Tools/BackendServer/ServerEvents.h"

#include <ctime>
#include <optional>

#include "Game/Wire/BackendProtocol.h"
#include "Tools/BackendServer/ServerStore.h"

namespace Zanth
{
namespace P = Corlith::BackendProtocol;
using BackendJson::Value;

void ServerEvents::Set(std::string eventKey, EventHandler handler, StoreAccess access)
{
    std::lock_guard lock(m_mutex);
    if (handler)
        m_handlers[std::move(eventKey)] = Registered{std::move(handler), access};
    else
        m_handlers.erase(eventKey);
}

void SessionMemory::Served(std::string_view mazeId)
{
    std::erase(servedMazes, mazeId);
    if (servedMazes.size() >= MaxServedMazes)
        servedMazes.erase(servedMazes.begin());
    servedMazes.emplace_back(mazeId);
}

bool SessionMemory::TakeServed(std::string_view mazeId)
{
    return std::erase(servedMazes, mazeId) > 0;
}

Value ServerEvents::Dispatch(std::string_view requestType, const Value& request, std::string_view userId,
                             std::int64_t player, ServerStore& store, SessionMemory* session) const
{
    const std::string eventKey = request.GetString(P::kEventKey);
    EventHandler handler;
    StoreAccess access = StoreAccess::Write;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_handlers.find(eventKey);
        if (it != m_handlers.end())
            handler = it->second.handler, access = it->second.access;
    }
    if (!handler)
    {
        Value answer = Value::MakeObject();
        Value error = Value::MakeObject();
        error.Set(P::kEventKey, Value(eventKey.empty() ? "required" : "unknown"));
        answer.Set(P::kError, std::move(error));
        return answer;
    }
    const std::int64_t now = m_clock ? m_clock() : std::int64_t(std::time(nullptr));
    // One event, one transaction: a record and its money log row are written together or not at all,
    // and one player's events run one at a time. Nothing is answered as done before it is stored:
    // a failed statement or commit answers an error, and the game keeps what it has. An event that
    // only reads reads one snapshot, and on SQLite waits for no writer.
    ServerStore::Transaction transaction(store, player, access);
    // What the session remembers goes back with the transaction: a maze served by a failed event
    // was not served, one taken by a failed completion is still there to complete.
    const std::optional<SessionMemory> remembered = session ? std::optional(*session) : std::nullopt;
    Value answer;
    if (transaction.Begun())
        answer = handler(EventCall{requestType, eventKey, userId, player, request, store, now, session});
    if (!transaction.Commit())
    {
        if (remembered)
            *session = *remembered;
        if (m_log)
            m_log(eventKey + " of " + std::string(userId) + " not stored: " + transaction.Failure());
        return NotStored();
    }
    return answer.IsObject() ? std::move(answer) : Value::MakeObject();
}

Value ServerEvents::NotStored()
{
    Value error = Value::MakeObject();
    error.Set(P::kStore, Value(P::kStoreUnavailable));
    Value answer = Value::MakeObject();
    answer.Set(P::kError, std::move(error));
    return answer;
}
} // namespace Zanth
