#include "Runtime/Lighting/Tests/LightingTestEnvironment.h"

#include <algorithm>

#include "Runtime/Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
RecordingGfxDevice* gDevice = nullptr;
}

void LightingTest::SetUp()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                   &kTexturesModule, &kMaterialsModule, &kLightingModule};
    StartEngineForTests(kModules);
    gDevice = new RecordingGfxDevice();
    SetGfxDevice(gDevice);
}

void LightingTest::TearDown()
{
    for (GameObject* gameObject : m_GameObjects)
        DestroyObjectImmediate(gameObject);
    m_GameObjects.clear();
    SetGfxDevice(nullptr);
    delete gDevice;
    gDevice = nullptr;
}

RecordingGfxDevice& LightingTest::device() { return *gDevice; }

Light& LightingTest::MakeLight(int type, const Vector3f& position, const Quaternionf& rotation)
{
    GameObject& gameObject = CreateGameObject("light", "Transform", nullptr);
    m_GameObjects.push_back(&gameObject);
    Transform* transform = gameObject.QueryComponent<Transform>();
    transform->SetPositionAndRotation(position, rotation);
    Light& light = *static_cast<Light*>(AddComponent(gameObject, Light::kClassID, nullptr, nullptr));
    light.m_Type = type;
    light.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return light;
}

std::vector<uint8_t> WriteObjectBytes(Object& object)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer writer(0);
    writer.SetCacheWriter(sink);
    object.TransferWrite(writer);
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

void ReadObjectBytes(Object& object, std::vector<uint8_t>& bytes)
{
    uint8_t* blocks[1] = {bytes.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), bytes.size() > 0 ? bytes.size() : 1);
    BinaryReadTransfer reader(0);
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    object.TransferRead(reader);
    reader.GetCachedReader().EndReadGetPosition();
}

namespace
{
int LinearSpace() { return kShaderLinearColorSpace; }
} // namespace

LinearColorSpaceScope::LinearColorSpaceScope() { SetActiveColorSpaceSource(&LinearSpace); }
LinearColorSpaceScope::~LinearColorSpaceScope() { SetActiveColorSpaceSource(nullptr); }
