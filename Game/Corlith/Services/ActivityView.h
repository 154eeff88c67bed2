#pragma once

// The game's one binding to the system's share sheet, the social compose sheets and the spinner over
// the game view: static entry points over the shell's share layer. A compose sheet answers the named
// object's method with "Done" or "Cancelled" through the native-to-script queue, a frame later.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace System
{
struct Array;
}

namespace Corlith
{
// The share sheet's activities, by code.
enum class UIActivityType : int32_t
{
    PostToFacebook = 0,
    PostToTwitter,
    PostToWeibo,
    Message,
    Mail,
    Print,
    CopyToPasteboard,
    AssignToContact,
    SaveToCameraRoll,
    AddToReadingList,
    PostToFlickr,
    PostToVimeo,
    PostToTencentWeibo,
    AirDrop,
};

enum class socialService : int32_t
{
    Twitter = 0,
    Facebook,
    SinaWeibo,
    TencentWeibo,
};

struct ActivityView : ZanthEngine::ScriptBehaviour
{
    static constexpr const char* POST_DONE = "Done";
    static constexpr const char* POS_CANCELLED = "Cancelled";

    // A null exclusion list offers every activity.
    static void Share(const std::string& messageText, const std::string& subjectTitle,
                      const std::vector<UIActivityType>* excluded);
    // The image is `bufferLength` bytes of imageBuffer (never more than it holds).
    static void Share(const std::string& messageText, const std::string& subjectTitle,
                      const std::vector<uint8_t>& imageBuffer, int32_t bufferLength,
                      const std::vector<UIActivityType>* excluded);
    static void ShareToService(const std::string& messageText, socialService service, const std::string& errorMessage,
                               const std::string& delegateGO, const std::string& callbackMethod);
    static void ShareToService(const std::string& messageText, socialService service,
                               const std::vector<uint8_t>& imageBuffer, int32_t bufferLength,
                               const std::string& errorMessage, const std::string& delegateGO,
                               const std::string& callbackMethod);

    static void InitProgressBar(float posX, float posY);
    static void ShowProgressBar();
    static void HideProgressBar();
    static void ProgressBarTweakInit(float posX, float posY) { InitProgressBar(posX, posY); }
    static void ProgressBarTweakStart() { ShowProgressBar(); }
    static void ProgressBarTweakStop() { HideProgressBar(); }

    // "file://" and the application's data folder joined with "AppData".
    static std::string AppDataPath();
    static std::string appDataPath();

    // The managed entry points (strings, arrays of activity codes, byte arrays).
    static void ShareManaged(System::String* messageText, System::String* subjectTitle, System::Array* excluded);
    static void ShareImageManaged(System::String* messageText, System::String* subjectTitle, System::Array* imageBuffer,
                                  int32_t bufferLength, System::Array* excluded);
    static void ShareToServiceManaged(System::String* messageText, int32_t service, System::String* errorMessage,
                                      System::String* delegateGO, System::String* callbackMethod);
    static void ShareImageToServiceManaged(System::String* messageText, int32_t service, System::Array* imageBuffer,
                                           int32_t bufferLength, System::String* errorMessage,
                                           System::String* delegateGO, System::String* callbackMethod);
    static System::String* get_AppDataPath();
    static System::String* get_appDataPath();

    ZANTH_MANAGED_CLASS(ActivityView);
};

void RegisterActivityViewClasses(Script::Image* image);
} // namespace Corlith
