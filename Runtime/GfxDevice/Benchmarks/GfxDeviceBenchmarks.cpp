/*
 * Times the packing of shader parameter values against a plain copy of the same bytes, and the
 * interning of a blend state the table already holds. The first two benchmarks build the same
 * fixture, whose constructor fills a sheet, declares matching parameters and packs them once, so
 * that work stays outside the timed loops.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GfxStateTable.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace
{
// A program of 16 parameters (12 vectors, 4 matrices) whose values all sit in one sheet.
struct SixteenProperties
{
    Prismol::PropertySheet* sheet = new Prismol::PropertySheet();
    GpuProgramParameters params;
    std::vector<uint8_t> buffer;

    SixteenProperties()
    {
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int i = 0; i < 16; ++i)
        {
            std::string name = "_Bench" + std::to_string(i);
            // The sheet is keyed by the id of the same name the parameter is declared with, which
            // is how PrepareValues can find the value.
            int id = FastPropertyName().Init(name.c_str());
            // True for 3, 7, 11 and 15, which gives the four matrices.
            if (i % 4 == 3)
            {
                sheet->SetArray(id, 16, matrix);
                params.AddMatrixParam(i, 0, name.c_str(), 4, 4, -1, nullptr);
            }
            else
            {
                sheet->SetVector(id, Vector4f(float(i), 1, 2, 3));
                params.AddVectorParam(i, 0, 4, name.c_str(), -1, nullptr);
            }
        }
        // Sized only now, because the size depends on the parameters added above.
        buffer.resize(size_t(params.GetValuesSize()));
        params.PrepareValues(sheet, buffer.data());
    }
    ~SixteenProperties() { sheet->Release(); }
};
}

// One draw's parameter set-up: every value found through the sheet's lookup chain and packed.
static void BM_PrepareValuesSixteenProperties(benchmark::State& state)
{
    SixteenProperties setup;
    for (auto _ : state)
    {
        uint8_t* end = setup.params.PrepareValues(setup.sheet, setup.buffer.data());
        // Together these two keep the compiler from dropping the writes to the buffer as unused.
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * setup.params.GetValuesSize());
}
BENCHMARK(BM_PrepareValuesSixteenProperties);

// The same bytes copied: the floor the lookup chain is measured against.
static void BM_CopySixteenPropertiesBytes(benchmark::State& state)
{
    SixteenProperties setup;
    // The fixture has already packed its values, so this copies real packed bytes of the same
    // size.
    std::vector<uint8_t> source = setup.buffer;
    for (auto _ : state)
    {
        std::memcpy(setup.buffer.data(), source.data(), source.size());
        benchmark::DoNotOptimize(setup.buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_CopySixteenPropertiesBytes);

// Interning a blend description that already exists among 64 others.
static void BM_InternExistingBlendState(benchmark::State& state)
{
    GfxStateTable<GfxBlendState, DeviceBlendState> table;
    GfxBlendState blend;
    for (int i = 0; i < 64; ++i)
    {
        // The pair holds the two lowest digits of i in base kBlendCount, so the descriptions
        // differ as long as kBlendCount squared is at least 64.
        blend.srcBlend = BlendMode(i % kBlendCount);
        blend.dstBlend = BlendMode((i / kBlendCount) % kBlendCount);
        table.Intern(blend);
    }
    blend.srcBlend = kBlendSrcAlpha;
    blend.dstBlend = kBlendOneMinusSrcAlpha;
    // Interned once before timing, so that even the first timed call finds the entry present.
    table.Intern(blend);
    for (auto _ : state)
        benchmark::DoNotOptimize(table.Intern(blend));
}
BENCHMARK(BM_InternExistingBlendState);
