/*
 * Both benchmarks start fresh sender threads in every iteration, join them, and drain the messages
 * afterwards, so the time covers thread start, contended sends and the delivery that follows. Both
 * end in the same counting receiver, whose cost is therefore equal on the two sides.
 */
#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/PlatformLayer/MessageQueue.h"

// 100,000 messages sent from four threads and delivered to one receiver, through the queue and through a
// plain locked vector of strings handed to the same receiver (goal: the queue within 2x).
namespace
{
constexpr int kSenders = 4;
// Keep this a multiple of kSenders: 100000 / 4 gives 25000 sends a thread, while 3 senders would
// send 99999 and still report 100000 items.
constexpr int kMessages = 100000;

// Needs no lock: it grows only after the senders have been joined.
size_t gReceived = 0;

void CountMessage(const std::string& text)
{
    gReceived += text.size();
}

void QueueFromFourThreads(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<std::thread> senders;
        for (int t = 0; t < kSenders; ++t)
            senders.emplace_back([] {
                for (int i = 0; i < kMessages / kSenders; ++i)
                    ZanthSendMessage("Menu/Title", "OnNative", "a message from a plugin");
            });
        for (std::thread& sender : senders)
            sender.join();
        GetMessageQueue().Deliver([](const QueuedMessage& m) { CountMessage(m.argument.text); });
    }
    benchmark::DoNotOptimize(gReceived);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
// Wall-clock time, because the sending happens on other threads, which the calling thread's CPU
// time would leave out.
BENCHMARK(QueueFromFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void LockedVectorFromFourThreads(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::mutex mutex;
        std::vector<std::string> texts;
        std::vector<std::thread> senders;
        for (int t = 0; t < kSenders; ++t)
            senders.emplace_back([&] {
                for (int i = 0; i < kMessages / kSenders; ++i)
                {
                    std::string text = "a message from a plugin";
                    // Taken after the string is built, so the threads contend for the append
                    // alone.
                    std::lock_guard<std::mutex> lock(mutex);
                    texts.push_back(std::move(text));
                }
            });
        for (std::thread& sender : senders)
            sender.join();
        for (const std::string& text : texts)
            CountMessage(text);
    }
    benchmark::DoNotOptimize(gReceived);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(LockedVectorFromFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
