#pragma once

// The main window's keys and wheel as the input manager and the GUI see them: keysyms become key codes
// for the key sets and KeyDown / KeyUp GUI events with their character and modifiers; the wheel gives
// the scroll delta and ScrollWheel events. Buttons and pointer motion are the platform layer's (touches).

#include <cstdint>

#include "Platform/EGL/EGLDisplayContext.h"

// The key code of an X11 keysym (letters 97-122, keypad 256-272, arrows 273-276, F1-F15 282-296,
// modifiers 300-313 ...); 0 for a keysym without one.
int KeyCodeFromKeysym(uint32_t keysym);
// The GUI event modifiers (bit 0 shift, 1 control, 2 alt, 3 command, 4 numeric, 5 caps lock, 6 function
// key) of an X11 state mask for the key code.
int EventModifiersFromWindowState(uint32_t state, int keyCode);

// Hands the window's events to the installed input (IInput) and GUI (IGUI) parts.
class WindowInputForwarder : public IWindowInputListener
{
public:
    void OnWindowInput(const WindowInputEvent& event) override;
};
