// The file port: downloads, uploads into their slots and the analytics endpoints, over plain HTTP.
#include "Tools/BackendServer/ServerInternals.h"
#include "Game/Wire/AnalyticsTexts.h"
#include "Game/Wire/AnalyticsWire.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace Zanth
{
namespace http = beast::http;

// One connection of the file port. A request goes through Read, ReadBody, ReadBodyWithin and
// Handle, and its answer through Write, which either reads the next request or lingers and closes.
// Each pending operation holds a shared pointer to the session, and `httpSessions` holds another
// until Drop, so a session with nothing pending still lives. Store work is handed to
// FairlyOffThread, and its continuation looks at `m_dropped` before it touches the stream.
class HttpSession : public std::enable_shared_from_this<HttpSession>
{
public:
    HttpSession(BackendServer::Impl& impl, tcp::socket socket, std::string address)
        : m_impl(impl), m_stream(std::move(socket)), m_address(std::move(address))
    {
    }

    void Start() { Read(); }

    void Drop()
    {
        // Closing makes a pending operation complete with an error, and its handler calls Drop
        // again. The flag makes that second call do nothing, so the address is released once.
        if (m_dropped)
            return;
        m_dropped = true;
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.socket().close(ignored);
        m_impl.Release(m_address);
        m_impl.httpSessions.erase(shared_from_this());
    }

private:
    using Response = http::response<http::string_body>;
    using AnalyticsRequest = BackendServer::AnalyticsRequest;
    using AnalyticsMode = BackendServer::AnalyticsMode;

    // The header first: the body's cap, and whether it is wanted at all, follow from it.
    void Read()
    {
        // A parser serves a single message, so each request on a kept connection gets a new one.
        // `m_buffer` is kept, since it may already hold the start of the next request.
        m_parser.emplace();
        m_parser->header_limit(16 << 10);
        // The parser would judge a declared length by its limit while still reading the header.
        m_parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        // One deadline for the whole header, as for the WebSocket upgrade: a byte at a time keeps
        // nothing open longer.
        m_stream.expires_after(m_impl.options.handshakeTimeout);
        http::async_read_header(m_stream, m_buffer, *m_parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->Drop();
            self->ReadBody();
        });
    }

    void ReadBody()
    {
        // `target` points into the parser's header. Whatever goes to another thread must be a
        // copy, as `slot` is.
        const auto& header = m_parser->get();
        const std::string_view target(header.target().data(), header.target().size());
        if (header.method() == http::verb::post && target.starts_with("/upload/"))
        {
            // An upload needs a slot its player asked for; without one the body is not read.
            const std::string slot = PercentDecode(target.substr(0, target.find('?')).substr(8));
            // The work captures the store and its own copy of the slot, nothing of the session.
            ServerStore& store = m_impl.store;
            m_impl.FairlyOffThread(
                m_address,
                [&store, slot] {
                    // Set up before the lookup, so that a `false` from a failing store can be told
                    // from a slot that does not exist.
                    ServerStore::Watch watch(store);
                    const bool known = store.UploadSlotKnown(slot);
                    return std::pair(known, watch.Failure());
                },
                [self = shared_from_this()](std::pair<bool, std::string> slotKnown) {
                    const auto& [known, failure] = slotKnown;
                    // The connection may have been closed while the lookup ran.
                    if (self->m_dropped)
                        return;
                    // Comes before the test of `known`, which says nothing when the lookup failed.
                    if (!failure.empty())
                    {
                        self->m_impl.Log("upload of " + self->m_address + " not answered: " + failure);
                        return self->Refuse(http::status::service_unavailable, kUnavailableBody);
                    }
                    if (!known)
                        return self->Refuse(http::status::not_found, R"({"error":"unknown upload url"})");
                    self->ReadBodyWithin(MaxUploadBytes);
                });
            return;
        }
        ReadBodyWithin(target.starts_with(ZanthEngine::Analytics::Texts::kServerEventsPath) ? MaxAnalyticsBytes
                                                                                              : MaxOtherHttpBytes);
    }

    void ReadBodyWithin(std::size_t limit)
    {
        // A declared length over the limit is refused before any of the body is read. A chunked
        // body declares none, so the parser's own limit, set next in place of the unlimited one,
        // stops it while it is read.
        if (const auto declared = m_parser->content_length(); declared && *declared > limit)
            return Refuse(http::status::payload_too_large, R"({"error":"body too large"})");
        m_parser->body_limit(limit);
        http::async_read(m_stream, m_buffer, *m_parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec == http::error::body_limit)
                return self->Refuse(http::status::payload_too_large, R"({"error":"body too large"})");
            if (ec)
                return self->Drop();
            // The message moves out of the parser here. Refuse takes the HTTP version from the
            // parser, so it belongs to the steps before this one.
            self->Handle(self->m_parser->release());
        });
    }

    // Answers and closes: the rest of the request is never read.
    void Refuse(http::status status, std::string body)
    {
        m_impl.Log("http request refused: " + std::string(http::obsolete_reason(status)));
        Response response(status, m_parser->get().version());
        response.set(http::field::content_type, "application/json");
        // Makes Write end in Linger and not in Read, which would take the unread body for the next
        // request.
        response.keep_alive(false);
        response.body() = std::move(body);
        response.prepare_payload();
        Write(std::move(response));
    }

    static bool IsAnalytics(const http::request<http::string_body>& request)
    {
        namespace T = ZanthEngine::Analytics::Texts;
        // Looks at the path's start alone, so a target with a query matches too, and so does any
        // method; ServeAnalytics sorts the methods out.
        const std::string_view target(request.target().data(), request.target().size());
        return target.starts_with(T::kServerConfigPath) || target.starts_with(T::kServerEventsPath);
    }

    void HandleAnalytics(http::request<http::string_body> request)
    {
        // The request is copied into a record first, then answered as the current mode says.
        // Recording comes before the mode is acted on, so a stalled or failed request is on record
        // too.
        AnalyticsRequest seen;
        seen.method = std::string(request.method_string());
        seen.target = std::string(request.target());
        for (const auto& field : request)
        {
            // Header names are case-insensitive in HTTP, so the map is keyed by lower case. When a
            // header is repeated, the last value stays.
            std::string name(field.name_string());
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            seen.headers[name] = std::string(field.value());
        }
        seen.body = request.body();
        AnalyticsMode mode;
        std::size_t index;
        {
            std::lock_guard lock(m_impl.mutex);
            mode = m_impl.analyticsMode;
            // A number that stays valid when old records are trimmed. With 5 dropped and 3 kept
            // this request is number 8; if two more are dropped before its answer, Answered finds
            // it at 8 - 7 = 1.
            index = m_impl.analyticsDropped + m_impl.analyticsRequests.size();
            if (m_impl.Recording())
            {
                m_impl.recordedBytes += seen.body.size();
                m_impl.analyticsRequests.push_back(seen);
                m_impl.TrimRecords();
            }
        }
        m_impl.Notify();
        if (mode == AnalyticsMode::Stall)
        {
            // Nothing is pending on the stream after this: no answer is sent, no deadline runs,
            // and a client that leaves is not noticed. The entry in `httpSessions` keeps the
            // session alive.
            m_stream.expires_never();
            return;
        }
        if (mode == AnalyticsMode::Fail)
            return Answered(index, Reply(request, http::status::internal_server_error, "application/json",
                                         R"({"error":"internal server error"})"));
        m_impl.FairlyOffThread(
            m_address,
            [self = shared_from_this(), request = std::move(request), seen = std::move(seen)] {
                return self->Watched(request, [&] { return self->ServeAnalytics(request, seen); });
            },
            [self = shared_from_this(), index](Response response) {
                if (!self->m_dropped)
                    self->Answered(index, std::move(response));
            });
    }

    void Answered(std::size_t index, Response response)
    {
        {
            // The status is noted before the answer is sent, so whoever has received the answer
            // finds it in the record. A record already trimmed is skipped; the first comparison
            // also keeps the unsigned subtraction from wrapping.
            std::lock_guard lock(m_impl.mutex);
            if (index >= m_impl.analyticsDropped && index - m_impl.analyticsDropped < m_impl.analyticsRequests.size())
                m_impl.analyticsRequests[index - m_impl.analyticsDropped].status = int(response.result_int());
        }
        Write(std::move(response));
        m_impl.Notify();
    }

    bool KnownUploader(const std::string& account, const std::string& time, const std::string& digest,
                       const std::string& signature)
    {
        // SameText calls two empty texts equal, so an empty signature is turned away before any
        // comparison. In the loop SameText stands to the left of `|| known`; the other way round,
        // a match would skip the remaining comparisons.
        if (account.empty() || signature.empty())
            return false;
        bool known = false;
        // Every key is tried, so the time taken says nothing of which one matched.
        for (const std::string& key : m_impl.store.UploadKeysOf(account, m_impl.TokensNotBefore()))
            known = BackendCrypto::SameText(ZanthEngine::Analytics::UploadSignature(key, time, digest), signature) || known;
        return known;
    }

    Response ServeAnalytics(const http::request<http::string_body>& request, const AnalyticsRequest& seen)
    {
        namespace T = ZanthEngine::Analytics::Texts;
        // Lower-cases the name to fit the keys HandleAnalytics made. A missing header reads as an
        // empty string, which the checks below treat like an empty value.
        auto header = [&](std::string name) {
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            const auto it = seen.headers.find(name);
            return it != seen.headers.end() ? it->second : std::string();
        };
        if (request.method() == http::verb::get && seen.target.starts_with(T::kServerConfigPath))
        {
            // Both are copied under one lock, so the tag sent belongs to the configuration sent
            // with it.
            std::string config, etag;
            {
                std::lock_guard lock(m_impl.mutex);
                config = m_impl.analyticsConfig;
                etag = m_impl.analyticsEtag;
            }
            if (config.empty())
                return Reply(request, http::status::not_found, "application/json", R"({"error":"no configuration"})");
            // A client that names the current tag gets 304 with no body. The whole header value is
            // compared, so a list of tags does not match and gets the full configuration.
            const bool match = !etag.empty() && header(T::kHeaderIfNoneMatch) == etag;
            Response response = Reply(request, match ? http::status::not_modified : http::status::ok, "application/json",
                                      match ? std::string() : config);
            if (!etag.empty())
                response.set(http::field::etag, etag);
            response.prepare_payload();
            return response;
        }
        if (request.method() != http::verb::post || !seen.target.starts_with(T::kServerEventsPath))
            return Reply(request, http::status::not_found, "application/json", R"({"error":"not found"})");
        auto bad = [&](const char* why) {
            m_impl.Log(std::string("analytics upload refused: ") + why);
            Value error = Value::MakeObject();
            error.Set(P::kError, Value(why));
            return Reply(request, http::status::bad_request, "application/json", BackendJson::Write(error));
        };
        // The signature covers the digest and not the body itself. Only this comparison ties the
        // body to what was signed, so both checks are needed.
        const std::string digest = header(T::kHeaderDigest);
        if (digest != ZanthEngine::Analytics::Md5Hex(request.body()))
            return bad("digest does not match the body");
        // Only an account this server knows stores anything: the upload is signed with the key of one
        // of its tokens (the token's hash, what the store keeps of it).
        const std::string account = header(T::kHeaderPlayer);
        if (!KnownUploader(account, header(T::kHeaderTime), digest, header(T::kHeaderSignature)))
        {
            m_impl.Log("analytics upload of " + m_address + " refused: no known account signed it");
            return Reply(request, http::status::unauthorized, "application/json", R"({"error":"unknown account"})");
        }
        std::string why;
        // Parsed after the signature check and before the hourly share is asked for, so an upload
        // that cannot be read is refused without reaching AdmitAnalytics.
        std::optional<std::vector<Inbound::AnalyticsUploadEvent>> events = Inbound::ReadAnalyticsUpload(request.body(), &why);
        if (!events)
            return bad(why.c_str());
        // What one address and one account store an hour is bounded.
        if (!m_impl.AdmitAnalytics(m_address, account, request.body().size()))
        {
            m_impl.Log("analytics upload of " + m_address + " refused past its hour's share");
            return Reply(request, http::status::too_many_requests, "application/json",
                         R"({"error":"too many analytics bytes this hour"})");
        }
        // Accepted whole or not at all: an upload sent again stores its events once.
        ServerStore::Transaction batch(m_impl.store);
        for (const Inbound::AnalyticsUploadEvent& event : *events)
            m_impl.store.AddAnalyticsEvent({event.appId, event.userId, event.sessionId, event.platform,
                                            header(T::kHeaderState), event.type, event.json});
        // The loop does not look at single inserts; a failure among them shows up here, and the
        // client gets a 503 for the whole upload.
        if (!batch.Commit())
            return Unavailable(request, batch.Failure());
        // An upload of three events answers {"accepted":3}.
        return Reply(request, http::status::ok, "application/json",
                     R"({"accepted":)" + std::to_string(events->size()) + "}");
    }

    void Handle(http::request<http::string_body> request)
    {
        if (IsAnalytics(request))
            return HandleAnalytics(std::move(request));
        const std::string line = std::string(request.method_string()) + " " + std::string(request.target());
        AnswerMode mode;
        {
            // The mode is copied together with the recording, so a change made afterwards does not
            // affect this request.
            std::lock_guard lock(m_impl.mutex);
            if (m_impl.Recording())
                m_impl.fileRequests.push_back(line);
            mode = m_impl.fileMode;
        }
        m_impl.Notify();
        if (mode == AnswerMode::Drop)
            return Drop();
        if (mode == AnswerMode::Ignore)
        {
            m_stream.expires_never();
            return; // kept open until the server stops
        }
        // Holds the session and the request, so it can run now or be kept in `heldFiles` and run
        // later. The request is copied into the work, which leaves the closure itself unchanged.
        // The connection may be gone by the time the response is ready, hence the test of
        // `m_dropped`.
        auto respond = [self = shared_from_this(), request = std::move(request)] {
            self->m_impl.FairlyOffThread(
                self->m_address, [self, request] { return self->Watched(request, [&] { return self->Serve(request); }); },
                [self](Response response) {
                    if (!self->m_dropped)
                        self->Write(std::move(response));
                });
        };
        if (mode == AnswerMode::Hold)
        {
            m_stream.expires_never();
            m_impl.heldFiles.push_back(std::move(respond));
            {
                // The total over both queues is brought up to date before Notify, so a waiter that
                // wakes sees this request counted.
                std::lock_guard lock(m_impl.mutex);
                m_impl.heldCount = m_impl.held.size() + m_impl.heldFiles.size();
            }
            m_impl.Notify();
            return;
        }
        respond();
    }

    static Response Reply(const http::request<http::string_body>& request, http::status status, std::string contentType,
                          std::string body)
    {
        Response response(status, request.version());
        response.set(http::field::content_type, contentType);
        // Write reads this flag to choose between the next Read and Linger. On a connection that
        // stays open the client finds the end of the body by the length that `prepare_payload`
        // sets.
        response.keep_alive(request.keep_alive());
        response.body() = std::move(body);
        response.prepare_payload();
        return response;
    }

    static constexpr const char* kUnavailableBody = R"({"error":"store unavailable"})";

    // A store that failed is a 503 the client may send again, never a 404 or an empty success.
    Response Unavailable(const http::request<http::string_body>& request, const std::string& why)
    {
        // The target is not logged: an upload's names its slot.
        m_impl.Log("http request of " + m_address + " not answered: " + why);
        return Reply(request, http::status::service_unavailable, "application/json", kUnavailableBody);
    }

    template<class Work>
    Response Watched(const http::request<http::string_body>& request, Work work)
    {
        // To Serve, a failed lookup looks just like a missing file. The watch spans the whole
        // work, and if the store failed during it, the response made is thrown away for a 503.
        ServerStore::Watch watch(m_impl.store);
        Response response = work();
        return watch.Failed() ? Unavailable(request, watch.Failure()) : response;
    }

    Response Serve(const http::request<http::string_body>& request)
    {
        // The query is cut off first, then each route drops its own prefix: "/files/abc?x=1"
        // becomes "/files/abc", and without its 7 leading characters "abc". "/uploads/" reads a
        // stored upload and "/upload/" writes one; neither prefix matches the other's targets.
        const std::string target(request.target().substr(0, request.target().find('?')));
        auto notFound = [&] { return Reply(request, http::status::not_found, "application/json", R"({"error":"not found"})"); };
        if (request.method() == http::verb::get && target.starts_with("/files/"))
        {
            std::optional<ServerStore::File> file = m_impl.store.Downloadable(PercentDecode(target.substr(7)));
            return file ? Reply(request, http::status::ok, "application/octet-stream", std::move(file->bytes)) : notFound();
        }
        if (request.method() == http::verb::get && target.starts_with("/uploads/"))
        {
            std::optional<ServerStore::File> file = m_impl.store.Upload(PercentDecode(target.substr(9)));
            // An upload sent without a content type is served as plain bytes.
            return file ? Reply(request, http::status::ok,
                                file->contentType.empty() ? "application/octet-stream" : file->contentType,
                                std::move(file->bytes))
                        : notFound();
        }
        if (request.method() == http::verb::post && target.starts_with("/upload/"))
            return ServeUpload(request, target.substr(8));
        return notFound();
    }

    Response ServeUpload(const http::request<http::string_body>& request, const std::string& slot)
    {
        // The form is checked in full before the transaction starts, so a malformed upload leaves
        // its slot unused.
        auto bad = [&](const char* why) {
            m_impl.Log(std::string("upload refused: ") + why);
            Value error = Value::MakeObject();
            error.Set(P::kError, Value(why));
            return Reply(request, http::status::bad_request, "application/json", BackendJson::Write(error));
        };
        const std::string contentType(request[http::field::content_type]);
        const std::string boundary = Multipart::BoundaryOf(contentType);
        if (boundary.empty())
            return bad("not multipart/form-data");
        std::optional<std::vector<Multipart::Part>> parts = Multipart::Parse(request.body(), boundary);
        if (!parts)
            return bad("malformed multipart body");
        // Points into `parts`, which must outlive it. If several parts carry the field's name, the
        // last one is taken.
        const Multipart::Part* filePart = nullptr;
        for (const Multipart::Part& part : *parts)
            if (part.name == P::kFileFieldName)
                filePart = &part;
        if (!filePart)
            return bad("no file part");
        // The name goes back in JSON answers, which must stay UTF-8.
        if (!Corlith::MazeLimits::IsValidUtf8(filePart->fileName))
            return bad("file name not UTF-8");
        // The slot is used only with the upload stored: a failed one may be sent again.
        ServerStore::Transaction upload(m_impl.store);
        // ReadBody only asked whether the slot is known. Another upload may have used it since, so
        // it is taken here, inside the transaction that stores the file.
        std::optional<std::int64_t> player = m_impl.store.TakeUploadSlot(slot);
        // Must come before the test of `player`: a store failure would otherwise be answered as an
        // unknown URL.
        if (upload.Failed())
            return Unavailable(request, upload.Failure());
        if (!player)
            return Reply(request, http::status::not_found, "application/json", R"({"error":"unknown upload url"})");
        ServerStore::File file;
        file.bytes = filePart->data;
        file.name = filePart->fileName;
        file.contentType = filePart->contentType;
        file.modified = UtcNowText();
        file.player = *player;
        const std::string uploadId = m_impl.store.StoreUpload(*player, file);
        if (!upload.Commit())
            return Unavailable(request, upload.Failure());
        // Recorded only once the commit has succeeded, so a recorded upload is a stored one. The
        // file and the whole body are both kept and both counted: 1000 bytes of file in a
        // 1200-byte body add 2200.
        if (m_impl.Recording())
        {
            std::lock_guard lock(m_impl.mutex);
            m_impl.recordedBytes += filePart->data.size() + request.body().size();
            m_impl.uploads.push_back({uploadId, filePart->name, filePart->fileName, filePart->contentType,
                                      filePart->data, contentType, request.body()});
            m_impl.TrimRecords();
        }
        m_impl.Notify();
        Value reply = Value::MakeObject();
        reply.Set(P::kUploadId, Value(uploadId));
        reply.Set(P::kFileName, Value(file.name));
        reply.Set(P::kSize, Value(std::int64_t(file.bytes.size())));
        return Reply(request, http::status::ok, "application/json", BackendJson::Write(reply));
    }

    void Write(Response response)
    {
        // The write refers to the response until it completes, so the handler shares ownership of
        // it. The 60 seconds cover the whole write, not each piece.
        auto shared = std::make_shared<Response>(std::move(response));
        m_stream.expires_after(std::chrono::seconds(60));
        http::async_write(m_stream, *shared, [self = shared_from_this(), shared](beast::error_code ec, std::size_t) {
            if (ec)
                return self->Drop();
            if (!shared->keep_alive())
                return self->Linger();
            self->Read();
        });
    }

    // Closing with unread bytes would reset the connection and could take the answer with it: the
    // sending side closes, what still comes is read and thrown away for a bounded time.
    void Linger()
    {
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        // Set once and not renewed by Discard, so the two seconds bound the whole wait however
        // much the client still sends.
        m_stream.expires_after(std::chrono::seconds(2));
        Discard();
    }
    void Discard()
    {
        m_stream.async_read_some(net::buffer(m_discard), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            // The way out of the loop: the client closing and the deadline running out both arrive
            // as an error.
            if (ec)
                return self->Drop();
            self->Discard();
        });
    }

    BackendServer::Impl& m_impl;
    beast::tcp_stream m_stream;
    std::string m_address;
    // Set once by Drop and never cleared; continuations of store work test it before they write.
    bool m_dropped = false;
    std::array<char, 4096> m_discard{};
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
};

void BackendServer::Impl::DropFileSessions()
{
    // Drop erases the session from `httpSessions`, which would invalidate the loop's iterator, so
    // the loop runs over a copy. The copy also keeps each session alive through its Drop.
    const auto http = httpSessions;
    for (const auto& session : http)
        session->Drop();
}

void BackendServer::Impl::ServeFiles(tcp::socket socket, std::string address)
{
    // As for the WebSocket connections: small answers go out at once.
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto session = std::make_shared<HttpSession>(*this, std::move(socket), std::move(address));
    // Entered before Start, so the session is owned and can be found by DropFileSessions from its
    // first read on. Drop is what takes it out and gives the address back through Release.
    httpSessions.insert(session);
    session->Start();
}
} // namespace Zanth
