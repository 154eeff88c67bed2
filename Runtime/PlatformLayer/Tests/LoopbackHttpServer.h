/*
 * Accepts connections on one thread and gives each its own worker, which reads requests, records
 * them and sends the handler's pieces until either side ends the connection. m_Mutex guards the
 * recorded requests, the client and worker lists and the flags; m_Changed wakes workers that wait
 * at the gate. The constructor returns with the port known and listening, so Url can be used at
 * once. Destruction goes in a fixed order: stop accepting, wake the workers, join them, and only
 * then close their sockets.
 */
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the download tests: one thread, one connection at a time.
// Each request is recorded; the handler answers it with raw response bytes, in pieces: a piece after a
// held gate is sent only once the test opens the gate (so a body can arrive in two chunks, without
// timing).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct LoopbackRequest
{
    std::string method;
    std::string target;
    // A header that comes twice keeps its last value.
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// The handler runs on the worker threads without the lock, so one that touches shared state must
// guard it itself when several connections are open.
class LoopbackHttpServer
{
public:
    // The pieces of a response; the piece kGate waits for the gate before the rest is sent.
    typedef std::function<std::vector<std::string>(const LoopbackRequest&)> Handler;
    // Markers are compared with the whole piece and are not sent; the same text inside a longer
    // piece goes out as ordinary bytes.
    static constexpr const char* kGate = "\x01GATE";
    // Ends the connection after the pieces before it (a body without a length ends so).
    static constexpr const char* kClose = "\x01CLOSE";

    explicit LoopbackHttpServer(Handler handler) : m_Handler(std::move(handler))
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is zero, so the system picks a free one, and getsockname reads
        // back which it was. Tests therefore need no fixed port.
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        listen(m_Listener, 16);
        // Started last, from the body rather than the initialiser list: the thread uses the mutex
        // and lists, which are declared after m_Thread and would not exist yet.
        m_Thread = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer()
    {
        {
            // Set under the lock, so a worker cannot miss the change between testing the gate and
            // going to sleep. The gate is opened too because the wait tests only m_GateOpen.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stopping = true;
            m_GateOpen = true;
        }
        m_Changed.notify_all();
        // Makes the blocked accept fail, which ends Serve. After the join nothing adds clients or
        // workers, so the loops below need no lock.
        shutdown(m_Listener, SHUT_RDWR);
        m_Thread.join();
        close(m_Listener);
        // Ends a worker's blocked recv. The descriptors are closed only after the joins, since a
        // number closed earlier could be reused while a worker still held it.
        for (int client : m_Clients)
            shutdown(client, SHUT_RDWR);
        for (std::thread& worker : m_Workers)
            worker.join();
        for (int client : m_Clients)
            close(client);
    }

    int Port() const { return m_Port; }
    std::string Url(const std::string& path, const char* host = "127.0.0.1") const
    {
        return "http://" + std::string(host) + ":" + std::to_string(m_Port) + path;
    }
    // The gate is shared by all connections and stays open: later kGate pieces pass without
    // waiting.
    void OpenGate()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_GateOpen = true;
        }
        m_Changed.notify_all();
    }
    // True once the server waits at the gate (everything before it was sent).
    bool AtGate()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_AtGate;
    }
    // Returns a copy, so the caller can read it while workers go on recording.
    std::vector<LoopbackRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

private:
    void Serve()
    {
        for (;;)
        {
            const int client = accept(m_Listener, nullptr, nullptr);
            if (client < 0)
                return;
            std::lock_guard<std::mutex> lock(m_Mutex);
            // A connection accepted while the server is being destroyed is dropped here, before a
            // worker is started for it.
            if (m_Stopping)
            {
                close(client);
                return;
            }
            m_Clients.push_back(client);
            m_Workers.emplace_back([this, client] { ServeConnection(client); });
        }
    }
    void ServeConnection(int client)
    {
        // Kept across requests: bytes read beyond the end of one request are the start of the next
        // on the same connection.
        std::string buffer;
        bool open = true;
        while (open)
        {
            LoopbackRequest request;
            if (!ReadRequest(client, buffer, request))
                break;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                // Recorded before the answer is sent, so a client that has its response can rely
                // on finding its request in Requests.
                m_Requests.push_back(request);
            }
            for (const std::string& piece : m_Handler(request))
            {
                if (piece == kClose)
                {
                    open = false;
                    break;
                }
                if (piece == kGate)
                {
                    std::unique_lock<std::mutex> lock(m_Mutex);
                    m_AtGate = true;
                    m_Changed.wait(lock, [this] { return m_GateOpen; });
                    m_AtGate = false;
                    // Woken by the destructor rather than by the test: the remaining pieces are
                    // not sent.
                    if (m_Stopping)
                    {
                        open = false;
                        break;
                    }
                    continue;
                }
                if (!SendAll(client, piece))
                {
                    open = false;
                    break;
                }
            }
        }
        // Closes only the sending side, which tells the client that the body has ended. The
        // descriptor itself stays in m_Clients until the destructor closes it.
        shutdown(client, SHUT_WR);
    }
    static bool SendAll(int socket, const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size())
        {
            // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client
            // that has gone away into an error return instead of a SIGPIPE that would end the test
            // process.
            const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += size_t(n);
        }
        return true;
    }
    // Takes one request off the front of the buffer and reads more as needed. False means the
    // connection ended before the request was complete.
    static bool ReadRequest(int socket, std::string& buffer, LoopbackRequest& request)
    {
        size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos)
            if (!ReadMore(socket, buffer))
                return false;
        const std::string head = buffer.substr(0, end);
        // The 4 is the length of the blank-line mark; what remains is the beginning of the body,
        // if it came with the head.
        buffer.erase(0, end + 4);
        size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        request.method = first.substr(0, first.find(' '));
        // "POST /HWStats.cgi HTTP/1.1" first gives "/HWStats.cgi HTTP/1.1"; the next line cuts it
        // at the space.
        request.target = first.substr(first.find(' ') + 1);
        request.target = request.target.substr(0, request.target.find(' '));
        // lineEnd stands on the line break before the next header, so the request line is skipped
        // and the loop ends after the last header, which has no break behind it.
        while (lineEnd != std::string::npos)
        {
            const size_t next = head.find("\r\n", lineEnd + 2);
            const std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
            {
                std::string name = line.substr(0, colon);
                for (char& c : name)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                size_t value = colon + 1;
                while (value < line.size() && line[value] == ' ')
                    ++value;
                request.headers[name] = line.substr(value);
            }
            lineEnd = next;
        }
        auto length = request.headers.find("content-length");
        // Only Content-Length gives a body its size; without it the body is empty.
        const size_t bodyLength = length != request.headers.end() ? std::stoul(length->second) : 0;
        while (buffer.size() < bodyLength)
            if (!ReadMore(socket, buffer))
                return false;
        request.body = buffer.substr(0, bodyLength);
        buffer.erase(0, bodyLength);
        return true;
    }
    static bool ReadMore(int socket, std::string& buffer)
    {
        char chunk[65536];
        const ssize_t n = recv(socket, chunk, sizeof(chunk), 0);
        // Zero means the client closed its side, a negative value an error; both end the
        // connection.
        if (n <= 0)
            return false;
        buffer.append(chunk, size_t(n));
        return true;
    }

    Handler m_Handler;
    int m_Listener = -1;
    int m_Port = 0;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<LoopbackRequest> m_Requests;
    std::vector<int> m_Clients;
    std::vector<std::thread> m_Workers;
    bool m_GateOpen = false;
    bool m_AtGate = false;
    bool m_Stopping = false;
};

// A whole response with a status line, headers and a body ("Content-Length" added unless omitted).
inline std::string HttpResponse(int status, const std::string& reason, const std::string& body,
                                const std::string& extraHeaders = "", bool withLength = true)
{
    // extraHeaders goes in as it is, so each header in it must bring its own "\r\n". Without a
    // length the client knows the body's end only by the connection closing, so follow such a
    // response with kClose.
    std::string response = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + extraHeaders;
    if (withLength)
        response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return response + "\r\n" + body;
}
