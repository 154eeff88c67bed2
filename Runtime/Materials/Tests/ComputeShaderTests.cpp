/*
 * Checks how a ComputeShader turns its kernels and constant-buffer descriptions into binding
 * tables, device programs and one block of constant-buffer memory. The fixture installs a
 * recording device that keeps what it is asked to create and counts what it is asked to destroy,
 * and the tests compare the tables with those records. AwakeFromLoad does the building, so a
 * shader must be filled before that call, and it is destroyed while the device it was loaded on is
 * still installed. The rest covers reloading, serialization, a device without compute, and assets
 * whose counts or sizes are refused as a whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Materials/ComputeShader.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"

namespace
{
// The recording device with compute programs: each program is a distinct non-null handle, and the
// constant-buffer requests are kept.
class ComputeRecordingDevice : public RecordingGfxDevice
{
public:
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override
    {
        // The explicit length keeps the code whole even if it holds zero bytes, and the string can
        // be compared with a literal.
        programs.push_back(std::string(reinterpret_cast<const char*>(code), size));
        // The handle is the number of programs after the push, so the first is 1 and the second 2.
        // The tests read these numbers back from the tables, where 0 means no program.
        return reinterpret_cast<ComputeProgramHandle>(uintptr_t(programs.size()));
    }
    void DestroyComputeProgram(ComputeProgramHandle& handle) override
    {
        ++destroyedPrograms;
        handle = nullptr;
    }
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, ComputeConstantBufferHandle*) override
    {
        // The sizes are copied, so the record does not depend on the caller's array. A count of
        // zero still adds an empty entry, which tells a request for nothing from no request.
        cbRequests.push_back(std::vector<uint32_t>(sizes, sizes + count));
    }
    // Counts calls, not buffers: releasing both buffers of a filled shader adds one.
    void DestroyComputeConstantBuffers(unsigned, ComputeConstantBufferHandle*) override { ++destroyedCBs; }

    std::vector<std::string> programs;
    std::vector<std::vector<uint32_t>> cbRequests;
    int destroyedPrograms = 0;
    int destroyedCBs = 0;
};

class ComputeShaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = &StartMaterialsTests();
        SetGfxDevice(&device);
    }
    // The recording device is a member of the fixture, so the global device must stop pointing to
    // it before the fixture is destroyed.
    void TearDown() override { SetGfxDevice(previous); }

    ComputeShaderResource Resource(const char* name, int bindPoint)
    {
        ComputeShaderResource resource;
        resource.name.Init(name);
        resource.bindPoint = bindPoint;
        return resource;
    }
    ComputeShaderCB Buffer(const char* name, int byteSize)
    {
        ComputeShaderCB cb;
        cb.name.Init(name);
        cb.byteSize = byteSize;
        ComputeShaderParam param;
        param.name.Init("_Scale");
        param.type = 1;
        param.offset = 4;
        param.rowCount = 1;
        param.colCount = 4;
        cb.params.push_back(param);
        return cb;
    }
    // Two constant buffers of 64 and 16 bytes; kernel "Blur" binds the second and a buffer the shader does
    // not declare; kernel "Sum" has no resources.
    void Fill(ComputeShader& shader)
    {
        shader.SetName("Filters");
        shader.GetConstantBuffers().push_back(Buffer("Globals", 64));
        shader.GetConstantBuffers().push_back(Buffer("PerPass", 16));
        ComputeShaderKernel blur;
        blur.name.Init("Blur");
        // First in the kernel's own list but second among the shader's buffers, so bind point 3
        // must land in slot 1 of the table, not in slot 0.
        blur.cbs.push_back(Resource("PerPass", 3));
        blur.cbs.push_back(Resource("Missing", 7));
        blur.textures.push_back(Resource("_Source", 1));
        blur.textures.push_back(Resource("_Noise", 4));
        blur.builtinSamplers.push_back({3, 2});
        blur.inBuffers.push_back(Resource("_In", 5));
        blur.outBuffers.push_back(Resource("_Out", 6));
        const char code[] = "blur-code";
        // Nine characters, leaving out the literal's terminating zero.
        blur.code.assign(code, code + 9);
        ComputeShaderKernel sum;
        sum.name.Init("Sum");
        shader.GetKernels().push_back(blur);
        shader.GetKernels().push_back(sum);
    }

    ComputeRecordingDevice device;
    RecordingGfxDevice* previous = nullptr;
};
} // namespace

TEST_F(ComputeShaderTest, LoadingBuildsOneBindingTablePerKernelAndTheConstantBufferBlock)
{
    ComputeShader* shader = ProduceObject<ComputeShader>();
    Fill(*shader);
    shader->AwakeFromLoad(kAwakeFromLoadQueue);

    ASSERT_EQ(shader->GetKernelCount(), 2);
    ASSERT_EQ(device.programs.size(), 2u);
    EXPECT_EQ(device.programs[0], "blur-code");
    const uint32_t* blur = shader->GetKernelBindings()[0].words;
    EXPECT_EQ(blur[ComputeKernelBindings::kProgram], 1u);
    // Constant-buffer slots follow the shader's list, not the kernel's. "Globals" is not used by
    // this kernel, so slot 0 holds -1, and "PerPass" puts its 3 in slot 1.
    EXPECT_EQ(blur[ComputeKernelBindings::kConstantBufferBindPoints + 0], uint32_t(-1));
    EXPECT_EQ(blur[ComputeKernelBindings::kConstantBufferBindPoints + 1], 3u);
    // The undeclared "Missing" gets no slot, so its bind point 7 must not turn up in the rest of
    // the table.
    for (int j = 2; j < kMaxComputeTableEntries; ++j)
        EXPECT_EQ(blur[ComputeKernelBindings::kConstantBufferBindPoints + j], uint32_t(-1)) << j;
    EXPECT_EQ(blur[ComputeKernelBindings::kTextureBindPoints + 0], 1u);
    EXPECT_EQ(blur[ComputeKernelBindings::kTextureBindPoints + 1], 4u);
    EXPECT_EQ(blur[ComputeKernelBindings::kTextureIDs + 0], 0u);
    // Both numbers of the pair {3, 2} share one word, the sampler in the upper 16 bits: 3 * 65536
    // + 2 = 196610.
    EXPECT_EQ(blur[ComputeKernelBindings::kBuiltinSamplers], 196610u);
    EXPECT_EQ(blur[ComputeKernelBindings::kInBufferBindPoints], 5u);
    EXPECT_EQ(blur[ComputeKernelBindings::kOutBufferBindPoints], 6u);
    EXPECT_EQ(blur[ComputeKernelBindings::kOutBufferCounters], 0u);
    // "Sum" has no code and no resources, yet a program is still requested for it, the second one.
    EXPECT_EQ(shader->GetKernelBindings()[1].words[ComputeKernelBindings::kProgram], 2u);

    EXPECT_EQ(shader->GetConstantBufferOffset(0), 0u);
    // Offsets are a running sum of the sizes before: 0, then 64, and 64 + 16 = 80 bytes in total.
    EXPECT_EQ(shader->GetConstantBufferOffset(1), 64u);
    EXPECT_EQ(shader->GetConstantBufferMemorySize(), 80u);
    ASSERT_EQ(device.cbRequests.size(), 1u);
    EXPECT_EQ(device.cbRequests[0], (std::vector<uint32_t>{64, 16}));

    // Reloading releases everything first.
    shader->AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_EQ(device.destroyedPrograms, 2);
    EXPECT_EQ(device.destroyedCBs, 1);
    Object::DestroyObject(shader);
    // Destruction releases what the second load made, so both counts double: 2 + 2 programs and 1
    // + 1 buffer calls.
    EXPECT_EQ(device.destroyedPrograms, 4);
    EXPECT_EQ(device.destroyedCBs, 2);
}

TEST_F(ComputeShaderTest, AnEmptyShaderAsksForNothingAndADeviceWithoutComputeGivesNullPrograms)
{
    ComputeShader* empty = ProduceObject<ComputeShader>();
    empty->AwakeFromLoad(kAwakeFromLoadQueue);
    EXPECT_EQ(empty->GetKernelCount(), 0);
    EXPECT_EQ(empty->GetConstantBufferMemorySize(), 0u);
    ASSERT_EQ(device.cbRequests.size(), 1u);
    EXPECT_TRUE(device.cbRequests[0].empty());
    Object::DestroyObject(empty);

    RecordingGfxDevice plain; // the base device creates no compute programs
    SetGfxDevice(&plain);
    ComputeShader* shader = ProduceObject<ComputeShader>();
    Fill(*shader);
    shader->AwakeFromLoad(kAwakeFromLoadQueue);
    // Null programs do not make the load fail: both kernels keep their tables, with 0 in the
    // program word.
    ASSERT_EQ(shader->GetKernelCount(), 2);
    EXPECT_EQ(shader->GetKernelBindings()[0].words[ComputeKernelBindings::kProgram], 0u);
    EXPECT_EQ(shader->GetKernelBindings()[1].words[ComputeKernelBindings::kProgram], 0u);
    // The shader goes while its own device is installed, and the fixture's device returns before
    // the local one leaves scope.
    Object::DestroyObject(shader);
    SetGfxDevice(&device);
}

TEST_F(ComputeShaderTest, KernelsAndConstantBuffersRoundTripThroughTheBinaryStreams)
{
    ComputeShader* shader = ProduceObject<ComputeShader>();
    Fill(*shader);
    std::vector<uint8_t> bytes = WriteObjectBytes(*shader);
    ComputeShader* copy = ProduceObject<ComputeShader>();
    ReadObjectBytes(*copy, bytes);

    EXPECT_STREQ(copy->GetName(), "Filters");
    ASSERT_EQ(copy->GetKernels().size(), 2u);
    const ComputeShaderKernel& blur = copy->GetKernels()[0];
    EXPECT_STREQ(FastPropertyName::GetName(blur.name.index), "Blur");
    ASSERT_EQ(blur.cbs.size(), 2u);
    // Equal names give equal indices, so comparing the index compares the name.
    EXPECT_EQ(blur.cbs[1].name.index, FastPropertyName().Init("Missing"));
    EXPECT_EQ(blur.cbs[1].bindPoint, 7);
    ASSERT_EQ(blur.builtinSamplers.size(), 1u);
    EXPECT_EQ(blur.builtinSamplers[0].sampler, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blur.code.data()), blur.code.size()), "blur-code");
    EXPECT_EQ(copy->GetKernels()[1].outBuffers.size(), 0u);
    ASSERT_EQ(copy->GetConstantBuffers().size(), 2u);
    EXPECT_EQ(copy->GetConstantBuffers()[1].byteSize, 16);
    ASSERT_EQ(copy->GetConstantBuffers()[1].params.size(), 1u);
    EXPECT_EQ(copy->GetConstantBuffers()[1].params[0].colCount, 4);
    // Writing the copy again must give the same bytes, which also covers the written fields not
    // compared one by one above.
    EXPECT_EQ(WriteObjectBytes(*copy), bytes);
    Object::DestroyObject(shader);
    Object::DestroyObject(copy);
}

TEST_F(ComputeShaderTest, AnAssetWithMoreEntriesThanTheTablesHoldIsRefusedWithAnError)
{
    struct Case
    {
        // This text is searched for in the error after "17 ", so it must match the message's
        // wording.
        const char* what;
        void (*grow)(ComputeShader&);
    };
    // Seventeen is one more than a table holds. The buffer cases grow the second kernel, so a
    // check that stopped at the first kernel would miss them.
    const Case cases[] = {
        {"constant buffers", [](ComputeShader& s) { s.GetConstantBuffers().resize(17); }},
        {"textures", [](ComputeShader& s) { s.GetKernels()[0].textures.resize(17); }},
        {"built-in samplers", [](ComputeShader& s) { s.GetKernels()[0].builtinSamplers.resize(17); }},
        {"input buffers", [](ComputeShader& s) { s.GetKernels()[1].inBuffers.resize(17); }},
        {"output buffers", [](ComputeShader& s) { s.GetKernels()[1].outBuffers.resize(17); }},
    };
    for (const Case& c : cases)
    {
        ComputeShader* shader = ProduceObject<ComputeShader>();
        Fill(*shader);
        c.grow(*shader);
        device.programs.clear();
        LogCapture log;
        shader->AwakeFromLoad(kAwakeFromLoadQueue);
        EXPECT_EQ(shader->GetKernelCount(), 0) << c.what;
        EXPECT_EQ(shader->GetKernelBindings(), nullptr) << c.what;
        // The limits are checked before any program is created: when "Sum" is too large, "Blur"
        // gets no program either.
        EXPECT_TRUE(device.programs.empty()) << c.what;
        ASSERT_EQ(log.Count(), 1u) << c.what;
        EXPECT_NE(log.Entries()[0].message.find(std::string("17 ") + c.what), std::string::npos)
            << log.Entries()[0].message;
        Object::DestroyObject(shader);
    }

    // A negative constant-buffer size read from the asset allocates nothing.
    {
        ComputeShader* shader = ProduceObject<ComputeShader>();
        Fill(*shader);
        shader->GetConstantBuffers()[1].byteSize = -16;
        LogCapture log;
        shader->AwakeFromLoad(kAwakeFromLoadQueue);
        EXPECT_EQ(shader->GetKernelCount(), 0);
        EXPECT_EQ(shader->GetConstantBufferMemorySize(), 0u);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("invalid size -16"), std::string::npos);
        Object::DestroyObject(shader);
    }

    // A size read from the file beyond what the device binds (here 1.5 GB) is refused before allocating.
    {
        ComputeShader* shader = ProduceObject<ComputeShader>();
        Fill(*shader);
        // This value still fits a signed int, so a test for negative sizes alone would let it
        // through.
        shader->GetConstantBuffers()[0].byteSize = 1500000000;
        LogCapture log;
        shader->AwakeFromLoad(kAwakeFromLoadQueue);
        EXPECT_EQ(shader->GetKernelCount(), 0);
        EXPECT_EQ(shader->GetConstantBufferMemorySize(), 0u);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("invalid size 1500000000"), std::string::npos);
        Object::DestroyObject(shader);
    }

    // Sixteen of each still fit.
    ComputeShader* full = ProduceObject<ComputeShader>();
    Fill(*full);
    full->GetKernels()[0].textures.resize(16);
    // The last slot gets a bind point of its own, to show that index 15 is really written.
    full->GetKernels()[0].textures[15].bindPoint = 9;
    full->AwakeFromLoad(kAwakeFromLoadQueue);
    ASSERT_EQ(full->GetKernelCount(), 2);
    EXPECT_EQ(full->GetKernelBindings()[0].words[ComputeKernelBindings::kTextureBindPoints + 15], 9u);
    Object::DestroyObject(full);
}
