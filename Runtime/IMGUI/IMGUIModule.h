#pragma once

#include "Foundation/Utilities/EngineModule.h"

// The native immediate-mode GUI: the GUI manager and its event queue, the GUI state, clip stack,
// windows, style drawing and clip materials, the GUI bindings, and the frame's GUI passes (GUIEvents,
// GUIRepaint, GUIEventsClear).
extern const EngineModule kIMGUIModule;
