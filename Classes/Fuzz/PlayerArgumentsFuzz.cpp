// The player's command line: arguments separated by zero bytes in the input.

#include <string>
#include <vector>

#include "Classes/PlayerArguments.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"

// Cuts one flat input at its zero bytes into an argument vector and parses that. The seeds are
// joined the same way, a zero after each argument, so they split back into the lists written here.
void ZanthFuzzInitialize() {}

namespace
{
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
    AddArguments(seeds, "player", {"corlith", "data", "-batchmode", "-frames", "25", "-screenshot", "a.png"});
    AddArguments(seeds, "numbers", {"corlith", "-width", "-5", "--height", "99999999999", "-captureFramerate", "1e3"});
    AddArguments(seeds, "unknown", {"corlith", "-shiny", "--", "-", "-frames"});
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    // argv points into this copy, so it must stay unchanged until the parse returns.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<const char*> argv;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\0')
        {
            // A zero ends even an empty argument, but the end of the input adds one only if bytes
            // are left: "a\0\0b" gives "a", "" and "b", while "a\0" gives just "a".
            if (i > start || i < text.size())
                argv.push_back(text.c_str() + start);
            start = i + 1;
        }
    PlayerArguments arguments;
    std::string error;
    ParsePlayerArguments(int(argv.size()), argv.data(), arguments, error);
    return 0;
}
