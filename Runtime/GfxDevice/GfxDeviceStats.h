#pragma once

#include <cstdint>

// The counters of one frame, the screen memory and the frame timing.
class GfxDeviceStats
{
public:
    struct DrawStats
    {
        int32_t calls = 0;
        int32_t triangles = 0;
        int32_t primitives = 0;
        int32_t vertices = 0;
    };
    struct BatchStats
    {
        int32_t batches = 0;
        int32_t batchedCalls = 0;
        int32_t batchedTriangles = 0;
        int32_t batchedVertices = 0;
        int64_t batchTime = 0; // absolute-time ticks
    };
    struct StateStats
    {
        int32_t renderTexture = 0;
        int32_t vboUploads = 0;
        int32_t vboUploadBytes = 0;
        int32_t ibUploads = 0;
        int32_t ibUploadBytes = 0;
        int32_t textureChanges = 0;
        int32_t shaderChanges = 0;
        int32_t stateChanges = 0;
        int32_t renderTargetChanges = 0;
        int32_t usedTextures = 0;
        int32_t usedTextureBytes = 0;
        int32_t renderTextureCount = 0;
        int32_t renderTextureBytes = 0;
        int32_t screenChanges = 0;
    };
    struct MemoryStats
    {
        int32_t screenWidth = 64;
        int32_t screenHeight = 64;
        int32_t screenFrontBPP = 4;
        int32_t screenBackBPP = 4;
        int32_t screenDepthBPP = 4;
        int32_t screenAA = 0;
        int32_t screenBytes = 0xC000;
        int32_t reserved = 0;
    };

    GfxDeviceStats() = default;
    virtual ~GfxDeviceStats() = default;

    // Stores the screen size; the bytes-per-pixel values and antialiasing only when zero or more.
    virtual void SetScreenParams(int width, int height, int backBPP, int frontBPP, int depthBPP, int antiAlias);
    virtual void Reserved() {}

    void AddToDraw(int triangles, int primitives, int vertices);
    void AddBatch(int64_t ticks, int calls, int triangles, int vertices);
    // The shadow casters drawn this frame; counted where the shadow maps are rendered, on the main
    // thread, so the copies between a client and its device leave it alone.
    void AddShadowCasters(int count) { m_ShadowCasters += count; }
    int32_t GetShadowCasters() const { return m_ShadowCasters; }
    void BeginFrameStats();
    void EndFrameStats();
    void EndSecondaryTime();
    void ResetFrameStats();
    // Counters and frame time.
    void CopyAllStats(const GfxDeviceStats& other);
    // Counters only (the threaded client's copy from its worker).
    void CopyClientStats(const GfxDeviceStats& other);

    const DrawStats& GetDraw() const { return m_Draw; }
    const BatchStats& GetBatch() const { return m_Batch; }
    StateStats& GetState() { return m_State; }
    const MemoryStats& GetMemory() const { return m_Memory; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    float GetFrameTime() const { return m_FrameTime; }
    float GetRenderThreadTime() const { return m_RenderThreadTime; }

private:
    StateStats m_State;
    DrawStats m_Draw;
    BatchStats m_Batch;
    MemoryStats m_Memory;
    int32_t m_ShadowCasters = 0;
    double m_FrameStartTime = 0.0;
    bool m_InsideFrame = false;
    float m_FrameTime = 0.0f;
    float m_RenderThreadTime = 0.0f;
};
