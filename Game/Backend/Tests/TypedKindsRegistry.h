#pragma once

#include "Game/Backend/BackendMessages.h"
#include "Game/Backend/BackendRequests.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The library's own tables, expanded for the tests: every request class with a maker that applies
// each of its setters to a sample of the setter's kind, and every message class with a way to set and
// clear its listener. The tests check these against their own tables.
namespace typed_kinds_registry
{
inline const GSDateTime kSampleDate = GSDateTime(std::chrono::milliseconds(1781660736250)); // 2026-06-17T01:45:36.250Z

inline std::string SampleString() { return "text"; }
inline std::int64_t SampleLong() { return 42; }
inline bool SampleBool() { return true; }
inline GSDateTime SampleDate() { return kSampleDate; }
inline GSRequestData SampleObject()
{
    GSRequestData d;
    d.AddString("inner", "x");
    return d;
}
inline std::vector<std::string> SampleStringList() { return {"a", "b"}; }

struct RequestKind
{
    std::string name;
    std::string response;
    // Builds the request; with `setters` given, applies every setter and records its name.
    std::function<std::shared_ptr<GSRequest>(std::vector<std::string>* setters)> make;
};

inline const std::vector<RequestKind>& RequestKinds()
{
#define BACKEND_REQUEST(C, R, Fill)                                                                                    \
    RequestKind{#C, #R, [](std::vector<std::string>* setters) {                                                        \
                    C r;                                                                                               \
                    static_assert(std::is_same_v<decltype(r.BuildResponse(GSObject())), R>);                           \
                    if (setters)                                                                                       \
                    {
#define BACKEND_EVENT_REQUEST(C, R) BACKEND_REQUEST(C, R, Nothing)
#define BACKEND_ATTRIBUTE(C, P, K)                                                                                     \
    setters->push_back("Set" #P);                                                                                      \
    r.Set##P(Sample##K());
#define BACKEND_REQUEST_END(C)                                                                                         \
    }                                                                                                                  \
    return r.request;                                                                                                  \
    }                                                                                                                  \
    }                                                                                                                  \
    ,
    static const std::vector<RequestKind> kinds = {
#include "Game/Wire/BackendRequestKinds.inc"
    };
    return kinds;
}

struct MessageKind
{
    std::string className;
    std::string tag;
    // Sets the class's listener to one that hands over the message's base view; null clears it.
    std::function<void(std::function<void(const GSMessage&)>)> listen;
};

inline const std::vector<MessageKind>& MessageKinds()
{
#define GS_MESSAGE(C, tag)                                                                                             \
    MessageKind{#C, #tag, [](std::function<void(const GSMessage&)> hear) {                                             \
                    using M = GemStack::Api::Messages::C;                                                              \
                    if (hear)                                                                                          \
                        M::Listener() = [hear](const M& m) { hear(m); };                                               \
                    else                                                                                               \
                        M::Listener() = nullptr;                                                                       \
                }},
#define GS_NESTED(C, R)
#define GS_GET(C, N, K, key)
#define GS_GET_READER(C, N, R, key)
#define GS_MESSAGE_END(C)
    static const std::vector<MessageKind> kinds = {
#include "Game/Backend/Tables/MessageKinds.inc"
    };
#undef GS_MESSAGE
#undef GS_NESTED
#undef GS_GET
#undef GS_GET_READER
#undef GS_MESSAGE_END
    return kinds;
}
} // namespace typed_kinds_registry
