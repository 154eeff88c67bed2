#pragma once

#include <list>
#include <set>

#include "Runtime/ObjectModel/Object.h"

class RenderTexture;

// The pool of temporary render textures: a released texture waits in the free list and is handed out
// again to a request with exactly its settings, or destroyed once it has not been asked for during the
// given number of collections.
class RenderBufferManager
{
public:
    enum
    {
        kFlagCubeMap = 1,
        kFlagDiscardAndPooledHint = 2,
        kFlagDepthOption = 4,
        // laid out as the screen is (RenderTexture::SetScreenLayout): only ever copied, never sampled
        kFlagScreenLayout = 8,
    };

    RenderBufferManager() = default;
    ~RenderBufferManager();

    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t flags = 0,
                                 int readWrite = 0, int antiAliasing = 1);
    void ReleaseTempBuffer(RenderTexture* rt);
    void GarbageCollectTempBuffers(int frames);
    void Cleanup();

    int GetCreatedCount() const { return m_CreatedCount; }
    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetTakenCount() const { return m_Taken.size(); }

private:
    struct FreeEntry
    {
        int frame;
        InstanceID texture;
    };
    std::list<FreeEntry> m_Free; // oldest release first
    std::set<InstanceID> m_Taken;
    int m_CreatedCount = 0;
    int m_FrameStamp = 0;
};

void InitRenderBufferManager();
void CleanupRenderBufferManager();
RenderBufferManager& GetRenderBufferManager();
// True once the pool exists (GetRenderBufferManager makes it on first use).
bool HasRenderBufferManager();
