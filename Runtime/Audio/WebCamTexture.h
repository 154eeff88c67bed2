#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Audio/VideoTexture.h"

// Where the shell's capture and a camera texture meet: the texture makes it before it asks for a capture
// and the shell hands it back with every frame.
struct WebCamCaptureRecord
{
    void* controller = nullptr;
    intptr_t nativeTexture = 0;
    int32_t textureID = 0;
    bool hasNewFrame = false;
    bool isReadToMemory = false;
};

class BaseWebCamTexture : public BaseVideoTexture
{
public:
    typedef BaseVideoTexture Super;
    using BaseVideoTexture::BaseVideoTexture;
    virtual bool IsCaptureCreated() const = 0;

    void SetRequestedWidth(int width) { m_RequestedWidth = width; }
    void SetRequestedHeight(int height) { m_RequestedHeight = height; }
    void SetRequestedFPS(float fps) { m_RequestedFPS = fps; }
    void SetDevice(const std::string& name) { m_DeviceName = name; }
    int GetRequestedWidth() const { return m_RequestedWidth; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    float GetRequestedFPS() const { return m_RequestedFPS; }
    const std::string& GetDevice() const { return m_DeviceName; }

protected:
    int32_t m_RequestedWidth = 0;
    int32_t m_RequestedHeight = 0;
    float m_RequestedFPS = 0.0f;
    std::string m_DeviceName; // empty: the first camera
};

// A camera's live picture: frames arrive as native device textures registered under the texture's id,
// and reach memory only when read back.
class WebCamTexture : public BaseWebCamTexture
{
    ZANTH_DECLARE_OBJECT_CLASS(WebCamTexture, Texture)
public:
    struct Device
    {
        std::string name;
        int32_t flags = 0; // bit 0: faces the user
    };

    explicit WebCamTexture(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~WebCamTexture() override;

    // The cameras the shell reports, each with a unique name ("N", "N 1", "N 1 2", ...).
    static std::vector<Device> GetDevices();

    uint32_t* GetFrameBuffer() override;
    void UpdateFrame() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    int GetRotationAngle() override;
    bool IsVerticallyMirrored() override;
    TextureFormat GetFrameFormat() const override { return BGRA32; }
    bool CanChangeReadable(bool readable) override;
    bool IsCaptureCreated() const override { return m_IsCaptureCreated; }
    const WebCamCaptureRecord* GetCaptureRecord() const { return m_CaptureRecord; }

private:
    int FindCameraDevice() const;
    void CreateCapture();

    bool m_IsCaptureCreated = false;
    WebCamCaptureRecord* m_CaptureRecord = nullptr;
};

// The shell's frame delivery (main thread): the newest frame's native texture for the record's texture.
void ZanthDidCaptureVideoFrame(intptr_t nativeTexture, void* captureRecord);
