// A fresh layout and mesh of 2,000 wrapped characters with two colour tags, against a loop that
// writes four vertices a character from the same glyph records.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Game/GlyphKit/GlyphTextArrays.h"
#include "Game/GlyphKit/GlyphTextCore.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Game/GlyphKit/Testing/GlyphKitTestEngine.h"

namespace
{
using namespace GlyphKit;

// Both benchmarks store their font here, so the one made last is the one kept reachable.
GlyphTextFont* g_glyphKitBenchFont = nullptr; // static storage: the collector sees it

// Gives null when the engine did not start. Both benchmarks test for that and skip themselves
// instead of measuring without a font.
GlyphTextFont* StartEngineAndMakeFont()
{
    return Testing::StartGlyphKitEngineOnce() ? Testing::MakeGridFont() : nullptr;
}

class GlyphKitBenchArrays : public CanvasVertexArray
{
public:
    // Corners run bottom left, top left, top right, bottom right. The width of 600 matches the
    // width at which the four-vertex loop breaks its lines, and the height of 100000 leaves the
    // layout room for every line.
    void GetCorners(Vector3 corners[4]) const override
    {
        corners[0] = Vector3(0, 0, 0);
        corners[1] = Vector3(0, 100000, 0);
        corners[2] = Vector3(600, 100000, 0);
        corners[3] = Vector3(600, 0, 0);
    }
    Vector4 GetMargins() const override { return Vector4(0, 0, 0, 0); }
    float PackedScaleFactor() const override { return 1; }
    float LossyScaleZ() const override { return 1; }
    float GetPadding(bool, bool) override { return 0.25f; }
    Vector4 GetFontExtent() override { return Vector4(0, 0, 0, 0); }
    bool IsMaskingEnabled() override { return false; }
    bool HasWeightProperty() override { return false; }
};

// 2,000 characters in words of 3 to 9 letters, with two colour tags.
std::u16string BenchText()
{
    // Word n has 3 + n % 7 letters starting at letter 7n of the alphabet, so the text opens "abc
    // hijk" and is the same on every run.
    std::string text;
    int word = 0;
    while (text.size() < 2000)
    {
        const int length = 3 + word % 7;
        for (int i = 0; i < length; ++i)
            text.push_back(char('a' + (word * 7 + i) % 26));
        text.push_back(' ');
        ++word;
    }
    // The loop stops only after a whole word and its space, so it can overshoot. The cut comes
    // before the tags go in, so exactly 2,000 plain characters remain and the tags add 15 + 23 =
    // 38 more.
    text.resize(2000);
    text.insert(400, "<color=#FF8000>");
    text.insert(1200, "</color><color=#00FF00>");
    return std::u16string(text.begin(), text.end());
}

void BM_GlyphKitLayoutAndMesh(benchmark::State& state)
{
    // The library may call this function several times while it looks for an iteration count.
    // Setup before the loop is repeated then, but it is not timed.
    g_glyphKitBenchFont = StartEngineAndMakeFont();
    if (g_glyphKitBenchFont == nullptr)
    {
        state.SkipWithError("the engine did not start");
        return;
    }
    // Declared before the core that is built on it, so it is destroyed after the core.
    GlyphKitBenchArrays arrays;
    GlyphTextCore core(arrays);
    core.m_fontAsset = g_glyphKitBenchFont;
    core.m_fontSize = 12;
    core.m_enableWordWrapping = true;
    const std::u16string text = BenchText();
    for (auto _ : state)
    {
        core.set_text(text); // parsed again: a fresh layout every time
        core.UpdateMesh();
        benchmark::DoNotOptimize(arrays.m_uiVertices.data());
    }
    // Counts the 2,000 plain characters of each pass; the 38 tag characters are not items.
    state.SetItemsProcessed(int64_t(state.iterations()) * 2000);
    state.counters["lines"] = float(core.m_textInfo.lineCount);
}
BENCHMARK(BM_GlyphKitLayoutAndMesh);

// The floor: four vertices a character from the glyph records, placed along lines of the same width.
void BM_GlyphKitFourVerticesPerCharacter(benchmark::State& state)
{
    g_glyphKitBenchFont = StartEngineAndMakeFont();
    if (g_glyphKitBenchFont == nullptr)
    {
        state.SkipWithError("the engine did not start");
        return;
    }
    const std::u16string text = BenchText();
    // Sized once, outside the timed loop, at four vertices per code unit. That is the most the
    // loop can write, because a character without a glyph is skipped.
    std::vector<UIVertex> vertices(text.size() * 4);
    const float W = 128, H = 128;
    for (auto _ : state)
    {
        float x = 0, y = 0;
        size_t v = 0;
        for (char16_t c : text)
        {
            const GlyphInfo* g = g_glyphKitBenchFont->FindGlyph(c);
            if (g == nullptr)
                continue;
            // Breaks at the character, not the word: at x = 595 an advance of 10 would reach 605,
            // so the pen returns to 0 and y drops by 14.
            if (x + g->xAdvance > 600)
            {
                x = 0;
                y -= 14;
            }
            const float left = x + g->xOffset, top = y + g->yOffset, right = left + g->width, bottom = top - g->height;
            // The record's y counts down from the top of the atlas while v counts up, hence the 1
            // - y / H. A glyph at y = 16 with height 16 gets v from 0.75 at the bottom to 0.875 at
            // the top.
            const Vector2 uvMin(g->x / W, 1 - (g->y + g->height) / H), uvMax((g->x + g->width) / W, 1 - g->y / H);
            vertices[v++] = UIVertex{Vector3(left, bottom, 0), Vector3(0, 0, -1), Color32(255, 255, 255, 255), uvMin, Vector2(0, 1), Vector4(-1, 0, 0, 1)};
            vertices[v++] = UIVertex{Vector3(left, top, 0), Vector3(0, 0, -1), Color32(255, 255, 255, 255), Vector2(uvMin.x, uvMax.y), Vector2(0, 1), Vector4(-1, 0, 0, 1)};
            vertices[v++] = UIVertex{Vector3(right, top, 0), Vector3(0, 0, -1), Color32(255, 255, 255, 255), uvMax, Vector2(0, 1), Vector4(-1, 0, 0, 1)};
            vertices[v++] = UIVertex{Vector3(right, bottom, 0), Vector3(0, 0, -1), Color32(255, 255, 255, 255), Vector2(uvMax.x, uvMin.y), Vector2(0, 1), Vector4(-1, 0, 0, 1)};
            x += g->xAdvance;
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2000);
}
BENCHMARK(BM_GlyphKitFourVerticesPerCharacter);
} // namespace
