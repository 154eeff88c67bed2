/*
 * Reads the command line in one pass into a PlayerArguments and stops at the first refusal or
 * request for help. Each switch is looked up in a table built from PlayerSwitches.inc; its kind
 * decides whether the next argument is consumed and how it is checked, and Store then copies the
 * value to its field. The same .inc supplies the limits and the wording of the messages, which
 * Worded fills in. Unknown switches only add a warning, and the one word without a dash is the
 * data folder.
 */
#include "Classes/PlayerArguments.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <strings.h>

namespace
{
// The kind decides how many arguments a switch takes: a flag stands alone, the other two consume
// the next one.
enum class Kind
{
    kFlag,
    kText,
    kNumber
};

struct Switch
{
    const char* name;
    Kind kind;
    // The range, both ends included, is checked for kNumber only.
    int minimum;
    int maximum;
};

// The list is included twice with different macros. This first pass makes constants of the texts
// and limits and drops the switches; the second, below, does the reverse and fills the table.
#define PLAYER_SWITCH(name, kind, least, most)
#define PLAYER_SWITCH_TEXT(name, words) constexpr const char* name = words;
#define PLAYER_SWITCH_LIMIT(name, number) constexpr int name = number;
#include "Classes/PlayerSwitches.inc"
#undef PLAYER_SWITCH
#undef PLAYER_SWITCH_TEXT
#undef PLAYER_SWITCH_LIMIT

const Switch kSwitches[] = {
#define PLAYER_SWITCH(name, kind, least, most) {#name, Kind::k##kind, least, most},
#define PLAYER_SWITCH_TEXT(name, words)
#define PLAYER_SWITCH_LIMIT(name, number)
#include "Classes/PlayerSwitches.inc"
#undef PLAYER_SWITCH
#undef PLAYER_SWITCH_TEXT
#undef PLAYER_SWITCH_LIMIT
};

// The refusal's words with each %s taken by the next of the given words.
std::string Worded(const char* form, std::initializer_list<std::string> words)
{
    std::string out;
    auto next = words.begin();
    for (const char* at = form; *at != '\0'; ++at)
    {
        // Once the words run out, a further %s is copied as it stands.
        if (at[0] == '%' && at[1] == 's' && next != words.end())
        {
            out += *next++;
            ++at;
        }
        else
            out += *at;
    }
    return out;
}

const Switch* FindSwitch(const char* name)
{
    // Letter case is ignored, so "-BATCHMODE" finds batchmode; callers go on with the table's
    // spelling.
    for (const Switch& candidate : kSwitches)
        if (strcasecmp(candidate.name, name) == 0)
            return &candidate;
    return nullptr;
}

bool ParseWholeNumber(const char* text, int minimum, int maximum, int& value)
{
    // strtoll would read an empty text as 0 without an error, which would pass wherever 0 is in
    // range.
    if (*text == '\0')
        return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    // A number too large for long long sets errno, and "12x" leaves end at the 'x'. The range
    // check comes before the cast to int, and value is untouched on failure.
    if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum)
        return false;
    value = int(parsed);
    return true;
}

// "WxH,WxH,...": at most four sizes, each side a whole number from 1 to the largest surface.
bool ParseScreens(const char* text, std::vector<std::pair<int, int>>& screens)
{
    screens.clear();
    std::string list = text;
    size_t start = 0;
    // The end itself counts as a start, so a trailing comma as in "640x480," yields an empty last
    // size, which is refused.
    while (start <= list.size())
    {
        const size_t comma = list.find(',', start);
        const std::string size = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t by = size.find('x');
        int width = 0, height = 0;
        // The split is at the first 'x', so "1x2x3" fails on the height "2x3". The count is
        // checked before adding, so a list one too long is refused and not cut short.
        if (by == std::string::npos || screens.size() == size_t(kMaxScreens) ||
            !ParseWholeNumber(size.substr(0, by).c_str(), 1, kMaxSize, width) ||
            !ParseWholeNumber(size.substr(by + 1).c_str(), 1, kMaxSize, height))
            return false;
        screens.emplace_back(width, height);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

// A name without a branch here is dropped silently. The screens switch relies on that, as
// ParseScreens has already filled its field; another new switch needs a branch as well as its
// table entry.
void Store(PlayerArguments& out, const char* name, const char* text, int number)
{
    if (strcasecmp(name, "batchmode") == 0)
        out.batchMode = true;
    else if (strcasecmp(name, "automated") == 0)
        out.automated = true;
    else if (strcasecmp(name, "threadedRendering") == 0)
        out.threadedRendering = true;
    else if (strcasecmp(name, "frames") == 0)
        out.frames = number;
    else if (strcasecmp(name, "width") == 0)
        out.width = number;
    else if (strcasecmp(name, "height") == 0)
        out.height = number;
    else if (strcasecmp(name, "captureFramerate") == 0)
        out.captureFramerate = number;
    else if (strcasecmp(name, "renderingAPI") == 0)
        out.renderingAPI = number;
    else if (strcasecmp(name, "userdata") == 0)
        out.userFolder = text;
    else if (strcasecmp(name, "screenshot") == 0)
        out.screenshot = text;
    else if (strcasecmp(name, "untilLevel") == 0)
        out.untilLevel = text;
    else if (strcasecmp(name, "movieCamera") == 0)
        out.movieCamera = text;
    else if (strcasecmp(name, "recordMetalCalls") == 0)
        out.recordMetalCalls = text;
    else if (strcasecmp(name, "logFile") == 0)
        out.logFile = text;
}
} // namespace

PlayerArgumentsResult ParsePlayerArguments(int argc, const char* const* argv, PlayerArguments& out,
                                           std::string& error)
{
    // Values from an earlier parse must not survive into this one.
    out = PlayerArguments();
    // The unknown switch just before a word, whose value that word may have been meant as.
    const char* unknownBefore = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i] != nullptr ? argv[i] : "";
        // The memory lasts for exactly one argument: in "Data -foo bar" the refusal of bar as a
        // second folder also mentions -foo, but in "-foo Data bar" it does not.
        const char* previousUnknown = unknownBefore;
        unknownBefore = nullptr;
        // A lone "-" and an empty argument count as words, not switches.
        if (argument[0] != '-' || argument[1] == '\0')
        {
            if (!out.dataFolder.empty())
            {
                error = Worded(kTwoDataFolders, {out.dataFolder, argument});
                if (previousUnknown != nullptr)
                    error += Worded(kAfterUnknown, {previousUnknown});
                return PlayerArgumentsResult::kError;
            }
            out.dataFolder = argument;
            continue;
        }
        // One dash or two; a third makes the name unknown ("---frames" is no "-frames").
        const char* name = argument + (argument[1] == '-' ? 2 : 1);
        // Help ends the parse at once, so mistakes after it go unreported. The short form must be
        // a lower-case h.
        if (strcmp(name, "h") == 0 || strcasecmp(name, "help") == 0)
            return PlayerArgumentsResult::kHelp;
        const Switch* known = FindSwitch(name);
        if (known == nullptr)
        {
            std::string warning = Worded(kUnknown, {argument});
            bool seen = false;
            // The same unknown switch, spelled the same way, is warned about once.
            for (const std::string& earlier : out.warnings)
                seen = seen || earlier == warning;
            if (!seen)
                out.warnings.push_back(warning);
            unknownBefore = argument;
            continue;
        }
        if (known->kind == Kind::kFlag)
        {
            Store(out, known->name, "", 0);
            continue;
        }
        if (i + 1 >= argc || argv[i + 1] == nullptr)
        {
            error = Worded(kNeedsValue, {known->name});
            return PlayerArgumentsResult::kError;
        }
        // Stepping i here keeps the value from being read as a switch on the next turn, which is
        // what lets "-logFile -" work.
        const char* value = argv[++i];
        int number = 0;
        if (known->kind == Kind::kNumber && !ParseWholeNumber(value, known->minimum, known->maximum, number))
        {
            error = Worded(kNotInRange,
                           {known->name, value, std::to_string(known->minimum), std::to_string(known->maximum)});
            return PlayerArgumentsResult::kError;
        }
        // An empty string in the text fields means "not given", so an empty value cannot be stored
        // as a real one.
        if (known->kind == Kind::kText && *value == '\0')
        {
            error = Worded(kNeedsValue, {known->name});
            return PlayerArgumentsResult::kError;
        }
        // The list is written straight into out.screens, so after a refusal it can hold the sizes
        // read before the bad one.
        if (strcasecmp(known->name, "screens") == 0 && !ParseScreens(value, out.screens))
        {
            error = Worded(kNotScreens, {value, std::to_string(kMaxScreens), std::to_string(kMaxSize)});
            return PlayerArgumentsResult::kError;
        }
        // When a switch is repeated, the last value wins.
        Store(out, known->name, value, number);
    }
    return PlayerArgumentsResult::kRun;
}

const char* PlayerUsage()
{
    // Fixed text, not built from the switch table, so a change to a switch or its limits has to be
    // repeated here.
    return "Usage: corlith [dataFolder] [switches]\n"
           "  dataFolder             the folder holding mainData (default: Data beside the player)\n"
           "  -batchmode             render headless, without a window\n"
           "  -automated             run without asking anything of a user\n"
           "  -frames N              run N frames (headless: 1 by default; a window runs until closed)\n"
           "  -width W, -height H    the size of the window or the offscreen surface (640x480)\n"
           "  -screenshot FILE       write the last frame as PNG\n"
           "  -captureFramerate N    advance the game clock 1/N seconds a frame\n"
           "  -userdata FOLDER       the folder for preferences and the player's own files\n"
           "  -screens WxH,...       external screens beside the main one (at most 4)\n"
           "  -renderingAPI N        render with OpenGL ES N (2 or 3) at the most, or 4: Metal (recorded, headless)\n"
           "  -threadedRendering     run the graphics device on a render thread\n"
           "  -recordMetalCalls FILE with -renderingAPI 4: write the Metal calls of the last frame, one a line\n"
           "  -untilLevel NAME,...   end three seconds of game time after a level of these names has loaded\n"
           "                         (-frames stays the bound; not reached: exit code 1)\n"
           "  -movieCamera FILE      show the movie file as the first camera, one frame a frame\n"
           "  -logFile FILE          write the whole log to FILE (default: Library/Logs/corlith.log in the\n"
           "                         user folder); -logFile - shows every line on the terminal instead\n"
           "  -h, --help             print this and exit\n";
}
