#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/ModuleInterfaces/PlatformInterface.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/PlatformLayer/Tests/LoopbackHttpServer.h"
#include "Runtime/PlatformLayer/Tests/PlatformTestEnvironment.h"
#include "Runtime/PlatformLayer/WWWConnection.h"
#include "Runtime/Streaming/WebStreamLoader.h"
#include "Runtime/Streaming/WebStreamWriter.h"

namespace
{
// Pumps the transfers until the condition holds (bounded by a count of polls, not by a clock).
template <typename Condition>
bool PumpUntil(Condition condition)
{
    for (int polls = 0; polls < 600 && !condition(); ++polls)
        if (!CurlWWW::WaitAndPump(50))
            break;
    return condition();
}

struct DownloadRef
{
    WWW* www;
    explicit DownloadRef(WWW* w) : www(w) {}
    ~DownloadRef() { www->Release(); }
    WWW* operator->() const { return www; }
    std::string Data() const
    {
        return www->GetData() != nullptr ? std::string(reinterpret_cast<const char*>(www->GetData()), www->GetDataSize())
                                         : std::string();
    }
};

DownloadRef GetDownload(const std::string& url, const WWW::Headers& headers = {})
{
    return DownloadRef(WWW::Create(url.c_str(), nullptr, -1, headers));
}

std::string DownloadError(WWW* www) { return www->GetError() != nullptr ? www->GetError() : "(null)"; }
} // namespace

TEST(Downloads, StatusesEndTheDownloadWithTheirTextOrTheirData)
{
    LoopbackHttpServer server([](const LoopbackRequest& request) {
        const int status = std::stoi(request.target.substr(1));
        const std::string body = status == 200 ? "hello" : status == 204 || status == 304 ? "" : "sorry";
        return std::vector<std::string>{HttpResponse(status, "Server Words", body, "X-Kind: test\r\n")};
    });
    const struct
    {
        int status;
        const char* error;
        const char* data;
    } rows[] = {{200, "(null)", "hello"},
                {204, "(null)", ""},
                {304, "304: Not Modified", ""},
                {404, "404: Not Found", ""},
                {500, "500: Internal Server Error", ""}};
    for (const auto& row : rows)
    {
        DownloadRef www = GetDownload(server.Url("/" + std::to_string(row.status)));
        EXPECT_EQ("(null)", DownloadError(www.www)) << "still running: no error";
        ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); })) << row.status;
        EXPECT_EQ(row.error, DownloadError(www.www)) << row.status;
        EXPECT_EQ(row.data, www.Data()) << row.status;
        EXPECT_FLOAT_EQ(1.0f, www->GetDownloadProgress());
        EXPECT_FLOAT_EQ(1.0f, www->GetUploadProgress());
        if (row.status == 200)
        {
            // One line a header, no status line.
            const std::string headers = www->GetResponseHeaders();
            EXPECT_EQ(std::string::npos, headers.find("HTTP/"));
            EXPECT_NE(std::string::npos, headers.find("X-Kind: test\n"));
            EXPECT_NE(std::string::npos, headers.find("Content-Length: 5\n"));
        }
    }
}

TEST(Downloads, TheVersionHeaderGoesOnlyToUrlsBeginningHttpAndPostLengthWins)
{
    LoopbackHttpServer server([](const LoopbackRequest&) { return std::vector<std::string>{HttpResponse(200, "OK", "")}; });
    const WWW::Headers mine = {{"X-Zanth-Version", "mine"}, {"Content-Length", "99"}};
    {
        DownloadRef lower = GetDownload(server.Url("/lower"), mine);
        ASSERT_TRUE(PumpUntil([&] { return lower->IsDone(); }));
        std::string upper = server.Url("/upper");
        upper.replace(0, 4, "HTTP");
        DownloadRef capital = GetDownload(upper, mine);
        ASSERT_TRUE(PumpUntil([&] { return capital->IsDone(); }));
        const std::string body = "0123456789";
        DownloadRef post(WWW::Create(server.Url("/post").c_str(), body.data(), int(body.size()), mine));
        ASSERT_TRUE(PumpUntil([&] { return post->IsDone(); }));
        DownloadRef empty(WWW::Create(server.Url("/empty").c_str(), body.data(), 0, {}));
        ASSERT_TRUE(PumpUntil([&] { return empty->IsDone(); }));
    }
    const std::vector<LoopbackRequest> requests = server.Requests();
    ASSERT_EQ(4u, requests.size());
    EXPECT_EQ(kZanthVersionText, requests[0].headers.at("x-zanth-version"));
    EXPECT_EQ("mine", requests[1].headers.at("x-zanth-version")); // the scheme in capitals does not match
    EXPECT_EQ("POST", requests[2].method);
    EXPECT_EQ("10", requests[2].headers.at("content-length"));
    EXPECT_EQ("0123456789", requests[2].body);
    EXPECT_EQ("GET", requests[3].method);
}

TEST(Downloads, WithoutALengthProgressIsZeroUntilDoneAndAFileUrlHasNoHeaders)
{
    LoopbackHttpServer server([](const LoopbackRequest&) {
        return std::vector<std::string>{HttpResponse(200, "OK", "first", "", false), LoopbackHttpServer::kGate,
                                        "second", LoopbackHttpServer::kClose};
    });
    DownloadRef www = GetDownload(server.Url("/stream"));
    ASSERT_TRUE(PumpUntil([&] { return www->GetDataSize() == 5 && server.AtGate(); }));
    EXPECT_FALSE(www->IsDone());
    EXPECT_FLOAT_EQ(0.0f, www->GetDownloadProgress());
    server.OpenGate();
    ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
    EXPECT_EQ("firstsecond", www.Data());
    EXPECT_FLOAT_EQ(1.0f, www->GetDownloadProgress());

    TemporaryFolder folder;
    const std::string path = folder.Path() + "/local.txt";
    std::ofstream(path) << "on disk";
    DownloadRef file = GetDownload("file://" + path);
    ASSERT_TRUE(PumpUntil([&] { return file->IsDone(); }));
    EXPECT_EQ("(null)", DownloadError(file.www));
    EXPECT_EQ("on disk", file.Data());
    EXPECT_EQ("", file->GetResponseHeaders());
}

TEST(Downloads, CredentialsInTheUrlAnswerTheChallengeOnceAndStayOnTheirHost)
{
    LoopbackHttpServer server([&](const LoopbackRequest& request) {
        if (request.target.rfind("/start", 0) == 0)
            return std::vector<std::string>{HttpResponse(302, "Found", "", "Location: http://localhost:" +
                                                                              std::to_string(server.Port()) + "/final\r\n")};
        if (request.target == "/final")
            return std::vector<std::string>{HttpResponse(200, "OK", "final", "X-Final: yes\r\n")};
        auto authorization = request.headers.find("authorization");
        // "user:secret" in Base64.
        if (authorization != request.headers.end() && authorization->second == "Basic dXNlcjpzZWNyZXQ=")
            return std::vector<std::string>{HttpResponse(200, "OK", "inside")};
        return std::vector<std::string>{HttpResponse(401, "Unauthorized", "", "WWW-Authenticate: Basic realm=\"x\"\r\n")};
    });
    const std::string base = "http://user:secret@127.0.0.1:" + std::to_string(server.Port());
    DownloadRef secret = GetDownload(base + "/secret?page=2");
    ASSERT_TRUE(PumpUntil([&] { return secret->IsDone(); }));
    EXPECT_EQ("(null)", DownloadError(secret.www));
    EXPECT_EQ("inside", secret.Data());
    EXPECT_EQ(server.Url("/secret?page=2"), secret->GetUrl()); // the user information alone is gone

    DownloadRef wrong = GetDownload("http://user:wrong@127.0.0.1:" + std::to_string(server.Port()) + "/secret");
    ASSERT_TRUE(PumpUntil([&] { return wrong->IsDone(); }));
    EXPECT_EQ("401: Unauthorized", DownloadError(wrong.www));

    DownloadRef noPassword = GetDownload("http://user@127.0.0.1:" + std::to_string(server.Port()) + "/secret");
    ASSERT_TRUE(PumpUntil([&] { return noPassword->IsDone(); }));
    EXPECT_EQ("401: Unauthorized", DownloadError(noPassword.www));

    DownloadRef moved = GetDownload(base + "/start");
    ASSERT_TRUE(PumpUntil([&] { return moved->IsDone(); }));
    EXPECT_EQ("final", moved.Data());
    const std::string headers = moved->GetResponseHeaders();
    EXPECT_NE(std::string::npos, headers.find("X-Final: yes\n"));
    EXPECT_EQ(std::string::npos, headers.find("Location")); // the final response's headers only

    int secretRequests = 0, wrongRequests = 0;
    for (const LoopbackRequest& request : server.Requests())
    {
        const bool authorized = request.headers.count("authorization") != 0;
        if (request.target == "/secret?page=2")
            secretRequests += 1;
        if (request.target == "/secret" && authorized)
            ++wrongRequests;
        if (request.target == "/final")
        {
            EXPECT_FALSE(authorized) << "credentials went on to another host";
        }
    }
    EXPECT_EQ(2, secretRequests);  // the challenge, then the answer
    EXPECT_EQ(1, wrongRequests);   // the wrong password is tried once; the missing one never
}

TEST(Downloads, ACancelledDownloadStopsReceivingAndIsNotDone)
{
    LoopbackHttpServer server([](const LoopbackRequest&) {
        return std::vector<std::string>{HttpResponse(200, "OK", "", "Content-Length: 10\r\n", false) + "half.",
                                        LoopbackHttpServer::kGate, "rest."};
    });
    DownloadRef www = GetDownload(server.Url("/big"));
    ASSERT_TRUE(PumpUntil([&] { return www->GetDataSize() == 5; }));
    EXPECT_FLOAT_EQ(0.5f, www->GetDownloadProgress());
    www->Cancel();
    server.OpenGate();
    ASSERT_TRUE(PumpUntil([&] { return CurlWWW::GetRunningCount() == 0; }));
    EXPECT_FALSE(www->IsDone());
    EXPECT_EQ("half.", www.Data());
}

TEST(Downloads, StoppingAllAtShutDownEndsRunningTransfersWithAnErrorAndKeepsWhatCame)
{
    LoopbackHttpServer server([](const LoopbackRequest&) {
        return std::vector<std::string>{HttpResponse(200, "OK", "", "Content-Length: 10\r\n", false) + "half.",
                                        LoopbackHttpServer::kGate, "rest."};
    });
    DownloadRef held = GetDownload(server.Url("/big"));
    ASSERT_TRUE(PumpUntil([&] { return held->GetDataSize() == 5; }));
    CurlWWW::StopAll();
    EXPECT_EQ(CurlWWW::GetRunningCount(), 0);
    EXPECT_TRUE(held->IsDone());
    EXPECT_EQ(DownloadError(held.www), "The download was stopped.");
    EXPECT_EQ("half.", held.Data());
    server.OpenGate();
    CurlWWW::PumpAll(); // nothing left to move on
    EXPECT_EQ("half.", held.Data());
}

namespace
{
class DownloadsInTheEngine : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartPlatformEngineForTests(); }
};

int gDoneCalls = 0;
int gCleanups = 0;

// Frames counted by the test, at time 0.
class DownloadTestClock : public IDelayedCallClock
{
public:
    double GetCurrentTime() override { return 0; }
    int GetFrameCount() override { return frame; }
    int frame = 0;
};
} // namespace

TEST_F(DownloadsInTheEngine, AZanthRawBodyInTwoChunksGoesToAStreamLoader)
{
    std::vector<uint8_t> level(3000, 7);
    WebStreamSourceFile file{"level0", level.data(), level.size()};
    WebStreamWriteSettings settings;
    settings.compressed = false;
    DynamicArray<uint8_t> container;
    ASSERT_TRUE(WriteWebStream(&file, 1, settings, container));
    // Split inside the header, so the header test has to wait for the second chunk.
    const std::string bytes(reinterpret_cast<const char*>(container.data()), container.size());
    LoopbackHttpServer server([&](const LoopbackRequest&) {
        return std::vector<std::string>{HttpResponse(200, "OK", "", "", false) + bytes.substr(0, 12),
                                        LoopbackHttpServer::kGate, bytes.substr(12), LoopbackHttpServer::kClose};
    });
    DownloadRef www = GetDownload(server.Url("/bundle"));
    ASSERT_TRUE(PumpUntil([&] { return www->GetDataSize() == 12 && server.AtGate(); }));
    EXPECT_EQ(nullptr, www->GetStreamContainer());
    server.OpenGate();
    ASSERT_TRUE(PumpUntil([&] { return www->IsDownloadDone(); }));
    ASSERT_NE(nullptr, www->GetStreamContainer());
    WebStreamLoader::UpdateAll();
    for (int steps = 0; steps < 4000 && !www->IsDone(); ++steps)
    {
        www->GetStreamContainer()->CompleteSynchronously();
        www->UpdateStreamContainer();
    }
    EXPECT_TRUE(www->IsDone());
    EXPECT_FALSE(www->GetStreamContainer()->HasError()) << www->GetStreamContainer()->GetError().c_str();
    EXPECT_EQ(nullptr, www->GetError());
}

TEST_F(DownloadsInTheEngine, CallWhenDoneFiresOnceInALaterFrameAndLetsTheDownloadGo)
{
    DelayedCallManager* delayed = static_cast<DelayedCallManager*>(
        Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, delayed);
    GameObject* owner = static_cast<GameObject*>(Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefault));

    LoopbackHttpServer server([](const LoopbackRequest&) {
        return std::vector<std::string>{LoopbackHttpServer::kGate, HttpResponse(200, "OK", "payload")};
    });
    WWW* www = WWW::Create(server.Url("/later").c_str(), nullptr, 0, {});
    gDoneCalls = gCleanups = 0;
    // Through the platform door, as a coroutine that yields the managed download waits.
    ASSERT_TRUE(GetIPlatform().CallWhenDownloadDone(
        www, [](Object*, void* user) { ++*static_cast<int*>(user); }, owner, &gDoneCalls, [](void*) { ++gCleanups; }));
    EXPECT_FALSE(GetIPlatform().CallWhenDownloadDone(nullptr, nullptr, owner, nullptr, nullptr));
    www->Release(); // the pending call keeps it alive
    EXPECT_EQ(1, www->GetReferenceCount());
    DownloadTestClock clock;
    SetIDelayedCallClock(&clock);
    auto frame = [&] {
        ++clock.frame;
        delayed->Update(kRunDynamicFrameRate);
    };
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(0, gDoneCalls);
    server.OpenGate();
    ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
    frame();
    frame();
    SetIDelayedCallClock(nullptr);
    EXPECT_EQ(1, gDoneCalls);
    EXPECT_EQ(1, gCleanups);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    Object::DestroyObject(owner);
    Object::DestroyObject(delayed);
}
