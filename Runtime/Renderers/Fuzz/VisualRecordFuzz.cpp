// A camera, a sprite renderer or a sprite read from untrusted bytes, woken as the loader wakes them and
// drawn for a frame on a recording device: floats from the file (viewport, colour, rectangle) must never
// reach an integer conversion out of range. Input: one byte choosing the record, then its bytes.

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraModule.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/ChannelBindings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/RenderersModule.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpritesModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// Puts one damaged record at a time into a small scene, a camera and a sprite renderer, and draws
// it through the render manager. ZanthFuzzInitialize must come first: it starts the modules,
// installs the recording device and makes the texture and sprite that seeds and inputs share.
// Seeds are written from real objects, then copied with four known floats swapped for NaN,
// infinite or huge ones. The first byte of an input selects the record through these values, so
// their order is part of the input layout, and kKindCount has to stay last because it is the
// divisor.
enum Kind
{
    kCameraRecord,
    kSpriteRendererRecord,
    kSpriteRecord,
    kKindCount
};

// Made once in ZanthFuzzInitialize and kept for the whole run. Inputs only point at gSprite and
// never destroy it.
Texture2D* gTexture = nullptr;
Sprite* gSprite = nullptr;

Sprite* NewSprite()
{
    Sprite* sprite = static_cast<Sprite*>(Object::Produce(ClassID(Sprite), 0, kMemBaseObject, kCreateObjectDefault));
    // Gives the sprite its defaults before a caller initializes it or reads bytes into it, which
    // may end early.
    sprite->Reset();
    return sprite;
}

// Replaces the first run of four floats equal to `from` in a record's bytes: how the seeds get values no
// setter takes (a rectangle of NaN, a colour beyond range).
void PatchFloats(std::vector<uint8_t>& bytes, const float (&from)[4], const float (&to)[4])
{
    // Moves one byte at a time because the floats' offset in the record is not known and the
    // leading kind byte shifts them off alignment. Adding on the left keeps a record shorter than
    // 16 bytes from wrapping the unsigned size; the loop then simply does not run. Without a match
    // the bytes stay as they were.
    for (size_t at = 0; at + sizeof(from) <= bytes.size(); ++at)
        if (std::memcmp(&bytes[at], from, sizeof(from)) == 0)
        {
            std::memcpy(&bytes[at], to, sizeof(to));
            return;
        }
}

// Adds three seeds per record, each patched from a fresh copy so that the marker is still there to
// find. The match is on exact bits, so a marker must be stored by the object just as it was set.
void AddVariants(FuzzSeeds& seeds, const char* name, const std::vector<uint8_t>& bytes, const float (&marker)[4])
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The last row is finite but still out of range: 3e9 exceeds 2147483647, the largest signed
    // 32-bit integer.
    const float variants[][4] = {{nan, nan, nan, nan}, {inf, -inf, inf, 1}, {3e9f, -3e9f, 1e12f, 1e12f}};
    const char* const suffixes[] = {"-nan", "-infinite", "-huge"};
    for (int i = 0; i < 3; ++i)
    {
        std::vector<uint8_t> patched = bytes;
        PatchFloats(patched, marker, variants[i]);
        seeds.Add((std::string(name) + suffixes[i]).c_str(), patched.data(), patched.size());
    }
}

void DrawFrame()
{
    GetRenderManager().RenderCameras();
}
} // namespace

void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                   &kTexturesModule,   &kSpritesModule,     &kMeshesModule,
                                                   &kPlayerModule,     &kMaterialsModule,   &kCameraModule,
                                                   &kRenderersModule};
    StartEngineForTests(kModules);
    // Static, since the device is used through the pointer given to SetGfxDevice after this
    // function has returned.
    static RecordingGfxDevice device;
    SetGfxDevice(&device);
    auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 48));
    gTexture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
    gTexture->InitTexture(16, 16, RGBA32, 0, 1);
    gSprite = NewSprite();
    gSprite->Initialize(gTexture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16, 0, kSpriteMeshTypeFullRect,
                        Vector4f(0, 0, 0, 0));
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    {
        GameObject& holder = CreateGameObjectWithHideFlags("seed", 1, 0, "Transform", nullptr);
        auto* camera = static_cast<Camera*>(AddComponent(holder, ClassID(Camera), nullptr, nullptr));
        // Four different values that a float holds exactly, so their bytes can be searched for. As
        // a viewport they stay inside the unit square: 0.125 + 0.5 is 0.625 and 0.25 + 0.625 is
        // 0.875.
        const float marker[4] = {0.125f, 0.25f, 0.5f, 0.625f};
        camera->SetNormalizedViewportRect(Rectf(marker[0], marker[1], marker[2], marker[3]));
        std::vector<uint8_t> bytes = WriteObjectBytes(*camera);
        // Inserted before AddVariants is called, so the patched copies carry the kind byte too.
        bytes.insert(bytes.begin(), uint8_t(kCameraRecord));
        seeds.Add("camera", bytes.data(), bytes.size());
        AddVariants(seeds, "camera-viewport", bytes, marker);
        DestroyObjectImmediate(&holder);
    }
    {
        GameObject& holder = CreateGameObjectWithHideFlags("seed", 1, 0, "Transform", nullptr);
        auto* renderer = static_cast<SpriteRenderer*>(AddComponent(holder, ClassID(SpriteRenderer), nullptr, nullptr));
        renderer->SetSprite(PPtr<Sprite>(gSprite));
        const float marker[4] = {0.125f, 0.25f, 0.5f, 0.625f};
        renderer->SetColor(ColorRGBAf(marker[0], marker[1], marker[2], marker[3]));
        std::vector<uint8_t> bytes = WriteObjectBytes(*renderer);
        bytes.insert(bytes.begin(), uint8_t(kSpriteRendererRecord));
        seeds.Add("sprite-renderer", bytes.data(), bytes.size());
        AddVariants(seeds, "sprite-renderer-color", bytes, marker);
        DestroyObjectImmediate(&holder);
    }
    {
        Sprite* marked = NewSprite();
        // Lies inside the 16x16 texture: the right edge is 1 + 13 = 14 and the top edge 2 + 11 =
        // 13.
        const float marker[4] = {1, 2, 13, 11};
        marked->Initialize(gTexture, Rectf(marker[0], marker[1], marker[2], marker[3]), Vector2f(0.5f, 0.5f), 16, 0,
                           kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0));
        std::vector<uint8_t> bytes = WriteObjectBytes(*marked);
        bytes.insert(bytes.begin(), uint8_t(kSpriteRecord));
        seeds.Add("sprite", bytes.data(), bytes.size());
        AddVariants(seeds, "sprite-rect", bytes, marker);
        // An opaque inside of one quad, so the inside's vertices and indices are in the record to damage.
        SpriteRenderData& data = marked->GetRenderData();
        data.opaqueVertices.assign(data.vertices.begin(), data.vertices.end());
        data.opaqueIndices.assign(data.indices.begin(), data.indices.end());
        // Written a second time because the earlier bytes were taken before the opaque lists were
        // filled.
        bytes = WriteObjectBytes(*marked);
        bytes.insert(bytes.begin(), uint8_t(kSpriteRecord));
        seeds.Add("sprite-inside", bytes.data(), bytes.size());
        // A sprite sits on no game object, so it is destroyed by itself and not through a holder.
        Object::DestroyObject(marked);
    }
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    LogCapture quiet;
    // Any byte gives a valid kind: 5 % 3 is 2, the sprite record.
    const int kind = data[0] % kKindCount;
    // The whole scene is built for every kind, and the record then replaces one part of it. A
    // damaged camera thus still has a sprite to draw, and a damaged sprite still has a camera.
    GameObject& cameraHolder = CreateGameObjectWithHideFlags("camera", 1, 0, "Transform", nullptr);
    cameraHolder.GetTransform().SetPosition(Vector3f(0, 0, -10));
    auto* camera = static_cast<Camera*>(AddComponent(cameraHolder, ClassID(Camera), nullptr, nullptr));
    GameObject& spriteHolder = CreateGameObjectWithHideFlags("sprite", 1, 0, "Transform", nullptr);
    auto* renderer = static_cast<SpriteRenderer*>(AddComponent(spriteHolder, ClassID(SpriteRenderer), nullptr, nullptr));
    renderer->SetSprite(PPtr<Sprite>(gSprite));
    Sprite* sprite = nullptr;

    if (kind == kCameraRecord)
    {
        ReadObjectBytes(*camera, data + 1, size - 1);
        // Reading may have changed the owner, so the component is tied to its holder again before
        // it is woken.
        camera->SetGameObjectInternal(&cameraHolder);
        camera->AwakeFromLoad(kAwakeFromLoadQueue);
    }
    else if (kind == kSpriteRendererRecord)
    {
        ReadObjectBytes(*renderer, data + 1, size - 1);
        renderer->SetGameObjectInternal(&spriteHolder);
        renderer->AwakeFromLoad(kAwakeFromLoadQueue);
    }
    else
    {
        sprite = NewSprite();
        ReadObjectBytes(*sprite, data + 1, size - 1);
        sprite->AwakeFromLoad(kAwakeFromLoadQueue);
        // Replaces the shared sprite only once the one that was read has been woken.
        renderer->SetSprite(PPtr<Sprite>(sprite));
    }
    // Comes before the frame, so the changes made to the renderer above are taken in before it is
    // drawn.
    Renderer::UpdatePendingRenderers();
    DrawFrame();
    // The results are dropped; the calls are there to run the conversions between world and screen
    // with whatever viewport the camera now has.
    camera->WorldToScreenPoint(Vector3f(1, 2, 3));
    camera->ScreenPointToRay(Vector2f(10, 10));

    DestroyObjectImmediate(&spriteHolder);
    DestroyObjectImmediate(&cameraHolder);
    // Set only for a sprite record. It goes after the holder whose renderer points at it, and the
    // shared gSprite is left for the next input.
    if (sprite != nullptr)
        Object::DestroyObject(sprite);
    Renderer::UpdatePendingRenderers();
    return 0;
}
