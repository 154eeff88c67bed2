/*
 * Connects managed input, screen, display and on-screen keyboard calls to the native managers.
 * RegisterInputBindings ties managed method names to the functions above it, which fetch the
 * manager or platform interface on every call and hold no global state of their own. A missing
 * input or screen manager gives zero, false or empty results, and setters then do nothing.
 * Keyboard objects are the exception to this statelessness: each owns a native record, created by
 * the constructor call and freed by Destroy, while the visible keyboard and its text belong to the
 * platform layer.
 */
#include "Runtime/Input/InputBindings.h"

#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
// The managed handle classes keep their native record in m_Ptr, their first field after the one-word
// object header.
template<class T>
T*& HandleRecord(ScriptingObjectPtr self)
{
    // Skips the one-pointer object header and returns a reference to the field, so callers can
    // both read and replace the record. It reads through self without a check, so self must not be
    // null.
    return *reinterpret_cast<T**>(reinterpret_cast<char*>(self) + sizeof(void*));
}

// The managed Touch is read in place as the touch table's record.
static_assert(sizeof(TouchRecord) == 40, "the managed Touch is 40 bytes");

// ----- Input ------------------------------------------------------------------------------------------

float Input_GetAxisRaw(ScriptingStringPtr name)
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetAxisRaw(ScriptingStringToUTF8(name)) : 0.0f;
}

bool Input_GetButtonDown(ScriptingStringPtr name)
{
    InputManager* input = GetInputManagerPtr();
    // Only axes of the key or button type count here. A joystick or mouse axis with the same name
    // does not make this true.
    return input != nullptr && input->GetButtonDown(ScriptingStringToUTF8(name));
}

// 323 + button beyond the key sets reads as not pressed.
bool Input_GetMouseButton(int32_t button)
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetMouseButton(button);
}

bool Input_GetMouseButtonDown(int32_t button)
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetMouseButtonDown(button);
}

bool Input_GetMouseButtonUp(int32_t button)
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetMouseButtonUp(button);
}

void Input_GetMousePosition(Vector3f& value)
{
    InputManager* input = GetInputManagerPtr();
    const Vector2f position = input != nullptr ? input->GetMousePosition() : Vector2f(0, 0);
    // The managed side takes a three-component vector, so the 2D position is widened with z at 0.
    value = Vector3f(position.x, position.y, 0);
}

void Input_GetMouseScrollDelta(Vector3f& value)
{
    InputManager* input = GetInputManagerPtr();
    const Vector2f delta = input != nullptr ? input->GetMouseScrollDelta() : Vector2f(0, 0);
    value = Vector3f(delta.x, delta.y, 0);
}

int32_t Input_GetTouchCount() { return GetITouchInput().GetTouchCount(); }

void Input_GetTouch(int32_t index, TouchRecord& touch)
{
    // The position fields are cleared before the index is checked, so a caller that passes a bad
    // index is left with zeros there and its other fields as they were. Valid indices run from 0
    // to the touch count minus 1: with two touches, 0 and 1 pass and 2 raises.
    std::memset(touch.position, 0, sizeof(touch.position));
    std::memset(touch.rawPosition, 0, sizeof(touch.rawPosition));
    std::memset(touch.positionDelta, 0, sizeof(touch.positionDelta));
    ITouchInput& touches = GetITouchInput();
    if (index < 0 || index >= touches.GetTouchCount())
        RaiseZanthException("Index out of bounds.");
    // The platform fills a copy, which reaches the caller only on success. A failed read therefore
    // can't leave a half-written touch behind.
    TouchRecord record = touch;
    if (!touches.GetTouch(index, record))
        RaiseZanthException("Internal error.");
    touch = record;
}

void Input_SetIMECompositionMode(int32_t mode)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetIMECompositionMode(mode);
}

ScriptingStringPtr Input_GetCompositionString()
{
    InputManager* input = GetInputManagerPtr();
    // Without a manager, managed code gets an empty string object and not null.
    return ScriptingStringNew(input != nullptr ? input->GetCompositionString().c_str() : "");
}

void Input_SetCompositionCursorPos(Vector2f& value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetCompositionCursorPos(value);
}

// ----- Screen -----------------------------------------------------------------------------------------

int32_t Screen_GetWidth()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetWidth() : 0;
}

int32_t Screen_GetHeight()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

float Screen_GetDPI()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetDPI() : 0.0f;
}

void Screen_SetOrientation(int32_t orientation)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetRequestedOrientation(orientation);
}

// ----- Display --------------------------------------------------------------------------------------

// A display's handle is the shell's display number; 0 (the main display, and its placeholder before the
// first display list) answers the screen's size and takes resolution requests through the screen manager.
int DisplayNumber(void* native)
{
    // The pointer's value is the number itself and is not an address, so it must not be
    // dereferenced. A null handle is display 0 and a handle with the value 2 is display 2.
    return int(reinterpret_cast<intptr_t>(native));
}

// Serves both the system and the rendering extent calls, so the two report the same size for a
// given display.
void Display_GetExtent(void* native, int32_t& width, int32_t& height)
{
    if (const int display = DisplayNumber(native); display != 0)
    {
        // These zeros are the answer for a display that is not available: it reports 0 by 0 and
        // raises nothing.
        int w = 0, h = 0;
        if (ZanthIsDisplayAvailable(display))
            ZanthGetDisplaySystemSize(display, w, h);
        width = w;
        height = h;
        return;
    }
    ScreenManager* screen = GetScreenManagerPtr();
    width = screen != nullptr ? screen->GetWidth() : 0;
    height = screen != nullptr ? screen->GetHeight() : 0;
}

void Display_GetRenderingBuffers(void* native, DisplayBufferRecord& color, DisplayBufferRecord& depth)
{
    // Both pointers are cleared first, so an unavailable display yields null buffers and not
    // whatever the caller's records held. Display 0 has no branch of its own here and goes through
    // the same availability check as the others.
    color.bufferPtr = nullptr;
    depth.bufferPtr = nullptr;
    const int display = DisplayNumber(native);
    if (ZanthIsDisplayAvailable(display))
        ZanthGetDisplayRenderingBuffers(display, &color.bufferPtr, &depth.bufferPtr);
}

void Display_SetRenderingResolution(void* native, int32_t width, int32_t height)
{
    if (const int display = DisplayNumber(native); display != 0)
    {
        // Unknown displays ignore the request.
        if (ZanthIsDisplayAvailable(display))
            ZanthSetDisplayRenderingResolution(display, width, height);
        // Secondary displays stop here. Falling through would apply their size to the main screen.
        return;
    }
    // The casts match the %u format, so a negative size is logged as a large number: -1 prints as
    // 4294967295. The line is logged even when there is no screen manager to take the request.
    PrintConsole("Requesting Resolution: %ux%u\n", unsigned(width), unsigned(height));
    // Passes the current full-screen state along, so a change of resolution does not also switch
    // between windowed and full-screen.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestResolution(width, height, screen->IsFullScreen() ? 1 : 0, 0);
}

void Display_Activate(void*) {}

// ----- TouchScreenKeyboard ----------------------------------------------------------------------------

// What is kept of a keyboard to show it again.
struct NativeKeyboard
{
    // The text is not part of this record. It is handed to the platform when the keyboard is first
    // shown and is read from there afterwards.
    int32_t type = 0;
    EngineString placeholder;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

// The single route to KeyboardShow, used for the first showing and for reactivation, so both pass
// the same settings. The text may be null, which is what reactivation passes.
void Show(const NativeKeyboard& keyboard, const char* text)
{
    GetITouchInput().KeyboardShow(keyboard.type, keyboard.autocorrection, keyboard.multiline, keyboard.secure,
                                  keyboard.alert, text, keyboard.placeholder.c_str());
}

// Returns null for a null object and for one whose record Keyboard_Destroy has freed. The
// functions below use that as their test for a usable keyboard.
NativeKeyboard* KeyboardOf(ScriptingObjectPtr self)
{
    return self != nullptr ? HandleRecord<NativeKeyboard>(self) : nullptr;
}

void Keyboard_Construct(ScriptingObjectPtr self, KeyboardArguments& arguments, ScriptingStringPtr text,
                        ScriptingStringPtr placeholder)
{
    // Must come before the allocation and the write to the handle field, since HandleRecord would
    // dereference a null self.
    RaiseIfNull(self);
    NativeKeyboard* keyboard = ZANTH_NEW(NativeKeyboard, kMemInput)();
    keyboard->type = int32_t(arguments.keyboardType);
    // The managed arguments carry flags as numbers, and any nonzero value counts as true.
    keyboard->autocorrection = arguments.autocorrection != 0;
    keyboard->multiline = arguments.multiline != 0;
    keyboard->secure = arguments.secure != 0;
    keyboard->alert = arguments.alert != 0;
    keyboard->placeholder = ScriptingStringToUTF8(placeholder);
    // Constructing a keyboard also shows it at once; no separate activation is needed.
    Show(*keyboard, ScriptingStringToUTF8(text).c_str());
    // From here the managed object owns the record, and Keyboard_Destroy must free it with the
    // same kMemInput label it was allocated with.
    HandleRecord<NativeKeyboard>(self) = keyboard;
}

// Frees the record only. It does not hide the keyboard, so one still on screen needs
// Keyboard_SetActive with false beforehand, because that call does nothing once the record is
// gone.
void Keyboard_Destroy(ScriptingObjectPtr self)
{
    NativeKeyboard* keyboard = KeyboardOf(self);
    if (keyboard == nullptr)
        return;
    ZANTH_DELETE(keyboard, kMemInput);
    // Clearing the field makes a second Destroy a no-op and keeps the other calls from reaching
    // freed memory.
    HandleRecord<NativeKeyboard>(self) = nullptr;
}

ScriptingStringPtr Keyboard_GetText(ScriptingObjectPtr self)
{
    if (KeyboardOf(self) == nullptr)
        return ScriptingStringNew("");
    // The text comes from the platform's one keyboard and not from this object, so two live
    // keyboard objects read the same text.
    return ScriptingStringNew(GetITouchInput().KeyboardGetText().c_str());
}

void Keyboard_SetText(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    if (KeyboardOf(self) != nullptr)
        GetITouchInput().KeyboardSetText(ScriptingStringToUTF8(text).c_str());
}

// Takes no object, so the setting applies to the platform keyboard as a whole, whichever managed
// object showed it.
void Keyboard_SetHideInput(bool hidden) { GetITouchInput().KeyboardSetInputHidden(hidden); }

bool Keyboard_GetActive(ScriptingObjectPtr self)
{
    return KeyboardOf(self) != nullptr && GetITouchInput().KeyboardIsActive();
}

void Keyboard_SetActive(ScriptingObjectPtr self, bool active)
{
    NativeKeyboard* keyboard = KeyboardOf(self);
    if (keyboard == nullptr)
        return;
    // Shows the keyboard again with the settings kept from construction. No text is kept, so null
    // is passed in its place.
    if (active)
        Show(*keyboard, nullptr);
    else
        GetITouchInput().KeyboardHide();
}

// A destroyed keyboard reports false here and in the canceled and active queries, so a script
// waiting for done must not destroy the object first.
bool Keyboard_GetDone(ScriptingObjectPtr self) { return KeyboardOf(self) != nullptr && GetITouchInput().KeyboardIsDone(); }

bool Keyboard_GetWasCanceled(ScriptingObjectPtr self)
{
    return KeyboardOf(self) != nullptr && GetITouchInput().KeyboardWasCanceled();
}
} // namespace

// The strings must match the managed class and method names exactly, and each function's
// parameters must match its managed declaration. Renaming or changing one side means changing the
// other.
void RegisterInputBindings()
{
    RegisterInternalCall("ZanthEngine.Input::GetAxisRaw", &Input_GetAxisRaw);
    RegisterInternalCall("ZanthEngine.Input::GetButtonDown", &Input_GetButtonDown);
    RegisterInternalCall("ZanthEngine.Input::GetMouseButton", &Input_GetMouseButton);
    RegisterInternalCall("ZanthEngine.Input::GetMouseButtonDown", &Input_GetMouseButtonDown);
    RegisterInternalCall("ZanthEngine.Input::GetMouseButtonUp", &Input_GetMouseButtonUp);
    RegisterInternalCall("ZanthEngine.Input::get_mousePosition", &Input_GetMousePosition);
    RegisterInternalCall("ZanthEngine.Input::get_mouseScrollDelta", &Input_GetMouseScrollDelta);
    RegisterInternalCall("ZanthEngine.Input::get_touchCount", &Input_GetTouchCount);
    RegisterInternalCall("ZanthEngine.Input::GetTouch", &Input_GetTouch);
    RegisterInternalCall("ZanthEngine.Input::set_imeCompositionMode", &Input_SetIMECompositionMode);
    RegisterInternalCall("ZanthEngine.Input::get_compositionString", &Input_GetCompositionString);
    // The vector is passed by reference, so the function registered here takes Vector2f& and not a
    // value.
    RegisterInternalCall("ZanthEngine.Input::INTERNAL_set_compositionCursorPos", &Input_SetCompositionCursorPos);

    RegisterInternalCall("ZanthEngine.Screen::get_width", &Screen_GetWidth);
    RegisterInternalCall("ZanthEngine.Screen::get_height", &Screen_GetHeight);
    RegisterInternalCall("ZanthEngine.Screen::get_dpi", &Screen_GetDPI);
    RegisterInternalCall("ZanthEngine.Screen::set_orientation", &Screen_SetOrientation);

    RegisterInternalCall("ZanthEngine.Display::GetSystemExtImpl", &Display_GetExtent);
    RegisterInternalCall("ZanthEngine.Display::GetRenderingExtImpl", &Display_GetExtent);
    RegisterInternalCall("ZanthEngine.Display::GetRenderingBuffersImpl", &Display_GetRenderingBuffers);
    RegisterInternalCall("ZanthEngine.Display::SetRenderingResolutionImpl", &Display_SetRenderingResolution);
    RegisterInternalCall("ZanthEngine.Display::ActivateDisplayImpl", &Display_Activate);

    RegisterInternalCall("ZanthEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper", &Keyboard_Construct);
    RegisterInternalCall("ZanthEngine.TouchScreenKeyboard::Destroy", &Keyboard_Destroy);
    RegisterInternalCall("ZanthEngine.TouchScreenKeyboard::get_text", &Keyboard_GetText);
    RegisterInternalCall("ZanthEngine.TouchScreenKeyboard::set_text", &Keyboard_SetText);
    RegisterInternalCall("ZanthEngine.TouchScreenKeyboard::set_hideInput", &Keyboard_SetHideInput);
    RegisterInternalCall("ZanthEngine.TouchScreenKeyboard::get_active", &Keyboard_GetActive);
    RegisterInternalCall("ZanthEngine.TouchScreenKeyboard::set_active", &Keyboard_SetActive);
    RegisterInternalCall("ZanthEngine.TouchScreenKeyboard::get_done", &Keyboard_GetDone);
    RegisterInternalCall("ZanthEngine.TouchScreenKeyboard::get_wasCanceled", &Keyboard_GetWasCanceled);
}
