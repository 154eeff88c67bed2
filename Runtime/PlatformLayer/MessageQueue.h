#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Messages from native code (plugins, any thread) to the game's scripts: copied into one process-wide
// queue and delivered on the main thread once a frame, to every script of the named game object that
// has the named method, with the value as its one argument.

// A message's argument: 2 integer, 3 float, 4 text, 5 array of values (1 in a default-made value).
struct MessageValue
{
    int32_t kind = 1;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string text;
    std::vector<MessageValue> array;
};

struct QueuedMessage
{
    std::string objectName;
    std::string methodName;
    MessageValue argument;
};

class MessageQueue
{
public:
    // Appends copies under the lock; any thread.
    void Append(const QueuedMessage* messages, int count);
    // Hands every queued message to the receiver in arrival order, main thread. The queue is swapped out
    // under the lock and the receiver runs without it, so senders on other threads never wait for the
    // scripts; messages sent during the delivery are delivered in the same pass, after those queued
    // before them. Answers the number delivered.
    template<class Receiver>
    int Deliver(Receiver&& receive)
    {
        int delivered = 0;
        std::vector<QueuedMessage> batch;
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                if (m_Messages.empty())
                    break;
                batch.swap(m_Messages);
            }
            for (const QueuedMessage& message : batch)
            {
                receive(message);
                ++delivered;
            }
            batch.clear();
        }
        return delivered;
    }
    size_t Size();

private:
    std::mutex m_Mutex;
    std::vector<QueuedMessage> m_Messages;
};

// The process-wide queue, made on first use and never destroyed.
MessageQueue& GetMessageQueue();

// Queues a text message for a script method; null texts are the empty text. Any thread, any time after
// the engine started without graphics.
void ZanthSendMessage(const char* objectName, const char* methodName, const char* message);

// The player loop's delivery (frame work): finds each message's game object by path and sends the method
// with the argument; prints why a message was dropped.
void DeliverQueuedMessages();
