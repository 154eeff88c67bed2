#pragma once

#include "Game/Backend/GSData.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

using GSCallback = std::function<void(GSObject)>;

// One request to the backend: its attributes (the JSON object that goes out), its callbacks, an
// optional completer and the two deadlines the session enforces. Requests live in shared pointers
// (the session's queue and a connection's pending table hold them); make them with Create.
class GSRequest : public GSRequestData, public std::enable_shared_from_this<GSRequest>
{
public:
    // A request whose type is the protocol's prefix followed by `requestType`.
    static std::shared_ptr<GSRequest> Create(std::string_view requestType);
    // A request over a converted copy of `data`.
    static std::shared_ptr<GSRequest> Create(const GSDict& data);

    GSRequest& AddString(std::string_view paramName, std::string value);
    GSRequest& AddNumber(std::string_view paramName, std::int64_t value);
    GSRequest& AddBoolean(std::string_view paramName, bool value);
    GSRequest& AddDate(std::string_view paramName, GSDateTime date);
    GSRequest& AddObject(std::string_view paramName, const GSData& child);
    GSRequest& AddObjectList(std::string_view paramName, const std::vector<GSData>& child);
    GSRequest& AddStringList(std::string_view paramName, const std::vector<std::string>& child);

    // Asynchronous sends: `timeoutSeconds` bounds the wait for a usable connection; the answer is
    // awaited RequestTimeoutSeconds from the moment the request is written. Callbacks run on the
    // main thread. Without a session the request never completes.
    void Send(GSCallback callback, int timeoutSeconds);
    void Send(GSCallback callback);
    void Send(GSCallback successCallback, GSCallback errorCallback, int timeoutSeconds);
    void Send(GSCallback successCallback, GSCallback errorCallback);
    // Blocking send: the response, or a null object when there is no session or the wait of
    // RequestTimeoutSeconds + 1 s ends first.
    GSObject Send();

    // Completes the request (called by the session): keeps the response, wakes a blocked sender,
    // runs the completer here, then posts the callbacks to the main thread.
    void Complete(GSObject response);

    // Runs at completion on the completing thread, before the callbacks are posted. It must neither
    // send requests nor wait for the main thread.
    void SetCompleter(GSCallback completer) { m_completer = std::move(completer); }

    // Deadlines on the monotonic clock, in 100 ns ticks (GSTicks); 0 means not set.
    std::atomic<std::int64_t> CancelTicks{0};
    std::atomic<std::int64_t> WaitForResponseTicks{0};

    // The last response (a null object until the first completion).
    GSObject Response() const;

    // In-flight bookkeeping (by the session): a request enters when it is sent through the session
    // and leaves once its answer (or time-out) has completed it and its callbacks are posted to the
    // main thread. Entering or leaving twice counts once.
    void EnterFlight();
    void LeaveFlight();
    // The requests in flight in the process, so a host can hold a frame until every answer is in.
    static std::size_t InFlightCount();

private:
    GSRequest() = default;

    mutable std::mutex m_mutex;
    std::condition_variable m_completeEvent;
    bool m_signalled = false;
    GSObject m_response = GSObject::Null();
    GSCallback m_callback;
    GSCallback m_errorCallback;
    GSCallback m_completer;
    std::atomic<bool> m_inFlight{false};
};

namespace GSTicks
{
// Now on the monotonic clock, in 100 ns ticks.
std::int64_t Now();
// Now plus whole seconds, in the same ticks.
std::int64_t FromNow(int seconds);
// The wall-clock time (universal) in 100 ns ticks since 1 January of year 1.
std::int64_t WallClockSinceYearOne();
} // namespace GSTicks
