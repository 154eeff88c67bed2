// The rendering API against what it stands for: 10,000 sprite renderers tinted and sorted through the
// managed members and through the engine's setters; a 256 x 256 texture painted and encoded as PNG by a
// script, and the same pixels encoded by libpng directly (same compression level, rows bottom first).

#include <benchmark/benchmark.h>

#include <png.h>

#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Runtime/Camera/CameraModule.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Threads/MainThread.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptBehavioursModule.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingModule.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Streaming/StreamingModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/ScriptApiModule.h"
#include "ScriptApi/TextureApi.h"

namespace
{
constexpr int kSprites = 10000;
constexpr int kSide = 256;

// Brings the engine and the script runtime up once per process. The work sits in the initialiser
// of a function-local static, so the first benchmark to call this pays for it and later calls
// return at once.
void StartRenderingBenchmarks()
{
    static const bool started = [] {
        // The order matters from here on: memory and the main thread's identity come before the
        // script runtime, the runtime before the modules, and the modules before the manager
        // objects that are created from them.
        EnsureEngineMemoryInitialized();
        InitializeMainThreadID();
        static const char* arguments[] = {"player", "-batchmode"};
        if (!InitializeScriptingRuntime("", "", 2, arguments))
            return false;
        static const EngineModule* const kModules[] = {
            &kFoundationModule, &kObjectModelModule, &kStreamingModule, &kScriptingModule, &kGfxDeviceModule,
            &kTexturesModule,   &kSpritesModule,     &kMeshesModule,    &kPlayerModule,    &kMaterialsModule,
            &kLightingModule,   &kCameraModule,      &kRenderersModule, &kScriptBehavioursModule, &kScriptApiModule};
        StartEngineForTests(kModules);
        RegisterEngineModuleInternalCalls();
        InitializeManagerContext();
        auto* manager = static_cast<ScriptClassManager*>(
            Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
        // The assembly name has to be in the list before AwakeFromLoad, which is called on the
        // manager two statements further down.
        manager->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
        // Lives until the lambda returns, so it spans the whole AwakeFromLoad call.
        LogCapture quiet;
        manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        return true;
    }();
    (void)started;
}

// The objects both sprite benchmarks work on. The two vectors are filled together, so objects[i]
// owns renderers[i]. The renderer pointers are borrowed from their game objects and must not be
// used after the scene is gone.
struct SpriteScene
{
    SpriteScene()
    {
        StartRenderingBenchmarks();
        for (int i = 0; i < kSprites; ++i)
        {
            GameObject& gameObject = CreateGameObject("sprite", "Transform", nullptr);
            objects.push_back(&gameObject);
            renderers.push_back(
                static_cast<::SpriteRenderer*>(AddComponent(gameObject, ClassID(SpriteRenderer), nullptr, nullptr)));
        }
    }
    ~SpriteScene()
    {
        // Destroying the game objects here keeps one benchmark's 10,000 sprites from lingering
        // into the next run, as the engine itself stays up for the whole process.
        for (GameObject* gameObject : objects)
            DestroyObjectImmediate(gameObject);
    }
    std::vector<GameObject*> objects;
    std::vector<::SpriteRenderer*> renderers;
};

void BM_ManagedSpriteColorAndOrder(benchmark::State& state)
{
    SpriteScene scene;
    // The wrappers are held by their engine objects.
    std::vector<ZanthEngine::SpriteRenderer*> managed;
    // The wrappers are looked up before timing starts, so the loop measures only the calls of the
    // members.
    for (::SpriteRenderer* renderer : scene.renderers)
        managed.push_back(reinterpret_cast<ZanthEngine::SpriteRenderer*>(ObjectToScriptingObject(renderer)));
    int frame = 0;
    for (auto _ : state)
    {
        // The shade steps through 0/255 to 255/255 and wraps: frame 255 gives 1 and frame 256
        // gives 0 again. It differs from one iteration to the next, so no pass writes the colour
        // that is already there.
        const float shade = float(frame++ & 255) / 255.0f;
        for (int i = 0; i < kSprites; ++i)
        {
            managed[size_t(i)]->set_color(ZanthEngine::Color(shade, 1, 1, 1));
            // The increment above has already happened, so in the first iteration sprite 0 gets
            // order 1. The mask keeps orders in 0 to 1023; sprite 1023 wraps to 0 in that same
            // iteration.
            managed[size_t(i)]->set_sortingOrder((i + frame) & 1023);
        }
    }
    // One read after the loop is enough to use the result, because the setters act on engine
    // objects and not on locals.
    benchmark::DoNotOptimize(scene.renderers[0]->GetColor().r);
}
BENCHMARK(BM_ManagedSpriteColorAndOrder)->Unit(benchmark::kMicrosecond);

void BM_NativeSpriteColorAndOrder(benchmark::State& state)
{
    SpriteScene scene;
    int frame = 0;
    for (auto _ : state)
    {
        // Shade and order must follow the same formula as in the managed benchmark, so that both
        // write identical values.
        const float shade = float(frame++ & 255) / 255.0f;
        for (int i = 0; i < kSprites; ++i)
        {
            scene.renderers[size_t(i)]->SetColor(ColorRGBAf(shade, 1, 1, 1));
            // The mask leaves at most 1023, so the narrowing to int16_t loses nothing.
            scene.renderers[size_t(i)]->SetSortingOrder(int16_t((i + frame) & 1023));
        }
    }
    benchmark::DoNotOptimize(scene.renderers[0]->GetColor().r);
}
BENCHMARK(BM_NativeSpriteColorAndOrder)->Unit(benchmark::kMicrosecond);

// A soft gradient with some noise, so that the encoder has work of a drawing's kind.
ZanthEngine::Color Paint(int x, int y)
{
    // The noise is one of 17 steps from 0 to 0.25. For x = 1 and y = 1 the sum is 112648, which
    // leaves 6 modulo 17 and gives 6 / 64 = 0.09375. The largest sum, at 255 and 255, is about
    // 28.7 million and fits an int.
    const float n = float((x * 7919 + y * 104729) % 17) / 64.0f;
    return ZanthEngine::Color(float(x) / kSide, float(y) / kSide, n, 1);
}

void BM_ScriptSetPixelsAndEncodeToPNG(benchmark::State& state)
{
    StartRenderingBenchmarks();
    ZanthEngine::Texture2D* texture = ZanthEngine::Texture2D::New(kSide, kSide, ZanthEngine::TextureFormat::RGBA32, false);
    // The colours are computed once, outside the timed loop, so the cost of Paint is not measured.
    // Pixel (x, y) sits at y * kSide + x.
    System::Array* colors = Script::NewArray<ZanthEngine::Color>(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            colors->Elements<ZanthEngine::Color>()[y * kSide + x] = Paint(x, y);
    size_t bytes = 0;
    for (auto _ : state)
    {
        // Both steps are timed: the conversion of the float colours into the texture's format, and
        // the encoding.
        texture->SetPixels(colors);
        System::Array* png = texture->EncodeToPNG();
        bytes = size_t(png->get_Length());
    }
    // Reported by both PNG benchmarks, so that the output sizes can be set side by side with the
    // times.
    state.counters["bytes"] = double(bytes);
    DestroyObjectImmediate(ScriptingObjectToObject(texture));
}
BENCHMARK(BM_ScriptSetPixelsAndEncodeToPNG)->Unit(benchmark::kMicrosecond);

// The write callback for libpng. The io pointer is the vector handed to png_set_write_fn, and each
// block is appended in the order it arrives.
void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void BM_LibpngEncodeSamePixels(benchmark::State& state)
{
    // The very bytes the script's texture holds after SetPixels.
    StartRenderingBenchmarks();
    ZanthEngine::Texture2D* texture = ZanthEngine::Texture2D::New(kSide, kSide, ZanthEngine::TextureFormat::RGBA32, false);
    System::Array* colors = Script::NewArray<ZanthEngine::Color>(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            colors->Elements<ZanthEngine::Color>()[y * kSide + x] = Paint(x, y);
    texture->SetPixels(colors);
    auto* native = static_cast<::Texture2D*>(ScriptingObjectToObject(texture));
    const uint8_t* data = native->GetRawImageData();
    // A copy of 256 * 256 * 4 = 262144 bytes. It must be taken before the texture is destroyed,
    // because the data pointer refers to the texture's own storage.
    std::vector<uint8_t> rgba(data, data + size_t(kSide) * kSide * 4);
    DestroyObjectImmediate(native);
    size_t bytes = 0;
    for (auto _ : state)
    {
        // A fresh vector per iteration, so the growth of the output buffer is part of the measured
        // time.
        std::vector<uint8_t> out;
        out.reserve(4096);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, WriteToVector, nullptr);
        // Has to equal the level used by the script's encoder, or the comparison of time and size
        // means little. It is set before any data is written, as the compressor is configured from
        // it.
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // PNG stores the top row first while row 0 of the texture is the bottom one, hence the
        // walk from 255 down to 0.
        for (int y = kSide - 1; y >= 0; --y)
            png_write_row(png, &rgba[size_t(y) * kSide * 4]);
        png_write_end(png, info);
        // Frees both structures in every iteration; they are created anew each time, so their
        // setup and teardown are timed too.
        png_destroy_write_struct(&png, &info);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_LibpngEncodeSamePixels)->Unit(benchmark::kMicrosecond);
} // namespace
