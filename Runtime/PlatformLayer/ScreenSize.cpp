#include "Runtime/PlatformLayer/ScreenSize.h"

#include "Runtime/PlatformLayer/TouchInput.h"
#include "Runtime/Textures/ScreenManager.h"

ScreenPixelSize GetScreenPixelSize()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        return ScreenPixelSize{screen->GetWidth(), screen->GetHeight()};
    const TouchView* view = GetMainTouchView();
    if (view == nullptr)
        return ScreenPixelSize{};
    return ScreenPixelSize{int(view->width), int(view->height)};
}
