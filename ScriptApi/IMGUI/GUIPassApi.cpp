/*
 * Holds the current GUI event and brackets each GUI pass with per-pass setup and teardown. The
 * managed current event and the native event pointer are always changed together, with a lazily
 * created master event as the fallback. BeginGUI saves the instance id that EndGUI later uses to
 * select the same layout list again. A pass ends through EndGUI or through EndGUIFromException,
 * and both leave the native pass with Internal_ExitGUI. The registration at the end adds these
 * functions to the script classes by name.
 */
#include "ScriptApi/IMGUI/GUIPassApi.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/IMGUI/GUIStyleApi.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/IMGUI/GUIApi.h"
#include "ScriptApi/IMGUI/GUISkinApi.h"
#include "ScriptApi/IMGUI/GUILayoutApi.h"
#include "Platform/ScriptRuntime/String.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace ZanthEngine
{
Event* Event::s_Current = nullptr;
Event* Event::s_MasterEvent = nullptr;

void Event::set_current(Event* value)
{
    // Null falls back to the master event, so the GUI state never points at nothing.
    Event* event = value != nullptr ? value : s_MasterEvent;
    // Until a master event has been created both candidates can be null; the native side is then
    // given a null pointer instead of a stale one.
    s_Current = event;
    Internal_SetNativeEvent(event != nullptr ? event->m_Ptr : nullptr);
}

void Event::Internal_MakeMasterEventCurrent()
{
    // Created on the first pass and reused afterwards, so later passes allocate no event.
    if (s_MasterEvent == nullptr)
    {
        s_MasterEvent = Script::New<Event>();
        s_MasterEvent->Ctor();
    }
    s_Current = s_MasterEvent;
    Internal_SetNativeEvent(s_MasterEvent->m_Ptr);
}

Vector2 Event::get_mousePosition()
{
    Vector2 value(0, 0);
    Internal_GetMousePosition(value);
    return value;
}

Vector2 Event::get_delta()
{
    Vector2 value(0, 0);
    Internal_GetMouseDelta(value);
    return value;
}

bool Event::get_isKey()
{
    // KeyDown is 4 and KeyUp is 5.
    const int32_t t = get_type();
    return t == 4 || t == 5;
}

// Covers MouseDown, MouseUp, MouseMove and MouseDrag (0 to 3). ScrollWheel (6) and ContextClick
// (16) do not count as mouse events here.
bool Event::get_isMouse() { return get_type() < 4; }

const char* GUIEventTypeName(int32_t type)
{
    // Indexed by the EventType number, so the order must follow that enum: 8 gives "Layout". The
    // bound of 17 below is the entry count and has to grow with the table.
    static const char* const kNames[] = {"MouseDown", "MouseUp", "MouseMove", "MouseDrag", "KeyDown",
                                         "KeyUp", "ScrollWheel", "Repaint", "Layout", "DragUpdated",
                                         "DragPerform", "Ignore", "Used", "ValidateCommand", "ExecuteCommand",
                                         "DragExited", "ContextClick"};
    return type >= 0 && type < 17 ? kNames[type] : "Unknown";
}

namespace
{
int32_t Vector2Hash(Vector2 v)
{
    // Hashes the raw float bits. Shifting y keeps swapped coordinates apart: (1, 0) gives
    // 0x3F800000 and (0, 1) gives 0xFE000000.
    int32_t x, y;
    std::memcpy(&x, &v.x, sizeof(x));
    std::memcpy(&y, &v.y, sizeof(y));
    return x ^ (y << 2);
}
} // namespace

int32_t Event::GetHashCode()
{
    // Events that are neither key nor mouse keep this seed, so their hash depends on the modifiers
    // alone.
    int32_t h = 1;
    if (get_isKey())
        h = int32_t(get_keyCode());
    if (get_isMouse())
        h = Vector2Hash(get_mousePosition());
    // A key code of 97 with Control (2) gives 97 * 37 = 3589, and 3589 | 2 = 3591.
    return (h * 37) | get_modifiers();
}

bool Event::Equals(System::Object* obj)
{
    if (obj == nullptr)
        return false;
    if (obj == this)
        return true;
    // The classes must be identical, not merely related, which is what makes the cast below valid.
    if (obj->klass != klass)
        return false;
    Event* other = static_cast<Event*>(obj);
    if (get_type() != other->get_type() || get_modifiers() != other->get_modifiers())
        return false;
    // Key events are compared by key code; the typed character plays no part.
    if (get_isKey())
        return get_keyCode() == other->get_keyCode();
    if (get_isMouse())
    {
        const Vector2 a = get_mousePosition(), b = other->get_mousePosition();
        const float dx = a.x - b.x, dy = a.y - b.y;
        // The limit applies to the squared distance, so positions count as equal when less than
        // about 0.00001 apart. An offset of 0.001 squares to 0.000001 and is already too far.
        return dx * dx + dy * dy < 9.9999994e-11f;
    }
    // Other types, such as Repaint or Layout, match only when both references are the same object,
    // which was handled above.
    return false;
}

System::String* Event::ToString()
{
    const int32_t type = get_type();
    std::string text;
    char buffer[160];
    if (get_isKey())
    {
        const uint16_t c = get_character();
        // A zero character is written as the two visible characters \0; any other is written as
        // its number, so 'a' appears as 97.
        if (c == 0)
            std::snprintf(buffer, sizeof(buffer), "Event:%s   Character:\\0   Modifiers:%d   KeyCode:%d",
                          GUIEventTypeName(type), int(get_modifiers()), int(get_keyCode()));
        else
            std::snprintf(buffer, sizeof(buffer), "Event:%s   Character:%d   Modifiers:%d   KeyCode:%d",
                          GUIEventTypeName(type), int(c), int(get_modifiers()), int(get_keyCode()));
        text = buffer;
    }
    else if (get_isMouse())
    {
        const Vector2 p = get_mousePosition();
        std::snprintf(buffer, sizeof(buffer), "Event: %s   Position: (%.1f, %.1f) Modifiers: %d", GUIEventTypeName(type),
                      p.x, p.y, int(get_modifiers()));
        text = buffer;
    }
    else if (type == 13 || type == 14)
        text = std::string("Event: ") + GUIEventTypeName(type) + "  \"" + Script::ToUTF8(get_commandName()).c_str() + "\"";
    else
        text = GUIEventTypeName(type);
    // Only the two command types (13 and 14) add a quoted command name; types outside every branch
    // above give the bare type name.
    return Script::NewString(text.c_str());
}

namespace GUIPass
{
int32_t s_SkinMode = 0;
// Set by BeginGUI and read by EndGUI, so a nested BeginGUI would replace the id the outer pass
// ends with.
int32_t s_OriginalID = 0;

namespace
{
void SetChanged(bool value) { ZANTH_INTERNAL_CALL(void (*)(bool), "ZanthEngine.GUI::set_changed", value); }

bool IsExitGUI(System::Exception* exception)
{
    return Script::As<ExitGUIException>(exception) != nullptr;
}
} // namespace

int32_t Internal_GetGUIDepth() { ZANTH_INTERNAL_CALL(int32_t (*)(), "ZanthEngine.GUIUtility::Internal_GetGUIDepth"); }
void Internal_ExitGUI() { ZANTH_INTERNAL_CALL(void (*)(), "ZanthEngine.GUIUtility::Internal_ExitGUI"); }

void CheckOnGUI()
{
    // A depth of zero or less means that no GUI pass is running.
    if (Internal_GetGUIDepth() <= 0)
        Script::ThrowNew<System::ArgumentException>("You can only call GUI functions from inside OnGUI.");
}

void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    s_SkinMode = skinMode;
    s_OriginalID = instanceID;
    GUI::set_skin(nullptr);
    if (useGUILayout != 0)
    {
        // The instance's list has to be selected before Begin starts on it. With useGUILayout at 0
        // neither call is made.
        GUILayoutUtility::SelectIDList(instanceID, false);
        GUILayoutUtility::Begin(instanceID);
    }
    // Clears the flag so a change made in an earlier pass is not reported in this one.
    SetChanged(false);
}

void EndGUI(int32_t layoutType)
{
    // Internal_ExitGUI must run exactly once whether or not the layout throws; otherwise the
    // native pass would stay open. The catch block therefore leaves the pass and rethrows.
    try
    {
        // A pass run without the master event (a behaviour's GUI called directly) does no layout.
        Event* current = Event::get_current();
        if (current != nullptr && current->get_type() == 8)
        {
            // Reached only for a Layout event (8). Any layoutType other than 1 or 2 computes no
            // layout.
            if (layoutType == 1)
                GUILayoutUtility::Layout();
            else if (layoutType == 2)
                GUILayoutUtility::LayoutFromEditorWindow();
        }
        // Goes back to the list of the instance that began the pass, whatever list was selected in
        // between.
        GUILayoutUtility::SelectIDList(s_OriginalID, false);
        GUIContent::ClearStaticCache();
    }
    catch (...)
    {
        Internal_ExitGUI();
        throw;
    }
    Internal_ExitGUI();
}

bool EndGUIFromException(System::Exception* exception)
{
    if (exception == nullptr)
        return false;
    // Looks at the exception and one level of inner exception, so an ExitGUIException wrapped once
    // is still recognised. False means the native pass has not been left here; true means it has,
    // without the layout or cache clearing of EndGUI.
    if (!IsExitGUI(exception) && !IsExitGUI(exception->get_InnerException()))
        return false;
    Internal_ExitGUI();
    return true;
}
} // namespace GUIPass

void RegisterGUIPassMembers(Script::Image* image)
{
    Script::RegisterClass<EventType>(image, [](Script::ClassBuilder<EventType>& c) { c.Name("ZanthEngine", "EventType"); });
    Script::RegisterClass<EventModifiers>(image, [](Script::ClassBuilder<EventModifiers>& c) {
        c.Name("ZanthEngine", "EventModifiers");
    });
    Script::RegisterClass<FocusType>(image, [](Script::ClassBuilder<FocusType>& c) { c.Name("ZanthEngine", "FocusType"); });
    Script::RegisterClass<ExitGUIException>(image, [](Script::ClassBuilder<ExitGUIException>& c) {
        c.Name("ZanthEngine", "ExitGUIException").Parent<System::Exception>().Sealed();
    });
    // Adds members to the class already held in the slot instead of registering a new one, so
    // GUIUtility and Event must be registered before this function runs.
    Script::ClassBuilder<GUIUtility> utility(Script::ClassSlot<GUIUtility>::value);
    utility.StaticField("s_SkinMode", &GUIPass::s_SkinMode, Script::kFieldPrivate);
    utility.StaticField("s_OriginalID", &GUIPass::s_OriginalID, Script::kFieldPrivate);
    utility.Method<&GUIPass::BeginGUI>("BeginGUI");
    utility.Method<&GUIPass::EndGUI>("EndGUI");
    utility.Method<&GUIPass::EndGUIFromException>("EndGUIFromException");
    utility.Method<&GUIPass::CheckOnGUI>("CheckOnGUI");
    utility.Method<&GUIPass::Internal_GetGUIDepth>("Internal_GetGUIDepth");
    utility.Method<&GUIPass::Internal_ExitGUI>("Internal_ExitGUI");

    Script::ClassBuilder<Event> event(Script::ClassSlot<Event>::value);
    event.StaticField("s_Current", &Event::s_Current, Script::kFieldPrivate);
    event.StaticField("s_MasterEvent", &Event::s_MasterEvent, Script::kFieldPrivate);
    event.Method<&Event::get_current>("get_current");
    event.Method<&Event::set_current>("set_current");
    event.Method<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent");
    event.Method<&Event::get_mousePosition>("get_mousePosition");
    event.Method<&Event::get_delta>("get_delta");
    event.Method<&Event::get_isKey>("get_isKey");
    event.Method<&Event::get_isMouse>("get_isMouse");
    event.Method<&Event::GetHashCode>("GetHashCode");
    event.Method<&Event::Equals>("Equals");
    event.Method<&Event::ToString>("ToString");
    utility.Method<&GUIUtility::GetDefaultSkin>("GetDefaultSkin");
    // Comes after the StaticField calls, so both classes already list the statics added above.
    RegisterAddedStatics(utility.GetClass());
    RegisterAddedStatics(event.GetClass());
}
} // namespace ZanthEngine
