/*
 * Declares one class for each message and each nested reader by including the tables several times
 * under different macro definitions. Readers are first forward-declared, then given bodies, and
 * the message classes follow because their aliases refer to readers. The tables thus fix the set
 * of classes and getters, and a row must fit each expansion here as well as the one that emits the
 * definitions.
 */
#pragma once

#include "Game/Backend/BackendResponses.h"

#include <functional>

// The pushed messages, made from Tables/MessageKinds.inc and Tables/MessageReaderKinds.inc. A
// message class registers its type tag with GSMessage::handlers() the first time it is used (its
// Listener read or assigned, a message of it built, its Create called); Create builds a message
// over the pushed data and hands it to the class's one listener, when there is one. Main thread only.
namespace GemStack::Api::Messages
{
namespace Readers
{
using _Challenge = ::GSReaders::_Challenge;
using _PlayerDetail = ::GSReaders::_PlayerDetail;
using _PlayerTurnCount = ::GSReaders::_PlayerTurnCount;

// The first pass only names the classes, so a getter may return a reader that stands later in the
// table, or its own class.
#define GS_READER(C) class C;
// Getter rows are swallowed in this pass; the macros are still needed, since the table contains
// whatever rows the second pass uses.
#define GS_GET(C, N, K, key)
#define GS_GET_READER(C, N, R, key)
#define GS_GET_LIST(C, N, R, key)
#define GS_READER_END(C)
#include "Game/Backend/Tables/MessageReaderKinds.inc"
#undef GS_READER
#undef GS_READER_END

// Opens a class body that GS_READER_END closes, with the getter rows landing in its public part.
// The inherited constructors are what let a getter build a reader directly from an object it has
// fetched.
#define GS_READER(C)                                                                                                   \
    class C : public GSTypedResponse                                                                                   \
    {                                                                                                                  \
    public:                                                                                                            \
        using GSTypedResponse::GSTypedResponse;
#undef GS_GET
// Declares the getter alone; its return type must stay the same as in the macro that defines it,
// or the definition will not match.
#define GS_GET(C, N, K, key) GS_RET_##K N() const;
#undef GS_GET_READER
#define GS_GET_READER(C, N, R, key) R N() const;
#undef GS_GET_LIST
// Naming GSEnumerable<R> as a return type does not need R to be complete, so the order of readers
// does not matter here either.
#define GS_GET_LIST(C, N, R, key) GSEnumerable<R> N() const;
#define GS_READER_END(C)                                                                                               \
    }                                                                                                                  \
    ;
#include "Game/Backend/Tables/MessageReaderKinds.inc"
#undef GS_READER
#undef GS_GET
#undef GS_GET_READER
#undef GS_GET_LIST
#undef GS_READER_END
} // namespace Readers

// The tag is turned into a string exactly as the table spells it and becomes the key in the
// handler map. The body is left open in a public section after the private Register, so that the
// getters from the following rows can be called from outside.
#define GS_MESSAGE(C, tag)                                                                                             \
    class C : public GSMessage                                                                                         \
    {                                                                                                                  \
    public:                                                                                                            \
        static constexpr const char* kTypeTag = #tag;                                                                  \
        using ListenerFn = std::function<void(const C&)>;                                                              \
        explicit C(GSData data);                                                                                       \
        /* The class's one listener: assigning replaces it. */                                                        \
        static ListenerFn& Listener();                                                                                 \
        static void Create(const GSData& data);                                                                        \
        std::optional<bool> Notification() const;                                                                      \
        const std::string* Summary() const;                                                                            \
                                                                                                                       \
    private:                                                                                                           \
        static void Register();                                                                                        \
                                                                                                                       \
    public:
// Lets code write the reader as a member of the message, C::R, and lets the getter rows below use
// the short name. The row has to come before the getters that return R.
#define GS_NESTED(C, R) using R = Readers::R;
#define GS_GET(C, N, K, key) GS_RET_##K N() const;
#define GS_GET_READER(C, N, R, key) R N() const;
// No GS_GET_LIST is defined for this pass, so a list row in the message table would first need a
// declaration macro here.
#define GS_MESSAGE_END(C)                                                                                              \
    }                                                                                                                  \
    ;
#include "Game/Backend/Tables/MessageKinds.inc"
#undef GS_MESSAGE
#undef GS_NESTED
#undef GS_GET
#undef GS_GET_READER
#undef GS_MESSAGE_END
} // namespace GemStack::Api::Messages
