/*
 * Declares a tree of boxes that is measured from the leaves up and then placed from the root down.
 * An entry carries its size range, its stretch weight and the rectangle it ends up with; a group
 * is itself an entry, so groups nest. None of the members is virtual: the calls that entries share
 * with their subclasses test the object's class and forward to the matching Entry, Group, Scroll
 * or Sizer body. Heights can depend on widths, so CalcWidth and SetHorizontal have to run before
 * CalcHeight and SetVertical.
 */
#pragma once

// Automatic layout: the entries and groups a layout event records, their measuring and placing, the
// recorded trees of script views and windows, and the GUILayout calls built on them.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Object.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/IMGUI/GUIApi.h"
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
struct GUIContent;
struct GUIStyle;
struct RectOffset;
struct Texture;

// The type decides how the boxed value is read: widths and heights must hold a float, stretch and
// spacing an int32_t. A null or a value of another class throws when the option is applied, not
// when it is made.
struct GUILayoutOption : System::Object
{
    enum Type : int32_t
    {
        fixedWidth,
        fixedHeight,
        minWidth,
        maxWidth,
        minHeight,
        maxHeight,
        stretchWidth,
        stretchHeight,
        alignStart,
        alignMiddle,
        alignEnd,
        alignJustify,
        equalSize,
        spacing,
    };
    Type type;
    System::Object* value;

    void Ctor(Type t, System::Object* v)
    {
        type = t;
        value = v;
    }
    static GUILayoutOption* New(Type t, System::Object* v);
};

struct GUILayoutEntry : System::Object
{
    // A maximum of 0 means that none was given: a group then takes its children's maximum, and a
    // word-wrapping entry measures its own.
    float minWidth, maxWidth, minHeight, maxHeight;
    // Filled in two halves, x and width by SetHorizontal, y and height by SetVertical, so it is
    // complete only after both.
    Rect rect;
    // Weights, not flags. What is left beyond the maximums is shared by weight, so an entry with 2
    // gets twice the share of one with 1, and 0 gets none.
    int32_t stretchWidth, stretchHeight;
    GUIStyle* m_Style;

    static Rect kDummyRect;
    // Shared by nested ToString calls: GroupText raises it by 4 around its children and lowers it
    // again afterwards.
    static int32_t indent;

    void Ctor(float _minWidth, float _maxWidth, float _minHeight, float _maxHeight, GUIStyle* _style);
    void Ctor(float _minWidth, float _maxWidth, float _minHeight, float _maxHeight, GUIStyle* _style,
              System::Array* options);
    GUIStyle* get_style() { return m_Style; }
    void set_style(GUIStyle* value);

    // Overridable members: dispatch on the entry's class.
    RectOffset* get_margin();
    void CalcWidth();
    void CalcHeight();
    void SetHorizontal(float x, float width);
    void SetVertical(float y, float height);
    void ApplyStyleSettings(GUIStyle* style);
    void ApplyOptions(System::Array* options);
    System::String* ToString();

    // The plain entry's own bodies.
    void EntryApplyStyleSettings(GUIStyle* style);
    void EntryApplyOptions(System::Array* options);
    std::string EntryText();
};

struct GUILayoutGroup : GUILayoutEntry
{
    System::Collections::Generic::List<GUILayoutEntry*>* entries;
    bool isVertical;
    // When set, the children are placed from 0 instead of from the group's own position, while the
    // group's rect keeps that position.
    bool resetCoords;
    // Space between neighbouring children along the stack. It plays no part across it.
    float spacing;
    bool isWindow;
    int32_t windowID;
    // Index of the entry that GetNext hands out next. ResetCursor starts the same entries over
    // without clearing them.
    int32_t cursor;
    // Sums of the children's stretch weights, renewed by each measuring of a group that has
    // children. GroupPlaceAlong divides the leftover extent by them.
    int32_t stretchableCountX, stretchableCountY;
    // When set for an axis, the children's outer margins are taken into the padding of that axis
    // even if the group has the none style.
    bool userSpecifiedWidth, userSpecifiedHeight;
    // The children's combined range without the group's padding. Measuring writes it and
    // GroupPlaceAlong reads it, so placing relies on the latest measuring.
    float childMinWidth, childMaxWidth, childMinHeight, childMaxHeight;
    RectOffset* m_Margin; // made on first use of margin
    int32_t m_MarginValues[4]; // left, right, top, bottom until then

    void Ctor();
    void Add(GUILayoutEntry* e);
    GUILayoutEntry* GetNext();
    void ResetCursor() { cursor = 0; }

    void GroupApplyStyleSettings(GUIStyle* style);
    void GroupApplyOptions(System::Array* options);
    void GroupCalcWidth();
    void GroupCalcHeight();
    void GroupSetHorizontal(float x, float width);
    void GroupSetVertical(float y, float height);
    std::string GroupText();
};

// A group whose content may be larger than its rect. It runs the group's measuring and placing for
// the content and then puts the view's own size back.
struct GUIScrollGroup : GUILayoutGroup
{
    // The content's range, saved before the view's limits and options replace minWidth to
    // maxHeight. Placing compares the available extent with these to decide whether the content
    // fits.
    float calcMinWidth, calcMaxWidth, calcMinHeight, calcMaxHeight;
    // The extent the children were laid out in. It exceeds the rect's when the content has to
    // scroll and falls short of it when a bar takes room.
    float clientWidth, clientHeight;
    bool allowHorizontalScroll, allowVerticalScroll;
    // The horizontal flag is decided in ScrollSetHorizontal and read by ScrollCalcHeight, which
    // adds the bar's height, so the width has to be placed first.
    bool needsHorizontalScrollbar, needsVerticalScrollbar;
    GUIStyle* horizontalScrollbar;
    GUIStyle* verticalScrollbar;

    void Ctor();
    void ScrollCalcWidth();
    void ScrollSetHorizontal(float x, float width);
    void ScrollCalcHeight();
    void ScrollSetVertical(float y, float height);
};

// An entry whose height follows from its width, so its height can be measured only once
// SetHorizontal has set that width.
struct GUIWordWrapSizer : GUILayoutEntry
{
    GUIContent* content;
    // The heights the options gave, 0 where they gave none. They are kept apart because measuring
    // overwrites minHeight and maxHeight.
    float forcedMinHeight, forcedMaxHeight;

    void Ctor(GUIStyle* _style, GUIContent* _content, System::Array* options);
    void SizerCalcWidth();
    void SizerCalcHeight();
};

struct LayoutedWindow : System::Object
{
    GUI::WindowFunction* func;
    Rect screenRect;
    System::Array* options;
    GUIStyle* style;

    void Ctor(GUI::WindowFunction* f, Rect _screenRect, GUIContent* _content, System::Array* _options,
              GUIStyle* _style);
    void DoWindow(int32_t windowID);
};

struct GUILayoutUtility : System::Object
{
    struct LayoutCache : System::Object
    {
        GUILayoutGroup* topLevel;
        ZanthEngineInternal::GenericStack* layoutGroups;
        GUILayoutGroup* windows;
        void Ctor();
    };
    typedef System::Collections::Generic::Dictionary<int32_t, LayoutCache*> CacheTable;

    static CacheTable* storedLayouts;
    static CacheTable* storedWindows;
    static LayoutCache* current;
    // Marks spaces by identity: an entry holding this very style object counts as a space, which
    // has no margins or spacing added when its group is measured.
    static GUIStyle* s_SpaceStyle;

    static void Cctor();
    static LayoutCache* SelectIDList(int32_t instanceID, bool isWindow);
    static void Begin(int32_t instanceID);
    static void BeginWindow(int32_t windowID, GUIStyle* style, System::Array* options);
    static void Layout();
    static void LayoutFromEditorWindow();
    static void LayoutFreeGroup(GUILayoutGroup* toplevel);
    static void LayoutSingleGroup(GUILayoutGroup* i);
    static Rect Internal_GetWindowRect(int32_t windowID);
    static void Internal_MoveWindow(int32_t windowID, Rect r);
    static GUILayoutGroup* CreateGUILayoutGroupInstanceOfType(System::Type* LayoutType);
    static GUILayoutGroup* BeginLayoutGroup(GUIStyle* style, System::Array* options, System::Type* LayoutType);
    static void EndLayoutGroup();
    static GUILayoutGroup* BeginLayoutArea(GUIStyle* style, System::Type* LayoutType);
    static void EndGroup(System::String*) {}
    static Rect GetRect(GUIContent* content, GUIStyle* style, System::Array* options);
    static Rect DoGetRect(GUIContent* content, GUIStyle* style, System::Array* options);
    static Rect GetRect(float width, float height, GUIStyle* style, System::Array* options);
    static Rect DoGetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style,
                          System::Array* options);
    static GUIStyle* get_spaceStyle();
};

struct GUILayout : System::Object
{
    static void Label(Texture* image, System::Array* options);
    static void Label(System::String* text, System::Array* options);
    static void DoLabel(GUIContent* content, GUIStyle* style, System::Array* options);
    static void Box(System::String* text, System::Array* options);
    static void DoBox(GUIContent* content, GUIStyle* style, System::Array* options);
    static bool Button(System::String* text, System::Array* options);
    static bool DoButton(GUIContent* content, GUIStyle* style, System::Array* options);
    static System::String* TextField(System::String* text, System::Array* options);
    static System::String* DoTextField(System::String* text, int32_t maxLength, bool multiline, GUIStyle* style,
                                       System::Array* options);
    static void Space(float pixels);
    static void FlexibleSpace();
    static void BeginHorizontal(System::Array* options);
    static void BeginHorizontal(GUIStyle* style, System::Array* options);
    static void BeginHorizontal(GUIContent* content, GUIStyle* style, System::Array* options);
    static void EndHorizontal();
    static void BeginVertical(System::Array* options);
    static void BeginVertical(GUIContent* content, GUIStyle* style, System::Array* options);
    static void EndVertical();
    static void BeginArea(Rect screenRect);
    static void BeginArea(Rect screenRect, System::String* text, GUIStyle* style);
    static void BeginArea(Rect screenRect, GUIContent* content, GUIStyle* style);
    static void EndArea();
    static Vector2 BeginScrollView(Vector2 scrollPosition, System::Array* options);
    static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar, GUIStyle* background,
                                   System::Array* options);
    static void EndScrollView() { EndScrollView(true); }
    static void EndScrollView(bool handleScrollWheel);
    static Rect Window(int32_t id, Rect screenRect, GUI::WindowFunction* func, System::String* text,
                       System::Array* options);
    static Rect DoWindow(int32_t id, Rect screenRect, GUI::WindowFunction* func, GUIContent* content,
                         GUIStyle* style, System::Array* options);
    static GUILayoutOption* Width(float width);
    static GUILayoutOption* Height(float height);
    static GUILayoutOption* ExpandWidth(bool expand);
    static GUILayoutOption* ExpandHeight(bool expand);
};

// An options array from C++.
System::Array* LayoutOptions(std::initializer_list<GUILayoutOption*> options);

void RegisterGUILayoutClasses(Script::Image* image);
} // namespace ZanthEngine
