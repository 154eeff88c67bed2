#include "Runtime/PlatformLayer/Tests/PlatformTestEnvironment.h"

#include "Runtime/PlatformLayer/TouchInput.h"
#include "Runtime/PlatformLayer/TouchMouse.h"

PlatformInputRecorders::PlatformInputRecorders()
{
    SetIInput(&input);
    SetIGUI(&gui);
    ResetInputState();
    ResetMouseSimulation();
}

PlatformInputRecorders::~PlatformInputRecorders()
{
    ResetTouches();
    SetIInput(nullptr);
    SetIGUI(nullptr);
}
