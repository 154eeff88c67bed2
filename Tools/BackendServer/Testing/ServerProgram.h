#pragma once

// The server program as a child process for the tests: its output read up to the ready line, then
// drained by a thread of its own (a server that logs much never waits on a full pipe), stopped by
// SIGTERM.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace Zanth::Testing
{
// The user and system processor time of a process from /proc, in milliseconds: its own, plus, with
// children, that of the children it has waited for; -1 when there is no such process.
double ProcessMillis(pid_t pid, bool children = false);

class ServerProgram
{
public:
    // descriptorLimit > 0: the child's RLIMIT_NOFILE, set before it runs.
    ServerProgram(const std::string& executable, std::vector<std::string> arguments, long descriptorLimit = 0);
    ~ServerProgram();
    ServerProgram(const ServerProgram&) = delete;
    ServerProgram& operator=(const ServerProgram&) = delete;

    std::uint16_t Port() const { return m_port; }
    const std::string& Url() const { return m_url; }
    pid_t Pid() const { return m_child; }
    // Everything it printed so far (all of it once stopped).
    std::string Printed() const;

    // Reads its output until a line holding `text` is printed: false when it ends or `limitMs` passes first.
    bool WaitForPrinted(const std::string& text, int limitMs = 20000);

    // SIGTERM, then its exit status (-1 when it was not running or did not exit normally).
    int Stop();
    // SIGKILL, then waits for it.
    void Kill();

    // Of the running child, from /proc: resident memory in bytes and open descriptors; -1 when unknown.
    long ResidentBytes() const;
    long OpenDescriptors() const;
    // The processor time it has used so far, user and system, in milliseconds; -1 when unknown.
    double ProcessorMillis() const;

private:
    // After the child ended: the rest of its output, and the pipe closed.
    void ReadRest();

    pid_t m_child = -1;
    FILE* m_stream = nullptr;
    std::thread m_drain;
    mutable std::mutex m_mutex;
    std::condition_variable m_printedMore;
    bool m_ended = false; // the pipe reached its end
    std::string m_printed;
    std::string m_url;
    std::uint16_t m_port = 0;
};
} // namespace Zanth::Testing
