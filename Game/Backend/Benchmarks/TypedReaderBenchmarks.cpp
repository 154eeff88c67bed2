// The typed views against reading the same data by hand: friends' ids through the lazy list of
// readers, and pushed messages through the hook and a class listener.

#include "Game/Backend/BackendMessages.h"
#include "Game/Backend/BackendResponses.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>

namespace
{
namespace Msg = GemStack::Api::Messages;

GSObject FriendsAnswer()
{
    std::string json = R"({"type":"ListGameFriendsResponse","requestId":"1_1","friends":[)";
    for (int i = 0; i < 1000; ++i)
    {
        if (i)
            json += ',';
        json += R"({"achievements":[],"displayName":"Player )" + std::to_string(i) +
                R"(","externalIds":{},"id":"u)" + std::to_string(100000 + i) + R"(","online":false,"virtualGoodList":[]})";
    }
    json += "]}";
    return GSObject::FromJson(json);
}

void BM_FriendIdsThroughTheTypedList(benchmark::State& state)
{
    const GSObject answer = FriendsAnswer();
    for (auto _ : state)
    {
        std::size_t total = 0;
        for (const auto& f : ListGameFriendsResponse(answer).Friends())
            total += f.Id()->size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FriendIdsThroughTheTypedList);

void BM_FriendIdsByHand(benchmark::State& state)
{
    const GSObject answer = FriendsAnswer();
    for (auto _ : state)
    {
        std::size_t total = 0;
        for (const GSValue& item : *answer.GetObjectList("friends"))
            if (item.IsDict())
                total += GSData(item.AsDict().dict).GetString("id")->size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FriendIdsByHand);

const GSObject& PushedFriendMessage()
{
    static const GSObject message =
        GSObject::FromJson(R"({"type":"friendMessage","messageId":"m1","who":"Ann","fromId":"u2","message":"hi"})");
    return message;
}

void BM_PushesThroughTheHookAndAListener(benchmark::State& state)
{
    std::size_t heard = 0;
    GSMessageHandler::_AllMessages = [&](const GSMessage&) { ++heard; };
    Msg::FriendMessage::Listener() = [&](const Msg::FriendMessage& m) { heard += m.Who() != nullptr; };
    const GSObject& message = PushedFriendMessage();
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i)
            GSMessageHandler::HandleMessage(message);
    benchmark::DoNotOptimize(heard);
    GSMessageHandler::_AllMessages = nullptr;
    Msg::FriendMessage::Listener() = nullptr;
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PushesThroughTheHookAndAListener);

void BM_PushesThroughAPlainMap(benchmark::State& state)
{
    std::size_t heard = 0;
    // The same 23 type tags the message classes register.
    std::map<std::string, std::function<void(const GSData&)>, std::less<>> handlers;
#define GS_MESSAGE(C, tag) handlers[#tag] = [&](const GSData& d) { heard += d.GetString("who") != nullptr; };
#define GS_NESTED(C, R)
#define GS_GET(C, N, K, key)
#define GS_GET_READER(C, N, R, key)
#define GS_MESSAGE_END(C)
#include "Game/Backend/Tables/MessageKinds.inc"
#undef GS_MESSAGE
#undef GS_NESTED
#undef GS_GET
#undef GS_GET_READER
#undef GS_MESSAGE_END
    const GSObject& message = PushedFriendMessage();
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i)
        {
            auto it = handlers.find(*message.Type());
            if (it != handlers.end())
                it->second(message);
        }
    benchmark::DoNotOptimize(heard);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PushesThroughAPlainMap);
} // namespace
