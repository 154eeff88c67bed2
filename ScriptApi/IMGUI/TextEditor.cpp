/*
 * Keeps a text field's string, cursor and selection consistent while script code edits it. pos and
 * selectPos are the two ends of the selection in either order, and equal values mean a plain
 * cursor. Edits build a new string, store it in content and collapse the selection; Paste goes
 * through ReplaceSelection, which first calls DeleteSelection. ClampPos brings focus in line with
 * the GUI's keyboard control and pulls the indices back into the text after it was changed from
 * outside. UpdateScrollOffset then needs a valid cursor, style and rectangle to work out how far
 * the text is shifted.
 */
#include "ScriptApi/IMGUI/TextEditor.h"

#include <algorithm>
#include <string>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/SerializedValueClasses.h"

namespace ZanthEngine
{
namespace
{
// Copies the text as UTF-16 units. Cursor indices count these units too, so a character outside
// the basic plane takes up two positions.
std::u16string UnitsOf(const System::String* text)
{
    Script::ThrowIfNull(text);
    return std::u16string(text->chars, size_t(text->get_Length()));
}

System::String* StringOf(const std::u16string& units) { return Script::NewString(units.data(), int32_t(units.size())); }

// Throws when the content or its text is null, so callers can use the length without a check of
// their own.
int32_t TextLength(GUIContent* content)
{
    Script::ThrowIfNull(content);
    Script::ThrowIfNull(content->m_Text);
    return content->m_Text->get_Length();
}
} // namespace

// Has to run before any other method, since Script::New alone doesn't create content.
void TextEditor::Ctor()
{
    keyboardOnScreen = nullptr;
    pos = selectPos = controlID = 0;
    content = Script::New<GUIContent>();
    content->Ctor();
    // The none style stands in until the caller assigns one, so UpdateScrollOffset doesn't stop at
    // its null check.
    style = GUIStyle::get_none();
    position = Rect(0, 0, 0, 0);
    multiline = hasHorizontalCursorPos = isPasswordField = m_HasFocus = false;
    scrollOffset = Vector2(0, 0);
    m_TextHeightPotentiallyChanged = false;
    graphicalCursorPos = Vector2(0, 0);
    // -1 means no position is set. ClampPos only lowers this value, so the marker survives it.
    m_iAltCursorPos = -1;
    oldText = nullptr;
    oldPos = oldSelectPos = 0;
}

void TextEditor::OnFocus()
{
    // A multiline field starts with the cursor at the top and nothing selected; a single-line
    // field selects its whole text, so the next ReplaceSelection replaces it.
    if (multiline)
        pos = selectPos = 0;
    else
        SelectAll();
    m_HasFocus = true;
}

// The selection is kept; just the focus flag and the scroll offset are reset, so the unfocused
// field shows the start of its text.
void TextEditor::OnLostFocus()
{
    m_HasFocus = false;
    scrollOffset = Vector2(0, 0);
}

// The cursor goes to the start and the other end to the text's length: "abc" gives 0 and 3.
void TextEditor::SelectAll()
{
    pos = 0;
    selectPos = TextLength(content);
    ClearCursorPos();
}

void TextEditor::ClearCursorPos()
{
    hasHorizontalCursorPos = false;
    m_iAltCursorPos = -1;
}

// Returns whether text was removed. The indices are lowered to the text's length even when the
// answer is false.
bool TextEditor::DeleteSelection()
{
    const int32_t length = TextLength(content);
    pos = std::min(pos, length);
    selectPos = std::min(selectPos, length);
    if (pos == selectPos)
        return false;
    const int32_t from = std::max(0, std::min(pos, selectPos));
    const int32_t to = std::max(pos, selectPos);
    std::u16string text = UnitsOf(content->m_Text);
    text.erase(size_t(from), size_t(to - from));
    // A new string replaces the old one, so a backup that refers to the old string keeps its text.
    content->m_Text = StringOf(text);
    pos = selectPos = from;
    ClearCursorPos();
    return true;
}

// With an empty selection this is an insertion at the cursor. A null argument throws only after
// the selection has been deleted.
void TextEditor::ReplaceSelection(System::String* replace)
{
    DeleteSelection();
    if (replace == nullptr)
        Script::ThrowNew<System::ArgumentNullException>("Value cannot be null.\nParameter name: value");
    std::u16string text = UnitsOf(content->m_Text);
    // DeleteSelection has already lowered pos to the length; the clamp also covers a negative pos
    // left by its early return.
    const int32_t at = std::clamp(pos, 0, int32_t(text.size()));
    text.insert(size_t(at), UnitsOf(replace));
    content->m_Text = StringOf(text);
    pos = selectPos = at + replace->get_Length();
    ClearCursorPos();
    // Needs the new text and cursor, so it comes after both are stored. The flag set next makes
    // UpdateScrollOffsetIfNeeded measure once more.
    UpdateScrollOffset();
    m_TextHeightPotentiallyChanged = true;
}

void TextEditor::Copy()
{
    // Returning here leaves the copy buffer as it was: an empty selection doesn't wipe it, and a
    // password never gets into it.
    if (pos == selectPos || isPasswordField)
        return;
    const std::u16string text = UnitsOf(content->m_Text);
    const int32_t length = int32_t(text.size());
    // The clamped ends are locals, so copying doesn't move the cursor or the selection.
    const int32_t from = std::clamp(std::min(pos, selectPos), 0, length);
    const int32_t to = std::clamp(std::max(pos, selectPos), 0, length);
    GUIUtility::set_systemCopyBuffer(StringOf(text.substr(size_t(from), size_t(to - from))));
}

bool TextEditor::Paste()
{
    System::String* buffer = GUIUtility::get_systemCopyBuffer();
    // Nothing to paste leaves the current selection in place instead of deleting it.
    if (buffer == nullptr || buffer->get_Length() == 0)
        return false;
    ReplaceSelection(buffer);
    return true;
}

void TextEditor::SaveBackup()
{
    Script::ThrowIfNull(content);
    // Keeping the reference is enough, because the edits here replace content's string and don't
    // change it in place.
    oldText = content->m_Text;
    oldPos = pos;
    oldSelectPos = selectPos;
}

void TextEditor::ClampPos()
{
    // Focus is settled before clamping, because OnFocus sets the indices itself. At most one of
    // the two branches runs: losing focus needs the IDs to differ, gaining it needs them to match.
    const int32_t keyboard = GUIUtility::get_keyboardControl();
    if (m_HasFocus && controlID != keyboard)
        OnLostFocus();
    if (!m_HasFocus && controlID == keyboard)
        OnFocus();
    const int32_t length = TextLength(content);
    pos = std::clamp(pos, 0, length);
    selectPos = std::clamp(selectPos, 0, length);
    m_iAltCursorPos = std::min(m_iAltCursorPos, length);
}

void TextEditor::UpdateScrollOffset()
{
    Script::ThrowIfNull(style);
    // Measured in a rectangle at the origin, so the result is relative to the field and doesn't
    // depend on where the field is drawn.
    const Vector2 cursor =
        style->GetCursorPixelPosition(Rect(0, 0, position.get_width(), position.get_height()), content, pos);
    graphicalCursorPos = cursor;
    RectOffset* padding = style->get_padding();
    const Rect view = padding->Remove(position);
    const float contentWidth = style->CalcSize(content).x;
    const float contentHeight = style->CalcHeight(content, position.get_width());
    const float padLeft = float(padding->get_left());
    const float padTop = float(padding->get_top());
    const float padBottom = float(padding->get_bottom());

    // The horizontal test uses the field's full width, the vertical one the padded view's height.
    if (contentWidth < position.get_width())
        scrollOffset.x = 0;
    else
    {
        // Scrolls right just far enough: with a view 56 wide and the cursor at 300, the offset
        // becomes 244. The next test scrolls left when the cursor lies before the visible part.
        if (cursor.x + 1 > scrollOffset.x + view.get_width())
            scrollOffset.x = cursor.x - view.get_width();
        if (cursor.x < scrollOffset.x + padLeft)
            scrollOffset.x = cursor.x - padLeft;
    }
    const float lineHeight = style->get_lineHeight();
    if (contentHeight < view.get_height())
        scrollOffset.y = 0;
    else
    {
        if (cursor.y + lineHeight > scrollOffset.y + view.get_height() + padTop)
            scrollOffset.y = cursor.y - view.get_height() - padTop + lineHeight;
        if (cursor.y < scrollOffset.y + padTop)
            scrollOffset.y = cursor.y - padTop;
    }
    // After text was removed the old offset can leave blank space below the last line. With
    // content 100, view 40, paddings 2 and offset 74, only 26 remain, so the offset drops to 56.
    if (scrollOffset.y > 0 && contentHeight - scrollOffset.y < view.get_height())
        scrollOffset.y = contentHeight - view.get_height() - padTop - padBottom;
    scrollOffset.y = std::max(scrollOffset.y, 0.0f);
}

void TextEditor::UpdateScrollOffsetIfNeeded()
{
    if (!m_TextHeightPotentiallyChanged)
        return;
    // The flag is cleared last, so it stays set if the update throws.
    UpdateScrollOffset();
    m_TextHeightPotentiallyChanged = false;
}

void RegisterTextEditor(Script::Image* image)
{
    // Registers the fields and methods under the names scripts use; the constructor needs an
    // explicit name because its C++ name differs.
    Script::RegisterClass<TextEditor>(image, [](Script::ClassBuilder<TextEditor>& c) {
        c.Name("ZanthEngine", "TextEditor");
        ZANTH_FIELD(keyboardOnScreen);
        ZANTH_FIELD(pos);
        ZANTH_FIELD(selectPos);
        ZANTH_FIELD(controlID);
        ZANTH_FIELD(content);
        ZANTH_FIELD(style);
        ZANTH_FIELD(position);
        ZANTH_FIELD(multiline);
        ZANTH_FIELD(hasHorizontalCursorPos);
        ZANTH_FIELD(isPasswordField);
        ZANTH_PRIVATE_FIELD(m_HasFocus);
        ZANTH_FIELD(scrollOffset);
        ZANTH_PRIVATE_FIELD(m_TextHeightPotentiallyChanged);
        ZANTH_FIELD(graphicalCursorPos);
        ZANTH_PRIVATE_FIELD(m_iAltCursorPos);
        ZANTH_PRIVATE_FIELD(oldText);
        ZANTH_PRIVATE_FIELD(oldPos);
        ZANTH_PRIVATE_FIELD(oldSelectPos);
        ZANTH_METHOD_AS(".ctor", &TextEditor::Ctor);
        ZANTH_METHOD(OnFocus);
        ZANTH_METHOD(OnLostFocus);
        ZANTH_METHOD(SelectAll);
        ZANTH_METHOD(ClearCursorPos);
        ZANTH_METHOD(DeleteSelection);
        ZANTH_METHOD(ReplaceSelection);
        ZANTH_METHOD(Copy);
        ZANTH_METHOD(Paste);
        ZANTH_METHOD(SaveBackup);
        ZANTH_METHOD(ClampPos);
        ZANTH_METHOD(UpdateScrollOffset);
        ZANTH_METHOD(UpdateScrollOffsetIfNeeded);
    });
}
} // namespace ZanthEngine
