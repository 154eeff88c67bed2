/*
 * Covers text and drawings on maze items, from input to what the maze shows. One text test calls
 * the wrapping functions directly, the other reads a label through a deserialised maze that is
 * stepped by hand. The drawing tests feed strokes to a canvas, look at the pixels painted, and
 * send a texture through a save and a read.
 */
#include <gtest/gtest.h>

#include "Game/Corlith/Maze/Doodle.h"
#include "Game/Corlith/Maze/TextLabel.h"
#include "Game/Corlith/Tests/MazeTestSupport.h"

namespace TextAndDrawingTests
{
using namespace MazeTesting;

// The line length includes the hyphen: with 10, a cut line holds nine letters and a hyphen, so 26
// letters give 9 + 9 + 8. After "ab " seven places are left, which take six letters and the
// hyphen.
TEST(ItemTexts, WordsWrapGreedilyAndLongWordsAreCut)
{
    struct Case
    {
        const char* text;
        int lineLength;
        std::vector<std::string> lines;
    } cases[] = {
        {"abcde fghij klm", 12, {"abcde fghij", "klm"}},
        {"abcdefghijklmnopqrstuvwxyz", 10, {"abcdefghi-", "jklmnopqr-", "stuvwxyz"}},
        {"ab abcdefghijklm", 10, {"ab abcdef-", "ghijklm"}},
        {"abcdefgh abcdefghijklm", 10, {"abcdefgh", "abcdefghi-", "jklm"}}, // room below 4: the word starts a line
        {"a  b", 10, {"a  b"}},                                             // two spaces: an empty word
        {"\xC3\xA9t\xC3\xA9 d\xC3\xA9j\xC3\xA0", 5, {"\xC3\xA9t\xC3\xA9", "d\xC3\xA9j\xC3\xA0"}}, // characters, not bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextLabel::WrapWords(c.text, c.lineLength), c.lines) << c.text;

    int32_t count = 0;
    EXPECT_EQ(TextLabel::ComposeText("aa bb cc dd ee", 3, 3, &count), "aa\nbb\ncc\n");
    EXPECT_EQ(count, 3);
    // One line out of five leaves four spare, and half of them go in front as breaks to centre the
    // text. With two lines, half of the one spare rounds down to none.
    EXPECT_EQ(TextLabel::ComposeText("hello", 5, 12, &count), "\n\nhello\n");
    EXPECT_EQ(TextLabel::ComposeText("hello", 2, 12, &count), "hello\n") << "one spare line adds no break";
}

TEST(ItemTexts, ALabelFollowsItsItemAndFadesInPerFrame)
{
    MazeWorldScope world;
    DictPtr dict = MakeMazeDictionary(2, 2, {{1, 1, "sign", 0}});
    dict->Find("tiles")->AsList().list->at(3).AsDict().dict->Find("items")->AsList().list->at(0).AsDict().dict->Set(
        "texts", GSValue::MakeList({GSValue("Beware of the dog")}));
    auto maze = MazeSerialization::Deserialize(*dict, false);
    Item& sign = *maze->items[0];
    ASSERT_TRUE(sign.textLabel);
    MazeObject& label = *sign.textLabel->textObject;
    EXPECT_EQ(label.text, "Beware of\nthe dog\n");
    EXPECT_EQ(sign.textLabel->lineCount, 2);
    EXPECT_FLOAT_EQ(label.scale.x, 0.5f);
    EXPECT_FLOAT_EQ(label.color.a, 0.0f);
    EXPECT_FLOAT_EQ(label.color.r, 1.0f) << "without r the prefab's colour";
    // A step of 0.1 raises alpha by a half, so 0.5 more would overshoot at that rate; the check
    // after it shows that alpha stops at 1.
    maze->Update(0.1f);
    EXPECT_FLOAT_EQ(label.color.a, 0.5f);
    maze->Update(0.5f);
    EXPECT_FLOAT_EQ(label.color.a, 1.0f);
    EXPECT_FLOAT_EQ(label.position.y, sign.Root().position.y + 1);
    EXPECT_FLOAT_EQ(label.position.z, sign.Root().position.z - 2);
}

// Notes a Dot call before passing it on, which works because the stroke code calls Dot virtually.
// A recorded dot is a request: one on the border is listed although the border stays unpainted.
class RecordingCanvas : public DoodleStrokes
{
public:
    void Dot(int32_t x, int32_t y) override
    {
        dots.emplace_back(x, y);
        DoodleStrokes::Dot(x, y);
    }
    std::vector<std::pair<int32_t, int32_t>> dots;
};

TEST(ItemDrawings, StrokesStampAlongTheLineInsideTheBorder)
{
    RecordingCanvas canvas;
    canvas.Start();
    const Vector2f size(200, 200); // two screen units a pixel; origin at the centre
    // Turns a pixel into a panel position, with + 1 aiming at the pixel's middle: pixel 10 gives
    // 20 - 100 + 1 = -79, and (-79 + 100) / 2 = 10.5 falls back to 10.
    auto local = [](float px, float py) { return Vector2f(px * 2 - 100 + 1, py * 2 - 100 + 1); };
    canvas.TouchDown(local(10, 10), size);
    canvas.Drag(local(14, 12), size);
    // y rises half a pixel per step and is rounded down: 10, 10.5, 11, 11.5, 12. The start pixel
    // is stamped once, not again by Drag.
    EXPECT_EQ(canvas.dots, (std::vector<std::pair<int32_t, int32_t>>{{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 12}}));

    // outside: nothing painted, but the next segment starts there
    canvas.dots.clear();
    canvas.TouchDown(Vector2f(-150, 0), size);
    EXPECT_TRUE(canvas.dots.empty());
    EXPECT_EQ(canvas.currentX, -25);
    canvas.Drag(local(0, 50), size);
    ASSERT_FALSE(canvas.dots.empty());
    EXPECT_EQ(canvas.dots.back(), (std::pair<int32_t, int32_t>{0, 50}));
    for (int32_t i = 0; i < 100; ++i)
    {
        EXPECT_FLOAT_EQ(canvas.texture->GetPixel(0, i).a, 0.0f) << "the outermost column stays clear";
        EXPECT_FLOAT_EQ(canvas.texture->GetPixel(i, 0).a, 0.0f);
    }
    // This stroke ends at column 0, so paint at (1, 50) comes from the width of the stamp, not
    // from a dot of its own.
    const ColorRGBAf painted = canvas.texture->GetPixel(1, 50);
    EXPECT_NEAR(painted.r, 83 / 255.0f, 1e-6f);
    EXPECT_NEAR(painted.a, 0.9f, 0.003f);
}

TEST(ItemDrawings, ADrawingIsShownRecolouredWhileTheItemKeepsItsInk)
{
    MazeWorldScope world;
    DoodleStrokes canvas;
    canvas.Start();
    // Line draws from the current position, so that is set by hand here. The midpoint of (20, 20)
    // to (60, 30) is (40, 25), the pixel sampled further down.
    canvas.currentX = 20;
    canvas.currentY = 20;
    canvas.Line(60, 30);
    const std::vector<uint8_t> drawn = canvas.texture->EncodeToPNG();

    // the maze as saved with the drawing, read back
    DictPtr dict = MakeMazeDictionary(1, 1, {{0, 0, "picture", 0}});
    auto maze = MazeSerialization::Deserialize(*dict, false);
    maze->items[0]->userDoodleInputs = std::make_shared<std::vector<std::shared_ptr<DoodleTexture>>>(
        std::vector<std::shared_ptr<DoodleTexture>>{canvas.texture});
    DictPtr saved = MazeSerialization::Serialize(*maze);
    auto read = MazeSerialization::Deserialize(*saved, false);
    ASSERT_TRUE(read);
    Item& picture = *read->items[0];
    ASSERT_TRUE(picture.userDoodleInputs);
    ASSERT_EQ(picture.userDoodleInputs->size(), 1u);
    EXPECT_EQ(picture.userDoodleInputs->at(0)->EncodeToPNG(), drawn) << "the drawing round-trips";

    ASSERT_TRUE(picture.doodle && picture.doodle->doodleTexture);
    const ColorRGBAf shown = picture.doodle->doodleTexture->GetPixel(40, 25);
    EXPECT_FLOAT_EQ(shown.r, 1.0f);
    EXPECT_FLOAT_EQ(shown.g, 0.0f);
    EXPECT_NEAR(shown.a, 0.9f, 0.003f) << "the ink's own alpha";
    // the item's drawing is untouched, so saving again stores the ink, not the shown colour
    const ColorRGBAf kept = picture.userDoodleInputs->at(0)->GetPixel(40, 25);
    EXPECT_NEAR(kept.r, 83 / 255.0f, 1e-6f);
    DictPtr again = MazeSerialization::Serialize(*read);
    EXPECT_EQ(*again->Find("tiles"), *saved->Find("tiles"));
    // two by one world units whatever the picture's size
    EXPECT_FLOAT_EQ(picture.doodle->doodle->scale.x, 2.0f);
    EXPECT_FLOAT_EQ(picture.doodle->doodle->scale.y, 1.0f);
}
} // namespace TextAndDrawingTests
