/*
 * Implements the native side of the managed immediate-mode GUI classes and registers each function
 * under its managed name. Managed objects hold a pointer to a native record: the Init functions
 * allocate it, Cleanup frees it, and the accessors reach it through RecordOf, which raises on
 * null. Other calls receive a raw style pointer and check it through StyleAt. Drawing, layout and
 * input calls work on one shared GUI state and its current event, so that event must be set before
 * controls run. DoNativeButton holds the button logic and is also callable from native code.
 */
#include "Runtime/IMGUI/GUIBindings.h"

#include <cstring>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Utilities/Preferences.h"
#include "Runtime/IMGUI/GUIClipDrawing.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// How every managed object reaches the bindings; the pointer says nothing of the object's class,
// so each function trusts its registration to pass the right kind.
typedef System::Object* Ref;

// The hint each native button passes to GetControlID.
const int kButtonHint = 2001146706;
// The class that SetFont and SetDefaultFont demand of an object before they store its instance ID.
const int kFontClassID = 128;

// The native record of a managed handle (m_Ptr, the first field after the one-word object header);
// "GetRef" for a null object or record.
template<class T>
T*& RecordField(Ref self)
{
    // Returns the slot itself by reference, so Init and Cleanup can write it. Neither self nor T
    // is checked here: self must be non-null, and T must be the type that was allocated for this
    // managed class.
    return *reinterpret_cast<T**>(reinterpret_cast<char*>(self) + sizeof(void*));
}

// Used wherever a record is read or written. Cleanup nulls the slot, so use after Cleanup raises a
// managed exception instead of touching freed memory. The last line dereferences at once and
// therefore relies on the raise not returning.
template<class T>
T& RecordOf(Ref self)
{
    if (self == nullptr || RecordField<T>(self) == nullptr)
        RaiseNullReferenceException("GetRef");
    return *RecordField<T>(self);
}

// The counterpart of RecordOf for calls that pass the style record's address instead of the
// managed object. Null is the one bad value it can detect; a stale pointer passes.
GUIStyle& StyleAt(void* pointer)
{
    if (pointer == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<GUIStyle*>(pointer);
}

GUIState& State() { return GetGUIState(); }

// Gives 0 when there is no native object or it is of another class, so a wrong argument is stored
// as no object and raises nothing. Derived classes are accepted.
int InstanceIDOfClass(Ref object, int classID)
{
    Object* native = static_cast<Object*>(ScriptingObjectGetCachedPtr(object));
    return native != nullptr && Object::IsDerivedFrom(native->GetClassID(), classID) ? native->GetInstanceID() : 0;
}

// The reverse direction: an ID whose object cannot be found becomes a managed null.
Ref WrapperOf(int instanceID)
{
    Object* native = InstanceIDToObject(instanceID);
    return native != nullptr ? ObjectToScriptingObject(native) : nullptr;
}

// ----- GUI --------------------------------------------------------------------------------------------

void GUI_SetBackgroundColor(ColorRGBAf& color) { State().backgroundColor = color; }
void GUI_SetContentColor(ColorRGBAf& color) { State().contentColor = color; }
// The same flag that DoNativeButton sets on a click, so managed code can clear it, run some
// controls and read whether one of them changed.
void GUI_SetChanged(bool changed) { State().changed = changed ? 1 : 0; }
bool GUI_GetChanged() { return State().changed != 0; }
bool GUI_GetEnabled() { return State().enabled != 0; }
void GUI_SetTooltip(System::String*) {}
bool GUI_GetUsePageScrollbars() { return true; }
void GUI_RepaintEditorWindow() {}

void GUI_DoLabel(Rectf& position, Ref content, void* style)
{
    // A label takes no control ID, so adding one does not shift the IDs of other controls. The
    // style is looked up only during repaint; a null style therefore goes unnoticed in other
    // events.
    GUIState& state = State();
    GUIContent& native = ManagedGUIContentToTempNative(content);
    if (state.GetEvent().type == kEventRepaint)
        DrawGUIStyle(StyleAt(style), state, position, native, false, false, false, false);
}

bool GUI_DoButton(Rectf& position, Ref content, void* style)
{
    // The converted content is used within this call and not kept.
    return DoNativeButton(position, ManagedGUIContentToTempNative(content), style);
}

Rectf GUI_DoWindow(int32_t id, Rectf& rect, Ref function, Ref title, Ref style, Ref skin, bool forceRect)
{
    // The rectangle returned is the one the window code settles on, which managed code must take
    // over in place of the one it passed.
    return GUIWindowState::DoWindow(State(), id, rect, function, ManagedGUIContentToTempNative(title), style, skin,
                                    forceRect);
}

Rectf GUILayoutUtility_GetWindowRect(int32_t id) { return GUIWindowState::GetWindowRect(State(), id); }
void GUILayoutUtility_MoveWindow(int32_t id, Rectf& rect) { GUIWindowState::MoveWindow(State(), id, rect); }

// ----- GUIUtility -------------------------------------------------------------------------------------

int32_t GUIUtility_GetControlID(int32_t hint, int32_t focus) { return State().GetControlID(hint, focus); }
// The rectangle plays no part in the ID; hint and focus are handled as in GUIUtility_GetControlID.
int32_t GUIUtility_GetNextControlID2(int32_t hint, int32_t focus, Rectf&) { return State().GetControlID(hint, focus); }
// The hot control is kept in the GUI control state, while the keyboard control is a field of the
// GUI state itself.
int32_t GUIUtility_GetHotControl() { return GetGUIControlState().hotControl; }
void GUIUtility_SetHotControl(int32_t id) { GetGUIControlState().hotControl = id; }
int32_t GUIUtility_GetKeyboardControl() { return State().keyboardControl; }
void GUIUtility_SetKeyboardControl(int32_t id) { State().keyboardControl = id; }
System::String* GUIUtility_GetSystemCopyBuffer() { return ScriptingStringNew(GetCopyBuffer().c_str()); }
void GUIUtility_SetSystemCopyBuffer(System::String* text) { SetCopyBuffer(ScriptingStringToUTF8(text).c_str()); }
// The skin argument is ignored; the lookup is made with 0 whatever the caller passes.
Ref GUIUtility_GetDefaultSkin(int32_t) { return GetDefaultSkin(0); }
void GUIUtility_ExitGUI() {}
int32_t GUIUtility_GetGUIDepth() { return State().onGUIDepth; }
bool GUIUtility_GetMouseUsed() { return State().mouseUsed != 0; }
void GUIUtility_SetMouseUsed(bool used) { State().mouseUsed = used ? 1 : 0; }

// ----- GUIClip ----------------------------------------------------------------------------------------

void GUIClip_Push(Rectf& rect, Vector2f& scroll, Vector2f& renderOffset, bool resetOffset)
{
    // All three clip calls hand the current event to the clip together with the change, so they
    // need a current event. Each Push needs its own Pop, or later controls run under the wrong
    // clip.
    GUIState& state = State();
    state.clip.Push(state.GetEvent(), rect, scroll, renderOffset, resetOffset);
}

void GUIClip_Pop()
{
    GUIState& state = State();
    state.clip.Pop(state.GetEvent());
}

void GUIClip_SetMatrix(Matrix4x4f& matrix)
{
    GUIState& state = State();
    state.clip.SetMatrix(state.GetEvent(), matrix);
}

// ----- GUIStyleState ----------------------------------------------------------------------------------

void GUIStyleState_Init(Ref self)
{
    // Init overwrites the slot without freeing what it held, so it must run once per object,
    // before any accessor. The allocation label has to match the one in Cleanup.
    RaiseIfNull(self);
    RecordField<GUIStyleState>(self) = ZANTH_NEW(GUIStyleState, kMemScriptingNativeRuntime)();
}

void GUIStyleState_Cleanup(Ref self)
{
    // Only records allocated by Init may be freed here. A pointer from GUIStyle_GetStyleStatePtr
    // lies inside a style's own array and is not a separate allocation.
    if (self == nullptr || RecordField<GUIStyleState>(self) == nullptr)
        return;
    ZANTH_DELETE(RecordField<GUIStyleState>(self), kMemScriptingNativeRuntime);
    // Clearing the slot makes a second Cleanup a no-op and lets RecordOf catch later use.
    RecordField<GUIStyleState>(self) = nullptr;
}

// Only a two-dimensional texture: a cube map is a Texture2D in the class tree, but no background.
void GUIStyleState_SetBackground(Ref self, Ref texture)
{
    Texture2D* native = ObjectCast<Texture2D>(static_cast<Object*>(ScriptingObjectGetCachedPtr(texture)));
    // Any other object stores 0, which removes the background without raising; only a null self or
    // record raises.
    RecordOf<GUIStyleState>(self).background =
        native != nullptr && native->GetDimension() == kTexDim2D ? native->GetInstanceID() : 0;
}

// The texture is stored by ID, so once its object can no longer be found the getter yields null
// and not a dangling pointer.
Ref GUIStyleState_GetBackground(Ref self) { return WrapperOf(RecordOf<GUIStyleState>(self).background); }
void GUIStyleState_SetTextColor(Ref self, ColorRGBAf& color) { RecordOf<GUIStyleState>(self).textColor = color; }

// ----- RectOffset -------------------------------------------------------------------------------------

void RectOffset_Init(Ref self)
{
    // As with style states, this record belongs to the managed object, and RectOffset_Cleanup has
    // to free it.
    RaiseIfNull(self);
    RecordField<RectOffset>(self) = ZANTH_NEW(RectOffset, kMemScriptingNativeRuntime)();
}

void RectOffset_Cleanup(Ref self)
{
    // A pointer from GUIStyle_GetRectOffsetPtr must not be freed here, since it addresses a member
    // of the style.
    if (self == nullptr || RecordField<RectOffset>(self) == nullptr)
        return;
    ZANTH_DELETE(RecordField<RectOffset>(self), kMemScriptingNativeRuntime);
    RecordField<RectOffset>(self) = nullptr;
}

// Builds one getter and setter pair per side. The side's name is pasted into the function names,
// so the registration table refers to RectOffset_get_left and its siblings, which appear nowhere
// else in full.
#define ZANTH_OFFSET_FIELD(name)                                                                      \
    int32_t RectOffset_get_##name(Ref self) { return RecordOf<RectOffset>(self).name; }                \
    void RectOffset_set_##name(Ref self, int32_t value) { RecordOf<RectOffset>(self).name = value; }
ZANTH_OFFSET_FIELD(left)
ZANTH_OFFSET_FIELD(right)
ZANTH_OFFSET_FIELD(top)
ZANTH_OFFSET_FIELD(bottom)
#undef ZANTH_OFFSET_FIELD

int32_t RectOffset_GetHorizontal(Ref self)
{
    const RectOffset& o = RecordOf<RectOffset>(self);
    return o.left + o.right;
}

int32_t RectOffset_GetVertical(Ref self)
{
    const RectOffset& o = RecordOf<RectOffset>(self);
    return o.top + o.bottom;
}

Rectf RectOffset_Add(Ref self, Rectf& r)
{
    // Grows the rectangle outwards on each side. With left 2, right 3, top 4 and bottom 5, the
    // rectangle (10, 10, 100, 20) becomes (8, 6, 105, 29).
    const RectOffset& o = RecordOf<RectOffset>(self);
    return Rectf(r.x - float(o.left), r.y - float(o.top), r.width + float(o.left + o.right),
                 r.height + float(o.top + o.bottom));
}

Rectf RectOffset_Remove(Ref self, Rectf& r)
{
    // Undoes RectOffset_Add: with the same offsets (8, 6, 105, 29) shrinks back to (10, 10, 100,
    // 20). Sizes are not clamped, so a width of 4 less offsets of 2 and 3 gives -1.
    const RectOffset& o = RecordOf<RectOffset>(self);
    return Rectf(r.x + float(o.left), r.y + float(o.top), r.width - float(o.left + o.right),
                 r.height - float(o.top + o.bottom));
}

// ----- GUIStyle ---------------------------------------------------------------------------------------

void GUIStyle_Init(Ref self)
{
    // The style record contains its eight states and four offsets by value, so this one allocation
    // covers them all.
    RaiseIfNull(self);
    RecordField<GUIStyle>(self) = ZANTH_NEW(GUIStyle, kMemScriptingNativeRuntime)();
}

void GUIStyle_Cleanup(Ref self)
{
    if (self == nullptr || RecordField<GUIStyle>(self) == nullptr)
        return;
    // This also ends the life of every state and offset inside the style, so pointers handed out
    // by GetStyleStatePtr and GetRectOffsetPtr must not be used afterwards.
    ZANTH_DELETE(RecordField<GUIStyle>(self), kMemScriptingNativeRuntime);
    RecordField<GUIStyle>(self) = nullptr;
}

System::String* GUIStyle_GetName(Ref self) { return ScriptingStringNew(RecordOf<GUIStyle>(self).name.c_str()); }
void GUIStyle_SetName(Ref self, System::String* name) { RecordOf<GUIStyle>(self).name = ScriptingStringToUTF8(name); }
// Indices are the managed side's: 0 to 7 and 0 to 3.
void* GUIStyle_GetStyleStatePtr(Ref self, int32_t index) { return &RecordOf<GUIStyle>(self).states[index]; }

// Index 0 is border, 1 margin, 2 padding and 3 overflow; managed code uses the same numbering, so
// the order is fixed. The mask keeps any index inside the array: 5 selects margin and -1 selects
// overflow.
RectOffset& OffsetAt(GUIStyle& style, int index)
{
    RectOffset* offsets[4] = {&style.border, &style.margin, &style.padding, &style.overflow};
    return *offsets[index & 3];
}

// The address points into the style, so writes through it change the style directly, and it is
// valid only while the style lives.
void* GUIStyle_GetRectOffsetPtr(Ref self, int32_t index) { return &OffsetAt(RecordOf<GUIStyle>(self), index); }

void GUIStyle_AssignRectOffset(Ref self, int32_t index, void* source)
{
    // The source is copied by value: later changes to it do not reach the style, and the style
    // never owns or frees it.
    if (source == nullptr)
        RaiseNullReferenceException("GetRef");
    OffsetAt(RecordOf<GUIStyle>(self), index) = *static_cast<RectOffset*>(source);
}

int32_t GUIStyle_GetImagePosition(Ref self) { return RecordOf<GUIStyle>(self).imagePosition; }
void GUIStyle_SetAlignment(Ref self, int32_t value) { RecordOf<GUIStyle>(self).alignment = value; }
// Flags are held as numbers in the record. Setters write exactly 0 or 1, and getters treat any
// nonzero value as true.
bool GUIStyle_GetWordWrap(Ref self) { return RecordOf<GUIStyle>(self).wordWrap != 0; }
void GUIStyle_SetWordWrap(Ref self, bool value) { RecordOf<GUIStyle>(self).wordWrap = value ? 1 : 0; }
void GUIStyle_SetContentOffset(Ref self, Vector2f& value) { RecordOf<GUIStyle>(self).contentOffset = value; }
float GUIStyle_GetFixedWidth(Ref self) { return RecordOf<GUIStyle>(self).fixedWidth; }
float GUIStyle_GetFixedHeight(Ref self) { return RecordOf<GUIStyle>(self).fixedHeight; }
void GUIStyle_SetFixedHeight(Ref self, float value) { RecordOf<GUIStyle>(self).fixedHeight = value; }
bool GUIStyle_GetStretchWidth(Ref self) { return RecordOf<GUIStyle>(self).stretchWidth != 0; }
void GUIStyle_SetStretchWidth(Ref self, bool value) { RecordOf<GUIStyle>(self).stretchWidth = value ? 1 : 0; }
bool GUIStyle_GetStretchHeight(Ref self) { return RecordOf<GUIStyle>(self).stretchHeight != 0; }
void GUIStyle_SetStretchHeight(Ref self, bool value) { RecordOf<GUIStyle>(self).stretchHeight = value ? 1 : 0; }
void GUIStyle_SetFontSize(Ref self, int32_t value) { RecordOf<GUIStyle>(self).fontSize = value; }
void GUIStyle_SetFontStyle(Ref self, int32_t value) { RecordOf<GUIStyle>(self).fontStyle = value; }
// An object that is not a font stores 0, so the style ends up with no font of its own and nothing
// is raised.
void GUIStyle_SetFont(Ref self, Ref font) { RecordOf<GUIStyle>(self).font = InstanceIDOfClass(font, kFontClassID); }
Ref GUIStyle_GetFont(Ref self) { return WrapperOf(RecordOf<GUIStyle>(self).font); }
float GUIStyle_GetLineHeight(void* style) { return GetGUIStyleLineHeight(StyleAt(style)); }

void GUIStyle_Draw(Ref content, GUIStyleDrawArguments& arguments)
{
    // The style address, the rectangle and the four flags arrive packed in one structure. The
    // caller decides the look through the flags, and the event type is not tested here.
    GUIContent& native = ManagedGUIContentToTempNative(content);
    DrawGUIStyle(StyleAt(arguments.target), State(), arguments.position, native, arguments.isHover != 0,
                 arguments.isActive != 0, arguments.on != 0, arguments.hasKeyboardFocus != 0);
}

void GUIStyle_Draw2(void* style, Rectf& position, Ref content, int32_t controlID, bool on)
{
    // Unlike GUIStyle_Draw, this passes a control ID in place of the hover, active and focus
    // flags. Repainting a native button takes the same route.
    DrawGUIStyleForControl(StyleAt(style), State(), position, ManagedGUIContentToTempNative(content), controlID, on);
}

void GUIStyle_SetDefaultFont(Ref font) { SetGUIStyleDefaultFont(InstanceIDOfClass(font, kFontClassID)); }

void GUIStyle_GetCursorPixelPosition(void* style, Rectf& position, Ref content, int32_t index, Vector2f& result)
{
    // The position comes back through the reference parameter, since the binding itself returns
    // nothing.
    result = GetGUIStyleCursorPixelPosition(StyleAt(style), State(), position, ManagedGUIContentToTempNative(content),
                                            index);
}

void GUIStyle_CalcSize(void* style, Ref content, Vector2f& result)
{
    result = CalcGUIStyleSize(StyleAt(style), State(), ManagedGUIContentToTempNative(content));
}

float GUIStyle_CalcHeight(void* style, Ref content, float width)
{
    // The height depends on the width given, whereas GUIStyle_CalcSize takes no width.
    return CalcGUIStyleHeight(StyleAt(style), State(), ManagedGUIContentToTempNative(content), width);
}

void GUIStyle_CalcMinMaxWidth(void* style, Ref content, float& minWidth, float& maxWidth)
{
    CalcGUIStyleMinMaxWidth(StyleAt(style), State(), ManagedGUIContentToTempNative(content), minWidth, maxWidth);
}

// ----- Event ------------------------------------------------------------------------------------------

InputEvent& EventOf(Ref self) { return RecordOf<InputEvent>(self); }

void Event_Init(Ref self)
{
    // Creates a record owned by the managed event, which Event_Cleanup must free.
    RaiseIfNull(self);
    RecordField<InputEvent>(self) = ZANTH_NEW(InputEvent, kMemScriptingNativeRuntime)();
}

void Event_Cleanup(Ref self)
{
    if (self == nullptr || RecordField<InputEvent>(self) == nullptr)
        return;
    // The pointer is kept for comparison with the state's current event before the record is
    // freed. GetGUIStatePtr is used rather than State() because its result may be null, so an
    // event can also be cleaned up when there is no GUI state.
    InputEvent* event = RecordField<InputEvent>(self);
    // The GUI state must not keep pointing at a freed record.
    if (GUIState* state = GetGUIStatePtr(); state != nullptr && state->currentEvent == event)
        state->SetCurrentEvent(nullptr);
    ZANTH_DELETE(event, kMemScriptingNativeRuntime);
    RecordField<InputEvent>(self) = nullptr;
}

// The stored type as it stands. The two functions below instead ask the GUI state, one for the GUI
// as a whole and one for a given control, so their answers can differ from this one.
int32_t Event_GetRawType(Ref self) { return EventOf(self).type; }
int32_t Event_GetType(Ref self) { return GetEventTypeForGUI(State(), EventOf(self)); }
int32_t Event_GetTypeForControl(Ref self, int32_t id) { return GetEventTypeForControl(State(), EventOf(self), id); }

void Event_GetMousePosition(Ref self, Vector2f& value)
{
    const InputEvent& event = EventOf(self);
    value = Vector2f(event.mousePosition[0], event.mousePosition[1]);
}

void Event_GetMouseDelta(Ref self, Vector2f& value)
{
    const InputEvent& event = EventOf(self);
    value = Vector2f(event.delta[0], event.delta[1]);
}

int32_t Event_GetModifiers(Ref self) { return EventOf(self).modifiers; }
uint16_t Event_GetCharacter(Ref self) { return EventOf(self).character; }
uint16_t Event_GetKeyCode(Ref self) { return EventOf(self).keyCode; }

System::String* Event_GetCommandName(Ref self)
{
    // A missing command name reaches managed code as an empty string, never as null.
    const InputEvent& event = EventOf(self);
    return ScriptingStringNew(event.commandName != nullptr ? event.commandName : "");
}

// Marks the record itself, so later controls in the same pass no longer see the original type.
// DoNativeButton consumes events in the same way.
void Event_Use(Ref self) { EventOf(self).type = kEventUsed; }
// The state refers to the event by pointer, so the record must stay alive while it is current;
// Event_Cleanup resets the state for this reason.
void Event_SetNativeEvent(void* pointer) { State().SetCurrentEvent(static_cast<InputEvent*>(pointer)); }

bool Event_PopEvent(Ref outEvent)
{
    // The target is resolved first, so a null outEvent raises before the manager is asked for an
    // event. The result tells whether there was one.
    InputEvent& target = EventOf(outEvent);
    return GetGUIManager().GetNextEvent(target);
}
} // namespace

// Runs one button for the current event and returns true only on the event that completes a click:
// a release inside after a press inside, or a space while the button has keyboard focus. What must
// last between events is the hot control, which links the release to its press.
bool DoNativeButton(const Rectf& position, GUIContent& content, void* style)
{
    GUIState& state = State();
    // Taken on every call, whatever the event, so that the controls ask for IDs in the same order
    // in each pass. Skipping it for some events could give the release a different ID from the
    // press.
    const int id = state.GetControlID(kButtonHint, kFocusNative);
    InputEvent& event = state.GetEvent();
    GUIControlState& control = *state.controlState;
    const bool inside = position.Contains(event.mousePosition[0], event.mousePosition[1]);
    // The type is asked for this control's ID rather than read from the event, so the GUI state
    // can decide what this button gets to see.
    switch (GetEventTypeForControl(state, event, id))
    {
    case kEventMouseDown:
        if (inside)
        {
            // A press only claims the hot control; the click waits for the release. Consuming the
            // event stops an overlapping button that runs later from claiming the same press.
            control.hotControl = id;
            event.type = kEventUsed;
        }
        return false;
    case kEventMouseUp:
        // A release counts only for the button that took the press, even if the pointer is now
        // over another one.
        if (control.hotControl != id)
            return false;
        // Cleared before the inside test, because a release outside must also end the hold. For a
        // button at (0, 0, 40, 16), a press at (5, 5) and a release at (50, 5) consumes the event
        // and frees the hot control but returns false.
        control.hotControl = 0;
        event.type = kEventUsed;
        if (!inside)
            return false;
        // Lets managed code notice the click through GUI_GetChanged as well as through the return
        // value.
        state.changed = 1;
        return true;
    case kEventMouseDrag:
        // While this button is held, drags are consumed wherever the pointer is, so controls that
        // run later do not react to them.
        if (control.hotControl == id)
            event.type = kEventUsed;
        return false;
    case kEventKeyDown:
        // Character 32 is the space. Pressing the button with the mouse does not give it keyboard
        // control; that has to be set elsewhere.
        if (event.character == 32 && state.keyboardControl == id)
        {
            event.type = kEventUsed;
            state.changed = 1;
            return true;
        }
        return false;
    case kEventRepaint:
        // The only case that uses the style and the content, so a null style raises during repaint
        // and not while input is handled. The last argument is the on state, which a plain button
        // does not have.
        DrawGUIStyleForControl(StyleAt(style), state, position, content, id, false);
        return false;
    default:
        return false;
    }
}

// One table: the immediate-mode GUI's internal calls, in registration order.
void RegisterGUIBindings()
{
    // Each string must match the managed declaration exactly, and each function's parameters must
    // match it too, because the name carries no signature. Names with INTERNAL_CALL_ or
    // INTERNAL_set_ belong to functions that take structures by reference.
    RegisterInternalCall("ZanthEngine.GUI::INTERNAL_set_backgroundColor", &GUI_SetBackgroundColor);
    RegisterInternalCall("ZanthEngine.GUI::INTERNAL_set_contentColor", &GUI_SetContentColor);
    RegisterInternalCall("ZanthEngine.GUI::set_changed", &GUI_SetChanged);
    RegisterInternalCall("ZanthEngine.GUI::get_changed", &GUI_GetChanged);
    RegisterInternalCall("ZanthEngine.GUI::get_enabled", &GUI_GetEnabled);
    RegisterInternalCall("ZanthEngine.GUI::Internal_SetTooltip", &GUI_SetTooltip);
    RegisterInternalCall("ZanthEngine.GUI::INTERNAL_CALL_DoLabel", &GUI_DoLabel);
    RegisterInternalCall("ZanthEngine.GUI::INTERNAL_CALL_DoButton", &GUI_DoButton);
    RegisterInternalCall("ZanthEngine.GUI::get_usePageScrollbars", &GUI_GetUsePageScrollbars);
    RegisterInternalCall("ZanthEngine.GUI::InternalRepaintEditorWindow", &GUI_RepaintEditorWindow);
    RegisterInternalCall("ZanthEngine.GUI::INTERNAL_CALL_DoWindow", &GUI_DoWindow);

    RegisterInternalCall("ZanthEngine.GUILayoutUtility::Internal_GetWindowRect", &GUILayoutUtility_GetWindowRect);
    RegisterInternalCall("ZanthEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow", &GUILayoutUtility_MoveWindow);

    RegisterInternalCall("ZanthEngine.GUIUtility::GetControlID", &GUIUtility_GetControlID);
    RegisterInternalCall("ZanthEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2", &GUIUtility_GetNextControlID2);
    RegisterInternalCall("ZanthEngine.GUIUtility::Internal_GetHotControl", &GUIUtility_GetHotControl);
    RegisterInternalCall("ZanthEngine.GUIUtility::Internal_SetHotControl", &GUIUtility_SetHotControl);
    RegisterInternalCall("ZanthEngine.GUIUtility::get_keyboardControl", &GUIUtility_GetKeyboardControl);
    RegisterInternalCall("ZanthEngine.GUIUtility::set_keyboardControl", &GUIUtility_SetKeyboardControl);
    RegisterInternalCall("ZanthEngine.GUIUtility::get_systemCopyBuffer", &GUIUtility_GetSystemCopyBuffer);
    RegisterInternalCall("ZanthEngine.GUIUtility::set_systemCopyBuffer", &GUIUtility_SetSystemCopyBuffer);
    RegisterInternalCall("ZanthEngine.GUIUtility::Internal_GetDefaultSkin", &GUIUtility_GetDefaultSkin);
    RegisterInternalCall("ZanthEngine.GUIUtility::Internal_ExitGUI", &GUIUtility_ExitGUI);
    RegisterInternalCall("ZanthEngine.GUIUtility::Internal_GetGUIDepth", &GUIUtility_GetGUIDepth);
    RegisterInternalCall("ZanthEngine.GUIUtility::get_mouseUsed", &GUIUtility_GetMouseUsed);
    RegisterInternalCall("ZanthEngine.GUIUtility::set_mouseUsed", &GUIUtility_SetMouseUsed);

    RegisterInternalCall("ZanthEngine.GUIClip::INTERNAL_CALL_Push", &GUIClip_Push);
    RegisterInternalCall("ZanthEngine.GUIClip::Pop", &GUIClip_Pop);
    RegisterInternalCall("ZanthEngine.GUIClip::INTERNAL_CALL_SetMatrix", &GUIClip_SetMatrix);

    RegisterInternalCall("ZanthEngine.GUIStyleState::Init", &GUIStyleState_Init);
    RegisterInternalCall("ZanthEngine.GUIStyleState::Cleanup", &GUIStyleState_Cleanup);
    RegisterInternalCall("ZanthEngine.GUIStyleState::SetBackgroundInternal", &GUIStyleState_SetBackground);
    RegisterInternalCall("ZanthEngine.GUIStyleState::GetBackgroundInternal", &GUIStyleState_GetBackground);
    RegisterInternalCall("ZanthEngine.GUIStyleState::INTERNAL_set_textColor", &GUIStyleState_SetTextColor);

    RegisterInternalCall("ZanthEngine.RectOffset::Init", &RectOffset_Init);
    RegisterInternalCall("ZanthEngine.RectOffset::Cleanup", &RectOffset_Cleanup);
    // The eight accessors from here on are the ones generated by ZANTH_OFFSET_FIELD.
    RegisterInternalCall("ZanthEngine.RectOffset::get_left", &RectOffset_get_left);
    RegisterInternalCall("ZanthEngine.RectOffset::set_left", &RectOffset_set_left);
    RegisterInternalCall("ZanthEngine.RectOffset::get_right", &RectOffset_get_right);
    RegisterInternalCall("ZanthEngine.RectOffset::set_right", &RectOffset_set_right);
    RegisterInternalCall("ZanthEngine.RectOffset::get_top", &RectOffset_get_top);
    RegisterInternalCall("ZanthEngine.RectOffset::set_top", &RectOffset_set_top);
    RegisterInternalCall("ZanthEngine.RectOffset::get_bottom", &RectOffset_get_bottom);
    RegisterInternalCall("ZanthEngine.RectOffset::set_bottom", &RectOffset_set_bottom);
    RegisterInternalCall("ZanthEngine.RectOffset::get_horizontal", &RectOffset_GetHorizontal);
    RegisterInternalCall("ZanthEngine.RectOffset::get_vertical", &RectOffset_GetVertical);
    RegisterInternalCall("ZanthEngine.RectOffset::INTERNAL_CALL_Add", &RectOffset_Add);
    RegisterInternalCall("ZanthEngine.RectOffset::INTERNAL_CALL_Remove", &RectOffset_Remove);

    RegisterInternalCall("ZanthEngine.GUIStyle::Init", &GUIStyle_Init);
    RegisterInternalCall("ZanthEngine.GUIStyle::Cleanup", &GUIStyle_Cleanup);
    RegisterInternalCall("ZanthEngine.GUIStyle::get_name", &GUIStyle_GetName);
    RegisterInternalCall("ZanthEngine.GUIStyle::set_name", &GUIStyle_SetName);
    RegisterInternalCall("ZanthEngine.GUIStyle::GetStyleStatePtr", &GUIStyle_GetStyleStatePtr);
    RegisterInternalCall("ZanthEngine.GUIStyle::GetRectOffsetPtr", &GUIStyle_GetRectOffsetPtr);
    RegisterInternalCall("ZanthEngine.GUIStyle::AssignRectOffset", &GUIStyle_AssignRectOffset);
    RegisterInternalCall("ZanthEngine.GUIStyle::get_imagePosition", &GUIStyle_GetImagePosition);
    RegisterInternalCall("ZanthEngine.GUIStyle::set_alignment", &GUIStyle_SetAlignment);
    RegisterInternalCall("ZanthEngine.GUIStyle::get_wordWrap", &GUIStyle_GetWordWrap);
    RegisterInternalCall("ZanthEngine.GUIStyle::set_wordWrap", &GUIStyle_SetWordWrap);
    RegisterInternalCall("ZanthEngine.GUIStyle::INTERNAL_set_contentOffset", &GUIStyle_SetContentOffset);
    RegisterInternalCall("ZanthEngine.GUIStyle::get_fixedWidth", &GUIStyle_GetFixedWidth);
    RegisterInternalCall("ZanthEngine.GUIStyle::get_fixedHeight", &GUIStyle_GetFixedHeight);
    RegisterInternalCall("ZanthEngine.GUIStyle::set_fixedHeight", &GUIStyle_SetFixedHeight);
    RegisterInternalCall("ZanthEngine.GUIStyle::get_stretchWidth", &GUIStyle_GetStretchWidth);
    RegisterInternalCall("ZanthEngine.GUIStyle::set_stretchWidth", &GUIStyle_SetStretchWidth);
    RegisterInternalCall("ZanthEngine.GUIStyle::get_stretchHeight", &GUIStyle_GetStretchHeight);
    RegisterInternalCall("ZanthEngine.GUIStyle::set_stretchHeight", &GUIStyle_SetStretchHeight);
    RegisterInternalCall("ZanthEngine.GUIStyle::set_fontSize", &GUIStyle_SetFontSize);
    RegisterInternalCall("ZanthEngine.GUIStyle::set_fontStyle", &GUIStyle_SetFontStyle);
    RegisterInternalCall("ZanthEngine.GUIStyle::SetFontInternal", &GUIStyle_SetFont);
    RegisterInternalCall("ZanthEngine.GUIStyle::GetFontInternal", &GUIStyle_GetFont);
    // From this entry on, the calls that need a style receive its record address and check it with
    // StyleAt, while the entries above take the managed object.
    RegisterInternalCall("ZanthEngine.GUIStyle::Internal_GetLineHeight", &GUIStyle_GetLineHeight);
    RegisterInternalCall("ZanthEngine.GUIStyle::Internal_Draw", &GUIStyle_Draw);
    RegisterInternalCall("ZanthEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", &GUIStyle_Draw2);
    RegisterInternalCall("ZanthEngine.GUIStyle::SetDefaultFont", &GUIStyle_SetDefaultFont);
    RegisterInternalCall("ZanthEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition",
                         &GUIStyle_GetCursorPixelPosition);
    RegisterInternalCall("ZanthEngine.GUIStyle::Internal_CalcSize", &GUIStyle_CalcSize);
    RegisterInternalCall("ZanthEngine.GUIStyle::Internal_CalcHeight", &GUIStyle_CalcHeight);
    RegisterInternalCall("ZanthEngine.GUIStyle::Internal_CalcMinMaxWidth", &GUIStyle_CalcMinMaxWidth);

    RegisterInternalCall("ZanthEngine.Event::Init", &Event_Init);
    RegisterInternalCall("ZanthEngine.Event::Cleanup", &Event_Cleanup);
    RegisterInternalCall("ZanthEngine.Event::get_rawType", &Event_GetRawType);
    RegisterInternalCall("ZanthEngine.Event::get_type", &Event_GetType);
    RegisterInternalCall("ZanthEngine.Event::GetTypeForControl", &Event_GetTypeForControl);
    // Position and delta are written through a reference parameter, unlike the plain numbers
    // below, which are returned.
    RegisterInternalCall("ZanthEngine.Event::Internal_GetMousePosition", &Event_GetMousePosition);
    RegisterInternalCall("ZanthEngine.Event::Internal_GetMouseDelta", &Event_GetMouseDelta);
    RegisterInternalCall("ZanthEngine.Event::get_modifiers", &Event_GetModifiers);
    RegisterInternalCall("ZanthEngine.Event::get_character", &Event_GetCharacter);
    RegisterInternalCall("ZanthEngine.Event::get_keyCode", &Event_GetKeyCode);
    RegisterInternalCall("ZanthEngine.Event::get_commandName", &Event_GetCommandName);
    RegisterInternalCall("ZanthEngine.Event::Use", &Event_Use);
    RegisterInternalCall("ZanthEngine.Event::Internal_SetNativeEvent", &Event_SetNativeEvent);
    RegisterInternalCall("ZanthEngine.Event::PopEvent", &Event_PopEvent);
}
