// A 512 × 512 output generated through the system (input request, queue, worker, kit, integration and
// upload) against the kit's compute and the texture upload called directly. Goal: within 1.2x.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Platform/ProceduralKit/Testing/SamplePackages.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/ProceduralMaterials/Testing/ProceduralTestSupport.h"

using namespace ProceduralKit;

namespace
{
// The sample graph at 512 × 512: its size input says log2 9.
Package MakeLargePackage()
{
    // Both benchmarks serialize this same package, so they compute the same graph at the same
    // size.
    Package package = MakeSamplePackage();
    for (InputDef& input : package.graphs[0].inputs)
        if (input.name == "$outputsize")
            input.defaults[0] = input.defaults[1] = 9;
    return package;
}

void SpinUntilIdle(SubstanceSystem& system)
{
    system.Update(false);
    // Update runs on the calling thread and is repeated until the system is idle; yielding in
    // between gives the worker a chance at the core.
    while (!system.IsIdle())
    {
        std::this_thread::yield();
        system.Update(false);
    }
}

void BM_GenerateThroughTheSystem(benchmark::State& state)
{
    StartProceduralTests();
    SubstanceSystem& system = TestSystem();
    // Kept asleep until the archive has its bytes and the size inputs are set, so that
    // AwakeFromLoad below sees the final state.
    SampleMaterial sample = MakeSampleMaterial({.wake = false});
    const std::vector<uint8_t> bytes = WritePackage(MakeLargePackage());
    sample.archive->SetPackageData(bytes.data(), bytes.size());
    // The material holds its own input values, so the size is set here as well as in the package
    // defaults.
    sample.material->FindInput("$outputsize")->value.scalar[0] = 9;
    sample.material->FindInput("$outputsize")->value.scalar[1] = 9;
    sample.material->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    // The first generation finishes here, outside the timed loop.
    SpinUntilIdle(system);
    // Red climbs by 0.01 a round from 0.5 and drops to 0.1 once above 0.9, so no two successive
    // rounds ask for the same colour and there is new work each time.
    float tint[4] = {0.5f, 0.4f, 0.3f, 1.0f};
    for (auto _ : state)
    {
        // "tint" alters only the diffuse output: one output a round, as the direct path makes.
        tint[0] = tint[0] > 0.9f ? 0.1f : tint[0] + 0.01f;
        sample.material->SetInputValue("tint", tint);
        sample.material->RebuildTextures();
        SpinUntilIdle(system);
    }
    // A smaller output would make the figures look better than they are, so the width is checked
    // once the loop is over.
    if (sample.diffuse->GetWidth() != 512)
        state.SkipWithError("the output is not 512 wide");
    sample.Destroy();
}
// Wall time is measured because the worker's share would be missing from this thread's CPU time.
BENCHMARK(BM_GenerateThroughTheSystem)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GenerateWithTheKitDirectly(benchmark::State& state)
{
    StartProceduralTests();
    SubstanceContext* context = nullptr;
    SubstanceLinkerContext* linkerContext = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    SubstanceHandle* handle = nullptr;
    substanceContextInit(&context, nullptr, 0x10003, 0);
    // The system's own allocation callbacks keep memory costs comparable, and let generate free
    // the output buffer with OnFree.
    substanceContextSetCallback(context, kSubstanceCallbackMalloc, reinterpret_cast<void*>(&SubstanceSystem::OnMalloc));
    substanceContextSetCallback(context, kSubstanceCallbackFree, reinterpret_cast<void*>(&SubstanceSystem::OnFree));
    substanceLinkerContextInit(&linkerContext, 0x10001, 19);
    substanceLinkerHandleInit(&linker, linkerContext);
    const std::vector<uint8_t> bytes = WritePackage(MakeLargePackage());
    substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size());
    SubstanceShuffleDesc desc{};
    for (uint32_t c = 0; c < 4; ++c)
        desc.channels[c] = {kSampleDiffuseUID, c == 3 ? 0 : c, 0, 0};
    // Receives the uid of the composed output, which generate requests in place of
    // kSampleDiffuseUID.
    unsigned uid = 0;
    substanceLinkerHandleCreateOutputCompEx(linker, &uid, 0, 0, 2, &desc);
    substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, kSampleDiffuseUID);
    const void* binary = nullptr;
    size_t size = 0;
    substanceLinkerHandleLink(linker, &binary, &size);
    substanceHandleInit(&handle, context, binary, size, nullptr);
    // The resources the system gives a material's handle: one core at work and the first level's memory
    // budget, within which the kit keeps what an input's change leaves alone.
    uint8_t resources[kSubstanceResourcesSize] = {};
    for (size_t j = 0; j < 32; ++j)
        resources[kSubstanceResourcesCoresOffset + j] = j == 0 ? 9 : 1;
    const uint32_t budget = GetMemoryBudgetForLevel(0);
    // Copied bytewise because a byte array promises no alignment for a 32-bit value at this
    // offset.
    std::memcpy(resources + kSubstanceResourcesBudgetOffset, &budget, 4);
    substanceHandleSetResources(handle, 0, resources, 0, 0);
    substanceHandleApplyResources(handle, 0);
    const TextureID texture = GfxDevice::CreateTextureID();
    float tint[4] = {0.5f, 0.4f, 0.3f, 1.0f};
    bool created = false;
    const auto generate = [&] {
        tint[0] = tint[0] > 0.9f ? 0.1f : tint[0] + 0.01f;
        substanceHandlePushSetInput(handle, 0, 3, kInputFloat4, tint, nullptr);
        substanceHandlePushOutputs(handle, 2, &uid, 1, nullptr);
        substanceHandleStart(handle, 0);
        SubstanceOutput output{};
        if (substanceHandleGetOutputs(handle, 2, uid, 1, &output) != 0)
            return false;
        // Four bytes a pixel, so a round uploads 512 × 512 × 4 = 1048576 bytes. The upload comes
        // before OnFree because it reads the kit's buffer.
        GetGfxDevice().UploadTexture2D(texture, kTexDim2D, static_cast<const uint8_t*>(output.buffer), output.width * output.height * 4,
                                       output.width, output.height, TextureFormat(4), 1, created ? 0 : 1, 0, 0, 0);
        created = true;
        SubstanceSystem::OnFree(output.buffer);
        substanceHandleFlush(handle);
        return true;
    };
    // A first output outside the timing, as the system's path has made one before its loop.
    bool made = generate();
    // A failed first output turns every round into a no-op, and a later failure leaves the loop;
    // both end with made false and reach the error below.
    for (auto _ : state)
        if (made && !(made = generate()))
            break;
    if (!made)
        state.SkipWithError("no output");
    GetGfxDevice().DeleteTexture(texture);
    // Released in reverse order of creation: the handle was made from the linker's binary, and the
    // linker from its context.
    substanceHandleRelease(handle);
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(linkerContext);
    substanceContextRelease(context);
}
BENCHMARK(BM_GenerateWithTheKitDirectly)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
