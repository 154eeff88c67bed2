#pragma once

// The loading indicator shown in the middle of the splash while the first level loads. Headless it is
// only this record; in a window the controller draws it over the splash picture. One at a time: showing
// it again keeps the first; a negative style (the settings' default) shows none.
struct ActivityIndicator
{
    bool shown = false;
    int style = -1;
    // Centre in the parent's pixels (x from the left, y from the bottom).
    float centerX = 0;
    float centerY = 0;
    bool animating = false;
};

// True when an indicator was made (none existed and the style is not negative).
bool ShowActivityIndicator(ActivityIndicator& indicator, int parentWidth, int parentHeight, int style);
void HideActivityIndicator(ActivityIndicator& indicator);
// The parent's new size re-centres it.
void LayoutActivityIndicator(ActivityIndicator& indicator, int parentWidth, int parentHeight);

// The indicator's look: eight dots on a ring, one lit, the light going round clockwise once a second
// from the top (so a wait shows as a wait, not a still picture); its side in pixels by style (0 large,
// otherwise small), never larger than a quarter of the parent's shorter side.
struct ActivityIndicatorDot
{
    int x = 0;
    int y = 0;
    int size = 0;
    bool lit = false;
};
int ActivityIndicatorDots(const ActivityIndicator& indicator, int parentWidth, int parentHeight,
                          ActivityIndicatorDot* dots, int capacity, double secondsShown = 0);
// The dots' grey level (0 to 1): style 2 is the grey indicator, the others white; the unlit dots dimmer.
float ActivityIndicatorShade(const ActivityIndicator& indicator, bool lit);
