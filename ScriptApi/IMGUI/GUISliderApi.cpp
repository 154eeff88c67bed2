/*
 * Runs sliders, scroll bars and scroll views by reacting to one GUI event per call and returning
 * the new value to the caller. Slider builds a short-lived SliderHandler that sends the event to a
 * mouse or repaint method, so what must outlast the call lives in a SliderState found by control
 * id, the hot control and GUI statics. Scroller puts a repeat button at each end of a Slider, and
 * BeginScrollView adds up to two such bars and pushes a clip. EndScrollView must close each
 * BeginScrollView, since they share a stack of states. Registration of the script-visible classes
 * follows at the end.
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
namespace
{
using namespace GUIEvents;

// A DateTime tick is 100 nanoseconds, so 10000 of them make a millisecond.
const int64_t kTicksPerMillisecond = 10000;

// Adds the delay in ticks and keeps the kind of the input time. A delay of 250 ms adds 2500000
// ticks.
System::DateTime Later(System::DateTime time, int64_t milliseconds)
{
    return System::DateTime::Make(time.get_Ticks() + milliseconds * kTicksPerMillisecond, time.get_Kind());
}

// The deadline itself counts as reached. Just the ticks are compared, so both times must come from
// the same clock.
bool Reached(System::DateTime now, System::DateTime deadline) { return now.get_Ticks() >= deadline.get_Ticks(); }

// Compares by identity with the shared instance, so another style that merely looks empty does not
// count as none.
bool IsNoneStyle(GUIStyle* style) { return style == GUIStyle::get_none(); }

// Finds a companion style by name in the current skin: a style named "bar" with suffix "Thumb"
// looks up "barThumb". Renaming a scroll bar style therefore also changes which part styles it
// gets. A null style or a missing skin throws.
GUIStyle* PartStyle(GUIStyle* style, const char* suffix)
{
    Script::ThrowIfNull(style);
    std::string name = std::string(Script::ToUTF8(style->get_name()).c_str()) + suffix;
    GUISkin* skin = GUI::s_Skin;
    Script::ThrowIfNull(skin);
    return skin->GetStyle(name.c_str());
}
} // namespace

// ----- sliders ------------------------------------------------------------------------------------------------

float GUI::Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider, GUIStyle* thumb,
                  bool horiz, int32_t id)
{
    GUIPass::CheckOnGUI();
    // The initializer fills the fields by position, so this order must match the declaration of
    // SliderHandler.
    SliderHandler handler{position, value, size, start, end, slider, thumb, horiz, id};
    return handler.Handle();
}

float SliderHandler::MinValue() { return std::min(start, end); }
// The value marks the low edge of a span of length size, so it stops size short of the upper end.
// A range of 0 to 100 with size 20 allows 0 to 80.
float SliderHandler::MaxValue() { return std::max(start, end) - size; }
// std::clamp needs its lower bound not to exceed its upper one. With range 0 to 100 and size 120
// MaxValue is -20, so the inner max lifts the upper bound to 0 and the result is 0.
float SliderHandler::Clamp(float value) { return std::clamp(value, MinValue(), std::max(MinValue(), MaxValue())); }

// Gives the thumb length along the axis before the part for size is added. A fixed dimension of 0
// means none is set, and the thumb's own padding is used instead.
float SliderHandler::ThumbSize()
{
    if (horiz)
        return thumb->get_fixedWidth() != 0 ? thumb->get_fixedWidth() : float(thumb->get_padding()->get_horizontal());
    return thumb->get_fixedHeight() != 0 ? thumb->get_fixedHeight() : float(thumb->get_padding()->get_vertical());
}

// The result is pixels per unit of value: multiply a value by it to get pixels, divide pixels by
// it to get a value. A 200 pixel track without padding, a 10 pixel thumb and a range of 0 to 95
// give 190 / 95 = 2. It is negative when start lies above end.
float SliderHandler::ValuesPerPixel()
{
    RectOffset* padding = slider->get_padding();
    const float length = horiz ? position.get_width() - float(padding->get_horizontal())
                               : position.get_height() - float(padding->get_vertical());
    return (length - ThumbSize()) / (end - start);
}

// Tells whether the value-to-pixel scale is unusable. ThumbRect, OnMouseDown and OnRepaint ask
// this before they rely on the scale.
bool SliderHandler::HasNoTravel()
{
    RectOffset* padding = slider->get_padding();
    const float travel = (horiz ? position.get_width() - float(padding->get_horizontal())
                                : position.get_height() - float(padding->get_vertical())) -
                         ThumbSize();
    // Writing the test as !(travel > 0) also catches NaN. The finite check catches equal start and
    // end, where the scale divides by zero.
    return IsEmptySlider() || !(travel > 0) || !std::isfinite(ValuesPerPixel());
}

// Measures along the slider's axis from the edge of position, with the padding still included.
// Drag distances and the page bound use this same origin.
float SliderHandler::MousePosition()
{
    const Vector2 mouse = MousePositionOf(Current());
    return horiz ? mouse.x - position.get_x() : mouse.y - position.get_y();
}

// Turns the current value into the drawn thumb. Its length is the base thumb size plus the pixels
// covered by size, so the thumb of a scroll bar shows how much of the content is visible.
Rect SliderHandler::ThumbRect()
{
    RectOffset* p = slider->get_padding();
    const float thumbSize = ThumbSize();
    if (HasNoTravel())
    {
        // No values to spread over the track: the thumb rests at its start.
        if (horiz)
            return Rect(position.get_x() + float(p->get_left()), position.get_y() + float(p->get_top()), thumbSize,
                        position.get_height() - float(p->get_vertical()));
        return Rect(position.get_x() + float(p->get_left()), position.get_y() + float(p->get_top()),
                    position.get_width() - float(p->get_horizontal()), thumbSize);
    }
    const float k = ValuesPerPixel();
    const float value = ClampedCurrentValue();
    if (horiz)
    {
        // With scale 2, base thumb 10, range 0 to 95, size 19 and no padding, value 38 gives
        // offset 76 and length 48. The largest value, 76, gives offset 152, and 152 + 48 ends
        // exactly at pixel 200.
        if (start < end)
            return Rect(position.get_x() + float(p->get_left()) + (value - start) * k,
                        position.get_y() + float(p->get_top()), size * k + thumbSize,
                        position.get_height() - float(p->get_vertical()));
        // For a reversed range the scale is negative, so value + size is the edge nearest the
        // start and subtracting size * k lengthens the thumb. From 95 down to 0 with size 19 and
        // scale -2, value 76 gives offset 0 and length 48.
        return Rect(position.get_x() + float(p->get_left()) + (value + size - start) * k, position.get_y(),
                    thumbSize - size * k, position.get_height());
    }
    if (start < end)
        return Rect(position.get_x() + float(p->get_left()), position.get_y() + float(p->get_top()) + (value - start) * k,
                    position.get_width() - float(p->get_horizontal()), size * k + thumbSize);
    return Rect(position.get_x() + float(p->get_left()),
                position.get_y() + float(p->get_top()) + (value + size - start) * k,
                position.get_width() - float(p->get_horizontal()), thumbSize - size * k);
}

// Widens the area that can be grabbed to at least 12 pixels each way, while the thumb is still
// drawn at its ThumbRect size.
Rect SliderHandler::ThumbSelectionRect()
{
    Rect rect = ThumbRect();
    const float kMinimum = 12;
    if (rect.get_width() < kMinimum)
    {
        // The position moves first because the shift needs the old width. A thumb at 50 that is 4
        // wide becomes 46 to 58, still centred on 52.
        rect.set_x(rect.get_x() - (kMinimum - rect.get_width()) * 0.5f);
        rect.set_width(kMinimum);
    }
    if (rect.get_height() < kMinimum)
    {
        rect.set_y(rect.get_y() - (kMinimum - rect.get_height()) * 0.5f);
        rect.set_height(kMinimum);
    }
    return rect;
}

// Inverts the mapping of ThumbRect for a click on the track. With size 0, scale 2, a 10 pixel
// thumb and start 0, a click at 100 gives (100 - 5) / 2 = 47.5, which puts the thumb's centre
// under the mouse. The result is not clamped; OnMouseDown does that.
float SliderHandler::ValueForCurrentMousePosition()
{
    const Rect thumbRect = ThumbRect();
    const float thumbLength = horiz ? thumbRect.get_width() : thumbRect.get_height();
    return (MousePosition() - thumbLength * 0.5f) / ValuesPerPixel() + start - size * 0.5f;
}

// A size of 0 has no page to move by, so plain sliders jump to the click instead.
bool SliderHandler::SupportsPageMovements() { return size != 0 && GUI::get_usePageScrollbars(); }

// The far edge of the thumb, measured from the same origin as MousePosition so that
// PageMovementValue can compare the two directly.
float SliderHandler::PageUpMovementBound()
{
    const Rect thumbRect = ThumbRect();
    return horiz ? thumbRect.get_xMax() - position.get_x() : thumbRect.get_yMax() - position.get_y();
}

// Compares the pointer with the near edge of the thumb and gives 1 beyond it, otherwise -1. It
// never gives 0, which scrollTroughSide keeps for "not paging".
int32_t SliderHandler::CurrentScrollTroughSide()
{
    const Vector2 mouse = MousePositionOf(Current());
    const Rect thumbRect = ThumbRect();
    const float along = horiz ? mouse.x : mouse.y;
    const float edge = horiz ? thumbRect.get_x() : thumbRect.get_y();
    return along > edge ? 1 : -1;
}

// Moves by nine tenths of size, so a tenth of the old page stays in view: size 20 at value 40 goes
// to 58. The sign flips for a reversed range so that a click beyond the thumb still moves it
// toward the end.
float SliderHandler::PageMovementValue()
{
    const float step = size * 0.9f * (start > end ? -1.0f : 1.0f);
    const float value = MousePosition() > PageUpMovementBound() ? currentValue + step : currentValue - step;
    return Clamp(value);
}

// The state is looked up by control id, so an id that changes between events would lose the drag
// in progress.
SliderState* SliderHandler::GetSliderState()
{
    return static_cast<SliderState*>(GUIUtility::GetStateObject(Script::TypeOf<SliderState>(), id));
}

// Stores the pointer and value at the press as one pair. OnMouseDrag works from this pair and not
// from the last value, so a pointer pulled past the end must come back as far before the thumb
// moves again.
void SliderHandler::StartDraggingWithValue(float dragStartValue)
{
    SliderState* state = GetSliderState();
    state->dragStartPos = MousePosition();
    state->dragStartValue = dragStartValue;
    state->isDragging = true;
}

float SliderHandler::OnMouseDown()
{
    Event* event = Current();
    if (!position.Contains(MousePositionOf(event)) || HasNoTravel())
        return currentValue;
    // Cleared before the press is sorted out, so a thumb drag cannot be mistaken in OnRepaint for
    // paging left over from an earlier press.
    GUI::scrollTroughSide = 0;
    // Taking the hot control lets later drag and release events reach this slider even when the
    // pointer has left it.
    GUIUtility::set_hotControl(id);
    event->Use();
    if (ThumbSelectionRect().Contains(MousePositionOf(event)))
    {
        // Grabbing the thumb does not alter the value, so the changed flag is left alone and the
        // value goes back as it came.
        StartDraggingWithValue(ClampedCurrentValue());
        return currentValue;
    }
    GUI::set_changed(true);
    if (SupportsPageMovements())
    {
        // Keeps OnMouseDrag from moving the thumb while the press is used for paging.
        GetSliderState()->isDragging = false;
        // The first repeat waits 250 ms, so a short click moves one page. OnRepaint then repeats
        // after 30 ms.
        GUI::nextScrollStepTime = Later(SystemClock::get_now(), 250);
        GUI::scrollTroughSide = CurrentScrollTroughSide();
        return PageMovementValue();
    }
    const float value = ValueForCurrentMousePosition();
    // The thumb has jumped to the click, and the same press goes on as a drag from there. The drag
    // keeps the unclamped value while the caller gets the clamped one.
    StartDraggingWithValue(value);
    return Clamp(value);
}

float SliderHandler::OnMouseDrag()
{
    if (GUIUtility::get_hotControl() != id)
        return currentValue;
    SliderState* state = GetSliderState();
    if (!state->isDragging)
        return currentValue;
    GUI::set_changed(true);
    Current()->Use();
    // A drag begun at value 38 and pixel 100 that reaches pixel 120 at scale 2 gives 38 + 20 / 2 =
    // 48.
    return Clamp(state->dragStartValue + (MousePosition() - state->dragStartPos) / ValuesPerPixel());
}

// Releasing the hot control is enough to end the drag. The isDragging flag stays as it was,
// because OnMouseDrag checks the hot control first and the next press sets the flag anew.
float SliderHandler::OnMouseUp()
{
    if (GUIUtility::get_hotControl() == id)
    {
        Current()->Use();
        GUIUtility::set_hotControl(0);
    }
    return currentValue;
}

// Draws the slider, then carries on paging while the button is held on the track, since a still
// pointer sends no drag events. The thumb is drawn from the incoming value, so a page step made
// here shows at a later repaint.
float SliderHandler::OnRepaint()
{
    slider->Draw(position, GUIContent::get_none(), id);
    thumb->Draw(ThumbRect(), GUIContent::get_none(), id);
    Event* event = Current();
    if (GUIUtility::get_hotControl() != id || !position.Contains(MousePositionOf(event)) || HasNoTravel())
        return currentValue;
    if (ThumbRect().Contains(MousePositionOf(event)))
    {
        // Paging has brought the thumb under the pointer, so the press ends here. A side of 0
        // means the thumb itself is being dragged and must stay hot.
        if (GUI::scrollTroughSide != 0)
            GUIUtility::set_hotControl(0);
        return currentValue;
    }
    const System::DateTime now = SystemClock::get_now();
    // Stops when the thumb has passed the pointer, which would otherwise make it jump back and
    // forth. A plain drag also leaves here, because its side of 0 never equals 1 or -1.
    if (!Reached(now, GUI::nextScrollStepTime) || CurrentScrollTroughSide() != GUI::scrollTroughSide)
        return currentValue;
    GUI::nextScrollStepTime = Later(now, 30);
    if (!SupportsPageMovements())
        return ClampedCurrentValue();
    GetSliderState()->isDragging = false;
    GUI::set_changed(true);
    return PageMovementValue();
}

// Without both styles nothing is drawn or handled and the value comes back unchanged. Event types
// without a case also leave it as it was.
float SliderHandler::Handle()
{
    if (slider == nullptr || thumb == nullptr)
        return currentValue;
    switch (Current()->GetTypeForControl(id))
    {
    case kEventMouseDown:
        return OnMouseDown();
    case kEventMouseDrag:
        return OnMouseDrag();
    case kEventMouseUp:
        return OnMouseUp();
    case kEventRepaint:
        return OnRepaint();
    default:
        return currentValue;
    }
}

// ----- scroll bars -----------------------------------------------------------------------------------------

bool GUI::ScrollerRepeatButton(int32_t scrollerID, Rect rect, GUIStyle* style)
{
    // Reports true on the calls where the value should step, not for the whole time the button is
    // held.
    if (!DoRepeatButton(rect, GUIContent::get_none(), style, kFocusPassive))
        return false;
    bool step;
    const System::DateTime now = SystemClock::get_now();
    // A press that is new to this scroller steps at once and then waits 250 ms; later steps come
    // 30 ms apart. Both end buttons pass the same scroller id, and Scroller sets scrollControlID
    // to 0 on release so that the next press counts as new.
    if (scrollControlID != scrollerID)
    {
        scrollControlID = scrollerID;
        step = true;
        nextScrollStepTime = Later(now, 250);
    }
    else
    {
        step = Reached(now, nextScrollStepTime);
        if (step)
            nextScrollStepTime = Later(now, 30);
    }
    // Asks for another repaint while the button is held, so that the timer is checked again
    // without new input.
    if (Current()->get_type() == kEventRepaint)
        InternalRepaintEditorWindow();
    return step;
}

float GUI::Scroller(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* slider,
                    GUIStyle* thumb, GUIStyle* leftButton, GUIStyle* rightButton, bool horiz)
{
    GUIPass::CheckOnGUI();
    // The id is taken here and handed to Slider, ahead of the two repeat buttons. BeginScrollView
    // reserves ids in this same order when it leaves a bar out.
    const int32_t id = GUIUtility::GetControlID(sliderHash, kFocusPassive, position);
    Script::ThrowIfNull(leftButton);
    Script::ThrowIfNull(rightButton);
    Rect track, minButton, maxButton;
    if (horiz)
    {
        // The buttons take their fixed widths from the ends and the track gets the rest: 200
        // pixels with two 15 pixel buttons leave a track of 170. A fixed width of 0 leaves no room
        // for that button.
        const float lw = leftButton->get_fixedWidth(), rw = rightButton->get_fixedWidth();
        track = Rect(position.get_x() + lw, position.get_y(), position.get_width() - lw - rw, position.get_height());
        minButton = Rect(position.get_x(), position.get_y(), lw, position.get_height());
        maxButton = Rect(position.get_xMax() - rw, position.get_y(), rw, position.get_height());
    }
    else
    {
        const float lh = leftButton->get_fixedHeight(), rh = rightButton->get_fixedHeight();
        track = Rect(position.get_x(), position.get_y() + lh, position.get_width(), position.get_height() - lh - rh);
        minButton = Rect(position.get_x(), position.get_y(), position.get_width(), lh);
        maxButton = Rect(position.get_x(), position.get_yMax() - rh, position.get_width(), rh);
    }
    value = Slider(track, value, size, leftValue, rightValue, slider, thumb, horiz, id);
    // Read after the slider and before the buttons, so a release that the slider used is not
    // counted as one of theirs.
    const bool wasMouseUp = Current()->get_type() == kEventMouseUp;
    // The first button always steps toward leftValue and the second toward rightValue, also when
    // the range is reversed.
    const float direction = leftValue < rightValue ? 1.0f : -1.0f;
    if (ScrollerRepeatButton(id, minButton, leftButton))
        value -= scrollStepSize * direction;
    if (ScrollerRepeatButton(id, maxButton, rightButton))
        value += scrollStepSize * direction;
    // A release that turned into a used event belonged to one of the buttons, so its repeat
    // sequence is over.
    if (wasMouseUp && Current()->get_type() == kEventUsed)
        scrollControlID = 0;
    // The button steps are not clamped, so the limit is applied here. Range 0 to 100 with size 20
    // ends at 80, and a size above the range pins the value to the lower end.
    if (leftValue < rightValue)
        return std::clamp(value, leftValue, std::max(leftValue, rightValue - size));
    return std::clamp(value, rightValue, std::max(rightValue, leftValue - size));
}


float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                               GUIStyle* style)
{
    return Scroller(position, value, size, leftValue, rightValue, style, PartStyle(style, "Thumb"),
                    PartStyle(style, "LeftButton"), PartStyle(style, "RightButton"), true);
}

float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                             GUIStyle* style)
{
    return Scroller(position, value, size, topValue, bottomValue, style, PartStyle(style, "Thumb"),
                    PartStyle(style, "UpButton"), PartStyle(style, "DownButton"), false);
}

// ----- scroll views ------------------------------------------------------------------------------------------

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
{
    GUISkin* skin = s_Skin;
    Script::ThrowIfNull(skin);
    // The two false flags mean that each bar appears just when the content does not fit.
    return BeginScrollView(position, scrollPosition, viewRect, false, false, skin->m_horizontalScrollbar,
                           skin->m_verticalScrollbar, skin->m_ScrollView);
}

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical, GUIStyle* hs, GUIStyle* vs, GUIStyle* background)
{
    GUIPass::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(scrollviewHash, kFocusPassive);
    ScrollViewState* state =
        static_cast<ScrollViewState*>(GUIUtility::GetStateObject(Script::TypeOf<ScrollViewState>(), id));
    // A wheel move handled by EndScrollView could not be returned there, so it waits in the state
    // and replaces the caller's position once.
    if (state->apply)
    {
        scrollPosition = state->scrollPosition;
        state->apply = false;
    }
    state->position = position;
    state->scrollPosition = scrollPosition;
    state->viewRect = viewRect;
    state->visibleRect = Rect(viewRect.get_x(), viewRect.get_y(), position.get_width(), position.get_height());
    // EndScrollView takes this entry off again, so nested views must close in reverse order.
    s_ScrollViewStates->Push(state);
    Rect clip = position;
    Event* event = Current();
    const int32_t type = event->get_type();
    // Takes the ids a Scroller would use: one slider and two repeat buttons. Controls after the
    // view then keep their ids whether or not a bar is shown.
    auto reserve = [] {
        GUIUtility::GetControlID(sliderHash, kFocusPassive);
        GUIUtility::GetControlID(repeatButtonHash, kFocusPassive);
        GUIUtility::GetControlID(repeatButtonHash, kFocusPassive);
    };
    if (type == kEventLayout)
    {
        reserve();
        reserve();
    }
    else if (type != kEventUsed)
    {
        Script::ThrowIfNull(hs);
        Script::ThrowIfNull(vs);
        bool needH = alwaysShowHorizontal;
        // Makes room for the horizontal bar and its top margin and keeps visibleRect in step,
        // which EndScrollView uses for its scroll limit.
        auto applyHorizontal = [&] {
            clip.set_height(clip.get_height() - hs->get_fixedHeight() - float(hs->get_margin()->get_top()));
            state->visibleRect.set_height(clip.get_height());
            needH = true;
        };
        if (needH || viewRect.get_width() > clip.get_width())
            applyHorizontal();
        bool needV = alwaysShowVertical;
        // Tests the clip after the horizontal bar has shortened it. Content 120 by 195 in a 100 by
        // 200 view with a 15 pixel bar leaves a height of 185, so the vertical bar is needed too.
        if (needV || viewRect.get_height() > clip.get_height())
        {
            clip.set_width(clip.get_width() - vs->get_fixedWidth() - float(vs->get_margin()->get_left()));
            state->visibleRect.set_width(clip.get_width());
            needV = true;
            // The vertical bar can in turn make the width too small: content 95 wide fits in 100
            // but not in 85. The needH test prevents the height from being reduced twice.
            if (!needH && viewRect.get_width() > clip.get_width())
                applyHorizontal();
        }
        // Drawn before the bars so that they lie on top. The style's "on" look is used when both
        // bars are shown.
        if (type == kEventRepaint && !IsNoneStyle(background))
            background->Draw(position, position.Contains(MousePositionOf(event)), false, needH && needV, false);
        if (needH && !IsNoneStyle(hs))
            scrollPosition.x =
                HorizontalScrollbar(Rect(position.get_x(), position.get_yMax() - hs->get_fixedHeight(), clip.get_width(),
                                         hs->get_fixedHeight()),
                                    scrollPosition.x, clip.get_width(), 0, viewRect.get_width(), hs);
        else
        {
            reserve();
            // A bar that has a style but is not needed means that the content fits, so the
            // position returns to 0. With the none style the view can still scroll without a bar,
            // so the position is limited instead: content 300 wide in a view of 200 allows 0 to
            // 100.
            scrollPosition.x = !IsNoneStyle(hs) ? 0
                                                : std::clamp(scrollPosition.x, 0.0f,
                                                             std::max(viewRect.get_width() - position.get_width(), 0.0f));
        }
        if (needV && !IsNoneStyle(vs))
            scrollPosition.y = VerticalScrollbar(Rect(clip.get_xMax() + float(vs->get_margin()->get_left()),
                                                      clip.get_y(), vs->get_fixedWidth(), clip.get_height()),
                                                 scrollPosition.y, clip.get_height(), 0, viewRect.get_height(), vs);
        else
        {
            reserve();
            scrollPosition.y = !IsNoneStyle(vs)
                                   ? 0
                                   : std::clamp(scrollPosition.y, 0.0f,
                                                std::max(viewRect.get_height() - position.get_height(), 0.0f));
        }
    }
    // Shifts the content so that the view rect's origin, moved by the scroll position, meets the
    // clip's corner. With scroll 30 and view x 10 the shift is -40, so content at x 40 appears at
    // the left edge.
    GUIClip::Push(clip,
                  Vector2(RoundAway(-scrollPosition.x - viewRect.get_x()), RoundAway(-scrollPosition.y - viewRect.get_y())),
                  Vector2(0, 0), false);
    return scrollPosition;
}

void GUI::EndScrollView(bool handleScrollWheel)
{
    ScrollViewState* state = static_cast<ScrollViewState*>(s_ScrollViewStates->Peek());
    GUIPass::CheckOnGUI();
    // The stored position uses the coordinates outside the clip, so the clip goes before the mouse
    // is tested against it.
    GUIClip::Pop();
    s_ScrollViewStates->Pop();
    Event* event = Current();
    if (!handleScrollWheel || event->get_type() != kEventScrollWheel || !state->position.Contains(MousePositionOf(event)))
        return;
    Vector2 delta(0, 0);
    event->Internal_GetMouseDelta(delta);
    // One unit of wheel movement scrolls 20 pixels, so a delta of 3 moves 60. The inner max keeps
    // the range valid when the content is smaller than the view.
    state->scrollPosition.x =
        std::clamp(state->scrollPosition.x + delta.x * 20, 0.0f,
                   std::max(0.0f, state->viewRect.get_width() - state->visibleRect.get_width()));
    state->scrollPosition.y =
        std::clamp(state->scrollPosition.y + delta.y * 20, 0.0f,
                   std::max(0.0f, state->viewRect.get_height() - state->visibleRect.get_height()));
    // The next BeginScrollView with this id picks the new position up. Using the event keeps an
    // enclosing scroll view from scrolling as well.
    state->apply = true;
    event->Use();
}

void RegisterGUIClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<SystemClock>(image, [](ClassBuilder<SystemClock>& c) {
        // Sealed together with abstract is how .NET metadata marks a static class.
        c.Name("ZanthEngine", "SystemClock").Sealed().Abstract();
        ZANTH_METHOD(get_now);
    });
    Script::RegisterClass<ScrollViewState>(image, [](ClassBuilder<ScrollViewState>& c) {
        c.Name("ZanthEngine", "ScrollViewState");
        ZANTH_FIELD(position);
        ZANTH_FIELD(visibleRect);
        ZANTH_FIELD(viewRect);
        ZANTH_FIELD(scrollPosition);
        ZANTH_FIELD(apply);
    });
    Script::RegisterClass<GUIClip>(image, [](ClassBuilder<GUIClip>& c) {
        c.Name("ZanthEngine", "GUIClip").Sealed().Abstract();
        ZANTH_METHOD(Push);
        ZANTH_METHOD(Pop);
        ZANTH_METHOD(SetMatrix);
    });
    Script::RegisterClass<GUI::WindowFunction>(image, [](ClassBuilder<GUI::WindowFunction>& c) {
        c.Name("ZanthEngine", "WindowFunction").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<GUI>(image, [](ClassBuilder<GUI>& c) {
        typedef GUI G;
        c.Name("ZanthEngine", "GUI");
        c.StaticField("scrollStepSize", &G::scrollStepSize, Script::kFieldPrivate);
        c.StaticField("scrollControlID", &G::scrollControlID, Script::kFieldPrivate);
        c.StaticField("hotTextField", &G::hotTextField, Script::kFieldPrivate);
        c.StaticField("s_Skin", &G::s_Skin, Script::kFieldPrivate);
        c.StaticField("boxHash", &G::boxHash, Script::kFieldPrivate);
        c.StaticField("repeatButtonHash", &G::repeatButtonHash, Script::kFieldPrivate);
        c.StaticField("buttonGridHash", &G::buttonGridHash, Script::kFieldPrivate);
        c.StaticField("sliderHash", &G::sliderHash, Script::kFieldPrivate);
        c.StaticField("beginGroupHash", &G::beginGroupHash, Script::kFieldPrivate);
        c.StaticField("scrollviewHash", &G::scrollviewHash, Script::kFieldPrivate);
        c.StaticField("s_ScrollViewStates", &G::s_ScrollViewStates, Script::kFieldPrivate);
        c.StaticField("scrollTroughSide", &G::scrollTroughSide, Script::kFieldPrivate);
        c.Method<&G::Cctor>(".cctor", Script::kMethodPrivate);
        ZANTH_METHOD(get_skin);
        ZANTH_METHOD(set_skin);
        ZANTH_METHOD(set_backgroundColor);
        ZANTH_METHOD(set_contentColor);
        ZANTH_METHOD(set_changed);
        ZANTH_METHOD(get_changed);
        ZANTH_METHOD(get_enabled);
        ZANTH_METHOD(set_matrix);
        ZANTH_METHOD(set_tooltip);
        ZANTH_METHOD(get_usePageScrollbars);
        ZANTH_METHOD(get_nextScrollStepTime);
        ZANTH_METHOD(set_nextScrollStepTime);
        ZANTH_METHOD(get_scrollTroughSide);
        ZANTH_METHOD(set_scrollTroughSide);
        ZANTH_METHOD(InternalRepaintEditorWindow);
        // Overloaded methods need the cast to pick one signature, and each overload is registered
        // separately under the same script name.
        ZANTH_METHOD_AS("Label", static_cast<void (*)(Rect, System::String*, GUIStyle*)>(&G::Label));
        ZANTH_METHOD_AS("Label", static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&G::Label));
        ZANTH_METHOD_AS("Box", static_cast<void (*)(Rect, System::String*, GUIStyle*)>(&G::Box));
        ZANTH_METHOD_AS("Box", static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&G::Box));
        ZANTH_METHOD_AS("Button", static_cast<bool (*)(Rect, System::String*)>(&G::Button));
        ZANTH_METHOD_AS("Button", static_cast<bool (*)(Rect, GUIContent*, GUIStyle*)>(&G::Button));
        ZANTH_METHOD(DoRepeatButton);
        ZANTH_METHOD(TextArea);
        ZANTH_METHOD(DoTextField);
        ZANTH_METHOD(HandleTextFieldEventForTouchscreen);
        ZANTH_METHOD(PasswordFieldGetStrToShow);
        ZANTH_METHOD(SelectionGrid);
        ZANTH_METHOD(DoButtonGrid);
        ZANTH_METHOD(CalcTotalHorizSpacing);
        ZANTH_METHOD(CalcMouseRects);
        ZANTH_METHOD(GetButtonGridMouseSelection);
        ZANTH_METHOD(BeginGroup);
        ZANTH_METHOD(EndGroup);
        ZANTH_METHOD_AS("Window",
                        static_cast<Rect (*)(int32_t, Rect, G::WindowFunction*, System::String*)>(&G::Window));
        ZANTH_METHOD_AS("Window", static_cast<Rect (*)(int32_t, Rect, G::WindowFunction*, GUIContent*, GUIStyle*)>(
                                      &G::Window));
        ZANTH_METHOD(DoWindow);
        ZANTH_METHOD(CallWindowDelegate);
        ZANTH_METHOD(Slider);
        ZANTH_METHOD(HorizontalScrollbar);
        ZANTH_METHOD(VerticalScrollbar);
        ZANTH_METHOD(Scroller);
        ZANTH_METHOD(ScrollerRepeatButton);
        ZANTH_METHOD_AS("BeginScrollView", static_cast<Vector2 (*)(Rect, Vector2, Rect)>(&G::BeginScrollView));
        ZANTH_METHOD_AS("BeginScrollView",
                        static_cast<Vector2 (*)(Rect, Vector2, Rect, bool, bool, GUIStyle*, GUIStyle*, GUIStyle*)>(
                            &G::BeginScrollView));
        ZANTH_METHOD_AS("EndScrollView", static_cast<void (*)()>(&G::EndScrollView));
        ZANTH_METHOD_AS("EndScrollView", static_cast<void (*)(bool)>(&G::EndScrollView));
    });
    // The static state is set up after the classes above are registered, and then the static
    // fields are handed to the runtime.
    GUI::Cctor();
    RegisterAddedStatics(Script::ClassOf<GUI>());
}
} // namespace ZanthEngine
