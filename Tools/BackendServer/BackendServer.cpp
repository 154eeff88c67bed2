// The server: its helpers, accepting on both ports, the start and the stop, and the controls and
// records the tests use.
#include "Tools/BackendServer/ServerInternals.h"
#include "Game/Wire/AnalyticsTexts.h"

#include <boost/beast/core.hpp>
#include <openssl/crypto.h>

#include <array>

namespace Zanth
{
// The secret is the key and the nonce the message. The client has to compute the same text for its
// hmac field, so swapping the two would make every handshake fail.
std::string HandshakeHmac(std::string_view secret, std::string_view nonce)
{
    return BackendCrypto::HmacBase64(secret, nonce);
}

namespace ServerParts
{
std::string UtcNowText()
{
    // Seconds and milliseconds come from one reading of the clock; two readings could fall on
    // either side of a full second and give a time nearly a second off.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // gmtime_r fills the caller's own struct, so threads that ask for the time together do not
    // share a buffer. tm counts years from 1900 and months from 0, which the additions below make
    // good.
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(millis));
    return buffer;
}

// Gives 0 to 15, or -1 for a character that is no hex digit, which PercentDecode uses to spot a
// malformed escape.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes a piece of a query: "a%2Fb+c" becomes "a/b c". An escape that is cut short or has no hex
// digits, such as "%4" at the end or "%zz", is kept as it stands instead of failing.
std::string PercentDecode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            const int hi = HexDigit(text[i + 1]);
            const int lo = HexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0)
            {
                out += char(hi * 16 + lo);
                // Two characters are skipped here and the loop's increment takes the third.
                i += 2;
                continue;
            }
        }
        out += text[i] == '+' ? ' ' : text[i];
    }
    return out;
}

// Leaves the unreserved URL characters and writes every other byte as % and two hex digits. A
// space becomes "%20" and a plus "%2B", so PercentDecode, which reads a bare plus as a space,
// returns the original text.
std::string PercentEncode(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text)
    {
        // char may be signed. Without the cast a byte above 127 could be negative, which isalnum
        // does not accept and which would index outside digits. The byte 0xC3 gives "%C3".
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~')
            out += c;
        else
        {
            out += '%';
            out += digits[u >> 4];
            out += digits[u & 15];
        }
    }
    return out;
}

// Reads the part after the question mark into a map. A target without one gives an empty map, a
// key without "=" an empty value, and of a repeated key the last value stays.
std::map<std::string, std::string> ParseQuery(std::string_view target)
{
    std::map<std::string, std::string> query;
    const std::size_t question = target.find('?');
    if (question == std::string_view::npos)
        return query;
    std::string_view rest = target.substr(question + 1);
    while (!rest.empty())
    {
        const std::size_t amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        const std::size_t equals = item.find('=');
        // The text is split before it is decoded, so an encoded "&" or "=" inside a value stays
        // part of it: "a=1%262&b" gives a as "1&2" and b as empty.
        query[PercentDecode(item.substr(0, equals))] =
            equals == std::string_view::npos ? std::string() : PercentDecode(item.substr(equals + 1));
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    return query;
}

// The length is compared first, since the subtraction would wrap around for a suffix longer than
// the text. An empty suffix matches everything.
bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Builds the object that a response carries under "error": one key with a text.
Value ErrorObject(std::string_view key, std::string_view text)
{
    Value error = Value::MakeObject();
    error.Set(key, Value(text));
    return error;
}

// The string value of key in a frame that is not readable JSON, when it is plainly there (no escapes).
std::string LooseString(std::string_view text, std::string_view key)
{
    // The quotes are part of the search, so that a longer key ending in the same word does not
    // match. For requestId, the broken frame {"requestId": "7_1", oops still gives "7_1".
    const std::string quoted = "\"" + std::string(key) + "\"";
    std::size_t at = text.find(quoted);
    if (at == std::string_view::npos)
        return {};
    at += quoted.size();
    while (at < text.size() && (text[at] == ' ' || text[at] == ':' || text[at] == '\t'))
        ++at;
    if (at >= text.size() || text[at] != '"')
        return {};
    const std::size_t end = text.find('"', at + 1);
    // A value without an end quote or with more than 256 characters counts as not found, so a
    // damaged frame cannot yield a long stretch of unrelated text.
    if (end == std::string_view::npos || end - at - 1 > 256)
        return {};
    const std::string_view value = text.substr(at + 1, end - at - 1);
    // A backslash means that the raw text is not the value, and that the quote found may itself be
    // an escaped one, so nothing is returned.
    if (value.find('\\') != std::string_view::npos)
        return {};
    return std::string(value);
}

// The part that the server's handshake frames share. The caller adds what tells them apart: the
// nonce, the session id or the error.
Value Challenge()
{
    Value message = Value::MakeObject();
    message.Set(P::kType, Value(P::kHandshakeChallenge));
    return message;
}
} // namespace ServerParts

// ---------------------------------------------------------------- server

// Only closing the acceptor ends accepting. Out of descriptors, the pending connection stays queued
// and would be reported again at once, so accepting rests a moment; any other failure is one
// connection's and the next is accepted at once.
void BackendServer::Impl::AcceptOn(tcp::acceptor& on, net::steady_timer& rest,
                                   void (Impl::*serve)(tcp::socket, std::string))
{
    // One accept is pending per port, and its handler starts the next, so connections are taken
    // one after another on the io_context. Both ports share this code and differ in serve. on and
    // rest are captured by reference and must outlive the pending operation.
    on.async_accept(ioc, [this, &on, &rest, serve](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !on.is_open())
            return;
        if (ec == net::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system ||
            ec == net::error::no_buffer_space || ec == net::error::no_memory)
        {
            // The flag belongs to the server and not to one port, so a pause is logged once
            // however often the accept fails before one succeeds.
            if (!outOfDescriptors)
                Log("accepting paused: " + ec.message() + " (the process's descriptor limit)");
            outOfDescriptors = true;
            rest.expires_after(AcceptRest);
            rest.async_wait([this, &on, &rest, serve](beast::error_code waited) {
                // Cancelling the timer calls this with an error, and accepting then does not
                // resume. Shutdown relies on that.
                if (!waited)
                    AcceptOn(on, rest, serve);
            });
            return;
        }
        if (!ec)
        {
            if (outOfDescriptors)
                Log("accepting again");
            outOfDescriptors = false;
            beast::error_code failed;
            // The peer may already be gone, and then there is no address to ask Admit about. Such
            // a connection, like one that Admit refuses, is closed when socket goes out of scope.
            const tcp::endpoint remote = socket.remote_endpoint(failed);
            std::string address = failed ? std::string() : remote.address().to_string();
            if (!failed && Admit(address))
                (this->*serve)(std::move(socket), std::move(address));
        }
        AcceptOn(on, rest, serve);
    });
}

// Tells the player's open sessions that something concerns their inbox; data stays empty and the
// message itself is not included. The walk over sessions takes no lock, so this belongs on the io
// thread, where the other walks over that map run. The frame is written once and sent to each
// matching session.
void BackendServer::Impl::PushInbox(std::int64_t player)
{
    Value message = Value::MakeObject();
    message.Set(P::kType, Value("scriptMessage"));
    message.Set(P::kMessageId, Value(BackendCrypto::RandomHex(12)));
    message.Set("notification", Value(false));
    message.Set("summary", Value("inbox"));
    message.Set("data", Value::MakeObject());
    message.Set("extCode", Value("inbox"));
    const std::string text = BackendJson::Write(message);
    for (const auto& [id, session] : sessions)
        if (session->Established() && session->Player() == player)
            session->Send(text);
}

// Runs on the io thread, posted there by Stop. The acceptors and the rest timers go first so that
// no new session can appear while the open ones are dropped, and stopping the io_context comes
// last because it ends the loop this runs in.
void BackendServer::Impl::Shutdown()
{
    beast::error_code ignored;
    if (acceptor)
        acceptor->close(ignored);
    if (fileAcceptor)
        fileAcceptor->close(ignored);
    if (acceptRest)
        acceptRest->cancel();
    if (fileAcceptRest)
        fileAcceptRest->cancel();
    // Answers still held back are thrown away, not sent.
    held.clear();
    heldFiles.clear();
    // The walk goes over a copy, so that a session leaving the map while it is dropped cannot
    // invalidate the loop.
    const auto open = sessions;
    for (const auto& [id, session] : open)
        session->Drop();
    DropFileSessions();
    ioc.stop();
}

// Only keeps the options; no port, thread or database is opened before Start.
BackendServer::BackendServer(Options options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

BackendServer::~BackendServer()
{
    // Joins the threads while the state they use still exists. Stop returns at once if the server
    // is not running.
    Stop();
}

// Brings the server up in the order its parts need each other: the store, the thread pools, the
// ports, the first accepts and last the io thread. Returns false with the reason in error, which
// may be null, and also logs it.
bool BackendServer::Start(std::string* error)
{
    Impl& impl = *m_impl;
    // Letting go of the acceptors frees a port already bound, for example the main one when the
    // file port turns out to be taken.
    auto failed = [&](const std::string& why) {
        if (error)
            *error = why;
        impl.Log(why);
        impl.acceptor.reset();
        impl.fileAcceptor.reset();
        return false;
    };
    if (impl.running)
        return failed("already running");
    std::string reason;
    // On SQLite a reader waits for no writer, so each thread that calls the store (the workers and the
    // password threads) has a connection of its own: none waits for one that a writer holds.
    const int connections = impl.options.workers +
                            (ServerStore::IsPostgresDatabase(impl.options.databaseFile) ? 0 : int(Impl::HashingThreads));
    // The timeout is a 64-bit count while the store takes an int. The cap turns a very long
    // setting into the longest int instead of a wrapped value.
    if (!impl.store.Open(impl.options.databaseFile, &reason, connections,
                         int(std::min<std::int64_t>(impl.options.storeBusyTimeout.count(), INT32_MAX))))
        return failed("database: " + reason);
    if (!impl.store.SetInboxListener(impl, &reason))
        return failed("database: cannot listen for messages: " + reason);
    // The crypto library's exit clean-up is registered when the library starts; a thread that ends after
    // it has run loses its state. Started here, before the server's threads first use it, the clean-up
    // runs after a server ended at exit has joined them (no options would start nothing).
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
    // A setting of 0 or less still gets one worker, as a pool without threads would never run its
    // work. emplace makes new pools each time, so a start after a stop does not use the joined
    // ones.
    impl.workers.emplace(std::size_t(std::max(1, impl.options.workers)));
    impl.hashers.emplace(std::size_t(Impl::HashingThreads));
    // The port the failure is about, so that the log names the one that is taken.
    std::uint16_t listening = impl.options.port;
    try
    {
        if (impl.options.tls)
        {
            impl.sslContext.emplace(ssl::context::tls_server);
            // With SSL 2 and 3 and TLS 1.0 and 1.1 turned off, a client needs TLS 1.2 or newer. A
            // certificate or key that cannot be loaded throws and ends in the catch below, as a
            // taken port does.
            impl.sslContext->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                                         ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
            impl.sslContext->use_certificate_chain_file(impl.options.tls->certificateFile);
            impl.sslContext->use_private_key_file(impl.options.tls->keyFile, ssl::context::pem);
        }
        const auto address = net::ip::make_address(impl.options.bindAddress);
        impl.acceptor.emplace(impl.ioc, tcp::endpoint(address, impl.options.port));
        // The port is read back from the socket because an option of 0 lets the system choose one;
        // Port and Url then give the real number.
        impl.port = impl.acceptor->local_endpoint().port();
        if (impl.options.fileServer)
        {
            // Set before the bind, so that the catch below names the file port if this one fails.
            listening = impl.options.filePort;
            impl.fileAcceptor.emplace(impl.ioc, tcp::endpoint(address, impl.options.filePort));
            impl.filePort = impl.fileAcceptor->local_endpoint().port();
        }
    }
    catch (const std::exception& e)
    {
        return failed("cannot listen on port " + std::to_string(listening) + ": " + e.what());
    }
    // After a stop the io_context stays stopped and run would return at once, so a second start
    // needs this before the thread begins.
    impl.ioc.restart();
    impl.acceptRest.emplace(impl.ioc);
    // The accepts are queued before the thread starts. run returns when it has no work, and a
    // pending accept or rest timer is the work that keeps it going.
    impl.AcceptOn(*impl.acceptor, *impl.acceptRest, &Impl::Serve);
    if (impl.fileAcceptor)
    {
        impl.fileAcceptRest.emplace(impl.ioc);
        impl.AcceptOn(*impl.fileAcceptor, *impl.fileAcceptRest, &Impl::ServeFiles);
    }
    impl.running = true;
    impl.thread = std::thread([&impl] { impl.ioc.run(); });
    impl.ioThread = impl.thread.get_id();
    impl.Log("listening on " + Url() + (impl.fileAcceptor ? ", files on " + FileUrl() : std::string()));
    return true;
}

// Stops the server and returns once its threads have ended. A second call does nothing. It must
// not be called on the io thread, which would then have to join itself.
void BackendServer::Stop()
{
    Impl& impl = *m_impl;
    if (!impl.running)
        return;
    // Acceptors and sessions are in use on the io thread, so they are shut down there and not from
    // the caller's.
    net::post(impl.ioc, [&impl] { impl.Shutdown(); });
    impl.thread.join();
    // Work still under way finishes against the store; its answers go nowhere.
    impl.workers->join();
    // The pools are joined before the maps are cleared, so nothing on those threads can still
    // reach them.
    impl.hashers->join();
    impl.running = false;
    impl.sessions.clear();
    impl.httpSessions.clear();
    {
        std::lock_guard lock(impl.mutex);
        // The connection records are kept and only marked as closed, so that a test can still read
        // them after the stop.
        for (auto& [id, connection] : impl.connections)
            connection.open = false;
        impl.heldCount = 0;
    }
    // Wakes a caller in WaitFor, whose condition may have become true through the stop.
    impl.Notify();
}

// The port really bound, known once Start has succeeded. With a port option of 0 it differs from
// the option.
std::uint16_t BackendServer::Port() const { return m_impl->port; }
std::uint16_t BackendServer::FilePort() const { return m_impl->filePort; }

std::string BackendServer::Url() const
{
    // With TLS the URL has the name localhost, because a client checks the host against the
    // certificate; without it the plain loopback address will do.
    return (m_impl->options.tls ? "wss://localhost:" : "ws://127.0.0.1:") + std::to_string(Port()) + "/";
}

std::string BackendServer::FileUrl() const { return m_impl->FileBase(); }

void BackendServer::RefuseHandshakes(bool refuse)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->refuseHandshakes = refuse;
}

void BackendServer::RefuseUpgrades(bool refuse)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->refuseUpgrades = refuse;
}

// An empty request type sets the mode for requests in general, any other the mode of that type
// alone. Changing the general mode leaves the entries for single types as they are.
void BackendServer::SetAnswerMode(AnswerMode mode, std::string requestType)
{
    std::lock_guard lock(m_impl->mutex);
    if (requestType.empty())
        m_impl->generalMode = mode;
    else
        m_impl->typeModes[std::move(requestType)] = mode;
}

// Sends all answers held so far: first those of the sessions, in the order of the list, then those
// of the file requests.
void BackendServer::ReleaseHeld()
{
    Impl& impl = *m_impl;
    impl.RunOnIo([&impl] {
        // The lists are moved out before anything is sent, so an answer held again meanwhile lands
        // in the emptied lists and waits for the next release. The clear makes them surely empty,
        // which a move alone does not promise.
        auto held = std::move(impl.held);
        auto files = std::move(impl.heldFiles);
        impl.held.clear();
        impl.heldFiles.clear();
        {
            // The lock covers only the counter and is released before the sending starts.
            std::lock_guard lock(impl.mutex);
            impl.heldCount = 0;
        }
        for (auto& [weak, text] : held)
            if (std::shared_ptr<SessionBase> session = weak.lock())
                session->Send(std::move(text));
        for (auto& respond : files)
            respond();
    });
}

// A responder set again for the same type replaces the earlier one.
void BackendServer::SetResponder(std::string requestType, Responder responder)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->responders[std::move(requestType)] = std::move(responder);
}

void BackendServer::DropConnections()
{
    Impl& impl = *m_impl;
    impl.RunOnIo([&impl] {
        // A copy for the same reason as in Shutdown: the map may change while its sessions are
        // dropped.
        const auto open = impl.sessions;
        for (const auto& [id, session] : open)
            session->Drop();
    });
}

void BackendServer::CloseConnections()
{
    Impl& impl = *m_impl;
    impl.RunOnIo([&impl] {
        for (const auto& [id, session] : impl.sessions)
            session->Close();
    });
}

// The frame has only the connectUrl key and no type. It goes out through Push, so sessions still
// in their handshake do not get it.
void BackendServer::Redirect(const std::string& url)
{
    Value message = Value::MakeObject();
    message.Set(P::kConnectUrl, Value(url));
    Push(BackendJson::Write(message));
}

// Sends nothing itself; it only stores the address for later handshakes.
void BackendServer::RedirectAfterHandshake(const std::string& url)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->redirectAfterHandshake = url;
}

// Sends the text as it is, without parsing it, and to every session, including those whose
// handshake is not finished. Push leaves those out.
void BackendServer::SendRaw(const std::string& text, bool binary)
{
    Impl& impl = *m_impl;
    impl.RunOnIo([&] {
        for (const auto& [id, session] : impl.sessions)
            session->Send(text, binary);
    });
}

// Sends to the established sessions, or only to those of userId when it is not empty. The result
// counts the sessions the frame was handed to, not the clients that received it.
std::size_t BackendServer::Push(const std::string& json, const std::string& userId)
{
    Impl& impl = *m_impl;
    std::size_t count = 0;
    // The lambda writes to count by reference, so RunOnIo may return only after it has run.
    impl.RunOnIo([&] {
        for (const auto& [id, session] : impl.sessions)
        {
            if (!session->Established() || (!userId.empty() && session->UserId() != userId))
                continue;
            session->Send(json);
            ++count;
        }
    });
    return count;
}

void BackendServer::SetFileAnswerMode(AnswerMode mode)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->fileMode = mode;
}

void BackendServer::PutDownloadable(const std::string& shortCode, const std::string& bytes)
{
    Impl& impl = *m_impl;
    impl.store.PutDownloadable(shortCode, bytes, UtcNowText());
}

// Stores a message for a player. Bad JSON and an unknown user are logged and otherwise ignored, so
// the caller gets no sign of either; the lambda is there for these early returns.
void BackendServer::AddInboxMessage(const std::string& userId, const std::string& json)
{
    Impl& impl = *m_impl;
    [&] {
        std::optional<Value> message = BackendJson::Parse(json);
        if (!message || !message->IsObject())
            return impl.Log("inbox message refused: not a JSON object");
        std::optional<ServerStore::Player> player = impl.store.PlayerByUserId(userId);
        if (!player)
            return impl.Log("inbox message refused: unknown user id");
        std::string messageId = message->GetString(P::kMessageId);
        // A message without an id gets a random one. It is also written into the JSON, so the
        // stored text and the id it is stored under agree.
        if (messageId.empty())
        {
            messageId = BackendCrypto::RandomHex(12);
            message->Set(P::kMessageId, Value(messageId));
        }
        impl.store.AddMessage(player->id, messageId, BackendJson::Write(*message));
    }();
}

// The text is parsed to make sure that it is an object and to read its title, but it is stored
// exactly as given. False means that it was no object or that the store did not take it.
bool BackendServer::SeedMaze(const std::string& mazeId, const std::string& json)
{
    std::optional<Value> maze = BackendJson::Parse(json);
    if (!maze || !maze->IsObject())
        return false;
    Impl& impl = *m_impl;
    bool stored = false;
    stored = impl.store.SeedMaze(mazeId, json, maze->GetString("title"));
    return stored;
}

// Calls fn directly on the caller's thread and without the server's mutex.
void BackendServer::WithStore(const std::function<void(ServerStore&)>& fn)
{
    Impl& impl = *m_impl;
    fn(impl.store);
}

void BackendServer::SetEventHandler(std::string eventKey, EventHandler handler, StoreAccess access)
{
    m_impl->customEvents.Set(std::move(eventKey), std::move(handler), access);
}

// True only if both users exist and are two different players; otherwise nothing is stored.
bool BackendServer::AddGameFriends(const std::string& userId, const std::string& otherUserId)
{
    Impl& impl = *m_impl;
    bool done = false;
    [&] {
        std::optional<ServerStore::Player> a = impl.store.PlayerByUserId(userId);
        std::optional<ServerStore::Player> b = impl.store.PlayerByUserId(otherUserId);
        if (a && b && a->id != b->id)
        {
            impl.store.AddFriends(a->id, b->id);
            done = true;
        }
    }();
    return done;
}

// The data is written anew from the parsed value, so its spacing may differ from the text given.
// Text that is no JSON object, or an unknown user, gives false and leaves the store untouched.
bool BackendServer::SetAccountScriptData(const std::string& userId, const std::string& json)
{
    Impl& impl = *m_impl;
    bool done = false;
    [&] {
        std::optional<Value> data = BackendJson::Parse(json);
        std::optional<ServerStore::Player> player = impl.store.PlayerByUserId(userId);
        if (data && data->IsObject() && player)
            done = impl.store.SetScriptData(player->id, BackendJson::Write(*data));
    }();
    return done;
}

// An empty result means either an unknown user or a player without a token; the two are not told
// apart.
std::optional<std::string> BackendServer::PushTokenOf(const std::string& userId) const
{
    Impl& impl = *m_impl;
    std::optional<std::string> token;
    [&] {
        if (std::optional<ServerStore::Player> player = impl.store.PlayerByUserId(userId))
            if (std::optional<ServerStore::PushToken> t = impl.store.PushTokenOf(player->id))
                token = t->pushId;
    }();
    return token;
}

// Sends the first fixture with this tag. 0 stands for an unknown tag as well as for no session
// that matched.
std::size_t BackendServer::PushFixture(std::string_view tag, const std::string& userId)
{
    for (const Zanth::PushFixture& fixture : PushFixtures())
        if (fixture.tag == tag)
            return Push(std::string(fixture.json), userId);
    return 0;
}

std::vector<std::string> BackendServer::PushFixtureTags()
{
    std::vector<std::string> tags;
    for (const Zanth::PushFixture& fixture : PushFixtures())
        tags.emplace_back(fixture.tag);
    return tags;
}

// Returns a copy made under the mutex, as do the other record getters below, so a test can look
// through it while the server goes on adding frames.
std::vector<BackendServer::Frame> BackendServer::Received() const
{
    std::lock_guard lock(m_impl->mutex);
    return {m_impl->frames.begin(), m_impl->frames.end()};
}

// Lists the records in the order of their ids, with closed connections among them; the open field
// tells which are which.
std::vector<BackendServer::Connection> BackendServer::Connections() const
{
    std::lock_guard lock(m_impl->mutex);
    std::vector<Connection> out;
    for (const auto& [id, connection] : m_impl->connections)
        out.push_back(connection);
    return out;
}

std::vector<BackendServer::Upload> BackendServer::Uploads() const
{
    std::lock_guard lock(m_impl->mutex);
    return {m_impl->uploads.begin(), m_impl->uploads.end()};
}

std::vector<std::string> BackendServer::HandshakeFailures() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->failures;
}

std::vector<std::string> BackendServer::RepeatedRequestIds() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->repeatedIds;
}

// Counts in the connection records and not in the session map. The records are guarded by the
// mutex, so any thread can ask without a turn on the io thread.
std::size_t BackendServer::EstablishedSessions() const
{
    std::lock_guard lock(m_impl->mutex);
    std::size_t count = 0;
    for (const auto& [id, connection] : m_impl->connections)
        count += connection.established ? 1 : 0;
    return count;
}

// The held lists are handled on the io thread. This counter is kept beside them under the mutex so
// that other threads can read it.
std::size_t BackendServer::HeldCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->heldCount;
}

std::vector<std::string> BackendServer::FileRequests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->fileRequests;
}

// Checks the condition now and again after each event, until it holds or the limit has passed. The
// condition should depend on things whose change is followed by Notify; any other change is
// noticed only at the next event or at the deadline.
bool BackendServer::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(m_impl->eventMutex);
    for (;;)
    {
        // The event number is read before the check. If it is 7 here and an event makes it 8 while
        // the condition runs, the wait below sees the difference and returns at once, so no
        // wake-up is lost.
        const std::uint64_t seen = m_impl->events;
        // The condition runs without the lock, because it may take other locks, as
        // EstablishedSessions does, and must not hold up Notify.
        lock.unlock();
        if (condition())
            return true;
        lock.lock();
        if (!m_impl->eventSignal.wait_until(lock, deadline, [&] { return m_impl->events != seen; }))
        {
            lock.unlock();
            // One last check after the deadline, for a change that came without an event.
            return condition();
        }
    }
}

bool BackendServer::WaitForSessions(std::size_t count, std::chrono::milliseconds limit) const
{
    // More sessions than asked for also end the wait, so a late extra client does no harm.
    return WaitFor([&] { return EstablishedSessions() >= count; }, limit);
}

void BackendServer::SetAnalyticsMode(AnalyticsMode mode)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->analyticsMode = mode;
}

// Text and tag change under one lock, so a reader holding the same mutex never sees the new
// configuration with the old tag.
void BackendServer::SetAnalyticsConfig(const std::string& json, const std::string& etag)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->analyticsConfig = json;
    m_impl->analyticsEtag = etag;
}

// The analytics addresses are built on the file server's base URL, not on the WebSocket one.
std::string BackendServer::AnalyticsConfigEndPoint() const
{
    return m_impl->FileBase() + ZanthEngine::Analytics::Texts::kServerConfigPath;
}

std::string BackendServer::AnalyticsEventsEndPoint() const
{
    return m_impl->FileBase() + ZanthEngine::Analytics::Texts::kServerEventsPath;
}

std::vector<BackendServer::AnalyticsRequest> BackendServer::AnalyticsRequests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->analyticsRequests;
}

// Read from the store, while AnalyticsRequests above returns the requests recorded in memory.
std::vector<ServerStore::AnalyticsEvent> BackendServer::AnalyticsEvents() const
{
    std::vector<ServerStore::AnalyticsEvent> events;
    events = m_impl->store.AnalyticsEvents();
    return events;
}
} // namespace Zanth
