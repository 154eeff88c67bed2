/*
 * Implements the script side of the device camera and the full-screen movie. WebCamTexture's
 * natives are declared here by name with their signatures, and the ordinary methods below build on
 * them: New allocates and runs a constructor, get_devices asks for each camera in turn, and
 * GetPixels turns a frame's bytes into colours. Movie holds no state and passes its calls straight
 * to the shell. RegisterVideoBindings makes the classes, the constructors and the methods known to
 * the script image.
 */
#include "ScriptApi/VideoApi.h"

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"
#include "ScriptApi/InternalCallValues.h"

namespace ZanthEngine
{
ZANTH_MANAGED_CLASS_NAME(WebCamTexture, "ZanthEngine.WebCamTexture");
// Static, so the texture under construction is passed as the first argument; every Ctor overload
// ends here, with null or 0 for what its caller left out.
ZANTH_STATIC_NATIVE_BY_NAME(WebCamTexture, Internal_CreateWebCamTexture,
                            (WebCamTexture*, System::String*, int32_t, int32_t, float));
ZANTH_NATIVE_BY_NAME(WebCamTexture, Play, ());
ZANTH_NATIVE_BY_NAME(WebCamTexture, Pause, ());
ZANTH_NATIVE_BY_NAME(WebCamTexture, Stop, ());
ZANTH_NATIVE_BY_NAME(WebCamTexture, get_isPlaying, ());
ZANTH_NATIVE_BY_NAME(WebCamTexture, get_deviceName, ());
ZANTH_NATIVE_BY_NAME(WebCamTexture, set_deviceName, (System::String*));
ZANTH_NATIVE_BY_NAME(WebCamTexture, get_requestedFPS, ());
ZANTH_NATIVE_BY_NAME(WebCamTexture, set_requestedFPS, (float));
ZANTH_NATIVE_BY_NAME(WebCamTexture, get_requestedWidth, ());
ZANTH_NATIVE_BY_NAME(WebCamTexture, set_requestedWidth, (int32_t));
ZANTH_NATIVE_BY_NAME(WebCamTexture, get_requestedHeight, ());
ZANTH_NATIVE_BY_NAME(WebCamTexture, set_requestedHeight, (int32_t));
ZANTH_NATIVE_BY_NAME(WebCamTexture, get_videoRotationAngle, ());
ZANTH_NATIVE_BY_NAME(WebCamTexture, get_videoVerticallyMirrored, ());
ZANTH_NATIVE_BY_NAME(WebCamTexture, get_didUpdateThisFrame, ());
ZANTH_STATIC_NATIVE_BY_NAME(WebCamTexture, Internal_GetDeviceCount, ());
ZANTH_STATIC_NATIVE_BY_NAME(WebCamTexture, Internal_GetDeviceName, (int32_t));
ZANTH_STATIC_NATIVE_BY_NAME(WebCamTexture, Internal_GetDeviceFlags, (int32_t));
ZANTH_NATIVE_BY_NAME(WebCamTexture, Internal_GetFrameBytes, ());

WebCamTexture* WebCamTexture::New(System::String* deviceName, int32_t width, int32_t height, int32_t fps)
{
    WebCamTexture* texture = Script::New<WebCamTexture>();
    texture->Ctor(deviceName, width, height, fps);
    return texture;
}

System::Array* WebCamTexture::get_devices()
{
    // Read once, so the array's length and the loop agree even if the number of cameras changes
    // meanwhile.
    const int32_t count = Internal_GetDeviceCount();
    System::Array* devices = Script::NewArray<WebCamDevice>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        // WebCamDevice is a struct stored inside the array, so the reference writes the element
        // itself; changes to a copy would be lost.
        WebCamDevice& device = devices->Elements<WebCamDevice>()[i];
        device.m_Name = Internal_GetDeviceName(i);
        device.m_Flags = Internal_GetDeviceFlags(i);
    }
    return devices;
}

System::Array* WebCamTexture::GetPixels()
{
    System::Array* bytes = Internal_GetFrameBytes();
    // Four bytes make a pixel, and the division drops an incomplete tail: 10 bytes give 2 pixels.
    // No frame gives 0 and so an empty array, not null.
    const int32_t count = bytes != nullptr ? bytes->get_Length() / 4 : 0;
    System::Array* colors = Script::NewArray<Color>(count);
    const uint8_t* bgra = count > 0 ? bytes->Elements<uint8_t>() : nullptr;
    // Bytes come as blue, green, red, alpha and are scaled to 0..1: 0, 0, 255, 255 becomes red 1,
    // green 0, blue 0, alpha 1. The row order is kept.
    for (int32_t i = 0; i < count; ++i, bgra += 4)
        colors->Elements<Color>()[i] = Color(bgra[2] / 255.0f, bgra[1] / 255.0f, bgra[0] / 255.0f, bgra[3] / 255.0f);
    return colors;
}

bool Movie::PlayFullScreen(System::String* url, Color backgroundColor, MovieControlStyle controlStyle,
                           MovieScalingMode scalingMode, bool cancelOnTouch)
{
    // A named local, because the pointer from c_str must stay valid throughout the shell call; a
    // null url is sent as empty text.
    const EngineString text = url != nullptr ? Script::ToUTF8(url) : EngineString();
    const float color[4] = {backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a};
    return ZanthPlayFullScreenMovie(text.c_str(), color, int(controlStyle), int(scalingMode), cancelOnTouch);
}

bool Movie::get_isPlaying() { return ZanthIsFullScreenMoviePlaying(); }

void RegisterVideoBindings(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<WebCamDevice>(image, [](ClassBuilder<WebCamDevice>& c) {
        c.Name("ZanthEngine", "WebCamDevice");
        ZANTH_FIELD(m_Name);
        ZANTH_FIELD(m_Flags);
        ZANTH_METHOD(get_name);
        ZANTH_METHOD(get_isFrontFacing);
    });
    Script::RegisterClass<WebCamTexture>(image, [](ClassBuilder<WebCamTexture>& c) {
        c.Name("ZanthEngine", "WebCamTexture").Parent<Texture>().Sealed();
        // Ctor is overloaded, so the cast picks the overload that each .ctor entry binds; an added
        // overload needs its own line to be reachable from scripts.
        ZANTH_METHOD_AS(".ctor", static_cast<void (WebCamTexture::*)()>(&WebCamTexture::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (WebCamTexture::*)(System::String*)>(&WebCamTexture::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (WebCamTexture::*)(int32_t, int32_t)>(&WebCamTexture::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (WebCamTexture::*)(int32_t, int32_t, int32_t)>(&WebCamTexture::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (WebCamTexture::*)(System::String*, int32_t, int32_t, int32_t)>(
                                     &WebCamTexture::Ctor));
        ZANTH_METHOD(get_devices);
        ZANTH_METHOD(GetPixels);
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<MovieControlStyle>(image, [](ClassBuilder<MovieControlStyle>& c) {
        c.Name("ZanthEngine", "MovieControlStyle");
    });
    Script::RegisterClass<MovieScalingMode>(image, [](ClassBuilder<MovieScalingMode>& c) {
        c.Name("ZanthEngine", "MovieScalingMode");
    });
    Script::RegisterClass<Movie>(image, [](ClassBuilder<Movie>& c) {
        c.Name("ZanthEngine", "Movie").Sealed();
        ZANTH_METHOD(PlayFullScreen);
        ZANTH_METHOD(get_isPlaying);
    });
}
} // namespace ZanthEngine
