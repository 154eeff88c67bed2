#pragma once

#include <cstdint>

// One queued GUI input event. Owns a copy of its command name.
struct InputEvent
{
    int32_t type = 11;
    float mousePosition[2] = {0, 0}; // pixels, y from the top of the screen
    float delta[2] = {0, 0};
    int32_t button = 0;
    int32_t modifiers = 0;
    float floatValue = 0;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;
    char* commandName = nullptr;

    InputEvent() = default;
    InputEvent(const InputEvent& other);
    // Copies first, then frees the old name, so that assigning an event to itself keeps its name.
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();
    // Replaces the command name with a copy (null clears it).
    void SetCommandName(const char* name);
};
