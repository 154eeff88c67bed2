// The command line: arguments separated by zero bytes in the input.

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/MemoryTestSetup.h"
#include "Foundation/Utilities/CommandLine.h"

void ZanthFuzzInitialize() { EnsureEngineMemoryInitialized(); }

namespace
{
// Each argument gets its own closing zero, the last one included, so an empty value shows up as
// two zeros in a row: "-frames", "" is stored as "-frames\0\0".
void AddArguments(FuzzSeeds& seeds, const char* name, std::initializer_list<std::string_view> arguments)
{
    std::string joined;
    for (std::string_view argument : arguments)
    {
        joined += argument;
        joined += '\0';
    }
    seeds.Add(name, joined);
}
} // namespace

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    AddArguments(seeds, "player", {"corlith", "data", "-batchmode", "-frames", "25"});
    AddArguments(seeds, "switch-first", {"corlith", "-batchmode", "data", "-userdata", "/tmp/u", "-automated"});
    AddArguments(seeds, "empty-values", {"corlith", "-", "-frames", "", "-FRAMES", "3"});
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<const char*> argv;
    size_t start = 0;
    // The loop runs one step past the last byte so that an argument without a closing zero is
    // still ended. "a\0\0b\0" gives "a", "" and "b": at the end i equals start, so the final zero
    // does not open a fourth, empty argument.
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\0')
        {
            if (i > start || i < text.size())
                argv.push_back(text.c_str() + start);
            start = i + 1;
        }
    SetupArgv(int(argv.size()), argv.data());
    IsBatchMode();
    IsAutomated();
    IsInteractiveSession();
    // Every argument is also asked for as a switch name.
    for (const char* argument : argv)
    {
        // One leading dash is removed, so "-frames" is looked up as "frames" and a lone "-" as the
        // empty name.
        std::string_view name(argument);
        if (!name.empty() && name.front() == '-')
            name.remove_prefix(1);
        HasArgument(name);
        GetValuesForArgument(name);
        GetFirstValueForArgument(name);
    }
    // The pointers handed over lie in text and argv, which both end with this call, so the
    // argument list is replaced before they go.
    SetupArgv(0, nullptr);
    return 0;
}
