/*
 * Answers questions about switches by scanning the argument vector that SetupArgv stored, so the
 * vector must outlive every query. Before SetupArgv runs, the count is zero and each switch reads
 * as absent. The two mode flags are worked out once there, not on each call.
 */
#include "Foundation/Utilities/CommandLine.h"

#include "Foundation/Strings/StringUtility.h"

namespace
{
int g_Argc = 0;
const char* const* g_Argv = nullptr;
bool g_BatchMode = false;
bool g_Automated = false;

// Index of the first argument that is "-" + name, or -1.
int FindSwitch(std::string_view name)
{
    EngineString wanted("-");
    wanted.append(name.data(), name.size());
    for (int i = 0; i < g_Argc; ++i)
        if (g_Argv[i] != nullptr && StrICmp(g_Argv[i], wanted.c_str()) == 0)
            return i;
    return -1;
}
}

void SetupArgv(int argc, const char* const* argv)
{
    g_Argc = argv ? argc : 0;
    g_Argv = argv;
    // Needs the two assignments above, because HasArgument scans the stored vector.
    g_BatchMode = HasArgument("batchmode");
    g_Automated = HasArgument("automated");
}

bool HasArgument(std::string_view name) { return FindSwitch(name) >= 0; }

DynamicArray<EngineString> GetValuesForArgument(std::string_view name)
{
    DynamicArray<EngineString> values;
    int index = FindSwitch(name);
    if (index < 0)
        return values;
    // For "-a x y -b" the switch "a" yields x and y. A value such as "-5" ends the list too.
    for (int i = index + 1; i < g_Argc && g_Argv[i] != nullptr && g_Argv[i][0] != '-'; ++i)
        values.emplace_back(g_Argv[i]);
    return values;
}

EngineString GetFirstValueForArgument(std::string_view name)
{
    DynamicArray<EngineString> values = GetValuesForArgument(name);
    return values.empty() ? EngineString() : values[0];
}

bool IsInteractiveSession() { return !g_BatchMode && !g_Automated; }

bool IsBatchMode() { return g_BatchMode; }

bool IsAutomated() { return g_Automated; }
