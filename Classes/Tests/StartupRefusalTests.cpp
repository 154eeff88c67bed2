#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Classes/Tests/TestWindows.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/Textures/Testing/PictureFiles.h"
#include "Tools/BackendServer/BackendServer.h"
#include "Tools/BackendServer/GameEvents.h"

// Last: Xlib defines short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// What the player says and does when its data or its user folder is not what it needs: the file or
// folder named, what is wrong, what to do, and exit code 1 instead of a black screen.
namespace
{
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The lines of a terminal that are a stack trace's frames or a source place, not a message of its own.
std::string StackLines(const std::string& terminal)
{
    static const std::regex frame(R"(^[A-Za-z_][A-Za-z0-9_.<>`]*:[A-Za-z_][A-Za-z0-9_<>]*\(.*\)$)");
    static const std::regex place(R"(\[[^ ]+\.(cpp|h|cs) line -?[0-9]+\]|\(Filename: )");
    std::string found, line;
    std::istringstream lines(terminal);
    while (std::getline(lines, line))
        if (std::regex_search(line, frame) || std::regex_search(line, place))
            found += line + "\n";
    return found;
}

// The game's data, built once, laid out as it ships (the player beside its Data folder).
class BuiltGame : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Built = new TemporaryFolder;
        const ChildRun built = RunCommand(std::string(ZANTH_DATABUILDER) + " " + s_Built->Path("Data"));
        ASSERT_EQ(built.exitCode, 0) << built.output;
    }
    static void TearDownTestSuite()
    {
        delete s_Built;
        s_Built = nullptr;
    }
    // A copy of the data with the player beside it; returns the data folder.
    std::string FreshCopy()
    {
        const std::string app = m_Folder.Path("app");
        const ChildRun copied = RunCommand("mkdir -p " + app + " && cp -r " + s_Built->Path("Data") + " " + app +
                                           " && cp " + ZANTH_CORLITH + " " + app + "/corlith");
        EXPECT_EQ(copied.exitCode, 0) << copied.output;
        return app + "/Data";
    }
    ChildRun Play(const std::string& data, const std::string& arguments)
    {
        return RunCommand("env -u DISPLAY " + m_Folder.Path("app/corlith") + " " + data + " -userdata " +
                          m_Folder.Path("user") + " -logFile - " + arguments);
    }
    static TemporaryFolder* s_Built;
    TemporaryFolder m_Folder;
};
TemporaryFolder* BuiltGame::s_Built = nullptr;

// Each file the player cannot do without, missing or damaged, in a counted run and in batch mode: the
// file named, what is wrong, the command that makes it again, and code 1. The level "Init" is loaded a
// second into the game, so the run lasts past it.
TEST_F(BuiltGame, AMissingOrDamagedFileIsNamedWithTheRebuildCommandAndEndsTheRunWithCodeOne)
{
    struct Case
    {
        const char* file;
        const char* damage; // shell commands run in the data folder, on the file "$f"
        const char* problem;
    };
    const Case cases[] = {
        {"level4", "rm \"$f\"", "is missing"},
        {"level4", "printf 'no asset file here, only words that fill its header' > \"$f\"", "is damaged"},
        {"sharedassets0.assets", "rm \"$f\"", "is missing"},
        {"sharedassets0.assets", "head -c 3000 \"$f\" > cut && mv cut \"$f\"", "is damaged"},
        {"resources.assets", "rm \"$f\"", "is missing"},
        {"resources.assets", "head -c 3000 \"$f\" > cut && mv cut \"$f\"", "is damaged"},
        {"zanth default resources", "rm \"$f\"", "is missing"},
        {"zanth default resources", "head -c 100 \"$f\" > cut && mv cut \"$f\"", "is damaged"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + ": " + c.damage);
        const std::string data = FreshCopy();
        ASSERT_EQ(RunCommand("cd " + data + " && f='" + c.file + "' && " + c.damage).exitCode, 0);
        for (const char* mode : {"-frames 90 -captureFramerate 30", "-batchmode -frames 90 -captureFramerate 30"})
        {
            const ChildRun run = Play(data, mode);
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_TRUE(Contains(run.output, "The data file " + data + "/" + c.file + " " + c.problem)) << run.output;
            EXPECT_TRUE(Contains(run.output, "Rebuild the data: zanth_databuilder " + data + " ")) << run.output;
            EXPECT_TRUE(Contains(run.output, "The player stopped: a data file is missing or damaged")) << run.output;
        }
        ASSERT_EQ(RunCommand("rm -rf " + m_Folder.Path("app")).exitCode, 0);
    }
}

// On the terminal (no -logFile) the first report is the last word on a damaged data file: what follows
// from it (objects that cannot be read, levels that cannot load) stays in the log file.
TEST_F(BuiltGame, AfterTheFirstDataFileReportTheTerminalSaysNothingMoreOfIt)
{
    for (const char* damage : {"head -c 3000 resources.assets > cut && mv cut resources.assets", "rm level4"})
    {
        SCOPED_TRACE(damage);
        const std::string data = FreshCopy();
        ASSERT_EQ(RunCommand("cd " + data + " && " + damage).exitCode, 0);
        const std::string user = m_Folder.Path("quiet-user");
        const ChildRun run = RunCommand("env -u DISPLAY " + m_Folder.Path("app/corlith") + " " + data + " -userdata " +
                                        user + " -batchmode -frames 90 -captureFramerate 30");
        EXPECT_EQ(run.exitCode, 1) << run.output;
        const size_t first = run.output.find("The data file ");
        EXPECT_NE(first, std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("The data file ", first + 1), std::string::npos) << run.output;
        EXPECT_TRUE(Contains(run.output, "The player stopped: a data file is missing or damaged")) << run.output;
        for (const char* more : {"ZANTH_EDITOR", "referenced script", "Build Settings", "couldn't be loaded", "Filename:"})
            EXPECT_FALSE(Contains(run.output, more)) << more << "\n" << run.output;
        EXPECT_EQ(StackLines(run.output), "") << run.output;
        EXPECT_TRUE(Contains(RunCommand("cat " + user + "/Library/Logs/corlith.log").output, "The data file "));
        ASSERT_EQ(RunCommand("rm -rf " + m_Folder.Path("app") + " " + user).exitCode, 0);
    }
}

TEST_F(BuiltGame, AGoodCopyRunsAndADamagedMainDataSaysWhichManagerInASentence)
{
    const std::string data = FreshCopy();
    const ChildRun good = Play(data, "-batchmode -frames 90 -captureFramerate 30");
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_FALSE(Contains(good.output, "The data file ")) << good.output;

    ASSERT_EQ(RunCommand("cd " + data + " && head -c 2000 mainData > cut && mv cut mainData").exitCode, 0);
    const ChildRun run = Play(data, "-batchmode");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "Could not preload global game manager #0 (step 0 of the preload order)")) << run.output;
    EXPECT_FALSE(Contains(run.output, "Could.....")) << run.output;
    EXPECT_TRUE(Contains(run.output, "The data file " + data + "/mainData is damaged")) << run.output;
}

// The data builder writes the launch pictures the splash asks for: the title on the menu's background
// above the middle, so a window shows it from its first frame instead of black.
TEST_F(BuiltGame, TheLaunchPicturesShowTheTitleAndTheSplashShowsThem)
{
    for (const auto& [name, width, height] :
         {std::tuple{"LaunchImage-700-Portrait~ipad", 768, 1024}, std::tuple{"LaunchImage-700-Landscape~ipad", 1024, 768}})
    {
        const Picture picture = ReadPNG(s_Built->Path(name) + ".png");
        ASSERT_EQ(picture.width, width) << name;
        ASSERT_EQ(picture.height, height) << name;
        // The background's night blue in the corner; the title's light letters a third of the way down,
        // and none in the middle, where the loading indicator turns.
        EXPECT_EQ(picture.pixels[0], 26);
        EXPECT_EQ(picture.pixels[2], 56);
        const auto lightIn = [&](int row) {
            int light = 0;
            for (int x = 0; x < width; ++x)
                light += picture.pixels[(size_t(row) * size_t(width) + size_t(x)) * 3] > 200 ? 1 : 0;
            return light;
        };
        EXPECT_GT(lightIn(height * 33 / 100), width / 20) << name;
        for (int row = height / 2 - 30; row <= height / 2 + 30; ++row)
            EXPECT_EQ(lightIn(row), 0) << name << " row " << row;
    }

    XServer server;
    if (!server.Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::string data = FreshCopy();
    ASSERT_EQ(RunCommand("cp " + s_Built->Path("") + "/*.png " + m_Folder.Path("app")).exitCode, 0);
    const ChildRun run = RunCommand("DISPLAY=" + server.Display() + " " + m_Folder.Path("app/corlith") + " " + data +
                                    " -userdata " + m_Folder.Path("user") + " -frames 2 -width 64 -height 48 -logFile -");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "Splash screen: LaunchImage-700-Landscape~ipad.png shown")) << run.output;
}

// The pixels of the window named "Corlith" that are white, -1 while there is none.
int WhitePixelsOfCorlithWindow(::Display* x)
{
    Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
    unsigned count = 0;
    int white = -1;
    if (!XQueryTree(x, root, &root, &parent, &children, &count))
        return -1;
    for (unsigned i = 0; i < count && white < 0; ++i)
    {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(x, children[i], &name) && name != nullptr && std::string(name) == "Corlith" &&
            XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable)
        {
            XImage* image = XGetImage(x, children[i], 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                      AllPlanes, ZPixmap);
            if (image != nullptr)
            {
                white = 0;
                for (int py = 0; py < attributes.height; ++py)
                    for (int px = 0; px < attributes.width; ++px)
                        white += (XGetPixel(image, px, py) & 0xffffff) == 0xffffff ? 1 : 0;
                XDestroyImage(image);
            }
        }
        if (name != nullptr)
            XFree(name);
    }
    if (children != nullptr)
        XFree(children);
    return white;
}


// In a window without a count of frames the report stays on screen, in words, until the window is
// closed; the run then ends with code 1.
TEST_F(BuiltGame, AWindowShowsTheReportUntilItIsClosed)
{
    XServer server;
    if (!server.Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const std::string data = FreshCopy();
    ASSERT_EQ(RunCommand("rm " + data + "/sharedassets0.assets").exitCode, 0);
    const std::string log = m_Folder.Path("window.log");
    FILE* running = popen(("DISPLAY=" + server.Display() + " " + m_Folder.Path("app/corlith") + " " + data +
                           " -userdata " + m_Folder.Path("user") + " -width 320 -height 120 >" + log +
                           " 2>&1; echo $?")
                              .c_str(),
                          "r");
    ASSERT_NE(running, nullptr);
    ::Display* x = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(x, nullptr);
    // Waits for the player's line, then for the words on the window.
    int white = -1;
    for (int attempt = 0; attempt < 600 && white <= 0; ++attempt)
    {
        if (Contains(RunCommand("cat " + log).output, "The window shows what is wrong"))
            white = WhitePixelsOfCorlithWindow(x);
        if (white <= 0)
            usleep(20000);
    }
    XCloseDisplay(x);
    for (int attempt = 0; attempt < 100 && !CloseCorlithWindows(server.Display()); ++attempt)
        usleep(20000);
    char exitText[16] = {};
    const bool gotExit = fgets(exitText, sizeof(exitText), running) != nullptr;
    pclose(running);
    const std::string output = RunCommand("cat " + log).output;
    EXPECT_GT(white, 20) << "the report's letters on the window: " << output;
    ASSERT_TRUE(gotExit);
    EXPECT_STREQ(exitText, "1\n") << output;
    EXPECT_TRUE(Contains(output, "The data file " + data + "/sharedassets0.assets is missing")) << output;
}

// A player's warnings and errors on the terminal: their own text, without the script's stack trace and
// the source place, which the log file keeps. Each run lasts until its line is shown.
class TerminalLines : public ::testing::Test
{
protected:
    // The game's data naming the server at url, with the player beside it.
    void LayOut(const std::string& url, uint16_t analyticsPort)
    {
        const std::string app = m_Folder.Path("app");
        const ChildRun built = RunCommand("rm -rf " + app + " && mkdir -p " + app + " && cp " + ZANTH_CORLITH + " " +
                                          app + "/corlith && ZANTH_BACKEND_API_KEY=local ZANTH_BACKEND_SECRET=terminal-secret "
                                          "ZANTH_BACKEND_URL='" + url + "' ZANTH_ANALYTICS_PORT=" +
                                          std::to_string(analyticsPort) + " " + ZANTH_DATABUILDER + " " + app + "/Data");
        ASSERT_EQ(built.exitCode, 0) << built.output;
    }
    // The terminal's lines of a run that is stopped once the line is shown (or the player ended).
    std::string RunUntil(const std::string& user, const std::string& line)
    {
        int output[2];
        EXPECT_EQ(pipe(output), 0);
        const pid_t child = fork();
        if (child == 0)
        {
            dup2(output[1], 1);
            dup2(output[1], 2);
            close(output[0]);
            unsetenv("DISPLAY");
            const std::string player = m_Folder.Path("app/corlith"), data = m_Folder.Path("app/Data");
            execl(player.c_str(), player.c_str(), data.c_str(), "-userdata", user.c_str(), "-batchmode", "-frames",
                  "100000000", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t count; !Contains(text, line) && (count = read(output[0], buffer, sizeof(buffer))) > 0;)
            text.append(buffer, size_t(count));
        kill(child, SIGTERM);
        for (ssize_t count; (count = read(output[0], buffer, sizeof(buffer))) > 0;)
            text.append(buffer, size_t(count));
        close(output[0]);
        int status = 0;
        waitpid(child, &status, 0);
        return text;
    }
    std::string LogFile(const std::string& user) { return RunCommand("cat " + user + "/Library/Logs/corlith.log").output; }
    TemporaryFolder m_Folder;
};

// With no server the login fails at once; the refused port is bound and never listens.
TEST_F(TerminalLines, TheLoginThatFailsSaysSoWithoutItsStackTrace)
{
    const int refusing = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(refusing, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length);
    const uint16_t port = ntohs(address.sin_port);
    LayOut("ws://127.0.0.1:" + std::to_string(port) + "/{key}", port);
    const std::string user = m_Folder.Path("user");
    const std::string terminal = RunUntil(user, "The login failed.");
    close(refusing);
    EXPECT_TRUE(Contains(terminal, "The login failed.\n")) << terminal;
    EXPECT_EQ(StackLines(terminal), "") << terminal;
    EXPECT_TRUE(Contains(LogFile(user), "InitLogic.cpp line ")) << "the log file keeps the place";
}

// A returning player's damaged preferences: the file's report and the player's notice, each a line.
TEST_F(TerminalLines, DamagedPreferencesAreReportedWithoutTheirStackTraces)
{
    Zanth::BackendServer::Options options;
    options.secret = "terminal-secret";
    options.databaseFile = m_Folder.Path("backend.sqlite");
    options.log = [](const std::string&) {};
    Zanth::BackendServer server(std::move(options));
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    Zanth::GameServer::Install(server, {});
    LayOut(server.Url() + "{key}", server.FilePort());
    const std::string user = m_Folder.Path("user");
    ASSERT_EQ(RunCommand("mkdir -p " + user + "/Library/Preferences && head -c 3000 /dev/urandom | tr -d 'Z' > " + user +
                         "/Library/Preferences/preferences.txt")
                  .exitCode,
              0);
    const std::string terminal = RunUntil(user, "The preferences were damaged");
    server.Stop();
    EXPECT_TRUE(Contains(terminal, "The preferences were damaged")) << terminal;
    EXPECT_EQ(StackLines(terminal), "") << terminal;
}

// The sample data is enough for the user folder's cases: they are refused before any level loads.
class UserFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const ChildRun built = RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + m_Folder.Path("Data"));
        ASSERT_EQ(built.exitCode, 0) << built.output;
        ASSERT_EQ(RunCommand("mkdir -p " + m_Folder.Path("work")).exitCode, 0);
    }
    // Run from an empty working folder of its own.
    std::string Player(const std::string& user, const std::string& arguments) const
    {
        return "cd " + m_Folder.Path("work") + " && env -u DISPLAY " + ZANTH_CORLITH + " " + m_Folder.Path("Data") +
               " -userdata " + user + " -logFile - " + arguments;
    }
    TemporaryFolder m_Folder;
};

TEST_F(UserFolder, OneThatCannotBeWrittenIsRefusedAtStartWithTheReasonAndNothingLandsInTheWorkingFolder)
{
    ASSERT_EQ(RunCommand("touch " + m_Folder.Path("plain-file")).exitCode, 0);
    std::vector<std::pair<std::string, std::string>> cases = {{m_Folder.Path("plain-file/user"), "Not a directory"}};
    // The permission bits stop every user but the superuser.
    if (geteuid() != 0)
    {
        ASSERT_EQ(RunCommand("mkdir -p " + m_Folder.Path("locked") + " && chmod 555 " + m_Folder.Path("locked")).exitCode, 0);
        cases.push_back({m_Folder.Path("locked"), "Permission denied"});
    }
    for (const auto& [user, reason] : cases)
    {
        const ChildRun run = RunCommand(Player(user, "-batchmode -frames 5"));
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_TRUE(Contains(run.output, "The user folder " + user + " cannot be written (" + reason + ")")) << run.output;
        EXPECT_FALSE(Contains(run.output, "Loaded level")) << "refused before the engine starts: " << run.output;
        EXPECT_EQ(RunCommand("ls -A " + m_Folder.Path("work")).output, "") << "nothing in the working folder";
    }
    // A folder that is not there yet is made, parents included.
    const ChildRun made = RunCommand(Player(m_Folder.Path("new/user"), "-batchmode -frames 2"));
    EXPECT_EQ(made.exitCode, 0) << made.output;
    EXPECT_EQ(RunCommand("ls -A " + m_Folder.Path("work")).output, "");
}

// A user folder on a full disk (a small memory file system, filled) is refused as one that cannot be
// written, with the disk's reason; mounting needs the superuser.
TEST_F(UserFolder, OneOnAFullDiskIsRefusedWithTheReason)
{
    const std::string disk = m_Folder.Path("disk");
    ASSERT_EQ(RunCommand("mkdir -p " + disk).exitCode, 0);
    if (geteuid() != 0 || RunCommand("mount -t tmpfs -o size=256k tmpfs " + disk).exitCode != 0)
        GTEST_SKIP() << "no memory file system can be mounted here";
    const std::string user = disk + "/user";
    RunCommand("mkdir -p " + user + " && dd if=/dev/zero of=" + disk + "/fill bs=4k 2>/dev/null");
    const ChildRun full = RunCommand(Player(user, "-batchmode -frames 5"));
    // A disk with room again takes the same folder.
    RunCommand("rm -f " + disk + "/fill");
    const ChildRun roomy = RunCommand(Player(user, "-batchmode -frames 2"));
    RunCommand("umount " + disk);
    EXPECT_EQ(full.exitCode, 1) << full.output;
    EXPECT_TRUE(Contains(full.output, "The user folder " + user + " cannot be written (No space left on device)"))
        << full.output;
    EXPECT_FALSE(Contains(full.output, "Loaded level")) << full.output;
    EXPECT_EQ(roomy.exitCode, 0) << roomy.output;
}

// A second player on a folder that one holds says so and ends with code 1; once the first has gone the
// folder is free again.
TEST_F(UserFolder, ASecondPlayerOnAFolderInUseIsRefused)
{
    const std::string user = m_Folder.Path("user"), data = m_Folder.Path("Data");
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0)
    {
        dup2(output[1], 1);
        dup2(output[1], 2);
        close(output[0]);
        unsetenv("DISPLAY");
        execl(ZANTH_CORLITH, ZANTH_CORLITH, data.c_str(), "-userdata", user.c_str(), "-batchmode", "-frames",
              "100000000", "-logFile", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    // The first holds the folder from before its first level loads.
    std::string text;
    char buffer[4096];
    for (ssize_t count; !Contains(text, "Loaded level") && (count = read(output[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, size_t(count));
    EXPECT_TRUE(Contains(text, "Loaded level")) << text;
    const ChildRun second = RunCommand(Player(user, "-batchmode -frames 2"));
    kill(first, SIGTERM);
    while (read(output[0], buffer, sizeof(buffer)) > 0)
    {
    }
    close(output[0]);
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_TRUE(Contains(second.output, "The user folder " + user + " is in use by another player")) << second.output;
    EXPECT_FALSE(Contains(second.output, "Loaded level")) << second.output;
    const ChildRun after = RunCommand(Player(user, "-batchmode -frames 2"));
    EXPECT_EQ(after.exitCode, 0) << after.output;
}

// A data folder whose parents are missing is made with them; one that cannot be made says why, once.
TEST(DataBuilderFolder, MissingParentsAreMadeAndAFolderThatCannotBeMadeSaysWhy)
{
    TemporaryFolder folder;
    const ChildRun made = RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + folder.Path("a/b/Data"));
    EXPECT_EQ(made.exitCode, 0) << made.output;
    EXPECT_EQ(RunCommand("test -s " + folder.Path("a/b/Data/mainData")).exitCode, 0);

    ASSERT_EQ(RunCommand("touch " + folder.Path("file")).exitCode, 0);
    const ChildRun refused = RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + folder.Path("file/Data"));
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_TRUE(Contains(refused.output, "Could not make the data folder " + folder.Path("file/Data") + ": Not a directory"))
        << refused.output;
    EXPECT_FALSE(Contains(refused.output, "Failed to open file at path")) << refused.output;
}
} // namespace
