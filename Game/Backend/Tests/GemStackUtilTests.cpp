#include "Game/Backend/GemStackTimer.h"
#include "Game/Backend/GemStackUtil.h"
#include "Game/Backend/GemStackWebSocket.h"
#include "Game/Backend/GSRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace
{
// Request ids count local wall-clock ticks: five hours east of UTC reads five hours more.
TEST(GemStackUtil, RequestIdTicksFollowTheLocalZone)
{
    const char* saved = std::getenv("TZ");
    const std::string savedZone = saved ? saved : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    const std::int64_t utc = GSTicks::WallClockSinceYearOne();
    setenv("TZ", "EAST-5", 1);
    tzset();
    const std::int64_t east = GSTicks::WallClockSinceYearOne();
    if (saved)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    const std::int64_t fiveHours = 5LL * 3600 * 10000000;
    EXPECT_GE(east - utc, fiveHours);
    EXPECT_LT(east - utc, fiveHours + 600LL * 10000000) << "within ten minutes of the two readings";
}

TEST(GemStackUtil, HmacMatchesKnownValues)
{
    // RFC 4231 test case 2 ("Jefe"), and the empty key over the empty text.
    EXPECT_EQ(GemStackUtil::MakeHmac("what do ya want for nothing?", "Jefe"),
              "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
    EXPECT_EQ(GemStackUtil::MakeHmac("", ""), "thNnmggU2ex3L5XXeMNfxf8Wl8STcVZTxscSFEKSxa0=");
    // Non-ASCII text is signed as its UTF-8 bytes.
    std::string a = GemStackUtil::MakeHmac("caf\xC3\xA9", "s\xC3\xA9");
    EXPECT_EQ(a.size(), 44u);
    EXPECT_NE(a, GemStackUtil::MakeHmac("cafe", "se"));
}

TEST(GemStackUtil, PercentEncodesEverythingButUnreserved)
{
    EXPECT_EQ(GemStackUtil::PercentEncode("a b&c=d?e/f~g.h-i_j"), "a%20b%26c%3Dd%3Fe%2Ff~g.h-i_j");
    EXPECT_EQ(GemStackUtil::PercentEncode("\xC3\xA9"), "%C3%A9");
}

TEST(GemStackUtil, MasksEveryCredentialValue)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {R"({"authToken":"abc","x":1})", R"({"authToken":"****","x":1})"},
        {R"({"userName":"u","password":"p\"q"})", R"({"userName":"u","password":"****"})"},
        {R"({"a":{"accessToken" : "t"},"accessSecret":5})", R"({"a":{"accessToken" : "****"},"accessSecret":****})"},
        {R"({"hmac":"h","newPassword":"n","oldPassword":"o"})", R"({"hmac":"****","newPassword":"****","oldPassword":"****"})"},
        {R"({"note":"authToken","v":"password"})", R"({"note":"authToken","v":"password"})"},
        {"ws://h/?authToken=abc&deviceId=d", "ws://h/?authToken=****&deviceId=d"},
        {R"({"authToken":"unterminated)", R"({"authToken":"****")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GemStackUtil::MaskCredentials(c.in), c.out) << c.in;
}

struct Counter
{
    std::mutex m;
    std::condition_variable cv;
    int runs = 0;
    bool overlap = false;
    bool inside = false;

    void Run()
    {
        std::unique_lock l(m);
        if (inside)
            overlap = true;
        inside = true;
        ++runs;
        l.unlock();
        cv.notify_all();
        l.lock();
        inside = false;
    }
    bool WaitRuns(int n)
    {
        std::unique_lock l(m);
        return cv.wait_for(l, std::chrono::seconds(20), [&] { return runs >= n; });
    }
};

TEST(GemStackTimer, TriggerRunsOnceEvenAfterStopAndRunsNeverOverlap)
{
    Counter c;
    // A period far beyond the test: only triggers run.
    GemStackTimer timer(1000000, [&] { c.Run(); });
    timer.Trigger();
    ASSERT_TRUE(c.WaitRuns(1));
    timer.Stop();
    timer.Trigger();
    timer.Trigger();
    ASSERT_TRUE(c.WaitRuns(3));
    EXPECT_FALSE(c.overlap);
}

TEST(GemStackTimer, PeriodicRunsComeAndAFailingRunDoesNotStopThem)
{
    Counter c;
    GemStackTimer timer(1, [&] {
        c.Run();
        throw std::runtime_error("run failed");
    });
    EXPECT_TRUE(c.WaitRuns(3));
}

TEST(GemStackWebSocket, StateBeforeOpenIsNoneAndSendOnAClosedSocketRaisesTheError)
{
    std::string error;
    GemStackWebSocket ws("ws://127.0.0.1:1/", nullptr, nullptr, nullptr, [&](const std::string& e) { error = e; });
    EXPECT_EQ(ws.State(), GemStackWebSocketState::None);
    ws.Send("x");
    EXPECT_FALSE(error.empty());
    ws.Close(); // never throws, does nothing here
}
} // namespace
