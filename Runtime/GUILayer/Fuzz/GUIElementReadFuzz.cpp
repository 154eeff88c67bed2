// Reading a GUI text or a GUI texture from its file form onto a game object, then waking it, taking its
// screen rectangle and drawing it on a recording device (a text without a font of its own lays out with
// a small static font). Input: one byte choosing the class, then the bytes of the serialized element.

#include <vector>

#include "Runtime/Camera/CameraModule.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GUILayer/GUILayerModule.h"
#include "Runtime/GUILayer/GUIText.h"
#include "Runtime/GUILayer/GUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutGenerator.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// Both are made once by ZanthFuzzInitialize and then shared by every input.
Font* gFuzzFont = nullptr;
Texture2D* gFuzzTexture = nullptr;

Component* AddElement(GameObject& gameObject, int kind)
{
    return AddComponent(gameObject, kind == 0 ? ClassID(GUIText) : ClassID(GUITexture), nullptr, nullptr);
}
} // namespace

void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {
        &kFoundationModule, &kObjectModelModule, &kGfxDeviceModule, &kTexturesModule, &kMeshesModule, &kPlayerModule,
        &kMaterialsModule,  &kTextModule,        &kLightingModule,  &kCameraModule,   &kGUILayerModule};
    StartEngineForTests(kModules);
    // Static because SetGfxDevice receives its address, and drawing uses the device long after
    // this function has returned.
    static RecordingGfxDevice device;
    SetGfxDevice(&device);
    gFuzzFont = static_cast<Font*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
    gFuzzFont->Reset();
    gFuzzFont->SetAsciiStartOffset(32);
    gFuzzFont->SetFontSize(16);
    gFuzzFont->SetLineSpacing(18);
    // Covers the printable ASCII codes 32 to 126. A glyph's index is its code less the start
    // offset set above, so 'A' (65) gets index 33.
    for (int code = 32; code < 127; ++code)
    {
        CharacterInfo info;
        info.index = uint32_t(code - 32);
        // The height is negative, so the quad spans y from 0 to -14.
        info.vert = Rectf(0, 0, 8, -14);
        info.width = 8;
        gFuzzFont->GetCharacterRects().push_back(info);
    }
    gFuzzFont->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    gFuzzTexture = NewTexture2DObject();
    gFuzzTexture->InitTexture(4, 4, RGBA32, 0, 1);
}

// Builds one well-formed element of each class and serializes it, so that fuzzing starts from
// bytes the reader accepts.
void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    for (int kind = 0; kind < 2; ++kind)
    {
        GameObject& gameObject = CreateGameObjectWithHideFlags("seed", 1, 0, "Transform", nullptr);
        Component* component = AddElement(gameObject, kind);
        if (auto* text = dynamic_cast<GUIText*>(component))
        {
            // Tags, a tab and a line break in one string bring the rich text, tab and multi-line
            // paths of the layout into the seed.
            text->SetText("<color=#ff0>Score</color>\t<b>12</b>\nlevel");
            text->SetAnchor(4);
        }
        if (auto* texture = dynamic_cast<GUITexture*>(component))
        {
            texture->SetPixelInset(Rectf(-32, -32, 64, 64));
            texture->SetBorders(4, 4, 4, 4);
        }
        std::vector<uint8_t> bytes = WriteObjectBytes(*component);
        // The class byte goes in front because ZanthFuzzOneInput takes data[0] as the class and
        // hands the rest to the element.
        bytes.insert(bytes.begin(), uint8_t(kind));
        seeds.Add(kind == 0 ? "text" : "texture", bytes.data(), bytes.size());
        DestroyObjectImmediate(&gameObject);
    }
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no class byte, and reading data[0] would go out of bounds.
    if (size == 0)
        return 0;
    // Any byte value is usable: even ones choose a text and odd ones a texture, so 7 gives 7 % 2 =
    // 1, a texture.
    const int kind = data[0] % 2;
    GameObject& gameObject = CreateGameObjectWithHideFlags("fuzz", 1, 0, "Transform", nullptr);
    Component* component = AddElement(gameObject, kind);
    ReadObjectBytes(*component, data + 1, size - 1);
    // Ties the element to the live object after the read. GUIText, for one, reaches its transform
    // through GetGameObject when it is measured and drawn.
    component->SetGameObjectInternal(&gameObject);
    if (auto* text = dynamic_cast<GUIText*>(component))
    {
        // GetFontAndMaterial also tries the built-in font, so the fuzz font goes in only when
        // neither the input nor that fallback gives one.
        if (text->GetFontAndMaterial().first == nullptr)
            text->SetFont(gFuzzFont);
        component->AwakeFromLoad(kAwakeFromLoadQueue);
        text->GetScreenRect(Rectf(0, 0, 320, 240));
        text->Render(Rectf(0, 0, 320, 240));
    }
    else if (auto* texture = dynamic_cast<GUITexture*>(component))
    {
        component->AwakeFromLoad(kAwakeFromLoadQueue);
        // Set after the read, so the drawing below uses this small texture whatever the input
        // named.
        texture->SetTexture(gFuzzTexture);
        texture->GetScreenRect(Rectf(0, 0, 320, 240));
        texture->Render(Rectf(0, 0, 320, 240));
    }
    DestroyObjectImmediate(&gameObject);
    // Layouts cached for this input would otherwise carry over and make a later result depend on
    // the inputs before it.
    TextLayoutGenerator::ClearCache();
    return 0;
}
