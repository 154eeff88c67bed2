/*
 * Gathers draw, batch and timing figures that callers report as they go. BeginFrameStats records
 * the start time from which both EndFrameStats and EndSecondaryTime measure, so it has to run
 * before either. ResetFrameStats clears the counters but keeps the times, which add up, and the
 * screen memory.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include "Foundation/Threads/SystemTime.h"

void GfxDeviceStats::SetScreenParams(int width, int height, int backBPP, int frontBPP, int depthBPP, int antiAlias)
{
    m_Memory.screenWidth = width;
    m_Memory.screenHeight = height;
    if (backBPP >= 0)
        m_Memory.screenBackBPP = backBPP;
    if (frontBPP >= 0)
        m_Memory.screenFrontBPP = frontBPP;
    if (depthBPP >= 0)
        m_Memory.screenDepthBPP = depthBPP;
    if (antiAlias >= 0)
        m_Memory.screenAA = antiAlias;
    // Antialiasing of 0 or 1 means one sample. Only the back and depth buffers scale with it: 100
    // x 50 with 4 bytes for each buffer and 4 samples gives 5000 * (4 + 4 * 8) = 180000 bytes.
    int samples = m_Memory.screenAA > 1 ? m_Memory.screenAA : 1;
    m_Memory.screenBytes =
        width * height * (m_Memory.screenFrontBPP + samples * (m_Memory.screenBackBPP + m_Memory.screenDepthBPP));
}

void GfxDeviceStats::AddToDraw(int triangles, int primitives, int vertices)
{
    ++m_Draw.calls;
    m_Draw.triangles += triangles;
    m_Draw.primitives += primitives;
    m_Draw.vertices += vertices;
}

void GfxDeviceStats::AddBatch(int64_t ticks, int calls, int triangles, int vertices)
{
    ++m_Batch.batches;
    m_Batch.batchedCalls += calls;
    m_Batch.batchedTriangles += triangles;
    m_Batch.batchedVertices += vertices;
    m_Batch.batchTime += ticks;
}

void GfxDeviceStats::BeginFrameStats()
{
    m_InsideFrame = true;
    m_FrameStartTime = GetTimeSinceStartup();
}

void GfxDeviceStats::EndFrameStats()
{
    m_InsideFrame = false;
    m_FrameTime += float(GetTimeSinceStartup() - m_FrameStartTime);
}

void GfxDeviceStats::EndSecondaryTime()
{
    m_RenderThreadTime += float(GetTimeSinceStartup() - m_FrameStartTime);
}

void GfxDeviceStats::ResetFrameStats()
{
    m_State = StateStats();
    m_Draw = DrawStats();
    m_Batch = BatchStats();
    m_ShadowCasters = 0;
}

void GfxDeviceStats::CopyAllStats(const GfxDeviceStats& other)
{
    CopyClientStats(other);
    m_FrameTime = other.m_FrameTime;
    m_RenderThreadTime = other.m_RenderThreadTime;
}

void GfxDeviceStats::CopyClientStats(const GfxDeviceStats& other)
{
    // The receiver keeps its own screen memory and times.
    m_State = other.m_State;
    m_Draw = other.m_Draw;
    m_Batch = other.m_Batch;
}
