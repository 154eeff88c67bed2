/*
 * Runs a server executable as a child process, collects its output and measures it through /proc.
 * The constructor forks, reads output up to the "ready " line, takes the URL and port from it, and
 * then leaves the pipe to a thread. From then on m_printed and m_ended are shared with that thread
 * under m_mutex. Stop and Kill reap the child before ReadRest joins the thread and closes the
 * stream.
 */
#include "Tools/BackendServer/Testing/ServerProgram.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Zanth::Testing
{
// With children set, the time of ended children that the process has waited for is added; those
// still running are not in these fields. Gives -1 when the process cannot be read.
double ProcessMillis(pid_t pid, bool children)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (pid <= 0 || !std::getline(file, text))
        return -1;
    // The name in parentheses may hold spaces: the fields are counted from its end.
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string field;
    // After the name: state is field 3; utime, stime, cutime, cstime are 14-17.
    double ticks = 0;
    for (int index = 3; index <= 17 && fields >> field; ++index)
        if (index == 14 || index == 15 || (children && (index == 16 || index == 17)))
            ticks += std::stod(field);
    // Clock ticks become milliseconds: at 100 ticks a second, 250 ticks are 2500 ms.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

ServerProgram::ServerProgram(const std::string& executable, std::vector<std::string> arguments, long descriptorLimit)
{
    int toParent[2];
    if (pipe(toParent) != 0)
        return;
    m_child = fork();
    if (m_child == 0)
    {
        dup2(toParent[1], STDOUT_FILENO);
        dup2(toParent[1], STDERR_FILENO);
        close(toParent[0]);
        if (descriptorLimit > 0)
        {
            const rlimit limit{rlim_t(descriptorLimit), rlim_t(descriptorLimit)};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        std::vector<char*> argv{const_cast<char*>(executable.c_str())};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(executable.c_str(), argv.data());
        // _exit skips the exit handlers and stream buffers copied from the parent. Stop then
        // returns 127 when the program could not be run.
        _exit(127);
    }
    // While the parent held this end open, reading would never meet the end of the output after
    // the child exits.
    close(toParent[1]);
    m_stream = fdopen(toParent[0], "r");
    // Unbuffered, so that waiting on the pipe never misses lines already read into the stream.
    std::setvbuf(m_stream, nullptr, _IONBF, 0);
    char line[512];
    // Ends at the ready line or when the output ends, as it does if the program fails early. No
    // lock is needed because the thread does not exist yet.
    while (std::fgets(line, sizeof line, m_stream))
    {
        m_printed += line;
        if (std::string(line).starts_with("ready "))
            break;
    }
    const std::size_t at = m_printed.find("ready ");
    if (at != std::string::npos)
    {
        std::istringstream ready(m_printed.substr(at));
        std::string word;
        ready >> word >> m_url;
        if (m_url.starts_with("ws://127.0.0.1:"))
            m_port = std::uint16_t(std::stoi(m_url.substr(15)));
    }
    // Reading has to go on: a child whose pipe is full would block on its next print.
    m_drain = std::thread([this] {
        char text[512];
        while (std::fgets(text, sizeof text, m_stream))
        {
            std::lock_guard lock(m_mutex);
            m_printed += text;
            m_printedMore.notify_all();
        }
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_printedMore.notify_all();
    });
}

std::string ServerProgram::Printed() const
{
    std::lock_guard lock(m_mutex);
    return m_printed;
}

ServerProgram::~ServerProgram()
{
    Stop();
    ReadRest();
}

bool ServerProgram::WaitForPrinted(const std::string& text, int limitMs)
{
    std::unique_lock lock(m_mutex);
    // The end of the output also ends the wait, hence the second search for the text.
    return m_printedMore.wait_for(lock, std::chrono::milliseconds(limitMs),
                                  [&] { return m_printed.find(text) != std::string::npos || m_ended; }) &&
           m_printed.find(text) != std::string::npos;
}

void ServerProgram::ReadRest()
{
    // The thread finishes only when the pipe's writers are gone, so the child must have ended
    // first. The stream is closed after the join because the thread still reads from it.
    if (m_drain.joinable())
        m_drain.join();
    if (m_stream)
        std::fclose(m_stream);
    m_stream = nullptr;
}

int ServerProgram::Stop()
{
    if (m_child <= 0)
        return -1;
    kill(m_child, SIGTERM);
    int status = 0;
    const bool waited = waitpid(m_child, &status, 0) == m_child;
    // Forgetting the reaped id makes a second Stop or the destructor harmless: the system may give
    // that number to another process.
    m_child = -1;
    ReadRest();
    // A child ended by a signal has no exit code and gives -1.
    return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServerProgram::Kill()
{
    if (m_child <= 0)
        return;
    kill(m_child, SIGKILL);
    int status = 0;
    waitpid(m_child, &status, 0);
    m_child = -1;
    ReadRest();
}

long ServerProgram::ResidentBytes() const
{
    std::ifstream status("/proc/" + std::to_string(m_child) + "/status");
    std::string line;
    // The line counts in kB, so "VmRSS: 2048 kB" gives 2097152 bytes.
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6)) * 1024;
    return -1;
}

double ServerProgram::ProcessorMillis() const
{
    return ProcessMillis(m_child);
}

long ServerProgram::OpenDescriptors() const
{
    std::error_code error;
    long count = 0;
    // Each entry of the fd folder is one open descriptor. The error_code forms give -1 instead of
    // throwing when the process is gone.
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(m_child) + "/fd", error), end; !error && it != end;
         it.increment(error))
        ++count;
    return error ? -1 : count;
}
} // namespace Zanth::Testing
