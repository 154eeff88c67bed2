#pragma once

// The native side of the internal calls of ZanthEngine.Input, Screen, Display and TouchScreenKeyboard:
// the input manager, the platform layer's touch table and keyboard (ITouchInput) and the screen manager.
void RegisterInputBindings();
