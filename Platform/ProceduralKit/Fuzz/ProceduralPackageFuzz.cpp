// The kit's package reader over any bytes, then a link and a small generation of what it accepted.

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Platform/ProceduralKit/ProceduralPackage.h"
#include "Platform/ProceduralKit/Testing/SamplePackages.h"

#include <cstdlib>
#include <cstring>

namespace
{
// One context serves all inputs, so it has to be initialized before the first of them runs.
SubstanceContext* gFuzzContext = nullptr;
}

void ZanthFuzzInitialize() { substanceContextInit(&gFuzzContext, nullptr, 0x10003, 0); }

// Gives the fuzzer two well-formed packages to vary, one with an image input and one without, so
// that mutations start beyond the header checks.
void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    for (bool image : {false, true})
    {
        const std::vector<uint8_t> bytes = ProceduralKit::WritePackage(ProceduralKit::MakeSamplePackage(image));
        seeds.Add(image ? "bricks-image" : "bricks", bytes.data(), bytes.size());
    }
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    ProceduralKit::Package package;
    // Bytes the reader refuses end here; only accepted packages go on to the linker.
    if (!ProceduralKit::ReadPackage(data, size, package, nullptr))
        return 0;
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    substanceLinkerContextInit(&context, 0x10001, 19);
    substanceLinkerHandleInit(&linker, context);
    if (substanceLinkerHandlePushAssemblyMemory(linker, data, size) == 0)
    {
        // Relies on an accepted package having at least one graph with at least one output.
        const ProceduralKit::OutputDef& first = package.graphs[0].outputs[0];
        SubstanceShuffleDesc desc{};
        // Takes all four channels in order from the first output, so channel c of the composite is
        // channel c of the source.
        for (uint32_t c = 0; c < 4; ++c)
            desc.channels[c] = {first.uid, c, 0, 0};
        unsigned uid = 0;
        const void* binary = nullptr;
        size_t binarySize = 0;
        SubstanceHandle* handle = nullptr;
        // Each call needs the one before it, and the chain stops at the first nonzero result. The
        // handle comes last, so it is released only if it was created.
        if (substanceLinkerHandleCreateOutputCompEx(linker, &uid, 0, 0, 2, &desc) == 0 &&
            substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, first.uid) == 0 &&
            substanceLinkerHandleLink(linker, &binary, &binarySize) == 0 &&
            substanceHandleInit(&handle, gFuzzContext, binary, binarySize, nullptr) == 0)
        {
            // A small budget keeps big graphs from being generated at all.
            uint8_t resources[kSubstanceResourcesSize] = {};
            // 4u << 20 is 4,194,304 bytes. It is copied in with memcpy because the resource block
            // is a plain byte array.
            const uint32_t budget = 4u << 20;
            std::memcpy(resources + kSubstanceResourcesBudgetOffset, &budget, 4);
            substanceHandleSetResources(handle, 0, resources, 0, 0);
            substanceHandlePushOutputs(handle, 2, &uid, 1, nullptr);
            substanceHandleStart(handle, 0);
            SubstanceOutput output{};
            // A fetched output's buffer belongs to the caller and is freed here; without an output
            // there is nothing to free.
            if (substanceHandleGetOutputs(handle, 2, uid, 1, &output) == 0)
                std::free(output.buffer);
            substanceHandleRelease(handle);
        }
    }
    // Released on every path past the reader, the linker before the context it was made from.
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(context);
    return 0;
}
