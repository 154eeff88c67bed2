// The WebSocket sessions' common part: their frames in order and each request's turn on the workers.
// The streams' own code is in PlainSession.cpp and TlsSession.cpp.
#include "Tools/BackendServer/ServerInternals.h"
#include "Game/Wire/GameEvents.h"

namespace Zanth
{
// Handles the waiting frames in the order they came, until one of them starts work off this thread
// or the session closes. Handle can set m_busy or lead to a close, so both are looked at again
// before each frame. Frames left in the inbox wait for the Next call that ends the work.
void SessionBase::Pump()
{
    while (!m_busy && !m_closed && !m_inbox.empty())
    {
        auto [text, binary] = std::move(m_inbox.front());
        m_inbox.pop_front();
        Handle(std::move(text), binary);
    }
    if (m_readPaused && ReadMore())
        ResumeRead();
}

// Ends the turn of a request that was out on the workers. The flag must fall before Pump, whose
// loop takes no frame while it is set.
void SessionBase::Next()
{
    m_busy = false;
    m_impl.Notify();
    Pump();
}

// Changes who the session belongs to, in the connection's record, the online users and m_who,
// under one lock, so that another thread holding the mutex sees them agree. Signing in (empty to
// "u1") only inserts, signing out only erases, a change from "u1" to "u2" does both, and an
// unchanged id leaves the online users alone.
void SessionBase::SetIdentity(Identity who)
{
    std::lock_guard lock(m_impl.mutex);
    if (const auto it = m_impl.connections.find(m_id); it != m_impl.connections.end())
        it->second.userId = who.userId;
    // A session counts as online only once established, so the handshake has to set m_established
    // before it calls this; in the other order its player would be missing from the online users
    // until the id next changed.
    if (m_established && who.userId != m_who.userId)
    {
        // Erased through the iterator, which takes out one entry and not all equal ones.
        if (!m_who.userId.empty())
            if (const auto online = m_impl.onlineUsers.find(m_who.userId); online != m_impl.onlineUsers.end())
                m_impl.onlineUsers.erase(online);
        if (!who.userId.empty())
            m_impl.onlineUsers.insert(who.userId);
    }
    // Last, because the lines above compare with the id the session had until now.
    m_who = std::move(who);
}

// A frame takes one of two ways. On the short one only four outer strings are peeked at and the
// text goes on unparsed. On the long one the frame is parsed here, recorded if the server records,
// and then taken as a handshake reply, a request or something to refuse.
void SessionBase::Handle(std::string text, bool binary)
{
    // An established session's request is read by the worker that answers it: the network thread
    // looks at its outer members only, to route it. (A recording server reads every frame here.)
    if (m_handshakeDone && !binary && !m_impl.Recording())
    {
        std::string type, requestId, userName, eventKey;
        // A frame whose strings cannot be peeked, or whose type is no request's, is not refused
        // here: it falls through to the full parse, which finds the reason to give. The null
        // request passed below tells HandleRequest that the text is still to be read.
        if (BackendJson::PeekStrings(text, {{P::kType, &type}, {P::kRequestId, &requestId}, {P::kUserName, &userName},
                                            {P::kEventKey, &eventKey}}) &&
            type.starts_with(P::kTypePrefix) && type != P::kHandshakeClass)
        {
            // A maze to store is checked and stored as its text: its handler reads it so.
            HandleRequest(type.substr(std::string_view(P::kTypePrefix).size()), nullptr, std::make_shared<const std::string>(std::move(text)),
                          userName, eventKey == Corlith::GameEvents::kSaveMaze.key);
            m_impl.Notify();
            return;
        }
    }
    std::string error;
    // A binary frame is not parsed at all; it stays without a value and so ends in one of the
    // refusals below.
    std::optional<Value> parsed = binary ? std::nullopt : BackendJson::Parse(text, &error);
    std::string type, requestId;
    if (parsed && parsed->IsObject())
    {
        type = parsed->GetString(P::kType);
        requestId = parsed->GetString(P::kRequestId);
    }
    if (m_impl.Recording())
    {
        // Recorded before the frame is judged, so refused frames are in the records too. The text
        // is copied because the answer still needs it.
        BackendServer::Frame frame;
        frame.connection = m_id;
        frame.binary = binary;
        frame.type = type;
        frame.requestId = requestId;
        frame.text = text;
        std::lock_guard lock(m_impl.mutex);
        // Numbered under the same lock that appends the frame, so that the numbers follow the
        // order of the list across all connections.
        frame.sequence = ++m_impl.frameCount;
        m_impl.recordedBytes += frame.text.size();
        m_impl.frames.push_back(std::move(frame));
        // The insert fails for an id already seen, so an id that comes three times is noted as
        // repeated twice.
        if (!requestId.empty() && !m_impl.seenIds.insert(requestId).second)
            m_impl.repeatedIds.push_back(requestId);
        m_impl.TrimRecords();
    }
    const bool isObject = parsed && parsed->IsObject();
    // The handshake's own class is kept out even if it carries the request prefix; otherwise its
    // reply would be refused as a request before the handshake.
    const bool isRequest = isObject && type.starts_with(P::kTypePrefix) && type != P::kHandshakeClass;
    if (!m_handshakeDone)
    {
        // Before the handshake only its reply may come: anything else ends the connection.
        if (!isObject)
            FailHandshake(binary ? "binary frame before the handshake" : "unreadable frame before the handshake");
        else if (isRequest)
            FailHandshake("request before the handshake");
        else
            HandleHandshake(*parsed);
        m_impl.Notify();
        return;
    }
    if (isRequest)
    {
        // Read before the next statement, which moves the tree away. The worker is given that tree
        // and need not parse the text again.
        const std::string userName = parsed->GetString(P::kUserName);
        HandleRequest(type.substr(std::string_view(P::kTypePrefix).size()), std::make_shared<const Value>(std::move(*parsed)),
                      std::make_shared<const std::string>(std::move(text)), userName);
    }
    else
        AnswerUnreadable(text, binary ? "binary frame" : !parsed ? error : !isObject ? "not an object" : "not a request");
    m_impl.Notify();
}

// Answers a frame that gave no usable tree. The type and request id are looked for in the raw
// text, so that the game can still match the refusal to what it sent: a known request type is
// answered under its own answer's name, anything else as "ErrorResponse", and the id is left out
// when none is found.
void SessionBase::AnswerUnreadable(std::string_view text, const std::string& why)
{
    m_impl.Log("connection " + std::to_string(m_id) + ": frame refused (" + why + ")");
    const std::string type = LooseString(text, P::kType);
    std::optional<P::RequestType> known;
    if (type.starts_with(P::kTypePrefix))
        known = P::FindRequestType(std::string_view(type).substr(std::string_view(P::kTypePrefix).size()));
    Value answer = Value::MakeObject();
    answer.Set(P::kType, Value(known ? P::KindOf(*known).answer : std::string_view("ErrorResponse")));
    answer.Set(P::kError, ErrorObject("frame", why));
    if (const std::string id = LooseString(text, P::kRequestId); !id.empty())
        answer.Set(P::kRequestId, Value(id));
    Send(BackendJson::Write(answer));
}

// Refuses the handshake and closes. It is marked as done although the session is not established,
// so a request handled after this gets the "not established" error and not a second handshake
// refusal.
void SessionBase::FailHandshake(const std::string& reason)
{
    m_handshakeDone = true;
    {
        std::lock_guard lock(m_impl.mutex);
        if (m_impl.Recording())
            m_impl.failures.push_back(reason);
    }
    m_impl.Log("connection " + std::to_string(m_id) + ": handshake refused (" + reason + ")");
    // The refusal has the form of another challenge with the reason added, and is sent before the
    // close.
    Value challenge = Challenge();
    challenge.Set(P::kError, Value(reason));
    Send(BackendJson::Write(challenge));
    Close();
}

// Checks the reply on this thread, then has a worker look up the session and token in the store,
// and finishes with the result in the second lambda. m_busy holds back the frames that arrive in
// between; they would otherwise find the handshake done but the session not established, and be
// refused.
void SessionBase::HandleHandshake(const Value& reply)
{
    if (const std::string reason = Inbound::CheckHandshakeReply(reply, m_impl.options.secret, m_nonce); !reason.empty())
        return FailHandshake(reason);

    m_handshakeDone = true;
    m_busy = true;
    struct Resumed
    {
        std::string sessionId;
        std::optional<ServerStore::Player> player;
        std::string failure; // why the store could not answer
    };
    // Copied into locals for the worker's lambda, which so uses the store and its own copies, not
    // the reply or the session.
    const std::string sessionId = reply.GetString(P::kSessionId);
    const std::string token = reply.GetString(P::kAuthToken);
    const std::int64_t notBefore = m_impl.TokensNotBefore();
    ServerStore& store = m_impl.store;
    m_impl.FairlyOffThread(
        m_address,
        [&store, sessionId, token, notBefore] {
            Resumed resumed;
            ServerStore::Watch watch(store);
            // A session id the store does not know is replaced by a new one, so the id sent back
            // may differ from the one received.
            resumed.sessionId = !sessionId.empty() && store.SessionKnown(sessionId) ? sessionId : BackendCrypto::RandomHex(16);
            // No token, an unknown one or an expired one all give no player. The session is then
            // remembered for player 0 and established without anyone signed in.
            resumed.player = store.PlayerByToken(token, notBefore);
            store.RememberSession(resumed.sessionId, resumed.player ? resumed.player->id : 0);
            // The lookups report a failed read as "not found"; only the watch tells the two apart.
            resumed.failure = watch.Failure();
            return resumed;
        },
        [self = shared_from_this(), token](Resumed resumed) {
            if (self->m_closed)
                return;
            // A session without its player would sign the game out: it connects again instead.
            if (!resumed.failure.empty())
            {
                self->m_impl.Log("connection " + std::to_string(self->m_id) + ": handshake not answered: " + resumed.failure);
                return self->Close();
            }
            self->m_established = true;
            self->m_sessionId = resumed.sessionId;
            Value done = Challenge();
            done.Set(P::kSessionId, Value(self->m_sessionId));
            Identity who;
            if (resumed.player)
            {
                who.player = resumed.player->id;
                who.userId = resumed.player->userId;
                who.token = token;
                done.Set(P::kAuthToken, Value(token));
            }
            self->SetIdentity(std::move(who));
            self->m_deadline.cancel();
            std::string redirect;
            {
                // Copied under the lock and sent after it is released, so that Send runs without
                // the mutex held.
                std::lock_guard lock(self->m_impl.mutex);
                if (const auto it = self->m_impl.connections.find(self->m_id); it != self->m_impl.connections.end())
                {
                    it->second.established = true;
                    it->second.sessionId = self->m_sessionId;
                }
                redirect = self->m_impl.redirectAfterHandshake;
            }
            // The session's details go out before a redirect, which is a message of its own.
            self->Send(BackendJson::Write(done));
            if (!redirect.empty())
            {
                Value message = Value::MakeObject();
                message.Set(P::kConnectUrl, Value(redirect));
                self->Send(BackendJson::Write(message));
            }
            // After the sends, so that the handshake's answer precedes the answers to frames that
            // waited.
            self->Next();
        });
}

// Requests that check or set a password: their own threads.
static bool HashesPassword(std::string_view name)
{
    // A name the protocol does not know counts as one without a password.
    const std::optional<P::RequestType> type = P::FindRequestType(name);
    return type && P::KindOf(*type).password;
}

// The request as a tree: the one given, else its text read now; null (the frame answered as
// unreadable) when the text is no request.
std::shared_ptr<const Value> SessionBase::ReadHere(std::shared_ptr<const Value> request, const std::string& text)
{
    if (request)
        return request;
    std::string error;
    std::optional<Value> parsed = BackendJson::Parse(text, &error);
    if (parsed && parsed->IsObject())
        return std::make_shared<const Value>(std::move(*parsed));
    AnswerUnreadable(text, !parsed ? error : "not an object");
    return nullptr;
}

// Over 100 lines as one: the worker's stage and the network thread's are the lambdas below, which share
// the request, its text and the session they capture.
void SessionBase::HandleRequest(const std::string& name, std::shared_ptr<const Value> request,
                                std::shared_ptr<const std::string> text, const std::string& userName, bool mazeAsText)
{
    // Asked first, so that an ignored or dropped request costs no parsing and gets no answer.
    const AnswerMode mode = m_impl.ModeFor(name);
    if (mode == AnswerMode::Ignore)
        return;
    if (mode == AnswerMode::Drop)
    {
        Drop();
        return;
    }
    BackendServer::Responder responder;
    {
        // The responder is copied out, so that it runs without the mutex held.
        std::lock_guard lock(m_impl.mutex);
        const auto it = m_impl.responders.find(name);
        if (it != m_impl.responders.end())
            responder = it->second;
    }
    if (responder || !m_established)
    {
        // Both ways that end on this thread need the tree for the request's id. On null the frame
        // has had its answer already.
        request = ReadHere(std::move(request), *text);
        if (!request)
            return;
    }
    if (responder)
    {
        BackendServer::Request view{m_id, name, request->GetString(P::kRequestId), *text, m_who.userId};
        // A responder's text that is no JSON object becomes an empty answer, which Framed still
        // gives a type and id.
        std::optional<Value> custom = BackendJson::Parse(responder(view));
        return Deliver(mode, Framed(name, *request, custom && custom->IsObject() ? std::move(*custom) : Value::MakeObject()));
    }
    if (!m_established)
    {
        Value answer = Value::MakeObject();
        answer.Set(P::kError, ErrorObject("session", "not established"));
        return Deliver(mode, Framed(name, *request, std::move(answer)));
    }
    // From here until Next in the completion no other frame of this session is taken, so requests
    // are answered one by one in their order. The returns above leave the flag alone, and Pump
    // simply goes on.
    m_busy = true;
    // The worker reads the request (when the network thread has not), answers it and writes the
    // answer's frame; the network thread only sends it.
    struct Outcome
    {
        std::string frame;
        std::optional<std::string> unreadable; // why the text is no request
        Identity who;
    };
    auto dispatch = [self = shared_from_this(), name, request, text, mode, mazeAsText] {
        // The worker gets its own copy of the identity and changes only that; the network thread
        // puts it back through SetIdentity, so the two do not share m_who.
        auto work = [self, name, request, text, mazeAsText, who = self->m_who]() mutable {
            Outcome outcome;
            std::shared_ptr<const Value> tree = request;
            if (!tree)
            {
                std::string error;
                std::optional<Value> parsed = mazeAsText ? BackendJson::ParseKeepingText(*text, Corlith::GameEvents::Keys::kMaze, &error)
                                                         : BackendJson::Parse(*text, &error);
                if (!parsed || !parsed->IsObject())
                {
                    // Only the reason is returned, since the refusal is sent by the network
                    // thread. The identity goes back with it, or SetIdentity would sign the player
                    // out.
                    outcome.unreadable = !parsed ? error : "not an object";
                    outcome.who = std::move(who);
                    return outcome;
                }
                tree = std::make_shared<const Value>(std::move(*parsed));
            }
            // A request's store calls fail as one: a failed read is an error the game may send again,
            // never the empty list or default it returned, and what it did to the session goes back.
            const Identity before = who;
            // Has to exist before Answer runs, to see its store calls fail.
            ServerStore::Watch watch(self->m_impl.store);
            Value answer = self->Answer(name, *tree, who);
            if (watch.Failed())
            {
                self->m_impl.Log(name + " of " + (before.userId.empty() ? self->m_address : before.userId) +
                                 " not answered: " + watch.Failure());
                answer = ServerEvents::NotStored();
                who = before;
            }
            outcome.frame = Framed(name, *tree, std::move(answer));
            outcome.who = std::move(who);
            return outcome;
        };
        auto done = [self, text, mode](Outcome outcome) {
            // The connection went while the worker was busy: there is nobody to answer and no
            // identity to keep.
            if (self->m_closed)
                return;
            // Before Deliver, which reads the failed logins counted in the new identity.
            self->SetIdentity(std::move(outcome.who));
            if (outcome.unreadable)
                self->AnswerUnreadable(*text, *outcome.unreadable);
            else
                self->Deliver(mode, std::move(outcome.frame));
            self->Next();
        };
        if (HashesPassword(name))
            self->m_impl.FairlyOn(*self->m_impl.hashers, self->m_impl.fairHashing, self->m_address, std::move(work),
                                  std::move(done));
        else
            self->m_impl.FairlyOffThread(self->m_address, std::move(work), std::move(done));
    };
    // A slowed login waits on a timer of the network thread, holding no password thread.
    const std::chrono::milliseconds wait = P::FindRequestType(name) == P::RequestType::AuthenticationRequest
                                               ? m_impl.loginThrottle.Wait(m_address, userName, m_impl.Now())
                                               : std::chrono::milliseconds(0);
    if (wait.count() <= 0)
        return dispatch();
    // The handler holds the timer, which would otherwise be destroyed at the end of this scope and
    // its wait cancelled. m_busy stays set meanwhile, so the session's later frames wait behind
    // the login.
    auto timer = std::make_shared<net::steady_timer>(m_impl.ioc, wait);
    timer->async_wait([timer, weak = weak_from_this(), dispatch](beast::error_code ec) {
        std::shared_ptr<SessionBase> self = weak.lock();
        if (ec || !self || self->m_closed)
            return;
        dispatch();
    });
}

// Gives an answer its type and the request's id, then writes it as text. An answer that has a type
// already keeps it and the order of its members.
std::string SessionBase::Framed(const std::string& name, const Value& request, Value answer)
{
    // type first, as the server's own answers carry it; requestId last.
    if (!answer.Find(P::kType))
    {
        Value ordered = Value::MakeObject();
        // A type the protocol does not know is answered as its name says.
        const std::optional<P::RequestType> known = P::FindRequestType(name);
        // For an unknown type the request suffix is cut off the name and the response suffix put
        // on; a name without the request suffix just gains the other.
        const std::string_view stem = EndsWith(name, P::kRequestSuffix)
                                          ? std::string_view(name).substr(0, name.size() - std::string_view(P::kRequestSuffix).size())
                                          : std::string_view(name);
        const std::string responseType =
            known ? std::string(P::KindOf(*known).answer) : std::string(stem) + P::kResponseSuffix;
        ordered.Set(P::kType, Value(responseType));
        for (Value::Member& member : answer.TakeMembers())
            ordered.AppendMember(std::move(member.first), std::move(member.second));
        answer = std::move(ordered);
    }
    // Copied as the value it is, so an id that is no string comes back unchanged; a request
    // without one gets an answer without one.
    if (const Value* id = request.Find(P::kRequestId))
        answer.Set(P::kRequestId, *id);
    return BackendJson::Write(answer);
}

// Sends a finished frame, or keeps it back when the mode is Hold. A held frame has only a weak
// pointer to its session and does not keep it alive.
void SessionBase::Deliver(AnswerMode mode, std::string frame)
{
    if (mode == AnswerMode::Hold)
    {
        m_impl.held.emplace_back(weak_from_this(), std::move(frame));
        // The lock covers the count alone, which stands for both held lists together.
        std::lock_guard lock(m_impl.mutex);
        m_impl.heldCount = m_impl.held.size() + m_impl.heldFiles.size();
        return;
    }
    Send(std::move(frame));
    // Looked at after the send, so that the last failed login is answered before the connection
    // ends.
    if (m_who.failedLogins >= MaxLoginFailuresPerConnection)
    {
        m_impl.Log("connection " + std::to_string(m_id) + ": closed after " + std::to_string(m_who.failedLogins) +
                   " failed logins");
        Close();
    }
}

void BackendServer::Impl::Serve(tcp::socket socket, std::string address)
{
    const std::uint64_t id = nextConnection++;
    // Answers go out at once: without this, small answers wait on delayed acknowledgements.
    beast::error_code ignored;
    // A failure here is ignored: the session is served all the same, only with slower answers.
    socket.set_option(tcp::no_delay(true), ignored);
    if (sslContext)
        StartTlsSession(*this, id, std::move(address), std::move(socket), *sslContext);
    else
        StartPlainSession(*this, id, std::move(address), std::move(socket));
}
} // namespace Zanth
