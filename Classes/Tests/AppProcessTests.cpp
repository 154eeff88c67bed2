#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Textures/Testing/PictureFiles.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Classes/Tests/TestWindows.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/TemporaryFolder.h"

// Last: Xlib defines short macro names.
#include <X11/Xlib.h>

// The player as a user runs it: a child process on the sample data, rendering headless or in a window.
namespace
{
bool AppHasSoundCard()
{
    AudioKit::System* system = nullptr;
    AudioKit::System_Create(&system);
    int drivers = 0;
    system->getNumDrivers(&drivers);
    system->release();
    return drivers > 0;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Pixels further than the tolerance from the colour.
int CountOff(const Picture& picture, int r, int g, int b, int tolerance = 2)
{
    int off = 0;
    for (size_t i = 0; i + 2 < picture.pixels.size(); i += 3)
        if (std::abs(picture.pixels[i] - r) > tolerance || std::abs(picture.pixels[i + 1] - g) > tolerance ||
            std::abs(picture.pixels[i + 2] - b) > tolerance)
            ++off;
    return off;
}

struct Pixel
{
    int r, g, b;
};
Pixel At(const Picture& picture, int x, int y)
{
    const uint8_t* p = &picture.pixels[(size_t(y) * picture.width + x) * 3];
    return {p[0], p[1], p[2]};
}

// The menu camera's night-blue background in a corner, and the sample drawn over part of the frame.
void ExpectTheMenu(const Picture& picture)
{
    const Pixel corner = At(picture, 1, 1);
    EXPECT_NEAR(corner.r, 26, 3);
    EXPECT_NEAR(corner.g, 31, 3);
    EXPECT_NEAR(corner.b, 56, 3);
    EXPECT_GT(CountOff(picture, corner.r, corner.g, corner.b, 3), picture.width * picture.height / 10);
}

class PlayerRun : public ::testing::Test
{
protected:
    // Laid out as it ships: the player with its data, built-in resources included, in "Data" beside it
    // (the player reads the built-in resources from beside itself, whatever data folder it is given).
    void SetUp() override
    {
        const std::string app = m_Folder.Path("app");
        ChildRun laidOut = RunCommand("mkdir -p " + app + " && (ln " + ZANTH_CORLITH + " " + app + "/corlith || cp " +
                                      ZANTH_CORLITH + " " + app + "/corlith)");
        ASSERT_EQ(laidOut.exitCode, 0) << laidOut.output;
        m_Player = app + "/corlith";
        m_Data = app + "/Data";
        ChildRun built = RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + m_Data);
        ASSERT_EQ(built.exitCode, 0) << built.output;
    }
    std::string Player(const std::string& arguments) const
    {
        // Every line on the terminal: these runs are read for the engine's own lines.
        return m_Player + " " + m_Data + " -userdata " + m_Folder.Path("user") + " -logFile - " + arguments;
    }
    TemporaryFolder m_Folder;
    std::string m_Player;
    std::string m_Data;
};

TEST_F(PlayerRun, HeadlessRendersItsFramesIntoTheScreenshotAndReportsTheFrameTime)
{
    const std::string shot = m_Folder.Path("frame.png");
    ChildRun run = RunCommand("env -u DISPLAY " + Player("-batchmode -frames 4 -width 40 -height 30 -screenshot " + shot));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "Rendering with OpenGL ES 3.")) << run.output;
    EXPECT_TRUE(Contains(run.output, "headless, 40x30")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Ran 4 frames of level 0 (Menu)")) << run.output;
    EXPECT_TRUE(Contains(run.output, "frames per second), rendering ")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Start-up to the first screen drawn: ")) << run.output;
    EXPECT_TRUE(Contains(run.output, ("Wrote the screenshot (40x30) to " + shot).c_str())) << run.output;
    // Every managed class the engine needs is there.
    EXPECT_FALSE(Contains(run.output, "Unable to find")) << run.output;
    // Without a sound card the audio says so in one line, and the sound library's own lines stay quiet.
    EXPECT_FALSE(Contains(run.output, "ALSA lib")) << run.output;
    const char* silent = "Audio: no output device (No such file or directory); audio runs on the silent output";
    if (!AppHasSoundCard())
    {
        const size_t first = run.output.find(silent);
        EXPECT_NE(first, std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(silent, first + 1), std::string::npos) << run.output;
    }

    Picture picture = ReadPNG(shot);
    ASSERT_EQ(picture.width, 40);
    ASSERT_EQ(picture.height, 30);
    ExpectTheMenu(picture);

    // A relative path is taken from the working folder, not the data folder.
    ChildRun relative = RunCommand("cd " + m_Folder.Path("") + " && env -u DISPLAY " +
                                   Player("-batchmode -width 8 -height 4 -screenshot relative.png"));
    ASSERT_EQ(relative.exitCode, 0) << relative.output;
    EXPECT_EQ(ReadPNG(m_Folder.Path("relative.png")).width, 8);
}

TEST_F(PlayerRun, AScreenshotThatCannotBeWrittenFailsTheRun)
{
    ChildRun run = RunCommand("env -u DISPLAY " + Player("-batchmode -width 8 -height 8 -screenshot " +
                                                         m_Folder.Path("missing/folder/frame.png")));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "The screenshot could not be written to ")) << run.output;
    EXPECT_TRUE(Contains(run.output, "No such file or directory")) << run.output;
    EXPECT_FALSE(Contains(run.output, "Ran ")) << "refused at start-up, before any frame: " << run.output;
}

TEST_F(PlayerRun, HelpAndBadSwitchesAnswerBeforeTheEngineStarts)
{
    for (const char* help : {"-h", "--help"})
    {
        ChildRun run = RunCommand("env -u DISPLAY " + m_Player + " " + help);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Contains(run.output, "Usage: corlith")) << run.output;
        EXPECT_FALSE(Contains(run.output, "Loaded level")) << run.output;
    }
    ChildRun negative = RunCommand("env -u DISPLAY " + Player("-batchmode -frames -1"));
    EXPECT_EQ(negative.exitCode, 1) << negative.output;
    EXPECT_TRUE(Contains(negative.output, "Refusing -frames -1")) << negative.output;
    ChildRun unknown = RunCommand("env -u DISPLAY " + Player("-batchmode --frames 2 -shiny"));
    EXPECT_EQ(unknown.exitCode, 0) << unknown.output;
    EXPECT_TRUE(Contains(unknown.output, "Ignoring unknown switch -shiny")) << unknown.output;
    EXPECT_TRUE(Contains(unknown.output, "Ran 2 frames")) << unknown.output;
}

TEST_F(PlayerRun, TheDataBuilderTakesNoSwitchForItsFolder)
{
    ChildRun help = RunCommand("cd " + m_Folder.Path("") + " && " + ZANTH_DATABUILDER + " --help");
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_TRUE(Contains(help.output, "usage: zanth_databuilder")) << help.output;
    ChildRun unknown = RunCommand("cd " + m_Folder.Path("") + " && " + ZANTH_DATABUILDER + " -x");
    EXPECT_EQ(unknown.exitCode, 2) << unknown.output;
    EXPECT_NE(RunCommand("test -e " + m_Folder.Path("--help")).exitCode, 0) << "no folder named after the switch";
}

// The skins command writes three variants of a head sprite and refuses a missing source folder.
TEST_F(PlayerRun, TheDataBuilderMakesTheCharacterSkins)
{
    const std::string heads = m_Folder.Path("Originals/Heads");
    ASSERT_EQ(RunCommand("mkdir -p " + heads + " && cp " + ZANTH_TEST_DATA_DIR + "/sample-frame10.png " + heads + "/hero.png").exitCode, 0);
    const std::string skins = std::string(ZANTH_DATABUILDER) + " skins " + m_Folder.Path("Originals") + " " + m_Folder.Path("Packed") +
                              " " + m_Folder.Path("Unpacked");
    ChildRun made = RunCommand(skins);
    EXPECT_EQ(made.exitCode, 0) << made.output;
    for (const char* variant : {"hero_skin1.png", "hero_skin2.png", "hero_skin3.png"})
        EXPECT_EQ(RunCommand("test -s " + m_Folder.Path((std::string("Packed/Heads/") + variant).c_str())).exitCode, 0) << variant;
    EXPECT_NE(RunCommand("test -e " + m_Folder.Path("Packed/Heads/hero.png")).exitCode, 0);
    EXPECT_EQ(RunCommand(std::string(ZANTH_DATABUILDER) + " skins " + m_Folder.Path("none") + " a b").exitCode, 1);
}

// SIGTERM ends the frame loop and runs the normal shut-down: the summary is printed and the exit code
// still tells the signal. The signal is sent once the first level is loaded, read from the output.
TEST_F(PlayerRun, ATerminationSignalEndsTheRunCleanly)
{
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const std::string user = m_Folder.Path("user");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        dup2(output[1], 1);
        dup2(output[1], 2);
        close(output[0]);
        unsetenv("DISPLAY");
        execl(m_Player.c_str(), m_Player.c_str(), m_Data.c_str(), "-userdata", user.c_str(), "-batchmode", "-frames",
              "100000000", "-width", "8", "-height", "8", "-logFile", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    std::string text;
    bool signalled = false;
    char buffer[4096];
    for (ssize_t count; (count = read(output[0], buffer, sizeof(buffer))) > 0;)
    {
        text.append(buffer, size_t(count));
        if (!signalled && Contains(text, "Loaded level"))
        {
            kill(child, SIGTERM);
            signalled = true;
        }
    }
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(signalled) << text;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal, without clean-up: " << text;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << text;
    EXPECT_TRUE(Contains(text, "Ran ")) << text;
}

TEST_F(PlayerRun, WithoutADisplayOrAWorkingEGLItSaysSoAndExits)
{
    // The EGL dispatcher is pointed at a vendor that does not exist: no display can be had.
    ChildRun run = RunCommand("env -u DISPLAY __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/zanth-egl.json " +
                              Player("-batchmode -frames 2"));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "No OpenGL ES rendering context could be created (")) << run.output;
    EXPECT_TRUE(Contains(run.output, "gfx device intialization failed")) << run.output;
    EXPECT_FALSE(Contains(run.output, "Ran ")) << run.output;
}

// The sample as tests render it: small, with the game clock stepping 1/30 s a frame, so that frame N
// shows the same picture on every run.
constexpr const char* kSampleRun = "-batchmode -width 160 -height 120 -captureFramerate 30";

class SampleRun : public PlayerRun
{
protected:
    // The screenshot after the frames, with the run's output kept for messages.
    Picture Frame(int frames, std::string* output = nullptr, const std::string& switches = "")
    {
        const std::string shot = m_Folder.Path(("frame" + std::to_string(frames) + ".png").c_str());
        // Mesa's software rasteriser, whatever graphics the machine has: the reference is its picture.
        ChildRun run = RunCommand("env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 " + Player(std::string(kSampleRun) + " -frames " +
                                                             std::to_string(frames) + " -screenshot " + shot + switches));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        if (output != nullptr)
            *output = run.output;
        return ReadPNG(shot);
    }
    // The run's frame against Tests/Data/<name>, which ZANTH_UPDATE_REFERENCE=1 makes the run's frame again.
    void ExpectReference(const Picture& frame, int frames, const char* name, const std::string& output)
    {
        const std::string reference = std::string(ZANTH_TEST_DATA_DIR) + "/" + name;
        if (std::getenv("ZANTH_UPDATE_REFERENCE") != nullptr)
        {
            const std::string shot = m_Folder.Path(("frame" + std::to_string(frames) + ".png").c_str());
            ChildRun copied = RunCommand("cp " + shot + " '" + reference + "'");
            ASSERT_EQ(copied.exitCode, 0) << copied.output;
        }
        Picture expected = ReadPNG(reference);
        ASSERT_EQ(expected.width, 160) << "no reference picture at " << reference;
        // Rasterisers may round an edge differently: a few pixels off by a little.
        EXPECT_LE(CountDifferent(frame, expected, 8), 40) << output;
    }
};

// The reference is the test's own run of 10 frames. To make it again (after a deliberate change of the
// sample or the renderer), run the test with ZANTH_UPDATE_REFERENCE=1 and look at the picture before
// committing it.
TEST_F(SampleRun, TheTenthFrameMatchesTheReferencePicture)
{
    std::string output;
    Picture frame = Frame(10, &output);
    ASSERT_EQ(frame.width, 160) << output;
    ASSERT_EQ(frame.height, 120);
    ExpectReference(frame, 10, "sample-frame10.png", output);
}

TEST_F(SampleRun, TheTenthFrameOnOpenGLES2MatchesTheSameReference)
{
    std::string output;
    Picture frame = Frame(10, &output, " -renderingAPI 2");
    ASSERT_EQ(frame.width, 160) << output;
    EXPECT_TRUE(Contains(output, "Creating OpenGLES2.0 graphics device")) << output;
    Picture expected = ReadPNG(std::string(ZANTH_TEST_DATA_DIR) + "/sample-frame10.png");
    ASSERT_EQ(expected.width, 160);
    EXPECT_LE(CountDifferent(frame, expected, 8), 40) << output;
}

// -renderingAPI 4 runs the sample on the recording Metal layer: nothing is rasterised, so the frame is the
// menu camera's clear, and the last frame's calls (the clear pass, the mesh, the sprites in one batch and
// the text through the error shader) are the list kept in Tests/Data/sample-metal-calls10.txt
// (ZANTH_UPDATE_REFERENCE=1 writes it again; read it before committing it).
TEST_F(SampleRun, OnMetalTheLastFramesCallsMatchTheKeptListAndItsClearColourReadsBack)
{
    const std::string calls = m_Folder.Path("calls.txt");
    std::string output;
    Picture frame = Frame(10, &output, " -renderingAPI 4 -recordMetalCalls " + calls);
    EXPECT_TRUE(Contains(output, "Rendering with Metal (recorded, not rasterised) headless, 160x120")) << output;
    EXPECT_TRUE(Contains(output, "Initializing Metal device caps")) << output;
    EXPECT_TRUE(Contains(output, "Ran 10 frames of level 0 (Menu)")) << output;
    ASSERT_EQ(frame.width, 160) << output;
    ASSERT_EQ(frame.height, 120);
    EXPECT_EQ(CountOff(frame, 26, 31, 56, 3), 0) << output;

    const std::string reference = std::string(ZANTH_TEST_DATA_DIR) + "/sample-metal-calls10.txt";
    if (std::getenv("ZANTH_UPDATE_REFERENCE") != nullptr)
    {
        ASSERT_EQ(RunCommand("cp " + calls + " '" + reference + "'").exitCode, 0);
    }
    auto read = [](const std::string& path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const std::string kept = read(reference);
    ASSERT_FALSE(kept.empty()) << "no kept call list at " << reference;
    EXPECT_EQ(read(calls), kept);
}

// The render thread draws what the main thread would: the same pixels, on both interfaces, at the reference
// frame and once the maze with its sparks has loaded.
TEST_F(SampleRun, ThreadedRenderingDrawsTheSamePixelsAsDirect)
{
    for (const char* api : {"", " -renderingAPI 2"})
        for (int frames : {10, 60})
        {
            SCOPED_TRACE(std::string("frames ") + std::to_string(frames) + api);
            std::string directOutput, threadedOutput;
            const Picture direct = Frame(frames, &directOutput, api);
            const Picture threaded = Frame(frames, &threadedOutput, std::string(api) + " -threadedRendering");
            EXPECT_TRUE(Contains(threadedOutput, "creating device client; threaded=1")) << threadedOutput;
            ASSERT_EQ(threaded.width, direct.width) << threadedOutput;
            ASSERT_EQ(threaded.height, direct.height);
            EXPECT_EQ(CountDifferent(threaded, direct, 0), 0) << threadedOutput;
            if (frames == 10)
                ExpectReference(threaded, frames, "sample-frame10.png", threadedOutput);
        }
}

TEST_F(SampleRun, TheDirectorMovesTheSpritesAndTheMeshAndLoadsTheMaze)
{
    std::string early, later, maze;
    Picture frame5 = Frame(5, &early), frame20 = Frame(20, &later), frame45 = Frame(45, &maze);
    ASSERT_EQ(frame5.width, 160);
    ASSERT_EQ(frame20.width, 160);
    ASSERT_EQ(frame45.width, 160);
    EXPECT_TRUE(Contains(later, "Ran 20 frames of level 0 (Menu)")) << later;
    EXPECT_TRUE(Contains(maze, "Ran 45 frames of level 1 (Maze)")) << maze;

    // The floor, hero, coins and gem over the menu's background; the yellow coin's sorting order puts it
    // over the hero it overlaps, and the pale coin's alpha lets the background through.
    ExpectTheMenu(frame5);
    const Pixel overHero = At(frame5, 35, 64);
    EXPECT_NEAR(overHero.r, 255, 3);
    EXPECT_NEAR(overHero.g, 230, 3);
    EXPECT_NEAR(overHero.b, 51, 3);
    const Pixel paleCoin = At(frame5, 88, 48);
    EXPECT_NEAR(paleCoin.r, int(0.8f * 0.9f * 255 + 0.2f * 26), 3);
    EXPECT_NEAR(paleCoin.b, int(0.8f * 255 + 0.2f * 56), 3);

    // The title in the built-in font: warm light glyph pixels across the top middle, none left of it
    // (the gem stands to its right).
    int title = 0, beside = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 120; ++x)
        {
            const Pixel p = At(frame5, x, y);
            if (p.r > 150 && p.g > 140 && p.b < p.r)
                (x >= 40 ? title : beside) += 1;
        }
    EXPECT_GT(title, 30);
    EXPECT_EQ(beside, 0);

    // Half a second later the hero has walked and the gem turned; the floor tiles stayed.
    const int moved = CountDifferent(frame5, frame20, 8);
    EXPECT_GT(moved, 100);
    EXPECT_LT(moved, 160 * 120 / 3);

    // The maze has its own green background and its own picture.
    const Pixel mazeCorner = At(frame45, 2, 2);
    EXPECT_NEAR(mazeCorner.r, 15, 3);
    EXPECT_NEAR(mazeCorner.g, 51, 3);
    EXPECT_NEAR(mazeCorner.b, 26, 3);
    EXPECT_GT(CountDifferent(frame20, frame45, 8), 160 * 120 / 2);
    // The maze's gem has the material that tints its white centre (0.4, 1, 0.8); the pixel is a little
    // off the centre vertex, so the rim colours reach it.
    const Pixel gem = At(frame45, 100, 60);
    EXPECT_NEAR(gem.r, 102, 12);
    EXPECT_NEAR(gem.g, 255, 12);
    EXPECT_NEAR(gem.b, 204, 12);
}

// The maze's sparks a second after it loaded, seeded and stepped by the fixed frame rate, against
// Tests/Data/sample-maze-frame60.png (ZANTH_UPDATE_REFERENCE=1 writes it again; look at it first).
TEST_F(SampleRun, TheMazeSparksMatchTheReferencePicture)
{
    std::string output;
    Picture frame = Frame(60, &output);
    ASSERT_EQ(frame.width, 160) << output;
    EXPECT_TRUE(Contains(output, "Ran 60 frames of level 1 (Maze)")) << output;
    // The oldest sparks have turned red above the coin; nothing else in the maze is red.
    int red = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
        {
            const Pixel p = At(frame, x, y);
            red += (p.r > 150 && p.g < 130 && p.b < 90) ? 1 : 0;
        }
    EXPECT_GT(red, 3) << output;
    ExpectReference(frame, 60, "sample-maze-frame60.png", output);
}

// The camera screen: a level whose script shows the first camera on a quad, run with the data builder's
// movie as that camera (one movie frame a player frame), against its three reference pictures
// (ZANTH_UPDATE_REFERENCE=1 writes them again; look at them first).
class VideoRun : public SampleRun
{
protected:
    void SetUp() override
    {
        SampleRun::SetUp();
        ChildRun built = RunCommand("rm -rf " + m_Data + " && " + ZANTH_DATABUILDER + " --video " + m_Data);
        ASSERT_EQ(built.exitCode, 0) << built.output;
    }
};

TEST_F(VideoRun, TheCameraScreenShowsTheMovieCameraFrameByFrame)
{
    const std::string camera = " -movieCamera " + m_Data + "/Camera.mp4";
    std::vector<Picture> frames;
    for (int count : {3, 5, 12})
    {
        std::string output;
        frames.push_back(Frame(count, &output, camera));
        ASSERT_EQ(frames.back().width, 160) << output;
        const std::string name = "video-frame" + std::to_string(count) + ".png";
        ExpectReference(frames.back(), count, name.c_str(), output);
    }
    // Each shows another frame of the movie; the screen's upper and lower halves differ.
    EXPECT_GT(CountDifferent(frames[0], frames[1], 8), 1000);
    EXPECT_GT(CountDifferent(frames[1], frames[2], 8), 1000);
    const Pixel upper = At(frames[0], 80, 45), lower = At(frames[0], 80, 75);
    EXPECT_GT(std::abs(upper.r - lower.r) + std::abs(upper.g - lower.g) + std::abs(upper.b - lower.b), 100);

    // Without a camera the run says why and goes on.
    std::string output;
    Frame(3, &output, "");
    EXPECT_TRUE(Contains(output, "No available webcams are found.")) << output;
}

// -untilLevel ends the run three seconds of game time after the named level has loaded, on its frame;
// the frames given stay the bound, and a level never reached ends the run with code 1.
TEST_F(SampleRun, UntilLevelEndsThreeSecondsAfterTheLevelLoadedAndFailsWhenItNeverDoes)
{
    std::string output;
    // Any level of the list ends it.
    Picture maze = Frame(1000, &output, " -untilLevel Nowhere,Maze");
    ASSERT_EQ(maze.width, 160) << output;
    EXPECT_TRUE(Contains(output, "Level Maze was shown three seconds after it loaded")) << output;
    // The maze is loaded a second into the menu, and 90 frames of 1/30 s follow.
    const size_t ran = output.find("Ran ");
    ASSERT_NE(ran, std::string::npos) << output;
    const int frames = std::atoi(output.c_str() + ran + 4);
    EXPECT_GE(frames, 115) << output;
    EXPECT_LE(frames, 130) << output;
    EXPECT_NEAR(At(maze, 2, 2).g, 51, 3) << "the maze's green";

    // The menu gives way to the maze a second in: it is never up for three seconds.
    ChildRun never = RunCommand("env -u DISPLAY " + Player(std::string(kSampleRun) + " -frames 200 -untilLevel Menu"));
    EXPECT_EQ(never.exitCode, 1) << never.output;
    EXPECT_TRUE(Contains(never.output, "The run ended after 200 frames before a level of Menu was shown")) << never.output;
}


// An external screen of a windowed run has a window of its own; a headless run keeps it off-screen.
TEST_F(PlayerRun, UnderXvfbAnExternalScreenGetsAWindowOfItsOwn)
{
    XServer server;
    if (!server.Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::string display = "DISPLAY=" + server.Display() + " ";
    ChildRun windowed = RunCommand(display + Player("-frames 3 -width 64 -height 48 -screens 40x30"));
    ASSERT_EQ(windowed.exitCode, 0) << windowed.output;
    EXPECT_TRUE(Contains(windowed.output, "External screen 1 shown in a window (40x30)")) << windowed.output;
    ChildRun headless = RunCommand(display + Player("-batchmode -frames 1 -width 16 -height 16 -screens 40x30"));
    ASSERT_EQ(headless.exitCode, 0) << headless.output;
    EXPECT_FALSE(Contains(headless.output, "shown in a window")) << headless.output;
}

TEST_F(PlayerRun, WithADisplayItOpensAWindowAndRunsUntilItsFramesAreDoneOrItIsClosed)
{
    XServer server;
    if (!server.Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::string display = "DISPLAY=" + server.Display() + " ";

    const std::string shot = m_Folder.Path("window.png");
    ChildRun counted = RunCommand(display + Player("-frames 3 -width 64 -height 48 -screenshot " + shot));
    ASSERT_EQ(counted.exitCode, 0) << counted.output;
    EXPECT_TRUE(Contains(counted.output, "in a window, 64x48")) << counted.output;
    EXPECT_TRUE(Contains(counted.output, "Ran 3 frames of level 0 (Menu)")) << counted.output;
    Picture picture = ReadPNG(shot);
    ASSERT_EQ(picture.width, 64);
    ASSERT_EQ(picture.height, 48);
    ExpectTheMenu(picture);

    // Batch mode keeps it headless even with a display.
    ChildRun batch = RunCommand(display + Player("-batchmode -frames 1 -width 16 -height 16"));
    ASSERT_EQ(batch.exitCode, 0) << batch.output;
    EXPECT_TRUE(Contains(batch.output, "headless, 16x16")) << batch.output;

    // Without a count it runs until the window is closed.
    const std::string log = m_Folder.Path("open.log");
    FILE* running = popen((display + Player("-width 32 -height 32 > " + log + " 2>&1; echo $?")).c_str(), "r");
    ASSERT_NE(running, nullptr);
    bool asked = false;
    for (int attempt = 0; attempt < 400 && !asked; ++attempt)
    {
        asked = CloseCorlithWindows(server.Display());
        if (!asked)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    char exitText[16] = {};
    const bool gotExit = fgets(exitText, sizeof(exitText), running) != nullptr;
    pclose(running);
    EXPECT_TRUE(asked) << "the window never appeared";
    ASSERT_TRUE(gotExit);
    EXPECT_STREQ(exitText, "0\n");
    ChildRun output = RunCommand("cat " + log);
    EXPECT_TRUE(Contains(output.output, "in a window, 32x32")) << output.output;
    EXPECT_TRUE(Contains(output.output, "Ran ")) << output.output;
}

// Positions of the lines in the output, in the order given; -1 for a missing one.
std::vector<long> PositionsInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    std::vector<long> at;
    size_t from = 0;
    for (const std::string& line : lines)
    {
        const size_t found = text.find(line, from);
        at.push_back(found == std::string::npos ? -1 : long(found));
        if (found != std::string::npos)
            from = found + line.size();
    }
    return at;
}

TEST_F(PlayerRun, TheLifeCycleLinesComeInTheirOrderAndAMissingMainDataEndsTheStart)
{
    ChildRun run = RunCommand("env -u DISPLAY " + Player("-batchmode -frames 3 -width 8 -height 8"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<long> at =
        PositionsInOrder(run.output, {"-> applicationDidFinishLaunching()\n", "Rendering with OpenGL ES 3.",
                                      "-> applicationDidBecomeActive()\n", "Loaded level 0 (Menu)", "Ran 3 frames of level 0",
                                      "-> applicationWillTerminate()\n"});
    for (long position : at)
        EXPECT_GE(position, 0) << run.output;
    EXPECT_EQ(run.output.find("-> applicationWillResignActive()"), std::string::npos) << "headless runs stay active";

    // A data folder without "mainData": the engine does not start, and the run ends at once.
    const std::string empty = m_Folder.Path("empty");
    ASSERT_EQ(RunCommand("mkdir -p " + empty).exitCode, 0);
    ChildRun missing =
        RunCommand("env -u DISPLAY " + m_Player + " " + empty + " -userdata " + m_Folder.Path("user") + " -batchmode -logFile -");
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_TRUE(Contains(missing.output, "-> applicationDidFinishLaunching()\n")) << missing.output;
    EXPECT_TRUE(Contains(missing.output, "   engine intialization failed\n")) << missing.output;
    EXPECT_FALSE(Contains(missing.output, "-> applicationDidBecomeActive()")) << missing.output;
    EXPECT_FALSE(Contains(missing.output, "Ran ")) << missing.output;
}

// The top-level window named "Corlith" once it is shown, 0 before.
Window FindShownCorlithWindow(::Display* x)
{
    Window root = DefaultRootWindow(x), parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (XQueryTree(x, root, &root, &parent, &children, &count))
    {
        for (unsigned i = 0; i < count && found == 0; ++i)
        {
            char* name = nullptr;
            XWindowAttributes attributes{};
            if (XFetchName(x, children[i], &name) && name != nullptr && std::string(name) == "Corlith" &&
                XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable)
                found = children[i];
            if (name != nullptr)
                XFree(name);
        }
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

// The window's focus drives the life cycle: losing it pauses the player (one last frame is drawn),
// getting it back resumes, and the close button ends the run through termination. Each step waits for
// the player's line of the step before.
TEST_F(PlayerRun, UnderXvfbFocusPausesAndResumesAndTheCloseButtonTerminates)
{
    XServer server;
    if (!server.Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const std::string user = m_Folder.Path("user");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        dup2(output[1], 1);
        dup2(output[1], 2);
        close(output[0]);
        setenv("DISPLAY", server.Display().c_str(), 1);
        execl(m_Player.c_str(), m_Player.c_str(), m_Data.c_str(), "-userdata", user.c_str(), "-width", "32", "-height",
              "32", "-logFile", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    ::Display* x = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(x, nullptr);
    Window window = 0;
    enum Step
    {
        kWaitForLevel,
        kWaitForResign,
        kWaitForActive,
        kClosing
    } step = kWaitForLevel;
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(output[0], buffer, sizeof(buffer))) > 0;)
    {
        text.append(buffer, size_t(count));
        if (step == kWaitForLevel && Contains(text, "Loaded level"))
        {
            for (int attempt = 0; attempt < 400 && window == 0; ++attempt)
            {
                window = FindShownCorlithWindow(x);
                if (window == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (window == 0)
                break;
            // Focus to the window, then away from it.
            XSetInputFocus(x, window, RevertToNone, CurrentTime);
            XSetInputFocus(x, None, RevertToNone, CurrentTime);
            XSync(x, False);
            step = kWaitForResign;
        }
        else if (step == kWaitForResign && Contains(text, "-> applicationWillResignActive()"))
        {
            XSetInputFocus(x, window, RevertToNone, CurrentTime);
            XSync(x, False);
            step = kWaitForActive;
        }
        else if (step == kWaitForActive && text.rfind("-> applicationDidBecomeActive()") > text.find("ResignActive"))
        {
            ASSERT_TRUE(CloseCorlithWindows(server.Display()));
            step = kClosing;
        }
    }
    close(output[0]);
    XCloseDisplay(x);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_NE(window, 0u) << "the window never appeared: " << text;
    EXPECT_EQ(step, kClosing) << text;
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    const std::vector<long> at = PositionsInOrder(
        text, {"-> applicationDidBecomeActive()\n", "Loaded level", "-> applicationWillResignActive()\n",
               "-> applicationDidBecomeActive()\n", "Ran ", "-> applicationWillTerminate()\n"});
    for (long position : at)
        EXPECT_GE(position, 0) << text;
}

// After the window is resized the surfaces follow it, and the screenshot is a picture of the size the
// window has now with the game over all of it (not the start-up size with black rows above).
TEST_F(PlayerRun, UnderXvfbTheScreenshotAfterAResizeHasTheWindowsNewSize)
{
    XServer server;
    if (!server.Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::string shot = m_Folder.Path("resized.png");
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const std::string user = m_Folder.Path("user");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        dup2(output[1], 1);
        dup2(output[1], 2);
        close(output[0]);
        setenv("DISPLAY", server.Display().c_str(), 1);
        execl(m_Player.c_str(), m_Player.c_str(), m_Data.c_str(), "-userdata", user.c_str(), "-width", "64", "-height",
              "48", "-screenshot", shot.c_str(), "-logFile", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    ::Display* x = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(x, nullptr);
    Window window = 0;
    bool resized = false, closed = false;
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(output[0], buffer, sizeof(buffer))) > 0;)
    {
        text.append(buffer, size_t(count));
        if (!resized && Contains(text, "Loaded level"))
        {
            for (int attempt = 0; attempt < 400 && window == 0; ++attempt)
            {
                window = FindShownCorlithWindow(x);
                if (window == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (window == 0)
            {
                // A failure, not a hang: the windowed player runs until it is closed.
                kill(child, SIGTERM);
                break;
            }
            XResizeWindow(x, window, 90, 40);
            XSync(x, False);
            resized = true;
        }
        // The frame after this line is of the new size; the close comes after it.
        else if (resized && !closed && Contains(text, "surface follows the screen: 90x40"))
            closed = CloseCorlithWindows(server.Display());
    }
    close(output[0]);
    XCloseDisplay(x);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(closed) << text;
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_TRUE(Contains(text, "Wrote the screenshot (90x40)")) << text;
    Picture picture = ReadPNG(shot);
    ASSERT_EQ(picture.width, 90);
    ASSERT_EQ(picture.height, 40);
    // The menu's background in the top corners and the bottom ones: no black rows anywhere.
    for (const Pixel corner : {At(picture, 1, 1), At(picture, 88, 1), At(picture, 1, 38), At(picture, 88, 38)})
    {
        EXPECT_NEAR(corner.r, 26, 3);
        EXPECT_NEAR(corner.b, 56, 3);
    }
}

// Standard output into a pipe: the console's lines reach standard error as well, once each; a file on
// standard output keeps them there alone.
TEST_F(PlayerRun, ConsoleLinesAreMirroredToStandardErrorOnlyWhenStandardOutputIsNoFile)
{
    const std::string errors = m_Folder.Path("errors.txt"), out = m_Folder.Path("out.txt");
    ChildRun piped = RunCommand("env -u DISPLAY " + Player("-batchmode -width 8 -height 8 2>" + errors + " | cat >/dev/null"));
    ASSERT_EQ(piped.exitCode, 0) << piped.output;
    const std::string mirrored = RunCommand("cat " + errors).output;
    const size_t first = mirrored.find("Ran 1 frames of level 0");
    EXPECT_NE(first, std::string::npos) << mirrored;
    EXPECT_EQ(mirrored.find("Ran 1 frames", first + 1), std::string::npos) << "once: " << mirrored;

    ChildRun filed = RunCommand("env -u DISPLAY " + Player("-batchmode -width 8 -height 8 >" + out + " 2>" + errors));
    ASSERT_EQ(filed.exitCode, 0) << filed.output;
    EXPECT_FALSE(Contains(RunCommand("cat " + errors).output, "Ran 1 frames"));
    EXPECT_TRUE(Contains(RunCommand("cat " + out).output, "Ran 1 frames"));
}

// Without -logFile the terminal shows the run's figures and its problems, and the user folder's log file
// holds every line; -logFile FILE puts that log elsewhere.
TEST_F(PlayerRun, TheTerminalShowsTheFiguresAndTheLogFileEverything)
{
    const std::string user = m_Folder.Path("quiet-user");
    const std::string quiet =
        m_Player + " " + m_Data + " -userdata " + user + " -batchmode -frames 3 -width 8 -height 8 -shiny";
    ChildRun run = RunCommand("env -u DISPLAY " + quiet);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* shown : {"Ignoring unknown switch -shiny", "Ran 3 frames of level 0 (Menu)", "Frame time: "})
        EXPECT_TRUE(Contains(run.output, shown)) << shown << "\n" << run.output;
    for (const char* hidden : {"Loaded level", "-> application", "Renderer: ", "Filename: ", "\n\n"})
        EXPECT_FALSE(Contains(run.output, hidden)) << hidden << "\n" << run.output;
    const std::string log = RunCommand("cat " + user + "/Library/Logs/corlith.log").output;
    for (const char* kept : {"-> applicationDidFinishLaunching()", "Loaded level 0 (Menu)", "Ran 3 frames of level 0"})
        EXPECT_TRUE(Contains(log, kept)) << kept << "\n" << log;

    const std::string elsewhere = m_Folder.Path("elsewhere.log");
    ASSERT_EQ(RunCommand("env -u DISPLAY " + quiet + " -logFile " + elsewhere).exitCode, 0);
    EXPECT_TRUE(Contains(RunCommand("cat " + elsewhere).output, "Loaded level 0 (Menu)"));
}

// In a window the launch picture the rule names for it (a landscape window: the large screens' landscape
// picture) is shown until the first frame; headless there is none.
TEST_F(PlayerRun, UnderXvfbTheSplashShowsTheLaunchPictureBesideTheData)
{
    XServer server;
    if (!server.Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::string display = "DISPLAY=" + server.Display() + " ";
    ChildRun missing = RunCommand(display + Player("-frames 1 -width 64 -height 48"));
    ASSERT_EQ(missing.exitCode, 0) << missing.output;
    EXPECT_TRUE(Contains(missing.output, "Splash screen: LaunchImage-700-Landscape~ipad.png is not there")) << missing.output;

    // A 4 x 2 picture, orange.
    std::vector<uint8_t> orange(4 * 2 * 4);
    for (size_t i = 0; i < orange.size(); i += 4)
    {
        orange[i] = 255;
        orange[i + 1] = 128;
        orange[i + 3] = 255;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    const std::string picture = m_Folder.Path("app/LaunchImage-700-Landscape~ipad.png");
    ASSERT_TRUE(png_image_write_to_file(&image, picture.c_str(), 0, orange.data(), 0, nullptr));
    ChildRun shown = RunCommand(display + Player("-frames 1 -width 64 -height 48"));
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    const std::vector<long> at =
        PositionsInOrder(shown.output, {"Splash screen: LaunchImage-700-Landscape~ipad.png shown", "Loaded level"});
    for (long position : at)
        EXPECT_GE(position, 0) << shown.output;

    ChildRun headless = RunCommand(display + Player("-batchmode -frames 1 -width 64 -height 48"));
    EXPECT_FALSE(Contains(headless.output, "Splash screen")) << headless.output;
}
} // namespace
