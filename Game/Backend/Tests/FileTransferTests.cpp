/*
 * Runs downloads and uploads through a live session against an in-process BackendServer and checks
 * what the response holds when the callback runs. The fixture starts the server, points a
 * TestPlatform at it and waits for the session. A test then sends a request and pumps the platform
 * until the callback has filled a local. Downloaded bytes and upload replies are looked for inside
 * the response data, and a transfer that fails must still end in a callback.
 */
#include "Game/Backend/FileTransfer.h"
#include "Game/Backend/GS.h"
#include "Game/Wire/BackendProtocol.h"
#include "Game/Backend/Tests/TestPlatform.h"
#include "Tools/BackendServer/BackendServer.h"

#include <gtest/gtest.h>

namespace BP = Corlith::BackendProtocol;

namespace
{
using Zanth::BackendServer;

// The session and the transfer time-out are reached through static calls, so whatever a test
// changes there outlives it unless TearDown puts it back. The server and the platform are made
// anew for each test.
class FileTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BackendServer::Options o;
        o.secret = "test-secret";
        o.log = [](const std::string&) {};
        o.record = true;
        server = std::make_unique<BackendServer>(o);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        // Gives the blocking EchoRequest of the time-out test an answer that is an empty object,
        // not null.
        server->SetResponder("EchoRequest", [](const BackendServer::Request&) { return std::string("{}"); });
        platform = std::make_shared<TestPlatform>();
        platform->serviceUrl = server->Url();
        GS::Initialise(platform);
        // An earlier ShutDown in this process leaves the session paused, and this lifts the pause.
        GS::Reconnect();
        ASSERT_TRUE(platform->PumpUntil([] { return GS::Available(); }));
    }
    void TearDown() override
    {
        // One test lowers this shared time-out to 300 ms; without the reset, later tests would run
        // with it.
        FileTransfer::SetTimeoutMs(120000);
        GS::ShutDown();
        // TearDown also runs when an assertion in SetUp failed, and the platform is still null if
        // the server did not start.
        if (platform)
        {
            GS::ForgetPlatform(platform.get());
            // Callbacks still posted may refer to locals of a test that has ended, so they are
            // dropped and not run.
            platform->DropPosted();
        }
    }

    // A failed assertion in here returns from this helper only; the calling test records the
    // failure but goes on.
    void Authenticate()
    {
        CustomRequest auth("DeviceAuthenticationRequest");
        auth.AddString("deviceId", "file-device");
        bool done = false;
        std::string text;
        auth.Send([&](CustomResponse r) {
            text = r.JSONString();
            done = true;
        });
        ASSERT_TRUE(platform->PumpUntil([&] { return done; }));
        ASSERT_EQ(text.find("\"error\""), std::string::npos) << text;
    }

    std::unique_ptr<BackendServer> server;
    std::shared_ptr<TestPlatform> platform;
};

TEST_F(FileTransferTest, ADownloadAddsTheWholeFileBeforeTheCallbackRuns)
{
    // The zero byte at index 5 would cut the file to five bytes if any step treated it as a C
    // string, and the full comparison below would show it.
    std::string file(100000, 'x');
    file[5] = '\0';
    server->PutDownloadable("level1", file);
    GSObject got = GSObject::Null();
    // The null object doubles as the "not yet" mark: the callback replaces it with a copy, and the
    // pump waits for that.
    GSHelper::GetDownloadableRequestAndDownloadFile().SetShortCode("level1").Send(
        [&](GetDownloadableResponse r) { got = GSObject::CopyOf(r.BaseData()); });
    ASSERT_TRUE(platform->PumpUntil([&] { return !got.IsNull(); }));
    const GSValue* bytes = got.Get(BP::kBytes);
    ASSERT_TRUE(bytes && bytes->kind() == GSValue::Kind::Bytes);
    EXPECT_EQ(std::string(bytes->AsBytes()->begin(), bytes->AsBytes()->end()), file);
}

TEST_F(FileTransferTest, AnUnknownFileOrASilentFileServerLeavesTheResponseWithoutBytes)
{
    // No url in an error answer: nothing is fetched.
    GSObject got = GSObject::Null();
    GSHelper::GetDownloadableRequestAndDownloadFile().SetShortCode("nothing").Send(
        [&](GetDownloadableResponse r) { got = GSObject::CopyOf(r.BaseData()); });
    ASSERT_TRUE(platform->PumpUntil([&] { return !got.IsNull(); }));
    EXPECT_TRUE(got.ContainsKey(BP::kError));
    EXPECT_FALSE(got.ContainsKey(BP::kBytes));

    server->PutDownloadable("held", "abc");
    // The file exists and its url is handed out, but the file server does not answer, so only the
    // 300 ms time-out can end the transfer.
    server->SetFileAnswerMode(BackendServer::AnswerMode::Ignore);
    FileTransfer::SetTimeoutMs(300);
    got = GSObject::Null();
    GSHelper::GetDownloadableRequestAndDownloadFile().SetShortCode("held").Send(
        [&](GetDownloadableResponse r) { got = GSObject::CopyOf(r.BaseData()); });
    ASSERT_TRUE(platform->PumpUntil([&] { return !got.IsNull(); }));
    EXPECT_FALSE(got.ContainsKey(BP::kBytes));
    // The url shows that the request itself was answered and only the transfer failed.
    EXPECT_NE(got.GetString(BP::kUrl), nullptr);
    // The session is not held up by the failed transfer.
    CustomResponse after = CustomRequest("EchoRequest").Send();
    // A blocking send without a session answers null, so data here means the session is still up.
    EXPECT_FALSE(after.BaseData().IsNull());
}

TEST_F(FileTransferTest, AnUploadPostsTheFilePartAndKeepsTheReply)
{
    Authenticate();
    // The null pointer has to be passed explicitly, because a default GSData owns an empty
    // dictionary and would not count as null while waiting.
    GSData got(std::shared_ptr<GSDict>{}); // the response's own data, not a converted copy
    GSHelper::GetUploadUrlRequestAndUploadFile(GSBytes{1, 2, 3}, "a.png").Send([&](GetUploadUrlResponse r) {
        got = r.BaseData();
    });
    ASSERT_TRUE(platform->PumpUntil([&] { return !got.IsNull(); }));
    auto uploads = server->Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].fieldName, BP::kFileFieldName);
    EXPECT_EQ(uploads[0].fileName, "a.png");
    EXPECT_EQ(uploads[0].contentType, "application/octet-stream");
    // The length is given so that the text is compared as exactly three bytes.
    EXPECT_EQ(uploads[0].bytes, std::string("\x01\x02\x03", 3));
    // rfind from position 0 is a starts-with test. The boundary after the prefix is new for each
    // upload, so only the prefix can be compared.
    EXPECT_EQ(uploads[0].contentTypeHeader.rfind(GemStackFormUpload::kContentTypePrefix, 0), 0u);
    // The reply is kept as the reader made it: a plain dictionary, not a view.
    const GSValue* result = got.Get(BP::kUploadResult);
    ASSERT_TRUE(result && result->IsDict());
    // GetObject gives only views, so a plain dictionary reads as null there; wrapping its pointer
    // in a GSData reaches the fields. The size of 3 matches the three bytes sent.
    EXPECT_TRUE(got.GetObject(BP::kUploadResult).IsNull());
    EXPECT_EQ(GSData(result->AsDict().dict).GetInt("size"), 3);
}

TEST_F(FileTransferTest, AFailedUploadEndsInAnOrderlyWay)
{
    Authenticate();
    server->SetFileAnswerMode(BackendServer::AnswerMode::Drop);
    GSObject got = GSObject::Null();
    GSHelper::GetUploadUrlRequestAndUploadFile(GSBytes{1}, "b.bin").Send([&](GetUploadUrlResponse r) {
        got = GSObject::CopyOf(r.BaseData());
    });
    ASSERT_TRUE(platform->PumpUntil([&] { return !got.IsNull(); }));
    // The key must be there with a null value, so a caller can tell an upload that failed from a
    // response without any upload result.
    ASSERT_TRUE(got.ContainsKey(BP::kUploadResult));
    EXPECT_TRUE(got.Get(BP::kUploadResult)->IsNull());
}
} // namespace
