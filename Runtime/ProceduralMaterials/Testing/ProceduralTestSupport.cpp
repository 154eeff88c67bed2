/*
 * Gives tests a running engine with a recording graphics device, a ready-made sample material and
 * ways to wait for the worker. A test usually builds a sample, lets FinishAllWork or
 * WaitForFinished drive the SubstanceSystem, and then reads what the device recorded. KitPixels
 * renders the same sample package directly through the kit, without the system, as a reference to
 * compare with.
 */
#include "Runtime/ProceduralMaterials/Testing/ProceduralTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "Foundation/Threads/Thread.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Platform/ProceduralKit/Testing/SamplePackages.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterialsModule.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Streaming/StreamingModule.h"
#include "Runtime/Textures/TexturesModule.h"

using namespace ProceduralKit;

// The engine starts once per process, on the first call; the static's initializer guarantees that.
// The device is kept for the whole run, and it is installed again if another one has become
// current in between.
RecordingGfxDevice& StartProceduralTests()
{
    static RecordingGfxDevice* device = [] {
        static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kStreamingModule,
                                                       &kGfxDeviceModule, &kTexturesModule, &kMeshesModule,
                                                       &kMaterialsModule, &kProceduralMaterialsModule};
        StartEngineForTests(kModules);
        return new RecordingGfxDevice();
    }();
    if (&GetGfxDevice() != device)
        SetGfxDevice(device);
    return *device;
}

// Starts the engine first, because the system pointer is dereferenced without a test.
SubstanceSystem& TestSystem()
{
    StartProceduralTests();
    return *GetSubstanceSystem();
}

void SampleMaterial::Destroy()
{
    for (Object* object : {static_cast<Object*>(material), static_cast<Object*>(diffuse), static_cast<Object*>(height)})
        Object::DestroyObject(object);
    // An archive passed in through the options is destroyed as well. A test that shares one
    // between samples has to clear this field in those that should leave it alone.
    if (archive)
        Object::DestroyObject(archive);
    *this = {};
}

namespace
{
template<class T>
T* ProduceProcedural()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Sets up the texture completely before waking it, so that AwakeFromLoad sees the final uid, type
// and format.
ProceduralTexture* MakeTexture(uint32_t uid, int32_t type, int mipmaps)
{
    auto* texture = ProduceProcedural<ProceduralTexture>();
    texture->Reset();
    // The uid sits in the upper 32 bits: 0x12 becomes 0x1200000000. It is widened first, as
    // shifting a 32-bit value by 32 is undefined.
    texture->m_SubstanceTextureUID = uint64_t(uid) << 32;
    texture->m_Type = type;
    texture->m_Mipmaps = mipmaps;
    texture->SetFormat(1);
    texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return texture;
}

// Copies the values into the first scalars in order; {4, 4} fills scalars 0 and 1 and leaves the
// others at their default. The list must not be longer than the scalar array.
SubstanceInput MakeInput(const char* name, int32_t internalType, uint32_t uid, uint32_t index, std::initializer_list<float> value,
                         std::set<uint32_t> altered)
{
    SubstanceInput input;
    input.name = name;
    input.internalType = internalType;
    input.internalIdentifier = uid;
    input.internalIndex = index;
    int i = 0;
    for (float v : value)
        input.value.scalar[i++] = v;
    input.alteredTexturesUID = std::move(altered);
    return input;
}
} // namespace

// Builds a "Bricks" material with two textures and five inputs. Without an archive in the options
// it makes its own from the sample package.
SampleMaterial MakeSampleMaterial(const SampleOptions& options)
{
    StartProceduralTests();
    SampleMaterial sample;
    sample.archive = options.archive;
    if (sample.archive == nullptr)
    {
        sample.archive = ProduceProcedural<SubstanceArchive>();
        const std::vector<uint8_t> bytes = WritePackage(MakeSamplePackage());
        sample.archive->SetPackageData(bytes.data(), bytes.size());
    }
    sample.diffuse = MakeTexture(kSampleDiffuseUID, 1, options.mipmaps);
    sample.height = MakeTexture(kSampleHeightUID, 2, options.mipmaps);
    auto* material = ProduceProcedural<ProceduralMaterial>();
    material->Reset();
    material->SetName("Bricks");
    material->SetPackage(sample.archive);
    material->SetPrototypeName("Bricks");
    material->SetTextures({sample.diffuse, sample.height});
    const std::set<uint32_t> both{kSampleDiffuseUID, kSampleHeightUID};
    std::vector<SubstanceInput> inputs;
    inputs.push_back(MakeInput("$outputsize", kInternalInt2, kSampleSizeUID, 0, {4, 4}, both));
    inputs.push_back(MakeInput("$randomseed", kInternalInt1, kSampleSeedUID, 1, {7}, both));
    inputs.push_back(MakeInput("$time", kInternalFloat1, kSampleTimeUID, 2, {0}, both));
    // Tint alters only the diffuse texture and contrast only the height texture, so tests can tell
    // which outputs a change affects. The index must match the package: KitPixels sets the seed as
    // input 1 and the tint as input 3.
    inputs.push_back(MakeInput("tint", kInternalFloat4, kSampleTintUID, 3, {0.8f, 0.4f, 0.3f, 1.0f}, {kSampleDiffuseUID}));
    inputs.push_back(MakeInput("contrast", kInternalFloat1, kSampleContrastUID, 4, {1.0f}, {kSampleHeightUID}));
    material->SetInputs(std::move(inputs));
    material->SetFlags(options.flags);
    material->SetLoadingBehavior(options.behavior);
    Hash128 hash;
    hash.bytes[0] = options.hash;
    material->SetHash(hash);
    sample.material = material;
    sample.diffuse->SetMaterialReference(material);
    sample.height->SetMaterialReference(material);
    // The textures refer to the material before it wakes. With wake off, a test can still change
    // the material and wake it itself.
    if (options.wake)
        material->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return sample;
}

// Runs frames until nothing is left to link, generate or integrate. Inputs waiting for a
// generation do not count. As the assertion sits in a void helper, a failure ends this function
// but not the calling test.
void FinishAllWork()
{
    SubstanceSystem& system = TestSystem();
    // Bounded only against a hang: each pass waits for the worker's cycle, never for a time.
    for (int pass = 0; pass < 200000 && !system.IsIdle(); ++pass)
    {
        system.Update(false);
        Thread::Sleep(0.0005);
    }
    // Runs even if the system was idle from the start, so each call contains at least one Update.
    system.Update(false);
    ASSERT_TRUE(system.IsIdle());
}

// Lets the worker produce results without integrating them. It calls WakeWorker and not Update,
// since Update would empty the list being counted. The final check is exact, so too many results
// fail as well.
void WaitForFinished(size_t count)
{
    SubstanceSystem& system = TestSystem();
    for (int pass = 0; pass < 200000 && system.GetFinishedCount() < count; ++pass)
    {
        system.WakeWorker();
        Thread::Sleep(0.0005);
    }
    ASSERT_EQ(system.GetFinishedCount(), count);
}

// Returns a copy, or an empty vector if the device has no record of the texture.
std::vector<uint8_t> UploadedPixels(RecordingGfxDevice& device, const ProceduralTexture& texture)
{
    const RecordingGfxDevice::UploadedTexture* uploaded = device.FindTexture(texture.GetTextureID());
    return uploaded ? uploaded->data : std::vector<uint8_t>();
}

size_t UploadCount(RecordingGfxDevice& device, const ProceduralTexture& texture)
{
    size_t count = 0;
    // The comma closes the number: "12," matches arguments that begin with texture 12 but not
    // those of 123. Searching backwards from position 0 makes rfind a plain starts-with test.
    const std::string id = std::to_string(texture.GetTextureID().m_ID) + ",";
    for (const RecordingGfxDevice::Call& call : device.GetCalls("UploadTexture2D"))
        count += call.args.rfind(id, 0) == 0 ? 1 : 0;
    return count;
}

// Links the sample package, sets the seed and optionally the tint, and generates one output. A
// null tint keeps the package's own value. The result has four bytes per pixel, or is empty if the
// output cannot be fetched.
std::vector<uint8_t> KitPixels(uint32_t outputUID, int32_t seed, const float tint[4])
{
    SubstanceContext* context = nullptr;
    SubstanceLinkerContext* linkerContext = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    SubstanceHandle* handle = nullptr;
    // No callbacks are set on this context, unlike the system's, which is why the buffer is
    // released with std::free below and not with OnFree.
    substanceContextInit(&context, nullptr, 0x10003, 0);
    substanceLinkerContextInit(&linkerContext, 0x10001, 19);
    substanceLinkerHandleInit(&linker, linkerContext);
    const std::vector<uint8_t> bytes = WritePackage(MakeSamplePackage());
    substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size());
    SubstanceShuffleDesc desc{};
    // As the textures ask for it: colour from the output, alpha from its grey (its first channel).
    for (uint32_t c = 0; c < 4; ++c)
        desc.channels[c] = {outputUID, c == 3 ? 0 : c, 0, 0};
    unsigned uid = 0;
    // The linker writes the uid of the new composed output. That uid, not outputUID, is the one
    // pushed and fetched afterwards.
    substanceLinkerHandleCreateOutputCompEx(linker, &uid, 0, 0, 2, &desc);
    substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, outputUID);
    const void* binary = nullptr;
    size_t size = 0;
    substanceLinkerHandleLink(linker, &binary, &size);
    substanceHandleInit(&handle, context, binary, size, nullptr);
    const int32_t seedValue[4] = {seed, 0, 0, 0};
    substanceHandlePushSetInput(handle, 0, 1, kInputInt1, seedValue, nullptr);
    if (tint)
        substanceHandlePushSetInput(handle, 0, 3, kInputFloat4, tint, nullptr);
    substanceHandlePushOutputs(handle, 2, &uid, 1, nullptr);
    substanceHandleStart(handle, 0);
    SubstanceOutput output{};
    std::vector<uint8_t> pixels;
    if (substanceHandleGetOutputs(handle, 2, uid, 1, &output) == 0)
    {
        // Copies the top level only: a 16 by 16 output gives 1024 bytes. The copy must be made
        // before the buffer is freed.
        pixels.assign(static_cast<uint8_t*>(output.buffer), static_cast<uint8_t*>(output.buffer) + size_t(output.width) * output.height * 4);
        std::free(output.buffer);
    }
    // Each handle goes before the context it was made from.
    substanceHandleRelease(handle);
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(linkerContext);
    substanceContextRelease(context);
    return pixels;
}
