/*
 * Brings up the engine, the recording device and the OpenGL ES 3 device for the materials tests,
 * and helps with built-in shader files, written streams and the linear colour space. Each device
 * is made on its first use and kept in a function static; later calls install it again as the
 * current one. The GLES path goes through the recording one first, so the engine is running before
 * the real device is created. Current device and colour space are global, so the last call decides
 * what later code sees.
 */
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/Textures/TexturesModule.h"


#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"

RecordingGfxDevice& StartMaterialsTests()
{
    static RecordingGfxDevice* device = [] {
        static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                       &kTexturesModule, &kGfxOpenGLESModule, &kMeshesModule, &kMaterialsModule};
        StartEngineForTests(kModules);
        return new RecordingGfxDevice();
    }();
    // A test that drew on GLES may have left that device installed, so the recording one is put
    // back.
    if (&GetGfxDevice() != device)
        SetGfxDevice(device);
    return *device;
}

GfxDevice* StartMaterialsTestsOnGLES30()
{
    StartMaterialsTests();
    // The result is kept even when it is null: a first attempt that fails is not tried again in
    // this process.
    static GfxDevice* gles = [] () -> GfxDevice* {
        if (!EnsureTestGLContext())
            return nullptr;
        // The API has to be chosen before InitializeGfxDevice, which creates the device.
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        LogCapture quiet;
        if (!InitializeGfxDevice())
            return nullptr;
        return &GetGfxDevice();
    }();
    if (gles)
    {
        SetGfxDevice(gles);
        // The device is shared by the tests, so state, viewport, matrices and pixels left by an
        // earlier one are reset on each call.
        gles->InvalidateState();
        gles->SetViewport(0, 0, kTestWidth, kTestHeight);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        gles->SetProjectionMatrix(identity);
        gles->SetViewMatrix(identity);
        gles->SetWorldMatrix(identity);
        const float black[4] = {0, 0, 0, 1};
        gles->Clear(kGfxClearAll, black, 1.0f, 0);
    }
    return gles;
}

Shader* LoadBuiltinShaderText(const char* fileName)
{
    std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/" + fileName, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    Shader* shader = ProduceObject<Shader>();
    shader->SetScriptText(EngineString(text.str().c_str()));
    return shader;
}

std::vector<uint8_t> CopyWrittenBytes(BinaryWriteTransfer& writer, BlockMemoryCacheWriter& sink)
{
    // The blocks may hold more than was written, so the length is taken from the writer and the
    // last block is cut to it: 20 bytes in blocks of 16 are copied as 16 and then 4.
    const size_t size = writer.GetCachedWriter().GetPosition();
    writer.CompleteWriting();
    std::vector<uint8_t> bytes;
    const size_t blockSize = sink.GetCacheSize();
    for (size_t block = 0; block < sink.GetBlockCount() && bytes.size() < size; ++block)
    {
        const size_t take = std::min(blockSize, size - bytes.size());
        bytes.insert(bytes.end(), sink.GetBlocks()[block], sink.GetBlocks()[block] + take);
    }
    return bytes;
}

namespace
{
class LinearProjectSpace : public IColorSpace
{
public:
    int GetActiveColorSpace() override { return kShaderLinearColorSpace; }
};
LinearProjectSpace gLinearProjectSpace;
IColorSpace* gSpaceBeforeLinear = nullptr;
} // namespace

LinearColorSpaceScope::LinearColorSpaceScope()
{
    // There is one saved pointer for all scopes, so they must not be nested.
    gSpaceBeforeLinear = &GetIColorSpace();
    SetIColorSpace(&gLinearProjectSpace);
}
LinearColorSpaceScope::~LinearColorSpaceScope() { SetIColorSpace(gSpaceBeforeLinear); }
