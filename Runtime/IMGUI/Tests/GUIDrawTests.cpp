// Styles drawn through the clip materials on the OpenGL ES 3 device: pixels read back.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/IMGUI/GUIBindings.h"
#include "Runtime/IMGUI/GUIClipDrawing.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/IMGUI/Testing/IMGUITestEnvironment.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutGenerator.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// An 8 x 8 button image: a 2-pixel red frame around green.
Texture2D* MakeFramedTexture()
{
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->InitTexture(8, 8, RGBA32, 0, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Columns and rows 0, 1, 6 and 7 are red, which leaves a 4 x 4 green square at 2 to 5.
            const bool frame = x < 2 || y < 2 || x > 5 || y > 5;
            texture->SetPixel(0, x, y, frame ? ColorRGBAf(1, 0, 0, 1) : ColorRGBAf(0, 1, 0, 1));
        }
    // Nearest filtering keeps the two colours from blending when the image is stretched; the
    // tests' thresholds of over 200 and under 60 rely on pure red and pure green.
    texture->SetFilterMode(kTexFilterNearest);
    texture->Apply(false, false);
    return texture;
}

// Answers null when the font file cannot be read, so callers must check the result and leave out
// whatever needs glyphs.
Font* MakeDejaVuFont()
{
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    // A stream that failed to open yields no characters, so a missing file shows up as an empty
    // vector and needs no separate check.
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return nullptr;
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(16);
    font->SetLineSpacing(16);
    font->GetFontData() = bytes;
    font->GetFontNames() = {"Arial"};
    Texture2D* texture = NewTexture2DObject();
    font->SetTexture(texture);
    // Waking the font comes last, once its data, size, names and texture are all in place.
    font->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return font;
}

// (x, y) in GUI pixels, y from the top of the 64 x 64 target.
Pixel GUIPixel(int x, int y) { return ReadTestPixel(x, kTestHeight - 1 - y); }

class GUIDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = StartGUIPixels();
        ASSERT_NE(device, nullptr);
        texture = MakeFramedTexture();
        // The style refers to the texture by instance id and does not own it; TearDown destroys
        // it.
        style.states[0].background = texture->GetInstanceID();
        style.states[0].textColor = ColorRGBAf(1, 1, 1, 1);
        // The border equals the 2-pixel frame of the image, so the frame keeps its thickness at
        // any drawn size while the green middle stretches.
        style.border = RectOffset{2, 2, 2, 2};
        style.alignment = 4; // middle centre
    }
    void TearDown() override
    {
        // The cached text layouts are dropped before the font they were made with is destroyed.
        TextLayoutGenerator::ClearCache();
        Object::DestroyObject(texture);
        if (font != nullptr)
            Object::DestroyObject(font);
    }
    // Has to run before each repaint that is read back: the target keeps the earlier pixels
    // otherwise, and the tests take black to mean that nothing was drawn.
    void Clear()
    {
        const float black[4] = {0, 0, 0, 1};
        device->Clear(kGfxClearAll, black, 1.0f, 0);
    }

    // Declared first, the world is destroyed last, after the style and content that its behaviours
    // capture by reference.
    GUIWorld world;
    GfxDevice* device = nullptr;
    Texture2D* texture = nullptr;
    Font* font = nullptr;
    GUIStyle style;
    GUIContent content;
};
} // namespace

TEST_F(GUIDrawTest, AButtonInAGroupHalfOffScreenDrawsInsideItsClipOnly)
{
    font = MakeDejaVuFont();
    if (font != nullptr)
        style.font = font->GetInstanceID();
    content.text = UTF16String("H");
    // The body captures these two variables by reference, so changing them later alters the next
    // repaint without adding another behaviour.
    float groupWidth = 48;
    bool enabled = true;
    world.AddGUIBehaviour("Button", [&] {
        GUIState& state = GetGUIState();
        state.enabled = enabled;
        // The group hangs 16 pixels off the left edge; the button is wider than the group.
        state.clip.Push(state.GetEvent(), Rectf(-16, 16, groupWidth, 32), Vector2f(0, 0), Vector2f(0, 0), false);
        // On screen the button spans x -16 to 44 and y 16 to 46, while the group ends at x -16 +
        // 48 = 32.
        DoNativeButton(Rectf(0, 0, 60, 30), content, &style);
        state.clip.Pop(state.GetEvent());
    });
    Clear();
    world.Repaint();
    // The frame's top rows and the green inside; right of the group nothing.
    EXPECT_GT(GUIPixel(20, 16).r, 200);
    EXPECT_LT(GUIPixel(20, 16).g, 60);
    // Screen x 4 is column 20 of the button and y 24 is its row 8, both well inside the 2-pixel
    // frame, hence green.
    EXPECT_GT(GUIPixel(4, 24).g, 200);
    EXPECT_LT(GUIPixel(4, 24).r, 60);
    // Column 36 is inside the button, which reaches to 44, but past the group's edge at 32. Black
    // here shows that the clip did the cutting.
    EXPECT_EQ(GUIPixel(36, 24).g, 0);
    EXPECT_EQ(GUIPixel(36, 24).r, 0);
    EXPECT_EQ(GUIPixel(20, 10).g, 0) << "above the group";
    if (font != nullptr)
    {
        // The label's glyph: white pixels on the green, around the button's centre (x 14, y 31).
        int white = 0;
        for (int y = 20; y < 44; ++y)
            for (int x = 0; x < 32; ++x)
            {
                // Neither the red frame nor the green middle has any blue, so a pixel bright in
                // all three channels can only come from the white label.
                const Pixel p = GUIPixel(x, y);
                white += p.r > 150 && p.g > 150 && p.b > 150;
            }
        EXPECT_GT(white, 4) << "glyph pixels of the label";
        for (int y = 20; y < 44; ++y)
            EXPECT_LT(GUIPixel(34, y).r + GUIPixel(34, y).g, 10) << "nothing of the label outside the clip";
    }

    // Disabled: the background at half alpha over black.
    enabled = false;
    // The half-transparent image blends with what is already there, so the target must be black
    // again: 255 at half alpha gives about 128.
    Clear();
    world.Repaint();
    EXPECT_NEAR(GUIPixel(4, 24).g, 128, 3);

    // A group without width draws nothing at all.
    enabled = true;
    // Drawing is enabled again first, so that the empty picture can be put down to the zero width
    // alone.
    groupWidth = 0;
    Clear();
    world.Repaint();
    for (int y = 0; y < kTestHeight; y += 4)
        for (int x = 0; x < kTestWidth; x += 4)
        {
            const Pixel p = GUIPixel(x, y);
            ASSERT_EQ(p.r + p.g + p.b, 0) << "at " << x << "," << y;
        }
}

TEST_F(GUIDrawTest, StylesSnapToWholePixelsAndChooseTheirState)
{
    world.AddGUIBehaviour("Label", [&] {
        // The edges are rounded, not the size: x runs from 10.4 to 30.6 and becomes 10 to 31, y
        // from 10.6 to 30.8 and becomes 11 to 31. The end is exclusive, so 30 is the last pixel
        // covered on both axes.
        DrawGUIStyle(style, GetGUIState(), Rectf(10.4f, 10.6f, 20.2f, 20.2f), content, false, false, false, false);
    });
    Clear();
    world.Repaint();
    // Covers x 10..30 and y 11..30.
    EXPECT_GT(GUIPixel(10, 11).r, 200);
    EXPECT_GT(GUIPixel(30, 30).r, 200);
    EXPECT_EQ(GUIPixel(9, 20).r, 0);
    EXPECT_EQ(GUIPixel(31, 20).r, 0);
    EXPECT_EQ(GUIPixel(20, 10).r, 0);
    EXPECT_EQ(GUIPixel(20, 31).r, 0);

    // State choice: a state counts only with a background.
    GUIState& state = GetGUIState();
    // A copy is used because backgrounds are added to it step by step, each one making a further
    // state eligible.
    GUIStyle plain = style;
    const GUIStyleState& normal = plain.states[0];
    EXPECT_EQ(&GetGUIStyleState(plain, state, true, false, false, false), &normal) << "hover without a hover image";
    plain.states[1].background = texture->GetInstanceID();
    EXPECT_EQ(&GetGUIStyleState(plain, state, false, false, false, true), &plain.states[1])
        << "focus without a focus image takes the hover one";
    plain.states[3].background = texture->GetInstanceID();
    EXPECT_EQ(&GetGUIStyleState(plain, state, false, false, false, true), &plain.states[3]);
    state.enabled = 0;
    // Disabled, the style falls back to the normal state although the hover and focus states have
    // images by now. Only the third flag, set in the next call, still changes the choice.
    EXPECT_EQ(&GetGUIStyleState(plain, state, true, true, false, true), &normal);
    plain.states[4].background = texture->GetInstanceID();
    EXPECT_EQ(&GetGUIStyleState(plain, state, true, true, true, true), &plain.states[4]);
    // The GUI state is shared, so it is enabled again before the measurements below use it.
    state.enabled = 1;

    // Fixed sizes win; an empty content measures its padding (and the line height).
    GUIStyle fixed = style;
    fixed.fixedWidth = 100;
    fixed.fixedHeight = 7;
    EXPECT_EQ(CalcGUIStyleSize(fixed, state, content), Vector2f(100, 7));
    GUIStyle padded;
    padded.padding = RectOffset{3, 4, 5, 6};
    const Vector2f empty = CalcGUIStyleSize(padded, state, content);
    // Left 3 and right 4 make the width 7; top 5 and bottom 6 add 11 to the line height.
    EXPECT_EQ(empty.x, 7.0f);
    EXPECT_EQ(empty.y, GetGUIStyleLineHeight(padded) + 11.0f);
}

TEST_F(GUIDrawTest, MeasuringWrappedTextAndAnImageBesideText)
{
    font = MakeDejaVuFont();
    if (font == nullptr)
        GTEST_SKIP() << "no DejaVu font";
    GUIState& state = GetGUIState();
    GUIStyle wrapping;
    wrapping.font = font->GetInstanceID();
    wrapping.wordWrap = 1;
    wrapping.padding = RectOffset{2, 3, 0, 0};
    GUIContent longText;
    longText.text = UTF16String("A long line of words that wraps");
    float minWidth = 0, maxWidth = 0;
    CalcGUIStyleMinMaxWidth(wrapping, state, longText, minWidth, maxWidth);
    // The minimum for wrapping text is 32, plus 2 + 3 of horizontal padding.
    EXPECT_EQ(minWidth, 32.0f + 5.0f);
    EXPECT_GT(maxWidth, 100.0f);
    const Vector2f unwrapped = CalcGUIStyleSize(wrapping, state, longText);
    // The plain size is measured on one line even with word wrap on, so its width equals the
    // maximum width; only the height call takes a width to wrap into.
    EXPECT_EQ(unwrapped.x, maxWidth);
    // Wrapped into a narrow width the text grows taller.
    EXPECT_GT(CalcGUIStyleHeight(wrapping, state, longText, 60), unwrapped.y);

    // Image left of text: the widths add up, the height is the larger.
    GUIStyle beside;
    beside.font = font->GetInstanceID();
    GUIContent both;
    both.text = UTF16String("H");
    // Measured before the image is set, because the same content object is changed in place below.
    const Vector2f textOnly = CalcGUIStyleSize(beside, state, both);
    both.image = texture->GetInstanceID();
    const Vector2f withImage = CalcGUIStyleSize(beside, state, both);
    EXPECT_EQ(withImage.x, textOnly.x + 8);
    EXPECT_EQ(withImage.y, std::max(textOnly.y, 8.0f));
    beside.imagePosition = kImageOnly;
    // With only the image shown, the text stops counting and the size is that of the 8 x 8
    // texture.
    EXPECT_EQ(CalcGUIStyleSize(beside, state, both), Vector2f(8, 8));
}
