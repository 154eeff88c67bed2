/*
 * Drops the tip coin with its shadow, fits 3D text to the screen's height, turns an image, redraws
 * a text after a font rebuild, starts the analytics and spreads the letters of UI texts. The
 * behaviours share no state with one another. Start and Update drive most of the work, but the
 * text refresher waits for the font's callback, and letter spacing is applied when a text's
 * vertices are handed to it. The registration blocks give the script runtime the names it finds
 * members by, and RefreshText looks up its own Callback that way.
 */
#include "Game/Corlith/Services/SmallBehaviours.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/Corlith/Services/MainAudio.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Logging/LogMessage.h"
#include "ScriptApi/Analytics/ZanthAnalytics.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextApi.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/Text.h"
#include "ScriptApi/UIApi.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
// The shadow grows as the coin nears the ground: 1.5 at height 0, 1 at 50, and nothing from 150
// up, where the clamp keeps the scale from turning negative.
float ShadowScale(float height) { return std::max(0.0f, 1.5f - height / 100.0f); }
} // namespace

// ---- the tip coin ----
void TipCoin::Ctor()
{
    // Lengths are in the jar's UI units and speeds in units per tick of 1/60 s, so gravity takes
    // 0.5 off ySpeed each tick.
    bottomOfJar = -85;
    gravity = 0.5f;
    height = 400;
}

void TipCoin::Start()
{
    xSpeed = ZE::Random::Range(-1.2f, 1.2f);
    // Negative is downwards: the coin is already falling when it appears.
    ySpeed = ZE::Random::Range(-30.0f, -10.0f);
    // Place adds the same fakeZ to coin and shadow, so coins come to rest at different depths,
    // between -77 and -65 with the ground at -85.
    fakeZ = ZE::Random::Range(8.0f, 20.0f);
    rotationSpeed = ZE::Random::Range(-20.0f, 20.0f);
    rectTransform->set_anchoredPosition(ZE::Vector2(x, bottomOfJar + height));
    shadowRectTransform->set_anchoredPosition(ZE::Vector2(x, bottomOfJar - 10));
    const float s = ShadowScale(height);
    shadowRectTransform->set_localScale(ZE::Vector3(s, s, 0));
}

void TipCoin::Update()
{
    // Turns seconds into ticks, so a frame of 1/30 s gives k = 2 and the fall takes about as long
    // at any frame rate.
    Step(ZE::Time::get_deltaTime() * 60.0f);
}

void TipCoin::Step(float k)
{
    // A coin at rest is left alone. This test also ends the sideways drift and the turning, since
    // xSpeed and rotationSpeed keep their values after the landing.
    if (height <= 0.01f && std::fabs(ySpeed) <= 0.01f)
        return;
    // The speed changes before the height does, so the height already moves by this frame's new
    // speed.
    ySpeed -= k * gravity;
    height += k * ySpeed;
    x += k * xSpeed;
    rotation += k * rotationSpeed;
    if (height < 0)
    {
        height = 0;
        // A hard landing bounces with 15% of the speed, so -30 becomes 4.5 upwards. At 5 or less
        // the coin stops instead, which ends the series of bounces.
        if (std::fabs(ySpeed) > 5)
        {
            ySpeed = -0.15f * ySpeed;
            rotation = ZE::Random::Range(-10.0f, 10.0f);
            rotationSpeed = ZE::Random::Range(-20.0f, 20.0f);
            xSpeed *= ZE::Random::Range(0.1f, 1.1f);
            // A fast coin can bounce more than once; frame lets only the first impact change the
            // sprite and play the sound.
            if (frame == 0)
            {
                frame = 1;
                if (coinImage != nullptr)
                    coinImage->set_sprite(frame2);
                MainAudio::PlaySound(kCoinLandSound);
            }
        }
        else
        {
            ySpeed = 0;
        }
    }
    // Runs on the landing frame too, so the coin is drawn at height 0 before the rest test above
    // begins to skip it.
    Place();
}

void TipCoin::Place()
{
    rectTransform->set_localRotation(ZE::Quaternion::Euler(0, 0, rotation));
    rectTransform->set_anchoredPosition(ZE::Vector2(x, bottomOfJar + height + fakeZ));
    // The shadow leaves out the height: it stays on the ground, 10 below the coin's resting place,
    // and shows the height by its scale alone.
    shadowRectTransform->set_anchoredPosition(ZE::Vector2(x, bottomOfJar - 10 + fakeZ));
    const float s = ShadowScale(height);
    shadowRectTransform->set_localScale(ZE::Vector3(s, s, 0));
}

// ---- the 3D text sharpener ----
void TextMeshSharpener::Start()
{
    textMesh = get_gameObject()->GetComponent<ZE::TextMesh>();
    resize();
}

// Sets character size and font size against each other so that their product stays near 128: the
// text keeps its size while its glyphs gain detail on a taller screen. With an orthographic size
// of 5, a height of 1000 pixels and scale 1, the ratio is 0.01, the character size 0.05 and the
// font size 2560.
void TextMeshSharpener::resize()
{
    ZE::Camera* camera = ZE::Camera::get_main();
    if (camera == nullptr || textMesh == nullptr)
        return;
    const float h = camera->get_pixelHeight();
    const float o = camera->get_orthographicSize();
    const float ratio = 2 * o / h;
    const ZE::Vector3 scale = get_transform()->get_localScale();
    const float characterSize = ratio * o / std::max(scale.x, scale.y);
    textMesh->set_characterSize(characterSize);
    textMesh->set_fontSize(int32_t(std::round(128.0f / characterSize)));
    // Noted only after a successful resize. If no camera existed at Start, the constructor's -1
    // still differs from any real height, and Update tries again.
    lastPixelHeight = h;
}

void TextMeshSharpener::Update()
{
    ZE::Camera* camera = ZE::Camera::get_main();
    if (camera == nullptr)
        return;
    // Outside play mode the text is resized at every Update, so a changed scale or camera shows
    // without a change of screen height.
    if (camera->get_pixelHeight() != lastPixelHeight || !ZE::Application::get_isPlaying())
        resize();
}

// ---- the spinning image ----
void ImageSpin::Update()
{
    // Scaled by the frame time, so the turn doesn't depend on the frame rate: at the constructor's
    // 350, a frame of 0.02 s turns the image by -7.
    if (image != nullptr)
        image->Rotate(0, 0, -speed * ZE::Time::get_deltaTime());
}

// ---- the text refresher ----
void RefreshText::Start()
{
    ZE::UI::Text* text = get_gameObject()->GetComponent<ZE::UI::Text>();
    if (text == nullptr || text->get_font() == nullptr)
        return;
    // Looked up once and shared by all instances; the delegate made from it is bound to this one.
    // The string must match the name registered for Callback.
    static const Script::Method* callback = Script::FindMethod(Script::ClassOf<RefreshText>(), "Callback", 0);
    text->get_font()->set_textureRebuildCallback(static_cast<ZE::Font::FontTextureRebuildCallback*>(
        Script::CreateDelegate(Script::ClassOf<ZE::Font::FontTextureRebuildCallback>(), this, callback)));
}

void RefreshText::Callback()
{
    PrintConsole("The font was rebuilt: the text is drawn anew.\n");
    StartCoroutine(CallbackCoroutine());
}

Script::Generator RefreshText::CallbackCoroutine()
{
    // The font calls back in the middle of its rebuild, so the text is touched only once the frame
    // has ended.
    co_yield ZE::WaitForEndOfFrame::New();
    ZE::UI::Text* text = get_gameObject()->GetComponent<ZE::UI::Text>();
    if (text == nullptr)
        co_return;
    // Switching the object off and on makes the text build itself again. Both calls belong in one
    // resume: the text sits on the object that runs this coroutine, and a yield between them would
    // leave that object inactive.
    text->get_gameObject()->SetActive(false);
    text->get_gameObject()->SetActive(true);
}

// ---- analytics ----
void ZanthAnalyticsIntegration::Start()
{
    // Keeps the object alive through scene changes.
    ZE::Object::DontDestroyOnLoad(get_gameObject());
    ZE::Analytics::ZanthAnalytics::StartSDK(std::string(kAnalyticsAppId));
}

// ---- registration ----
ZANTH_REGISTER(TipCoin)
{
    c.Name("Corlith", "TipCoin").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(coinNumber);
    ZANTH_FIELD(rectTransform);
    ZANTH_FIELD(shadowRectTransform);
    ZANTH_PRIVATE_FIELD(bottomOfJar);
    ZANTH_PRIVATE_FIELD(gravity);
    ZANTH_PRIVATE_FIELD(xSpeed);
    ZANTH_PRIVATE_FIELD(ySpeed);
    ZANTH_PRIVATE_FIELD(height);
    ZANTH_PRIVATE_FIELD(x);
    ZANTH_PRIVATE_FIELD(fakeZ);
    ZANTH_PRIVATE_FIELD(rotation);
    ZANTH_PRIVATE_FIELD(rotationSpeed);
    ZANTH_FIELD(coinImage);
    ZANTH_PRIVATE_FIELD(frame);
    ZANTH_FIELD(frame2);
    ZANTH_METHOD_AS(".ctor", &TipCoin::Ctor);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}
ZANTH_REGISTER(TextMeshSharpener)
{
    c.Name("Corlith", "TextMeshSharpener").Parent<ZE::ScriptBehaviour>();
    ZANTH_PRIVATE_FIELD(lastPixelHeight);
    ZANTH_PRIVATE_FIELD(textMesh);
    ZANTH_METHOD_AS(".ctor", &TextMeshSharpener::Ctor);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(resize);
    ZANTH_METHOD(Update);
}
ZANTH_REGISTER(ImageSpin)
{
    c.Name("Corlith", "ImageSpin").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(speed);
    ZANTH_FIELD(image);
    ZANTH_METHOD_AS(".ctor", &ImageSpin::Ctor);
    ZANTH_METHOD(Update);
}
ZANTH_REGISTER(RefreshText)
{
    c.Name("Corlith", "RefreshText").Parent<ZE::ScriptBehaviour>();
    ZANTH_PRIVATE_FIELD(oldFont);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Callback);
}
ZANTH_REGISTER(MenuBackground)
{
    c.Name("Corlith", "MenuBackground").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(image);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}
ZANTH_REGISTER(ZanthAnalyticsIntegration)
{
    c.Name("Corlith", "ZanthAnalyticsIntegration").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(Start);
}

// A class with a registration block is known to the runtime only once it is listed here;
// LetterSpacing is included although it lives in the engine's UI namespace.
void RegisterSmallBehaviourClasses(Script::Image* image)
{
    Script::RegisterClass<TipCoin>(image);
    Script::RegisterClass<TextMeshSharpener>(image);
    Script::RegisterClass<ImageSpin>(image);
    Script::RegisterClass<RefreshText>(image);
    Script::RegisterClass<MenuBackground>(image);
    Script::RegisterClass<ZanthAnalyticsIntegration>(image);
    Script::RegisterClass<ZE::UI::LetterSpacing>(image);
}
} // namespace Corlith

namespace ZanthEngine::UI
{
void LetterSpacing::set_spacing(float value)
{
    // Setting the same value again must not cost a rebuild of the text's vertices.
    if (m_spacing == value)
        return;
    m_spacing = value;
    if (get_graphic() != nullptr)
        get_graphic()->SetVerticesDirty();
}

// Moves the four vertices of each character sideways by its place in the line. The vertices come
// in text order, so a running glyph index ties them to the characters: in "ab\ncd", c is glyph 3
// and owns vertices 12 to 15.
void LetterSpacing::ModifyVertices(VertexList* verts)
{
    if (!IsActiveVirtual(this))
        return;
    Text* text = get_gameObject()->GetComponent<Text>();
    if (text == nullptr)
    {
        ZANTH_LOG_WARNING("LetterSpacing: no UI text on this object.");
        return;
    }
    const System::String* managed = text->get_text();
    const std::u16string content = managed != nullptr ? std::u16string(managed->chars, std::size_t(managed->length)) : std::u16string();
    // A spacing of 10 at font size 40 moves each letter 4 units further than the one before.
    const float letterOffset = m_spacing * float(text->get_fontSize()) / 100.0f;
    float alignmentFactor = 0;
    switch (text->get_alignment())
    {
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
        alignmentFactor = 0.5f;
        break;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight:
        alignmentFactor = 1;
        break;
    default:
        break;
    }
    int32_t glyph = 0;
    std::size_t lineStart = 0;
    // The comparison includes the end, so empty text and the empty line after a final line feed
    // pass through once; lineEnd + 1 then ends the loop.
    while (lineStart <= content.size())
    {
        std::size_t lineEnd = content.find(u'\n', lineStart);
        if (lineEnd == std::u16string::npos)
            lineEnd = content.size();
        const int32_t length = int32_t(lineEnd - lineStart);
        // Takes back the share of the line's growth that its alignment asks for. Five letters at
        // an offset of 4 grow by 16: centred they move by -8, -4, 0, 4 and 8, right-aligned by -16
        // up to 0.
        const float lineOffset = float(length - 1) * letterOffset * alignmentFactor;
        for (int32_t c = 0; c < length; ++c)
        {
            // a text cut by its rectangle has fewer glyphs than characters
            if (4 * glyph + 3 >= verts->get_Count())
                return;
            for (int32_t v = 4 * glyph; v < 4 * glyph + 4; ++v)
            {
                // The vertex is a copy, so it has to be written back to the list.
                UIVertex vertex = verts->get_Item(v);
                vertex.position.x += letterOffset * float(c) - lineOffset;
                verts->set_Item(v, vertex);
            }
            ++glyph;
        }
        ++glyph; // the line feed's own four vertices
        lineStart = lineEnd + 1;
    }
}

ZANTH_REGISTER(LetterSpacing)
{
    c.Name("ZanthEngine.UI", "LetterSpacing").Parent<BaseVertexEffect>();
    ZANTH_PRIVATE_FIELD(m_spacing);
    ZANTH_METHOD(get_spacing);
    ZANTH_METHOD(set_spacing);
    ZANTH_VIRTUAL(ModifyVertices);
}
} // namespace ZanthEngine::UI
