/*
 * Drives the upload loop by hand, without a network or real waiting. The fake producer holds a
 * number of waiting events, the fake rest records requests, and each MoveNext on the dispatch task
 * is one wake-up. A request stays unanswered until the test calls RestResultCallback through
 * Answer, so a test decides when and how each upload ends. The dispatcher works on the fixture's
 * own configuration, producer and account, which tests change between steps. The last two tests
 * leave the dispatcher aside and check status lines, request headers and coroutine states.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Game/Wire/AnalyticsWire.h"
#include "ScriptApi/Analytics/DataDispatcher.h"
#include "ScriptApi/Analytics/EventStore.h"
#include "ScriptApi/Analytics/SessionConfig.h"
#include "ScriptApi/Analytics/Tests/AnalyticsTestSupport.h"
#include "ScriptApi/Analytics/Transport.h"

namespace AnalyticsDispatcherTests
{
using namespace ZanthEngine::Analytics;
namespace Texts = ZanthEngine::Analytics::Texts;

// Events are only a number here. Handing out a block leaves the number alone and only
// OnDataBlockConsumed lowers it, so a failed upload can be seen to keep its events.
class FakeProducer : public IDataProducer
{
public:
    int64_t waiting = 0;
    bool waitForGroup = true;
    int consumed = 0;

    int64_t GetTotalNumbOfEvents() override { return waiting; }
    bool ShouldWaitForGroupedData() override { return waitForGroup; }
    std::optional<std::string> GetDataBlock(int64_t requested, int32_t& count, int32_t& high) override
    {
        // The block never holds more than is waiting: a request for 30 with 4 waiting gives 4 and
        // the body {"block":4}, so a test can read the block's size from the request.
        count = int32_t(std::min(requested, waiting));
        high = 0;
        return "{\"block\":" + std::to_string(count) + "}";
    }
    void OnDataBlockConsumed(int32_t count, int32_t) override
    {
        waiting -= count;
        consumed += count;
    }
};

// Stores a copy of each request and answers none, so a block counts as in flight until the test
// reports a result.
class FakeRest : public IRest
{
public:
    std::vector<RestParams> sent;
    void Execute(const RestParams& parameters) override { sent.push_back(parameters); }
};

// Supplies only raw parts; get_statusCode and GetHeader are inherited, so they run their real code
// on these headers.
class FakeAnswer : public BaseWWW
{
public:
    // nullopt means the upload succeeded, any text that it failed.
    std::optional<std::string> error;
    HeaderList headers;
    std::optional<std::string> get_bytes() override { return std::string("{}"); }
    std::optional<std::string> get_error() override { return error; }
    HeaderList get_responseHeaders() override { return headers; }
    System::Object* get_WWW() override { return nullptr; }
};

class AnalyticsDispatcher : public ::testing::Test
{
protected:
    // m_Config is built from m_Store. The order of the member declarations below, not of this
    // list, makes sure the store exists first.
    AnalyticsDispatcher() : m_Store(AnalyticsTesting::TemporaryFolder("dispatcher").string()), m_Config("LinuxPlayer", m_Store, "config")
    {
        EpochTime::SetClock(&AnalyticsTesting::FakeClock);
    }
    // Runs before the members are destroyed, so the store can still name its folder.
    ~AnalyticsDispatcher() override { std::filesystem::remove_all(m_Store.GetCachePath()); }

    // allow is the upload permission the dispatcher starts with. The first step only enters the
    // loop's initial wait, so each later Wake matches one pass that may send.
    std::unique_ptr<DataDispatcher> Make(bool allow)
    {
        auto dispatcher = std::make_unique<DataDispatcher>(m_Wrapper, m_Wrapper, m_Coroutines, m_Config, m_Producer, m_Rest, allow);
        dispatcher->Start();
        // An ASSERT cannot be used here because it returns nothing from the function, while Make
        // has to return the dispatcher.
        EXPECT_TRUE(dispatcher->get_DispatchTask()->MoveNext()) << "the first step waits";
        return dispatcher;
    }
    // One wake-up of the loop.
    void Wake(DataDispatcher& dispatcher) { ASSERT_TRUE(dispatcher.get_DispatchTask()->MoveNext()); }
    void Answer(DataDispatcher& dispatcher, std::optional<std::string> error)
    {
        FakeAnswer answer;
        answer.error = std::move(error);
        dispatcher.RestResultCallback(answer);
    }

    AnalyticsTesting::TestWrapper m_Wrapper;
    CoroutineManager m_Coroutines;
    FileStore m_Store;
    SessionConfig m_Config;
    FakeProducer m_Producer;
    FakeRest m_Rest;
    // Tests start with an account in place, since uploads wait without one.
    AnalyticsTesting::InstalledAccount m_Account{UploadAccount{"player-7", "key-7"}};
};

TEST_F(AnalyticsDispatcher, RequestSizeFollowsTheGroupingLimits)
{
    std::unique_ptr<DataDispatcher> dispatcher = Make(true);
    const struct
    {
        int64_t waiting;
        int64_t requestNumb;
        bool waitForGroup;
        int64_t expected;
    } rows[] = {
        {35, 1, true, 30}, // a block holds at most maxNumbOfEventInGroup
        {30, 1, true, 30},
        {7, 1, true, 7},
        {0, 1, true, 0},
        {3, 10, false, 3}, // a high-priority session does not wait for a group
        {3, 10, true, 0},  // waits one more wake-up
    };
    for (const auto& row : rows)
    {
        // Changed after the dispatcher was built, which works because the size is computed from
        // the live configuration on each call.
        m_Config.m_RequestNumbOfEvents = row.requestNumb;
        m_Producer.waitForGroup = row.waitForGroup;
        // The call has a side effect: a group that is held back raises the grouping counter, as
        // the next test shows. The row that waits comes last, so no other row runs with a raised
        // counter.
        EXPECT_EQ(dispatcher->CalculateRequestSize(row.waiting), row.expected) << row.waiting << " waiting";
    }
}

TEST_F(AnalyticsDispatcher, ASmallGroupWaitsTwoCountsAWakeUpUntilTheGroupingTimeOut)
{
    // Three events against a wanted ten make the group too small to go at once.
    m_Config.m_RequestNumbOfEvents = 10;
    m_Producer.waiting = 3;
    std::unique_ptr<DataDispatcher> dispatcher = Make(true);
    // A held-back pass drops the flag, so the loop needs a new DispatchNow before each pass that
    // should count.
    dispatcher->DispatchNow();
    Wake(*dispatcher);
    EXPECT_TRUE(m_Rest.sent.empty());
    EXPECT_EQ(dispatcher->get_TimeoutForGrouping(), 2) << "the wake-up computes the size twice";
    EXPECT_FALSE(dispatcher->get_DispatchNowFlag()) << "nothing could go: the loop idles";
    Wake(*dispatcher);
    EXPECT_EQ(dispatcher->get_TimeoutForGrouping(), 2) << "an idle loop counts nothing";
    // The first pass left the counter at 2, and 149 more passes at two counts each add 298, which
    // makes 300.
    for (int i = 0; i < 149; ++i)
    {
        dispatcher->DispatchNow();
        Wake(*dispatcher);
    }
    ASSERT_EQ(dispatcher->get_TimeoutForGrouping(), 300);
    EXPECT_TRUE(m_Rest.sent.empty());
    // At exactly 300 the group was still held; this pass goes beyond it, sends the three events
    // and resets the counter.
    dispatcher->DispatchNow();
    Wake(*dispatcher);
    ASSERT_EQ(m_Rest.sent.size(), 1u);
    EXPECT_EQ(*m_Rest.sent[0].body, "{\"block\":3}");
    EXPECT_EQ(dispatcher->get_TimeoutForGrouping(), 0);
}

TEST_F(AnalyticsDispatcher, FailuresLengthenTheWaitAndTheThirdStopsTheTriesUntilDispatchNow)
{
    m_Producer.waiting = 4;
    std::unique_ptr<DataDispatcher> dispatcher = Make(true);
    // The first entry is the wait before any failure; the loop adds one after each failed attempt,
    // which gives four values.
    std::vector<int64_t> waits = {dispatcher->CalculateDispacherWaitTimeout()};
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        // No DispatchNow is needed between these attempts, because the first two failures leave
        // the loop armed.
        Wake(*dispatcher);
        ASSERT_EQ(m_Rest.sent.size(), size_t(attempt + 1)) << "attempt " << attempt;
        Answer(*dispatcher, "500: Internal Server Error");
        waits.push_back(dispatcher->CalculateDispacherWaitTimeout());
    }
    EXPECT_EQ(waits, (std::vector<int64_t>{1, 2, 2, 2}));
    EXPECT_FALSE(dispatcher->get_DispatchNowFlag());
    // After three failures the count reads 2, not 3: the third one disarms the loop instead.
    EXPECT_EQ(dispatcher->get_NetworkFailureRetryCount(), 2);
    Wake(*dispatcher);
    Wake(*dispatcher);
    EXPECT_EQ(m_Rest.sent.size(), 3u) << "no tries after the third failure";
    EXPECT_EQ(m_Producer.waiting, 4) << "a failure keeps every event";

    dispatcher->DispatchNow();
    // An explicit request clears the failure count as well as arming the loop, so the fourth
    // upload goes out on the next pass.
    EXPECT_EQ(dispatcher->get_NetworkFailureRetryCount(), 0);
    Wake(*dispatcher);
    ASSERT_EQ(m_Rest.sent.size(), 4u);
    Answer(*dispatcher, std::nullopt);
    // Only a successful answer consumes the block, here all four events that had failed three
    // times.
    EXPECT_EQ(m_Producer.consumed, 4);
    EXPECT_EQ(dispatcher->get_NumbOfEventDispatched(), 0);
}

TEST_F(AnalyticsDispatcher, UploadHeadersAreSetNotAddedAndCarryTheBodysDigest)
{
    m_Producer.waiting = 2;
    // The time goes into both a header and the signature, so it has to be fixed for the expected
    // texts to hold.
    AnalyticsTesting::FakeNow() = 1700000000123;
    m_Config.m_DebugDevice = true;
    m_Config.m_EventsEndPoint = "http://127.0.0.1:1/analytics/events";
    std::unique_ptr<DataDispatcher> dispatcher = Make(true);
    Wake(*dispatcher);
    Answer(*dispatcher, std::nullopt);
    m_Producer.waiting = 1;
    // Turned off between the two uploads to show that the header from the first one remains: it is
    // set when the flag is true and not removed when it is false.
    m_Config.m_DebugDevice = false;
    dispatcher->Pause(); // nothing in flight: one last block at once
    ASSERT_EQ(m_Rest.sent.size(), 2u);
    const RestParams& last = m_Rest.sent[1];
    EXPECT_EQ(last.url, "http://127.0.0.1:1/analytics/events");
    EXPECT_EQ(last.verb, RestVerb::Post);
    // The comparison covers order and count, so a header added twice would fail here. The expected
    // signature depends on the time, the body and the account's key; changing any of these in the
    // test calls for a new value.
    EXPECT_EQ(last.customHeaders, (HeaderList{{Texts::kHeaderDebugDevice, "true"},
                                              {Texts::kHeaderState, Texts::kStatePaused},
                                              {Texts::kHeaderDigest, Md5Hex("{\"block\":1}")},
                                              {Texts::kHeaderTime, "1700000000123"},
                                              {Texts::kHeaderPlayer, "player-7"},
                                              {Texts::kHeaderSignature, "5IsF94BRnwRQHLWLaS/W/jiEx6D3A3QiZDefux56mho="}}))
        << "one value a header; the debug header stays once set";
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    // The signature is HMAC-SHA256 over "time\ndigest" keyed by the SHA-256 of the token, as the server
    // keeps the token.
    EXPECT_EQ(UploadKey("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Without an account nothing is sent: the events wait, the loop keeps asking, and they go once one is
// logged in.
TEST_F(AnalyticsDispatcher, WithoutAnAccountTheEventsWaitForOne)
{
    m_Producer.waiting = 4;
    // The account object stays registered and answers nullopt, which the dispatcher must treat as
    // nobody being logged in.
    m_Account.account.reset();
    std::unique_ptr<DataDispatcher> dispatcher = Make(true);
    Wake(*dispatcher);
    Wake(*dispatcher);
    // Unlike a group that is too small, a missing account leaves the loop armed, so no DispatchNow
    // is needed later.
    EXPECT_TRUE(dispatcher->get_DispatchNowFlag()) << "still asking";
    // A pause normally sends one last block, so it is tried here as a second way out.
    dispatcher->Pause();
    dispatcher->Resume();
    EXPECT_TRUE(m_Rest.sent.empty()) << "not at a pause either";
    EXPECT_EQ(dispatcher->get_NetworkFailureRetryCount(), 0) << "waiting is no failure";
    // The next pass asks for the account again and picks up this one without a restart.
    m_Account.account = UploadAccount{"player-8", "key-8"};
    Wake(*dispatcher);
    ASSERT_EQ(m_Rest.sent.size(), 1u);
    const HeaderList& headers = m_Rest.sent[0].customHeaders;
    // Searches for name and value together, so a header naming another player would not pass.
    EXPECT_NE(std::find(headers.begin(), headers.end(), std::pair<std::string, std::string>(Texts::kHeaderPlayer, "player-8")),
              headers.end());
    Answer(*dispatcher, std::nullopt);
    EXPECT_EQ(m_Producer.consumed, 4);
}

TEST_F(AnalyticsDispatcher, PauseWithABlockInFlightAndDispatchNowBeforePermissionDoNothing)
{
    m_Producer.waiting = 5;
    std::unique_ptr<DataDispatcher> refused = Make(false);
    // Without permission the request is dropped, not remembered: the flag is still down after
    // AllowDispatch below.
    refused->DispatchNow();
    EXPECT_FALSE(refused->get_DispatchNowFlag());
    refused->Pause();
    EXPECT_TRUE(m_Rest.sent.empty()) << "no upload without permission, not even at a pause";
    refused->AllowDispatch();
    EXPECT_FALSE(refused->get_DispatchNowFlag()) << "permission alone arms nothing";
    // Resuming with permission granted is what arms the loop here.
    refused->Resume();
    EXPECT_TRUE(refused->get_DispatchNowFlag());

    std::unique_ptr<DataDispatcher> dispatcher = Make(true);
    Wake(*dispatcher);
    // Both dispatchers share m_Rest, so the number sent so far serves as the baseline; neither the
    // pause nor the step after it may add to it.
    const size_t sent = m_Rest.sent.size();
    dispatcher->Pause();
    EXPECT_EQ(m_Rest.sent.size(), sent) << "a block is in flight";
    EXPECT_EQ(dispatcher->get_DispatchTask()->getState(), CoroutineState::Paused);
    EXPECT_TRUE(dispatcher->get_DispatchTask()->MoveNext()) << "a paused task answers without stepping";
    EXPECT_EQ(m_Rest.sent.size(), sent);
}

TEST(AnalyticsTransport, StatusLinesAndRequestsAsTheEngineSendsThem)
{
    // The code is the second word of the line. The reason text after it may be missing, as in the
    // 304 row, but a missing or non-numeric code gives 0, as does a missing line.
    const struct
    {
        std::optional<std::string> line;
        int code;
    } rows[] = {
        {"HTTP/1.1 200 OK", 200},
        {"HTTP/1.1 500 Internal Server Error", 500},
        {"HTTP/1.1 304", 304},
        {"HTTP/1.1", 0},
        {"HTTP/1.1 abc def", 0},
        {std::nullopt, 0},
    };
    for (const auto& row : rows)
    {
        FakeAnswer answer;
        if (row.line)
            answer.headers = {{"STATUS", *row.line}, {"ETAG", "v1"}};
        // value_or only labels the row that has no status line.
        EXPECT_EQ(answer.get_statusCode(), row.code) << row.line.value_or("(none)");
        if (row.line)
        {
            EXPECT_EQ(answer.GetHeader("ETag").value_or(""), "v1") << "names compare upper-cased";
        }
    }

    RestParams get;
    // Given a body on purpose, to show that the verb decides whether it is sent.
    get.body = "ignored";
    EXPECT_EQ(Rest::RequestBody(get), std::nullopt) << "a GET sends no body bytes";
    EXPECT_EQ(Rest::RequestHeaders(get), (HeaderList{{Texts::kHeaderAccept, Texts::kMediaTypeJson},
                                                     {Texts::kHeaderContentType, Texts::kMediaTypeJson}}))
        << "but still names the body's type";
    RestParams post;
    post.verb = RestVerb::Post;
    // Without an accept type the Accept header is left out, so the expected list below has only
    // two entries.
    post.acceptType.reset();
    post.body = "{}";
    post.SetHeader("X-A", "1");
    // Setting the same name again replaces the value: only "2" is sent, not both.
    post.SetHeader("X-A", "2");
    EXPECT_EQ(Rest::RequestBody(post), std::optional<std::string>("{}"));
    EXPECT_EQ(Rest::RequestHeaders(post), (HeaderList{{"X-A", "2"}, {Texts::kHeaderContentType, Texts::kMediaTypeJson}}));
}

TEST(AnalyticsTransport, ACoroutineHonoursPauseAndStopAndLeavesTheManagerWhenItEnds)
{
    CoroutineManager manager;
    // Static so that the lambda can use it without a capture. Captures live in the lambda object
    // and not in the coroutine, so they could be gone when the task resumes.
    static int steps = 0;
    // The static keeps its value when the test is repeated in one process, so it is reset here.
    steps = 0;
    auto task = []() -> Script::Generator {
        for (int i = 0; i < 2; ++i)
        {
            ++steps;
            co_yield nullptr;
        }
    };
    std::shared_ptr<Coroutine> coroutine = manager.StartCoroutine(task());
    EXPECT_EQ(coroutine->getState(), CoroutineState::Running);
    EXPECT_EQ(manager.get_coroutines().size(), 1u);
    // Paused before its first step: steps still being 0 below also shows that StartCoroutine runs
    // none of the body.
    coroutine->Pause();
    EXPECT_TRUE(coroutine->MoveNext());
    EXPECT_EQ(steps, 0);
    coroutine->Start();
    // Two moves reach the two yields. The third resumes after the last yield, leaves the loop and
    // ends the task, so it returns false and steps stays at 2.
    EXPECT_TRUE(coroutine->MoveNext());
    EXPECT_TRUE(coroutine->MoveNext());
    EXPECT_FALSE(coroutine->MoveNext()) << "the task ended";
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(coroutine->getState(), CoroutineState::Stopped);
    // The manager held one coroutine at the start and drops it when the task ends, without being
    // told to.
    EXPECT_TRUE(manager.get_coroutines().empty());
    EXPECT_FALSE(coroutine->MoveNext()) << "stopped stays stopped";
}
} // namespace AnalyticsDispatcherTests
