/*
 * Measures PNG decoding and pixel access on a 1024 x 1024 picture, reporting megapixels per
 * second. The engine's PNG loader is set against libpng called directly on the same bytes, and the
 * float pixel calls against a plain memory copy. Pictures, textures and buffers are prepared
 * before the timed loops, so their setup does not count.
 */
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

#include "Runtime/Textures/Fuzz/FuzzEngineStart.h"
#include "Runtime/Pixels/ImageCodecs.h"
#include "Runtime/Textures/TextureImageLoading.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kSize = 1024;

// A 1024 x 1024 RGBA photo-like picture (smooth gradients with some noise), PNG-encoded by the engine.
const std::vector<uint8_t>& EncodedPicture()
{
    // Built on the first call and shared by both decode benchmarks, so they read identical bytes.
    static const std::vector<uint8_t> bytes = [] {
        StartTexturesForFuzzing();
        Image image(kSize, kSize, RGBA32);
        uint32_t noise = 12345;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                // A fixed seed and wrapping unsigned arithmetic give the same picture in every
                // run.
                noise = noise * 1103515245u + 12345u;
                uint8_t* p = image.GetRowPtr(y) + 4 * x;
                // The top three noise bits add 0 to 7, to red alone. Near the right edge the sum
                // can wrap: 255 + 7 is stored as 6.
                p[0] = uint8_t(x / 4 + (noise >> 29));
                p[1] = uint8_t(y / 4);
                p[2] = uint8_t((x + y) / 8);
                p[3] = 255;
            }
        DynamicArray<uint8_t> png(kMemTempAlloc);
        ConvertImageToPNGBuffer(image, png);
        // Copied out of the temporary allocator's memory, since the static vector lives until the
        // program ends.
        return std::vector<uint8_t>(png.begin(), png.end());
    }();
    return bytes;
}

// The caller owns the texture and ends it with Object::DestroyObject.
Texture2D* NewTexture()
{
    StartTexturesForFuzzing();
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    return texture;
}

// All iterations decode into one texture, so creating the object is not timed.
void PNGDecodeEngine(benchmark::State& state)
{
    const std::vector<uint8_t>& png = EncodedPicture();
    Texture2D* texture = NewTexture();
    for (auto _ : state)
    {
        // Reset for each iteration, because the loader may hand back a buffer that is deleted
        // below; deleting null does nothing.
        uint8_t* temporary = nullptr;
        bool ok = LoadPNGIntoTexture(*texture, png.data(), png.size(), false, temporary);
        benchmark::DoNotOptimize(ok);
        delete[] temporary;
    }
    // One iteration is 1.048576 megapixels, so 10 ms per iteration reads as about 105 Mpix/s.
    state.counters["Mpix/s"] = benchmark::Counter(double(kSize) * kSize * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
    Object::DestroyObject(texture);
}
BENCHMARK(PNGDecodeEngine)->Unit(benchmark::kMillisecond);

// The read position within the PNG bytes, passed to libpng as its io pointer.
struct Reader
{
    const uint8_t* data;
    size_t left;
};

void ReadDirect(png_structp png, png_bytep out, png_size_t count)
{
    Reader* reader = static_cast<Reader*>(png_get_io_ptr(png));
    std::memcpy(out, reader->data, count);
    reader->data += count;
    reader->left -= count;
}

// libpng called directly into a plain buffer with the same transforms (alpha first).
void PNGDecodeLibpngDirect(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = EncodedPicture();
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
    std::vector<png_bytep> rows(kSize);
    for (auto _ : state)
    {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports an error by jumping back to this point, where the structs are freed and
        // the benchmark is marked as failed.
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("libpng failed");
            break;
        }
        // A new reader per iteration starts again at the first byte. It has to outlive
        // png_read_end, which still reads through it.
        Reader reader{bytes.data(), bytes.size()};
        png_set_read_fn(png, &reader, ReadDirect);
        png_read_info(png, info);
        // Transforms must be requested after the header is read and before png_read_update_info,
        // which applies them to the row layout. This one turns RGBA into ARGB.
        png_set_swap_alpha(png);
        png_read_update_info(png, info);
        // Rows are stored bottom-up: the picture's first row goes to offset 1023 * 4096 and its
        // last to 0.
        for (int y = 0; y < kSize; ++y)
            rows[size_t(y)] = pixels.data() + size_t(kSize - 1 - y) * kSize * 4;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["Mpix/s"] = benchmark::Counter(double(kSize) * kSize * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(PNGDecodeLibpngDirect)->Unit(benchmark::kMillisecond);

// Times reading the whole RGBA32 texture as float colours: 4 MiB of pixels become 16 MiB of
// output.
void GetPixels(benchmark::State& state)
{
    Texture2D* texture = NewTexture();
    texture->InitTexture(kSize, kSize, RGBA32, 0, 1);
    std::vector<ColorRGBAf> colours(size_t(kSize) * kSize);
    for (auto _ : state)
    {
        texture->GetPixels(0, 0, kSize, kSize, 0, colours.data(), 0);
        benchmark::DoNotOptimize(colours.data());
    }
    state.counters["Mpix/s"] = benchmark::Counter(double(kSize) * kSize * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
    Object::DestroyObject(texture);
}
BENCHMARK(GetPixels)->Unit(benchmark::kMillisecond);

// The opposite direction, floats into RGBA32. No Apply call follows in the loop, so only the
// SetPixels call itself is timed.
void SetPixels(benchmark::State& state)
{
    Texture2D* texture = NewTexture();
    texture->InitTexture(kSize, kSize, RGBA32, 0, 1);
    std::vector<ColorRGBAf> colours(size_t(kSize) * kSize, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    for (auto _ : state)
    {
        texture->SetPixels(0, 0, kSize, kSize, int(colours.size()), colours.data(), 0, 0);
        benchmark::DoNotOptimize(texture->GetRawImageData());
    }
    state.counters["Mpix/s"] = benchmark::Counter(double(kSize) * kSize * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
    Object::DestroyObject(texture);
}
BENCHMARK(SetPixels)->Unit(benchmark::kMillisecond);

// The same bytes as GetPixels' output (16 per pixel) copied plainly.
void PlainCopyOfTheSameBytes(benchmark::State& state)
{
    // A baseline of 16 MiB copied per iteration, showing how much of the pixel calls' time plain
    // memory traffic could account for.
    std::vector<ColorRGBAf> source(size_t(kSize) * kSize), target(size_t(kSize) * kSize);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(ColorRGBAf));
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["Mpix/s"] = benchmark::Counter(double(kSize) * kSize * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(PlainCopyOfTheSameBytes)->Unit(benchmark::kMillisecond);
} // namespace
