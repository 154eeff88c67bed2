// The UI text generator, fonts, text meshes and screen-space GUI elements as scripts reach them, with
// the DejaVu font the engine serves as "Arial.ttf".

#include <fstream>
#include <iterator>

#include "Classes/Tests/RenderingApiTestSupport.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GUILayer/GUILayer.h"
#include "Runtime/GUILayer/GUITexture.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Renderers/TextMesh.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/TextApi.h"

namespace ZE = ZanthEngine;
using RenderingApiTesting::Raised;

namespace
{
// What a script hands the font as its texture-rebuilt callback.
struct RebuildListener : System::Object
{
    static int s_Calls;
    static void Rebuilt() { ++s_Calls; }
    ZANTH_MANAGED_CLASS(RebuildListener);
};
int RebuildListener::s_Calls = 0;

ZANTH_REGISTER(RebuildListener)
{
    c.Name("Tests", "RebuildListener");
    ZANTH_METHOD(Rebuilt);
}

class TextApi : public RenderingApiTesting::RenderingApiTest
{
protected:
    // The DejaVu face as a dynamic font of size 16, woken.
    Font& MakeDynamicFont()
    {
        Font* font = Make<Font>();
        font->Reset();
        font->SetConvertCase(Font::kDynamicFont);
        font->SetFontSize(16);
        font->SetLineSpacing(16);
        std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        font->GetFontData().assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        font->GetFontNames() = {"Arial"};
        Texture2D* texture = NewTexture2DObject();
        Keep(texture);
        font->SetTexture(texture);
        font->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return *font;
    }
    // Printable ASCII from offset 32, every glyph 10 wide, lines 20 apart at size 20.
    Font& MakeStaticFont()
    {
        Font* font = Make<Font>();
        font->Reset();
        font->SetAsciiStartOffset(32);
        font->SetFontSize(20);
        font->SetLineSpacing(20);
        for (int code = 32; code < 127; ++code)
        {
            CharacterInfo info;
            info.index = uint32_t(code - 32);
            info.uv = Rectf(float(code - 32) / 100.0f, 0, 0.01f, 0.02f);
            info.vert = Rectf(0, 0, 10, -20);
            info.width = 10.0f;
            font->GetCharacterRects().push_back(info);
        }
        font->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return *font;
    }
    static ZE::TextGenerationSettings Settings(Font& font)
    {
        ZE::TextGenerationSettings s{};
        s.font = Wrap<ZE::Font>(&font);
        s.color = ZE::Color(1, 1, 1, 1);
        s.fontSize = 16;
        s.lineSpacing = 1;
        s.richText = true;
        s.scaleFactor = 1;
        s.textAnchor = ZE::TextAnchor::UpperLeft;
        s.resizeTextMinSize = 10;
        s.resizeTextMaxSize = 40;
        s.verticalOverflow = ZE::VerticalWrapMode::Overflow;
        s.horizontalOverflow = ZE::HorizontalWrapMode::Overflow;
        s.generationExtents = ZE::Vector2(400, 100);
        s.pivot = ZE::Vector2(0, 1);
        return s;
    }
};
} // namespace

// Equal strings and settings generate once; the lists are copied once per generation.
TEST_F(TextApi, TheGeneratorCachesItsLastStringAndSettings)
{
    Font& font = MakeDynamicFont();
    ZE::TextGenerator* generator = ZE::TextGenerator::New();
    System::String* hello = Script::NewString("Hello");
    ZE::TextGenerationSettings settings = Settings(font);
    settings.color.r = 0.5f;
    ASSERT_TRUE(generator->Populate(hello, settings));
    EXPECT_EQ(generator->get_vertexCount(), 24);
    EXPECT_EQ(generator->get_characterCount(), 6);
    EXPECT_EQ(generator->get_lineCount(), 1);
    EXPECT_EQ(generator->get_characterCountVisible(), 5);

    // verts read twice copies from the native generator once.
    const int32_t version = generator->m_Verts->_version;
    EXPECT_EQ(generator->get_verts()->get_Count(), 24);
    generator->get_verts();
    EXPECT_EQ(generator->m_Verts->_version, version + 1);

    struct Change
    {
        const char* what;
        void (*apply)(ZE::TextGenerationSettings&);
        bool regenerates;
    };
    const Change changes[] = {
        {"nothing", [](ZE::TextGenerationSettings&) {}, false},
        {"generateOutOfBounds", [](ZE::TextGenerationSettings& s) { s.generateOutOfBounds = true; }, false},
        {"colour within its byte", [](ZE::TextGenerationSettings& s) { s.color.r = 0.5001f; }, false},
        {"scale within Approximately", [](ZE::TextGenerationSettings& s) { s.scaleFactor = 1.0000001f; }, false},
        {"colour byte", [](ZE::TextGenerationSettings& s) { s.color.g = 0.5f; }, true},
        {"font size", [](ZE::TextGenerationSettings& s) { s.fontSize = 20; }, true},
        {"anchor", [](ZE::TextGenerationSettings& s) { s.textAnchor = ZE::TextAnchor::LowerRight; }, true},
        {"pivot", [](ZE::TextGenerationSettings& s) { s.pivot.x = 0.5f; }, true},
        {"font", [](ZE::TextGenerationSettings& s) { s.font = nullptr; }, true},
    };
    for (const Change& change : changes)
    {
        generator->Populate(hello, settings);
        generator->get_verts();
        ZE::TextGenerationSettings changed = settings;
        change.apply(changed);
        generator->Populate(hello, changed);
        // A generation forgets the cached lists.
        EXPECT_EQ(!generator->m_CachedVerts, change.regenerates) << change.what;
    }
    // Another string with equal text is equal; Invalidate forces the next one.
    generator->Populate(hello, settings);
    generator->get_verts();
    generator->Populate(Script::NewString("Hello"), settings);
    EXPECT_TRUE(generator->m_CachedVerts);
    generator->Invalidate();
    generator->Populate(hello, settings);
    EXPECT_FALSE(generator->m_CachedVerts);
    generator->Dispose();
}

TEST_F(TextApi, StaticFontsVisibleCountsListsAndDisposal)
{
    const int live = GetLiveTextGeneratorCount();
    ZE::TextGenerator* generator = ZE::TextGenerator::New();
    EXPECT_EQ(GetLiveTextGeneratorCount(), live + 1);
    Font& font = MakeStaticFont();
    ZE::TextGenerationSettings settings = Settings(font);
    settings.fontSize = 14;
    {
        // A static font takes neither a size nor best fit: each override gets its own warning.
        LogCapture log;
        generator->Populate(Script::NewString("ab"), settings);
        settings.resizeTextForBestFit = true;
        generator->Populate(Script::NewString("ab"), settings);
        ASSERT_EQ(log.Entries().size(), 3u);
        EXPECT_EQ(log.Entries()[0].message, log.Entries()[1].message);
        EXPECT_NE(log.Entries()[2].message, log.Entries()[0].message);
        // The unvalidated settings are kept; the static font's own size was used.
        EXPECT_EQ(generator->m_LastSettings.fontSize, 14);
        EXPECT_EQ(generator->get_fontSizeUsedForBestFit(), 20);
    }
    settings = Settings(font);
    settings.fontSize = 0;
    // Nine characters make 40 vertices (four each and four for the end); against a twelve-character last
    // string, nine show.
    generator->Populate(Script::NewString("abcdefghi"), settings);
    ASSERT_EQ(generator->get_vertexCount(), 40);
    generator->m_LastString = Script::NewString("abcdefghijkl");
    EXPECT_EQ(generator->get_characterCountVisible(), 9);
    generator->Populate(Script::NewString(""), settings);
    EXPECT_EQ(generator->get_characterCountVisible(), 0);

    // The arrays and lists hold the last results; a null list is refused.
    generator->Populate(Script::NewString("abc"), Settings(font));
    EXPECT_EQ(generator->GetVerticesArray()->get_Length(), 16);
    EXPECT_EQ(generator->GetCharactersArray()->get_Length(), 4);
    ASSERT_EQ(generator->GetLinesArray()->get_Length(), 1);
    EXPECT_EQ(generator->GetLinesArray()->Elements<ZE::UILineInfo>()[0].startCharIdx, 0);
    ZE::TextGenerator::LineList* lines = Script::New<ZE::TextGenerator::LineList>();
    lines->Ctor(0);
    generator->GetLines(lines);
    EXPECT_EQ(lines->get_Count(), 1);
    EXPECT_FLOAT_EQ(generator->get_characters()->get_Item(1).cursorPos.x - generator->get_characters()->get_Item(0).cursorPos.x,
                    10.0f);
    EXPECT_EQ(Raised([&] { generator->GetVertices(nullptr); }), "ArgumentException: The results list cannot be null");

    // Dispose, then the finalizer: freed once, and the record is gone for every other call.
    generator->Dispose();
    EXPECT_EQ(GetLiveTextGeneratorCount(), live);
    generator->Finalize();
    EXPECT_EQ(GetLiveTextGeneratorCount(), live);
    EXPECT_EQ(Raised([&] { generator->get_vertexCount(); }), "NullReferenceException: GetRef");
}

TEST_F(TextApi, PreferredSizesMeasureTheText)
{
    Font& font = MakeDynamicFont();
    ZE::TextGenerator* generator = ZE::TextGenerator::New();
    ZE::TextGenerationSettings settings = Settings(font);
    settings.horizontalOverflow = ZE::HorizontalWrapMode::Wrap;
    settings.generationExtents = ZE::Vector2(60, 20);
    System::String* text = Script::NewString("a long text that wraps in narrow extents");
    const float oneLine = generator->GetPreferredHeight(Script::NewString("a"), settings);
    const float wrapped = generator->GetPreferredHeight(text, settings);
    EXPECT_GT(oneLine, 0.0f);
    EXPECT_GT(wrapped, 2 * oneLine);
    // The width lets the text overflow its extents: one long line.
    EXPECT_GT(generator->GetPreferredWidth(text, settings), 60.0f);
    EXPECT_EQ(generator->get_lineCount(), 1);
    generator->Dispose();
}

TEST_F(TextApi, FontsTextMeshesAndGuiElements)
{
    Font& font = MakeDynamicFont();
    ZE::Font* managed = Wrap<ZE::Font>(&font);
    EXPECT_TRUE(managed->get_dynamic());
    EXPECT_EQ(managed->get_fontSize(), 16);
    EXPECT_TRUE(managed->HasCharacter(u'A'));
    EXPECT_EQ(managed->get_material(), nullptr);
    ZE::Font::InvokeTextureRebuilt_Internal(managed); // no callback: nothing happens
    // The engine calls the managed font by name when its texture was rebuilt; the callback hears it.
    static Script::Class* listener = Script::RegisterClass<RebuildListener>(Script::CreateImage("TextApiTests.dll"));
    managed->set_textureRebuildCallback(reinterpret_cast<ZE::Font::FontTextureRebuildCallback*>(Script::CreateDelegate(
        Script::ClassOf<ZE::Font::FontTextureRebuildCallback>(), nullptr, FindScriptingMethod(listener, "Rebuilt", 0))));
    RebuildListener::s_Calls = 0;
    GetIFontTextureListener().FontTextureRebuilt(font);
    EXPECT_EQ(RebuildListener::s_Calls, 1);
    EXPECT_FALSE(Wrap<ZE::Font>(&MakeStaticFont())->get_dynamic());

    GameObject& label = MakeGameObject("label");
    ::TextMesh* mesh = AddComponentTo<::TextMesh>(label);
    ZE::TextMesh* text = Wrap<ZE::TextMesh>(mesh);
    text->set_characterSize(2.5f);
    EXPECT_FLOAT_EQ(text->get_characterSize(), 2.5f);
    text->set_fontSize(24);

    // A 64 x 64 square centred in the 128 x 128 window: left and bottom edges in, right and top out.
    GetRenderManager().SetWindowRect(Rectf(0, 0, 128, 128));
    GameObject& panel = MakeGameObject("panel");
    panel.GetTransform().SetLocalPosition(Vector3f(0.5f, 0.5f, 0));
    panel.GetTransform().SetLocalScale(Vector3f(0, 0, 1));
    ::GUITexture* square = AddComponentTo<::GUITexture>(panel);
    square->SetPixelInset(Rectf(-32, -32, 64, 64));
    ZE::GUITexture* element = Wrap<ZE::GUITexture>(square);
    const struct
    {
        float x, y;
        bool hit;
    } points[] = {{32, 64, true}, {96, 64, false}, {64, 32, true}, {64, 96, false}, {95.9f, 95.9f, true}, {31, 64, false}};
    for (const auto& p : points)
        EXPECT_EQ(element->HitTest(ZE::Vector3(p.x, p.y, 0)), p.hit) << p.x << ", " << p.y;
    element->set_texture(nullptr);

    GameObject& eye = MakeGameObject("eye");
    ::Camera* camera = AddComponentTo<::Camera>(eye);
    ZE::GUILayer* layer = Wrap<ZE::GUILayer>(AddComponentTo<::GUILayer>(eye));
    (void)camera;
    {
        LogCapture quiet;
        GetRenderManager().RenderCameras();
    }
    EXPECT_EQ(layer->HitTest(ZE::Vector3(64, 64, 0)), element);
    EXPECT_EQ(layer->HitTest(ZE::Vector3(10, 10, 0)), nullptr);
}

// The script manager's wake-up finds the rendering classes of the engine API, and with the player's
// modules every other class and method it looks for.
TEST_F(TextApi, TheScriptManagerFindsTheRenderingClasses)
{
    for (const std::string& line : wakeUpLog)
        EXPECT_EQ(line.find("Unable to find"), std::string::npos) << line;
}
