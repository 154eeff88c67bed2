/*
 * Connects the managed WWW class to native downloads. The hidden field of each managed object
 * holds a raw pointer that owns one reference: InitWWW fills it, DestroyWWW clears it, and the
 * getters reach it through DownloadOf, which raises a script exception when it is null.
 * RegisterWWWBindings has to run before scripts make these calls.
 */
#include "Runtime/PlatformLayer/WWWBindings.h"

#include <cstring>

#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/PlatformLayer/WWW.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Textures/TextureImageLoading.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The managed WWW's hidden field, right after the object header.
WWW*& DownloadHandle(ScriptingObjectPtr self) { return *reinterpret_cast<WWW**>(reinterpret_cast<char*>(self) + sizeof(void*)); }

WWW& DownloadOf(ScriptingObjectPtr self)
{
    if (self == nullptr || DownloadHandle(self) == nullptr)
        RaiseNullReferenceException("WWW class has already been disposed.");
    // Relies on the raise above not returning, since the pointer may be null there.
    return *DownloadHandle(self);
}

// Copies the bytes, so the managed array does not depend on the download staying alive.
ScriptingArrayPtr NewByteArray(const uint8_t* bytes, size_t count)
{
    ScriptingClassPtr byteClass = ScriptingClassFromName(GetCorlibImage(), "System", "Byte");
    ScriptingArrayPtr array = ScriptingArrayNew(byteClass, 1, int(count));
    if (array != nullptr && count > 0 && bytes != nullptr)
        std::memcpy(ScriptingArrayElementAddress(array, 0, 1), bytes, count);
    return array;
}

void WWW_InitWWW(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData, ScriptingArrayPtr headers)
{
    RaiseIfNull(self);
    WWW::Headers map;
    const int count = ScriptingArrayLength(headers);
    // Names and values alternate in one flat array. A name without a value at the end is dropped,
    // so 5 elements give 2 headers; for a repeated name the last value wins.
    for (int i = 0; i + 1 < count; i += 2)
    {
        auto name = reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetElement(headers, i));
        auto value = reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetElement(headers, i + 1));
        map[ScriptingStringToUTF8(name).c_str()] = ScriptingStringToUTF8(value).c_str();
    }
    // Absent and empty post data stay distinct: a null array gives null and -1, an empty one gives
    // "" and 0, because it has no first element to point at.
    const void* body = nullptr;
    int length = -1;
    if (postData != nullptr)
    {
        length = ScriptingArrayLength(postData);
        body = length > 0 ? ScriptingArrayElementAddress(postData, 0, 1) : "";
    }
    // A second init on the same object drops the reference to the earlier download, which would
    // otherwise leak when the field is overwritten.
    if (WWW* old = DownloadHandle(self))
        old->Release();
    DownloadHandle(self) = WWW::Create(ScriptingStringToUTF8(url).c_str(), body, length, map);
}

void WWW_DestroyWWW(ScriptingObjectPtr self, bool cancel)
{
    if (self == nullptr)
        return;
    WWW* download = DownloadHandle(self);
    // Cleared before the release, so a second destroy does nothing and later getters raise instead
    // of reaching a deleted download.
    DownloadHandle(self) = nullptr;
    if (download == nullptr)
        return;
    // Cancelling has to come first, as the release may delete the download. If something else
    // still holds a reference, such as a CallWhenDone wait, the object lives on.
    if (cancel)
        download->Cancel();
    download->Release();
}

bool WWW_GetIsDone(ScriptingObjectPtr self) { return DownloadOf(self).IsDone(); }

ScriptingStringPtr WWW_GetError(ScriptingObjectPtr self)
{
    const char* error = DownloadOf(self).GetError();
    return error != nullptr ? ScriptingStringNew(error) : nullptr;
}

ScriptingStringPtr WWW_GetResponseHeadersString(ScriptingObjectPtr self)
{
    // The headers come back by value, so the local keeps the characters alive while the managed
    // string is built.
    const std::string headers = DownloadOf(self).GetResponseHeaders();
    return ScriptingStringNewLength(headers.data(), int(headers.size()));
}

ScriptingArrayPtr WWW_GetBytes(ScriptingObjectPtr self)
{
    WWW& download = DownloadOf(self);
    // A cached download's content belongs to the asset-bundle path alone.
    if (!download.IsDownloadDone() || download.GetKind() == 2 || !download.IsAccessAllowed())
        return NewByteArray(nullptr, 0);
    return NewByteArray(download.GetData(), download.GetData() != nullptr ? download.GetDataSize() : 0);
}

ScriptingObjectPtr WWW_GetTexture(ScriptingObjectPtr self, bool markNonReadable)
{
    // Comes first, so that a disposed object raises before a texture is created. Each call then
    // makes a new texture, even when the download is unfinished or has no data.
    WWW& download = DownloadOf(self);
    Texture2D* texture = NewTexture2DObject();
    if (download.IsDownloadDone() && download.GetData() != nullptr)
        LoadImageIntoTexture(*texture, download.GetData(), download.GetDataSize(), false, markNonReadable);
    else
        LoadImageIntoTexture(*texture, nullptr, 0, false, markNonReadable);
    return static_cast<ScriptingObjectPtr>(GetIBuiltinResourceScripting().ObjectToScriptingObject(texture));
}
} // namespace

// The names must match the managed declarations exactly, and each signature must match its managed
// method.
void RegisterWWWBindings()
{
    RegisterInternalCall("ZanthEngine.WWW::InitWWW", &WWW_InitWWW);
    RegisterInternalCall("ZanthEngine.WWW::DestroyWWW", &WWW_DestroyWWW);
    RegisterInternalCall("ZanthEngine.WWW::get_isDone", &WWW_GetIsDone);
    RegisterInternalCall("ZanthEngine.WWW::get_error", &WWW_GetError);
    RegisterInternalCall("ZanthEngine.WWW::get_responseHeadersString", &WWW_GetResponseHeadersString);
    RegisterInternalCall("ZanthEngine.WWW::get_bytes", &WWW_GetBytes);
    RegisterInternalCall("ZanthEngine.WWW::GetTexture", &WWW_GetTexture);
}
