#include "Game/Backend/GS.h"
#include "Game/Backend/GSTypedResponse.h"
#include "Game/Backend/GemStackConsole.h"
#include "Game/Backend/GemStackPlatform.h"
#include "Game/Backend/GemStackSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

namespace
{
// The settings a test's function gives.
class SettingsFromFunction : public IGemStackSettingsLoader
{
public:
    // Must be set before Load runs, since calling an empty std::function throws.
    std::function<std::shared_ptr<GemStackSettings>(const std::string&)> load;

    std::shared_ptr<GemStackSettings> Load(const std::string& name) override { return load(name); }
};

void LoadSettingsWith(std::function<std::shared_ptr<GemStackSettings>(const std::string&)> load)
{
    // Static because the address registered below has to stay valid after this function returns. A
    // later call swaps the function inside the same object.
    static SettingsFromFunction loader;
    loader.load = std::move(load);
    SetIGemStackSettingsLoader(&loader);
}

// The callbacks from Services capture this object's address, so it must neither move nor be
// destroyed while a platform still uses them. As a fixture member it outlives the platform that a
// test body creates locally.
struct FakeEngine
{
    std::vector<std::string> log;
    std::map<std::string, std::string> prefs;
    std::map<std::string, std::string> keychain;
    int credentialWrites = 0;

    GemStackPlatformServices Services()
    {
        GemStackPlatformServices s;
        s.deviceType = "Desktop";
        s.deviceUniqueIdentifier = "dev-1";
        s.platformName = "LinuxPlayer";
        s.log = [this](const std::string& l) { log.push_back(l); };
        // A missing key reads as an empty string and is not inserted, whereas the credential store
        // below reports a missing key as nullopt.
        s.prefsGetString = [this](const std::string& k) { return prefs.count(k) ? prefs[k] : std::string(); };
        s.prefsSetString = [this](const std::string& k, const std::string& v) { prefs[k] = v; };
        s.credentialRead = [this](const std::string& k) -> std::optional<std::string> {
            if (!keychain.count(k))
                return std::nullopt;
            return keychain[k];
        };
        s.credentialWrite = [this](const std::string& k, const std::string& v) {
            keychain[k] = v;
            ++credentialWrites;
        };
        return s;
    }
};

class GemStackPlatformTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        GS::ShutDown();
        SetIGemStackSettingsLoader(nullptr);
    }
    void WithSettings(bool preview, std::string key, bool debug = true)
    {
        // Captures by value: the loader calls this later, from Start, when the parameters of
        // WithSettings are gone.
        LoadSettingsWith([=](const std::string& name) {
            EXPECT_EQ(name, GemStackSettings::gemstackSettingsAssetName);
            auto s = std::make_shared<GemStackSettings>();
            s->previewBuild = preview;
            s->apiKey = key;
            s->apiSecret = "s3cret";
            s->debugBuild = debug;
            return s;
        });
    }
    FakeEngine engine;
};

TEST_F(GemStackPlatformTest, WithoutASettingsAssetItReportsAndDoesNotConnect)
{
    LoadSettingsWith([](const std::string&) { return nullptr; });
    GemStackPlatform p(engine.Services());
    EXPECT_FALSE(p.Start());
    EXPECT_EQ(GS::Instance(), nullptr);
    ASSERT_FALSE(engine.log.empty());
    EXPECT_NE(engine.log.back().find("not connected"), std::string::npos);
    EXPECT_TRUE(p.get_ServiceUrl().empty());
}

TEST_F(GemStackPlatformTest, StartTakesTheDeviceTheSettingsAndMovesAnOldTokenIntoTheProtectedStore)
{
    WithSettings(false, "K");
    // The token is placed in the plain preferences while the keychain is empty. Start has to copy
    // it to the keychain and blank the old entry, so that the token does not remain in both
    // places.
    engine.prefs[GemStackPlatform::PLAYER_PREF_KEY] = "old-token";
    GemStackPlatform p(engine.Services());
    ASSERT_TRUE(p.Start());
    EXPECT_EQ(p.get_AuthToken(), "old-token");
    EXPECT_EQ(engine.keychain[GemStackPlatform::PLAYER_PREF_KEY], "old-token");
    EXPECT_EQ(engine.prefs[GemStackPlatform::PLAYER_PREF_KEY], "");
    EXPECT_EQ(p.get_ServiceUrl(), "wss://live.backend.corlith.invalid/ws/K");
    EXPECT_EQ(p.get_GemStackSecret(), "s3cret");
    EXPECT_EQ(p.get_DeviceId(), "dev-1");
    EXPECT_EQ(p.get_DeviceOS(), GemStackPlatform::deviceOSText);
    EXPECT_EQ(p.get_SDK(), "");
    EXPECT_EQ(p.get_RequestTimeoutSeconds(), 20);
    EXPECT_NE(GS::Instance(), nullptr);
    p.OnDestroy();
    EXPECT_EQ(GS::Instance(), nullptr);
}

// Each write of the store waits for the disk: the stored token read back at the start, and the same
// token again from the handshake, write nothing; a new one is written once.
TEST_F(GemStackPlatformTest, OnlyANewTokenIsWrittenToTheProtectedStore)
{
    WithSettings(false, "K");
    engine.keychain[GemStackPlatform::PLAYER_PREF_KEY] = "stored-token";
    GemStackPlatform p(engine.Services());
    ASSERT_TRUE(p.Start());
    EXPECT_EQ(p.get_AuthToken(), "stored-token");
    p.set_AuthToken("stored-token");
    EXPECT_EQ(engine.credentialWrites, 0);
    p.set_AuthToken("new-token");
    p.set_AuthToken("new-token");
    EXPECT_EQ(engine.credentialWrites, 1);
    EXPECT_EQ(engine.keychain[GemStackPlatform::PLAYER_PREF_KEY], "new-token");
    p.OnDestroy();
}

TEST_F(GemStackPlatformTest, FirstStartHasTheEmptyTokenAndThePreviewAddress)
{
    // A default settings object already points at the preview address; the live one needs
    // previewBuild set to false.
    GemStackSettings s;
    s.apiKey = "K";
    EXPECT_EQ(s.ServiceUrl(), "wss://preview.backend.corlith.invalid/ws/K");
    WithSettings(true, "K");
    GemStackPlatform p(engine.Services());
    ASSERT_TRUE(p.Start());
    EXPECT_EQ(p.get_AuthToken(), "");
}

TEST_F(GemStackPlatformTest, PostedActionsRunOnceInOrderInTheFrameAfterTheyArriveAndAFailingOneDoesNotDropTheBatch)
{
    GemStackPlatform p(engine.Services());
    std::vector<int> ran;
    std::vector<std::thread> threads;
    std::mutex m;
    // Each value encodes its poster: t * 1000 + i, so 2057 is action 57 of thread 2. The actions
    // themselves run in Update on this thread, which is why ran is filled without a lock.
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i)
                p.ExecuteOnMainThread([&ran, t, i] { ran.push_back(t * 1000 + i); });
        });
    // Joining first guarantees that all 300 actions are queued ahead of the throwing one and of
    // the frame start.
    for (auto& t : threads)
        t.join();
    p.ExecuteOnMainThread([] { throw std::runtime_error("boom"); });
    // The inner action is posted while Update is running, so it belongs to a later frame and lands
    // behind -3, which was posted before Update.
    p.ExecuteOnMainThread([&] {
        ran.push_back(-1);
        p.ExecuteOnMainThread([&] { ran.push_back(-2); });
    });
    p.BeginFrame();
    // Posted after the frame began: an answer the server gave quickly still waits for the next frame.
    p.ExecuteOnMainThread([&] { ran.push_back(-3); });
    p.Update();
    // 300 from the threads plus the -1; the throwing action adds nothing, and -2 and -3 are still
    // waiting.
    ASSERT_EQ(ran.size(), 301u);
    EXPECT_EQ(ran.back(), -1);
    for (int t = 0; t < 3; ++t)
    {
        // Starts below the first index, 0. Strictly rising values ending at 99 allow at most 100
        // per thread, so with 300 in total none is lost or doubled.
        int last = -1;
        for (int v : ran)
            if (v >= 0 && v / 1000 == t)
            {
                EXPECT_GT(v % 1000, last);
                last = v % 1000;
            }
        EXPECT_EQ(last, 99);
    }
    EXPECT_NE(engine.log.back().find("boom"), std::string::npos);
    p.BeginFrame();
    p.Update();
    ASSERT_EQ(ran.size(), 303u);
    EXPECT_EQ(ran[301], -3);
    EXPECT_EQ(ran[302], -2);
    // A frame whose update did not run keeps its actions, ahead of the next frame's.
    p.ExecuteOnMainThread([&] { ran.push_back(-4); });
    // This frame takes -4 but gets no Update; the second BeginFrame must append -5 to that batch
    // instead of replacing it.
    p.BeginFrame();
    p.ExecuteOnMainThread([&] { ran.push_back(-5); });
    p.BeginFrame();
    p.Update();
    ASSERT_EQ(ran.size(), 305u);
    EXPECT_EQ(ran[303], -4);
    EXPECT_EQ(ran[304], -5);
}

TEST_F(GemStackPlatformTest, TraceLinesAreMaskedCutAndOnlyWrittenWithTheDebugSwitch)
{
    std::string prefix = GemStackPlatform::debugPrefix, mark = GemStackPlatform::truncationMark;
    EXPECT_EQ(GemStackPlatform::TraceLine(std::string(1499, 'a')), prefix + std::string(1499, 'a'));
    // The mark appears from exactly 1500 units on, even though nothing is cut at that length; 1499
    // units pass unmarked.
    EXPECT_EQ(GemStackPlatform::TraceLine(std::string(1500, 'a')), prefix + std::string(1500, 'a') + mark);
    EXPECT_EQ(GemStackPlatform::TraceLine(std::string(4000, 'a')), prefix + std::string(1500, 'a') + mark);
    // Units are UTF-16: a character outside the basic plane counts two and is never split.
    std::string astral = "\xF0\x9F\x98\x80";
    // Four UTF-8 bytes but two UTF-16 units, making 1501 in total. A cut at 1500 would fall inside
    // the pair, so the whole character goes and 1499 letters remain.
    std::string text = std::string(1499, 'a') + astral;
    EXPECT_EQ(GemStackPlatform::TraceLine(text), prefix + std::string(1499, 'a') + mark);
    EXPECT_EQ(GemStackPlatform::TraceLine(R"({"authToken":"tok","password":"pw"})"),
              prefix + R"({"authToken":"****","password":"****"})");

    GemStackPlatform p(engine.Services());
    p.DebugMsg("quiet");
    EXPECT_TRUE(engine.log.empty());
    p.ExtraDebug = true;
    p.DebugMsg(R"({"type":"HandshakeChallenge","authToken":"tok"})");
    ASSERT_EQ(engine.log.size(), 1u);
    EXPECT_EQ(engine.log[0].find("tok\""), std::string::npos);
}

TEST_F(GemStackPlatformTest, PauseAndResumeReachTheSession)
{
    WithSettings(true, "K");
    GemStackPlatform p(engine.Services());
    ASSERT_TRUE(p.Start());
    // Pausing makes the session unavailable but keeps the instance, unlike OnDestroy, which
    // removes it.
    p.OnApplicationPause(true);
    EXPECT_FALSE(GS::Available());
    EXPECT_NE(GS::Instance(), nullptr);
    p.OnApplicationPause(false);
    EXPECT_NE(GS::Instance(), nullptr);
    p.OnDestroy();
}

// Records what the console draws and acts as a user who clicks the button whose caption equals
// press. While press is empty, no captioned button is clicked.
struct RecordingGui : IConsoleGui
{
    std::vector<std::string> drawn;
    std::string press;
    void Label(const std::string& t, int, int) override { drawn.push_back("label:" + t); }
    bool Button(const std::string& c, int, int) override
    {
        drawn.push_back("button:" + c);
        return c == press;
    }
    std::string TextField(const std::string& t, int, int) override { return t; }
    void BeginHorizontal() override {}
    void EndHorizontal() override {}
    void TextArea(int, int, int, int, const std::string& t) override { drawn.push_back("area:" + t); }
};

TEST(GemStackConsole, KeepsThe31NewestLinesNewestFirstAndClears)
{
    GemStackConsole console;
    for (int i = 0; i < 40; ++i)
        console.HandleLog("line " + std::to_string(i));
    std::string log = console.Log();
    EXPECT_EQ(log.rfind("line 39\n", 0), 0u);
    EXPECT_NE(log.find("line 9\n"), std::string::npos);
    EXPECT_EQ(log.find("line 8\n"), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 31);
    RecordingGui gui;
    gui.press = "Clear log";
    console.OnGUI(gui, 1024, 768);
    EXPECT_EQ(console.Log(), "");
    console.HandleLog("fresh");
    EXPECT_EQ(console.Log(), "fresh\n");
}

TEST(GemStackConsole, MasksCredentialsAndListsPushedMessages)
{
    GemStackConsole console;
    console.HandleLog(R"(JSON: {"authToken":"secret-token","userId":"u"})");
    EXPECT_EQ(console.Log().find("secret-token"), std::string::npos);
    // The pushed message goes in front of the earlier JSON line, hence the prefix test on the
    // whole log.
    console.HandleGemStackMessageReceived(GSMessage(GSObject::FromJson(R"({"type":"XMessage","a":1})")));
    EXPECT_EQ(console.Log().rfind(R"(Message: {"type":"XMessage","a":1})", 0), 0u);
}

TEST(GemStackConsole, OffersReconnectWhileTheSessionIsNotAvailable)
{
    GemStackConsole console;
    RecordingGui gui;
    console.OnGUI(gui, 1024, 768);
    auto has = [&](const std::string& s) { return std::find(gui.drawn.begin(), gui.drawn.end(), s) != gui.drawn.end(); };
    EXPECT_TRUE(has("label:Not available"));
    EXPECT_TRUE(has("button:Reconnect"));
    EXPECT_FALSE(has("button:Disconnect"));
}

TEST(GemStackConsole, TestLoginWithoutAnAccountInTheSettingsSendsNothing)
{
    // The settings object exists but holds no account, which is a different case from a loader
    // that returns null.
    LoadSettingsWith([](const std::string&) { return std::make_shared<GemStackSettings>(); });
    GemStackConsole console;
    std::vector<std::string> lines;
    console.engineLog = [&](const std::string& l) { lines.push_back(l); };
    console.TestLogin();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no test account"), std::string::npos);
    // A plain TEST has no fixture TearDown, so the process-wide loader is reset here.
    SetIGemStackSettingsLoader(nullptr);
}
} // namespace
