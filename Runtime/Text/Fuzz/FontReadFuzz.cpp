// Reading a font from its file form (a downloaded bundle may carry one), waking it and laying a text out
// with it. Input: the bytes of the serialized font.

#include <vector>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// Hands ownership to the caller, so the two users below each end with Object::DestroyObject. Reset
// runs before anything else touches the font, so seeds and inputs both start from default field
// values.
Font* NewFont()
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    return font;
}
} // namespace

// Has to run before the other entry points, since they create engine objects of these modules.
void ZanthFuzzInitialize()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                   &kTexturesModule,   &kMeshesModule,      &kPlayerModule,
                                                   &kMaterialsModule,  &kTextModule};
    StartEngineForTests(kModules);
}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    Font* font = NewFont();
    font->SetName("seed");
    font->SetAsciiStartOffset(32);
    font->SetFontSize(16);
    // Eight glyph records: indices 0 to 7 stand for codes 32 to 39, matching the start offset of
    // 32 set above. The height is negative because quads extend downwards from their top edge.
    for (int code = 32; code < 40; ++code)
    {
        CharacterInfo info;
        info.index = uint32_t(code - 32);
        info.vert = Rectf(0, 0, 8, -12);
        info.width = 8;
        font->GetCharacterRects().push_back(info);
    }
    font->GetKerningValues() = {{{'A', 'V'}, -1.0f}};
    font->GetFontNames() = {"Seed Sans", "Seed Sans Bold Italic"};
    std::vector<uint8_t> bytes = WriteObjectBytes(*font);
    seeds.Add("static", bytes.data(), bytes.size());
    // The same object is reused, so the second seed carries the glyph records, kerning and names
    // of the first as well, plus embedded data that no font library will open.
    font->SetConvertCase(Font::kDynamicFont);
    font->GetFontData() = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    bytes = WriteObjectBytes(*font);
    seeds.Add("dynamic", bytes.data(), bytes.size());
    Object::DestroyObject(font);
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    Font* font = NewFont();
    Texture2D* texture = NewTexture2DObject();
    ReadObjectBytes(*font, data, size);
    // Set after the read, so that this texture replaces whatever reference the input bytes
    // produced, and before the wake-up and layout that follow.
    font->SetTexture(texture);
    font->AwakeFromLoad(kAwakeFromLoadQueue);
    // Mixes a bold tag pair, the A-V pair that the seeds kern, a space, a code far outside ASCII,
    // a tab and a newline. With the narrow wrap width of 20 this reaches many layout branches in
    // one short run.
    static const uint16_t kText[] = {'<', 'b', '>', 'A', 'V', '<', '/', 'b', '>', ' ', 0x4E00, '\t', 'x', '\n', 'y'};
    TextGenerationSettings settings;
    settings.font = font;
    settings.wrapWidth = 20;
    TextGeneratorOutput output;
    TextMeshGenerator::Generate(kText, int(sizeof(kText) / sizeof(kText[0])), settings, output);
    // The font goes first because it still refers to the texture.
    Object::DestroyObject(font);
    Object::DestroyObject(texture);
    return 0;
}
