#pragma once

// ZanthEngine.WebCamTexture, ZanthEngine.WebCamDevice and the full-screen movie call. The camera
// texture's natives live in the audio module (registered by name); the movie call goes to the shell.

#include <cstdint>

#include "ScriptApi/Colors.h"
#include "ScriptApi/TextureApi.h"

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
// One camera as scripts see it.
struct WebCamDevice
{
    System::String* m_Name;
    int32_t m_Flags; // bit 0: faces the user

    System::String* get_name() { return m_Name; }
    bool get_isFrontFacing() { return (m_Flags & 1) != 0; }
};

struct WebCamTexture : Texture
{
    void Ctor() { Internal_CreateWebCamTexture(this, nullptr, 0, 0, 0.0f); }
    void Ctor(System::String* deviceName) { Internal_CreateWebCamTexture(this, deviceName, 0, 0, 0.0f); }
    void Ctor(int32_t width, int32_t height) { Internal_CreateWebCamTexture(this, nullptr, width, height, 0.0f); }
    void Ctor(int32_t width, int32_t height, int32_t fps)
    {
        Internal_CreateWebCamTexture(this, nullptr, width, height, float(fps));
    }
    void Ctor(System::String* deviceName, int32_t width, int32_t height, int32_t fps)
    {
        Internal_CreateWebCamTexture(this, deviceName, width, height, float(fps));
    }
    // new WebCamTexture(...) from C++.
    static WebCamTexture* New(System::String* deviceName = nullptr, int32_t width = 0, int32_t height = 0,
                              int32_t fps = 0);

    static void Internal_CreateWebCamTexture(WebCamTexture* self, System::String* device, int32_t width,
                                             int32_t height, float fps);
    void Play();
    void Pause();
    void Stop();
    bool get_isPlaying();
    System::String* get_deviceName();
    void set_deviceName(System::String* name);
    float get_requestedFPS();
    void set_requestedFPS(float fps);
    int32_t get_requestedWidth();
    void set_requestedWidth(int32_t width);
    int32_t get_requestedHeight();
    void set_requestedHeight(int32_t height);
    int32_t get_videoRotationAngle();
    bool get_videoVerticallyMirrored();
    bool get_didUpdateThisFrame();
    // The cameras, each with its unique name.
    static System::Array* get_devices();
    static int32_t Internal_GetDeviceCount();
    static System::String* Internal_GetDeviceName(int32_t index);
    static int32_t Internal_GetDeviceFlags(int32_t index);
    // The newest frame, bottom row first; empty when the texture has none.
    System::Array* GetPixels();
    // BGRA bytes of the newest frame read back, bottom row first; null without one.
    System::Array* Internal_GetFrameBytes();
};

// How the full-screen movie shows its controls and fills the view; handed to the shell as they are.
enum class MovieControlStyle : int32_t
{
    None = 0,
    Embedded = 1,
    Fullscreen = 2,
};
enum class MovieScalingMode : int32_t
{
    None = 0,
    AspectFit = 1,
    AspectFill = 2,
    Fill = 3,
};

struct Movie
{
    // Plays the movie over the whole view with the game paused, which resumes when it ends; false
    // when it cannot be played (the game goes on at once).
    static bool PlayFullScreen(System::String* url, Color backgroundColor, MovieControlStyle controlStyle,
                               MovieScalingMode scalingMode, bool cancelOnTouch);
    static bool get_isPlaying();
};

void RegisterVideoBindings(Script::Image* image);
} // namespace ZanthEngine
