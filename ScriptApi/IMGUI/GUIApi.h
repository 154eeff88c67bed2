#pragma once

// The controls scripts draw at explicit rectangles (labels, boxes, buttons, repeat buttons, text fields
// through the on-screen keyboard, selection grids, groups, windows), the sliders, scroll bars and scroll
// views, and the state of the current pass (skin, colours, changed and enabled flags, matrix).

#include <cstdint>

#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Platform/ScriptRuntime/TextLibrary.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/Vectors.h"

namespace Script
{
struct Image;
}
namespace ZanthEngineInternal
{
struct GenericStack;
}

namespace ZanthEngine
{
struct Color;
struct GUIContent;
struct GUISkin;
struct GUIStyle;
struct Matrix4x4;
struct TextEditor;
struct SliderState;

enum FocusType : int32_t
{
    kFocusNative = 0,
    kFocusKeyboard = 1,
    kFocusPassive = 2,
};

// The clock the repeat timing reads; tests may fix it.
struct SystemClock : System::Object
{
    static System::DateTime get_now();
    // Ticks of the fixed time, or negative for the real clock.
    static int64_t s_TestTicks;
};

struct ScrollViewState : System::Object
{
    Rect position;
    Rect visibleRect;
    Rect viewRect;
    Vector2 scrollPosition;
    bool apply;
};

struct GUIClip : System::Object
{
    static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset);
    static void Pop();
    static void SetMatrix(Matrix4x4 m);
};

struct GUI : System::Object
{
    struct WindowFunction : System::MulticastDelegate
    {
    };

    static float scrollStepSize;
    static int32_t scrollControlID;
    static int32_t hotTextField;
    static GUISkin* s_Skin;
    static int32_t boxHash, repeatButtonHash, buttonGridHash, sliderHash, beginGroupHash, scrollviewHash;
    static ZanthEngineInternal::GenericStack* s_ScrollViewStates;
    static System::DateTime nextScrollStepTime;
    static int32_t scrollTroughSide;

    static void Cctor();

    static GUISkin* get_skin();
    static void set_skin(GUISkin* value);
    static void set_backgroundColor(Color value);
    static void set_contentColor(Color value);
    static void set_changed(bool value);
    static bool get_changed();
    static bool get_enabled();
    static void set_matrix(Matrix4x4 value);
    static void set_tooltip(System::String* value);
    static bool get_usePageScrollbars();
    static System::DateTime get_nextScrollStepTime() { return nextScrollStepTime; }
    static void set_nextScrollStepTime(System::DateTime value) { nextScrollStepTime = value; }
    static int32_t get_scrollTroughSide() { return scrollTroughSide; }
    static void set_scrollTroughSide(int32_t value) { scrollTroughSide = value; }
    static void InternalRepaintEditorWindow();

    static void Label(Rect position, System::String* text, GUIStyle* style);
    static void Label(Rect position, GUIContent* content, GUIStyle* style);
    static void Box(Rect position, System::String* text, GUIStyle* style);
    static void Box(Rect position, GUIContent* content, GUIStyle* style);
    static bool Button(Rect position, System::String* text);
    static bool Button(Rect position, GUIContent* content, GUIStyle* style);
    static bool DoRepeatButton(Rect position, GUIContent* content, GUIStyle* style, int32_t focusType);
    static System::String* TextArea(Rect position, System::String* text);
    static void DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength,
                            GUIStyle* style, System::String* secureText, char16_t maskChar);
    static void HandleTextFieldEventForTouchscreen(Rect position, int32_t id, GUIContent* content, bool multiline,
                                                   int32_t maxLength, GUIStyle* style, System::String* secureText,
                                                   char16_t maskChar, TextEditor* editor);
    static System::String* PasswordFieldGetStrToShow(System::String* password, char16_t maskChar);
    static int32_t SelectionGrid(Rect position, int32_t selected, System::Array* contents, int32_t xCount,
                                 GUIStyle* style);
    static int32_t DoButtonGrid(Rect position, int32_t selected, System::Array* contents, int32_t xCount,
                                GUIStyle* style, GUIStyle* firstStyle, GUIStyle* midStyle, GUIStyle* lastStyle);
    static int32_t CalcTotalHorizSpacing(int32_t xCount, GUIStyle* style, GUIStyle* firstStyle, GUIStyle* midStyle,
                                         GUIStyle* lastStyle);
    static System::Array* CalcMouseRects(Rect position, int32_t count, int32_t xCount, float elemWidth,
                                         float elemHeight, GUIStyle* style, GUIStyle* firstStyle, GUIStyle* midStyle,
                                         GUIStyle* lastStyle, bool addBorders);
    static int32_t GetButtonGridMouseSelection(System::Array* buttonRects, Vector2 mousePos, bool findNearest);
    static void BeginGroup(Rect position, GUIContent* content, GUIStyle* style);
    static void EndGroup();
    static Rect Window(int32_t id, Rect clientRect, WindowFunction* func, System::String* text);
    static Rect Window(int32_t id, Rect clientRect, WindowFunction* func, GUIContent* title, GUIStyle* style);
    static Rect DoWindow(int32_t id, Rect clientRect, WindowFunction* func, GUIContent* title, GUIStyle* style,
                         GUISkin* skin, bool forceRectOnLayout);
    static void CallWindowDelegate(WindowFunction* func, int32_t id, GUISkin* _skin, int32_t forceRect, float width,
                                   float height, GUIStyle* style);

    static float Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider,
                        GUIStyle* thumb, bool horiz, int32_t id);
    static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                                     GUIStyle* style);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                                   GUIStyle* style);
    static float Scroller(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* slider,
                          GUIStyle* thumb, GUIStyle* leftButton, GUIStyle* rightButton, bool horiz);
    static bool ScrollerRepeatButton(int32_t scrollerID, Rect rect, GUIStyle* style);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                   bool alwaysShowVertical, GUIStyle* horizontalScrollbar,
                                   GUIStyle* verticalScrollbar, GUIStyle* background);
    static void EndScrollView() { EndScrollView(true); }
    static void EndScrollView(bool handleScrollWheel);
};

// The slider logic of one call over a track and a thumb.
struct SliderHandler
{
    Rect position;
    float currentValue;
    float size;
    float start;
    float end;
    GUIStyle* slider;
    GUIStyle* thumb;
    bool horiz;
    int32_t id;

    float Handle();
    float OnMouseDown();
    float OnMouseDrag();
    float OnMouseUp();
    float OnRepaint();
    Rect ThumbRect();
    Rect ThumbSelectionRect();
    float ThumbSize();
    float ValuesPerPixel();
    float MousePosition();
    float ValueForCurrentMousePosition();
    float PageMovementValue();
    float PageUpMovementBound();
    int32_t CurrentScrollTroughSide();
    bool SupportsPageMovements();
    void StartDraggingWithValue(float dragStartValue);
    float Clamp(float value);
    float ClampedCurrentValue() { return Clamp(currentValue); }
    float MinValue();
    float MaxValue();
    bool IsEmptySlider() { return start == end; }
    // A track too short for its thumb: no values to pick.
    bool HasNoTravel();
    SliderState* GetSliderState();
};

void RegisterGUIClasses(Script::Image* image);
} // namespace ZanthEngine
