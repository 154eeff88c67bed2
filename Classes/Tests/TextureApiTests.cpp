// Textures, sprites and their data queries as scripts reach them, through the managed members and the
// internal-call table (no device: pixels stay on the processor).

#include <cstring>

#include "Classes/Tests/RenderingApiTestSupport.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/PlatformLayer/Tests/LoopbackHttpServer.h"
#include "Runtime/PlatformLayer/WWWConnection.h"
#include "ScriptApi/DownloadsApi.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

namespace ZE = ZanthEngine;
using RenderingApiTesting::Raised;

namespace
{
// Most tests here act through the managed `ZE::` classes and compare what comes back with the
// engine object behind them, the one with the `::` prefix. ScriptingObjectToOrThrow leads from the
// managed object to the engine object, and Wrap leads the other way.
class TextureApi : public RenderingApiTesting::RenderingApiTest
{
protected:
    void TearDown() override
    {
        // UnreadableTexturesAndScreenReadsRaise turns screen reading off and leaves it off.
        // Restoring it here also covers a test that an ASSERT_ has cut short, since TearDown runs
        // then too.
        SetScreenReadingAllowed(true);
        RenderingApiTest::TearDown();
    }
    // A readable RGBA32 texture made by a script; the engine object goes with the test.
    ZE::Texture2D* NewTexture(int width, int height, bool mipmap = false)
    {
        ZE::Texture2D* texture = ZE::Texture2D::New(width, height, ZE::TextureFormat::RGBA32, mipmap);
        // Keep takes the engine object, hence the conversion. Objects that a test makes without
        // this helper, such as sprites and downloaded textures, have to be handed to Keep by the
        // test itself.
        Keep(ScriptingObjectToOrThrow<::Texture2D>(texture));
        return texture;
    }
    static System::Array* Colors(std::initializer_list<ZE::Color> colors)
    {
        System::Array* array = Script::NewArray<ZE::Color>(int32_t(colors.size()));
        int i = 0;
        for (const ZE::Color& c : colors)
            array->Elements<ZE::Color>()[i++] = c;
        return array;
    }
    // Reduces the log to its texts in order, so one comparison with a vector checks the wording,
    // the number and the order of the messages.
    static std::vector<std::string> Messages(const LogCapture& log)
    {
        std::vector<std::string> out;
        for (const LogCapture::Entry& e : log.Entries())
            out.push_back(e.message);
        return out;
    }
};

// The tolerance lies below one step of an 8-bit channel (1/255, about 0.0039) and above half a
// step (about 0.002). A value rounded to its nearest step passes, and a channel that is one whole
// step off fails.
bool SameColor(const ZE::Color& a, const ZE::Color& b)
{
    return std::abs(a.r - b.r) < 0.003f && std::abs(a.g - b.g) < 0.003f && std::abs(a.b - b.b) < 0.003f &&
           std::abs(a.a - b.a) < 0.003f;
}
} // namespace

TEST_F(TextureApi, PixelBlocksFromTheMipLevelAndTheirSizes)
{
    ZE::Texture2D* wide = NewTexture(256, 64, true);
    EXPECT_EQ(wide->get_width(), 256);
    EXPECT_EQ(wide->get_height(), 64);
    // Level 8 of 256 x 64 is 1 x 1 (the height clamps to 1): one colour fills it.
    const ZE::Color red(1, 0, 0, 1);
    wide->SetPixels(Colors({red}), 8);
    System::Array* level8 = wide->GetPixels(8);
    // ASSERT_ rather than EXPECT_, because the next line indexes the array and must not run on an
    // empty one.
    ASSERT_EQ(level8->get_Length(), 1);
    EXPECT_TRUE(SameColor(level8->Elements<ZE::Color>()[0], red));
    {
        // Level 10 addresses a 1 x 1 block too; the engine refuses the level itself.
        LogCapture log;
        // The longer side, 256, halves to 1 in eight steps, so the chain has levels 0 to 8 and
        // level 10 lies past its end.
        wide->SetPixels(Colors({red}), 10);
        EXPECT_EQ(Messages(log), std::vector<std::string>{"Invalid mip level"});
        // This read comes after the messages were compared, so anything it logs doesn't count
        // there.
        EXPECT_EQ(wide->GetPixels(10)->get_Length(), 1);
    }

    ZE::Texture2D* small = NewTexture(4, 4);
    EXPECT_EQ(small->GetPixels()->get_Length(), 16);
    // A 3 x 2 block is 6 colours, also when the engine refuses the read (they stay zero).
    EXPECT_EQ(small->GetPixels(0, 0, 3, 2, 0)->get_Length(), 6);
    // Opened after the valid 3 x 2 read, so that the single entry expected below belongs to the
    // refused one.
    LogCapture log;
    // The block reaches 3 + 3 = 6 across and 3 + 2 = 5 up, past the 4 x 4 texture on both axes.
    System::Array* refused = small->GetPixels(3, 3, 3, 2, 0);
    ASSERT_EQ(refused->get_Length(), 6);
    EXPECT_EQ(refused->Elements<ZE::Color>()[5].a, 0.0f);
    EXPECT_EQ(log.Entries().size(), 1u);
    // Negative or huge blocks get the engine's error and an empty array instead of a wrapped size.
    const struct
    {
        int32_t width, height;
    } bad[] = {{-3, 2}, {2, -3}, {-70000, -70000}, {70000, 70000}, {10001, 1}};
    // -70000 x -70000 is the treacherous pair: the signs cancel, and 4,900,000,000 cut to 32 bits
    // is 605,032,704, which looks like a usable size. 10001 x 1 is refused although its product is
    // small.
    for (const auto& block : bad)
    {
        // A fresh capture for each block, so that the count is that block's own.
        LogCapture errors;
        EXPECT_EQ(small->GetPixels(0, 0, block.width, block.height, 0)->get_Length(), 0) << block.width;
        EXPECT_EQ(errors.Entries().size(), 1u) << block.width;
    }
}

TEST_F(TextureApi, EncodedPngLoadsBackToTheSamePixels)
{
    // Unequal sides and a gradient along each axis make a flipped or transposed picture fail the
    // comparison. The alpha alternates between 0.2 and 1, so a lost alpha channel fails too.
    ZE::Texture2D* drawing = NewTexture(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            drawing->SetPixel(x, y, ZE::Color(x / 4.0f, y / 2.0f, 0.5f, (x + y) % 2 ? 1.0f : 0.2f));
    drawing->Apply();
    System::Array* png = drawing->EncodeToPNG();
    ASSERT_NE(png, nullptr);
    ASSERT_GT(png->get_Length(), 8);
    // The hex escape ends at the P, which is no hex digit, so the literal begins with the single
    // byte 0x89. The length check above keeps the comparison inside the array.
    EXPECT_EQ(std::memcmp(png->Data(), "\x89PNG\r\n\x1a\n", 8), 0);

    // Starts at another size, so that 5 x 3 can only have come from the picture.
    ZE::Texture2D* loaded = NewTexture(2, 2);
    EXPECT_TRUE(loaded->LoadImage(png));
    EXPECT_EQ(loaded->get_width(), 5);
    EXPECT_EQ(loaded->get_height(), 3);
    // Compares with what the drawing reads back, not with the floats it was given: 0.25 has no
    // exact 8-bit value, and both sides then carry the same rounding.
    System::Array* before = drawing->GetPixels();
    System::Array* after = loaded->GetPixels();
    ASSERT_EQ(after->get_Length(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(SameColor(before->Elements<ZE::Color>()[i], after->Elements<ZE::Color>()[i])) << i;

    // Bytes that are neither PNG nor JPEG leave the 8 x 8 placeholder and report it.
    System::Array* junk = Script::NewArray<uint8_t>(10);
    LogCapture quiet;
    EXPECT_FALSE(loaded->LoadImage(junk));
    EXPECT_EQ(loaded->get_width(), 8);
}

TEST_F(TextureApi, UnreadableTexturesAndScreenReadsRaise)
{
    ZE::Texture2D* texture = NewTexture(4, 4);
    ::Texture2D* native = ScriptingObjectToOrThrow<::Texture2D>(texture);
    // The message expected below quotes the texture's name.
    native->SetName("Doodle");
    SetScreenReadingAllowed(false);
    // The texture is still readable here, so only the screen setting can cause this exception.
    EXPECT_EQ(Raised([&] { texture->ReadPixels(ZE::Rect(0, 0, 4, 4), 0, 0); }),
              "SecurityException: Reading from the screen is not allowed when you have used a downloaded texture "
              "without proper crossdomain.xml authorization");
    native->SetIsReadable(false);
    const std::string unreadable = "ZanthException: Texture 'Doodle' is not readable, the texture memory can not be "
                                   "accessed from scripts. You can make the texture readable in the Texture Import "
                                   "Settings.";
    EXPECT_EQ(Raised([&] { texture->GetPixel(0, 0); }), unreadable);
    EXPECT_EQ(Raised([&] { texture->EncodeToPNG(); }), unreadable);
    // Both conditions now fail, and the readable one is reported: it is tested before the screen
    // setting.
    EXPECT_EQ(Raised([&] { texture->ReadPixels(ZE::Rect(0, 0, 4, 4), 0, 0); }), unreadable);
    // LoadImage has no readable test and leaves the texture readable.
    EXPECT_EQ(Raised([&] { texture->LoadImage(Script::NewArray<uint8_t>(0)); }), "");
}

TEST_F(TextureApi, InvalidConstructionRaisesAndLeavesNoTexture)
{
    DynamicArray<Object*, alignof(Object*)> found;
    const int before = Object::FindObjectsOfType(ClassID(Texture2D), &found, false);
    LogCapture log;
    // Each pair has one bad value, a width of 20000 or a format of 999. The exception is the same
    // for both; only the logged messages tell the cases apart.
    for (const auto& [width, format] : {std::pair{20000, ZE::TextureFormat::RGBA32}, std::pair{4, ZE::TextureFormat(999)}})
        EXPECT_EQ(Raised([&] { ZE::Texture2D::New(width, 4, format, false); }),
                  "ZanthException: Failed to create texture because of invalid parameters.");
    EXPECT_EQ(Messages(log), (std::vector<std::string>{"Texture has out of range width / height", "TextureFormat is invalid!"}));
    found.clear();
    // The count is back where it began, so a failed construction doesn't leave an engine texture
    // behind.
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(Texture2D), &found, false), before);
}

TEST_F(TextureApi, SpritesFromScriptTextures)
{
    ZE::Texture2D* texture = NewTexture(64, 64);
    ZE::Sprite* whole = ZE::Sprite::Create(texture, ZE::Rect(0, 0, 64, 64), ZE::Vector2(0.5f, 0.5f), 32);
    ASSERT_NE(whole, nullptr);
    Keep(ScriptingObjectToOrThrow<::Sprite>(whole));
    EXPECT_EQ(whole->get_rect(), ZE::Rect(0, 0, 64, 64));
    EXPECT_EQ(whole->get_texture(), texture);
    EXPECT_FLOAT_EQ(whole->get_pixelsPerUnit(), 32.0f);
    // 64 pixels at 32 to the unit make the sprite 2 units wide, and an extent is half of that.
    EXPECT_FLOAT_EQ(whole->get_bounds().get_extents().x, 1.0f);
    EXPECT_EQ(whole->get_textureRect(), ZE::Rect(0, 0, 64, 64));
    const ZE::Vector4 outer = ZE::Sprites::DataUtility::GetOuterUV(whole);
    EXPECT_FLOAT_EQ(outer.z, 1.0f);
    // The rectangle ends at 1 + 64 = 65, one pixel past the texture's right edge.
    EXPECT_EQ(Raised([&] { ZE::Sprite::Create(texture, ZE::Rect(1, 0, 64, 64), ZE::Vector2(0, 0), 100); }),
              "ArgumentException: Could not create sprite (1.000000, 0.000000, 64.000000, 64.000000) from a 64x64 "
              "texture.");
    // A null texture gives a null sprite instead of an exception.
    EXPECT_EQ(ZE::Sprite::Create(nullptr, ZE::Rect(0, 0, 1, 1), ZE::Vector2(0, 0), 100), nullptr);

    ZE::Rect rect(0, 0, 32, 32);
    ZE::Vector2 pivot(0, 0);
    ZE::Vector4 border(4, 6, 8, 10);
    ZE::Sprite* framed = ZE::Sprite::INTERNAL_CALL_Create(texture, rect, pivot, 100, 0, ZE::SpriteMeshType::FullRect, border);
    Keep(ScriptingObjectToOrThrow<::Sprite>(framed));
    // The smallest size is what the borders alone take up: 4 + 8 = 12 across and 6 + 10 = 16 up.
    const ZE::Vector2 minimum = ZE::Sprites::DataUtility::GetMinSize(framed);
    EXPECT_FLOAT_EQ(minimum.x, 12.0f);
    EXPECT_FLOAT_EQ(minimum.y, 16.0f);
    EXPECT_FLOAT_EQ(framed->get_border().w, 10.0f);
    const ZE::Vector4 padding = ZE::Sprites::DataUtility::GetPadding(framed);
    EXPECT_FLOAT_EQ(padding.x + padding.y + padding.z + padding.w, 0.0f);
    // The left border is divided by the texture's width of 64, not by the sprite's 32.
    EXPECT_FLOAT_EQ(ZE::Sprites::DataUtility::GetInnerUV(framed).x, 4.0f / 64.0f);

    // A tightly packed sprite has no rectangle in its texture.
    ScriptingObjectToOrThrow<::Sprite>(framed)->GetRenderData().settingsRaw |= 1;
    EXPECT_EQ(Raised([&] { framed->get_textureRect(); }),
              "ZanthException: Sprite is not rectangle-packed. TextureRect is invalid.");

    // A sprite renderer holds what the script gives it.
    GameObject& gameObject = MakeGameObject("sprite");
    ::SpriteRenderer* native = AddComponentTo<::SpriteRenderer>(gameObject);
    ZE::SpriteRenderer* renderer = Wrap<ZE::SpriteRenderer>(native);
    renderer->set_sprite(whole);
    EXPECT_EQ(renderer->get_sprite(), whole);
    renderer->set_color(ZE::Color(0.5f, 0.25f, 1.0f, 0.75f));
    // Set through the managed renderer and read from the engine's. The four channels differ, so a
    // swapped one would show.
    EXPECT_FLOAT_EQ(native->GetColor().g, 0.25f);
    renderer->set_sprite(nullptr);
    EXPECT_EQ(renderer->get_sprite(), nullptr);
}

TEST_F(TextureApi, SizesFilteringBilinearReadsAndResize)
{
    ZE::Texture2D* texture = NewTexture(2, 1);
    texture->SetPixel(0, 0, ZE::Color(0, 0, 0, 1));
    texture->SetPixel(1, 0, ZE::Color(1, 1, 1, 1));
    texture->set_filterMode(ZE::FilterMode::Point);
    EXPECT_EQ(ScriptingObjectToOrThrow<::Texture2D>(texture)->GetFilterMode(), 0);
    // The engine's filtered read, at the texture's coordinates.
    for (const float u : {0.1f, 0.25f, 0.5f, 0.9f})
        EXPECT_FLOAT_EQ(texture->GetPixelBilinear(u, 0.5f).r,
                        ScriptingObjectToOrThrow<::Texture2D>(texture)->GetPixelBilinear(0, u, 0.5f).r);
    EXPECT_TRUE(texture->Resize(8, 4));
    EXPECT_EQ(texture->get_width(), 8);
    EXPECT_EQ(texture->get_height(), 4);

    auto* target = Make<::RenderTexture>();
    target->SetWidth(32);
    target->SetHeight(16);
    ZE::RenderTexture* managed = Wrap<ZE::RenderTexture>(target);
    EXPECT_EQ(managed->get_width(), 32);
    EXPECT_EQ(managed->get_height(), 16);
    // The internal call on the base class must report a render texture's width as well.
    EXPECT_EQ(ZE::Texture::Internal_GetWidth(managed), 32);
}

TEST_F(TextureApi, ADownloadsTextureIsThePlaceholderUntilTheEndThenThePicture)
{
    ZE::Texture2D* source = NewTexture(3, 2);
    System::Array* png = source->EncodeToPNG();
    const std::string pngBytes(static_cast<const char*>(png->Data()), size_t(png->get_Length()));
    LoopbackHttpServer server([pngBytes](const LoopbackRequest&) {
        const std::string whole = HttpResponse(200, "OK", pngBytes);
        // The first part carries the headers and the larger half of the picture: of a 101-byte
        // body, 51 bytes go before the gate and 50 after it.
        const size_t half = whole.size() - pngBytes.size() / 2;
        return std::vector<std::string>{whole.substr(0, half), LoopbackHttpServer::kGate, whole.substr(half)};
    });
    ZE::WWW* www = Script::New<ZE::WWW>();
    www->Ctor(Script::NewString(server.Url("/picture.png").c_str()));
    // The loop drives the transfer itself. Its limit turns a stalled download into a failed
    // ASSERT_ instead of a hang.
    for (int polls = 0; polls < 600 && !server.AtGate(); ++polls)
        CurlWWW::WaitAndPump(50);
    ASSERT_TRUE(server.AtGate());
    ZE::Texture2D* early = www->GetTexture(false);
    Keep(ScriptingObjectToOrThrow<::Texture2D>(early));
    EXPECT_EQ(8, early->get_width()) << "the decoder's placeholder";
    // Opened only after the early texture was read; until then the rest of the picture is held
    // back and the download can't finish.
    server.OpenGate();
    for (int polls = 0; polls < 600 && !www->get_isDone(); ++polls)
        CurlWWW::WaitAndPump(50);
    ASSERT_TRUE(www->get_isDone());
    ZE::Texture2D* picture = www->get_texture();
    Keep(ScriptingObjectToOrThrow<::Texture2D>(picture));
    EXPECT_EQ(3, picture->get_width());
    EXPECT_EQ(2, picture->get_height());
    EXPECT_NE(early, picture) << "each read makes a new texture";
    www->Dispose();
}
