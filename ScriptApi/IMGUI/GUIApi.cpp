/*
 * Immediate-mode controls: the script calls them again for each event, and a control takes its id,
 * compares the event with its rectangle, then reacts or draws. What must last between events is
 * kept in the hot and keyboard control ids, in state objects found by id, and in statics such as
 * s_Skin and hotTextField. Labels, plain buttons, windows and clips are passed to the engine
 * through small wrappers, while repeat buttons, text fields and selection grids are worked out
 * here. Cctor has to run before the controls, because it computes the hashes their ids are
 * requested with.
 */
#include "ScriptApi/IMGUI/GUIApi.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/GUIStateObjects.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/IMGUI/GUIEvents.h"
#include "ScriptApi/IMGUI/GUILayoutApi.h"
#include "ScriptApi/IMGUI/GUIPassApi.h"
#include "ScriptApi/IMGUI/GUISkinApi.h"
#include "ScriptApi/IMGUI/GUIStyleApi.h"
#include "ScriptApi/IMGUI/TextEditor.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/Quaternion.h"
#include "ScriptApi/SerializedValueClasses.h"
#include "ScriptApi/InternalCallValues.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

namespace ZanthEngine
{
float GUI::scrollStepSize = 10;
int32_t GUI::scrollControlID = 0;
// The id of the text field that last took a mouse press, or -1 when there has been none.
int32_t GUI::hotTextField = -1;
// May be null, so the controls that fall back on its styles check it first.
GUISkin* GUI::s_Skin = nullptr;
int32_t GUI::boxHash = 0;
int32_t GUI::repeatButtonHash = 0;
int32_t GUI::buttonGridHash = 0;
int32_t GUI::sliderHash = 0;
int32_t GUI::beginGroupHash = 0;
int32_t GUI::scrollviewHash = 0;
ZanthEngineInternal::GenericStack* GUI::s_ScrollViewStates = nullptr;
System::DateTime GUI::nextScrollStepTime{};
int32_t GUI::scrollTroughSide = 0;
// A negative value means the real clock is used; get_now returns any other value as the time.
int64_t SystemClock::s_TestTicks = -1;

namespace
{
using namespace GUIEvents;

// The style here is the pointer kept in GUIStyle::m_Ptr, not the GUIStyle object. The rectangle is
// passed by reference, but the public methods hand in their own copy, so the script's value is not
// touched.
void DoLabelNative(Rect& position, GUIContent* content, void* style)
{
    ZANTH_INTERNAL_CALL(void (*)(Rect&, GUIContent*, void*), "ZanthEngine.GUI::INTERNAL_CALL_DoLabel", position, content,
                        style);
}

bool DoButtonNative(Rect& position, GUIContent* content, void* style)
{
    ZANTH_INTERNAL_CALL(bool (*)(Rect&, GUIContent*, void*), "ZanthEngine.GUI::INTERNAL_CALL_DoButton", position,
                        content, style);
}

// Unlike the label and button wrappers, this one passes the GUIStyle and GUISkin objects
// themselves, and the engine returns the window's rectangle.
Rect DoWindowNative(int32_t id, Rect& rect, GUI::WindowFunction* func, GUIContent* title, GUIStyle* style,
                    GUISkin* skin, bool forceRect)
{
    ZANTH_INTERNAL_CALL(Rect (*)(int32_t, Rect&, GUI::WindowFunction*, GUIContent*, GUIStyle*, GUISkin*, bool),
                        "ZanthEngine.GUI::INTERNAL_CALL_DoWindow", id, rect, func, title, style, skin, forceRect);
}

void SetBackgroundColorNative(Color& color)
{
    ZANTH_INTERNAL_CALL(void (*)(Color&), "ZanthEngine.GUI::INTERNAL_set_backgroundColor", color);
}

void SetContentColorNative(Color& color)
{
    ZANTH_INTERNAL_CALL(void (*)(Color&), "ZanthEngine.GUI::INTERNAL_set_contentColor", color);
}

void SetTooltipNative(System::String* text)
{
    ZANTH_INTERNAL_CALL(void (*)(System::String*), "ZanthEngine.GUI::Internal_SetTooltip", text);
}

void RepaintEditorWindowNative() { ZANTH_INTERNAL_CALL(void (*)(), "ZanthEngine.GUI::InternalRepaintEditorWindow"); }

GUISkin* DefaultSkinNative(int32_t mode)
{
    ZANTH_INTERNAL_CALL(GUISkin* (*)(int32_t), "ZanthEngine.GUIUtility::Internal_GetDefaultSkin", mode);
}

void PushClipNative(Rect& rect, Vector2& scroll, Vector2& render, bool reset)
{
    ZANTH_INTERNAL_CALL(void (*)(Rect&, Vector2&, Vector2&, bool), "ZanthEngine.GUIClip::INTERNAL_CALL_Push", rect,
                        scroll, render, reset);
}

void PopClipNative() { ZANTH_INTERNAL_CALL(void (*)(), "ZanthEngine.GUIClip::Pop"); }

void SetMatrixNative(Matrix4x4& m)
{
    ZANTH_INTERNAL_CALL(void (*)(Matrix4x4&), "ZanthEngine.GUIClip::INTERNAL_CALL_SetMatrix", m);
}

// The hash of the script string, not of the C++ characters.
int32_t HashOf(const char* name) { return Script::NewString(name)->GetHashCode(); }

// Picks a cell's style by its place in the whole grid, not in its row. The single cell is tested
// first, because index 0 of 1 would otherwise count as the last. With two cells, 0 gets first and
// 1 gets last.
GUIStyle* CellStyle(int32_t i, int32_t count, GUIStyle* style, GUIStyle* first, GUIStyle* mid, GUIStyle* last)
{
    if (count == 1)
        return style;
    if (i == count - 1)
        return last;
    if (i == 0)
        return first;
    return mid;
}
} // namespace

System::DateTime SystemClock::get_now()
{
    // Zero is a valid test time, so the comparison includes it.
    if (s_TestTicks >= 0)
        return System::DateTime::Make(s_TestTicks, System::DateTimeKind::Local);
    return System::DateTime::get_Now();
}

// ----- GUIClip ------------------------------------------------------------------------------------------

void GUIClip::Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    PushClipNative(screenRect, scrollOffset, renderOffset, resetOffset);
}

void GUIClip::Pop() { PopClipNative(); }
void GUIClip::SetMatrix(Matrix4x4 m) { SetMatrixNative(m); }

// ----- GUI state ----------------------------------------------------------------------------------------

void GUI::Cctor()
{
    scrollStepSize = 10;
    scrollControlID = 0;
    hotTextField = -1;
    // The names serve as hash sources alone; controls of one kind share a hash, and GetControlID
    // turns it into an id.
    boxHash = HashOf("Box");
    repeatButtonHash = HashOf("repeatButton");
    buttonGridHash = HashOf("ButtonGrid");
    sliderHash = HashOf("Slider");
    beginGroupHash = HashOf("BeginGroup");
    scrollviewHash = HashOf("scrollView");
    s_ScrollViewStates = Script::New<ZanthEngineInternal::GenericStack>();
    nextScrollStepTime = SystemClock::get_now();
    scrollTroughSide = 0;
}

GUISkin* GUI::get_skin()
{
    GUIPass::CheckOnGUI();
    return s_Skin;
}

// Null asks for the default skin of the current skin mode. That lookup may also give null, hence
// the second test before MakeCurrent. CallWindowDelegate uses this setter to switch to a window's
// skin and back.
void GUI::set_skin(GUISkin* value)
{
    GUIPass::CheckOnGUI();
    if (value == nullptr)
        value = DefaultSkinNative(GUIPass::s_SkinMode);
    s_Skin = value;
    if (value != nullptr)
        value->MakeCurrent();
}

void GUI::set_backgroundColor(Color value) { SetBackgroundColorNative(value); }
void GUI::set_contentColor(Color value) { SetContentColorNative(value); }
void GUI::set_changed(bool value) { ZANTH_INTERNAL_CALL(void (*)(bool), "ZanthEngine.GUI::set_changed", value); }
bool GUI::get_changed() { ZANTH_INTERNAL_CALL(bool (*)(), "ZanthEngine.GUI::get_changed"); }
bool GUI::get_enabled() { ZANTH_INTERNAL_CALL(bool (*)(), "ZanthEngine.GUI::get_enabled"); }
void GUI::set_matrix(Matrix4x4 value) { GUIClip::SetMatrix(value); }
void GUI::set_tooltip(System::String* value) { SetTooltipNative(value); }
bool GUI::get_usePageScrollbars() { ZANTH_INTERNAL_CALL(bool (*)(), "ZanthEngine.GUI::get_usePageScrollbars"); }
void GUI::InternalRepaintEditorWindow() { RepaintEditorWindowNative(); }

// ----- labels, boxes, buttons ----------------------------------------------------------------------------

void GUI::Label(Rect position, System::String* text, GUIStyle* style)
{
    Label(position, GUIContent::Temp(text), style);
}

void GUI::Label(Rect position, GUIContent* content, GUIStyle* style)
{
    // Has to precede the read of m_Ptr in the call below.
    Script::ThrowIfNull(style);
    DoLabelNative(position, content, style->m_Ptr);
}

void GUI::Box(Rect position, System::String* text, GUIStyle* style) { Box(position, GUIContent::Temp(text), style); }

void GUI::Box(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIPass::CheckOnGUI();
    // Taken on all events and not just on repaint, so that the controls after this one are
    // numbered alike whatever the event is.
    const int32_t id = GUIUtility::GetControlID(boxHash, kFocusPassive);
    Script::ThrowIfNull(style);
    if (Current()->get_type() == kEventRepaint)
        style->Draw(position, content, id);
}

bool GUI::Button(Rect position, System::String* text)
{
    // The button style is read from the skin, so the skin must exist.
    Script::ThrowIfNull(s_Skin);
    return Button(position, GUIContent::Temp(text), s_Skin->m_button);
}

bool GUI::Button(Rect position, GUIContent* content, GUIStyle* style)
{
    Script::ThrowIfNull(style);
    return DoButtonNative(position, content, style->m_Ptr);
}

// Returns true on repaints while the button is held with the mouse inside, and once more on a
// release inside. A press held for three repaints and released over the button thus gives true
// four times; the press itself gives false.
bool GUI::DoRepeatButton(Rect position, GUIContent* content, GUIStyle* style, int32_t focusType)
{
    GUIPass::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(repeatButtonHash, focusType, position);
    Event* event = Current();
    const bool inside = position.Contains(MousePositionOf(event));
    switch (event->GetTypeForControl(id))
    {
    case kEventMouseDown:
        if (inside)
        {
            // Being hot marks the press as this button's, so a release outside the rectangle is
            // still handled here.
            GUIUtility::set_hotControl(id);
            event->Use();
        }
        return false;
    case kEventMouseUp:
        // The press began on another control, so its release is left alone.
        if (GUIUtility::get_hotControl() != id)
            return false;
        GUIUtility::set_hotControl(0);
        event->Use();
        // A release outside ends the press but does not count.
        return inside;
    case kEventRepaint:
        style->Draw(position, content, id);
        // The mouse may leave and come back during a press: the result turns false and then true
        // again while the button stays hot.
        return id == GUIUtility::get_hotControl() && inside;
    default:
        return false;
    }
}

// ----- text fields ----------------------------------------------------------------------------------------

System::String* GUI::TextArea(Rect position, System::String* text)
{
    GUIContent* content = GUIContent::Temp(text);
    const int32_t id = GUIUtility::GetControlID(kFocusKeyboard, position);
    Script::ThrowIfNull(s_Skin);
    // The length -1 means no limit, and the null secure text makes this a plain field.
    DoTextField(position, id, content, true, -1, s_Skin->m_textArea, nullptr, 0);
    // Read after DoTextField, which writes the edited text into the content.
    return content->m_Text;
}

namespace
{
// A negative limit means none and null passes through. "abcdef" with limit 4 becomes "abcd"; with
// limit 0 it becomes empty.
System::String* CutTo(System::String* text, int32_t maxLength)
{
    if (text != nullptr && maxLength >= 0 && text->get_Length() > maxLength)
        return text->Substring(0, maxLength);
    return text;
}
} // namespace

void GUI::DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                      GUIStyle* style, System::String* secureText, char16_t maskChar)
{
    Script::ThrowIfNull(content);
    // Cut before the text is copied to the editor, so both hold the same shortened text.
    content->m_Text = CutTo(content->m_Text, maxLength);
    GUIPass::CheckOnGUI();
    // The editor is found by id, which is how a keyboard opened on a mouse press is still there at
    // the next repaint.
    TextEditor* editor = static_cast<TextEditor*>(GUIUtility::GetStateObject(Script::TypeOf<TextEditor>(), id));
    // The script owns the text, position and style, so the editor is brought up to date with them
    // on each call before the event is handled.
    editor->content->set_text(content->m_Text);
    editor->SaveBackup();
    editor->position = position;
    editor->style = style;
    editor->multiline = multiline;
    editor->controlID = id;
    editor->ClampPos();
    // Left out during layout, and for fields without keyboard focus.
    if (GUIUtility::get_keyboardControl() == id && Current()->get_type() != kEventLayout)
        editor->UpdateScrollOffsetIfNeeded();
    HandleTextFieldEventForTouchscreen(position, id, content, multiline, maxLength, style, secureText, maskChar, editor);
}

// A press inside opens the on-screen keyboard, and later repaints copy its text into the content.
// Other events change nothing here, so edits reach the script through repaint.
void GUI::HandleTextFieldEventForTouchscreen(Rect position, int32_t id, GUIContent* content, bool multiline,
                                             int32_t maxLength, GUIStyle* style, System::String* secureText,
                                             char16_t maskChar, TextEditor* editor)
{
    Event* event = Current();
    switch (event->get_type())
    {
    case kEventMouseDown:
        if (!position.Contains(MousePositionOf(event)))
            return;
        GUIUtility::set_hotControl(id);
        // Another field was being edited. It is looked up by its id, since its control call is not
        // running now.
        if (hotTextField != -1 && hotTextField != id)
        {
            TextEditor* other =
                static_cast<TextEditor*>(GUIUtility::GetStateObject(Script::TypeOf<TextEditor>(), hotTextField));
            // Without this, the other field would go on taking its text from a keyboard the user
            // has left.
            other->keyboardOnScreen = nullptr;
        }
        hotTextField = id;
        if (GUIUtility::get_keyboardControl() != id)
            GUIUtility::set_keyboardControl(id);
        // The keyboard starts with the secure text when there is one, and the last argument then
        // asks for hidden input.
        editor->keyboardOnScreen = TouchScreenKeyboard::Open(
            secureText != nullptr ? secureText : content->m_Text, TouchScreenKeyboardType::Default, true, multiline,
            secureText != nullptr);
        event->Use();
        return;
    case kEventRepaint:
    {
        if (editor->keyboardOnScreen != nullptr)
        {
            // The keyboard knows nothing of the limit, so its text is cut again.
            content->m_Text = CutTo(editor->keyboardOnScreen->get_text(), maxLength);
            // The text follows the keyboard on each repaint, but the change is reported once, when
            // the input is done. The reference is dropped after the last text was read.
            if (editor->keyboardOnScreen->get_done())
            {
                editor->keyboardOnScreen = nullptr;
                set_changed(true);
            }
        }
        // The mask replaces the text just for the drawing. The real text must be put back, because
        // the caller reads its result from the same content.
        System::String* kept = content->m_Text;
        if (secureText != nullptr)
            content->m_Text = PasswordFieldGetStrToShow(kept, maskChar);
        style->Draw(position, content, id, false);
        content->m_Text = kept;
        return;
    }
    default:
        return;
    }
}

// Gives a string of mask characters as long as the password: "abc" with '*' becomes "***", and
// null becomes an empty string.
System::String* GUI::PasswordFieldGetStrToShow(System::String* password, char16_t maskChar)
{
    const int32_t type = Current()->get_type();
    // The other events get the password back unmasked.
    if (type != kEventRepaint && type != kEventMouseDown)
        return password;
    const int32_t length = password != nullptr ? password->get_Length() : 0;
    std::u16string masked(size_t(length), maskChar);
    return Script::NewString(masked.data(), length);
}

// ----- selection grids ------------------------------------------------------------------------------------

int32_t GUI::SelectionGrid(Rect position, int32_t selected, System::Array* contents, int32_t xCount, GUIStyle* style)
{
    // Without a style the skin's button is used, and cells at all places in the grid then look
    // alike.
    if (style == nullptr)
    {
        Script::ThrowIfNull(s_Skin);
        style = s_Skin->m_button;
    }
    return DoButtonGrid(position, selected, contents, xCount, style, style, style, style);
}

// The sum of the gaps in one row, where neighbours share the larger of their two facing margins.
// With four columns, left margins of 4 and right margins of 6, the result is 6 + 6 + 6 * 1 = 18.
int32_t GUI::CalcTotalHorizSpacing(int32_t xCount, GUIStyle* style, GUIStyle* firstStyle, GUIStyle* midStyle,
                                   GUIStyle* lastStyle)
{
    (void)style;
    if (xCount < 2)
        return 0;
    // Two columns have one gap, between first and last, and no middle cell.
    if (xCount == 2)
        return std::max(firstStyle->get_margin()->get_right(), lastStyle->get_margin()->get_left());
    const int32_t midLeft = midStyle->get_margin()->get_left(), midRight = midStyle->get_margin()->get_right();
    // The two outer gaps touch the first and last styles; the other xCount - 3 lie between middle
    // cells.
    return std::max(firstStyle->get_margin()->get_right(), midLeft) +
           std::max(midRight, lastStyle->get_margin()->get_left()) + std::max(midLeft, midRight) * (xCount - 3);
}

// Lays the cells out row by row from the top left corner and returns them as a script array of
// Rect. Drawing and hit testing in DoButtonGrid both use it, so what is seen and what is clicked
// agree.
System::Array* GUI::CalcMouseRects(Rect position, int32_t count, int32_t xCount, float elemWidth, float elemHeight,
                                   GUIStyle* style, GUIStyle* firstStyle, GUIStyle* midStyle, GUIStyle* lastStyle,
                                   bool addBorders)
{
    System::Array* rects = Script::NewArray<Rect>(count);
    Rect* out = rects->Elements<Rect>();
    float x = position.get_xMin(), y = position.get_yMin();
    int32_t column = 0;
    GUIStyle* current = count < 2 ? style : firstStyle;
    // Rows share the larger of the top and bottom margins, the same gap DoButtonGrid subtracts
    // before it divides the height.
    const float rowGap = float(std::max(style->get_margin()->get_top(), style->get_margin()->get_bottom()));
    for (int32_t i = 0; i < count; ++i)
    {
        Rect cell(x, y, elemWidth, elemHeight);
        if (addBorders)
            cell = current->get_margin()->Add(cell);
        const float left = RoundAway(cell.get_x());
        // Both edges are rounded, not the width, so neighbours stay aligned. A cell at 10.4 with
        // width 20.3 runs from 10 to 31 and becomes 21 wide.
        cell = Rect(left, cell.get_y(), RoundAway(cell.get_xMax()) - left, cell.get_height());
        out[i] = cell;
        // The style of the following cell is needed already, since the gap depends on both. At
        // index count - 2 the following cell is the last one.
        GUIStyle* next = i == count - 2 ? lastStyle : midStyle;
        x += elemWidth + float(std::max(current->get_margin()->get_right(), next->get_margin()->get_left()));
        current = next;
        // A full row returns x to the left edge, which discards the step just made. Three cells in
        // two columns put index 2 at the start of the second row.
        if (++column >= xCount)
        {
            column = 0;
            y += elemHeight + rowGap;
            x = position.get_xMin();
        }
    }
    return rects;
}

// Looks for a cell that contains the mouse; failing that, it returns -1 or, with findNearest, the
// closest cell.
int32_t GUI::GetButtonGridMouseSelection(System::Array* buttonRects, Vector2 mousePos, bool findNearest)
{
    const Rect* rects = buttonRects->Elements<Rect>();
    const int32_t count = buttonRects->get_Length();
    for (int32_t i = 0; i < count; ++i)
        if (rects[i].Contains(mousePos))
            return i;
    if (!findNearest)
        return -1;
    float best = 10000000.0f;
    int32_t bestIndex = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        const Rect& r = rects[i];
        // Zero when the mouse is within the cell's range, otherwise the offset to the nearer edge.
        // With cells at 0..10 and 14..24 and the mouse at 11, the squares are 1 and 9, so the
        // first cell wins.
        const float dx = std::clamp(mousePos.x, r.get_xMin(), r.get_xMax()) - mousePos.x;
        const float dy = std::clamp(mousePos.y, r.get_yMin(), r.get_yMax()) - mousePos.y;
        const float distance = dx * dx + dy * dy;
        // Squared distances order the cells as true ones would. On a tie the lower index stays.
        if (distance < best)
        {
            best = distance;
            bestIndex = i;
        }
    }
    return bestIndex;
}

// Returns the index picked when a press on this grid is released, and the given selection in all
// other cases.
int32_t GUI::DoButtonGrid(Rect position, int32_t selected, System::Array* contents, int32_t xCount, GUIStyle* style,
                          GUIStyle* firstStyle, GUIStyle* midStyle, GUIStyle* lastStyle)
{
    GUIPass::CheckOnGUI();
    Script::ThrowIfNull(contents);
    const int32_t count = contents->get_Length();
    // An empty grid returns before it takes a control id.
    if (count == 0)
        return selected;
    // Zero columns would divide by zero below.
    if (xCount <= 0)
    {
        Debug::LogWarning(Script::NewString("A selection grid needs a positive number of columns (xCount)."));
        return selected;
    }
    const int32_t id = GUIUtility::GetControlID(buttonGridHash, kFocusNative, position);
    // Rounds up: 7 items in 3 columns need 2 + 1 = 3 rows.
    const int32_t rows = count / xCount + (count % xCount != 0 ? 1 : 0);
    const float horizontal = float(CalcTotalHorizSpacing(xCount, style, firstStyle, midStyle, lastStyle));
    const float vertical =
        float(std::max(style->get_margin()->get_top(), style->get_margin()->get_bottom()) * (rows - 1));
    // The gaps are taken off first and the rest is shared: 100 wide with gaps of 10 and 3 columns
    // gives cells of 30.
    float width = (position.get_width() - horizontal) / float(xCount);
    float height = (position.get_height() - vertical) / float(rows);
    // A fixed size in the style overrides the share, so the cells may fill less or more than the
    // position.
    if (style->get_fixedWidth() != 0)
        width = style->get_fixedWidth();
    if (style->get_fixedHeight() != 0)
        height = style->get_fixedHeight();
    Event* event = Current();
    const Vector2 mouse = MousePositionOf(event);
    GUIContent** items = contents->Elements<GUIContent*>();
    switch (event->GetTypeForControl(id))
    {
    case kEventMouseDown:
        if (position.Contains(mouse))
        {
            System::Array* rects =
                CalcMouseRects(position, count, xCount, width, height, style, firstStyle, midStyle, lastStyle, false);
            // The nearest cell is accepted, so a press in the gap between two cells also starts a
            // click.
            if (GetButtonGridMouseSelection(rects, mouse, true) != -1)
            {
                GUIUtility::set_hotControl(id);
                event->Use();
            }
        }
        break;
    case kEventMouseUp:
        // The release decides the selection, not the press. It goes to the nearest cell even if
        // the mouse has left the grid, and counts as a change even if the same cell is picked.
        if (GUIUtility::get_hotControl() == id)
        {
            GUIUtility::set_hotControl(0);
            event->Use();
            System::Array* rects =
                CalcMouseRects(position, count, xCount, width, height, style, firstStyle, midStyle, lastStyle, false);
            set_changed(true);
            return GetButtonGridMouseSelection(rects, mouse, true);
        }
        break;
    case kEventMouseDrag:
        if (GUIUtility::get_hotControl() == id)
            event->Use();
        break;
    case kEventRepaint:
    {
        // From here to the Pop, coordinates start at the grid's corner, so the cells are computed
        // again from a rectangle at (0, 0).
        GUIClip::Push(position, Vector2(0, 0), Vector2(0, 0), false);
        const Rect local(0, 0, position.get_width(), position.get_height());
        // The clip moved the mouse into the grid's own coordinates.
        const Vector2 localMouse = MousePositionOf(event);
        System::Array* rects =
            CalcMouseRects(local, count, xCount, width, height, style, firstStyle, midStyle, lastStyle, false);
        const bool hot = GUIUtility::get_hotControl() == id;
        // While this grid is pressed the nearest cell lights up, matching what a release would
        // pick; otherwise the mouse must be inside a cell.
        const int32_t over = GetButtonGridMouseSelection(rects, localMouse, hot);
        if (local.Contains(localMouse))
            GUIUtility::set_mouseUsed(true);
        const bool enabled = get_enabled();
        const bool anyHot = GUIUtility::get_hotControl() != 0;
        const Rect* cells = rects->Elements<Rect>();
        for (int32_t i = 0; i < count; ++i)
        {
            if (i == selected)
                continue;
            // A press on another control turns hovering off here. A press on this grid keeps it
            // on, even when the GUI is disabled.
            const bool hover = i == over && (enabled || hot) && (hot || !anyHot);
            CellStyle(i, count, style, firstStyle, midStyle, lastStyle)
                ->Draw(cells[i], items[i], hover, hot && enabled, false, false);
        }
        // Drawn after the others so that it lies on top where cells overlap. An index out of
        // range, such as -1, means that no cell is shown as selected.
        if (selected >= 0 && selected < count)
        {
            const bool hover = selected == over && (enabled || hot) && (hot || !anyHot);
            CellStyle(selected, count, style, firstStyle, midStyle, lastStyle)
                ->Draw(cells[selected], items[selected], hover, hot, true, false);
        }
        // Both tests are needed: no cell may be under the mouse, and an entry may be null.
        if (over >= 0 && items[over] != nullptr)
            set_tooltip(items[over]->m_Tooltip);
        GUIClip::Pop();
        break;
    }
    default:
        break;
    }
    return selected;
}

// ----- groups and windows -------------------------------------------------------------------------------------

void GUI::BeginGroup(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIPass::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(beginGroupHash, kFocusPassive);
    // With no content and no style the group is a pure clip: it draws nothing and does not claim
    // the mouse.
    if (content != GUIContent::get_none() || style != GUIStyle::get_none())
    {
        Event* event = Current();
        if (event->get_type() == kEventRepaint)
            style->Draw(position, content, id);
        else if (position.Contains(MousePositionOf(event)))
            GUIUtility::set_mouseUsed(true);
    }
    // Pushed on all events, so each BeginGroup needs its EndGroup whatever the event.
    GUIClip::Push(position, Vector2(0, 0), Vector2(0, 0), false);
}

void GUI::EndGroup() { GUIClip::Pop(); }

// The title uses the current skin's window style, and the same skin is passed on for the window's
// contents.
Rect GUI::Window(int32_t id, Rect clientRect, WindowFunction* func, System::String* text)
{
    GUISkin* skin = get_skin();
    Script::ThrowIfNull(skin);
    return DoWindow(id, clientRect, func, GUIContent::Temp(text), skin->m_window, skin, true);
}

Rect GUI::Window(int32_t id, Rect clientRect, WindowFunction* func, GUIContent* title, GUIStyle* style)
{
    return DoWindow(id, clientRect, func, title, style, get_skin(), true);
}

Rect GUI::DoWindow(int32_t id, Rect clientRect, WindowFunction* func, GUIContent* title, GUIStyle* style,
                   GUISkin* skin, bool forceRectOnLayout)
{
    return DoWindowNative(id, clientRect, func, title, style, skin, forceRectOnLayout);
}

// Runs a window's script function with the window's own layout list and skin, then brings back the
// skin that was current before.
void GUI::CallWindowDelegate(WindowFunction* func, int32_t id, GUISkin* _skin, int32_t forceRect, float width,
                             float height, GUIStyle* style)
{
    // Selected before any layout call, so that the contents are laid out under this window's id.
    GUILayoutUtility::SelectIDList(id, true);
    GUISkin* saved = get_skin();
    const bool layout = Current()->get_type() == kEventLayout;
    if (layout)
    {
        System::Array* options = nullptr;
        // A forced rectangle becomes fixed width and height options; otherwise the options stay
        // null and the layout is free to choose the size.
        if (forceRect != 0)
        {
            options = Script::NewArray<GUILayoutOption*>(2);
            options->Elements<GUILayoutOption*>()[0] = GUILayout::Width(width);
            options->Elements<GUILayoutOption*>()[1] = GUILayout::Height(height);
        }
        GUILayoutUtility::BeginWindow(id, style, options);
    }
    set_skin(_skin);
    // The delegate takes its arguments as addresses, so the value type id is passed by pointer.
    void* arguments[] = {&id};
    Script::InvokeDelegate(func, arguments);
    // Sizes can be settled after the function has added its entries, so this follows the call, and
    // just on the layout event.
    if (layout)
        GUILayoutUtility::Layout();
    set_skin(saved);
}

} // namespace ZanthEngine
