#pragma once

#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Renderers/LineBuilder.h"

// A polyline drawn as one camera-facing ribbon whose width and colour run from the first point to the last.
// The points are in world space or in the game object's space; the ribbon is rebuilt at every draw.
class LineRenderer : public Renderer
{
    ZANTH_DECLARE_OBJECT_CLASS(LineRenderer, Renderer)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit LineRenderer(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LineRenderer() override;

    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void UpdateTransformInfo() override;
    void UpdateSceneRegistration() override;
    void Render(int subsetIndex, const ChannelBindings& channels) override;

    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    void SetPositions(const std::vector<Vector3f>& positions);
    LineParameters& GetParameters() { return m_Parameters; }
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool world);

private:
    std::vector<Vector3f> m_Positions;
    LineParameters m_Parameters;
    bool m_UseWorldSpace = false;
};
