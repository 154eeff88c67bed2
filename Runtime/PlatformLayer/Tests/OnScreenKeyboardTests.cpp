/*
 * Feeds characters to the on-screen keyboard model and checks its text, its done and cancelled
 * flags and its hidden-input rule. The model is one shared object, so the fixture resets it before
 * and after each test. Show opens it with a text, Type takes one code point at a time, and 8, 13
 * and 27 act as backspace, return and cancel.
 */
#include <gtest/gtest.h>

#include "Runtime/PlatformLayer/OnScreenKeyboard.h"

namespace
{
KeyboardShowParam Opening(const char* text, int type = 0, bool multiline = false)
{
    KeyboardShowParam param;
    param.text = text;
    param.keyboardType = type;
    param.multiline = multiline;
    return param;
}

class Keyboard : public ::testing::Test
{
protected:
    void SetUp() override { keyboard.Reset(); }
    void TearDown() override { keyboard.Reset(); }
    void Type(const char* text)
    {
        // Each byte is passed as a code point of its own, so this helper suits ASCII only. The
        // cast keeps a byte above 127 from turning into a huge value.
        for (const char* c = text; *c != 0; ++c)
            keyboard.Type(uint32_t(static_cast<unsigned char>(*c)));
    }
    OnScreenKeyboardModel& keyboard = GetOnScreenKeyboard();
};
} // namespace

TEST_F(Keyboard, TypedTextIsDoneOnReturn)
{
    keyboard.Show(Opening("ab"));
    EXPECT_TRUE(keyboard.IsActive());
    EXPECT_FALSE(keyboard.IsDone());
    Type("c");
    keyboard.Type(0x00E9); // é as UTF-8
    // Removes the whole é, which is two bytes in UTF-8, and leaves "abc".
    keyboard.Type(8);
    keyboard.Type(0x20AC); // €
    keyboard.Type(13);
    EXPECT_TRUE(keyboard.IsDone());
    EXPECT_FALSE(keyboard.WasCanceled());
    EXPECT_FALSE(keyboard.IsActive());
    EXPECT_EQ("abc\xE2\x82\xAC", keyboard.GetText());
    Type("zz"); // a finished keyboard takes no more characters
    EXPECT_EQ("abc\xE2\x82\xAC", keyboard.GetText());
}

TEST_F(Keyboard, CancelRestoresTheOpeningTextAndMultilineReturnIsANewLine)
{
    keyboard.Show(Opening("start", 0, true));
    Type("ed");
    keyboard.Type(13);
    EXPECT_FALSE(keyboard.IsDone());
    EXPECT_EQ("started\n", keyboard.GetText());
    // Cancelling drops the typed "ed" and the new line, and goes back to the text given to Show.
    keyboard.Type(27);
    EXPECT_TRUE(keyboard.IsDone());
    EXPECT_TRUE(keyboard.WasCanceled());
    EXPECT_EQ("start", keyboard.GetText());

    // Opening again clears the flags; a null text opens empty.
    keyboard.Show(Opening(nullptr));
    EXPECT_FALSE(keyboard.IsDone());
    EXPECT_FALSE(keyboard.WasCanceled());
    EXPECT_EQ("", keyboard.GetText());
    // A second opening while one is up replaces it.
    keyboard.Show(Opening("second"));
    EXPECT_TRUE(keyboard.IsActive());
    EXPECT_EQ("second", keyboard.GetText());
}

TEST_F(Keyboard, HiddenInputIsRefusedForTheNumberAndPhonePads)
{
    const struct
    {
        int type;
        bool hidden;
    } rows[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, false}, {5, false}, {6, false}, {7, true}};
    // Asked for once, before the loop: the wish survives the refusals for types 4 to 6, since type
    // 7 is hidden again.
    keyboard.SetInputHidden(true);
    for (const auto& row : rows)
    {
        keyboard.Show(Opening("", row.type));
        EXPECT_EQ(row.hidden, keyboard.IsInputHidden()) << "type " << row.type;
        // The return key type follows the outcome, not the wish: 9 when the input is really
        // hidden, 0 when that was refused.
        EXPECT_EQ(row.hidden ? 9 : 0, keyboard.GetReturnKeyType()) << "type " << row.type;
        EXPECT_EQ(!row.hidden, keyboard.IsBarShown()) << "type " << row.type;
    }
    keyboard.SetInputHidden(false); // applies at once to the open keyboard
    EXPECT_FALSE(keyboard.IsInputHidden());
}
