// The workers' turns: a client with work running waits behind a client with none.
#include "Tools/BackendServer/FairWork.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace Zanth::FairWorkTests
{
TEST(BackendFairWork, AClientWithWorkRunningWaitsBehindOneWithNone)
{
    FairWork work;
    std::vector<std::string> order;
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    work.Add("flood", [&] {
        started.set_value();
        released.wait();
    });
    for (const char* name : {"flood-2", "flood-3"})
        work.Add("flood", [&order, name] { order.push_back(name); });
    work.Add("honest", [&order] { order.push_back("honest"); });
    std::thread busy([&] { work.Run(); });
    started.get_future().wait();
    // The flood's first search still runs: its next ones came first, the honest one goes first.
    EXPECT_TRUE(work.Run());
    release.set_value();
    busy.join();
    while (work.Run())
    {
    }
    EXPECT_EQ(order, (std::vector<std::string>{"honest", "flood-2", "flood-3"}));
    EXPECT_EQ(work.Queued(), 0u);
    EXPECT_FALSE(work.Run()) << "nothing left";
}

TEST(BackendFairWork, OneClientAloneHasEveryWorkerInOrder)
{
    FairWork work;
    std::vector<int> order;
    for (int i = 0; i < 5; ++i)
        work.Add("only", [&order, i] { order.push_back(i); });
    while (work.Run())
    {
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}
} // namespace Zanth::FairWorkTests
