// The store's statements as the query planner runs them: every maze list reads one index in its
// order, never the whole table or a sort of it.
#include "Tools/BackendServer/ServerStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace Zanth::GameStoreTests
{
TEST(GameStorePlans, MazeListsReadAnIndexInTheirOrder)
{
    const std::string file = (std::filesystem::temp_directory_path() / ("store-plans-" + std::to_string(getpid()) + ".sqlite")).string();
    {
        ServerStore store;
        ASSERT_TRUE(store.Open(file, nullptr));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(store.SaveMaze("m" + std::to_string(i), 7, "{}", "t", i));
        auto query = [](std::int64_t author, std::int64_t viewer, bool publishedOnly, bool byPopularity,
                        std::string search = {}, std::string excluded = {}) {
            ServerStore::MazeQuery q;
            q.author = author;
            q.viewer = viewer;
            q.publishedOnly = publishedOnly;
            q.byPopularity = byPopularity;
            q.search = std::move(search);
            q.excludedJson = std::move(excluded);
            return q;
        };
        struct Case
        {
            const char* name;
            ServerStore::MazeQuery query;
        };
        const Case cases[] = {
            {"latest", query(0, 8, true, false)},
            {"popular", query(0, 8, true, true)},
            {"latest searched, solved hidden", query(0, 8, true, false, "a", R"(["m1"])")},
            {"own drafts", query(7, 7, false, false)},
            {"own by popularity", query(7, 7, false, true)},
            {"another's published", query(7, 8, true, false)},
        };
        for (const Case& row : cases)
        {
            std::string plan;
            for (const std::string& step : store.MazesPlan(row.query))
                plan += step + "\n";
            EXPECT_NE(plan.find("USING INDEX"), std::string::npos) << row.name << ":\n" << plan;
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << row.name << ":\n" << plan;
            EXPECT_EQ(plan.find("SCAN mazes\n"), std::string::npos) << row.name << ":\n" << plan;
        }
        // The order counter follows what is stored, also across a reopening.
        EXPECT_EQ(store.Mazes(query(7, 7, false, false)).front().mazeId, "m2");
    }
    ServerStore again;
    ASSERT_TRUE(again.Open(file, nullptr));
    ASSERT_TRUE(again.SaveMaze("m9", 7, "{}", "t", 2));
    ServerStore::MazeQuery own;
    own.author = own.viewer = 7;
    EXPECT_EQ(again.Mazes(own).front().mazeId, "m9") << "same date: the newer first";
    std::filesystem::remove(file);
    std::filesystem::remove(file + "-wal");
    std::filesystem::remove(file + "-shm");
}
} // namespace Zanth::GameStoreTests
