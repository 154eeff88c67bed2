// The workers' turns: a client with work running waits behind a client with none.
#include "Tools/BackendServer/FairWork.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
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

// One client never holds every worker: past its share its jobs wait, another client's job runs on the
// worker left, and a worker that finishes one of the client's jobs takes its next.
TEST(BackendFairWork, OneClientHoldsAtMostItsShareOfTheWorkers)
{
    constexpr int Workers = 4;
    FairWork work(FairWork::ShareOf(Workers));
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0, done = 0;
    bool released = false;
    for (int i = 0; i < Workers; ++i)
        work.Add("flood", [&] {
            std::unique_lock lock(mutex);
            ++running;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
            ++done;
        });
    std::vector<std::thread> workers;
    for (int i = 0; i < Workers - 1; ++i)
        workers.emplace_back([&] { work.Run(); });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return running == Workers - 1; });
    }
    EXPECT_FALSE(work.Run()) << "the flood's last job waits: the last worker is left for others";
    EXPECT_EQ(work.Queued(), 1u);
    bool honest = false;
    work.Add("honest", [&] { honest = true; });
    EXPECT_TRUE(work.Run());
    EXPECT_TRUE(honest);
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    for (std::thread& thread : workers)
        thread.join();
    EXPECT_EQ(done, Workers) << "a freed worker took the flood's waiting job";
    EXPECT_EQ(work.Queued(), 0u);
    EXPECT_EQ(FairWork::ShareOf(1), 1u) << "one worker is every client's";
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
