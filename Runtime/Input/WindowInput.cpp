/*
 * Turns one window event at a time into state on the input manager and an event on the GUI queue.
 * OnWindowInput picks the path by the event's kind: key events go to ForwardKey and button presses
 * to ForwardWheel, which drops the buttons that are not wheel steps. Both paths read the X11 state
 * mask through EventModifiersFromWindowState. Nothing is kept here between events.
 */
#include "Runtime/Input/WindowInput.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/ModuleInterfaces/InputInterface.h"
#include "Runtime/Player/InputEvent.h"

namespace
{
enum
{
    kEventShift = 1 << 0,
    kEventControl = 1 << 1,
    kEventAlt = 1 << 2,
    kEventCommand = 1 << 3,
    kEventNumeric = 1 << 4,
    kEventCapsLock = 1 << 5,
    kEventFunctionKey = 1 << 6,
};

// X11 state mask bits.
enum
{
    kXShift = 1 << 0,
    kXLock = 1 << 1,
    kXControl = 1 << 2,
    kXMod1 = 1 << 3,
    kXMod4 = 1 << 6,
};

// Found by a linear search that stops at the first match. Several keysyms may share a code: 0xffb0
// and 0xff9e both give 256.
struct KeysymRow
{
    uint32_t keysym;
    int code;
};

// Keysyms of the function-key page (0xff00..) and a few others; the keypad's unshifted navigation
// keysyms count as its digits.
const KeysymRow kKeysyms[] = {
    {0xff08, 8},    {0xff09, 9},    {0xfe20, 9},    {0xff0b, 12},   {0xff0d, 13},   {0xff13, 19},
    {0xff1b, 27},   {0xffff, 127},  {0xffb0, 256},  {0xffb1, 257},  {0xffb2, 258},  {0xffb3, 259},
    {0xffb4, 260},  {0xffb5, 261},  {0xffb6, 262},  {0xffb7, 263},  {0xffb8, 264},  {0xffb9, 265},
    {0xff9e, 256},  {0xff9c, 257},  {0xff99, 258},  {0xff9b, 259},  {0xff96, 260},  {0xff9d, 261},
    {0xff98, 262},  {0xff95, 263},  {0xff97, 264},  {0xff9a, 265},  {0xffae, 266},  {0xff9f, 266},
    {0xffaf, 267},  {0xffaa, 268},  {0xffad, 269},  {0xffab, 270},  {0xff8d, 271},  {0xffbd, 272},
    {0xff52, 273},  {0xff54, 274},  {0xff53, 275},  {0xff51, 276},  {0xff63, 277},  {0xff50, 278},
    {0xff57, 279},  {0xff55, 280},  {0xff56, 281},  {0xff7f, 300},  {0xffe5, 301},  {0xff14, 302},
    {0xffe2, 303},  {0xffe1, 304},  {0xffe4, 305},  {0xffe3, 306},  {0xffea, 307},  {0xffe9, 308},
    {0xffe8, 309},  {0xffe7, 310},  {0xffeb, 311},  {0xffec, 312},  {0xfe03, 313},  {0xff7e, 313},
    {0xff20, 314},  {0xff6a, 315},  {0xff61, 316},  {0xff15, 317},  {0xff6b, 318},  {0xff67, 319},
    {0x20ac, 321},  {0xff65, 322},
};

bool IsKeypad(int code) { return code >= 256 && code <= 272; }
// 273 to 296 runs from the arrows through F15; the delete key's 127 lies outside that range and
// needs its own test.
bool IsFunctionKey(int code) { return (code >= 273 && code <= 296) || code == 127; }

void ForwardKey(const WindowInputEvent& event)
{
    const int code = KeyCodeFromKeysym(event.keysym);
    const bool down = event.kind == WindowInputEvent::kKeyDown;
    // Without an input manager the key state is skipped, but the GUI event below is still queued.
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(code, down);
    InputEvent gui;
    gui.type = down ? 4 : 5;
    gui.mousePosition[0] = event.x;
    gui.mousePosition[1] = event.y;
    gui.keyCode = uint16_t(code);
    gui.modifiers = EventModifiersFromWindowState(event.modifiers, code);
    // Tab types a tab with or without shift (the GUI cycles focus on it); beyond the basic plane
    // nothing fits the event's one code unit.
    uint32_t character = code == 9 ? 9u : event.character;
    // A character such as 0x1f600 is sent as 0 rather than cut down to the unrelated 0xf600.
    gui.character = character <= 0xffff ? uint16_t(character) : uint16_t(0);
    GetIGUI().QueueEvent(gui);
}

void ForwardWheel(const WindowInputEvent& event)
{
    // Up and left are positive scroll and negative GUI delta (GUI y grows downwards).
    float sx = 0, sy = 0;
    switch (event.button)
    {
    case 4: sy = 1; break;
    case 5: sy = -1; break;
    case 6: sx = -1; break;
    case 7: sx = 1; break;
    // Other buttons leave here, before the scroll delta or the GUI queue is touched.
    default: return;
    }
    // Adds to the delta already held, so a second step up makes 1 into 2 instead of replacing it.
    if (InputManager* input = GetInputManagerPtr())
        input->SetMouseScrollDelta(input->GetMouseScrollDelta() + Vector2f(sx, sy));
    InputEvent gui;
    gui.type = 6;
    gui.mousePosition[0] = event.x;
    gui.mousePosition[1] = event.y;
    gui.delta[0] = sx;
    gui.delta[1] = -sy;
    // Key code 0 lies outside the keypad and function ranges, so the state mask alone decides the
    // bits.
    gui.modifiers = EventModifiersFromWindowState(event.modifiers, 0);
    GetIGUI().QueueEvent(gui);
}
} // namespace

int KeyCodeFromKeysym(uint32_t keysym)
{
    // Shift changes the keysym from a to A. Folding both to 97 lets a release clear the key its
    // press set, even when shift changed in between.
    if (keysym >= 'A' && keysym <= 'Z')
        return int(keysym - 'A' + 'a');
    if (keysym >= 0x20 && keysym <= 0x7e)
        return int(keysym);
    // Latin-1 letters and signs are the "world" keys.
    if (keysym >= 0xa0 && keysym <= 0xff)
        return int(keysym);
    // The range maps by offset: 0xffbe gives 282 and 0xffcc gives 282 + 14 = 296.
    if (keysym >= 0xffbe && keysym <= 0xffcc)
        return int(282 + (keysym - 0xffbe));
    for (const KeysymRow& row : kKeysyms)
        if (row.keysym == keysym)
            return row.code;
    return 0;
}

int EventModifiersFromWindowState(uint32_t state, int keyCode)
{
    int modifiers = 0;
    if (state & kXShift)
        modifiers |= kEventShift;
    if (state & kXControl)
        modifiers |= kEventControl;
    if (state & kXMod1)
        modifiers |= kEventAlt;
    if (state & kXMod4)
        modifiers |= kEventCommand;
    if (state & kXLock)
        modifiers |= kEventCapsLock;
    // The numeric and function bits come from the key, not from the mask: code 256 with shift held
    // gives 1 | 16 = 17.
    if (IsKeypad(keyCode))
        modifiers |= kEventNumeric;
    if (IsFunctionKey(keyCode))
        modifiers |= kEventFunctionKey;
    return modifiers;
}

void WindowInputForwarder::OnWindowInput(const WindowInputEvent& event)
{
    switch (event.kind)
    {
    case WindowInputEvent::kKeyDown:
    case WindowInputEvent::kKeyUp:
        ForwardKey(event);
        break;
    // A wheel step counts on its press; a release falls to the default branch, so one step is not
    // counted twice.
    case WindowInputEvent::kButtonDown:
        ForwardWheel(event);
        break;
    default:
        break;
    }
}
