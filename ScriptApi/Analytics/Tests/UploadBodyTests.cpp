/*
 * Builds an upload body from a session record and three serialized events, then parses it back to
 * check member order, header content, the event limit and the compact form. It also covers the
 * cases that yield no body.
 */
#include <gtest/gtest.h>

#include "Game/Wire/AnalyticsTexts.h"
#include "ScriptApi/Analytics/Events.h"
#include "ScriptApi/Analytics/Json.h"
#include "ScriptApi/Analytics/UploadBody.h"

using namespace ZanthEngine::Analytics;

TEST(AnalyticsUploadBody, HeaderAndTheBlocksEvents)
{
    GameSessionInfo record = GameSessionInfo::CreateGameSessionInfo("app", "user", 9, "LinuxPlayer");
    record.countHighPriority = 4;
    record.archivedTime = 77;
    std::vector<std::string> lines = {*AppStartEvent().ToDataString(), *CustomEvent("a").ToDataString(),
                                      *CustomEvent("b").ToDataString()};
    int64_t high = -1;
    std::optional<std::string> body = WriteUploadBody(record, lines, 2, high);
    ASSERT_TRUE(body);
    EXPECT_EQ(high, 1);
    Value parsed = Json::Deserialize(*body);
    ASSERT_NE(parsed.AsDictionary(), nullptr);
    auto member = parsed.AsDictionary()->begin();
    EXPECT_EQ(member->first, Texts::kCommonHeader);
    ValueDictionary header;
    record.SaveSessionInfo(header, false);
    EXPECT_EQ(member->second, Value(header));
    EXPECT_FALSE(header.Contains(Texts::kCountHighPriority));
    ++member;
    EXPECT_EQ(member->first, Texts::kEvents);
    ASSERT_NE(member->second.AsList(), nullptr);
    ASSERT_EQ(member->second.AsList()->size(), 2u);
    EXPECT_EQ(*(*member->second.AsList())[1].AsDictionary()->Find(Texts::kCustomEventName), Value("a"));
    EXPECT_EQ(body->find(' '), std::string::npos);
    // Nothing to send, whether from a zero limit or no lines, gives no body.
    EXPECT_EQ(WriteUploadBody(record, lines, 0, high), std::nullopt);
    EXPECT_EQ(WriteUploadBody(record, {}, 30, high), std::nullopt);
}
