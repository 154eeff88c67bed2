#pragma once

#include <cstdint>
#include <memory>

class MTLDevice;
class MTLCommandQueue;
class NSBundle;

// What the engine asks of the application shell that owns the process (its window, surfaces, pacing and
// the device it runs on). The shell installs its own at start-up; until then, and in programs without a
// shell (tools, tests), this do-nothing default answers: no API chosen, no sensors, nothing known of the
// device. The Zanth... forwarders below are the names the engine calls.

class IShell
{
public:
    virtual ~IShell() = default;
    // The device exists: the shell makes the main display's surfaces.
    virtual void NotifyGfxInited() {}
    // The device presents a frame; the shell shows it unless it skips the present.
    virtual void NotifyPresent() {}
    // The resolution the main display renders at (the device's creation asks).
    virtual void InitMainDisplayRendering(int& width, int& height)
    {
        width = 0;
        height = 0;
    }
    // 0 none yet, 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal.
    virtual int SelectedRenderingAPI() { return 0; }
    // Metal: the system's device (none by default), the framework bundle its descriptor classes come
    // from, the main display's command queue (read at every command buffer), and the start of a frame's
    // rendering (the device calls it once per new frame).
    virtual std::shared_ptr<MTLDevice> GetMetalDevice() { return nullptr; }
    virtual const NSBundle* GetMetalBundle() { return nullptr; }
    virtual std::shared_ptr<MTLCommandQueue> GetMainDisplayMetalCommandQueue() { return nullptr; }
    virtual void StartFrameRendering() {}
    virtual void StartMotionSensors() {}
    virtual void UpdateMotionSensors() {}
    virtual void UpdateGameControllers() {}
    virtual void AttemptRotationToDeviceOrientation() {}
    virtual bool IsCVTextureCacheSupported() { return false; }
    // Cameras: each one reported to the callback with its name (valid for the call) and whether it faces
    // the user; a capture of one made for the engine's record (null when refused), then driven and asked.
    using VideoDeviceCallback = void (*)(void* userData, const char* name, bool frontFacing);
    virtual void EnumerateVideoDevices(void* userData, VideoDeviceCallback callback) { (void)userData, (void)callback; }
    virtual void* InitCameraCapture(int device, int width, int height, int fps, void* userData)
    {
        (void)device, (void)width, (void)height, (void)fps, (void)userData;
        return nullptr;
    }
    virtual void StartCameraCapture(void* capture) { (void)capture; }
    virtual void PauseCameraCapture(void* capture) { (void)capture; }
    // Stops and releases the capture: the handle is invalid afterwards.
    virtual void StopCameraCapture(void* capture) { (void)capture; }
    virtual void CameraCaptureFrameSize(void* capture, int* width, int* height)
    {
        (void)capture;
        *width = 0;
        *height = 0;
    }
    // The newest frame as tightly packed BGRA rows, the bottom row first.
    virtual void CameraCaptureReadToMemory(void* capture, void* destination, int width, int height)
    {
        (void)capture, (void)destination, (void)width, (void)height;
    }
    virtual int CameraCaptureVideoRotationDeg(void* capture)
    {
        (void)capture;
        return 0;
    }
    virtual bool CameraCaptureVerticallyMirrored(void* capture)
    {
        (void)capture;
        return false;
    }
    // A movie over the whole view with the engine paused until it ends; false when none could start.
    virtual bool PlayFullScreenMovie(const char* url, const float backgroundColor[4], int controlMode, int scalingMode,
                                     bool cancelOnTouch)
    {
        (void)url, (void)backgroundColor, (void)controlMode, (void)scalingMode, (void)cancelOnTouch;
        return false;
    }
    virtual bool IsFullScreenMoviePlaying() { return false; }
    // Device identification; null texts when unknown. Texts stay valid for the process.
    virtual const char* VendorIdentifier() { return nullptr; }
    virtual const char* DeviceName() { return nullptr; }
    virtual const char* SystemName() { return nullptr; }
    virtual const char* SystemVersion() { return nullptr; }
    virtual const char* DeviceModel() { return nullptr; }
    virtual int DeviceGeneration() { return 0; }
    virtual float DeviceDPI() { return -1.0f; }
    // Screens: the main one is display 0.
    virtual int GetDisplayCount() { return 0; }
    virtual bool IsDisplayAvailable(int display) { return display == 0; }
    // The handle of the index-th screen in the system's order (the main one first); -1 past the end.
    virtual int GetDisplayHandle(int index) { return index == 0 ? 0 : -1; }
    virtual void GetDisplaySystemSize(int display, int& width, int& height)
    {
        (void)display;
        width = 0;
        height = 0;
    }
    virtual void SetDisplayRenderingResolution(int display, int width, int height)
    {
        (void)display, (void)width, (void)height;
    }
    // The engine render surfaces a display's cameras draw into; null when unknown.
    virtual void GetDisplayRenderingBuffers(int display, void** color, void** depth)
    {
        (void)display;
        if (color != nullptr)
            *color = nullptr;
        if (depth != nullptr)
            *depth = nullptr;
    }
};

IShell& GetIShell();
// Installs the shell (null puts the default back).
void SetIShell(IShell* shell);

inline void ZanthNotifyGfxInited() { GetIShell().NotifyGfxInited(); }
inline void ZanthNotifyPresent() { GetIShell().NotifyPresent(); }
inline void ZanthInitMainDisplayRendering(int& width, int& height) { GetIShell().InitMainDisplayRendering(width, height); }
inline int ZanthSelectedRenderingAPI() { return GetIShell().SelectedRenderingAPI(); }
inline void ZanthStartMotionSensors() { GetIShell().StartMotionSensors(); }
inline void ZanthUpdateMotionSensors() { GetIShell().UpdateMotionSensors(); }
inline void ZanthUpdateGameControllers() { GetIShell().UpdateGameControllers(); }
inline void ZanthAttemptRotationToDeviceOrientation() { GetIShell().AttemptRotationToDeviceOrientation(); }
inline bool ZanthIsCVTextureCacheSupported() { return GetIShell().IsCVTextureCacheSupported(); }
inline const char* ZanthVendorIdentifier() { return GetIShell().VendorIdentifier(); }
inline const char* ZanthDeviceName() { return GetIShell().DeviceName(); }
inline const char* ZanthSystemName() { return GetIShell().SystemName(); }
inline const char* ZanthSystemVersion() { return GetIShell().SystemVersion(); }
inline const char* ZanthDeviceModel() { return GetIShell().DeviceModel(); }
inline int ZanthDeviceGeneration() { return GetIShell().DeviceGeneration(); }
inline float ZanthDeviceDPI() { return GetIShell().DeviceDPI(); }
inline int ZanthGetDisplayCount() { return GetIShell().GetDisplayCount(); }
inline bool ZanthIsDisplayAvailable(int display) { return GetIShell().IsDisplayAvailable(display); }
inline int ZanthGetDisplayHandle(int index) { return GetIShell().GetDisplayHandle(index); }
inline void ZanthGetDisplaySystemSize(int display, int& width, int& height)
{
    GetIShell().GetDisplaySystemSize(display, width, height);
}
inline void ZanthGetDisplayRenderingBuffers(int display, void** color, void** depth)
{
    GetIShell().GetDisplayRenderingBuffers(display, color, depth);
}
inline void ZanthSetDisplayRenderingResolution(int display, int width, int height)
{
    GetIShell().SetDisplayRenderingResolution(display, width, height);
}
inline void ZanthEnumerateVideoDevices(void* userData, IShell::VideoDeviceCallback callback)
{
    GetIShell().EnumerateVideoDevices(userData, callback);
}
inline void* ZanthInitCameraCapture(int device, int width, int height, int fps, void* userData)
{
    return GetIShell().InitCameraCapture(device, width, height, fps, userData);
}
inline void ZanthStartCameraCapture(void* capture) { GetIShell().StartCameraCapture(capture); }
inline void ZanthPauseCameraCapture(void* capture) { GetIShell().PauseCameraCapture(capture); }
inline void ZanthStopCameraCapture(void* capture) { GetIShell().StopCameraCapture(capture); }
inline void ZanthCameraCaptureFrameSize(void* capture, int* width, int* height)
{
    GetIShell().CameraCaptureFrameSize(capture, width, height);
}
inline void ZanthCameraCaptureReadToMemory(void* capture, void* destination, int width, int height)
{
    GetIShell().CameraCaptureReadToMemory(capture, destination, width, height);
}
inline int ZanthCameraCaptureVideoRotationDeg(void* capture) { return GetIShell().CameraCaptureVideoRotationDeg(capture); }
inline bool ZanthCameraCaptureVerticallyMirrored(void* capture)
{
    return GetIShell().CameraCaptureVerticallyMirrored(capture);
}
inline bool ZanthPlayFullScreenMovie(const char* url, const float backgroundColor[4], int controlMode, int scalingMode,
                                     bool cancelOnTouch)
{
    return GetIShell().PlayFullScreenMovie(url, backgroundColor, controlMode, scalingMode, cancelOnTouch);
}
inline bool ZanthIsFullScreenMoviePlaying() { return GetIShell().IsFullScreenMoviePlaying(); }
