/*
 * Times three stages of sprite work: building a tight mesh from an alpha outline, laying out atlas
 * rectangles, and packing real textures into an atlas. The inputs are generated by fixed formulas,
 * so runs are comparable. Only the packing benchmark needs the engine, which it starts before
 * creating any texture. Mesh and atlas sizes are reported as counters beside the times.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Sprites/SpriteOutline.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Sprites/TextureAtlas.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// A star with wavy arms and two holes: a long, busy outline.
std::vector<uint8_t> ComplexShape(int size)
{
    std::vector<uint8_t> pixels(size_t(size) * size * 4, 0);
    float c = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            float dx = x + 0.5f - c, dy = y + 0.5f - c;
            float r = std::hypot(dx, dy), a = std::atan2(dy, dx);
            // The radius stays between 0.15 and 0.45 of the size, 38.4 to 115.2 pixels at 256, so
            // the shape never reaches the border. The first sine makes seven arms, the second the
            // fine ripple.
            float edge = size * (0.3f + 0.12f * std::sin(a * 7) + 0.03f * std::sin(a * 31));
            bool hole = std::hypot(dx - size * 0.12f, dy) < size * 0.05f || std::hypot(dx + size * 0.1f, dy + size * 0.1f) < size * 0.04f;
            if (r < edge && !hole)
                pixels[(size_t(y) * size + x) * 4 + 3] = 255;
        }
    return pixels;
}

// Argument: the detail (share of outline points kept) in percent; -1 chooses it from the outline.
void TightMesh256(benchmark::State& state)
{
    std::vector<uint8_t> pixels = ComplexShape(256);
    std::vector<SpriteVertex> vertices;
    std::vector<uint16_t> indices;
    for (auto _ : state)
    {
        SpriteOutlineRequest request;
        request.rect = Rectf(0, 0, 256, 256);
        // An argument of 50 becomes 0.5, and a negative one is passed on as -1.
        request.detail = state.range(0) < 0 ? -1.0f : float(state.range(0)) / 100.0f;
        request.outVertices = &vertices;
        request.outIndices = &indices;
        GenerateSpriteOutlineFromPixels(pixels.data(), 256, 256, request);
        benchmark::DoNotOptimize(indices.data());
    }
    // Taken from the last iteration's indices, three per triangle.
    state.counters["triangles"] = double(indices.size() / 3);
}
BENCHMARK(TightMesh256)->Arg(-1)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

void AtlasLayout100(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The items are rebuilt inside the timed loop, so every layout starts from fresh input and
        // filling them is part of the time.
        std::vector<AtlasLayoutItem> items(100);
        for (int i = 0; i < 100; ++i)
        {
            // Widths cycle through 16, 32, 64 and 128, and heights through 16, 32 and 64 every
            // four items, giving 12 different sizes.
            items[i].width = 16 << (i % 4);
            items[i].height = 16 << ((i / 4) % 3);
        }
        AtlasLayout layout;
        benchmark::DoNotOptimize(LayoutAtlas(items, 2048, 2, false, layout));
    }
}
BENCHMARK(AtlasLayout100)->Unit(benchmark::kMicrosecond);

// Layout and pixel copy of 100 RGBA32 textures of 16 to 128 pixels into one atlas.
void PackTextures100(benchmark::State& state)
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                   &kTexturesModule, &kSpritesModule};
    StartEngineForTests(kModules);
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 100; ++i)
    {
        Texture2D* texture = NewTexture2DObject();
        texture->InitTexture(16 << (i % 4), 16 << ((i / 4) % 3), RGBA32, 0, 1);
        textures.push_back(texture);
    }
    // One atlas serves all iterations, so creating the objects is not timed.
    Texture2D* atlas = NewTexture2DObject();
    std::vector<Rectf> rects(textures.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(PackTextures(atlas, 2048, int(textures.size()), textures.data(), rects.data(), 2, false, false));
    state.counters["atlas"] = double(atlas->GetWidth());
    for (Texture2D* texture : textures)
        DestroyObjectImmediate(texture);
    DestroyObjectImmediate(atlas);
}
BENCHMARK(PackTextures100)->Unit(benchmark::kMillisecond);
} // namespace
