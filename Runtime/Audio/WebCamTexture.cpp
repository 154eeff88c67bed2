/*
 * Runs a camera through the shell's capture functions and presents its frames as a video texture.
 * Play creates the capture when there is none and starts it, Pause keeps it, and Stop drops it, so
 * the next Play creates another. The shell and this class share a WebCamCaptureRecord:
 * ZanthDidCaptureVideoFrame marks a new frame there and registers its native texture, and
 * UpdateFrame takes the mark away again. Pixels reach processor memory only when GetFrameBuffer is
 * asked for them, at most once per frame.
 */
#include "Runtime/Audio/WebCamTexture.h"

#include <cmath>
#include <limits>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ModuleInterfaces/ShellInterface.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

namespace
{
const int kAPIMetal = 4;

// Called once per device, with GetDevices's vector as userData. Names are made unique because
// FindCameraDevice chooses by name and would otherwise never reach the second of two equal ones. A
// null name counts as empty.
void AddUniqueDevice(void* userData, const char* name, bool frontFacing)
{
    auto* devices = static_cast<std::vector<WebCamTexture::Device>*>(userData);
    std::string candidate = name != nullptr ? name : "";
    // The suffixes accumulate: N, N 1, N 1 2.
    for (int n = 0;;)
    {
        bool taken = false;
        for (const WebCamTexture::Device& device : *devices)
            taken = taken || device.name == candidate;
        if (!taken)
            break;
        candidate += " " + std::to_string(++n);
    }
    devices->push_back({candidate, frontFacing ? 1 : 0});
}
} // namespace

void WebCamTexture::RegisterClass() { RegisterObjectClass<WebCamTexture>(kConcreteClass); }

WebCamTexture::WebCamTexture(MemoryLabel label, ObjectCreationMode mode) : BaseWebCamTexture(label, mode) {}

WebCamTexture::~WebCamTexture()
{
    // The class name makes the call direct. A subclass's part is already gone at this point, so
    // its Stop couldn't run anyway.
    if (m_IsCaptureCreated)
        WebCamTexture::Stop();
    delete m_CaptureRecord;
    m_CaptureRecord = nullptr;
}

std::vector<WebCamTexture::Device> WebCamTexture::GetDevices()
{
    std::vector<Device> devices;
    ZanthEnumerateVideoDevices(&devices, &AddUniqueDevice);
    return devices;
}

// The result is a position in the enumeration order, which CreateCapture passes to the shell, or
// -1 after logging. A set name must match exactly, any added number included; an empty name takes
// the first device.
int WebCamTexture::FindCameraDevice() const
{
    std::vector<Device> devices = GetDevices();
    if (!m_DeviceName.empty())
    {
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].name == m_DeviceName)
                return int(i);
        ZANTH_LOG_ERROR("Cannot find webcam device %s.", m_DeviceName.c_str());
        return -1;
    }
    if (devices.empty())
    {
        ZANTH_LOG_ERROR("No available webcams are found. Either there is no webcam connected, or they are all in use by "
                        "other applications (like Skype).");
        return -1;
    }
    return 0;
}

void WebCamTexture::CreateCapture()
{
    // Camera frames arrive as native textures, so the base class must not build or upload a
    // processor frame for them.
    m_IsReadable = false;
    int index = FindCameraDevice();
    if (index < 0)
        return;
    m_CaptureRecord = new WebCamCaptureRecord();
    float fps = m_RequestedFPS;
    // Converting a NaN, an infinity or a value too large for int is undefined, so those become 0.
    // Other rates lose their fraction: 29.97 is requested as 29.
    int wholeFPS = std::isfinite(fps) && std::fabs(fps) < 1e9f ? int(fps) : 0;
    void* controller = ZanthInitCameraCapture(index, m_RequestedWidth, m_RequestedHeight, wholeFPS, m_CaptureRecord);
    m_CaptureRecord->controller = controller;
    // The frame callback sees only the record, so the ID under which it registers the native
    // texture has to be stored there.
    m_CaptureRecord->textureID = int32_t(m_TexID.m_ID);
    m_IsCaptureCreated = controller != nullptr;
    // The capture flag is false here, so Stop skips the controller and just deletes the record.
    if (!m_IsCaptureCreated)
        Stop();
    // A Metal placeholder until the first frame is not needed: no Metal device can be made here.
}

void WebCamTexture::Play()
{
    if (!m_IsCaptureCreated)
        CreateCapture();
    if (m_IsCaptureCreated)
        ZanthStartCameraCapture(m_CaptureRecord->controller);
    // Set even when no capture could be made; UpdateFrame then returns at once.
    m_IsPlaying = true;
}

// The capture and its record stay, so Play can go on without looking for the camera again.
void WebCamTexture::Pause()
{
    if (m_IsCaptureCreated)
        ZanthPauseCameraCapture(m_CaptureRecord->controller);
    m_IsPlaying = false;
}

void WebCamTexture::Stop()
{
    if (m_IsCaptureCreated)
    {
        // The capture is stopped before the record is deleted, because the shell was given a
        // pointer to that record.
        ZanthStopCameraCapture(m_CaptureRecord->controller);
        m_IsCaptureCreated = false;
        ReleaseFrameAllocation();
    }
    // A record whose capture was refused goes too.
    delete m_CaptureRecord;
    m_CaptureRecord = nullptr;
    m_IsPlaying = false;
}

void WebCamTexture::UpdateFrame()
{
    if (!m_IsCaptureCreated || m_CaptureRecord == nullptr || !m_CaptureRecord->hasNewFrame)
        return;
    ZanthCameraCaptureFrameSize(m_CaptureRecord->controller, &m_ImageWidth, &m_ImageHeight);
    // The sizes are taken from the camera only while none are set, that is for the first frame or
    // until GetFrameBuffer sets them.
    if (m_PaddedWidth == 0 || m_PaddedHeight == 0)
    {
        m_PaddedWidth = m_TextureWidth = m_ImageWidth;
        m_PaddedHeight = m_TextureHeight = m_ImageHeight;
    }
    if (ZanthSelectedRenderingAPI() != kAPIMetal)
    {
        GfxDevice& device = GetGfxDevice();
        // The same texture ID can stand for another native texture after each frame, so it is
        // bound and given its filter and wrap modes again.
        device.SetTexture(kShaderFragment, 0, 0, m_TexID, kTexDim2D, std::numeric_limits<float>::infinity());
        device.SetTextureParams(m_TexID, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, false, 0);
    }
    m_UpdatedThisFrame = true;
    // Until the callback sets this again, further updates leave the texture alone.
    m_CaptureRecord->hasNewFrame = false;
    NoteContentChange();
}

uint32_t* WebCamTexture::GetFrameBuffer()
{
    if (!m_IsCaptureCreated || m_CaptureRecord == nullptr)
        return m_FrameBuffer;
    // This frame was already read back, so the same pixels are returned without asking the shell
    // again.
    if (m_CaptureRecord->isReadToMemory)
        return m_FrameBuffer;
    ZanthCameraCaptureFrameSize(m_CaptureRecord->controller, &m_ImageWidth, &m_ImageHeight);
    if (m_ImageWidth <= 0 || m_ImageHeight <= 0)
        return nullptr;
    // A change in the camera's frame size, such as 640x480 to 1280x720, needs a new buffer. It has
    // no spare row or column, so here the frame starts at the allocation's base.
    if (m_FrameBuffer == nullptr || m_TextureWidth != m_ImageWidth || m_TextureHeight != m_ImageHeight)
    {
        ReleaseFrameAllocation();
        m_PaddedWidth = m_TextureWidth = m_ImageWidth;
        m_PaddedHeight = m_TextureHeight = m_ImageHeight;
        m_FrameAllocation = static_cast<uint32_t*>(
            ZANTH_MALLOC_ALIGNED(GetMemoryLabel(), size_t(m_TextureWidth) * size_t(m_TextureHeight) * 4, 16));
        m_FrameBuffer = m_FrameAllocation;
    }
    ZanthCameraCaptureReadToMemory(m_CaptureRecord->controller, m_FrameBuffer, m_TextureWidth, m_TextureHeight);
    // Holds until the next captured frame clears it.
    m_CaptureRecord->isReadToMemory = true;
    return m_FrameBuffer;
}

int WebCamTexture::GetRotationAngle()
{
    // While m_IsCaptureCreated is true the record exists, so testing the flag is enough before the
    // controller is used.
    return m_IsCaptureCreated ? ZanthCameraCaptureVideoRotationDeg(m_CaptureRecord->controller) : 0;
}

bool WebCamTexture::IsVerticallyMirrored()
{
    return m_IsCaptureCreated && ZanthCameraCaptureVerticallyMirrored(m_CaptureRecord->controller);
}

bool WebCamTexture::CanChangeReadable(bool readable)
{
    if (m_IsPlaying)
    {
        ZANTH_LOG_ERROR("Can't change readable state while already playing.");
        return false;
    }
    if (readable)
        return true;
    // Giving up readability depends on the texture cache; becoming readable was already accepted
    // above.
    if (ZanthIsCVTextureCacheSupported())
        return true;
    ZANTH_LOG_WARNING("Can't change readable state because CVOpenGLESTextureCache is not supported.");
    return false;
}

// captureRecord is the pointer CreateCapture handed to the shell; a null one is ignored.
void ZanthDidCaptureVideoFrame(intptr_t nativeTexture, void* captureRecord)
{
    WebCamCaptureRecord* record = static_cast<WebCamCaptureRecord*>(captureRecord);
    if (record == nullptr)
        return;
    record->nativeTexture = nativeTexture;
    record->hasNewFrame = true;
    // The copy in memory belongs to the previous frame now, so the next GetFrameBuffer must read
    // again.
    record->isReadToMemory = false;
    TextureID id;
    // The ID was stored as a signed number; converting it back gives the same 32 bits.
    id.m_ID = uint32_t(record->textureID);
    GetGfxDevice().RegisterNativeTexture(id, nativeTexture);
}
