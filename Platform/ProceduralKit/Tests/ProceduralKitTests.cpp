/*
 * Tests the package format, the generators and the whole path from package to pixels through the
 * kit's public calls. A fixture test pushes packages into the linker, makes shuffled outputs,
 * selects their sources, links, and then generates by the shuffled outputs' UIDs. The kit's
 * callbacks write what they see into one KitRecord, reached through a global pointer that is valid
 * only between SetUp and TearDown.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/ProceduralKit/ProceduralGenerators.h"
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Platform/ProceduralKit/ProceduralPackage.h"
#include "Platform/ProceduralKit/Testing/SamplePackages.h"

using namespace ProceduralKit;

namespace
{
// Holds both what the callbacks saw and what the image callback answers with.
struct KitRecord
{
    std::vector<unsigned> completed;
    std::vector<std::pair<unsigned, unsigned>> collisions; // kind, old
    std::vector<SubstanceTextureRequest> requests;
    int outOfMemory = 0;
    // Belongs to the test. While it is null the image callback only notes the request.
    SubstanceTextureInputDesc* image = nullptr;
    // Kept here because the kit reads the pixels after the callback has returned.
    std::vector<uint8_t> imagePixels;
};
KitRecord* gKit = nullptr;

void KitOutputCompleted(SubstanceHandle*, unsigned index, void*) { gKit->completed.push_back(index); }
void KitCollision(void*, unsigned kind, unsigned oldUID, unsigned) { gKit->collisions.push_back({kind, oldUID}); }
// Lifting the budget from inside the callback is what lets a generation that ran out of memory
// still deliver its output.
void KitOutOfMemory(SubstanceHandle* handle, void*)
{
    ++gKit->outOfMemory;
    uint8_t resources[kSubstanceResourcesSize] = {};
    substanceHandleSetResources(handle, 0, resources, 0, 0); // no limit
}
void KitInputImage(SubstanceHandle*, void*, unsigned, unsigned, const SubstanceTextureRequest* request)
{
    gKit->requests.push_back(*request);
    if (gKit->image == nullptr)
        return;
    // Green and blue stay at the 0 assigned here. The assignment may move the buffer, so the pixel
    // pointer is set again after it on each call.
    gKit->imagePixels.assign(size_t(request->width) * size_t(request->height) * 4, 0);
    for (size_t i = 0; i < gKit->imagePixels.size(); i += 4)
        gKit->imagePixels[i] = gKit->imagePixels[i + 3] = 255; // opaque red
    gKit->image->pixels = gKit->imagePixels.data();
    gKit->image->width = uint16_t(request->width);
    gKit->image->height = uint16_t(request->height);
    gKit->image->format = 0;
}

// A linker over one package with one shuffled output per graph output (R, G, B, A of that output).
class KitFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before any kit call, because the callbacks use the pointer without a check.
        gKit = &record;
        ASSERT_EQ(substanceContextInit(&context, nullptr, 0x10003, 0), 0);
        substanceContextSetCallback(context, kSubstanceCallbackOutputCompleted, reinterpret_cast<void*>(&KitOutputCompleted));
        substanceContextSetCallback(context, kSubstanceCallbackOutOfMemory, reinterpret_cast<void*>(&KitOutOfMemory));
        substanceContextSetCallback(context, kSubstanceCallbackInputImage, reinterpret_cast<void*>(&KitInputImage));
        ASSERT_EQ(substanceLinkerContextInit(&linkerContext, 0x10001, 19), 0);
        substanceLinkerContextSetCallback(linkerContext, kSubstanceLinkerCallbackUIDCollision, reinterpret_cast<void*>(&KitCollision), nullptr);
        ASSERT_EQ(substanceLinkerHandleInit(&linker, linkerContext), 0);
    }
    // The engine handle goes first, while the linker that owns its binary still exists; the
    // contexts go after the handles made from them. A test that never linked has no engine handle
    // to release.
    void TearDown() override
    {
        if (handle)
            substanceHandleRelease(handle);
        substanceLinkerHandleRelease(linker);
        substanceLinkerContextRelease(linkerContext);
        substanceContextRelease(context);
        gKit = nullptr;
    }
    void Push(const Package& package)
    {
        // These bytes are gone when the function returns, so the tests rely on the linker not
        // needing them afterwards.
        const std::vector<uint8_t> bytes = WritePackage(package);
        ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size()), 0);
    }
    // Flags stay 0, so the zero scale and bias are ignored and the channels pass through as they
    // are. The returned UID is the one to generate; selecting takes the source UID instead.
    unsigned Shuffle(uint32_t source, int mipmaps = 0)
    {
        SubstanceShuffleDesc desc{};
        for (uint32_t c = 0; c < 4; ++c)
            desc.channels[c] = {source, c, 0, 0};
        unsigned uid = 0;
        EXPECT_EQ(substanceLinkerHandleCreateOutputCompEx(linker, &uid, 0, mipmaps, 2, &desc), 0);
        return uid;
    }
    // The binary belongs to the linker handle, which TearDown therefore releases after the engine
    // handle.
    void LinkAndInit()
    {
        const void* binary = nullptr;
        size_t size = 0;
        ASSERT_EQ(substanceLinkerHandleLink(linker, &binary, &size), 0);
        ASSERT_EQ(substanceHandleInit(&handle, context, binary, size, nullptr), 0);
    }
    // Pushes the output on each call, since a start empties the pushed list, then copies the
    // pixels out and frees the kit's buffer. The result is empty if the output cannot be taken. In
    // outputRecord only the sizes and the mip count are of use afterwards, because its buffer has
    // already been freed.
    std::vector<uint8_t> Generate(unsigned uid, SubstanceOutput* outputRecord = nullptr)
    {
        EXPECT_EQ(substanceHandlePushOutputs(handle, 2, &uid, 1, nullptr), 0);
        EXPECT_EQ(substanceHandleStart(handle, 0), 0);
        SubstanceOutput output{};
        if (substanceHandleGetOutputs(handle, 2, uid, 1, &output) != 0)
            return {};
        size_t bytes = 0;
        // Adds up the levels, with each side halved but never below 1: 32 × 8 goes on as 16 × 4, 8
        // × 2, 4 × 1, 2 × 1 and 1 × 1.
        for (int l = 0, w = output.width, h = output.height; l < output.mipCount; ++l, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
            bytes += size_t(w) * size_t(h) * 4;
        std::vector<uint8_t> pixels(static_cast<uint8_t*>(output.buffer), static_cast<uint8_t*>(output.buffer) + bytes);
        // The fixture sets no allocation callback, so the buffer is released with the C library's
        // free.
        std::free(output.buffer);
        if (outputRecord)
            *outputRecord = output;
        return pixels;
    }
    // Pushing an input takes its index in the handle, not its UID. The search ends at the first
    // index the kit refuses, and ~0u means the handle has no such input.
    unsigned InputIndex(uint32_t uid)
    {
        SubstanceInputDesc desc;
        for (unsigned i = 0; substanceHandleGetInputDesc(handle, i, &desc) == 0; ++i)
            if (desc.uid == uid)
                return i;
        return ~0u;
    }

    KitRecord record;
    SubstanceContext* context = nullptr;
    SubstanceLinkerContext* linkerContext = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    SubstanceHandle* handle = nullptr;
};

// Each byte is mixed in before the multiplication, so the order of the bytes counts as well as
// their values; the product wraps modulo 2^64. The pinned values below hold only for these two
// constants.
uint64_t HashBytes(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}
} // namespace

// The package still holds the graph of the good read when the first broken bytes arrive, so the
// check for emptiness also shows that a failed read clears old content.
TEST(ProceduralPackage, RoundTripsAndRefusesMalformedBytes)
{
    const std::vector<uint8_t> bytes = WritePackage(MakeSamplePackage(true));
    Package package;
    ASSERT_TRUE(ReadPackage(bytes.data(), bytes.size(), package, nullptr));
    // Comparing the rewritten bytes covers every field at once, without an equality operator on
    // the graph types.
    EXPECT_EQ(WritePackage(package), bytes);
    ASSERT_EQ(package.graphs.size(), 1u);
    EXPECT_EQ(package.graphs[0].name, "Bricks");

    struct Case
    {
        const char* name;
        size_t offset; // byte to change (or the size to cut to)
        int value;     // -1: cut, -2: append a byte
    };
    // Offsets into the sample: magic, version, then the first graph's name and inputs.
    const Case cases[] = {
        {"magic", 0, 'X'}, {"version", 4, 9}, {"graph count", 8, 0}, {"cut in the middle", bytes.size() / 2, -1},
        {"cut before the end", bytes.size() - 1, -1}, {"trailing byte", 0, -2}, {"empty", 0, -1},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> broken = bytes;
        if (c.value == -1)
            broken.resize(c.offset);
        else if (c.value == -2)
            broken.push_back(0);
        else
            broken[c.offset] = uint8_t(c.value);
        std::string error;
        EXPECT_FALSE(ReadPackage(broken.data(), broken.size(), package, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(package.graphs.empty()) << c.name;
    }
}

// Each edit breaks one rule in an otherwise valid graph. This works because WritePackage does not
// validate, so the refusal has to come from the reader. The image variant is needed for node 5,
// the image node.
TEST(ProceduralPackage, RefusesGraphsThatLoopOrNameWhatIsMissing)
{
    struct Case
    {
        const char* name;
        void (*edit)(Graph&);
    };
    // Node 2 is the blend, so source 2 is the node itself and source 4 a later one. Node 1 is a
    // pattern with a single parameter, which makes parameter 5 one it lacks, and 6 is a gap in the
    // input types.
    const Case cases[] = {
        {"source is the node itself", [](Graph& g) { g.nodes[2].sources[1] = 2; }},
        {"source is a later node", [](Graph& g) { g.nodes[2].sources[0] = 4; }},
        {"output names no node", [](Graph& g) { g.outputs[0].node = 99; }},
        {"binding to a missing input", [](Graph& g) { g.nodes[0].bindings[0].inputUID = 999; }},
        {"binding to a parameter the operation lacks", [](Graph& g) { g.nodes[1].bindings.push_back({5, 0, kSampleTintUID}); }},
        {"image node on a number input", [](Graph& g) { g.nodes[5].imageInput = kSampleTintUID; }},
        {"unknown input type", [](Graph& g) { g.inputs[0].type = 6; }},
        {"mode beyond the operation's", [](Graph& g) { g.nodes[2].mode = 9; }},
        {"not a number", [](Graph& g) { g.nodes[0].params[0] = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const Case& c : cases)
    {
        Package package = MakeSamplePackage(true);
        c.edit(package.graphs[0]);
        const std::vector<uint8_t> bytes = WritePackage(package);
        Package read;
        EXPECT_FALSE(ReadPackage(bytes.data(), bytes.size(), read, nullptr)) << c.name;
    }
}

TEST(ProceduralGenerators, PowerAndNoiseStayInRangeAndClose)
{
    for (float x : {0.001f, 0.25f, 0.5f, 0.9f, 1.0f, 3.0f})
        for (float p : {0.45f, 1.0f, 2.2f})
            EXPECT_NEAR(KitPow(x, p), std::pow(x, p), 2e-4f * std::max(1.0f, std::pow(x, p))) << x << " " << p;
    EXPECT_EQ(KitPow(0.0f, 2.0f), 0.0f);
    // The coordinates reach about 3.7 and 5.0, so the range is also checked beyond the first tile,
    // which ends at 1.
    for (int i = 0; i < 100; ++i)
    {
        const float n = ValueNoise(float(i) * 0.037f, float(i) * 0.051f, 8, 3);
        EXPECT_GE(n, 0.0f);
        EXPECT_LT(n, 1.0f);
    }
    // The lattice wraps: the noise tiles at the cell count.
    EXPECT_FLOAT_EQ(ValueNoise(0.25f, 0.5f, 4, 9), ValueNoise(1.25f, 0.5f, 4, 9));
}

// Covers repeatability, the pinned bits, and the effect of the seed and size inputs on one handle.
TEST_F(KitFixture, GeneratesTheSameBitsForTheSameGraphInputsAndSeed)
{
    Push(MakeSamplePackage());
    const unsigned diffuse = Shuffle(kSampleDiffuseUID);
    const unsigned height = Shuffle(kSampleHeightUID);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_UnselectAll, 0), 0);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, kSampleDiffuseUID), 0);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, kSampleHeightUID), 0);
    LinkAndInit();

    SubstanceOutput output{};
    const std::vector<uint8_t> first = Generate(diffuse, &output);
    EXPECT_EQ(output.width, 16);
    EXPECT_EQ(output.height, 16);
    EXPECT_EQ(output.mipCount, 1);
    ASSERT_EQ(first.size(), 16u * 16u * 4u);
    EXPECT_EQ(record.completed.size(), 1u);
    // A second run on the same handle must not depend on anything the first one left behind.
    EXPECT_EQ(Generate(diffuse), first);
    // Pinned: a change of these bits is a change of every generated texture.
    EXPECT_EQ(HashBytes(first), 0x53f2aa484c94c910ull) << std::hex << HashBytes(first);
    const std::vector<uint8_t> grey = Generate(height);
    EXPECT_EQ(HashBytes(grey), 0xdcdd1bad509d9917ull) << std::hex << HashBytes(grey);
    // The height comes from noise through levels, so its three colour channels must agree and its
    // alpha must be opaque.
    for (size_t i = 0; i < grey.size(); i += 4)
        ASSERT_TRUE(grey[i] == grey[i + 1] && grey[i] == grey[i + 2] && grey[i + 3] == 255);

    // The sample's default seed is 7, so 8 is a real change.
    const int32_t seed[4] = {8, 0, 0, 0};
    ASSERT_EQ(substanceHandlePushSetInput(handle, 0, InputIndex(kSampleSeedUID), kInputInt1, seed, nullptr), 0);
    EXPECT_NE(Generate(diffuse), first);
    const int32_t back[4] = {7, 0, 0, 0};
    substanceHandlePushSetInput(handle, 0, InputIndex(kSampleSeedUID), kInputInt1, back, nullptr);
    // Sizes are base-2 logarithms: 5 and 3 give 32 × 8.
    const int32_t size[4] = {5, 3, 0, 0};
    substanceHandlePushSetInput(handle, 0, InputIndex(kSampleSizeUID), kInputInt2, size, nullptr);
    EXPECT_EQ(Generate(diffuse, &output).size(), 32u * 8u * 4u);
    EXPECT_EQ(output.width, 32);
    EXPECT_EQ(output.height, 8);
}

TEST_F(KitFixture, SecondPushOfAPackageRenumbersAndReportsItsUIDs)
{
    Push(MakeSamplePackage());
    Push(MakeSamplePackage());
    const Graph graph = MakeSampleGraph();
    // The first push is free of collisions and the second repeats every UID: five inputs and two
    // outputs make seven reports.
    EXPECT_EQ(record.collisions.size(), graph.inputs.size() + graph.outputs.size());
    // Front and back also fix the order of the reports, inputs before outputs.
    EXPECT_EQ(record.collisions.front(), std::make_pair(unsigned(kSubstanceUIDInput), unsigned(kSampleSizeUID)));
    EXPECT_EQ(record.collisions.back(), std::make_pair(unsigned(kSubstanceUIDOutput), unsigned(kSampleHeightUID)));
}

// Each position in the descriptor names the source channel that lands there, so the second output
// is the first one rearranged, with one channel made constant.
TEST_F(KitFixture, ShufflePlacesChannelsInDescriptorOrderAndRefusesOtherFormats)
{
    Push(MakeSamplePackage());
    const unsigned plain = Shuffle(kSampleDiffuseUID);
    SubstanceShuffleDesc desc{};
    desc.flags = 1;
    desc.channels[0] = {kSampleDiffuseUID, 3, 1.0f, 0.0f}; // alpha first
    desc.channels[1] = {kSampleDiffuseUID, 0, 1.0f, 0.0f};
    // With flag bit 0 set the value is source × 0 + 1, which is 255 in the pixels whatever the
    // source holds.
    desc.channels[2] = {kSampleDiffuseUID, 1, 0.0f, 1.0f}; // constant 1
    desc.channels[3] = {kSampleDiffuseUID, 2, 1.0f, 0.0f};
    unsigned swizzled = 0;
    ASSERT_EQ(substanceLinkerHandleCreateOutputCompEx(linker, &swizzled, 0, 0, 2, &desc), 0);
    EXPECT_EQ(substanceLinkerHandleCreateOutputCompEx(linker, &swizzled, 7, 0, 2, &desc), kSubstanceUnsupportedFormat);
    // One unknown source among the four channels is enough for a refusal.
    desc.channels[0].sourceUID = 4242;
    EXPECT_EQ(substanceLinkerHandleCreateOutputCompEx(linker, &swizzled, 0, 0, 2, &desc), kSubstanceUnknownUID);
    substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, kSampleDiffuseUID);
    LinkAndInit();
    const std::vector<uint8_t> a = Generate(plain);
    SubstanceOutputDesc outputDesc;
    // The swizzled output was created second and shares the selected source, so it has index 1.
    // Its UID is read back from the handle because the refused calls above were also given the
    // address of swizzled.
    ASSERT_EQ(substanceHandleGetOutputDesc(handle, 1, &outputDesc), 0);
    const std::vector<uint8_t> b = Generate(outputDesc.uid);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i += 4)
    {
        ASSERT_EQ(b[i], a[i + 3]);
        ASSERT_EQ(b[i + 1], a[i]);
        ASSERT_EQ(b[i + 2], 255);
        ASSERT_EQ(b[i + 3], a[i + 2]);
    }
}

// Shows that selection goes by source output and decides which shuffled outputs reach the binary,
// and that an input fixed at link time still acts on the result though the handle no longer lists
// it.
TEST_F(KitFixture, LinksOnlySelectedOutputsAndFixedInputsLeaveTheHandle)
{
    Push(MakeSamplePackage());
    Shuffle(kSampleDiffuseUID);
    const unsigned height = Shuffle(kSampleHeightUID);
    const void* binary = nullptr;
    size_t size = 0;
    // A failed link leaves the linker usable: the same one is linked successfully below.
    EXPECT_EQ(substanceLinkerHandleLink(linker, &binary, &size), kSubstanceNothingSelected);
    EXPECT_EQ(substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, 4242), kSubstanceUnknownUID);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, kSampleHeightUID), 0);
    // Logarithms again: 3 and 2 give the 8 × 4 checked further down.
    const int32_t size16[4] = {3, 2, 0, 0};
    ASSERT_EQ(substanceLinkerHandleSetConstInputValues(linker, kSampleSizeUID, size16), 0);
    LinkAndInit();
    SubstanceOutputDesc desc;
    // The height was created second but is the only output linked, so it takes index 0.
    ASSERT_EQ(substanceHandleGetOutputDesc(handle, 0, &desc), 0);
    EXPECT_EQ(desc.uid, height);
    EXPECT_NE(substanceHandleGetOutputDesc(handle, 1, &desc), 0);
    EXPECT_EQ(InputIndex(kSampleSizeUID), ~0u);
    EXPECT_NE(InputIndex(kSampleSeedUID), ~0u);
    SubstanceOutput output{};
    Generate(height, &output);
    EXPECT_EQ(output.width, 8);
    EXPECT_EQ(output.height, 4);

    // A stored binary without its size reads its own header.
    SubstanceHandle* again = nullptr;
    ASSERT_EQ(substanceLinkerHandleLink(linker, &binary, &size), 0);
    const std::vector<uint8_t> copy(static_cast<const uint8_t*>(binary), static_cast<const uint8_t*>(binary) + size);
    ASSERT_EQ(substanceHandleInit(&again, context, copy.data(), 0, nullptr), 0);
    substanceHandleRelease(again);
    // One byte short, passed with its true size, so the length no longer fits what the binary says
    // of itself.
    std::vector<uint8_t> cut(copy.begin(), copy.end() - 1);
    EXPECT_EQ(substanceHandleInit(&again, context, cut.data(), cut.size(), nullptr), kSubstanceBadData);
}

TEST_F(KitFixture, MipChainIsBoxFilteredDownToOnePixel)
{
    Push(MakeSamplePackage());
    const unsigned diffuse = Shuffle(kSampleDiffuseUID, 1);
    substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, kSampleDiffuseUID);
    LinkAndInit();
    SubstanceOutput output{};
    const std::vector<uint8_t> pixels = Generate(diffuse, &output);
    // From 16 × 16 the levels are 16, 8, 4, 2 and 1 pixels wide, 341 pixels in all.
    EXPECT_EQ(output.mipCount, 5);
    ASSERT_EQ(pixels.size(), (256u + 64u + 16u + 4u + 1u) * 4u);
    const uint8_t* level1 = pixels.data() + 256 * 4;
    // The first pixel of level 1 averages a 2 × 2 block: pixels 0 and 1 of the top row and 16 and
    // 17 of the next. Adding 2 before dividing rounds to nearest, so a sum of 10 gives 3.
    EXPECT_EQ(level1[0], uint8_t((pixels[0] + pixels[4] + pixels[16 * 4] + pixels[17 * 4] + 2) / 4));
}

// Generates the same output twice, first with no image pushed and then with a red one under a
// budget too small to work in.
TEST_F(KitFixture, ImageInputsAskTheHostAndOutOfMemoryAsksForMoreBudget)
{
    Push(MakeSamplePackage(true));
    const unsigned diffuse = Shuffle(kSampleDiffuseUID);
    substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, kSampleDiffuseUID);
    LinkAndInit();

    // Nothing pushed for the image: transparent black, so the multiply leaves nothing.
    const std::vector<uint8_t> black = Generate(diffuse);
    // The host is asked even when no image was pushed, with the size of the output as the wanted
    // size.
    ASSERT_EQ(record.requests.size(), 1u);
    EXPECT_EQ(record.requests[0].width, 16);
    EXPECT_EQ(record.requests[0].format, 0);
    for (uint8_t b : black)
        ASSERT_EQ(b, 0);

    SubstanceTextureInputDesc image{};
    // The record and the kit share this one descriptor: the callback fills it and the kit reads it
    // afterwards, so it has to outlive the generation below.
    record.image = &image;
    ASSERT_EQ(substanceHandlePushSetInput(handle, 0, InputIndex(kSampleImageUID), kInputImage, &image, nullptr), 0);
    uint8_t resources[kSubstanceResourcesSize] = {};
    // A budget of one byte forces the out-of-memory callback, which removes the limit; the count
    // of 1 below shows that once was enough.
    const uint32_t tiny = 1;
    std::memcpy(resources + kSubstanceResourcesBudgetOffset, &tiny, 4);
    ASSERT_EQ(substanceHandleSetResources(handle, 0, resources, 0, 0), 0);
    const std::vector<uint8_t> red = Generate(diffuse);
    EXPECT_EQ(record.outOfMemory, 1);
    ASSERT_FALSE(red.empty());
    for (size_t i = 0; i < red.size(); i += 4)
    {
        ASSERT_EQ(red[i + 1], 0);
        ASSERT_EQ(red[i + 2], 0);
    }
    // Without this an entirely black result would pass the loop above. Three pixels are summed so
    // that a single dark one does not fail the test.
    EXPECT_GT(red[0] + red[4] + red[8], 0);
}

// Each refusal has its own code: an index out of range, a type that differs from the input's, an
// output UID the handle lacks, and an output that was never generated.
TEST_F(KitFixture, RefusesPushesOfUnknownInputsOutputsAndTypes)
{
    Push(MakeSamplePackage());
    Shuffle(kSampleDiffuseUID);
    substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, kSampleDiffuseUID);
    LinkAndInit();
    const float value[4] = {};
    const uint32_t unknown = 4242;
    EXPECT_EQ(substanceHandlePushSetInput(handle, 0, 99, kInputFloat1, value, nullptr), kSubstanceNotFound);
    EXPECT_EQ(substanceHandlePushSetInput(handle, 0, InputIndex(kSampleTintUID), kInputFloat1, value, nullptr), kSubstanceBadArgument);
    // A hint carries no value, so null is accepted here.
    EXPECT_EQ(substanceHandlePushSetInput(handle, kSubstancePushHint, InputIndex(kSampleTintUID), kInputFloat4, nullptr, nullptr), 0);
    EXPECT_EQ(substanceHandlePushOutputs(handle, 2, &unknown, 1, nullptr), kSubstanceUnknownUID);
    SubstanceOutput output{};
    EXPECT_EQ(substanceHandleGetOutputs(handle, 2, unknown, 1, &output), kSubstanceNotFound);
}
