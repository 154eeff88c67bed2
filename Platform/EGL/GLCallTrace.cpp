/*
 * Swaps the filled entries of the global GL function table for template wrappers that count a
 * call, note its name if asked, and forward to a saved copy of the table. The counters, name list
 * and saved table are file-wide globals that the trace object's methods read, so two live traces
 * would mix their results. The destructor puts the saved table back and clears the names.
 */
#include "Platform/EGL/GLCallTrace.h"

#include <cstring>

#include "Platform/EGL/GLFunctions.h"

namespace
{
GLFunctionTable gUntraced;
int gCounts[kGLFunctionIndexCount];
bool gKeepNames = false;
std::vector<const char*> gCalls;

template <int Index, typename F>
struct Wrapper;

template <int Index, typename R, typename... A>
struct Wrapper<Index, R (*)(A...)>
{
    // Has the same signature as the table entry it replaces; Index fixes its counter at compile
    // time.
    static R Call(A... arguments)
    {
        ++gCounts[Index];
        if (gKeepNames)
            gCalls.push_back(GetGLFunctionName(Index));
        return Forward(arguments...);
    }
    static R Forward(A... arguments);
};
} // namespace

// Each wrapper forwards to the saved entry of its own function.
#define ZANTH_GL_FORWARD(ret, name, params, args) \
    template <> \
    ret Wrapper<kIndex_##name, decltype(GLFunctionTable::name)>::Forward params \
    { \
        return gUntraced.name args; \
    }
namespace
{
ZANTH_GL_FUNCTIONS(ZANTH_GL_FORWARD)
}
#undef ZANTH_GL_FORWARD

GLCallTrace::GLCallTrace(bool keepNames)
{
    // Must come before the wrapping below: a copy taken afterwards would make each wrapper forward
    // to itself.
    gUntraced = gGL;
    gKeepNames = keepNames;
    Reset();
#define ZANTH_GL_WRAP(ret, name, params, args) \
    if (gGL.name) \
        gGL.name = &Wrapper<kIndex_##name, decltype(GLFunctionTable::name)>::Call;
    ZANTH_GL_FUNCTIONS(ZANTH_GL_WRAP)
#undef ZANTH_GL_WRAP
}

GLCallTrace::~GLCallTrace()
{
    gGL = gUntraced;
    gCalls.clear();
}

void GLCallTrace::Reset()
{
    std::memset(gCounts, 0, sizeof(gCounts));
    gCalls.clear();
}

// An unknown name gives 0, just like a function that was not called.
int GLCallTrace::Count(const char* functionName) const
{
    for (int i = 0; i < kGLFunctionIndexCount; ++i)
        if (std::strcmp(GetGLFunctionName(i), functionName) == 0)
            return gCounts[i];
    return 0;
}

int GLCallTrace::CountPrefix(const char* prefix) const
{
    const size_t length = std::strlen(prefix);
    int total = 0;
    for (int i = 0; i < kGLFunctionIndexCount; ++i)
        if (std::strncmp(GetGLFunctionName(i), prefix, length) == 0)
            total += gCounts[i];
    return total;
}

int GLCallTrace::Total() const
{
    int total = 0;
    for (int count : gCounts)
        total += count;
    return total;
}

const std::vector<const char*>& GLCallTrace::Calls() const
{
    return gCalls;
}

std::string GLCallTrace::Describe() const
{
    std::string text;
    for (const char* name : gCalls)
    {
        text += name;
        text += '\n';
    }
    return text;
}
