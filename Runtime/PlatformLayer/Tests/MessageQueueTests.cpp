#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/PlatformLayer/MessageQueue.h"

namespace
{
std::string QueueMessageText(const QueuedMessage& message)
{
    return message.objectName + "." + message.methodName + "(" + message.argument.text + ")";
}

// Every test starts from an empty queue.
class NativeMessages : public ::testing::Test
{
protected:
    void SetUp() override { GetMessageQueue().Deliver([](const QueuedMessage&) {}); }
};

TEST_F(NativeMessages, NullTextsAreEmptyAndTheArgumentIsAText)
{
    ZanthSendMessage(nullptr, nullptr, nullptr);
    ZanthSendMessage("Menu/Title", "OnNative", "hello");
    std::vector<QueuedMessage> seen;
    EXPECT_EQ(GetMessageQueue().Deliver([&](const QueuedMessage& m) { seen.push_back(m); }), 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(QueueMessageText(seen[0]), ".()");
    EXPECT_EQ(seen[0].argument.kind, 4);
    EXPECT_EQ(seen[0].argument.intValue, -1);
    EXPECT_EQ(seen[0].argument.floatValue, -1.0f);
    EXPECT_EQ(QueueMessageText(seen[1]), "Menu/Title.OnNative(hello)");
    EXPECT_EQ(GetMessageQueue().Size(), 0u);
}

// A message sent from inside a delivered call comes in the same pass, after those already queued; the
// receiver runs without the queue's lock, so another thread's send during the delivery does not wait
// for it (the old delivery held the lock across the scripts).
TEST_F(NativeMessages, MessagesSentDuringTheDeliveryComeInTheSamePassAndNeverBlockOtherThreads)
{
    ZanthSendMessage("a", "First", "1");
    ZanthSendMessage("b", "Second", "2");
    std::vector<std::string> order;
    GetMessageQueue().Deliver([&](const QueuedMessage& m) {
        order.push_back(QueueMessageText(m));
        if (m.methodName == "First")
        {
            ZanthSendMessage("c", "FromScript", "3");
            // Joined inside the receiver: it would dead-lock if the receiver held the lock.
            std::thread plugin([] { ZanthSendMessage("d", "FromPlugin", "4"); });
            plugin.join();
        }
    });
    EXPECT_EQ(order, (std::vector<std::string>{"a.First(1)", "b.Second(2)", "c.FromScript(3)", "d.FromPlugin(4)"}));
}

// Four threads send while the main thread delivers; every message arrives once, each thread's in its
// own order.
TEST_F(NativeMessages, MessagesFromManyThreadsArriveOnceEachInTheirThreadsOrder)
{
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                ZanthSendMessage(std::to_string(t).c_str(), "N", std::to_string(i).c_str());
        });
    std::vector<int> next(kThreads, 0);
    int delivered = 0;
    bool inOrder = true;
    auto receive = [&](const QueuedMessage& m) {
        const int thread = std::stoi(m.objectName);
        inOrder = inOrder && std::stoi(m.argument.text) == next[thread];
        ++next[thread];
    };
    while (delivered < kThreads * kEach)
    {
        delivered += GetMessageQueue().Deliver(receive);
        if (delivered == kThreads * kEach)
            break;
        std::this_thread::yield();
    }
    for (std::thread& sender : senders)
        sender.join();
    delivered += GetMessageQueue().Deliver(receive);
    EXPECT_EQ(delivered, kThreads * kEach);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(next, std::vector<int>(kThreads, kEach));
}
} // namespace
