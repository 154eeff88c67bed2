#pragma once

// The mouse made from the touches, once a frame after they are published: buttons 0-2 held by the
// number of fingers down, the position at the centre of the frame's touches, and the GUI's mouse events.

struct InputEvent;

void SimulateMouseWithTouches();
// Queues a move or drag when the mouse moved, then the down and up events of buttons 0 and 1 that changed.
void SendMouseMoveEvent(const bool buttons[3]);
void SendMouseButtonEvent(int button, bool down);
void FillMouseEventFromInput(InputEvent& event);
// Back to the state of a fresh process (tests).
void ResetMouseSimulation();
