#pragma once

// Counts and lists the GL calls made while a trace is alive, by putting a counting wrapper in front of
// every entry of the GL function table. For tests and benchmarks; one trace at a time, on the GL thread.

#include <string>
#include <vector>

class GLCallTrace
{
public:
    // Starts tracing; with keepNames every call's function name is also kept in order.
    explicit GLCallTrace(bool keepNames = true);
    // Puts the untraced entries back.
    ~GLCallTrace();
    GLCallTrace(const GLCallTrace&) = delete;
    GLCallTrace& operator=(const GLCallTrace&) = delete;

    // Forgets what was counted so far.
    void Reset();
    // Calls of one function ("glUniform4fv") since the last reset.
    int Count(const char* functionName) const;
    // Calls of every function whose name starts with the prefix ("glUniform").
    int CountPrefix(const char* prefix) const;
    // All calls since the last reset.
    int Total() const;
    // The functions called since the last reset, in order (empty unless names are kept).
    const std::vector<const char*>& Calls() const;
    // The calls as one text, one name a line: for failure messages.
    std::string Describe() const;
};
