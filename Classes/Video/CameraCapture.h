#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Classes/Video/VideoSampling.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"

namespace VideoKit
{
class CaptureSession;
struct CaptureDevice;
} // namespace VideoKit

// One running camera capture for the engine's camera texture: picks the capture size and rate nearest to
// what was asked, turns every frame into a texture and hands it to the engine with the engine's record.
class CameraCaptureController
{
public:
    struct FrameRateRange
    {
        float minFrameRate = 0.0f;
        float maxFrameRate = 0.0f;
    };

    ~CameraCaptureController();
    bool InitCapture(const VideoKit::CaptureDevice& camera, int width, int height, float fps);
    void Start();
    void Pause();
    void Stop();
    // Hands over a frame that arrived since the last call (main thread, before the engine's frame).
    void DeliverFrame();

    // Only the width decides; the earlier preset wins a tie. -1 when none is accepted.
    static int PickPresetFromWidth(int width, const std::vector<int>& acceptedWidths);
    // The first range nearest to the rate; -1 when there is none.
    static int PickFrameRateRange(float fps, const std::vector<FrameRateRange>& ranges);
    // The camera image's rotation for a content orientation (1-4).
    static int VideoRotationDeg(int orientation, bool frontFacing);

    void* userData = nullptr;
    unsigned width = 0, height = 0;
    bool frontFacing = false;
    int presetWidth = 0, presetHeight = 0;
    CMVideoSampling sampling;

private:
    std::unique_ptr<VideoKit::CaptureSession> m_Session;
};

// The shell's camera functions (IShell's), and the frame delivery the run loop does each frame.
namespace ShellCameras
{
void EnumerateVideoDevices(void* userData, IShell::VideoDeviceCallback callback);
void* InitCameraCapture(int device, int width, int height, int fps, void* userData);
void StartCameraCapture(void* capture);
void PauseCameraCapture(void* capture);
void StopCameraCapture(void* capture);
void CameraCaptureFrameSize(void* capture, int* width, int* height);
void CameraCaptureReadToMemory(void* capture, void* destination, int width, int height);
int CameraCaptureVideoRotationDeg(void* capture, int orientation);
bool CameraCaptureVerticallyMirrored(void* capture);
void DeliverFrames();
int LiveCaptureCount();
} // namespace ShellCameras
