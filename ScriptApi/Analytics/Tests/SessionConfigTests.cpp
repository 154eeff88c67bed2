/*
 * Checks how a SessionConfig takes its settings from a stored JSON file and from the server's
 * answer. WithFile stores a text and builds a configuration from it, so the values seen are the
 * built-in ones with the readable part of the file laid over them. OnConfigAnswer then decides
 * from the entity tags, the error and the body whether an answer is applied and stored or left
 * alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "ScriptApi/Analytics/EventStore.h"
#include "ScriptApi/Analytics/SessionConfig.h"

using namespace ZanthEngine::Analytics;

namespace
{
class AnalyticsSessionConfig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what an earlier test or a stopped run left under the same name, so that no stored
        // file is picked up.
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }

    SessionConfig WithFile(const std::string& text)
    {
        // The text must be stored before the configuration is built, because the constructor is
        // what reads it.
        m_Store.PutItem("config", text);
        return SessionConfig("LinuxPlayer", m_Store, "config");
    }

    // Declared before the store, which is initialised from its path.
    std::filesystem::path m_Folder =
        std::filesystem::temp_directory_path() / ("zanth-analytics-config-" + std::to_string(getpid()));
    FileStore m_Store{m_Folder.string()};
};
} // namespace

TEST_F(AnalyticsSessionConfig, StoredConfigurationAndItsFaults)
{
    SessionConfig applied = WithFile(R"({"analytics":{"enabled":true,"supports":["LinuxPlayer"],
        "limits":{"maxCurrencySize":3},"session":{"resumeTimeout":60,"dispatchRetryInSec":[4,8],
        "grouping":{"maxInGroup":5}},"events":{"custom":{"maxNumbOfItems":2}}}})");
    EXPECT_TRUE(applied.m_AnalyticsEnabled);
    EXPECT_EQ(applied.m_MaxCurrencySize, 3);
    // The file gives the time-out in seconds, here 60, and it is kept in milliseconds.
    EXPECT_EQ(applied.m_ResumeTimeoutInMillSeconds, 60000);
    EXPECT_EQ(applied.m_DispatcherWaitTimeInSeconds, (std::vector<int64_t>{4, 8}));
    EXPECT_EQ(applied.m_MaxNumbOfEventInGroup, 5);
    EXPECT_EQ(applied.m_CustomEventMaxNumbOfItems, 2);

    // A list of supported platforms without this one turns analytics off, even though the file
    // does not say "enabled".
    EXPECT_FALSE(WithFile(R"({"analytics":{"supports":["IPhonePlayer"]}})").m_AnalyticsEnabled);
    EXPECT_FALSE(WithFile(R"({"analytics":{"enabled":false}})").m_AnalyticsEnabled);
    // An empty or non-integer retry table keeps the one in force.
    for (const char* table : {"[]", "[1,\"x\"]", "null"})
        EXPECT_EQ(WithFile(std::string(R"({"analytics":{"session":{"dispatchRetryInSec":)") + table + "}}}")
                      .m_DispatcherWaitTimeInSeconds,
                  (std::vector<int64_t>{1, 2, 2}))
            << table;
    // A value of the wrong kind ends restoring there; what came before stays.
    SessionConfig stopped = WithFile(R"({"analytics":{"limits":{"maxAppIdSize":7,"maxUserIdSize":"no","maxCurrencySize":9}}})");
    EXPECT_EQ(stopped.m_MaxAppIdSize, 7);
    // The currency size comes after the faulty user id size, so the 9 is not reached and the
    // built-in 20 stays.
    EXPECT_EQ(stopped.m_MaxCurrencySize, 20);
    // Text that cannot be parsed leaves the built-in group size of 30.
    EXPECT_EQ(WithFile("{corrupt").m_MaxNumbOfEventInGroup, 30);
}

TEST_F(AnalyticsSessionConfig, AnswersToTheConfigurationRequest)
{
    // Starting from 7 instead of the built-in size shows that the ignored answers neither apply
    // the 8 nor fall back to the built-in value.
    SessionConfig config = WithFile(R"({"analytics":{"limits":{"maxAppIdSize":7}}})");
    const std::string fresh = R"({"analytics":{"limits":{"maxAppIdSize":8}}})";
    EXPECT_EQ(config.OnConfigAnswer("\"a\"", "\"a\"", "304: Not Modified", std::nullopt), SessionConfig::Answer::EtagMatch);
    // An error wins over the body: the text is valid and the tag is new, yet nothing is applied.
    EXPECT_EQ(config.OnConfigAnswer("\"a\"", "\"b\"", "500: Internal Server Error", fresh), SessionConfig::Answer::Ignored);
    // An empty body is ignored even without an error.
    EXPECT_EQ(config.OnConfigAnswer(std::nullopt, "\"b\"", std::nullopt, std::string()), SessionConfig::Answer::Ignored);
    EXPECT_EQ(config.m_MaxAppIdSize, 7);
    // With no error, a different tag and a usable body, the answer takes effect at once and is
    // stored for the next run.
    EXPECT_EQ(config.OnConfigAnswer("\"a\"", "\"b\"", std::nullopt, fresh), SessionConfig::Answer::Stored);
    EXPECT_EQ(config.m_MaxAppIdSize, 8);
    // The body is stored exactly as it came, not written anew from the parsed settings.
    EXPECT_EQ(m_Store.GetStringItem("config"), fresh);
}
