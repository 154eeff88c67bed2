// The text editor on the real GUI state and copy buffer: selection edits, copy and paste, focus through
// the keyboard control, index clamping and the scroll offset measured with a real font.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "Platform/ScriptRuntime/String.h"
#include "Runtime/IMGUI/Testing/IMGUITestEnvironment.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/IMGUI/ScriptIMGUIModule.h"
#include "ScriptApi/IMGUI/TextEditor.h"
#include "ScriptApi/SerializedValueClasses.h"

using ZanthEngine::GUIUtility;
using ZanthEngine::Rect;
using ZanthEngine::TextEditor;
using ZanthEngine::Vector2;

namespace
{
// Runs editor operations on TextEditor objects and compares the resulting text, indices, copy
// buffer and scroll offset with values worked out by hand. The fixture owns the GUI world, and its
// helper makes editors with raw indices, so a test can start from a selection that lies past the
// end. The scroll test builds a dynamic font from a file on the machine and skips itself when that
// file can't be read. The last test covers GUIStyle, whose padding and font the scroll test
// depends on. The constant below exists for its initializer: the comma expression adds the script
// module to the environment's list during static initialization, before main starts running tests.
const bool kTextEditorModulesListed = (IMGUITestExtraModules().push_back(&kScriptIMGUIModule), true);

// GoogleTest constructs a new fixture object for each test, so a copy buffer or keyboard control
// set in one test is set on that test's own world member.
class TextEditorTest : public ::testing::Test
{
protected:
    // Script::New doesn't run the constructor, so Ctor is called by hand; without it content would
    // not exist for set_text. The indices are stored as given, with no clamping.
    TextEditor* Editor(const char* text, int32_t pos, int32_t selectPos)
    {
        TextEditor* editor = Script::New<TextEditor>();
        editor->Ctor();
        editor->content->set_text(Script::NewString(text));
        editor->pos = pos;
        editor->selectPos = selectPos;
        return editor;
    }
    static std::string TextOf(TextEditor* editor) { return Script::ToUTF8(editor->content->get_text()).c_str(); }

    GUIWorld world;
};

// Returns null when the font file is missing or empty, which the caller turns into a skipped test.
// On success the caller owns the font and has to destroy it.
Font* TextEditorTestFont()
{
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return nullptr;
    Font* font = static_cast<Font*>(::Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(16);
    font->SetLineSpacing(16);
    // The bytes are copied into the font, so the local vector can go away when the function
    // returns.
    font->GetFontData() = bytes;
    font->GetFontNames() = {"Arial"};
    font->SetTexture(NewTexture2DObject());
    // Comes after the data, size, names and texture have been set, so the font wakes with its
    // settings in place.
    font->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return font;
}
} // namespace

TEST_F(TextEditorTest, SelectionEditsDeleteAndReplaceBetweenTheIndices)
{
    // The cursor may lie after the other end: 4 and 1 give the range 1 to 4, so "bcd" goes and
    // both indices land on 1. The second delete then finds an empty selection and returns false.
    TextEditor* editor = Editor("abcde", 4, 1);
    EXPECT_TRUE(editor->DeleteSelection());
    EXPECT_EQ(TextOf(editor), "ae");
    EXPECT_EQ(editor->pos, 1);
    EXPECT_EQ(editor->selectPos, 1);
    EXPECT_FALSE(editor->DeleteSelection());

    // "bc" is removed first, leaving "ade" with the cursor at 1. "XY" goes in there and the cursor
    // ends behind it, at 1 + 2 = 3.
    editor = Editor("abcde", 1, 3);
    editor->ReplaceSelection(Script::NewString("XY"));
    EXPECT_EQ(TextOf(editor), "aXYde");
    EXPECT_EQ(editor->pos, 3);
    EXPECT_EQ(editor->selectPos, 3);

    // Indices past the end are lowered first, never read past the text.
    editor = Editor("abc", 9, 1);
    EXPECT_TRUE(editor->DeleteSelection());
    EXPECT_EQ(TextOf(editor), "a");
}

TEST_F(TextEditorTest, CopyAndPasteGoThroughTheCopyBuffer)
{
    // Two copies that must do nothing follow: one from a password field with a full selection, one
    // with an empty selection. The buffer has to keep this text through both.
    GUIUtility::set_systemCopyBuffer(Script::NewString("kept"));
    TextEditor* editor = Editor("secret", 0, 6);
    editor->isPasswordField = true;
    editor->Copy();
    editor = Editor("abc", 2, 2);
    editor->Copy();
    EXPECT_EQ(Script::ToUTF8(GUIUtility::get_systemCopyBuffer()), "kept");

    editor = Editor("abcde", 4, 1);
    editor->Copy();
    EXPECT_EQ(Script::ToUTF8(GUIUtility::get_systemCopyBuffer()), "bcd");
    // The cursor sits between the two digits with nothing selected, so the paste is a pure
    // insertion.
    TextEditor* target = Editor("12", 1, 1);
    EXPECT_TRUE(target->Paste());
    EXPECT_EQ(TextOf(target), "1bcd2");

    // An empty buffer makes Paste return false before it reaches ReplaceSelection, so the target's
    // text stays as it was.
    GUIUtility::set_systemCopyBuffer(Script::NewString(""));
    EXPECT_FALSE(target->Paste());
    EXPECT_EQ(TextOf(target), "1bcd2");
}

TEST_F(TextEditorTest, FocusFollowsTheKeyboardControlAndIndicesAreClamped)
{
    TextEditor* single = Editor("abc", 2, 2);
    single->OnFocus();
    EXPECT_EQ(single->pos, 0);
    EXPECT_EQ(single->selectPos, 3);
    TextEditor* multi = Editor("abc", 2, 2);
    multi->multiline = true;
    multi->OnFocus();
    EXPECT_EQ(multi->pos, 0);
    EXPECT_EQ(multi->selectPos, 0);

    // Focus isn't set directly here: ClampPos notices that the control's ID equals the keyboard
    // control and calls OnFocus, which selects 0 to 10.
    TextEditor* editor = Editor("0123456789", 9, 9);
    editor->controlID = 42;
    GUIUtility::set_keyboardControl(42);
    editor->ClampPos();
    EXPECT_EQ(editor->selectPos, 10); // took focus: all selected
    editor->pos = 9;
    // The text shrinks from ten characters to four under indices 9 and 10, so both come down to 4.
    // The editor still has focus, so the scroll offset of 5 survives this call.
    editor->content->set_text(Script::NewString("0123"));
    editor->scrollOffset = Vector2(5, 0);
    editor->ClampPos();
    EXPECT_EQ(editor->pos, 4);
    EXPECT_EQ(editor->selectPos, 4);
    GUIUtility::set_keyboardControl(0);
    editor->ClampPos();
    EXPECT_EQ(editor->scrollOffset.x, 0.0f); // lost focus: back to the start
}

TEST_F(TextEditorTest, TheScrollOffsetKeepsTheCursorInsideTheField)
{
    Font* font = TextEditorTestFont();
    if (font == nullptr)
        GTEST_SKIP() << "no DejaVu font installed";
    ZanthEngine::GUIStyle* style = Script::New<ZanthEngine::GUIStyle>();
    style->Ctor();
    // The style's record refers to the font by instance ID, not by pointer.
    style->m_Ptr->font = font->GetInstanceID();
    style->get_padding()->set_left(2);
    style->get_padding()->set_right(2);

    TextEditor* editor = Editor("ab", 2, 2);
    editor->style = style;
    editor->position = Rect(0, 0, 200, 30);
    editor->UpdateScrollOffset();
    EXPECT_EQ(editor->scrollOffset.x, 0.0f); // narrower than the field

    // The text is 42 characters long, so index 42 puts the cursor at its very end.
    editor = Editor("a rather long line of text that cannot fit", 42, 42);
    editor->style = style;
    editor->position = Rect(0, 0, 60, 30);
    // A negative vertical offset goes in to show that the final lower bound raises it to zero.
    editor->scrollOffset = Vector2(0, -7);
    editor->UpdateScrollOffset();
    EXPECT_GT(editor->graphicalCursorPos.x, 60.0f);
    // The view is 60 - 2 - 2 = 56 wide, and scrolling right places the cursor exactly on its right
    // edge.
    EXPECT_FLOAT_EQ(editor->scrollOffset.x, editor->graphicalCursorPos.x - 56.0f);
    EXPECT_GE(editor->scrollOffset.y, 0.0f);
    ::Object::DestroyObject(font);
}

TEST_F(TextEditorTest, StyleMembersWorkOnTheRecordAndItsKeptOffsets)
{
    ZanthEngine::GUIStyle* style = Script::New<ZanthEngine::GUIStyle>();
    style->Ctor();
    // Two reads must give the same object, which is what lets set_left on a getter's result reach
    // the style's record.
    EXPECT_EQ(style->get_margin(), style->get_margin());
    style->get_margin()->set_left(6);
    EXPECT_EQ(style->m_Ptr->margin.left, 6);
    ZanthEngine::RectOffset* mine = Script::New<ZanthEngine::RectOffset>();
    mine->Ctor(1, 2, 3, 4);
    style->set_margin(mine);
    mine->set_left(9); // copied, not shared
    EXPECT_EQ(style->get_margin()->get_left(), 1);
    EXPECT_EQ(ZanthEngine::GUIStyle::get_none(), ZanthEngine::GUIStyle::get_none());

    // Height-dependent: no fixed height, word wrap and not image-only.
    struct Case
    {
        bool wordWrap;
        float fixedHeight;
        int32_t imagePosition;
        bool dependent;
    };
    // The first case meets all three conditions; each later one breaks exactly one: the image
    // position, the fixed height, then the word wrap.
    for (const Case& c : {Case{true, 0, 3, true}, Case{true, 0, 2, false}, Case{true, 20, 3, false},
                          Case{false, 0, 3, false}})
    {
        style->set_wordWrap(c.wordWrap);
        style->set_fixedHeight(c.fixedHeight);
        style->m_Ptr->imagePosition = c.imagePosition;
        EXPECT_EQ(style->get_isHeightDependantOnWidth(), c.dependent) << c.imagePosition << " " << c.fixedHeight;
    }
    style->set_name(Script::NewString("box"));
    EXPECT_EQ(Script::ToUTF8(style->get_name()), "box");
}
