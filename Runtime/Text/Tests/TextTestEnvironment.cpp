/*
 * Gives each text test a started engine, a font platform over four copied DejaVu files, and
 * factories for static and dynamic fonts. The factories record what they make by instance ID in
 * m_Made, and TearDown destroys from that list, so a test frees nothing it gets back. TearDown
 * works in a fixed order: cached layouts, made objects, the time manager's context pointer, then
 * the platform.
 */
#include "Runtime/Text/Tests/TextTestEnvironment.h"

#include <fstream>
#include <iterator>

#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/GfxDevice/opengles/GfxOpenGLESModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutGenerator.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"

void StartTextTests()
{
    static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                   &kTexturesModule,   &kGfxOpenGLESModule,     &kMeshesModule,      &kPlayerModule,
                                                   &kMaterialsModule,  &kTextModule};
    StartEngineForTests(kModules);
}

std::string DejaVuFontPath(const char* fileName) { return std::string("/usr/share/fonts/truetype/dejavu/") + fileName; }

std::vector<char> ReadFontFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // Stream-buffer iterators keep whitespace bytes; a file that failed to open is at its end at
    // once, hence the empty result.
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

FixtureFontPlatform::FixtureFontPlatform(const std::vector<const char*>& files)
{
    for (const char* name : files)
    {
        const std::vector<char> bytes = ReadFontFileBytes(DejaVuFontPath(name));
        // The temporary stream closes with this statement, so each copy is complete before the
        // next begins. A font absent from the system leaves an empty file.
        std::ofstream(m_Folder / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
}

void TextTest::SetUp()
{
    StartTextTests();
    m_Platform = new FixtureFontPlatform({"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSerif.ttf"});
    SetIFontPlatform(m_Platform);
}

void TextTest::TearDown()
{
    // The cache outlives a test, and its entries own meshes and are keyed by font ID, so they go
    // before the fonts.
    TextLayoutGenerator::ClearCache();
    {
        LogCapture quiet;
        // Newest first, so a dynamic font's texture goes before the font itself. An ID that no
        // longer resolves to an object is skipped.
        for (int id = int(m_Made.size()) - 1; id >= 0; --id)
            if (Object* object = Object::IDToPointerNoLock(m_Made[size_t(id)]))
                Object::DestroyObject(object);
    }
    m_Made.clear();
    // The loop has already destroyed the manager through its ID; what remains is the context's
    // pointer, if this test set it.
    if (m_Time != nullptr)
        SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    m_Time = nullptr;
    SetIFontPlatform(nullptr);
    delete m_Platform;
    m_Platform = nullptr;
}

Font& TextTest::MakeStaticFont()
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    m_Made.push_back(font->GetInstanceID());
    font->SetAsciiStartOffset(32);
    font->SetFontSize(20);
    font->SetLineSpacing(20);
    for (int code = 32; code < 127; ++code)
    {
        CharacterInfo info;
        // Index and texture column both count from offset 32: 'A' (65) gets index 33 and starts at
        // u = 0.33.
        info.index = uint32_t(code - 32);
        info.uv = Rectf(float(code - 32) / 100.0f, 0, 0.01f, 0.02f);
        // The layout subtracts this height from the quad's top edge, so -20 makes a quad reaching
        // 20 downwards.
        info.vert = Rectf(0, 0, 10, -20);
        info.width = code == ' ' ? 16.0f : 10.0f;
        font->GetCharacterRects().push_back(info);
    }
    font->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return *font;
}

Font& TextTest::MakeNamedFont(const std::vector<std::string>& names, int fontSize)
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    m_Made.push_back(font->GetInstanceID());
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(fontSize);
    font->SetLineSpacing(float(fontSize));
    font->GetFontNames() = names;
    Texture2D* texture = NewTexture2DObject();
    m_Made.push_back(texture->GetInstanceID());
    font->SetTexture(texture);
    font->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return *font;
}

Font& TextTest::MakeDynamicFont(const char* fileName, int fontSize, const std::vector<std::string>& names)
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    m_Made.push_back(font->GetInstanceID());
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(fontSize);
    font->SetLineSpacing(float(fontSize));
    font->GetFontData() = ReadFontFileBytes(DejaVuFontPath(fileName));
    font->GetFontNames() = names.empty() ? std::vector<std::string>{"Arial"} : names;
    Texture2D* texture = NewTexture2DObject();
    m_Made.push_back(texture->GetInstanceID());
    font->SetTexture(texture);
    font->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return *font;
}

TimeManager& TextTest::UseTimeManager()
{
    // Made once per test, so repeated NextFrame calls advance the same manager.
    if (m_Time == nullptr)
    {
        m_Time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(m_Time->GetInstanceID());
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    }
    return *m_Time;
}

void TextTest::NextFrame() { UseTimeManager().Update(); }
