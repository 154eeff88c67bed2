/*
 * Checks when SessionValues writes changes through to its FileStore, and how typed reads treat
 * missing, null and mismatched entries. The first test reads a real temporary folder back
 * directly; the second builds its values from an in-memory dictionary, with no store involved.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "ScriptApi/Analytics/EventStore.h"
#include "ScriptApi/Analytics/SessionValues.h"

using namespace ZanthEngine::Analytics;

namespace
{
// The process id keeps concurrent test processes apart, and clearing first stops leftovers from an
// earlier run with the same id leaking in.
std::filesystem::path SessionValuesTestsFolder()
{
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zanth-analytics-values-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    return folder;
}
} // namespace

TEST(AnalyticsSessionValues, ASaveBackToTheStartTextIsStillWritten)
{
    std::filesystem::path folder = SessionValuesTestsFolder();
    FileStore store(folder.string());
    store.PutItem("values", std::string(R"({"n":1})"));
    SessionValues values(&store, "values");
    values.PutItem("n", 2, true);
    EXPECT_EQ(store.GetStringItem("values"), R"({"n":2})");
    // Returns to the text loaded at construction: comparing with that text, instead of the last
    // one saved, would wrongly skip this write.
    values.PutItem("n", 1, true);
    EXPECT_EQ(store.GetStringItem("values"), R"({"n":1})");
    // An unchanged save does not touch the file.
    store.PutItem("values", std::string("edited elsewhere"));
    values.Save();
    EXPECT_EQ(store.GetStringItem("values"), "edited elsewhere");

    SessionValues reread(&store, "values");
    EXPECT_TRUE(reread.Values().Empty());
    std::filesystem::remove_all(folder);
}

TEST(AnalyticsSessionValues, TypedReads)
{
    ValueDictionary table;
    table.Set("flag", true);
    table.Set("count", 3);
    table.Set("name", nullptr);
    table.Set("list", ValueList{1, 2});
    table.Set("nested", ValueDictionary());
    SessionValues values(table);
    int64_t count = -1;
    EXPECT_FALSE(values.GetItemValue("missing", count));
    EXPECT_EQ(count, -1);
    EXPECT_TRUE(values.GetItemValue("count", count));
    EXPECT_EQ(count, 3);
    std::optional<std::string> name = "x";
    // A stored null counts as found: the read returns true and clears the optional.
    EXPECT_TRUE(values.GetItemValue("name", name));
    EXPECT_EQ(name, std::nullopt);
    bool flag = false;
    EXPECT_THROW(values.GetItemValue("count", flag), SessionValuesKindError);
    std::optional<SessionValues> nested;
    EXPECT_TRUE(values.GetItemValue("nested", nested));
    EXPECT_TRUE(nested.has_value());
    std::optional<ValueList> list;
    ASSERT_TRUE(values.GetItemValue("list", list));
    EXPECT_EQ(SessionValues::ConvertToLongArray(list), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(SessionValues::ConvertToStringArray(list), std::nullopt);
    // An empty list gives no array, just like a list of the wrong kind.
    EXPECT_EQ(SessionValues::ConvertToLongArray(ValueList{}), std::nullopt);
}
