/*
 * Checks the statistics report from its text helpers up to the HTTP request that reaches a server.
 * The first two tests compare pure string and number results. The last one goes through
 * SendHardwareStatistics with a local endpoint, where three pieces of state decide the outcome:
 * the command line, the player settings and the "StatsDone" preference. StatisticsSetup prepares
 * that state and restores it, and its holder keeps the download between sends, so an unchanged
 * pointer shows that no new download began.
 */
#include <gtest/gtest.h>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/CommandLine.h"
#include "Foundation/Utilities/PlatformServices.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/PlatformLayer/HardwareStatistics.h"
#include "Runtime/PlatformLayer/Tests/LoopbackHttpServer.h"
#include "Runtime/PlatformLayer/Tests/PlatformTestEnvironment.h"
#include "Runtime/PlatformLayer/WWWConnection.h"
#include "Runtime/Player/PlayerSettings.h"

TEST(HardwareStatistics, EscapingShorteningFlagsAndTheDigest)
{
    // A space becomes "+", so a real plus sign has to become "%2b" to stay distinct. Hex digits
    // are lower case, and text outside ASCII is escaped byte by byte: the two bytes C3 A9 give
    // "%c3%a9".
    const struct
    {
        const char* raw;
        const char* escaped;
    } rows[] = {{"Linux 6.1", "Linux+6.1"},
                {"a/b:c", "a%2fb%3ac"},
                {"@&;:<>=?\"'/\\!#%+", "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b"},
                {"caf\xC3\xA9\t~", "caf%c3%a9%09~"},
                {"plain-text_1.0", "plain-text_1.0"}};
    for (const auto& row : rows)
        EXPECT_EQ(row.escaped, EscapeFormValue(row.raw)) << row.raw;

    // The driver text is cut off together with the space before it. Where it starts the version,
    // cutting would leave nothing useful, so the version stays whole.
    EXPECT_EQ("OpenGL ES 3.2", ShortenGfxVersion("OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6"));
    EXPECT_EQ("Mesa 22 first", ShortenGfxVersion("Mesa 22 first", "Mesa 22")); // the driver begins it
    EXPECT_EQ("OpenGL ES 3.2", ShortenGfxVersion("OpenGL ES 3.2", "n/a"));
    EXPECT_EQ((1u << 6) | (1u << 7) | (1u << 11) | (1u << 30) | (1u << 25), HardwareStatisticsFlags(false, true));
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", MD5Hex(""));
}

TEST(HardwareStatistics, TheBodyHasEighteenEscapedFieldsAndOnlyAHashOfTheDeviceIdentifier)
{
    HardwareStatisticsValues v;
    v.os = "Linux 6.1";
    v.cpu = "x86_64";
    v.gfxName = "llvmpipe (LLVM 15)";
    v.gfxVendor = "Mesa";
    v.gfxVersion = "OpenGL ES 3.2";
    v.gfxDriver = "Mesa 22.3.6";
    v.cpuCount = 8;
    v.ramMB = 16000;
    v.vramMB = 512;
    v.screenWidth = 640;
    v.screenHeight = 480;
    v.platform = 8;
    v.flags = 7;
    // A marker that is easy to search for: if the raw identifier got into the body anywhere, the
    // search for "SECRET" below would find it.
    v.vendorId = "SECRET-DEVICE";
    v.appId = "com.corlith.game";
    v.model = "PC 1/2";
    v.zanth = "1.0.0f1";
    v.build = "2.0 beta";
    const std::string body = BuildHardwareStatisticsBody(v);
    EXPECT_EQ(std::string::npos, body.find("SECRET"));
    // Plain fields are escaped, but both digests are taken over the raw values: "Linux 6.1" enters
    // the hash with its space. The hash covers the identifier, os, cpu and the graphics name,
    // vendor and version, in that order and without separators; uuid covers the identifier alone.
    const std::string expected =
        "os=Linux+6.1&cpu=x86_64&gfxname=llvmpipe+(LLVM+15)&gfxvendor=Mesa&gfxversion=OpenGL+ES+3.2"
        "&gfxdriver=Mesa+22.3.6&cpucount=8&ram=16000&vram=512&screen=640+x+480&platform=8&flags=7&hash=" +
        MD5Hex("zK4#vQ9!pL2@xW7$mN5%tR8&cY3*SECRET-DEVICELinux 6.1x86_64llvmpipe (LLVM 15)MesaOpenGL ES 3.2") +
        "&appId=com.corlith.game&uuid=" + MD5Hex("zK4#vQ9!pL2@xW7$mN5%tR8&cY3*SECRET-DEVICE") +
        "&model=PC+1%2f2&zanth=1.0.0f1&build=2.0+beta";
    EXPECT_EQ(expected, body);
}

namespace
{
// Owns the process-wide state that a send depends on. Declare it first in a test, so that it is
// destroyed last and restores the endpoint after everything else has gone.
struct StatisticsSetup
{
    StatisticsSetup()
    {
        StartPlatformEngineForTests();
        settings = static_cast<PlayerSettings*>(
            Object::Produce(ClassID(PlayerSettings), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
        PlayerPrefs::DeleteAll();
        SetupArgv(1, kInteractive);
    }
    ~StatisticsSetup()
    {
        SetHardwareStatisticsEndpoint(endpoint.c_str());
        ReleaseHardwareStatisticsDownload(holder);
        // The context lets go of the settings before they are destroyed, so it never holds a
        // pointer to a dead object.
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
        Object::DestroyObject(settings);
        PlayerPrefs::DeleteAll();
        SetupArgv(1, kInteractive);
    }
    static constexpr const char* kInteractive[] = {"zanth_platformlayer_tests"};
    PlayerSettings* settings = nullptr;
    WWW* holder = nullptr;
    // Read by the member initialiser, before a test can set its own endpoint; the destructor puts
    // this value back.
    std::string endpoint = GetHardwareStatisticsEndpoint();
};
} // namespace

TEST(HardwareStatistics, SentOnceToTheEndpointAndNeverInBatchModeOrWhenTurnedOff)
{
    StatisticsSetup setup;
    LoopbackHttpServer server([](const LoopbackRequest&) { return std::vector<std::string>{HttpResponse(200, "OK", "")}; });
    SetHardwareStatisticsEndpoint(server.Url("/HWStats.cgi").c_str());
    SendHardwareStatistics(setup.holder);
    ASSERT_NE(nullptr, setup.holder);
    // The preference is already written when the send returns, before the answer has been waited
    // for.
    EXPECT_EQ("yes", std::string(PlayerPrefs::GetString("StatsDone").c_str()));
    // The transfer advances only while it is pumped here. The limit of 600 rounds keeps a stuck
    // transfer from hanging the test.
    for (int polls = 0; polls < 600 && !setup.holder->IsDone(); ++polls)
        CurlWWW::WaitAndPump(50);
    WWW* first = setup.holder;
    SendHardwareStatistics(setup.holder); // a second start: "StatsDone" holds
    EXPECT_EQ(first, setup.holder);

    std::vector<LoopbackRequest> requests = server.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    EXPECT_EQ("/HWStats.cgi", requests[0].target);
    EXPECT_EQ("application/x-www-form-urlencoded", requests[0].headers["content-type"]);
    // The body is built a second time from freshly gathered values, so this holds only while
    // gathering gives the same values on both calls.
    EXPECT_EQ(BuildHardwareStatisticsBody(GatherHardwareStatistics()), requests[0].body);

    // Batch mode, or the setting off: nothing sent, "StatsDone" not written.
    PlayerPrefs::DeleteAll();
    const char* batch[] = {"zanth_platformlayer_tests", "-batchmode"};
    SetupArgv(2, batch);
    SendHardwareStatistics(setup.holder);
    // Back to the interactive command line first, so that the next refusal can come only from the
    // setting.
    SetupArgv(1, StatisticsSetup::kInteractive);
    setup.settings->enableHWStatistics = false;
    SendHardwareStatistics(setup.holder);
    EXPECT_FALSE(PlayerPrefs::HasKey("StatsDone"));
    EXPECT_EQ(first, setup.holder);

    // A plain-HTTP endpoint off the loopback host is refused; the attempt still counts.
    setup.settings->enableHWStatistics = true;
    // "StatsDone" is still absent at this point, so the send gets as far as checking the address.
    SetHardwareStatisticsEndpoint("http://stats.example.com/HWStats.cgi");
    LogCapture log;
    SendHardwareStatistics(setup.holder);
    EXPECT_TRUE(log.Contains("not a TLS address"));
    EXPECT_EQ(first, setup.holder);
    EXPECT_EQ("yes", std::string(PlayerPrefs::GetString("StatsDone").c_str()));
    EXPECT_EQ(1u, server.Requests().size());
}
