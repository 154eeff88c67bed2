/*
 * Gives each texture test a started engine, default capabilities and its own recording device,
 * then destroys the textures left behind so that the next test starts without them.
 */
#include "Runtime/Textures/Tests/TextureTestEnvironment.h"

#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TexturesModule.h"

void StartTextureTests()
{
    // Static storage keeps the list alive after this function returns.
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                   &kTexturesModule};
    StartEngineForTests(kModules);
}

void TextureTest::SetUp()
{
    StartTextureTests();
    caps = TextureCaps();
    Texture::ResetGlobalState();
    RenderTexture::ResetActive();
    SetGfxDevice(&device);
}

void TextureTest::TearDown()
{
    // Built-in textures and pooled buffers go first, while their owners can still release them.
    // The device stays installed until the end, so calls made during destruction still reach it.
    CleanupBuiltinTextures();
    GetRenderBufferManager().Cleanup();
    DynamicArray<Object*, alignof(Object*)> textures(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID(Texture), &textures, false);
    for (Object* texture : textures)
        Object::DestroyObject(texture);
    RenderTexture::ResetActive();
    SetGfxDevice(nullptr);
}

Object* TextureTest::MakeObject(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    // Reset fills in the default values that the tests start from.
    object->Reset();
    return object;
}

std::vector<std::string> TextureTest::Calls(std::initializer_list<const char*> names) const
{
    std::vector<std::string> out;
    // The outer loop runs over the calls, so the result keeps device order, not the order of the
    // names.
    for (const RecordingGfxDevice::Call& call : device.GetCalls())
        for (const char* name : names)
            if (call.name == name)
                out.push_back(call.name + "(" + call.args + ")");
    return out;
}
