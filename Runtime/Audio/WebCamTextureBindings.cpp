/*
 * Lets scripts drive a camera texture: RegisterWebCamTextureBindings ties a name to each function
 * here, and the function turns the script's arguments into calls on a native WebCamTexture. A
 * wrapper must first pass through WebCamTexture_Create, which makes the native object and connects
 * the two; the functions that take a wrapper afterwards find that object through CameraOf. The
 * device queries need no wrapper and list the cameras anew on each call.
 * WebCamTexture_GetFrameBytes is the one path that brings pixels back to the script, as a new
 * array.
 */
#include "Runtime/Audio/WebCamTextureBindings.h"

#include <cstring>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Runtime/Audio/WebCamTexture.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
// Only an alias of the general object pointer, so the compiler does not stop a wrapper of another
// type from being passed.
typedef ScriptingObjectPtr CameraRef;

// A wrapper without a native texture raises a script exception here, which is why the callers use
// the reference with no null test of their own.
WebCamTexture& CameraOf(CameraRef self)
{
    WebCamTexture* texture = ScriptingObjectTo<WebCamTexture>(self);
    if (texture == nullptr)
        RaiseNullExceptionObject(self);
    return *texture;
}

void WebCamTexture_Create(CameraRef self, ScriptingStringPtr device, int32_t width, int32_t height, float fps)
{
    // The order matters: the requests are stored after Reset, so that it cannot overwrite them,
    // and AwakeFromLoad comes last, when the requests are in place and the wrapper is connected.
    WebCamTexture* texture =
        static_cast<WebCamTexture*>(Object::Produce(ClassID(WebCamTexture), 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    // The converted string lives until the end of the statement, which is long enough because
    // SetDevice copies it into the texture.
    texture->SetDevice(ScriptingStringToUTF8(device).c_str());
    texture->SetRequestedWidth(width);
    texture->SetRequestedHeight(height);
    texture->SetRequestedFPS(fps);
    ConnectScriptingWrapperToObject(self, texture);
    texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}

void WebCamTexture_Play(CameraRef self) { CameraOf(self).Play(); }
void WebCamTexture_Pause(CameraRef self) { CameraOf(self).Pause(); }
void WebCamTexture_Stop(CameraRef self) { CameraOf(self).Stop(); }
bool WebCamTexture_get_isPlaying(CameraRef self) { return CameraOf(self).IsVideoPlaying(); }
ScriptingStringPtr WebCamTexture_get_deviceName(CameraRef self) { return ScriptingStringNew(CameraOf(self).GetDevice().c_str()); }
// Stores the name and nothing more, as the setters of the requested size and rate do: a capture
// that already exists is not touched by the call.
void WebCamTexture_set_deviceName(CameraRef self, ScriptingStringPtr name)
{
    CameraOf(self).SetDevice(ScriptingStringToUTF8(name).c_str());
}
float WebCamTexture_get_requestedFPS(CameraRef self) { return CameraOf(self).GetRequestedFPS(); }
void WebCamTexture_set_requestedFPS(CameraRef self, float fps) { CameraOf(self).SetRequestedFPS(fps); }
// The width that was asked for, which need not be that of the picture; WebCamTexture_GetFrameBytes
// takes the picture's size from GetWidth and GetHeight.
int32_t WebCamTexture_get_requestedWidth(CameraRef self) { return CameraOf(self).GetRequestedWidth(); }
void WebCamTexture_set_requestedWidth(CameraRef self, int32_t width) { CameraOf(self).SetRequestedWidth(width); }
int32_t WebCamTexture_get_requestedHeight(CameraRef self) { return CameraOf(self).GetRequestedHeight(); }
void WebCamTexture_set_requestedHeight(CameraRef self, int32_t height) { CameraOf(self).SetRequestedHeight(height); }
int32_t WebCamTexture_get_videoRotationAngle(CameraRef self) { return CameraOf(self).GetRotationAngle(); }
bool WebCamTexture_get_videoVerticallyMirrored(CameraRef self) { return CameraOf(self).IsVerticallyMirrored(); }
bool WebCamTexture_get_didUpdateThisFrame(CameraRef self) { return CameraOf(self).IsUpdatedThisFrame(); }

int32_t WebCamTexture_GetDeviceCount() { return int32_t(WebCamTexture::GetDevices().size()); }
// The index is a position in the list as it stands at this call. A negative index, or one at or
// past the end, gives a null string.
ScriptingStringPtr WebCamTexture_GetDeviceName(int32_t index)
{
    std::vector<WebCamTexture::Device> devices = WebCamTexture::GetDevices();
    return index >= 0 && index < int32_t(devices.size()) ? ScriptingStringNew(devices[size_t(index)].name.c_str()) : nullptr;
}
// An index outside the list gives 0, the same value as a camera with no flag set.
int32_t WebCamTexture_GetDeviceFlags(int32_t index)
{
    std::vector<WebCamTexture::Device> devices = WebCamTexture::GetDevices();
    return index >= 0 && index < int32_t(devices.size()) ? devices[size_t(index)].flags : 0;
}

// Copies the frame into a new byte array of width * height * 4 bytes, rows tightly packed and the
// bytes in the frame's own BGRA32 order. Null when there is no frame in memory to copy.
System::Array* WebCamTexture_GetFrameBytes(CameraRef self)
{
    WebCamTexture& texture = CameraOf(self);
    const uint32_t* frame = texture.GetFrameBuffer();
    if (frame == nullptr)
        return nullptr;
    const int width = texture.GetWidth(), height = texture.GetHeight(), stride = texture.GetPaddedWidth();
    System::Array* bytes = Script::NewArray<uint8_t>(int32_t(width * height * 4));
    // The stride counts pixels, not bytes, and may exceed the width, so one copy of the whole
    // block would carry the padding along. With width 3, padded width 4 and height 2 the array has
    // 24 bytes, and row 1 goes from pixel 4 of the frame to byte 12 of the array.
    for (int y = 0; y < height; ++y)
        std::memcpy(bytes->Elements<uint8_t>() + size_t(y) * width * 4, frame + size_t(y) * stride, size_t(width) * 4);
    return bytes;
}
} // namespace

void RegisterWebCamTextureBindings()
{
    using Script::RegisterInternalCall;
    // The names are plain text that the compiler cannot check against the script's declarations,
    // and some differ from the function's own name, as here; renaming either side means changing
    // the string too.
    RegisterInternalCall("ZanthEngine.WebCamTexture::Internal_CreateWebCamTexture", &WebCamTexture_Create);
    RegisterInternalCall("ZanthEngine.WebCamTexture::Play", &WebCamTexture_Play);
    RegisterInternalCall("ZanthEngine.WebCamTexture::Pause", &WebCamTexture_Pause);
    RegisterInternalCall("ZanthEngine.WebCamTexture::Stop", &WebCamTexture_Stop);
    RegisterInternalCall("ZanthEngine.WebCamTexture::get_isPlaying", &WebCamTexture_get_isPlaying);
    RegisterInternalCall("ZanthEngine.WebCamTexture::get_deviceName", &WebCamTexture_get_deviceName);
    RegisterInternalCall("ZanthEngine.WebCamTexture::set_deviceName", &WebCamTexture_set_deviceName);
    RegisterInternalCall("ZanthEngine.WebCamTexture::get_requestedFPS", &WebCamTexture_get_requestedFPS);
    RegisterInternalCall("ZanthEngine.WebCamTexture::set_requestedFPS", &WebCamTexture_set_requestedFPS);
    RegisterInternalCall("ZanthEngine.WebCamTexture::get_requestedWidth", &WebCamTexture_get_requestedWidth);
    RegisterInternalCall("ZanthEngine.WebCamTexture::set_requestedWidth", &WebCamTexture_set_requestedWidth);
    RegisterInternalCall("ZanthEngine.WebCamTexture::get_requestedHeight", &WebCamTexture_get_requestedHeight);
    RegisterInternalCall("ZanthEngine.WebCamTexture::set_requestedHeight", &WebCamTexture_set_requestedHeight);
    RegisterInternalCall("ZanthEngine.WebCamTexture::get_videoRotationAngle", &WebCamTexture_get_videoRotationAngle);
    RegisterInternalCall("ZanthEngine.WebCamTexture::get_videoVerticallyMirrored",
                         &WebCamTexture_get_videoVerticallyMirrored);
    RegisterInternalCall("ZanthEngine.WebCamTexture::get_didUpdateThisFrame", &WebCamTexture_get_didUpdateThisFrame);
    RegisterInternalCall("ZanthEngine.WebCamTexture::Internal_GetDeviceCount", &WebCamTexture_GetDeviceCount);
    RegisterInternalCall("ZanthEngine.WebCamTexture::Internal_GetDeviceName", &WebCamTexture_GetDeviceName);
    RegisterInternalCall("ZanthEngine.WebCamTexture::Internal_GetDeviceFlags", &WebCamTexture_GetDeviceFlags);
    RegisterInternalCall("ZanthEngine.WebCamTexture::Internal_GetFrameBytes", &WebCamTexture_GetFrameBytes);
}
