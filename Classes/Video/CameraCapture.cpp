/*
 * Runs camera captures from opening a device to handing its frames to the engine as textures.
 * InitCameraCapture returns a controller as an opaque pointer, which the other ShellCameras
 * functions take back until StopCameraCapture deletes it. DeliverFrames reaches the same
 * controllers through the LiveCaptures list, so a controller has to leave that list before it
 * dies. Creating, filling and releasing the sampling state happens under a
 * GfxDeviceOwnershipScope.
 */
#include "Classes/Video/CameraCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Classes/Video/CVTextureCache.h"
#include "Foundation/Logging/LogAssert.h"
#include "Platform/VideoKit/VideoKit.h"
#include "Runtime/Audio/WebCamTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
struct Preset
{
    int width, height;
};
// Sorted by width, with the largest last because InitCapture falls back to the last entry.
const Preset kPresets[] = {{352, 288}, {640, 480}, {1280, 720}, {1920, 1080}};

// Controllers the engine holds, in the order they were made.
std::vector<CameraCaptureController*>& LiveCaptures()
{
    static std::vector<CameraCaptureController*> captures;
    return captures;
}

// A maxTextureSize of 0 leaves the default size limits in place. The bottomRowFirst order is what
// lets CameraCaptureReadToMemory copy a frame without flipping its rows.
VideoKit::Limits CaptureLimits()
{
    VideoKit::Limits limits;
    if (gGraphicsCaps.maxTextureSize > 0)
        limits.maxWidth = limits.maxHeight = gGraphicsCaps.maxTextureSize;
    limits.bottomRowFirst = true;
    return limits;
}
} // namespace

CameraCaptureController::~CameraCaptureController() { Stop(); }

// Keeps the accepted preset with the strictly smallest distance in width. For 800 the distances
// are 448, 160, 480 and 1120, so 640 wins; for 960 both 640 and 1280 are 320 away and the earlier
// 640 stays.
int CameraCaptureController::PickPresetFromWidth(int width, const std::vector<int>& acceptedWidths)
{
    int best = -1;
    long bestWidth = -10000;
    for (int i = 0; i < int(std::size(kPresets)); ++i)
    {
        const bool accepted = std::find(acceptedWidths.begin(), acceptedWidths.end(), kPresets[i].width) != acceptedWidths.end();
        if (std::labs(long(width) - kPresets[i].width) < std::labs(long(width) - bestWidth) && accepted)
        {
            best = i;
            bestWidth = kPresets[i].width;
        }
    }
    return best;
}

int CameraCaptureController::PickFrameRateRange(float fps, const std::vector<FrameRateRange>& ranges)
{
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int i = 0; i < int(ranges.size()); ++i)
    {
        const FrameRateRange& range = ranges[size_t(i)];
        // The requested rate clamped into this range. A request of 45 gives 30 for the range 1-30
        // (distance 15) and 45 for 1-60 (distance 0), so the second range is picked.
        const float candidate = fps > range.maxFrameRate ? range.maxFrameRate : fps > range.minFrameRate ? fps : range.minFrameRate;
        const float distance = std::fabs(fps - candidate);
        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Orientations 3 and 4 swap their angles between front and back cameras, while 1 and 2 ignore the
// camera's side. Any other value is logged and treated as no rotation.
int CameraCaptureController::VideoRotationDeg(int orientation, bool front)
{
    switch (orientation)
    {
    case 1: return 90;
    case 2: return 270;
    case 3: return front ? 180 : 0;
    case 4: return front ? 0 : 180;
    default: ZANTH_LOG_ERROR("bad orientation returned from ZanthCurrentOrientation()"); return 0;
    }
}

bool CameraCaptureController::InitCapture(const VideoKit::CaptureDevice& camera, int requestedWidth, int requestedHeight,
                                          float fps)
{
    (void)requestedHeight; // the preset follows the width alone
    frontFacing = camera.frontFacing;
    // Every preset size is offered: the device's driver settles on the nearest it has.
    std::vector<int> accepted;
    for (const Preset& preset : kPresets)
        accepted.push_back(preset.width);
    int preset = PickPresetFromWidth(requestedWidth, accepted);
    // With every preset accepted, this needs a width nearer to the -10000 start value than to 352,
    // for example -6000.
    if (preset < 0)
    {
        ZANTH_LOG_ERROR("Cannot pick capture preset");
        preset = int(std::size(kPresets)) - 1;
    }
    presetWidth = kPresets[preset].width;
    presetHeight = kPresets[preset].height;
    const std::vector<FrameRateRange> ranges = {{1.0f, 30.0f}, {1.0f, 60.0f}};
    int range = PickFrameRateRange(fps, ranges);
    if (range < 0)
    {
        ZANTH_LOG_ERROR("Cannot pick frame rate range");
        range = 0;
    }
    // A request above both ranges ends at the upper bound: 120 picks 1-60, as 60 is nearer than
    // 30, and opens at 60. A request of 0 opens at 1.
    const int rate = int(std::clamp(fps, ranges[size_t(range)].minFrameRate, ranges[size_t(range)].maxFrameRate));
    std::string error;
    m_Session = VideoKit::CaptureSession::Open(camera, presetWidth, presetHeight, rate, CaptureLimits(), &error);
    if (m_Session == nullptr)
    {
        ZANTH_LOG_ERROR("Cannot open the camera %s: %s", camera.name.c_str(), error.c_str());
        return false;
    }
    {
        // The sampling calls OpenGL ES itself: a render thread lends it the device's context.
        GfxDeviceOwnershipScope ownership;
        // Reached only with an open session, so a non-null m_Session also tells Stop that there is
        // sampling state to release.
        VideoSamplingInit(&sampling);
    }
    // The frame size stays 0 until DeliverFrame has sampled a first frame; the preset size is only
    // what was asked of the device.
    width = height = 0;
    return true;
}

void CameraCaptureController::Start()
{
    if (m_Session != nullptr)
        m_Session->Start();
}

// Keeps the session and the sampling state, so Start can resume; DeliverFrame does nothing while
// the session is not running.
void CameraCaptureController::Pause()
{
    if (m_Session != nullptr)
        m_Session->Stop();
}

// Ends the capture for good: the session is gone, so a later Start or Pause has no effect. The
// destructor calls this again after StopCameraCapture, and the null check makes that second call
// return early.
void CameraCaptureController::Stop()
{
    if (m_Session == nullptr)
        return;
    m_Session->Stop();
    m_Session.reset();
    GfxDeviceOwnershipScope ownership;
    VideoSamplingRelease(&sampling);
}

void CameraCaptureController::DeliverFrame()
{
    if (m_Session == nullptr || !m_Session->IsRunning())
        return;
    // A new shared frame for each delivery, so the sampling can hold on to the pixels without the
    // next delivery overwriting them.
    auto frame = std::make_shared<VideoKit::Frame>();
    if (!m_Session->TakeFrame(*frame))
        return;
    int w = 0, h = 0;
    intptr_t texture = 0;
    {
        GfxDeviceOwnershipScope ownership;
        texture = VideoSamplingSampleBuffer(&sampling, frame, &w, &h);
        // The sampling bound textures behind the device's back.
        GetGfxDevice().FinishExternalAccess();
    }
    width = unsigned(w);
    height = unsigned(h);
    // The size is stored before this call, so an engine that asks for the frame size from inside
    // it gets this frame's.
    ZanthDidCaptureVideoFrame(texture, userData);
}

namespace ShellCameras
{
void EnumerateVideoDevices(void* userData, IShell::VideoDeviceCallback callback)
{
    for (const VideoKit::CaptureDevice& device : VideoKit::CaptureDevices())
        callback(userData, device.name.c_str(), device.frontFacing);
}

void* InitCameraCapture(int device, int width, int height, int fps, void* userData)
{
    std::vector<VideoKit::CaptureDevice> devices = VideoKit::CaptureDevices();
    if (device < 0 || device >= int(devices.size()))
        return nullptr;
    auto controller = std::make_unique<CameraCaptureController>();
    if (!controller->InitCapture(devices[size_t(device)], width, height, float(fps)))
        return nullptr;
    controller->userData = userData;
    // Listed only after userData is set, so no frame is delivered without the engine's record. If
    // InitCapture fails, the unique_ptr deletes the controller and it never enters the list.
    LiveCaptures().push_back(controller.get());
    return controller.release();
}

void StartCameraCapture(void* capture) { static_cast<CameraCaptureController*>(capture)->Start(); }
void PauseCameraCapture(void* capture) { static_cast<CameraCaptureController*>(capture)->Pause(); }

// The pointer is invalid after this call. Removing it from the list first keeps DeliverFrames from
// reaching a deleted controller.
void StopCameraCapture(void* capture)
{
    auto* controller = static_cast<CameraCaptureController*>(capture);
    auto& live = LiveCaptures();
    live.erase(std::remove(live.begin(), live.end(), controller), live.end());
    controller->Stop();
    delete controller;
}

void CameraCaptureFrameSize(void* capture, int* width, int* height)
{
    auto* controller = static_cast<CameraCaptureController*>(capture);
    *width = int(controller->width);
    *height = int(controller->height);
}

void CameraCaptureReadToMemory(void* capture, void* destination, int width, int height)
{
    auto* controller = static_cast<CameraCaptureController*>(capture);
    // The copy below takes four bytes per pixel with no row padding, so 640x480 needs a
    // destination of 1228800 bytes. Before the first frame there is no buffer and the destination
    // stays untouched.
    const auto& frame = controller->sampling.cvImageBuffer;
    // The engine asks with the size it just read; anything else is not this frame.
    if (frame == nullptr || width != frame->width || height != frame->height || destination == nullptr)
        return;
    // Frames are kept bottom row first already, as engine textures expect.
    std::memcpy(destination, frame->pixels.data(), size_t(width) * size_t(height) * 4);
}

int CameraCaptureVideoRotationDeg(void* capture, int orientation)
{
    return CameraCaptureController::VideoRotationDeg(orientation, static_cast<CameraCaptureController*>(capture)->frontFacing);
}

bool CameraCaptureVerticallyMirrored(void* capture)
{
    auto* controller = static_cast<CameraCaptureController*>(capture);
    // IsCVTextureFlipped answers false on this platform, so the result is false with or without a
    // cache texture.
    return controller->sampling.cvTextureCacheTexture != nullptr && IsCVTextureFlipped(controller->sampling.cvTextureCacheTexture);
}

void DeliverFrames()
{
    // Iterates over a copy, because the engine's frame callback may start a capture and so change
    // the list; one added during the pass gets its first frame on the next call.
    std::vector<CameraCaptureController*> live = LiveCaptures();
    for (CameraCaptureController* controller : live)
        controller->DeliverFrame();
}

int LiveCaptureCount() { return int(LiveCaptures().size()); }
} // namespace ShellCameras
