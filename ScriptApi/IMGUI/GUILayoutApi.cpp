/*
 * Lays out immediate-mode controls in two steps that share one recorded tree. On a Layout event
 * each control or group adds an entry to the current group, and GUILayoutUtility::Layout then
 * gives the entries their rectangles. On later events the same calls walk the tree with GetNext
 * and read those rectangles back, so a script has to make the same calls in the same order in both
 * passes. Begin or BeginWindow picks the tree for an ID and must run first, since everything else
 * works through GUILayoutUtility::current. GUILayout is the layer that joins these rectangles to
 * the GUI drawing calls.
 */
#include "ScriptApi/IMGUI/GUILayoutApi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/CollectionsRegistration.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/GUIStateObjects.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/IMGUI/GUIPassApi.h"
#include "ScriptApi/IMGUI/GUISkinApi.h"
#include "ScriptApi/IMGUI/GUIStyleApi.h"
#include "ScriptApi/IMGUI/GUILayoutSupport.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/SerializedValueClasses.h"
#include "ScriptApi/InternalCallValues.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "ScriptApi/TextureApi.h"

namespace ZanthEngine
{
// Trees kept between events, keyed by the instance ID given to Begin. Windows have their own
// table, so a window with ID 5 and an instance with ID 5 do not share a tree.
GUILayoutUtility::CacheTable* GUILayoutUtility::storedLayouts = nullptr;
GUILayoutUtility::CacheTable* GUILayoutUtility::storedWindows = nullptr;
// Null until Cctor runs. It stays one object from then on: selecting an ID copies that cache's
// references into it, so it is a view of a stored cache and not an entry of either table.
GUILayoutUtility::LayoutCache* GUILayoutUtility::current = nullptr;
GUIStyle* GUILayoutUtility::s_SpaceStyle = nullptr;

namespace LayoutSupport
{
// Tests the lower bound first, so if lo is greater than hi, a value below lo gives lo. Example:
// 350 with bounds 200 and 200 gives 200.
float ClampTo(float value, float lo, float hi)
{
    if (value < lo)
        return lo;
    if (value > hi)
        return hi;
    return value;
}

// Text for the mismatch exception in OpenGroup. It copes with there being no current event, so
// building the message cannot fail on a null.
const char* CurrentRawTypeName()
{
    Event* current = Event::get_current();
    return current != nullptr ? GUIEventTypeName(current->get_rawType()) : "no event";
}
} // namespace LayoutSupport

namespace
{
using LayoutSupport::ClampTo;
using LayoutSupport::CurrentRawTypeName;

// Compared with Event::get_type, so the numbers must stay equal to those in GUIEvents.h.
const int32_t kEventLayout = 8, kEventUsed = 12;

// Stands in when there is no current event. It equals neither constant above, so callers then take
// the branch that reads recorded entries instead of adding new ones.
const int32_t kEventIgnore = 11;

int32_t CurrentType()
{
    Event* current = Event::get_current();
    return current != nullptr ? current->get_type() : kEventIgnore;
}

System::Array* OneOption(GUILayoutOption* option) { return LayoutOptions({option}); }
} // namespace

// Builds the managed options array that ApplyOptions and the entry constructors take. The order of
// the list is kept, and an empty list gives an array of length zero, not null.
System::Array* LayoutOptions(std::initializer_list<GUILayoutOption*> options)
{
    System::Array* array = Script::NewArray<GUILayoutOption*>(int32_t(options.size()));
    int32_t i = 0;
    for (GUILayoutOption* option : options)
        array->Elements<GUILayoutOption*>()[i++] = option;
    return array;
}

// The boxed type of v has to suit t: Width and Height box a float, while ExpandWidth and
// ExpandHeight box an int32.
GUILayoutOption* GUILayoutOption::New(Type t, System::Object* v)
{
    GUILayoutOption* option = Script::New<GUILayoutOption>();
    option->Ctor(t, v);
    return option;
}

// ----- layouted windows --------------------------------------------------------------------------------------

void LayoutedWindow::Ctor(GUI::WindowFunction* f, Rect _screenRect, GUIContent*, System::Array* _options,
                          GUIStyle* _style)
{
    func = f;
    screenRect = _screenRect;
    options = _options;
    style = _style;
}

// Runs in place of the user's window function, through the delegate made in GUILayout::DoWindow.
// It expects current->topLevel to be this window's root already, prepares that root for the event,
// and then calls the user's function, whose controls land in it.
void LayoutedWindow::DoWindow(int32_t windowID)
{
    GUILayoutGroup* group = GUILayoutUtility::current->topLevel;
    if (CurrentType() == kEventLayout)
    {
        group->resetCoords = true;
        group->rect = screenRect;
        if (options != nullptr)
            group->ApplyOptions(options);
        // This flag sends LayoutSingleGroup down its window branch, which reads and moves the
        // native window found by windowID. Without it the group would be placed like an area.
        group->isWindow = true;
        group->windowID = windowID;
        group->set_style(style);
    }
    else
        group->ResetCursor();
    // The delegate takes its arguments as pointers to the values; windowID is a parameter of this
    // call and so outlives the invocation.
    void* arguments[] = {&windowID};
    Script::InvokeDelegate(func, arguments);
}

// ----- the recorded trees ------------------------------------------------------------------------------------

namespace
{
GUILayoutGroup* NewGroup()
{
    GUILayoutGroup* group = Script::New<GUILayoutGroup>();
    group->Ctor();
    return group;
}

// The stack of open groups for the selected ID. Its top is the same group as current->topLevel,
// which OpenGroup and EndLayoutGroup keep in step.
ZanthEngineInternal::GenericStack* Groups() { return GUILayoutUtility::current->layoutGroups; }
} // namespace

// Starts with the root already on the stack, so Peek has a group to return after balanced begin
// and end calls. The windows group holds areas, which are laid out apart from the root.
void GUILayoutUtility::LayoutCache::Ctor()
{
    topLevel = NewGroup();
    layoutGroups = Script::New<ZanthEngineInternal::GenericStack>();
    layoutGroups->Push(topLevel);
    windows = NewGroup();
}

void GUILayoutUtility::Cctor()
{
    storedLayouts = Script::New<CacheTable>();
    storedWindows = Script::New<CacheTable>();
    current = Script::New<LayoutCache>();
    current->Ctor();
}

// Finds or creates the cache for an ID and points current at its trees. The returned cache is the
// stored object, which StartRecording needs so that a newly recorded tree is still there on the
// next event.
GUILayoutUtility::LayoutCache* GUILayoutUtility::SelectIDList(int32_t instanceID, bool isWindow)
{
    // Cctor creates both tables and current together, so testing one of them is enough.
    if (storedLayouts == nullptr)
        Cctor();
    CacheTable* table = isWindow ? storedWindows : storedLayouts;
    LayoutCache* cache = nullptr;
    // A null stored under the key counts as missing too; set_Item then replaces it, where an add
    // would collide with the existing key.
    if (!table->TryGetValue(instanceID, &cache) || cache == nullptr)
    {
        cache = Script::New<LayoutCache>();
        cache->Ctor();
        table->set_Item(instanceID, cache);
    }
    current->topLevel = cache->topLevel;
    current->layoutGroups = cache->layoutGroups;
    current->windows = cache->windows;
    return cache;
}

namespace
{
// Replaces the ID's tree with an empty one under root. Both the stored cache and current are
// written because they are separate objects: current serves the calls of this pass, the cache
// serves the events after it.
void StartRecording(GUILayoutUtility::LayoutCache* cache, GUILayoutGroup* root)
{
    GUILayoutUtility::LayoutCache* current = GUILayoutUtility::current;
    cache->topLevel = current->topLevel = root;
    // The stack object is reused, so groups left open by an earlier pass are dropped before the
    // new root becomes its bottom element.
    cache->layoutGroups->Clear();
    cache->layoutGroups->Push(root);
    current->layoutGroups = cache->layoutGroups;
    cache->windows = current->windows = NewGroup();
}

// Leaves the recorded tree as it is, so that GetNext can return the rectangles worked out after
// the last Layout event for this ID.
void Reselect(GUILayoutUtility::LayoutCache* cache)
{
    GUILayoutUtility::LayoutCache* current = GUILayoutUtility::current;
    current->topLevel = cache->topLevel;
    current->layoutGroups = cache->layoutGroups;
    current->windows = cache->windows;
}
} // namespace

// Opens a pass for one instance. Only a Layout event discards the old tree; any other event keeps
// it, because its rectangles are what the controls are about to read.
void GUILayoutUtility::Begin(int32_t instanceID)
{
    LayoutCache* cache = SelectIDList(instanceID, false);
    if (CurrentType() == kEventLayout)
        StartRecording(cache, NewGroup());
    else
        Reselect(cache);
}

void GUILayoutUtility::BeginWindow(int32_t windowID, GUIStyle* style, System::Array* options)
{
    LayoutCache* cache = SelectIDList(windowID, true);
    // The style and options belong to the recorded root, so on other events they are ignored and
    // the values from the Layout event stand.
    if (CurrentType() != kEventLayout)
    {
        Reselect(cache);
        return;
    }
    GUILayoutGroup* root = NewGroup();
    root->set_style(style);
    root->windowID = windowID;
    if (options != nullptr)
        root->ApplyOptions(options);
    StartRecording(cache, root);
}

// Turns the recorded entries into rectangles; to be called once the Layout pass has added them
// all. A root windowID of -1 marks a tree that belongs to no window.
void GUILayoutUtility::Layout()
{
    GUILayoutGroup* root = current->topLevel;
    if (root->windowID == -1)
    {
        // Widths are settled before heights because the height of word-wrapped content depends on
        // the width it was given. The root is capped by the screen: with a screen 800 wide and a
        // maxWidth of 300 it gets 300, with a maxWidth of 1000 it gets 800.
        root->CalcWidth();
        root->SetHorizontal(0, std::min(float(Screen::get_width()), root->maxWidth));
        root->CalcHeight();
        root->SetVertical(0, std::min(float(Screen::get_height()), root->maxHeight));
    }
    else
        LayoutSingleGroup(root);
    // Areas hang under windows and not under the root, so the steps above have not reached them.
    LayoutFreeGroup(current->windows);
}

// Differs from Layout in that the root takes the full screen size whatever its maxWidth and
// maxHeight: with a screen 800 wide and a maxWidth of 300 it gets 800. It also makes no separate
// case for a window root.
void GUILayoutUtility::LayoutFromEditorWindow()
{
    GUILayoutGroup* root = current->topLevel;
    root->CalcWidth();
    root->SetHorizontal(0, float(Screen::get_width()));
    root->CalcHeight();
    root->SetVertical(0, float(Screen::get_height()));
    LayoutFreeGroup(current->windows);
}

void GUILayoutUtility::LayoutFreeGroup(GUILayoutGroup* toplevel)
{
    // The cast relies on toplevel holding groups only. OpenGroup keeps to that, as BeginLayoutArea
    // adds nothing else to windows.
    for (int32_t i = 0; i < toplevel->entries->get_Count(); ++i)
        LayoutSingleGroup(Script::Cast<GUILayoutGroup>(toplevel->entries->get_Item(i)));
    // Lets the next pass fetch its first area from the start of the list.
    toplevel->ResetCursor();
}

// Places one area or window, width before height as in Layout. An area keeps its requested
// position and size limits; a window takes its position and size from the native side, and the
// fitted result is sent back.
void GUILayoutUtility::LayoutSingleGroup(GUILayoutGroup* i)
{
    if (!i->isWindow)
    {
        // CalcWidth overwrites minWidth and maxWidth with what the content needs, so the requested
        // limits are saved first. For an area 200 wide both limits are 200; if the content then
        // asks for 350, the clamp brings it back to 200. The height below works the same way.
        float lo = i->minWidth, hi = i->maxWidth;
        i->CalcWidth();
        i->SetHorizontal(i->rect.get_x(), ClampTo(i->maxWidth, lo, hi));
        lo = i->minHeight;
        hi = i->maxHeight;
        i->CalcHeight();
        i->SetVertical(i->rect.get_y(), ClampTo(i->maxHeight, lo, hi));
        return;
    }
    // Must come before the clamp, which here uses the limits worked out from the content. Example:
    // a native window 120 wide whose content gives a minimum of 150 and a maximum of 300 becomes
    // 150 wide.
    i->CalcWidth();
    const Rect window = Internal_GetWindowRect(i->windowID);
    i->SetHorizontal(window.get_x(), ClampTo(window.get_width(), i->minWidth, i->maxWidth));
    i->CalcHeight();
    i->SetVertical(window.get_y(), ClampTo(window.get_height(), i->minHeight, i->maxHeight));
    // Comes last because i->rect is complete only after both SetHorizontal and SetVertical.
    Internal_MoveWindow(i->windowID, i->rect);
}

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
{
    ZANTH_INTERNAL_CALL(Rect (*)(int32_t), "ZanthEngine.GUILayoutUtility::Internal_GetWindowRect", windowID);
}

namespace
{
// The native call takes the rectangle by reference. Internal_MoveWindow passes its own by-value
// parameter, so the caller's rectangle cannot change.
void MoveWindowNative(int32_t windowID, Rect& r)
{
    ZANTH_INTERNAL_CALL(void (*)(int32_t, Rect&), "ZanthEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow",
                        windowID, r);
}
} // namespace

void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect r) { MoveWindowNative(windowID, r); }

// Makes an empty group of the requested managed class. A type with no class, or one not derived
// from GUILayoutGroup, raises ArgumentException. The check has to accept GUILayoutGroup itself,
// since BeginHorizontal, BeginVertical and BeginArea pass that type.
GUILayoutGroup* GUILayoutUtility::CreateGUILayoutGroupInstanceOfType(System::Type* LayoutType)
{
    Script::Class* klass = Script::ClassFromType(LayoutType);
    if (klass == nullptr || !Script::IsSubclassOf(klass, Script::ClassOf<GUILayoutGroup>()))
        Script::ThrowNew<System::ArgumentException>("LayoutType needs to be of type GUILayoutGroup");
    if (klass == Script::ClassOf<GUIScrollGroup>())
    {
        GUIScrollGroup* group = Script::New<GUIScrollGroup>();
        group->Ctor();
        return group;
    }
    return Script::Cast<GUILayoutGroup>(System::Activator::CreateInstance(LayoutType));
}

namespace
{
// Shared by groups and areas, which differ only in the parent: an area is added under windows, so
// it takes no room in the group around it. In both cases the group is pushed and becomes topLevel,
// so the controls that follow go into it and EndLayoutGroup can close either kind.
GUILayoutGroup* OpenGroup(GUILayoutGroup* parent, GUIStyle* style, System::Array* options, System::Type* LayoutType)
{
    GUILayoutGroup* group;
    const int32_t type = CurrentType();
    // An event can become used partway through a pass. Creating a group then, instead of reading
    // one, means the calls that follow do not run into the mismatch exception below.
    if (type == kEventLayout || type == kEventUsed)
    {
        group = GUILayoutUtility::CreateGUILayoutGroupInstanceOfType(LayoutType);
        group->set_style(style);
        if (options != nullptr)
            group->ApplyOptions(options);
        parent->Add(group);
    }
    else
    {
        group = Script::As<GUILayoutGroup>(parent->GetNext());
        // Null means the entry recorded at this place is not a group, for example a label where
        // the script now opens a vertical group: the calls differ from those of the Layout event.
        if (group == nullptr)
        {
            Script::ThrowNew(Script::ClassOf<System::ArgumentException>(),
                             "GUILayout: Mismatched LayoutGroup.%s", CurrentRawTypeName());
        }
        group->ResetCursor();
    }
    Groups()->Push(group);
    GUILayoutUtility::current->topLevel = group;
    return group;
}
} // namespace

GUILayoutGroup* GUILayoutUtility::BeginLayoutGroup(GUIStyle* style, System::Array* options, System::Type* LayoutType)
{
    return OpenGroup(current->topLevel, style, options, LayoutType);
}

// Must be paired with a BeginLayoutGroup or BeginLayoutArea. Once the group is popped, the one
// that was open around it is on top and becomes topLevel again.
void GUILayoutUtility::EndLayoutGroup()
{
    Groups()->Pop();
    current->topLevel = static_cast<GUILayoutGroup*>(Groups()->Peek());
}

GUILayoutGroup* GUILayoutUtility::BeginLayoutArea(GUIStyle* style, System::Type* LayoutType)
{
    return OpenGroup(current->windows, style, nullptr, LayoutType);
}

Rect GUILayoutUtility::GetRect(GUIContent* content, GUIStyle* style, System::Array* options)
{
    return DoGetRect(content, style, options);
}

// Adds an entry on Layout and reads one on later events. On Layout the rectangle is not known yet,
// so callers get kDummyRect and must not rely on its position or size.
Rect GUILayoutUtility::DoGetRect(GUIContent* content, GUIStyle* style, System::Array* options)
{
    GUIPass::CheckOnGUI();
    const int32_t type = CurrentType();
    if (type == kEventLayout)
    {
        Script::ThrowIfNull(style);
        // When the height depends on the width, no size can be fixed yet. The sizer is given the
        // content itself, so the height can be worked out after the width is set.
        if (style->get_isHeightDependantOnWidth())
        {
            GUIWordWrapSizer* sizer = Script::New<GUIWordWrapSizer>();
            sizer->Ctor(style, content, options);
            current->topLevel->Add(sizer);
        }
        else
        {
            const Vector2 size = style->CalcSize(content);
            GUILayoutEntry* entry = Script::New<GUILayoutEntry>();
            // The measured size serves as both minimum and maximum: content of 80 by 20 is
            // recorded as 80, 80, 20, 20. The options and style are passed along to adjust that.
            entry->Ctor(size.x, size.x, size.y, size.y, style, options);
            current->topLevel->Add(entry);
        }
        return GUILayoutEntry::kDummyRect;
    }
    // Returns without calling GetNext, so the group's cursor does not move once the event is used.
    if (type == kEventUsed)
        return GUILayoutEntry::kDummyRect;
    return current->topLevel->GetNext()->rect;
}

Rect GUILayoutUtility::GetRect(float width, float height, GUIStyle* style, System::Array* options)
{
    return DoGetRect(width, width, height, height, style, options);
}

// The same record and read steps for callers that know their size limits, with no content to
// measure. Space and FlexibleSpace come through here.
Rect GUILayoutUtility::DoGetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style,
                                 System::Array* options)
{
    const int32_t type = CurrentType();
    if (type == kEventLayout)
    {
        GUILayoutEntry* entry = Script::New<GUILayoutEntry>();
        entry->Ctor(minWidth, maxWidth, minHeight, maxHeight, style, options);
        current->topLevel->Add(entry);
        return GUILayoutEntry::kDummyRect;
    }
    if (type == kEventUsed)
        return GUILayoutEntry::kDummyRect;
    return current->topLevel->GetNext()->rect;
}

GUIStyle* GUILayoutUtility::get_spaceStyle()
{
    if (s_SpaceStyle == nullptr)
    {
        s_SpaceStyle = Script::New<GUIStyle>();
        s_SpaceStyle->Ctor();
    }
    // Written on each call and not just at creation, so a change made to this shared style does
    // not carry over to the next space.
    s_SpaceStyle->set_stretchWidth(false);
    return s_SpaceStyle;
}

// ----- GUILayout ---------------------------------------------------------------------------------------------

namespace
{
GUISkin* Skin()
{
    GUISkin* skin = GUI::get_skin();
    Script::ThrowIfNull(skin);
    return skin;
}
} // namespace

void GUILayout::Label(Texture* image, System::Array* options)
{
    DoLabel(GUIContent::Temp(image), Skin()->m_label, options);
}

void GUILayout::Label(System::String* text, System::Array* options)
{
    DoLabel(GUIContent::Temp(text), Skin()->m_label, options);
}

// The same content and style go to the measuring and the drawing call, so the space reserved fits
// what is drawn. Box and Button follow this pattern.
void GUILayout::DoLabel(GUIContent* content, GUIStyle* style, System::Array* options)
{
    GUI::Label(GUILayoutUtility::GetRect(content, style, options), content, style);
}

void GUILayout::Box(System::String* text, System::Array* options)
{
    DoBox(GUIContent::Temp(text), Skin()->m_box, options);
}

void GUILayout::DoBox(GUIContent* content, GUIStyle* style, System::Array* options)
{
    GUI::Box(GUILayoutUtility::GetRect(content, style, options), content, style);
}

bool GUILayout::Button(System::String* text, System::Array* options)
{
    return DoButton(GUIContent::Temp(text), Skin()->m_button, options);
}

bool GUILayout::DoButton(GUIContent* content, GUIStyle* style, System::Array* options)
{
    return GUI::Button(GUILayoutUtility::GetRect(content, style, options), content, style);
}

System::String* GUILayout::TextField(System::String* text, System::Array* options)
{
    return DoTextField(text, -1, false, Skin()->m_textField, options);
}

// Measures and edits with different text. While the field has the keyboard, the input method's
// unfinished composition is added for measuring only: with text "ab" and composition "cd" the
// space is measured for "abcd", but "ab" is edited.
System::String* GUILayout::DoTextField(System::String* text, int32_t maxLength, bool multiline, GUIStyle* style,
                                       System::Array* options)
{
    const int32_t id = GUIUtility::GetControlID(kFocusKeyboard);
    const bool focused = GUIUtility::get_keyboardControl() == id;
    GUIContent* content =
        GUIContent::Temp(focused ? System::String::Concat(text, Input::get_compositionString()) : text);
    const Rect rect = GUILayoutUtility::GetRect(content, style, options);
    // Temp hands out a shared object that still holds the joined string, so the plain text is put
    // back before editing. Otherwise the composition would enter the field's value.
    if (focused)
        content = GUIContent::Temp(text);
    GUI::DoTextField(rect, id, content, multiline, maxLength, style, nullptr, 0);
    // The editor reports its result by changing content, so the returned string is read after the
    // call.
    return content->m_Text;
}

// The gap runs along the direction of the enclosing group: Space(10) records 0 by 10 with a fixed
// height in a vertical group, and 10 by 0 with a fixed width in a horizontal one.
void GUILayout::Space(float pixels)
{
    GUIPass::CheckOnGUI();
    GUIStyle* space = GUILayoutUtility::get_spaceStyle();
    if (GUILayoutUtility::current->topLevel->isVertical)
        GUILayoutUtility::GetRect(0, pixels, space, OneOption(Height(pixels)));
    else
        GUILayoutUtility::GetRect(pixels, 0, space, OneOption(Width(pixels)));
}

void GUILayout::FlexibleSpace()
{
    GUIPass::CheckOnGUI();
    GUILayoutOption* option =
        GUILayoutUtility::current->topLevel->isVertical ? ExpandHeight(true) : ExpandWidth(true);
    // ExpandHeight(true) and ExpandWidth(true) carry a stretch value of 1. Raising it to 10000
    // lets this space far outweigh ordinary stretching neighbours. The value stays a boxed int32,
    // as for any stretch option, and is set before GetRect passes the option on.
    option->value = Script::Box<int32_t>(10000);
    GUILayoutUtility::GetRect(0, 0, GUILayoutUtility::get_spaceStyle(), OneOption(option));
}

void GUILayout::BeginHorizontal(System::Array* options)
{
    BeginHorizontal(GUIContent::get_none(), GUIStyle::get_none(), options);
}

void GUILayout::BeginHorizontal(GUIStyle* style, System::Array* options)
{
    BeginHorizontal(GUIContent::get_none(), style, options);
}

void GUILayout::BeginHorizontal(GUIContent* content, GUIStyle* style, System::Array* options)
{
    GUILayoutGroup* group =
        GUILayoutUtility::BeginLayoutGroup(style, options, Script::TypeOf<GUILayoutGroup>());
    // Set on each event, and before any child is added, because Space and FlexibleSpace read it
    // from topLevel to choose their direction.
    group->isVertical = false;
    // The comparison is by object identity with the shared empty instances. A plain group
    // therefore draws nothing; passing either a style or a content of one's own gives it a
    // background box.
    if (style != GUIStyle::get_none() || content != GUIContent::get_none())
        GUI::Box(group->rect, content, style);
}

void GUILayout::EndHorizontal() { GUILayoutUtility::EndLayoutGroup(); }

void GUILayout::BeginVertical(System::Array* options)
{
    BeginVertical(GUIContent::get_none(), GUIStyle::get_none(), options);
}

void GUILayout::BeginVertical(GUIContent* content, GUIStyle* style, System::Array* options)
{
    GUILayoutGroup* group =
        GUILayoutUtility::BeginLayoutGroup(style, options, Script::TypeOf<GUILayoutGroup>());
    group->isVertical = true;
    // Here the style alone decides: content passed along with the shared empty style is not drawn.
    if (style != GUIStyle::get_none())
        GUI::Box(group->rect, content, style);
}

void GUILayout::EndVertical() { GUILayoutUtility::EndLayoutGroup(); }

void GUILayout::BeginArea(Rect screenRect) { BeginArea(screenRect, GUIContent::get_none(), GUIStyle::get_none()); }

void GUILayout::BeginArea(Rect screenRect, System::String* text, GUIStyle* style)
{
    BeginArea(screenRect, GUIContent::Temp(text), style);
}

// Opens a group at a fixed place on the screen, outside the flow of the groups around it. The
// rectangle is recorded on Layout, and on later events group->rect supplies the laid-out result.
void GUILayout::BeginArea(Rect screenRect, GUIContent* content, GUIStyle* style)
{
    GUIPass::CheckOnGUI();
    GUILayoutGroup* group = GUILayoutUtility::BeginLayoutArea(style, Script::TypeOf<GUILayoutGroup>());
    if (CurrentType() == kEventLayout)
    {
        group->resetCoords = true;
        // Equal minimum and maximum pin the size, since LayoutSingleGroup saves them as its clamp
        // limits before measuring the content.
        group->minWidth = group->maxWidth = screenRect.get_width();
        group->minHeight = group->maxHeight = screenRect.get_height();
        // This sets the top left corner, which LayoutSingleGroup keeps through get_x and get_y.
        // The final width and height come from the limits above.
        group->rect = Rect::MinMaxRect(screenRect.get_xMin(), screenRect.get_yMin(), group->rect.get_xMax(),
                                       group->rect.get_yMax());
    }
    GUI::BeginGroup(group->rect, content, style);
}

void GUILayout::EndArea()
{
    GUIPass::CheckOnGUI();
    if (CurrentType() == kEventUsed)
        return;
    GUILayoutUtility::EndLayoutGroup();
    GUI::EndGroup();
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, System::Array* options)
{
    GUISkin* skin = Skin();
    return BeginScrollView(scrollPosition, false, false, skin->m_horizontalScrollbar, skin->m_verticalScrollbar,
                           skin->m_ScrollView, options);
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar, GUIStyle* background,
                                   System::Array* options)
{
    GUIPass::CheckOnGUI();
    // The options are held back with a null here, because the defaults set below would overwrite
    // them. The cast needs a scroll group at this place in the recorded tree.
    GUIScrollGroup* group = Script::Cast<GUIScrollGroup>(
        GUILayoutUtility::BeginLayoutGroup(background, nullptr, Script::TypeOf<GUIScrollGroup>()));
    if (CurrentType() == kEventLayout)
    {
        group->resetCoords = true;
        group->isVertical = true;
        group->stretchWidth = 1;
        group->stretchHeight = 1;
        group->verticalScrollbar = verticalScrollbar;
        group->horizontalScrollbar = horizontalScrollbar;
        group->needsVerticalScrollbar = alwaysShowVertical;
        group->needsHorizontalScrollbar = alwaysShowHorizontal;
        // Applied after the defaults so that the caller wins: ExpandWidth(false) turns the
        // stretchWidth of 1 set above into 0.
        group->ApplyOptions(options);
    }
    // The view rectangle starts at 0,0 and has the size the layout found for the content. On
    // Layout the group is new and that size is not worked out yet, but the call is still made so
    // that it pairs with the one in EndScrollView.
    return GUI::BeginScrollView(group->rect, scrollPosition, Rect(0, 0, group->clientWidth, group->clientHeight),
                                alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar,
                                background);
}

void GUILayout::EndScrollView(bool handleScrollWheel)
{
    GUILayoutUtility::EndLayoutGroup();
    GUI::EndScrollView(handleScrollWheel);
}

Rect GUILayout::Window(int32_t id, Rect screenRect, GUI::WindowFunction* func, System::String* text,
                       System::Array* options)
{
    return DoWindow(id, screenRect, func, GUIContent::Temp(text), Skin()->m_window, options);
}

// Puts a LayoutedWindow between GUI::Window and the user's function, so that the window's root
// group is prepared before any control runs. The delegate has that object as its target, which is
// how func, style and options reach the later call.
Rect GUILayout::DoWindow(int32_t id, Rect screenRect, GUI::WindowFunction* func, GUIContent* content, GUIStyle* style,
                         System::Array* options)
{
    GUIPass::CheckOnGUI();
    LayoutedWindow* window = Script::New<LayoutedWindow>();
    window->Ctor(func, screenRect, content, options, style);
    // Looked up once and kept. It depends on DoWindow being registered under this name with one
    // parameter in RegisterGUILayoutClasses.
    static const Script::Method* s_DoWindow = Script::FindMethod(Script::ClassOf<LayoutedWindow>(), "DoWindow", 1);
    GUI::WindowFunction* bridge = static_cast<GUI::WindowFunction*>(
        Script::CreateDelegate(Script::ClassOf<GUI::WindowFunction>(), window, s_DoWindow));
    return GUI::Window(id, screenRect, bridge, content, style);
}

GUILayoutOption* GUILayout::Width(float width)
{
    return GUILayoutOption::New(GUILayoutOption::fixedWidth, Script::Box<float>(width));
}

GUILayoutOption* GUILayout::Height(float height)
{
    return GUILayoutOption::New(GUILayoutOption::fixedHeight, Script::Box<float>(height));
}

GUILayoutOption* GUILayout::ExpandWidth(bool expand)
{
    return GUILayoutOption::New(GUILayoutOption::stretchWidth, Script::Box<int32_t>(expand ? 1 : 0));
}

GUILayoutOption* GUILayout::ExpandHeight(bool expand)
{
    return GUILayoutOption::New(GUILayoutOption::stretchHeight, Script::Box<int32_t>(expand ? 1 : 0));
}

// One table: the layout classes and their members, in registration order.
void RegisterGUILayoutClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    // Registered ahead of GUILayoutOption, whose type field uses it. In the same way each base
    // class below comes before the classes that name it with Parent.
    Script::RegisterClass<GUILayoutOption::Type>(image, [](ClassBuilder<GUILayoutOption::Type>& c) {
        c.Name("ZanthEngine", "GUILayoutOption/Type");
    });
    Script::RegisterClass<GUILayoutOption>(image, [](ClassBuilder<GUILayoutOption>& c) {
        c.Name("ZanthEngine", "GUILayoutOption").Sealed();
        ZANTH_FIELD(type);
        ZANTH_FIELD(value);
        ZANTH_METHOD_AS(".ctor", &GUILayoutOption::Ctor);
    });
    Script::RegisterClass<GUILayoutEntry>(image, [](ClassBuilder<GUILayoutEntry>& c) {
        typedef GUILayoutEntry E;
        c.Name("ZanthEngine", "GUILayoutEntry");
        ZANTH_FIELD(minWidth);
        ZANTH_FIELD(maxWidth);
        ZANTH_FIELD(minHeight);
        ZANTH_FIELD(maxHeight);
        ZANTH_FIELD(rect);
        ZANTH_FIELD(stretchWidth);
        ZANTH_FIELD(stretchHeight);
        ZANTH_PRIVATE_FIELD(m_Style);
        c.StaticField("kDummyRect", &E::kDummyRect, Script::kFieldPrivate);
        c.StaticField("indent", &E::indent, Script::kFieldPrivate);
        // The casts choose between overloads that share a name; a bare member address would be
        // ambiguous.
        ZANTH_METHOD_AS(".ctor", static_cast<void (E::*)(float, float, float, float, GUIStyle*)>(&E::Ctor));
        ZANTH_METHOD_AS(".ctor",
                        static_cast<void (E::*)(float, float, float, float, GUIStyle*, System::Array*)>(&E::Ctor));
        ZANTH_METHOD(get_style);
        ZANTH_METHOD(set_style);
        c.Virtual<&E::ToString>("ToString");
        c.Virtual<&E::get_margin>("get_margin");
        c.Virtual<&E::CalcWidth>("CalcWidth");
        c.Virtual<&E::CalcHeight>("CalcHeight");
        c.Virtual<&E::SetHorizontal>("SetHorizontal");
        c.Virtual<&E::SetVertical>("SetVertical");
        c.Virtual<&E::ApplyStyleSettings>("ApplyStyleSettings");
        c.Virtual<&E::ApplyOptions>("ApplyOptions");
    });
    // The list type of the entries field, registered before GUILayoutGroup declares that field.
    Script::RegisterList<GUILayoutEntry*>(Script::GetCorlibImage());
    Script::RegisterClass<GUILayoutGroup>(image, [](ClassBuilder<GUILayoutGroup>& c) {
        c.Name("ZanthEngine", "GUILayoutGroup").Parent<GUILayoutEntry>();
        ZANTH_FIELD(entries);
        ZANTH_FIELD(isVertical);
        ZANTH_FIELD(resetCoords);
        ZANTH_FIELD(spacing);
        ZANTH_FIELD(isWindow);
        ZANTH_FIELD(windowID);
        ZANTH_FIELD(cursor);
        ZANTH_FIELD(stretchableCountX);
        ZANTH_FIELD(stretchableCountY);
        ZANTH_FIELD(userSpecifiedWidth);
        ZANTH_FIELD(userSpecifiedHeight);
        ZANTH_FIELD(childMinWidth);
        ZANTH_FIELD(childMaxWidth);
        ZANTH_FIELD(childMinHeight);
        ZANTH_FIELD(childMaxHeight);
        ZANTH_PRIVATE_FIELD(m_Margin);
        ZANTH_METHOD_AS(".ctor", &GUILayoutGroup::Ctor);
        ZANTH_METHOD(Add);
        ZANTH_METHOD(GetNext);
        ZANTH_METHOD(ResetCursor);
    });
    Script::RegisterClass<GUIScrollGroup>(image, [](ClassBuilder<GUIScrollGroup>& c) {
        c.Name("ZanthEngine", "GUIScrollGroup").Parent<GUILayoutGroup>();
        ZANTH_FIELD(calcMinWidth);
        ZANTH_FIELD(calcMaxWidth);
        ZANTH_FIELD(calcMinHeight);
        ZANTH_FIELD(calcMaxHeight);
        ZANTH_FIELD(clientWidth);
        ZANTH_FIELD(clientHeight);
        ZANTH_FIELD(allowHorizontalScroll);
        ZANTH_FIELD(allowVerticalScroll);
        ZANTH_FIELD(needsHorizontalScrollbar);
        ZANTH_FIELD(needsVerticalScrollbar);
        ZANTH_FIELD(horizontalScrollbar);
        ZANTH_FIELD(verticalScrollbar);
        ZANTH_METHOD_AS(".ctor", &GUIScrollGroup::Ctor);
    });
    Script::RegisterClass<GUIWordWrapSizer>(image, [](ClassBuilder<GUIWordWrapSizer>& c) {
        c.Name("ZanthEngine", "GUIWordWrapSizer").Parent<GUILayoutEntry>().Sealed();
        ZANTH_FIELD(content);
        ZANTH_FIELD(forcedMinHeight);
        ZANTH_FIELD(forcedMaxHeight);
        ZANTH_METHOD_AS(".ctor", &GUIWordWrapSizer::Ctor);
    });
    Script::RegisterClass<LayoutedWindow>(image, [](ClassBuilder<LayoutedWindow>& c) {
        c.Name("ZanthEngine", "LayoutedWindow").Sealed();
        ZANTH_FIELD(func);
        ZANTH_FIELD(screenRect);
        ZANTH_FIELD(options);
        ZANTH_FIELD(style);
        ZANTH_METHOD_AS(".ctor", &LayoutedWindow::Ctor);
        // GUILayout::DoWindow finds this method by name and parameter count, so a change to either
        // has to be made in both places.
        ZANTH_METHOD(DoWindow);
    });
    Script::RegisterClass<GUILayoutUtility::LayoutCache>(image, [](ClassBuilder<GUILayoutUtility::LayoutCache>& c) {
        c.Name("ZanthEngine", "GUILayoutUtility/LayoutCache").Sealed();
        ZANTH_FIELD(topLevel);
        ZANTH_FIELD(layoutGroups);
        ZANTH_FIELD(windows);
        ZANTH_METHOD_AS(".ctor", &GUILayoutUtility::LayoutCache::Ctor);
    });
    // The table type keyed by ID that storedLayouts and storedWindows use, registered before the
    // class that declares those fields.
    Script::RegisterDictionary<int32_t, GUILayoutUtility::LayoutCache*>(Script::GetCorlibImage());
    Script::RegisterClass<GUILayoutUtility>(image, [](ClassBuilder<GUILayoutUtility>& c) {
        typedef GUILayoutUtility U;
        c.Name("ZanthEngine", "GUILayoutUtility");
        c.StaticField("storedLayouts", &U::storedLayouts, Script::kFieldPrivate);
        c.StaticField("storedWindows", &U::storedWindows, Script::kFieldPrivate);
        c.StaticField("current", &U::current, Script::kFieldPrivate);
        c.StaticField("s_SpaceStyle", &U::s_SpaceStyle, Script::kFieldPrivate);
        c.Method<&U::Cctor>(".cctor", Script::kMethodPrivate);
        ZANTH_METHOD(SelectIDList);
        ZANTH_METHOD(Begin);
        ZANTH_METHOD(BeginWindow);
        ZANTH_METHOD(Layout);
        ZANTH_METHOD(LayoutFromEditorWindow);
        ZANTH_METHOD(LayoutFreeGroup);
        ZANTH_METHOD(LayoutSingleGroup);
        ZANTH_METHOD(Internal_GetWindowRect);
        ZANTH_METHOD(Internal_MoveWindow);
        ZANTH_METHOD(CreateGUILayoutGroupInstanceOfType);
        ZANTH_METHOD(BeginLayoutGroup);
        ZANTH_METHOD(EndLayoutGroup);
        ZANTH_METHOD(BeginLayoutArea);
        ZANTH_METHOD(EndGroup);
        ZANTH_METHOD_AS("GetRect", static_cast<Rect (*)(GUIContent*, GUIStyle*, System::Array*)>(&U::GetRect));
        ZANTH_METHOD_AS("GetRect", static_cast<Rect (*)(float, float, GUIStyle*, System::Array*)>(&U::GetRect));
        ZANTH_METHOD_AS("DoGetRect", static_cast<Rect (*)(GUIContent*, GUIStyle*, System::Array*)>(&U::DoGetRect));
        ZANTH_METHOD_AS("DoGetRect",
                        static_cast<Rect (*)(float, float, float, float, GUIStyle*, System::Array*)>(&U::DoGetRect));
        ZANTH_METHOD(get_spaceStyle);
    });
    // The class initialiser makes styles, so it waits for the native calls (the first selection).
    RegisterAddedStatics(Script::ClassOf<GUILayoutUtility>());
    Script::RegisterClass<GUILayout>(image, [](ClassBuilder<GUILayout>& c) {
        typedef GUILayout L;
        typedef System::Array A;
        c.Name("ZanthEngine", "GUILayout");
        ZANTH_METHOD_AS("Label", static_cast<void (*)(Texture*, A*)>(&L::Label));
        ZANTH_METHOD_AS("Label", static_cast<void (*)(System::String*, A*)>(&L::Label));
        ZANTH_METHOD(DoLabel);
        ZANTH_METHOD(Box);
        ZANTH_METHOD(DoBox);
        ZANTH_METHOD(Button);
        ZANTH_METHOD(DoButton);
        ZANTH_METHOD(TextField);
        ZANTH_METHOD(DoTextField);
        ZANTH_METHOD(Space);
        ZANTH_METHOD(FlexibleSpace);
        ZANTH_METHOD_AS("BeginHorizontal", static_cast<void (*)(A*)>(&L::BeginHorizontal));
        ZANTH_METHOD_AS("BeginHorizontal", static_cast<void (*)(GUIStyle*, A*)>(&L::BeginHorizontal));
        ZANTH_METHOD_AS("BeginHorizontal", static_cast<void (*)(GUIContent*, GUIStyle*, A*)>(&L::BeginHorizontal));
        ZANTH_METHOD(EndHorizontal);
        ZANTH_METHOD_AS("BeginVertical", static_cast<void (*)(A*)>(&L::BeginVertical));
        ZANTH_METHOD_AS("BeginVertical", static_cast<void (*)(GUIContent*, GUIStyle*, A*)>(&L::BeginVertical));
        ZANTH_METHOD(EndVertical);
        ZANTH_METHOD_AS("BeginArea", static_cast<void (*)(Rect)>(&L::BeginArea));
        ZANTH_METHOD_AS("BeginArea", static_cast<void (*)(Rect, System::String*, GUIStyle*)>(&L::BeginArea));
        ZANTH_METHOD_AS("BeginArea", static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&L::BeginArea));
        ZANTH_METHOD(EndArea);
        ZANTH_METHOD_AS("BeginScrollView", static_cast<Vector2 (*)(Vector2, A*)>(&L::BeginScrollView));
        ZANTH_METHOD_AS("BeginScrollView",
                        static_cast<Vector2 (*)(Vector2, bool, bool, GUIStyle*, GUIStyle*, GUIStyle*, A*)>(
                            &L::BeginScrollView));
        ZANTH_METHOD_AS("EndScrollView", static_cast<void (*)()>(&L::EndScrollView));
        ZANTH_METHOD_AS("EndScrollView", static_cast<void (*)(bool)>(&L::EndScrollView));
        ZANTH_METHOD(Window);
        ZANTH_METHOD(DoWindow);
        ZANTH_METHOD(Width);
        ZANTH_METHOD(Height);
        ZANTH_METHOD(ExpandWidth);
        ZANTH_METHOD(ExpandHeight);
    });
}
} // namespace ZanthEngine
