/*
 * Generates the member functions of the message and reader classes by expanding the two message
 * tables with macros that emit definitions. For a message, Register puts Create into the shared
 * handler map; Create then wraps the pushed data in a message and passes it to the listener. The
 * message is a local of Create, so a listener that keeps the reference past its call is left with
 * a dangling one. Without a listener the message is built and dropped.
 */
#include "Game/Backend/BackendMessages.h"


namespace GemStack::Api::Messages
{
// Opening and closing rows expand to nothing here, since a member defined outside its class needs
// no surrounding text.
#define GS_READER(C)
// K selects both the return type and the read call by token pasting, so each kind needs a matching
// GS_RET_ and GS_READ_ macro. GS_SCOPE is expanded where a row is used, not here, which lets both
// tables share this definition.
#define GS_GET(C, N, K, key)                                                                                           \
    auto GS_SCOPE C::N() const -> GS_RET_##K { return response.GS_READ_##K(key); }
// The trailing return type is looked up in the scope of C, so R may be an alias declared inside
// the class; written in front, the name would not be found.
#define GS_GET_READER(C, N, R, key)                                                                                    \
    auto GS_SCOPE C::N() const -> R { return R(response.GetObject(key)); }
#define GS_GET_LIST(C, N, R, key)                                                                                      \
    auto GS_SCOPE C::N() const -> GSEnumerable<R> { return GSEnumerable<R>(response.GetObjectList(key)); }
#define GS_READER_END(C)

// Reader classes live in the nested namespace, so their members are defined as Readers::C::N. For
// the message table below, the scope is redefined as empty.
#define GS_SCOPE Readers::
#include "Game/Backend/Tables/MessageReaderKinds.inc"
#undef GS_SCOPE

// Registration on first use: the class's creator under its type tag. A tag already taken keeps its
// entry.
#define GS_MESSAGE(C, tag)                                                                                             \
    void C::Register()                                                                                                 \
    {                                                                                                                  \
        static const bool registered = (GSMessage::handlers().emplace(kTypeTag, &C::Create), true);                    \
        (void)registered;                                                                                              \
    }                                                                                                                  \
    C::C(GSData data) : GSMessage(std::move(data)) { Register(); }                                                     \
    C::ListenerFn& C::Listener()                                                                                       \
    {                                                                                                                  \
        Register();                                                                                                    \
        static ListenerFn listener;                                                                                    \
        return listener;                                                                                               \
    }                                                                                                                  \
    void C::Create(const GSData& data)                                                                                 \
    {                                                                                                                  \
        C message(data);                                                                                               \
        /* A copy: the listener may replace itself. */                                                                \
        if (const ListenerFn listener = Listener())                                                                    \
            listener(message);                                                                                         \
    }                                                                                                                  \
    std::optional<bool> C::Notification() const { return response.GetBoolean("notification"); }                       \
    const std::string* C::Summary() const { return response.GetString("summary"); }
// The aliases are already declared in the class bodies, so these rows add nothing here.
#define GS_NESTED(C, R)
#define GS_SCOPE
#define GS_MESSAGE_END(C)
#include "Game/Backend/Tables/MessageKinds.inc"
} // namespace GemStack::Api::Messages

#undef GS_SCOPE
#undef GS_READER
#undef GS_GET
#undef GS_GET_READER
#undef GS_GET_LIST
#undef GS_READER_END
#undef GS_MESSAGE
#undef GS_NESTED
#undef GS_MESSAGE_END
