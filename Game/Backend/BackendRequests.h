#pragma once

#include "Game/Backend/BackendResponses.h"
#include "Game/Backend/GSTypedRequest.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The typed requests, made from Game/Wire/BackendRequestKinds.inc: the constructor fixes the kind (the class's
// own name), `SetFooBar` writes `fooBar` at once (again: the later value replaces the earlier) and
// returns the request; Send answers with the class's response. DeviceAuthenticationRequest and
// PushRegistrationRequest fill device attributes from the session's platform when they are made.
// The game events are LogEventRequest and LogChallengeEventRequest (an event key and attributes),
// and the generated event classes of Tables/EventKinds.inc.

// A date attribute: universal time as it is, a local wall-clock time converted to universal time
// (in the process's time zone). Either goes as text in the protocol's date form.
struct GSDateArg
{
    template <typename Duration>
    GSDateArg(std::chrono::sys_time<Duration> universalTime)
        : universal(std::chrono::time_point_cast<GSDateTime::duration>(universalTime))
    {
    }
    template <typename Duration>
    GSDateArg(std::chrono::local_time<Duration> localTime)
        : universal(LocalToUniversal(std::chrono::time_point_cast<std::chrono::milliseconds>(localTime)))
    {
    }
    static GSDateTime LocalToUniversal(std::chrono::local_time<std::chrono::milliseconds> localTime);

    GSDateTime universal;
};

#define BACKEND_REQUEST(C, R, Fill)                                                                                    \
    class C : public GSTypedRequest<C, R>                                                                              \
    {                                                                                                                  \
    public:                                                                                                            \
        C();
// A custom event: the key names the server script, the attributes sit beside it in the request.
#define BACKEND_EVENT_REQUEST(C, R)                                                                                    \
    class C : public GSTypedRequest<C, R>                                                                              \
    {                                                                                                                  \
    public:                                                                                                            \
        C();                                                                                                           \
        C& SetEventKey(std::string eventKey);                                                                          \
        C& SetEventAttribute(std::string key, std::int64_t value);                                                     \
        /* Widened to a 64-bit number; the game sends flags as 0 and 1 this way. */                                    \
        C& SetEventAttribute(std::string key, std::int32_t value);                                                     \
        C& SetEventAttribute(std::string key, std::string value);                                                      \
        C& SetEventAttribute(std::string key, const GSRequestData& value);                                             \
        C& SetEventAttribute(std::string key, const std::vector<GSData>& value);                                       \
        C& SetEventAttribute(std::string key, const std::vector<std::string>& value);                                  \
        C& SetEventAttribute(std::string key, const std::vector<std::int64_t>& value);                                 \
        C& SetEventAttribute(std::string key, const std::vector<std::int32_t>& value);
#define BACKEND_ATTRIBUTE(C, P, K) C& Set##P(GS_PARAM_##K value);
#define BACKEND_REQUEST_END(C)                                                                                         \
    }                                                                                                                  \
    ;
#include "Game/Wire/BackendRequestKinds.inc"

// LogEventRequest_<key> and LogChallengeEventRequest_<key>: the event key fixed by the class.
#define GS_EVENT(Key)                                                                                                  \
    class LogEventRequest_##Key : public GSTypedRequest<LogEventRequest_##Key, LogEventResponse>                       \
    {                                                                                                                  \
    public:                                                                                                            \
        LogEventRequest_##Key();
#define GS_EVENT_SETTER(Key, A, K) LogEventRequest_##Key& Set_##A(GS_PARAM_##K value);
#define GS_EVENT_END(Key)                                                                                              \
    }                                                                                                                  \
    ;
#include "Game/Backend/Tables/EventKinds.inc"
#undef GS_EVENT
#undef GS_EVENT_SETTER

#define GS_EVENT(Key)                                                                                                  \
    class LogChallengeEventRequest_##Key                                                                               \
        : public GSTypedRequest<LogChallengeEventRequest_##Key, LogChallengeEventResponse>                             \
    {                                                                                                                  \
    public:                                                                                                            \
        LogChallengeEventRequest_##Key();                                                                              \
        LogChallengeEventRequest_##Key& SetChallengeInstanceId(std::string value);
#define GS_EVENT_SETTER(Key, A, K) LogChallengeEventRequest_##Key& Set_##A(GS_PARAM_##K value);
#include "Game/Backend/Tables/EventKinds.inc"
#undef GS_EVENT
#undef GS_EVENT_SETTER
#undef GS_EVENT_END
