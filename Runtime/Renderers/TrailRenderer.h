#pragma once

#include <deque>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Renderers/LineBuilder.h"

// The five colours of a trail, head to tail; serialized as "Gradient" with "m_Color[0]" .. "m_Color[4]".
struct TrailColors
{
    ColorRGBA32 color[5];

    static const char* GetTypeString() { return "Gradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
        for (int i = 0; i < 5; ++i)
            transfer.Transfer(color[i], kNames[i]);
    }
};

// A fading ribbon behind a moving game object: each frame it records the object's position when it moved
// far enough, forgets points older than m_Time, and draws a camera-facing strip through the rest.
class TrailRenderer : public Renderer
{
    ZANTH_DECLARE_OBJECT_CLASS(TrailRenderer, Renderer)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit TrailRenderer(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~TrailRenderer() override;

    static void InitializeClass();

    void Reset() override;
    void UpdateTransformInfo() override;
    // The per-frame update: drops expired points, records a new one, re-queues itself.
    void UpdateSceneRegistration() override;
    void Render(int subsetIndex, const ChannelBindings& channels) override;

    // The transform moved: stale matrix and bounds, and a point may be due.
    void OnTrailTransformChanged();

    float m_Time = 0.0f;
    float m_StartWidth = 1.0f;
    float m_EndWidth = 1.0f;
    TrailColors m_Colors{};
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;

    // Newest first.
    const std::deque<Vector3f>& GetPoints() const { return m_Points; }
    const std::deque<float>& GetPointTimes() const { return m_PointTimes; }
    bool GetHadPoints() const { return m_HadPoints; }
    const LineStripBounds& GetAccumulatedBounds() const { return m_Bounds; }

private:
    std::deque<Vector3f> m_Points;
    std::deque<float> m_PointTimes;
    LineParameters m_Parameters;
    bool m_Moved = false;
    bool m_HadPoints = false;
    LineStripBounds m_Bounds{{0, 0, 0}, {0, 0, 0}};
};
