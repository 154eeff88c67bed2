/*
 * Fills the styles of an existing skin in place, from one table of pictures, offsets and sizes.
 * Each style's native record is first reset to its defaults with one text colour for its states,
 * then the fields that differ are written over it. Pictures arrive as instance ids through the
 * caller's callback, so the table loads no textures itself. The style cache is built before the
 * table, whose records are reached through the skin's style objects, and again at the end, once
 * the font and custom styles are replaced.
 */
#include "ScriptApi/IMGUI/GameSkin.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"
#include "ScriptApi/IMGUI/GUISkinApi.h"
#include "ScriptApi/SerializedValueClasses.h"

namespace ZanthEngine
{
namespace
{
// The values index the record's states array, so their order has to match its layout: kHover is 1,
// the slot behind a style's get_hover.
enum
{
    kNormal,
    kHover,
    kActive,
    kFocused,
    kOnNormal,
    kOnHover,
    kOnActive,
    kOnFocused
};
// The values count along rows of three, left to right and then down: kMiddleCenter is row 1,
// column 1, so 1 * 3 + 1 = 4.
enum
{
    kUpperLeft = 0,
    kUpperCenter = 1,
    kMiddleLeft = 3,
    kMiddleCenter = 4
};

const ColorRGBAf kText(0.9f, 0.9f, 0.9f, 1);
const ColorRGBAf kBright(1, 1, 1, 1);

// Keeps a reference to the callback, not a copy, so a maker must not outlive the function object
// it was built from.
struct StyleMaker
{
    const std::function<int32_t(const char*)>& picture;

    ::GUIStyle& Begin(GUIStyle* style)
    {
        ::GUIStyle& record = *style->m_Ptr;
        // Assigning a whole new record drops what the style held before, so a field the table
        // leaves out ends at the record's default. The style keeps the same record, so m_Ptr stays
        // valid.
        record = ::GUIStyle();
        for (::GUIStyleState& state : record.states)
            state.textColor = kText;
        return record;
    }
    void State(::GUIStyle& record, int state, const char* name, ColorRGBAf color = kText)
    {
        // A null name stores 0, the id for no picture, without asking the callback. The colour is
        // written as well, so leaving it out sets the state back to kText.
        record.states[state].background = name != nullptr ? picture(name) : 0;
        record.states[state].textColor = color;
    }
};

::RectOffset Offsets(int left, int right, int top, int bottom) { return ::RectOffset{left, right, top, bottom}; }
} // namespace

// One table: every style of the game skin with its pictures and offsets.
void FillGameSkin(GUISkin* skin, const std::function<int32_t(const char*)>& picture, Font* font)
{
    // Has to come first: Begin dereferences each style and its m_Ptr without a null check.
    skin->BuildStyleCache();
    StyleMaker make{picture};

    ::GUIStyle& box = make.Begin(skin->m_box);
    make.State(box, kNormal, "GameSkin/box.png");
    box.border = Offsets(6, 6, 6, 6);
    box.padding = Offsets(6, 6, 4, 4);
    box.margin = Offsets(4, 4, 4, 4);
    box.alignment = kUpperCenter;

    ::GUIStyle& button = make.Begin(skin->m_button);
    make.State(button, kNormal, "GameSkin/button.png");
    make.State(button, kHover, "GameSkin/button hover.png", kBright);
    make.State(button, kActive, "GameSkin/button active.png");
    make.State(button, kOnNormal, "GameSkin/button on.png");
    make.State(button, kOnHover, "GameSkin/button on hover.png", kBright);
    make.State(button, kOnActive, "GameSkin/button active.png");
    button.border = Offsets(6, 6, 6, 6);
    button.padding = Offsets(8, 8, 4, 4);
    button.margin = Offsets(4, 4, 4, 4);
    button.alignment = kMiddleCenter;

    ::GUIStyle& toggle = make.Begin(skin->m_toggle);
    make.State(toggle, kNormal, "GameSkin/toggle.png");
    make.State(toggle, kHover, "GameSkin/toggle hover.png", kBright);
    make.State(toggle, kActive, "GameSkin/toggle active.png");
    make.State(toggle, kOnNormal, "GameSkin/toggle on.png");
    make.State(toggle, kOnHover, "GameSkin/toggle on hover.png", kBright);
    make.State(toggle, kOnActive, "GameSkin/toggle on active.png");
    toggle.border = Offsets(14, 0, 14, 0);
    // The left padding of 15 is one more than the left border of 14, so the caption starts to the
    // right of the tick box's part of the picture.
    toggle.padding = Offsets(15, 0, 3, 0);
    toggle.margin = Offsets(4, 4, 4, 4);
    // Negative overflow pulls the background inside the control's rectangle: 1 in from the left
    // and 4 down from the top.
    toggle.overflow = Offsets(-1, 0, -4, 0);

    ::GUIStyle& label = make.Begin(skin->m_label);
    label.padding = Offsets(4, 4, 3, 3);
    label.margin = Offsets(4, 4, 4, 4);
    label.wordWrap = 1;
    label.alignment = kUpperLeft;

    // The two text styles share one recipe and differ in word wrap, which is chosen below by
    // comparing the style pointers.
    for (GUIStyle* field : {skin->m_textField, skin->m_textArea})
    {
        ::GUIStyle& text = make.Begin(field);
        make.State(text, kNormal, "GameSkin/textfield.png");
        make.State(text, kHover, "GameSkin/textfield hover.png", kBright);
        make.State(text, kFocused, "GameSkin/textfield on.png", kBright);
        make.State(text, kOnNormal, "GameSkin/textfield on.png", kBright);
        text.border = Offsets(3, 3, 3, 3);
        text.padding = Offsets(3, 3, 3, 3);
        text.margin = Offsets(4, 4, 4, 4);
        text.textClipping = 1;
        text.wordWrap = field == skin->m_textArea ? 1 : 0;
        text.alignment = kUpperLeft;
    }

    ::GUIStyle& window = make.Begin(skin->m_window);
    make.State(window, kNormal, "GameSkin/window.png", kBright);
    make.State(window, kOnNormal, "GameSkin/window on.png", kBright);
    window.border = Offsets(8, 8, 18, 8);
    window.padding = Offsets(8, 8, 20, 5);
    window.margin = Offsets(0, 0, 0, 0);
    window.alignment = kUpperCenter;
    // Lifts the title into the frame's top border: the top padding of 20 less 18 puts it 2 below
    // the window's top edge, while the padding still keeps the window's contents below the title.
    window.contentOffset = Vector2f(0, -18);

    ::GUIStyle& hSlider = make.Begin(skin->m_horizontalSlider);
    make.State(hSlider, kNormal, "GameSkin/horizontalslider.png");
    hSlider.border = Offsets(3, 3, 0, 0);
    hSlider.padding = Offsets(-1, -1, 0, 0);
    hSlider.margin = Offsets(4, 4, 4, 4);
    hSlider.fixedHeight = 12;
    ::GUIStyle& vSlider = make.Begin(skin->m_verticalSlider);
    make.State(vSlider, kNormal, "GameSkin/verticalslider.png");
    vSlider.border = Offsets(0, 0, 3, 3);
    vSlider.padding = Offsets(0, 0, -1, -1);
    vSlider.margin = Offsets(4, 4, 4, 4);
    vSlider.fixedWidth = 12;
    // A vertical style gives up stretching across and takes it along its length, so both flags are
    // written; the horizontal slider leaves them at the record's defaults.
    vSlider.stretchWidth = 0;
    vSlider.stretchHeight = 1;
    for (GUIStyle* thumbStyle : {skin->m_horizontalSliderThumb, skin->m_verticalSliderThumb})
    {
        ::GUIStyle& thumb = make.Begin(thumbStyle);
        make.State(thumb, kNormal, "GameSkin/slider thumb.png");
        make.State(thumb, kHover, "GameSkin/slidert humb hover.png");
        make.State(thumb, kActive, "GameSkin/slider thumb active.png");
        thumb.padding = Offsets(6, 6, 6, 6);
        thumb.fixedWidth = 12;
        thumb.fixedHeight = 12;
        thumb.stretchWidth = 0;
    }

    ::GUIStyle& hBar = make.Begin(skin->m_horizontalScrollbar);
    make.State(hBar, kNormal, "GameSkin/horizontal scrollbar.png");
    hBar.border = Offsets(9, 9, 0, 0);
    // The top margin of 1 is the gap between a scroll view and its bar. With the height of 15 the
    // bar takes 16, leaving 84 of a view 100 high.
    hBar.margin = Offsets(4, 4, 1, 4);
    hBar.fixedHeight = 15;
    ::GUIStyle& hThumb = make.Begin(skin->m_horizontalScrollbarThumb);
    make.State(hThumb, kNormal, "GameSkin/horizontal scrollbar thumb.png");
    hThumb.border = Offsets(6, 6, 6, 6);
    hThumb.padding = Offsets(6, 6, 0, 0);
    hThumb.fixedHeight = 13;
    ::GUIStyle& vBar = make.Begin(skin->m_verticalScrollbar);
    make.State(vBar, kNormal, "GameSkin/vertical scrollbar.png");
    vBar.border = Offsets(0, 0, 9, 9);
    vBar.margin = Offsets(1, 4, 4, 4);
    vBar.fixedWidth = 15;
    vBar.stretchWidth = 0;
    vBar.stretchHeight = 1;
    ::GUIStyle& vThumb = make.Begin(skin->m_verticalScrollbarThumb);
    make.State(vThumb, kNormal, "GameSkin/vertical scrollbar thumb.png");
    vThumb.border = Offsets(6, 6, 6, 6);
    vThumb.padding = Offsets(0, 0, 6, 6);
    vThumb.fixedWidth = 13;
    vThumb.stretchWidth = 0;
    // The bars' step buttons have no size: touch scrolling has no arrows.
    for (GUIStyle* stepStyle : {skin->m_horizontalScrollbarLeftButton, skin->m_horizontalScrollbarRightButton,
                                skin->m_verticalScrollbarUpButton, skin->m_verticalScrollbarDownButton, skin->m_ScrollView})
        make.Begin(stepStyle);
    // Has to follow the loop, because Begin resets the record and would lose the flag.
    skin->m_ScrollView->m_Ptr->stretchWidth = 1;

    skin->m_Font = font;
    skin->m_CustomStyles = Script::NewArray<GUIStyle*>(0);
    // Lookup by name takes custom styles into account, so the cache is built again after their
    // array is replaced.
    skin->BuildStyleCache();
    skin->OnEnable();
}
} // namespace ZanthEngine
