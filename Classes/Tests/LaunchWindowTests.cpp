// The game's first seconds in a window, read back from the window under Xvfb: the first picture the window
// shows is the launch picture, and from it to the game's first screen no frame the window shows is black,
// whether the server answers, is not there at all, or takes the connection and never answers; while the
// login waits the loading indicator turns over the launch picture.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Tools/BackendServer/BackendServer.h"
#include "Tools/BackendServer/GameEvents.h"

// Last: Xlib defines short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A window gone between the look-up and the read is no fault of the player.
int IgnoreXErrors(::Display*, XErrorEvent*) { return 0; }

enum class Look
{
    kNone,      // no "Corlith" window on screen
    kOneColour, // black, or any one colour
    kPicture,
};

// Whether the loading indicator's dots (exact greys, which the launch picture has none of) show around
// the middle of the window's picture.
bool ShowsIndicator(XImage* image, int width, int height)
{
    for (int py = height / 2 - 20; py <= height / 2 + 20; ++py)
        for (int px = width / 2 - 20; px <= width / 2 + 20; ++px)
        {
            if (px < 0 || py < 0 || px >= width || py >= height)
                continue;
            const unsigned long pixel = XGetPixel(image, px, py);
            const unsigned long r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
            if (r == g && g == b && r >= 80)
                return true;
        }
    return false;
}

Look LookAtCorlithWindow(::Display* x, bool* indicator = nullptr)
{
    Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
    unsigned count = 0;
    Look look = Look::kNone;
    if (!XQueryTree(x, root, &root, &parent, &children, &count))
        return look;
    for (unsigned i = 0; i < count && look == Look::kNone; ++i)
    {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(x, children[i], &name) && name != nullptr && std::string(name) == "Corlith" &&
            XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable)
            if (XImage* image = XGetImage(x, children[i], 0, 0, unsigned(attributes.width),
                                          unsigned(attributes.height), AllPlanes, ZPixmap))
            {
                look = Look::kOneColour;
                const unsigned long first = XGetPixel(image, 0, 0) & 0xffffff;
                for (int py = 0; py < attributes.height && look == Look::kOneColour; ++py)
                    for (int px = 0; px < attributes.width; ++px)
                        if ((XGetPixel(image, px, py) & 0xffffff) != first)
                        {
                            look = Look::kPicture;
                            break;
                        }
                if (indicator != nullptr)
                    *indicator = look == Look::kPicture && ShowsIndicator(image, attributes.width, attributes.height);
                XDestroyImage(image);
            }
        if (name != nullptr)
            XFree(name);
    }
    if (children != nullptr)
        XFree(children);
    return look;
}

// A loopback port nobody listens on.
uint16_t ClosedPort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// A server that takes connections (the system's backlog completes them) and never says a word.
struct SilentServer
{
    SilentServer()
    {
        socketFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(socketFd, 16);
        getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~SilentServer() { close(socketFd); }
    int socketFd = -1;
    uint16_t port = 0;
};

struct Watched
{
    std::string output;
    int exitCode = -1;
    bool sawLaunch = false;   // a picture before any frame of one colour
    int oneColourAfter = 0;   // samples of one colour after the launch picture
    int oneColourBefore = 0;  // samples of one colour before it
    bool lastHadIndicator = false; // the last picture seen showed the loading indicator
    int samples = 0;
};

class LaunchWindow : public ::testing::Test
{
protected:
    // The game's data naming the server at url, laid out as it ships (the launch pictures beside Data).
    void LayOut(const std::string& url, uint16_t analyticsPort)
    {
        const std::string app = m_Folder.Path("app");
        const ChildRun built = RunCommand("mkdir -p " + app + " && cp " + ZANTH_CORLITH + " " + app +
                                          "/corlith && ZANTH_BACKEND_API_KEY=local ZANTH_BACKEND_SECRET=launch-secret "
                                          "ZANTH_BACKEND_URL='" + url + "' ZANTH_ANALYTICS_PORT=" +
                                          std::to_string(analyticsPort) + " " + ZANTH_DATABUILDER + " " + app + "/Data");
        ASSERT_EQ(built.exitCode, 0) << built.output;
    }

    // Runs the player in the display's window and looks at the window until the player ends.
    Watched Watch(const std::string& display, const std::string& switches)
    {
        Watched watched;
        const std::string log = m_Folder.Path("run.log");
        const pid_t child = fork();
        if (child == 0)
        {
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(out, 2);
            setenv("DISPLAY", display.c_str(), 1);
            const std::string command = m_Folder.Path("app/corlith") + " " + m_Folder.Path("app/Data") + " -userdata " +
                                        m_Folder.Path("user") + " -width 240 -height 180 " + switches;
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ::Display* x = XOpenDisplay(display.c_str());
        EXPECT_NE(x, nullptr);
        XSetErrorHandler(&IgnoreXErrors);
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0)
        {
            if (x != nullptr)
            {
                bool indicator = false;
                const Look look = LookAtCorlithWindow(x, &indicator);
                watched.samples += look != Look::kNone;
                if (look == Look::kPicture)
                {
                    watched.sawLaunch = true;
                    watched.lastHadIndicator = indicator;
                }
                else if (look == Look::kOneColour)
                    ++(watched.sawLaunch ? watched.oneColourAfter : watched.oneColourBefore);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        if (x != nullptr)
            XCloseDisplay(x);
        watched.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        watched.output = RunCommand("cat " + log).output;
        return watched;
    }

    TemporaryFolder m_Folder;
};

TEST_F(LaunchWindow, NoFrameIsBlackFromTheLaunchPictureToTheFirstScreenWithAServerWithoutOneAndWithASilentOne)
{
    XServer xserver;
    if (!xserver.Installed())
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(xserver.Display().empty()) << "Xvfb did not start";

    {
        SCOPED_TRACE("a server that answers");
        Zanth::BackendServer::Options options;
        options.secret = "launch-secret";
        options.databaseFile = m_Folder.Path("backend.sqlite");
        options.log = [](const std::string&) {};
        Zanth::BackendServer server(std::move(options));
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        Zanth::GameServer::Install(server, {});
        LayOut(server.Url() + "{key}", server.FilePort());
        const Watched run = Watch(xserver.Display(), "-frames 900 -captureFramerate 30 -untilLevel CharacterSelect");
        server.Stop();
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Contains(run.output, "Level CharacterSelect was shown")) << run.output;
        EXPECT_TRUE(run.sawLaunch) << run.samples << " samples";
        EXPECT_EQ(run.oneColourAfter, 0) << "of " << run.samples << " samples\n" << run.output;
        EXPECT_EQ(run.oneColourBefore, 0) << "the window showed one colour before the launch picture";
    }
    {
        // A refused connection is known at once: the login's answer comes long before its time-out.
        SCOPED_TRACE("no server");
        LayOut("ws://127.0.0.1:" + std::to_string(ClosedPort()) + "/{key}", ClosedPort());
        const Watched run = Watch(xserver.Display(), "-frames 150 -captureFramerate 30");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Contains(run.output, "The login failed.")) << run.output;
        EXPECT_TRUE(run.sawLaunch) << run.samples << " samples";
        EXPECT_EQ(run.oneColourAfter, 0) << "of " << run.samples << " samples\n" << run.output;
    }
    {
        SCOPED_TRACE("a server that never answers");
        SilentServer silent;
        LayOut("ws://127.0.0.1:" + std::to_string(silent.port) + "/{key}", ClosedPort());
        const Watched run = Watch(xserver.Display(), "-frames 150 -captureFramerate 30");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_FALSE(Contains(run.output, "The login failed.")) << "its time-out has not passed: " << run.output;
        EXPECT_TRUE(run.sawLaunch) << run.samples << " samples";
        EXPECT_EQ(run.oneColourAfter, 0) << "of " << run.samples << " samples\n" << run.output;
        EXPECT_EQ(run.oneColourBefore, 0) << "the window showed one colour before the launch picture";
        // The wait is shown as one: the indicator turns over the launch picture while the login waits.
        EXPECT_TRUE(run.lastHadIndicator) << run.output;
    }
}
} // namespace
