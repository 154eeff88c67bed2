#pragma once

#include <string>

// Asks every top-level window named "Corlith" on the display to close, as a window manager's close
// button does. False while no such window exists.
bool CloseCorlithWindows(const std::string& display);
