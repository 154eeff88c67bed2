/*
 * Keeps the loading indicator as a plain record and computes its dots on request, leaving the
 * drawing to the caller. Positions use the centre stored by the last layout, but sizes use the
 * parent size passed in, so a resize needs a layout call first.
 */
#include "Classes/ActivityIndicator.h"

#include <algorithm>
#include <cmath>

bool ShowActivityIndicator(ActivityIndicator& indicator, int parentWidth, int parentHeight, int style)
{
    if (indicator.shown || style < 0)
        return false;
    indicator.shown = true;
    indicator.style = style;
    indicator.animating = true;
    LayoutActivityIndicator(indicator, parentWidth, parentHeight);
    return true;
}

void HideActivityIndicator(ActivityIndicator& indicator)
{
    // Clearing the shown flag lets a later show succeed.
    indicator = ActivityIndicator();
}

void LayoutActivityIndicator(ActivityIndicator& indicator, int parentWidth, int parentHeight)
{
    indicator.centerX = float(std::max(parentWidth, 0)) * 0.5f;
    indicator.centerY = float(std::max(parentHeight, 0)) * 0.5f;
}

int ActivityIndicatorDots(const ActivityIndicator& indicator, int parentWidth, int parentHeight,
                          ActivityIndicatorDot* dots, int capacity, double secondsShown)
{
    if (!indicator.shown || capacity <= 0)
        return 0;
    // A 640x480 parent with style 0 gives side 37, dots of 7 and radius 15; a shorter side under
    // 20 gives no dots.
    const int limit = std::min(parentWidth, parentHeight) / 4;
    const int side = std::min(indicator.style == 0 ? 37 : 20, limit);
    const int dotSize = side / 5;
    if (dotSize < 1)
        return 0;
    const int count = std::min(capacity, 8);
    const float radius = float(side - dotSize) * 0.5f;
    // At 2.3 seconds the fraction 0.3 gives 2.4, so dot 2 is lit.
    const int litDot = secondsShown > 0 ? int(std::fmod(secondsShown, 1.0) * 8.0) % 8 : 0;
    for (int i = 0; i < count; ++i)
    {
        // Clockwise from the top.
        const float angle = 1.5707963f - float(i) * 0.7853982f;
        dots[i].size = dotSize;
        // Taking off half a dot turns its centre into its lower-left corner.
        dots[i].x = int(std::lround(indicator.centerX + radius * std::cos(angle) - float(dotSize) * 0.5f));
        dots[i].y = int(std::lround(indicator.centerY + radius * std::sin(angle) - float(dotSize) * 0.5f));
        dots[i].lit = i == litDot;
    }
    return count;
}

float ActivityIndicatorShade(const ActivityIndicator& indicator, bool lit)
{
    const float shade = indicator.style == 2 ? 0.5f : 1.0f;
    // An unlit dot of style 2 comes to 0.175.
    return lit ? shade : shade * 0.35f;
}
