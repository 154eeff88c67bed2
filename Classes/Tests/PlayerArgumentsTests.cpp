/*
 * Feeds whole argument lists to the player's command line parser and checks the three things it
 * gives back: the result code, the filled arguments and the error text. ParseLine adds the
 * program's name and keeps the three together, so a single expression can parse a line and inspect
 * it. The first test walks a table of refused and accepted values and then reads parsed numbers
 * back; the second covers dashes, letter case, help, warnings and the data folder. Each line is
 * parsed into a fresh ParsedLine, so the arguments of one case do not leak into the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/PlayerArguments.h"

namespace
{
struct ParsedLine
{
    PlayerArgumentsResult result;
    PlayerArguments arguments;
    std::string error;
};

// The list is taken by value because the program's name is put in front of it: {"-frames", "3"}
// reaches the parser as three words, the first being "corlith". The array of pointers is gone on
// return, but the callers pass string literals, which live on.
ParsedLine ParseLine(std::vector<const char*> words)
{
    words.insert(words.begin(), "corlith");
    ParsedLine parsed;
    parsed.result = ParsePlayerArguments(int(words.size()), words.data(), parsed.arguments, parsed.error);
    return parsed;
}

TEST(PlayerArguments, NumbersAreWholeAndInRangeAndARefusalNamesTheSwitchAndItsValue)
{
    struct Case
    {
        std::vector<const char*> words;
        // Only the start of the expected message is needed, since the test searches for it inside
        // the error text. The -renderingAPI rows spell out more, which also pins the range the
        // user is told.
        const char* refused; // null: accepted
    };
    const Case cases[] = {
        {{"-frames", "-1"}, "Refusing -frames -1"},
        {{"-frames", "x"}, "Refusing -frames x"},
        {{"-frames", "1e3"}, "Refusing -frames 1e3"},
        {{"-frames", "99999999999"}, "Refusing -frames 99999999999"},
        {{"-frames", "0"}, "Refusing -frames 0"},
        {{"-width", "-5"}, "Refusing -width -5"},
        {{"-height", "16385"}, "Refusing -height 16385"},
        {{"-captureFramerate", "-30"}, "Refusing -captureFramerate -30"},
        {{"-renderingAPI", "5"}, "Refusing -renderingAPI 5: it must be a whole number from 2 to 4"},
        {{"-renderingAPI", "1"}, "Refusing -renderingAPI 1: it must be a whole number from 2 to 4"},
        {{"-frames"}, "The switch -frames needs a value"},
        {{"-screens", "320x200,"}, "Refusing -screens 320x200,"},
        {{"-screens", "320"}, "Refusing -screens 320"},
        {{"-screens", "0x200"}, "Refusing -screens 0x200"},
        {{"-screens", "1x1,1x1,1x1,1x1,1x1"}, "Refusing -screens 1x1,1x1,1x1,1x1,1x1"},
        {{"-screens", "320x200x9"}, "Refusing -screens 320x200x9"},
        {{"-untilLevel"}, "The switch -untilLevel needs a value"},
        {{"-untilLevel", ""}, "The switch -untilLevel needs a value"},
        {{"-frames", "3", "-width", "1", "-height", "16384", "-captureFramerate", "30", "-untilLevel", "Maze"}, nullptr},
    };
    for (const Case& c : cases)
    {
        ParsedLine parsed = ParseLine(c.words);
        // The null has to be handled first: passing it on to std::string::find would be undefined
        // behaviour.
        if (c.refused == nullptr)
        {
            EXPECT_EQ(parsed.result, PlayerArgumentsResult::kRun) << parsed.error;
            continue;
        }
        EXPECT_EQ(parsed.result, PlayerArgumentsResult::kError) << c.refused;
        EXPECT_NE(parsed.error.find(c.refused), std::string::npos) << parsed.error;
    }
    // The table proves only that such a line is accepted; here the values must also arrive in the
    // right fields. 1 and 16384 are accepted where the table refuses -5 and 16385.
    ParsedLine good = ParseLine({"-frames", "3", "-width", "1", "-height", "16384", "-captureFramerate", "30"});
    EXPECT_EQ(good.arguments.frames, 3);
    EXPECT_EQ(good.arguments.width, 1);
    EXPECT_EQ(good.arguments.height, 16384);
    EXPECT_EQ(good.arguments.captureFramerate, 30);
    EXPECT_EQ(ParseLine({"-renderingAPI", "2"}).arguments.renderingAPI, 2);
    EXPECT_EQ(ParseLine({"-renderingAPI", "4"}).arguments.renderingAPI, 4);
    ParsedLine screens = ParseLine({"-screens", "320x200,16384x1"});
    ASSERT_EQ(screens.result, PlayerArgumentsResult::kRun) << screens.error;
    EXPECT_EQ(screens.arguments.screens, (std::vector<std::pair<int, int>>{{320, 200}, {16384, 1}}));
}

TEST(PlayerArguments, DoubleDashesHelpUnknownSwitchesAndTheDataFolder)
{
    ParsedLine doubled = ParseLine({"--frames", "3", "--batchmode", "data"});
    ASSERT_EQ(doubled.result, PlayerArgumentsResult::kRun);
    EXPECT_EQ(doubled.arguments.frames, 3);
    EXPECT_TRUE(doubled.arguments.batchMode);
    EXPECT_EQ(doubled.arguments.dataFolder, "data") << "the value of --frames is not the data folder";

    // Help wins even after a valid switch with its value.
    for (const char* help : {"-h", "--help", "-help"})
        EXPECT_EQ(ParseLine({"-frames", "2", help}).result, PlayerArgumentsResult::kHelp) << help;

    ParsedLine unknown = ParseLine({"-shiny", "-shiny", "-BatchMode"});
    ASSERT_EQ(unknown.result, PlayerArgumentsResult::kRun);
    ASSERT_EQ(unknown.arguments.warnings.size(), 1u) << "each unknown switch is warned about once";
    EXPECT_EQ(unknown.arguments.warnings[0], "Ignoring unknown switch -shiny");
    EXPECT_TRUE(unknown.arguments.batchMode) << "switches ignore case";

    // Three dashes make no switch; the word after it is then a second data folder, said with the reason.
    ParsedLine tripled = ParseLine({"data", "---frames", "3"});
    ASSERT_EQ(tripled.result, PlayerArgumentsResult::kError);
    ASSERT_EQ(tripled.arguments.warnings.size(), 1u);
    EXPECT_EQ(tripled.arguments.warnings[0], "Ignoring unknown switch ---frames");
    EXPECT_EQ(tripled.error, "More than one data folder given: data and 3 (it follows the unknown switch ---frames)");
    ParsedLine tripledFlag = ParseLine({"---batchmode"});
    EXPECT_FALSE(tripledFlag.arguments.batchMode);
    EXPECT_EQ(tripledFlag.arguments.warnings.size(), 1u);

    // Were "-shot.png" not taken as the value of -screenshot, it would be read as a switch of its
    // own.
    ParsedLine values = ParseLine({"-screenshot", "-shot.png", "-userdata", "u"});
    EXPECT_EQ(values.arguments.screenshot, "-shot.png") << "a value may start with '-'";
    EXPECT_EQ(values.arguments.userFolder, "u");
    EXPECT_EQ(ParseLine({"a", "b"}).result, PlayerArgumentsResult::kError);
}
} // namespace
