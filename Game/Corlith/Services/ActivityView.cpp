/*
 * Passes share requests, compose requests and spinner commands on to the platform's share layer.
 * Game code calls the static methods with standard strings and vectors, while script code enters
 * through the managed methods, which convert their arguments and then call the same static ones.
 * Image requests have their length checked against the buffer on the way. The class keeps no state
 * of its own, so what is converted for a call lives only as long as that call.
 */
#include "Game/Corlith/Services/ActivityView.h"

#include <algorithm>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ShareKit/ShareKit.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/ApplicationServices.h"

namespace Corlith
{
namespace
{
// Turns the activities into the plain numbers the share layer takes, in the same order: Mail and
// Print become 4 and 5. The numbers are the enum's values, so reordering the enum changes what is
// excluded.
std::vector<int32_t> ActivityCodes(const std::vector<UIActivityType>& excluded)
{
    std::vector<int32_t> codes;
    codes.reserve(excluded.size());
    for (UIActivityType type : excluded)
        codes.push_back(int32_t(type));
    return codes;
}

// A caller's length beyond the buffer would read past it: the buffer's end is the image's end.
int32_t ImageLength(std::size_t bufferSize, int32_t bufferLength)
{
    // The negative test comes first, since a negative length cast to size_t would look enormous.
    // For a buffer of 1000 bytes, 800 stays 800, 1500 is logged and becomes 1000, and -5 is logged
    // and becomes 0.
    if (bufferLength < 0 || std::size_t(bufferLength) > bufferSize)
    {
        ZANTH_LOG_ERROR("Share: an image length of %d for a buffer of %zu bytes.", bufferLength, bufferSize);
        return bufferLength < 0 ? 0 : int32_t(bufferSize);
    }
    return bufferLength;
}

// Copies the converted text into a string of its own before the temporary from ToUTF8 is gone. A
// null managed string becomes an empty one.
std::string Utf8(const System::String* s)
{
    return s != nullptr ? std::string(Script::ToUTF8(s).c_str()) : std::string();
}

std::vector<uint8_t> Bytes(System::Array* array)
{
    if (array == nullptr)
        return {};
    const uint8_t* data = static_cast<const uint8_t*>(array->Data());
    // The length is added to a byte pointer, so this holds only for arrays with one-byte elements.
    return std::vector<uint8_t>(data, data + array->get_Length());
}

std::vector<UIActivityType> Types(System::Array* array)
{
    std::vector<UIActivityType> types;
    // The null test is part of the loop condition, so a null array gives an empty list. Elements
    // are read as int32_t, the type beneath UIActivityType.
    for (int32_t i = 0; array != nullptr && i < array->get_Length(); ++i)
        types.push_back(UIActivityType(array->Elements<int32_t>()[i]));
    return types;
}
} // namespace

void ActivityView::Share(const std::string& messageText, const std::string& subjectTitle,
                         const std::vector<UIActivityType>* excluded)
{
    // A null list is sent as a null pointer with a count of 0, and no codes are built.
    if (excluded == nullptr)
    {
        ShareKit::Sheets::Get().ShareOnlyText(messageText.c_str(), subjectTitle.c_str(), nullptr, 0);
        return;
    }
    const std::vector<int32_t> codes = ActivityCodes(*excluded);
    ShareKit::Sheets::Get().ShareOnlyText(messageText.c_str(), subjectTitle.c_str(), codes.data(),
                                          int32_t(codes.size()));
}

void ActivityView::Share(const std::string& messageText, const std::string& subjectTitle,
                         const std::vector<uint8_t>& imageBuffer, int32_t bufferLength,
                         const std::vector<UIActivityType>* excluded)
{
    const int32_t length = ImageLength(imageBuffer.size(), bufferLength);
    // The codes stay in a local vector because the share layer gets a bare pointer into it, which
    // must remain valid throughout the call.
    const std::vector<int32_t> codes = excluded != nullptr ? ActivityCodes(*excluded) : std::vector<int32_t>();
    ShareKit::Sheets::Get().ShareImgUseBytes(messageText.c_str(), subjectTitle.c_str(), imageBuffer.data(), length,
                                             excluded != nullptr ? codes.data() : nullptr,
                                             excluded != nullptr ? int32_t(codes.size()) : 0);
}

void ActivityView::ShareToService(const std::string& messageText, socialService service,
                                  const std::string& errorMessage, const std::string& delegateGO,
                                  const std::string& callbackMethod)
{
    // The service travels as its enum number, so the order of socialService matters to the layer
    // below.
    ShareKit::Sheets::Get().ShareMessageToService(messageText.c_str(), int32_t(service), errorMessage.c_str(),
                                                  delegateGO.c_str(), callbackMethod.c_str());
}

void ActivityView::ShareToService(const std::string& messageText, socialService service,
                                  const std::vector<uint8_t>& imageBuffer, int32_t bufferLength,
                                  const std::string& errorMessage, const std::string& delegateGO,
                                  const std::string& callbackMethod)
{
    const int32_t length = ImageLength(imageBuffer.size(), bufferLength);
    ShareKit::Sheets::Get().ShareImgToService(messageText.c_str(), imageBuffer.data(), length, int32_t(service),
                                              errorMessage.c_str(), delegateGO.c_str(), callbackMethod.c_str());
}

void ActivityView::InitProgressBar(float posX, float posY)
{
    ShareKit::Sheets::Get().InitProgressBar(posX, posY);
}

void ActivityView::ShowProgressBar()
{
    ShareKit::Sheets::Get().ShowProgressBar();
}

void ActivityView::HideProgressBar()
{
    ShareKit::Sheets::Get().HideProgressBar();
}

std::string ActivityView::appDataPath()
{
    return Utf8(ZanthEngine::Application::get_dataPath());
}

std::string ActivityView::AppDataPath()
{
    std::string path = appDataPath();
    if (path.empty() || path.back() != '/')
        path += '/';
    return "file://" + path + "AppData";
}

// ---- managed entry points ----
void ActivityView::ShareManaged(System::String* messageText, System::String* subjectTitle, System::Array* excluded)
{
    const std::vector<UIActivityType> types = Types(excluded);
    // Types returns an empty list for a null array too, so the array itself is tested again here
    // to keep "no list given" apart from "an empty list".
    Share(Utf8(messageText), Utf8(subjectTitle), excluded != nullptr ? &types : nullptr);
}

void ActivityView::ShareImageManaged(System::String* messageText, System::String* subjectTitle,
                                     System::Array* imageBuffer, int32_t bufferLength, System::Array* excluded)
{
    const std::vector<UIActivityType> types = Types(excluded);
    Share(Utf8(messageText), Utf8(subjectTitle), Bytes(imageBuffer), bufferLength,
          excluded != nullptr ? &types : nullptr);
}

void ActivityView::ShareToServiceManaged(System::String* messageText, int32_t service, System::String* errorMessage,
                                         System::String* delegateGO, System::String* callbackMethod)
{
    // The converted strings are temporaries that last until this call returns, which covers the
    // pointers taken from them inside ShareToService.
    ShareToService(Utf8(messageText), socialService(service), Utf8(errorMessage), Utf8(delegateGO),
                   Utf8(callbackMethod));
}

void ActivityView::ShareImageToServiceManaged(System::String* messageText, int32_t service,
                                              System::Array* imageBuffer, int32_t bufferLength,
                                              System::String* errorMessage, System::String* delegateGO,
                                              System::String* callbackMethod)
{
    // socialService has int32_t beneath it, so the script's number reaches the share layer
    // unchanged through both casts.
    ShareToService(Utf8(messageText), socialService(service), Bytes(imageBuffer), bufferLength, Utf8(errorMessage),
                   Utf8(delegateGO), Utf8(callbackMethod));
}

System::String* ActivityView::get_AppDataPath()
{
    return Script::NewString(AppDataPath().c_str());
}

System::String* ActivityView::get_appDataPath()
{
    return Script::NewString(appDataPath().c_str());
}

ZANTH_REGISTER(ActivityView)
{
    c.Name("Corlith", "ActivityView").Parent<ZanthEngine::ScriptBehaviour>();
    // Share and ShareToService are each registered twice, once for text and once with an image,
    // and differ only in their parameters. The managed versions are bound because the others take
    // C++ strings and vectors.
    ZANTH_METHOD_AS("Share", &ActivityView::ShareManaged);
    ZANTH_METHOD_AS("Share", &ActivityView::ShareImageManaged);
    ZANTH_METHOD_AS("ShareToService", &ActivityView::ShareToServiceManaged);
    ZANTH_METHOD_AS("ShareToService", &ActivityView::ShareImageToServiceManaged);
    ZANTH_METHOD_AS("InitProgressBar", &ActivityView::InitProgressBar);
    // The ProgressBarTweak names are bound straight to the methods they stand for, so both names
    // run the same code.
    ZANTH_METHOD_AS("ProgressBarTweakInit", &ActivityView::InitProgressBar);
    ZANTH_METHOD_AS("ShowProgressBar", &ActivityView::ShowProgressBar);
    ZANTH_METHOD_AS("ProgressBarTweakStart", &ActivityView::ShowProgressBar);
    ZANTH_METHOD_AS("HideProgressBar", &ActivityView::HideProgressBar);
    ZANTH_METHOD_AS("ProgressBarTweakStop", &ActivityView::HideProgressBar);
    ZANTH_METHOD(get_AppDataPath);
    ZANTH_METHOD(get_appDataPath);
}

void RegisterActivityViewClasses(Script::Image* image)
{
    Script::RegisterClass<ActivityView>(image);
}
} // namespace Corlith
