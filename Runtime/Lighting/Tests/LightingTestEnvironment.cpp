/*
 * Builds the surroundings that the lighting tests run in: engine modules, a recording graphics
 * device, lights on game objects, and a switch to linear colour space. SetUp starts the modules
 * before installing the device, MakeLight records each game object it creates in m_GameObjects,
 * and TearDown destroys those before the device. The colour space guard works apart from the
 * fixture by swapping a global interface and putting the old one back.
 */
#include "Runtime/Lighting/Tests/LightingTestEnvironment.h"

#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ModuleInterfaces/RenderingInterface.h"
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
    // The objects go while the recording device is still installed, so device calls made during
    // their destruction still have a target.
    for (GameObject* gameObject : m_GameObjects)
        DestroyObjectImmediate(gameObject);
    m_GameObjects.clear();
    // Uninstalled before the delete, so the engine never holds a pointer to a freed device.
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
    // Type and placement are set before AwakeFromLoad, so the light wakes with its final values.
    light.m_Type = type;
    light.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return light;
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
    // There is one slot for the previous interface, so scopes must not nest: an inner scope would
    // save the linear space here, and the outer one would then restore that.
    gSpaceBeforeLinear = &GetIColorSpace();
    SetIColorSpace(&gLinearProjectSpace);
}
LinearColorSpaceScope::~LinearColorSpaceScope() { SetIColorSpace(gSpaceBeforeLinear); }
