// The application's settings file: any bytes as its JSON text.

#include <string>
#include <string_view>

#include "Classes/AppInfo/AppInfo.h"
#include "Foundation/Testing/Fuzz/FuzzTarget.h"

// Hands each input to ParseAppInfo with a fresh AppInfo and error string and ignores the outcome,
// so a rejected text ends the same way as an accepted one.
void ZanthFuzzInitialize() {}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    seeds.Add("sample", SampleAppInfoJson());
    seeds.Add("wrong-kinds", "{\"UIStatusBarHidden\": 3, \"UISupportedInterfaceOrientations\": \"UIInterfaceOrientationPortrait\"}");
    seeds.Add("nested", "[[[[{\"UILaunchStoryboardName\": [\"LaunchScreen\"]}]]]]");
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    AppInfo info;
    std::string error;
    // The view takes its length from size, so zero bytes inside the input stay part of the text.
    ParseAppInfo(std::string_view(reinterpret_cast<const char*>(data), size), info, error);
    return 0;
}
