// The catalogue reader on a 1 MB catalogue against an ordered JSON library reading the same text
// (goal: within 1.5x), and a frame of 1,000 tweening panels on the engine against the same tween
// arithmetic in a plain loop (goal: within 3x).

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/PanelTween.h"
#include "Game/Corlith/Services/PlayerPrefsX.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/String.h"

namespace
{
namespace ZE = ZanthEngine;

// Item entries with states, animations, lists and numbers, as the catalogue holds them, until the
// text passes 1 MB.
const std::string& MegabyteCatalogue()
{
    // Built on the first call and kept, so both readers parse the very same text. Both fetch it
    // before their loops, which leaves the building untimed.
    static const std::string text = [] {
        std::string t = R"({"menuMusics":["a","b"],"commonItems":{)";
        // The size is tested before each entry, so the text ends past 1,048,576 bytes by less than
        // one entry and the closing braces.
        for (int i = 0; t.size() < (1u << 20); ++i)
        {
            if (i)
                t += ',';
            const std::string n = std::to_string(i);
            // The index in the key keeps the keys distinct, and the numbers vary with it: item 100
            // has order 3 and cost 700.
            t += "\"item" + n + R"(":{"initialState":"idle","displayName":"Item )" + n + R"(","order":)" +
                 std::to_string(i % 97) + R"(,"cost":)" + std::to_string(i * 7) +
                 R"(,"scale":1.25,"parent":"base","states":{"idle":{"animation":{"frames":["i)" + n +
                 R"(a","i)" + n + R"(b"],"fps":8}},"walk":{"speed":2.5,"sound":"step"}},"actions":{"collide":{"always":[{"playSound":"hit"},{"delay":0.5},{"win":true}]}}})";
        }
        t += "}}";
        return t;
    }();
    return text;
}

// The parsed result is a temporary, so each round times releasing it as well as reading. The JSON
// library's loop does the same.
void BM_CatalogueReader(benchmark::State& state)
{
    const std::string& text = MegabyteCatalogue();
    for (auto _ : state)
        benchmark::DoNotOptimize(Corlith::Data::Parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CatalogueReader)->Unit(benchmark::kMillisecond);

// Uses the library's ordered variant, which keeps keys in the order they were inserted. The byte
// count is the same text's, so the two throughputs compare directly.
void BM_OrderedJsonReader(benchmark::State& state)
{
    const std::string& text = MegabyteCatalogue();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_OrderedJsonReader)->Unit(benchmark::kMillisecond);

constexpr int kPanels = 1000;

// Every panel turns every tenth frame, so transitions run all the time.
void BM_TweeningPanelsFrame(benchmark::State& state)
{
    Corlith::Testing::SceneHost host({.framesPerSecond = 60});
    ZE::GameObject* canvas = host.MakeCanvas();
    std::vector<Corlith::RectTransformDynamics*> panels;
    for (int i = 0; i < kPanels; ++i)
    {
        auto* dynamics = Corlith::NewUIObject("panel", canvas)->AddComponent<Corlith::RectTransformDynamics>();
        // Directions run from 1 to 4, and the settings repeat every 12 panels: panel 6 has
        // direction 3 and both shrinks and fades. The plain loop sets its tweens by the same
        // formulas, so a change here belongs there too.
        dynamics->direction = 1 + i % 4;
        dynamics->shrinkGrow = i % 2 == 0;
        dynamics->fade = i % 3 == 0;
        dynamics->widthPulseAmount = 0.1f;
        panels.push_back(dynamics);
    }
    // Keeps the panels' first frame out of the measurement.
    host.Frame();
    int frame = 0;
    for (auto _ : state)
    {
        // Turns on frames 10, 20 and so on, which at 60 frames a second is every sixth of a
        // second.
        if (++frame % 10 == 0)
            for (auto* panel : panels)
                panel->hidden = !panel->hidden;
        host.Frame();
    }
}
BENCHMARK(BM_TweeningPanelsFrame)->Unit(benchmark::kMicrosecond);

void BM_TweenArithmeticPlainLoop(benchmark::State& state)
{
    // Tween i works on state i. The two vectors have the same length and are not resized after
    // this.
    std::vector<Corlith::PanelTween> tweens(kPanels);
    std::vector<Corlith::PanelState> states(kPanels);
    for (int i = 0; i < kPanels; ++i)
    {
        tweens[std::size_t(i)].direction = Corlith::HideShowDirection(1 + i % 4);
        tweens[std::size_t(i)].shrinkGrow = i % 2 == 0;
        tweens[std::size_t(i)].fade = i % 3 == 0;
        tweens[std::size_t(i)].widthPulseAmount = 0.1f;
        // Called once the settings are in place, so the tween starts with them.
        tweens[std::size_t(i)].Start(states[std::size_t(i)]);
    }
    int frame = 0;
    for (auto _ : state)
    {
        const bool turn = ++frame % 10 == 0;
        for (int i = 0; i < kPanels; ++i)
        {
            if (turn)
                tweens[std::size_t(i)].hidden = !tweens[std::size_t(i)].hidden;
            // The fixed step matches the 60 frames a second of the panels' host. A due turn is
            // made just before this update, so it counts in the same frame.
            benchmark::DoNotOptimize(tweens[std::size_t(i)].Update(1.0f / 60, states[std::size_t(i)]));
        }
        // Makes the compiler treat the states as read after each frame, so their writes cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TweenArithmeticPlainLoop)->Unit(benchmark::kMicrosecond);

// Storing and reading a 100,000-element float array through the preference arrays against Base64 of
// the same bytes with OpenSSL's encoder (goal: within 2x).
void BM_PreferenceFloatArrayStoreAndRead(benchmark::State& state)
{
    Corlith::Testing::SceneHost host;
    // 100,000 floats are 400,000 bytes. Each round stores them all and reads them back, so the
    // time covers both directions.
    const std::vector<float> values(100000, 1.5f);
    System::String* key = Script::NewString("floats");
    for (auto _ : state)
    {
        Corlith::PlayerPrefsX::SetFloatArray(key, values);
        benchmark::DoNotOptimize(Corlith::PlayerPrefsX::GetFloatArray(key));
    }
}
BENCHMARK(BM_PreferenceFloatArrayStoreAndRead)->Unit(benchmark::kMillisecond);

void BM_OpenSSLBase64OfTheSameBytes(benchmark::State& state)
{
    std::vector<unsigned char> bytes(1 + 4 * 100000, 0);
    // Base64 turns each started group of three bytes into four characters: 400,001 bytes give
    // 133,334 groups and 533,336 characters. The extra one is for the terminating zero that
    // EVP_EncodeBlock writes.
    std::vector<unsigned char> text(4 * ((bytes.size() + 2) / 3) + 1);
    // EVP_DecodeBlock writes three bytes for every group, padding included, so 400,002 bytes come
    // back from 400,001. The spare three leave room for that.
    std::vector<unsigned char> back(bytes.size() + 3);
    for (auto _ : state)
    {
        // The returned length leaves out the terminating zero, so it is a multiple of four, as the
        // decoder requires.
        const int length = EVP_EncodeBlock(text.data(), bytes.data(), int(bytes.size()));
        benchmark::DoNotOptimize(EVP_DecodeBlock(back.data(), text.data(), length));
    }
}
BENCHMARK(BM_OpenSSLBase64OfTheSameBytes)->Unit(benchmark::kMillisecond);
} // namespace
