#include "Runtime/PlatformLayer/ScreenSize.h"

#include "Runtime/PlatformLayer/TouchInput.h"
#include "Runtime/Textures/ScreenManager.h"

ScreenPixelSize GetScreenPixelSize()
{
    // Until the shell reported a screen the main view's size stands in.
    if (ScreenManager* screen = GetScreenManagerPtr(); screen != nullptr && screen->GetWidth() > 0 && screen->GetHeight() > 0)
        return ScreenPixelSize{screen->GetWidth(), screen->GetHeight()};
    const TouchView* view = GetMainTouchView();
    if (view == nullptr)
        return ScreenPixelSize{};
    return ScreenPixelSize{int(view->width), int(view->height)};
}
