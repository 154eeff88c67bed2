/*
 * Drives an input field the way a player would, by taps, on-screen keyboard text and key events,
 * and checks its text, caret, selection and the events it raises. The fixture swaps the platform's
 * touch input for a door that sends keyboard calls to an in-memory model, so a test can type or
 * cancel through GetOnScreenKeyboard. Keyboard text reaches the field when Frame runs, and Frame
 * returns the log lines of the listeners. Key works differently: it queues an event and makes the
 * field handle it at once, so its results are read from ScriptLog.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/String.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/PlatformLayer/OnScreenKeyboard.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/EventSystems/ExecuteEvents.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/UI/InputField.h"
#include "ScriptApi/UI/Tests/UIPixelTarget.h"
#include "ScriptApi/UI/Tests/WidgetFixture.h"
#include "ScriptApi/UI/Text.h"

namespace
{
namespace UI = ZanthEngine::UI;
namespace ES = ZanthEngine::EventSystems;
using ZanthEngine::Vector2;
using Log = std::vector<std::string>;

// The platform's keyboard door over the platform layer's keyboard model, remembering the secure flag;
// touches still come from the door it stands in for.
struct ModelKeyboardDoor : ITouchInput
{
    // Must be set before the door is installed, as the touch calls go through it without a check.
    ITouchInput* touches = nullptr;
    bool secure = false;
    bool autocorrection = false;
    int GetTouchCount() override { return touches->GetTouchCount(); }
    bool GetTouch(int index, TouchRecord& touch) override { return touches->GetTouch(index, touch); }
    void KeyboardShow(int type, bool autocorrect, bool multiline, bool isSecure, bool, const char* text,
                      const char* placeholder) override
    {
        KeyboardShowParam param;
        param.text = text;
        param.placeholder = placeholder;
        param.keyboardType = type;
        param.multiline = multiline;
        // The flag goes both to the model and to the door's own member, where a test can read it
        // after the keyboard has opened.
        param.secure = secure = isSecure;
        autocorrection = autocorrect;
        GetOnScreenKeyboard().Show(param);
    }
    void KeyboardHide() override { GetOnScreenKeyboard().Hide(); }
    std::string KeyboardGetText() override { return GetOnScreenKeyboard().GetText(); }
    void KeyboardSetText(const char* text) override { GetOnScreenKeyboard().SetText(text); }
    bool KeyboardIsActive() override { return GetOnScreenKeyboard().IsActive(); }
    bool KeyboardIsDone() override { return GetOnScreenKeyboard().IsDone(); }
    bool KeyboardWasCanceled() override { return GetOnScreenKeyboard().WasCanceled(); }
    void KeyboardSetInputHidden(bool hidden) override { GetOnScreenKeyboard().SetInputHidden(hidden); }
};

// Turns a null string into "(null)", so a failed comparison tells null from empty.
std::string Utf8(System::String* s)
{
    // The characters belong to a temporary, which lives until the returned string has copied them.
    return s != nullptr ? Script::ToUTF8(s).c_str() : "(null)";
}

struct InputFieldFixture : UITests::WidgetFixture
{
    // SetITouchInput gets this member's address, so TearDown has to put the former input back
    // before the fixture goes away.
    ModelKeyboardDoor door;
    UI::InputField* field = nullptr;
    UI::Text* label = nullptr;
    UITests::PlainGraphic* placeholder = nullptr;
    ZanthEngine::Font* font = nullptr;

    void SetUp() override
    {
        WidgetFixture::SetUp();
        GetOnScreenKeyboard().Reset();
        // Saved before the swap. The other way round the door would forward touches to itself
        // without end.
        door.touches = &GetITouchInput();
        SetITouchInput(&door);
        font = UITests::DejaVuFont();
    }
    void TearDown() override
    {
        // Null when a test was skipped before MakeField ran.
        if (field != nullptr)
            field->DeactivateInputField(); // while its listeners are still there
        WidgetFixture::TearDown();
        SetITouchInput(door.touches);
        GetOnScreenKeyboard().Reset();
        // Key events that a test queued and no field took must not reach the next test.
        GetGUIManager().Clear();
    }
    // A field 200 x 30 at the canvas's centre (screen 28..228 x 49..79) with a label of width x 24 and a
    // placeholder; events logged as "field:text ...", "done:text ...".
    void MakeField(float width = 180, float height = 24)
    {
        ZanthEngine::GameObject* go = Element("field", 0, 0, 200, 30)->get_gameObject();
        label = Add<UI::Text>(Rect("label", 0, 0, width, height, go)->get_gameObject());
        label->get_gameObject()->AddComponent<ZanthEngine::CanvasRenderer>();
        label->set_font(font);
        label->set_fontSize(16);
        placeholder = Element("hint", 0, 0, width, height, go);
        field = Add<UI::InputField>(go);
        // Switched off while the label and placeholder are attached, so that the enable below
        // finds both in place.
        field->set_enabled(false);
        field->set_textComponent(label);
        field->set_placeholder(placeholder);
        field->set_enabled(true);
        field->get_onValueChange()->AddListener(
            ZanthEngine::Events::MakeAction<ZanthEngine::Events::ZanthActionObject>(Listener("field"), "OnText"));
        field->get_onEndEdit()->AddListener(
            ZanthEngine::Events::MakeAction<ZanthEngine::Events::ZanthActionObject>(Listener("done"), "OnText"));
    }
    // Presses and lifts a finger at the field's centre in two frames, and returns the log of both,
    // since either may raise events.
    Log Tap()
    {
        Log seen = Frame({At(0, kTouchBegan, 128, 64)});
        for (const std::string& entry : Frame({At(0, kTouchEnded, 128, 64)}))
            seen.push_back(entry);
        return seen;
    }
    std::string Text() { return Utf8(field->get_text()); }
    std::string Shown() { return Utf8(label->get_text()); }
    // A key press queued as a GUI event and handed to the field as the selected object.
    void Key(uint16_t keyCode, int32_t modifiers = 0, uint16_t character = 0)
    {
        InputEvent key;
        key.type = 4; // key down
        key.keyCode = keyCode;
        key.modifiers = modifiers;
        key.character = character;
        // Queue first, then execute: the handler reads its keys from the GUI queue. It is called
        // on the field directly, so no frame passes and no time is added to the caret's blink.
        GetGUIManager().QueueEvent(key);
        ES::ExecuteEvents::Execute(field->get_gameObject(), system->get_baseEventDataCache(),
                                   ES::ExecuteEvents::updateSelectedHandler);
    }
    // The caret and the selection share one renderer, at four vertices a quad. It does not exist
    // until the field has had something to draw, which counts as 0.
    int CaretVertices()
    {
        if (field->m_CachedInputRenderer == nullptr)
            return 0;
        return static_cast<::CanvasRenderer*>(ScriptingObjectGetCachedPtr(field->m_CachedInputRenderer))->GetVertexCount();
    }
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; inside a
// helper the test would carry on without a font.
#define NEEDS_FONT()                            \
    if (font == nullptr)                        \
    GTEST_SKIP() << "no DejaVu font"

TEST_F(InputFieldFixture, ATapOpensTheKeyboardWithTheFieldsTypeAndFlags)
{
    NEEDS_FONT();
    MakeField();
    // The type and the hidden input are set before the tap, since the keyboard is given its
    // settings when it opens.
    field->set_contentType(UI::InputField::Pin);
    field->set_shouldHideMobileInput(true);
    Tap();
    OnScreenKeyboardModel& keyboard = GetOnScreenKeyboard();
    ASSERT_TRUE(keyboard.IsActive());
    EXPECT_TRUE(field->get_isFocused());
    EXPECT_EQ(keyboard.GetKeyboardType(), int(ZanthEngine::TouchScreenKeyboardType::NumberPad));
    EXPECT_TRUE(door.secure) << "a pin is typed unseen";
    EXPECT_FALSE(door.autocorrection);
    EXPECT_FALSE(keyboard.IsMultiline());
    EXPECT_EQ(system->get_currentSelectedGameObject(), field->get_gameObject());
    EXPECT_EQ(field->get_currentSelectionState(), UI::Selectable::Highlighted);

    // Changing the keyboard type makes the field custom but keeps masking and validation.
    field->set_keyboardType(int(ZanthEngine::TouchScreenKeyboardType::Default));
    EXPECT_EQ(field->get_contentType(), UI::InputField::Custom);
    EXPECT_EQ(field->get_inputType(), UI::InputField::InputPassword);
    EXPECT_EQ(field->get_characterValidation(), UI::InputField::ValidateInteger);
}

TEST_F(InputFieldFixture, TheKeyboardsTextIsValidatedLimitedAndWrittenBack)
{
    NEEDS_FONT();
    MakeField();
    field->set_contentType(UI::InputField::IntegerNumber);
    Tap();
    OnScreenKeyboardModel& keyboard = GetOnScreenKeyboard();
    keyboard.SetText("12a3");
    EXPECT_EQ(Text(), "") << "the field's text, not the keyboard's unchecked one, until the frame reads it";
    // One event with the finished text, not one for each accepted character.
    EXPECT_EQ(Frame(), (Log{"field:text 123"}));
    EXPECT_EQ(Text(), "123");
    EXPECT_EQ(keyboard.GetText(), "123") << "the rejected letter leaves the keyboard's box";
    EXPECT_EQ(field->get_caretPosition(), 3);

    // Changed while the field is being edited: without the integer rule letters pass, and the
    // limit of 5 cuts the seven typed ones.
    field->set_contentType(UI::InputField::Standard);
    field->set_characterLimit(5);
    keyboard.SetText("abcdefg");
    Frame();
    EXPECT_EQ(Text(), "abcde");
    EXPECT_EQ(keyboard.GetText(), "abcde");

    // Done ends editing and reports the text.
    keyboard.Hide();
    // The text did not change in this frame, so there is no value event before the end of the
    // edit.
    EXPECT_EQ(Frame(), (Log{"done:text abcde"}));
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_FALSE(keyboard.IsActive());
}

TEST_F(InputFieldFixture, CancelRestoresTheTextFromActivationAndStillEndsTheEdit)
{
    NEEDS_FONT();
    MakeField();
    // Set before the tap, because the text a cancel returns to is the one the field held when it
    // was activated.
    field->set_text(Script::NewString("kept"));
    Tap();
    OnScreenKeyboardModel& keyboard = GetOnScreenKeyboard();
    keyboard.SetText("changed");
    Frame();
    EXPECT_EQ(Text(), "changed");
    keyboard.Cancel();
    const Log seen = Frame();
    // Order matters: listeners hear of the restored value first, then of the end of the edit with
    // that same value.
    EXPECT_EQ(seen, (Log{"field:text kept", "done:text kept"}));
    EXPECT_TRUE(field->get_wasCanceled());
    EXPECT_EQ(Text(), "kept");
}

TEST_F(InputFieldFixture, ASubmittingLineFeedKeepsTheLimitAndReportsTheValueFirst)
{
    NEEDS_FONT();
    MakeField();
    field->set_lineType(UI::InputField::MultiLineSubmit);
    field->set_characterLimit(3);
    Tap();
    // The limit takes a, b and c and drops d. The line feed then submits, so nothing of "rest" is
    // read.
    GetOnScreenKeyboard().SetText("abcd\nrest");
    EXPECT_EQ(Frame(), (Log{"field:text abc", "done:text abc"}));
    EXPECT_EQ(Text(), "abc");
    EXPECT_FALSE(field->get_isFocused());
}

TEST_F(InputFieldFixture, LeavingAFieldMadeNonInteractableClosesTheKeyboardAndRestoresACancel)
{
    NEEDS_FONT();
    MakeField();
    field->set_text(Script::NewString("kept"));
    Tap();
    OnScreenKeyboardModel& keyboard = GetOnScreenKeyboard();
    keyboard.SetText("typed");
    Frame();
    field->set_interactable(false);
    field->m_WasCanceled = true; // the cancel came with the non-interactable field
    // Deselecting ends the edit at once, without a frame in between, so the checks below follow
    // directly.
    system->SetSelectedGameObject(nullptr);
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_FALSE(keyboard.IsActive()) << "the keyboard goes with the focus";
    EXPECT_EQ(field->m_Keyboard, nullptr);
    EXPECT_EQ(Text(), "kept");
    EXPECT_EQ(field->get_caretPosition(), 0);
    // A search that may match only at position 0 is a test for a prefix; a result of 0 means the
    // entry starts with "done:".
    for (const std::string& entry : ScriptLog())
        EXPECT_NE(entry.rfind("done:", 0), 0u) << "no submit from a field that cannot be used: " << entry;
}

// Validate gets the text so far, the position and the typed character, and returns the character
// to insert or 0 to refuse it. The answer can differ from the input: names turn j at the start
// into J, and H inside a word into h.
TEST_F(InputFieldFixture, CharacterValidationByRule)
{
    NEEDS_FONT();
    MakeField();
    struct Case
    {
        int validation;
        const char* text;
        int pos;
        char16_t ch;
        char16_t expected;
    };
    using F = UI::InputField;
    const Case cases[] = {
        {F::ValidateInteger, "", 0, u'-', u'-'},
        {F::ValidateInteger, "1", 1, u'-', 0},
        {F::ValidateInteger, "-1", 0, u'5', 0}, // nothing before a leading minus
        {F::ValidateInteger, "12", 2, u'.', 0},
        {F::ValidateDecimal, "12", 2, u'.', u'.'},
        {F::ValidateDecimal, "1.2", 3, u'.', 0},
        {F::ValidateAlphanumeric, "a", 1, u'_', 0},
        {F::ValidateAlphanumeric, "a", 1, u'Z', u'Z'},
        {F::ValidateName, "", 0, u'j', u'J'},
        {F::ValidateName, "Jo", 2, u'H', u'h'},
        {F::ValidateName, "Jo ", 3, u' ', 0},        // two spaces in a row
        {F::ValidateName, "O'Neil", 6, u'\'', 0},    // a second apostrophe
        {F::ValidateName, "O'", 2, u'n', u'n'},      // after an apostrophe the case stays
        {F::ValidateName, "Jo", 2, u'3', 0},
        {F::ValidateEmailAddress, "a@b", 3, u'@', 0},
        {F::ValidateEmailAddress, "ab", 2, u'@', u'@'},
        {F::ValidateEmailAddress, "a.", 2, u'.', 0},
        {F::ValidateEmailAddress, "a", 1, u'+', u'+'},
        {F::ValidateEmailAddress, "a", 1, u' ', 0},
    };
    for (const Case& c : cases)
    {
        field->set_characterValidation(c.validation);
        EXPECT_EQ(field->Validate(Script::NewString(c.text), c.pos, c.ch), c.expected)
            << c.validation << " '" << c.text << "' at " << c.pos << " + " << char(c.ch);
    }
    field->set_characterValidation(F::ValidateNone);
    EXPECT_EQ(field->Validate(Script::NewString("x"), 1, u'#'), u'#');
}

// Runs without the font check, as it reads settings and nothing that is drawn.
TEST_F(InputFieldFixture, ContentTypesSetTheirSettingsAndLineTypesMakeOnlyStrictOnesCustom)
{
    MakeField();
    using F = UI::InputField;
    field->set_contentType(F::EmailAddress);
    EXPECT_EQ(field->get_keyboardType(), int(ZanthEngine::TouchScreenKeyboardType::EmailAddress));
    EXPECT_EQ(field->get_characterValidation(), F::ValidateEmailAddress);
    field->set_contentType(F::Standard);
    field->set_lineType(F::MultiLineNewline);
    EXPECT_EQ(field->get_contentType(), F::Standard);
    EXPECT_TRUE(field->get_multiLine());
    field->set_contentType(F::IntegerNumber);
    EXPECT_EQ(field->get_lineType(), F::SingleLine) << "numbers are single line";
    // Standard allows several lines and stayed Standard above. An integer field is single line by
    // definition, so this change makes it Custom.
    field->set_lineType(F::MultiLineSubmit);
    EXPECT_EQ(field->get_contentType(), F::Custom);
}

TEST_F(InputFieldFixture, KeysEditInPlaceAndAPasswordIsNeverCopied)
{
    NEEDS_FONT();
    MakeField();
    field->set_text(Script::NewString("hello world"));
    Tap();
    ASSERT_TRUE(field->get_isFocused());
    // Modifier bits of the GUI event, joined with | when both are held.
    const int32_t kCtrl = 2, kShift = 1;
    Key(279); // End
    EXPECT_EQ(field->get_caretPosition(), 11);
    // "world" starts at index 6. The anchor stays at 11 and the focus moves, so the selection runs
    // backwards.
    Key(276, kCtrl | kShift); // a word back, selecting
    EXPECT_EQ(field->get_selectionAnchorPosition(), 11);
    EXPECT_EQ(field->get_selectionFocusPosition(), 6);
    Key(99, kCtrl); // copy
    EXPECT_EQ(Utf8(ZanthEngine::GUIUtility::get_systemCopyBuffer()), "world");
    // Emptied so that the comparison sees just what the next key raises.
    ScriptLog().clear();
    Key(8); // backspace removes the selection
    EXPECT_EQ(Text(), "hello ");
    EXPECT_EQ(ScriptLog(), (Log{"field:text hello "}));
    Key(278); // Home
    ScriptLog().clear();
    Key(8);
    EXPECT_EQ(ScriptLog(), Log{}) << "backspace at the start changes nothing";

    // A password's selection stays off the copy buffer, and is not cut either.
    ZanthEngine::GUIUtility::set_systemCopyBuffer(Script::NewString("before"));
    // The field stays focused with its text, so the same keys that copied before are now tried on
    // a password.
    field->set_contentType(UI::InputField::Password);
    Key(97, kCtrl); // select all
    Key(99, kCtrl);
    Key(120, kCtrl);
    EXPECT_EQ(Utf8(ZanthEngine::GUIUtility::get_systemCopyBuffer()), "before");
    EXPECT_EQ(Text(), "hello ");

    // Escape cancels and finishes.
    Key(27);
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_TRUE(field->get_wasCanceled());
    // Back to the text from the tap, so the earlier backspace is undone as well.
    EXPECT_EQ(Text(), "hello world");
}

TEST_F(InputFieldFixture, WithoutHiddenMobileInputTheFieldDrawsNoCaret)
{
    NEEDS_FONT();
    MakeField();
    Tap();
    Frame();
    EXPECT_EQ(CaretVertices(), 0);
    // The renderer was not even created, which says more than a count of 0: an existing one could
    // merely be in the off half of a blink.
    EXPECT_EQ(field->m_CachedInputRenderer, nullptr) << "the keyboard's own box shows the text";
}

TEST_F(InputFieldFixture, TheCaretBlinksAtItsRateAndEditsRestartItOn)
{
    NEEDS_FONT();
    MakeField();
    // Needed for the caret to be drawn in the field at all; the test before this one shows the
    // other case.
    field->set_shouldHideMobileInput(true);
    field->set_text(Script::NewString("abc"));
    Tap();
    Frame();
    ASSERT_NE(field->m_CachedInputRenderer, nullptr);
    EXPECT_EQ(CaretVertices(), 4) << "one caret quad";
    // At 1.7 blinks a second the caret is on for the first 0.294 s of every 0.588 s.
    const float period = 1 / 1.7f;
    int on = 0, off = 0;
    for (int i = 0; i < 24; ++i)
    {
        Frame();
        // Time since the blink started, wrapped to one period. After 0.7 s the phase is 0.7 -
        // 0.588 = 0.112, under 0.294, so the caret is on.
        const float phase = std::fmod(ZanthEngine::Time::get_unscaledTime() - field->m_BlinkStartTime, period);
        EXPECT_EQ(field->m_CaretVisible, phase < period / 2) << "at " << phase;
        EXPECT_EQ(CaretVertices(), field->m_CaretVisible ? 4 : 0);
        (field->m_CaretVisible ? on : off) += 1;
    }
    // The loop would also pass if the caret stayed in one half of its period, so both halves must
    // have been seen.
    EXPECT_GT(on, 0);
    EXPECT_GT(off, 0);

    // An edit turns it on again at once.
    while (field->m_CaretVisible)
        Frame();
    // Typed while the caret is known to be off; otherwise finding it on would prove nothing.
    GetOnScreenKeyboard().SetText("abcd");
    Frame();
    EXPECT_TRUE(field->m_CaretVisible);
}

TEST_F(InputFieldFixture, ASelectionOverTwoLinesIsTwoQuads)
{
    NEEDS_FONT();
    // High enough for two lines of text.
    MakeField(180, 60);
    field->set_shouldHideMobileInput(true);
    field->set_lineType(UI::InputField::MultiLineNewline);
    field->set_text(Script::NewString("first line\nsecond"));
    Tap();
    Frame();
    // The line feed is index 10 and "second" starts at 11. A selection from 2 to 14 thus covers
    // "rst line" and "sec", one quad for each line.
    field->set_selectionAnchorPosition(2);
    field->set_selectionFocusPosition(14);
    field->MarkGeometryAsDirty();
    Frame();
    EXPECT_EQ(CaretVertices(), 8);
    field->set_selectionFocusPosition(5);
    // Marks the field by hand so that the next frame draws the selection just set.
    field->MarkGeometryAsDirty();
    Frame();
    EXPECT_EQ(CaretVertices(), 4) << "within one line";
}

TEST_F(InputFieldFixture, ThePasswordIsShownMaskedAndThePlaceholderOnlyWhileEmpty)
{
    NEEDS_FONT();
    MakeField();
    EXPECT_TRUE(placeholder->get_enabled());
    field->set_contentType(UI::InputField::Password);
    field->set_text(Script::NewString("abc"));
    // The label is updated inside set_text, so no tap or frame is needed before reading it.
    EXPECT_EQ(Shown(), "***");
    EXPECT_FALSE(placeholder->get_enabled());
    field->set_text(Script::NewString(""));
    EXPECT_TRUE(placeholder->get_enabled());
}

TEST_F(InputFieldFixture, ANarrowFieldShowsTheWindowAroundTheCaret)
{
    NEEDS_FONT();
    MakeField(60, 24);
    label->set_horizontalOverflow(ZanthEngine::HorizontalWrapMode::Overflow); // one line, however long
    field->set_shouldHideMobileInput(true);
    Tap();
    const std::string all = "abcdefghijklmnopqrstuvwxyz";
    GetOnScreenKeyboard().SetText(all.c_str());
    Frame();
    const std::string tail = Shown();
    ASSERT_LT(tail.size(), all.size()) << "the field is too narrow for the whole text";
    // Compares the label with as many characters from the end of the alphabet, so the test does
    // not depend on how many the font fits.
    EXPECT_EQ(all.substr(all.size() - tail.size()), tail) << "typing at the end shows the last characters";
    EXPECT_GT(field->m_DrawStart, 0);
    Key(278); // Home
    // m_DrawStart is the index of the first character shown. Home moves the caret out of the
    // window, and the window follows it back to 0 within the key press.
    EXPECT_EQ(field->m_DrawStart, 0);
    EXPECT_EQ(all.substr(0, Shown().size()), Shown());
}
} // namespace

#undef NEEDS_FONT
