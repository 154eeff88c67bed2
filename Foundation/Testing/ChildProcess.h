#pragma once

// Test helpers for running other programs: a shell command with its output and exit code, and an X
// server of the test's own.

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

struct ChildRun
{
    int exitCode = -1; // -1 when the command could not start or did not exit normally
    std::string output; // standard output and standard error together
};

inline ChildRun RunCommand(const std::string& command)
{
    ChildRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    for (size_t count; (count = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        run.output.append(buffer, count);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Xvfb on a display number it picks itself, stopped with the object. Display() is empty where Xvfb is
// missing (Installed() false) or did not start.
class XServer
{
public:
    // An extension named is switched off in the server (null: all it has).
    explicit XServer(const char* withoutExtension = nullptr)
    {
        m_Installed = access("/usr/bin/Xvfb", X_OK) == 0;
        if (!m_Installed)
            return;
        int ready[2];
        if (pipe(ready) != 0)
            return;
        m_Server = fork();
        if (m_Server == 0)
        {
            close(ready[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            const std::string fd = std::to_string(ready[1]);
            // No reset when the last client leaves: the next client would find the server regenerating.
            const char* arguments[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten",
                                       "tcp", "-noreset", "-extension", withoutExtension, nullptr};
            // Without an extension to switch off, the list ends before "-extension".
            if (withoutExtension == nullptr)
                arguments[9] = nullptr;
            execv("/usr/bin/Xvfb", const_cast<char* const*>(arguments));
            _exit(127);
        }
        close(ready[1]);
        if (m_Server < 0)
        {
            close(ready[0]);
            return;
        }
        // The display number arrives once the server accepts connections.
        char number[32] = {};
        ssize_t length = 0;
        for (ssize_t got; length < ssize_t(sizeof(number) - 1) &&
                          (got = read(ready[0], number + length, sizeof(number) - 1 - length)) > 0;)
        {
            length += got;
            if (number[length - 1] == '\n')
                break;
        }
        close(ready[0]);
        if (length > 0)
            m_Display = ":" + std::string(number, number[length - 1] == '\n' ? length - 1 : length);
    }
    ~XServer()
    {
        if (m_Server <= 0)
            return;
        // The server can take the signal just before it goes to sleep in its poll, and then sleeps on
        // until its next timer (minutes): it is told again until it has gone, and killed at last.
        for (int told = 0; told < 100; ++told)
        {
            kill(m_Server, SIGTERM);
            for (int look = 0; look < 10; ++look)
            {
                if (waitpid(m_Server, nullptr, WNOHANG) == m_Server)
                    return;
                usleep(10000);
            }
        }
        kill(m_Server, SIGKILL);
        waitpid(m_Server, nullptr, 0);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Installed() const { return m_Installed; }
    const std::string& Display() const { return m_Display; }

private:
    bool m_Installed = false;
    pid_t m_Server = 0;
    std::string m_Display;
};
