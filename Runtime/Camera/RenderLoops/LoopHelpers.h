#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Lighting/LightBlocks.h"

class Camera;
struct CameraCullRecord;
struct VisibleNode;

// What the render loops share while they draw a list.

// The remaining camera renderables of the pass, in key order, up to a queue.
class CameraRenderables
{
public:
    CameraRenderables(Camera& camera, int rangeStart, bool skip) : m_Camera(camera), m_Skip(skip)
    {
        const RenderManager::Renderables& all = GetRenderManager().GetRenderables();
        m_Next = all.lower_bound(rangeStart);
        m_End = all.end();
    }
    // Runs those with keys up to the limit (inclusive or not).
    void RunUpTo(int limit, bool inclusive)
    {
        if (m_Skip)
            return;
        while (m_Next != m_End && (inclusive ? m_Next->first <= limit : m_Next->first < limit))
        {
            CameraRenderable* renderable = m_Next->second;
            ++m_Next;
            ++m_Ran;
            renderable->RenderRenderable(m_Camera);
        }
    }
    // How many have run so far.
    uint32_t GetRunCount() const { return m_Ran; }

private:
    Camera& m_Camera;
    bool m_Skip;
    uint32_t m_Ran = 0;
    RenderManager::Renderables::const_iterator m_Next, m_End;
};

// The node's lights in the cull record: its slice of the per-object light list.
void GetNodeLights(const CameraCullRecord& record, size_t nodeIndex, const int*& indices, int& count);
LightNodeInfo MakeLightNodeInfo(const VisibleNode& node);
