/*
 * Turns a JSON settings text into an AppInfo record, either directly or from a file path.
 * LoadAppInfo reads a bounded number of bytes and hands them to ParseAppInfo, which collects the
 * values in a separate record and copies it out only after every known key has passed its kind
 * check. A failure therefore never leaves a half-filled record: the caller sees the defaults plus
 * a reason, which LoadAppInfo logs.
 */
#include "Classes/AppInfo/AppInfo.h"

#include <fstream>
#include <sstream>

#include "Game/Backend/GSData.h"
#include "Game/Backend/GSJson.h"
#include "Foundation/Logging/LogAssert.h"

namespace
{
// A key of the wrong kind is refused rather than read as its default.
bool Readable(const GSObject& object, std::string_view key, bool read, std::string& error)
{
    // An absent key passes, since a setting may be left out. Only a key that is present but gave
    // its typed getter nothing is refused.
    if (object.Get(key) != nullptr && !read)
    {
        error = std::string("\"") + std::string(key) + "\" has the wrong kind of value";
        return false;
    }
    return true;
}

constexpr size_t kMaxInfoBytes = 1 << 20;
} // namespace

bool ParseAppInfo(std::string_view json, AppInfo& info, std::string& error)
{
    // Resetting first means every early return below leaves the defaults, whatever the caller
    // passed in.
    info = AppInfo();
    if (json.size() > kMaxInfoBytes)
    {
        error = "the file is larger than 1 MB";
        return false;
    }
    GSObject object;
    try
    {
        object = GSObject::FromJson(json);
    }
    catch (const GSJsonError& failure)
    {
        error = failure.what();
        return false;
    }
    if (object.IsNull())
    {
        error = "the file does not hold an object";
        return false;
    }
    AppInfo read;
    const std::optional<bool> hidden = object.GetBoolean("UIStatusBarHidden");
    const std::optional<std::int32_t> indicator = object.GetInt("Zanth_LoadingActivityIndicatorStyle");
    const std::optional<std::vector<std::string>> orientations = object.GetStringList("UISupportedInterfaceOrientations");
    const std::string* style = object.GetString("UIStatusBarStyle");
    const std::string* storyboard = object.GetString("UILaunchStoryboardName");
    // The chain stops at the first refused key, so the error names one key even when several are
    // wrong.
    if (!Readable(object, "UIStatusBarHidden", hidden.has_value(), error) ||
        !Readable(object, "Zanth_LoadingActivityIndicatorStyle", indicator.has_value(), error) ||
        !Readable(object, "UISupportedInterfaceOrientations", orientations.has_value(), error) ||
        !Readable(object, "UIStatusBarStyle", style != nullptr, error) ||
        !Readable(object, "UILaunchStoryboardName", storyboard != nullptr, error))
        return false;
    if (hidden)
        read.statusBarHidden = *hidden;
    if (indicator)
        read.loadingIndicatorStyle = *indicator;
    // The comparison's truth value becomes the int 1 or 0; any other style name gives 0 without an
    // error.
    if (style)
        read.statusBarStyle = *style == "UIStatusBarStyleBlackOpaque" || *style == "UIStatusBarStyleBlackTranslucent";
    if (storyboard)
        read.launchStoryboardName = *storyboard;
    // A list that is present decides all four flags: one naming only portrait turns the other
    // three off, and an empty one turns all four off. Without the key all four stay true.
    if (orientations)
    {
        auto has = [&](const char* name) {
            for (const std::string& entry : *orientations)
                if (entry == name)
                    return true;
            return false;
        };
        read.portrait = has("UIInterfaceOrientationPortrait");
        read.portraitUpsideDown = has("UIInterfaceOrientationPortraitUpsideDown");
        read.landscapeRight = has("UIInterfaceOrientationLandscapeRight");
        read.landscapeLeft = has("UIInterfaceOrientationLandscapeLeft");
    }
    info = read;
    return true;
}

AppInfo LoadAppInfo(const std::string& path)
{
    AppInfo info;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return info;
    std::string text;
    // One byte more than the limit is asked for, so an oversized file arrives as 1,048,577 bytes
    // and fails the size check instead of being parsed cut short.
    text.resize(kMaxInfoBytes + 1);
    file.read(text.data(), std::streamsize(text.size()));
    // A shorter file ends the read early; gcount gives the bytes that really arrived, and the zero
    // padding after them is dropped.
    text.resize(size_t(file.gcount()));
    std::string error;
    if (!ParseAppInfo(text, info, error))
        ZANTH_LOG_ERROR("The application's settings in %s cannot be read (%s); the defaults apply", path.c_str(),
                        error.c_str());
    return info;
}

std::string SampleAppInfoJson()
{
    // Style 0 is not negative, so this sample turns the indicator on, while a missing file leaves
    // it off at -1.
    return "{\n"
           "  \"UIStatusBarHidden\": true,\n"
           "  \"UISupportedInterfaceOrientations\": [\"UIInterfaceOrientationLandscapeRight\", "
           "\"UIInterfaceOrientationLandscapeLeft\", \"UIInterfaceOrientationPortrait\", "
           "\"UIInterfaceOrientationPortraitUpsideDown\"],\n"
           "  \"Zanth_LoadingActivityIndicatorStyle\": 0,\n"
           "  \"UILaunchStoryboardName\": \"\"\n"
           "}\n";
}
