#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/Textures/Testing/PictureFiles.h"

// The engine tour played by the player headless at 320 x 240: each level from its start at the capture
// frame rate, the generator seeded and the wall clock fixed, its named frames against the references in
// Tests/Data/tour/. The tour is a determinism check of the whole engine: every frame is the same on every
// run with Mesa's rasteriser, so the comparison allows no pixel to differ. To make the references again
// (after a deliberate change of the tour or the engine), run with ZANTH_UPDATE_REFERENCE=1 and look at
// every picture before committing it.
namespace
{
struct NamedFrame
{
    const char* name;
    int frame;
};

struct TourLevelFrames
{
    int level;
    const char* scene;
    std::vector<NamedFrame> frames;
};

// Tests print the level by its scene.
void PrintTo(const TourLevelFrames& level, std::ostream* out) { *out << level.scene; }

// A level's frames at its start, on the way and near its end (the director moves on at 120 frames).
const TourLevelFrames kTourFrames[] = {
    {0, "Terrain", {{"terrain-start", 2}, {"terrain-flight", 60}, {"terrain-end", 115}}},
    {1, "Character", {{"character-start", 2}, {"character-round", 45}, {"character-wave", 80}, {"character-targets", 115}}},
    {2, "Physics", {{"physics-drop", 10}, {"physics-tumble", 45}, {"physics-rest", 115}}},
    {3, "Legacy", {{"legacy-left", 2}, {"legacy-middle", 15}, {"legacy-right", 30}}},
    {4, "Procedural", {{"procedural-start", 2}, {"procedural-end", 115}}},
    {5, "Effects", {{"effects-start", 2}, {"effects-glow", 40}}},
    // Played alone the cube takes a step every ten frames, the first in frame 1.
    {6, "Network", {{"network-start", 1}, {"network-hop", 11}, {"network-green", 41}, {"network-blue", 81}, {"network-last", 111}}},
    // Forward until the camera hands over at 60, deferred after.
    {7, "Lights", {{"lights-forward", 30}, {"lights-deferred", 90}}},
};

// The network level's steps its guest keeps, by the frames above: a guest draws what its host shows.
const TourLevelFrames kNetworkSteps = {6, "Network", {{"network-start", 0}, {"network-hop", 1}, {"network-green", 4}, {"network-blue", 8}, {"network-last", 11}}};

// Laid out as it ships: the program with the tour's data, built-in resources included, in "Data" beside it.
class TourData
{
protected:
    void LayOut(const std::string& program, const char* name)
    {
        const std::string app = m_Folder.Path("app");
        ChildRun laidOut = RunCommand("mkdir -p " + app + " && (ln " + program + " " + app + "/" + name + " || cp " + program +
                                      " " + app + "/" + name + ")");
        ASSERT_EQ(laidOut.exitCode, 0) << laidOut.output;
        m_Player = app + "/" + name;
        m_Data = app + "/Data";
        ChildRun built = RunCommand(std::string(ZANTH_DATABUILDER) + " --tour " + m_Data);
        ASSERT_EQ(built.exitCode, 0) << built.output;
    }
    TemporaryFolder m_Folder;
    std::string m_Player;
    std::string m_Data;
};

class TourRun : public ::testing::TestWithParam<TourLevelFrames>, protected TourData
{
protected:
    void SetUp() override { LayOut(ZANTH_TOUR, "corlith_tour"); }
    // Plays the level into the folder; the run's output.
    std::string Play(const TourLevelFrames& level, const std::string& folder, const char* switches = "")
    {
        std::string command = "mkdir -p " + folder + " && env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 " + m_Player + " " + m_Data +
                              " " + m_Folder.Path("user") + " " + std::to_string(level.level) + " " + folder;
        for (const NamedFrame& frame : level.frames)
            command += " " + std::string(frame.name) + "=" + std::to_string(frame.frame);
        command += switches;
        ChildRun run = RunCommand(command);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run.output;
    }
};

TEST_P(TourRun, EveryNamedFrameOfTheLevelIsItsReferenceOnEveryRun)
{
    const TourLevelFrames& level = GetParam();
    const std::string first = m_Folder.Path("first"), second = m_Folder.Path("second");
    const std::string output = Play(level, first);
    Play(level, second);
    const bool update = std::getenv("ZANTH_UPDATE_REFERENCE") != nullptr;
    for (const NamedFrame& frame : level.frames)
    {
        const std::string name = std::string(frame.name) + ".png";
        EXPECT_NE(output.find(std::string("frame ") + frame.name + " of level " + std::to_string(level.level) + " (" + level.scene + ")"),
                  std::string::npos)
            << output;
        const Picture shown = ReadPNG(first + "/" + name), again = ReadPNG(second + "/" + name);
        ASSERT_EQ(shown.width, 320) << name << ": " << output;
        ASSERT_EQ(shown.height, 240) << name;
        EXPECT_EQ(CountDifferent(shown, again, 0), 0) << name << " differs between two runs of the same level";
        const std::string reference = std::string(ZANTH_TEST_DATA_DIR) + "/tour/" + name;
        if (update)
        {
            ChildRun copied = RunCommand("mkdir -p " + std::string(ZANTH_TEST_DATA_DIR) + "/tour && cp " + first + "/" + name + " '" +
                                         reference + "'");
            ASSERT_EQ(copied.exitCode, 0) << copied.output;
        }
        const Picture expected = ReadPNG(reference);
        ASSERT_EQ(expected.width, 320) << "no reference picture at " << reference;
        EXPECT_EQ(CountDifferent(shown, expected, 0), 0) << name << " differs from " << reference << " (the run's frame: "
                                                         << first << "/" << name << ")";
    }
}

// With the device on a render thread every named frame is the direct run's reference, pixel for pixel.
TEST_P(TourRun, ThreadedRenderingDrawsEveryNamedFrameAsDirect)
{
    const TourLevelFrames& level = GetParam();
    const std::string folder = m_Folder.Path("threaded");
    const std::string output = Play(level, folder, " -threadedRendering");
    for (const NamedFrame& frame : level.frames)
    {
        const std::string name = std::string(frame.name) + ".png";
        const Picture shown = ReadPNG(folder + "/" + name);
        ASSERT_EQ(shown.width, 320) << name << ": " << output;
        const Picture expected = ReadPNG(std::string(ZANTH_TEST_DATA_DIR) + "/tour/" + name);
        ASSERT_EQ(expected.width, 320) << name;
        EXPECT_EQ(CountDifferent(shown, expected, 0), 0) << name << " differs from the direct reference (the threaded frame: "
                                                         << folder << "/" << name << ")";
    }
}

// The network level between two players on 127.0.0.1: a host on a port it picks, and a guest that joins
// it and keeps the frames in which its cube first shows each named step. The guest sees the steps only
// through the cube's network view and the colours only through the host's calls, and its frames are the
// frames the level draws alone.
class TourNetworkRun : public ::testing::Test, protected TourData
{
protected:
    void SetUp() override { LayOut(ZANTH_TOUR, "corlith_tour"); }
    // One game between a new host and a new guest, the guest's frames into the folder; the guest's output.
    std::string PlayPair(const std::string& folder, const char* switches = "")
    {
        const std::string environment = "env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 ";
        const std::string host = m_Player + " " + m_Data + " " + m_Folder.Path("host-user") + " 6 serve 2>&1";
        FILE* server = popen((environment + host).c_str(), "r");
        EXPECT_NE(server, nullptr);
        if (server == nullptr)
            return "";
        std::string hostOutput;
        int port = 0;
        char line[4096];
        while (port == 0 && std::fgets(line, sizeof line, server) != nullptr)
        {
            hostOutput += line;
            std::sscanf(line, "serving on port %d", &port);
        }
        std::string output;
        if (port > 0)
        {
            std::string command = "mkdir -p " + folder + " && " + environment + m_Player + " " + m_Data + " " +
                                  m_Folder.Path("guest-user") + " 6 join " + std::to_string(port) + " " + folder;
            for (const NamedFrame& step : kNetworkSteps.frames)
                command += " " + std::string(step.name) + "=" + std::to_string(step.frame);
            ChildRun guest = RunCommand(command + switches);
            EXPECT_EQ(guest.exitCode, 0) << guest.output;
            output = guest.output;
        }
        // The host ends once its guest has left.
        while (std::fgets(line, sizeof line, server) != nullptr)
            hostOutput += line;
        const int status = pclose(server);
        EXPECT_GT(port, 0) << hostOutput;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << hostOutput;
        return output;
    }
    // Every kept step is its reference (the level's frame alone), pixel for pixel.
    void ExpectReferences(const std::string& folder, const std::string& output)
    {
        for (const NamedFrame& step : kNetworkSteps.frames)
        {
            const std::string name = std::string(step.name) + ".png";
            const Picture shown = ReadPNG(folder + "/" + name);
            ASSERT_EQ(shown.width, 320) << name << ": " << output;
            const Picture expected = ReadPNG(std::string(ZANTH_TEST_DATA_DIR) + "/tour/" + name);
            ASSERT_EQ(expected.width, 320) << name;
            EXPECT_EQ(CountDifferent(shown, expected, 0), 0) << name << " differs from the level's frame alone (the guest's: "
                                                             << folder << "/" << name << ")";
        }
    }
};

TEST_F(TourNetworkRun, AGuestDrawsEachStepOfItsHostsCubeAsTheLevelDoesAloneOnEveryRun)
{
    const std::string first = m_Folder.Path("first"), second = m_Folder.Path("second");
    ExpectReferences(first, PlayPair(first));
    ExpectReferences(second, PlayPair(second));
}

TEST_F(TourNetworkRun, AThreadedGuestDrawsTheSameSteps)
{
    const std::string folder = m_Folder.Path("threaded");
    ExpectReferences(folder, PlayPair(folder, " -threadedRendering"));
}

// The player itself on the tour, as `bash scripts/run --tour` runs it: the director shows the levels in
// their order, four seconds each, and starts again with the first after the last.
class TourPlayer : public ::testing::Test, protected TourData
{
protected:
    void SetUp() override { LayOut(ZANTH_CORLITH, "corlith"); }
    std::string Run(int frames)
    {
        ChildRun run = RunCommand("env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 " + m_Player + " " + m_Data + " -userdata " +
                                  m_Folder.Path("user") + " -batchmode -width 64 -height 48 -captureFramerate 30 -frames " +
                                  std::to_string(frames));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run.output;
    }
};

TEST_F(TourPlayer, TheDirectorShowsEachLevelInTurnAndStartsAgainAfterTheLast)
{
    // Each level loads a frame or two after the one before has run its 120.
    const struct
    {
        int frames;
        const char* shown;
    } kRuns[] = {{100, "Ran 100 frames of level 0 (Terrain)"}, {180, "Ran 180 frames of level 1 (Character)"},
                 {300, "Ran 300 frames of level 2 (Physics)"}, {420, "Ran 420 frames of level 3 (Legacy)"},
                 {540, "Ran 540 frames of level 4 (Procedural)"},
                 {660, "Ran 660 frames of level 5 (Effects)"}, {780, "Ran 780 frames of level 6 (Network)"},
                 {900, "Ran 900 frames of level 7 (Lights)"}, {1020, "Ran 1020 frames of level 0 (Terrain)"}};
    for (const auto& run : kRuns)
    {
        const std::string output = Run(run.frames);
        EXPECT_NE(output.find(run.shown), std::string::npos) << output;
    }
}

// The lights level on the OpenGL ES 2 device, through the player: its forward and deferred pictures are
// the OpenGL ES 3 references but for the edges of the shadows (compared in the device's programs rather
// than by native shadow maps).
TEST_F(TourPlayer, OnOpenGLES2TheLightsLevelDrawsBothPathsAsItsReferences)
{
    // The level starts a little after frame 840; its camera hands over 60 frames in.
    const struct
    {
        int frames;
        const char* reference;
    } kShots[] = {{872, "lights-forward.png"}, {932, "lights-deferred.png"}};
    for (const auto& shot : kShots)
    {
        const std::string picture = m_Folder.Path((std::string("es2-") + shot.reference).c_str());
        ChildRun run = RunCommand("env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 " + m_Player + " " + m_Data + " -userdata " +
                                  m_Folder.Path("user-es2") + " -batchmode -width 320 -height 240 -captureFramerate 30 -frames " +
                                  std::to_string(shot.frames) + " -screenshot " + picture + " -renderingAPI 2 -logFile -");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("Creating OpenGLES2.0 graphics device"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("of level 7 (Lights)"), std::string::npos) << run.output;
        const Picture shown = ReadPNG(picture);
        const Picture expected = ReadPNG(std::string(ZANTH_TEST_DATA_DIR) + "/tour/" + shot.reference);
        ASSERT_EQ(shown.width, 320) << run.output;
        ASSERT_EQ(expected.width, 320);
        EXPECT_LE(CountDifferent(shown, expected, 8), 320 * 240 / 100) << shot.reference << " (the frame: " << picture << ")";
    }
}

// A timed run beside its plain GL baseline: each recorded frame issued again by GL alone, onto a screen
// cleared first, draws that frame's picture to the byte and leaves no GL error.
class TourBaseline : public ::testing::Test, protected TourData
{
protected:
    void SetUp() override { LayOut(ZANTH_TOUR, "corlith_tour"); }
};

TEST_F(TourBaseline, EachReplayOfARecordedTerrainFrameDrawsThatFrame)
{
    ChildRun run = RunCommand("env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 ZANTH_DESCRIBE_BASELINE=1 " + m_Player + " " + m_Data +
                              " " + m_Folder.Path("user") + " 0 time 30 320 240 baseline");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("time level 0 (Terrain) frames 15 "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the replays of recorded frames differ from them in 0 bytes"), std::string::npos) << run.output;
    const size_t line = run.output.find("baseline level 0 (Terrain) frames 15 ");
    ASSERT_NE(line, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" errors 0\n", line), std::string::npos) << run.output;
    // The description of a recording: its draws are kept.
    EXPECT_NE(run.output.find("glDrawElements "), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Tour, TourRun, ::testing::ValuesIn(kTourFrames),
                         [](const ::testing::TestParamInfo<TourLevelFrames>& testCase) { return std::string(testCase.param.scene); });
} // namespace
