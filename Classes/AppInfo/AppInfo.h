#pragma once

// The application's own settings in "Info.json" beside its Data folder (written by the data builder): the
// status bar, the orientations the application supports, the loading indicator and the launch interface
// file. A missing file gives the defaults; a file that cannot be read says why and gives them too.

#include <string>
#include <string_view>

struct AppInfo
{
    bool statusBarHidden = true;
    // 1 for the light styles ("UIStatusBarStyleBlackOpaque", "UIStatusBarStyleBlackTranslucent"), else 0.
    int statusBarStyle = 0;
    bool portrait = true;
    bool portraitUpsideDown = true;
    bool landscapeRight = true;
    bool landscapeLeft = true;
    // Negative: no indicator.
    int loadingIndicatorStyle = -1;
    std::string launchStoryboardName;
};

// The keys it knows, each of its kind (unknown keys are skipped); false with the reason otherwise, and
// the record then holds the defaults.
bool ParseAppInfo(std::string_view json, AppInfo& info, std::string& error);
AppInfo LoadAppInfo(const std::string& path);
// The sample's file as the data builder writes it.
std::string SampleAppInfoJson();
